// The adaptation strategy through its facade, with no log sink and a callback that only
// answers the HD encoder count (3, so the table has four resolution classes):
//   - one tick: a new granted send bandwidth split over four layers, then the receive
//     bandwidth split over four windows;
//   - one changed set of 16 watch requests, chosen and answered.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "strategy.h"

namespace {

void Answer(void *, uint32_t type, tagSTRATEGY_CB_MSG_INFO *pstMsg)
{
    if (type == STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT) {
        *static_cast<uint32_t *>(pstMsg->pvData) = 3;
    }
}

tagSTRATEGY_S_UP_STREAM_INFO Requests(const std::vector<std::vector<uint16_t>> &reqs)
{
    tagSTRATEGY_S_UP_STREAM_INFO set = {};
    std::strcpy(reinterpret_cast<char *>(set.aucSeqNo), "bench");
    for (const auto &r : reqs) {
        tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = set.stTable.astSet[set.stTable.ulNum++];
        e.ulSsrc = 1 + set.stTable.ulNum;
        e.usWidth = r[0];
        e.usHeight = r[1];
        e.usBandWidth = r[2];
    }
    return set;
}

void BM_StrategyTick(benchmark::State &state)
{
    Strategy facade;
    facade.Strategy_RegisterCallBack(nullptr, &Answer);
    tagSTRATEGY_S_UP_STREAM_INFO set =
        Requests({{1280, 720, 0}, {640, 360, 0}, {320, 180, 0}, {160, 90, 0}});
    facade.StrategySetAllUpStream(&set);
    tagSTRATEGY_DOWND_STREAM_WND_TBL wnds = {};
    const uint32_t sizes[4][2] = {{960, 540}, {320, 180}, {320, 180}, {320, 180}};
    for (uint32_t i = 0; i < 4; ++i) {
        wnds.astWnd[i] = {0x100 + i, 100 + i, sizes[i][0], sizes[i][1], 0, 0, 0};
    }
    wnds.ulNum = 4;
    facade.StrategySetAllDownStream(&wnds);
    uint32_t i = 0;
    for (auto _ : state) {
        ++i;
        benchmark::DoNotOptimize(facade.StrategySetAllUpStreamBitrate(1500 + (i & 1) * 100));
        benchmark::DoNotOptimize(facade.StrategySetAllDownStreamBitrate(2000 + (i & 1) * 100));
    }
}
BENCHMARK(BM_StrategyTick);

void BM_StrategySixteenRequests(benchmark::State &state)
{
    Strategy facade;
    facade.Strategy_RegisterCallBack(nullptr, &Answer);
    std::vector<std::vector<uint16_t>> reqs[2];
    const uint16_t sizes[4][2] = {{1280, 720}, {960, 540}, {640, 360}, {320, 180}};
    for (int r = 0; r < 16; ++r) {
        const uint16_t *s = sizes[r % 4];
        reqs[0].push_back({s[0], s[1], static_cast<uint16_t>(r % 3 == 0 ? 600 + 10 * r : 0)});
        reqs[1].push_back({s[0], s[1], static_cast<uint16_t>(r % 3 == 1 ? 900 + 10 * r : 0)});
    }
    tagSTRATEGY_S_UP_STREAM_INFO sets[2] = {Requests(reqs[0]), Requests(reqs[1])};
    uint32_t i = 0;
    for (auto _ : state) {
        tagSTRATEGY_S_UP_STREAM_INFO set = sets[++i & 1];
        benchmark::DoNotOptimize(facade.StrategySetAllUpStream(&set));
    }
}
BENCHMARK(BM_StrategySixteenRequests);

}  // namespace

BENCHMARK_MAIN();
