#ifndef STRATEGY_FIXTURE_H_
#define STRATEGY_FIXTURE_H_

// A clean strategy for each test: the state initialised and empty, the built-in tables and
// the default parameters, and a callback that records every call with a copy of its payload.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SvcStrategyInternal.h"
#include "media_log_capture.h"
#include "strategy.h"
#include "svc_strategy.h"

namespace strategytest {

// One callback call as the strategy made it.
struct CbCall {
    uint32_t type;
    uint32_t param;
    std::vector<uint8_t> payload;  // the payload's bytes at the time of the call

    template <typename T>
    const T &As() const
    {
        EXPECT_GE(payload.size(), sizeof(T));
        return *reinterpret_cast<const T *>(payload.data());
    }
};

// The recording callback and what it answers to the questions of types 2 and 7.
struct Recorder {
    std::vector<CbCall> calls;
    uint32_t hdEncoders = 0;            // type 2's answer
    uint32_t cpuAnswer[3] = {0, 0, 0};  // type 7's answer fields
    bool answer = true;                 // false: leave the answer fields alone

    static void Callback(void *pObj, uint32_t type, tagSTRATEGY_CB_MSG_INFO *pstMsg);

    std::vector<CbCall> OfType(uint32_t type) const
    {
        std::vector<CbCall> found;
        for (const CbCall &c : calls) {
            if (c.type == type) {
                found.push_back(c);
            }
        }
        return found;
    }
    // The last call of a type, or null; it stays valid until the next call is recorded.
    const CbCall *Last(uint32_t type) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->type == type) {
                return &*it;
            }
        }
        return nullptr;
    }
    // The types in call order, leaving out the table lookups (type 2).
    std::vector<uint32_t> Types() const
    {
        std::vector<uint32_t> types;
        for (const CbCall &c : calls) {
            if (c.type != STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT) {
                types.push_back(c.type);
            }
        }
        return types;
    }
};

inline size_t PayloadSize(uint32_t type, uint32_t param)
{
    switch (type) {
    case STRATEGY_CB_UPDATE_UP_STREAM:
        return sizeof(tagSTRATEGY_UP_STREAM_MEDIA_INFO);
    case STRATEGY_CB_UPDATE_UP_STREAM_BITRATE:
    case STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE:
        return sizeof(tagSTATEGY_RESOLUTION_DATARATE_TBL);
    case STRATEGY_CB_RESP_CUR_UP_STREAM:
        return sizeof(tagSTRATEGY_S_UP_STREAM_INFO);
    case STRATEGY_CB_UPDATE_DOWN_STREAM:
        return param * sizeof(tagMEDIA_S_SVC_WIN_INFO);
    case STRATEGY_CB_CPU_ADAPTER_RESULT:
        return 3 * sizeof(uint32_t);
    default:
        return sizeof(uint32_t);
    }
}

inline void Recorder::Callback(void *pObj, uint32_t type, tagSTRATEGY_CB_MSG_INFO *pstMsg)
{
    Recorder *self = static_cast<Recorder *>(pObj);
    EXPECT_NE(pstMsg, nullptr);
    EXPECT_EQ(pstMsg->ulReserved, 0u);
    if (self->answer && pstMsg->pvData != nullptr) {
        if (type == STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT) {
            EXPECT_EQ(*static_cast<uint32_t *>(pstMsg->pvData), 0u) << "preset";
            *static_cast<uint32_t *>(pstMsg->pvData) = self->hdEncoders;
        } else if (type == STRATEGY_CB_CPU_ADAPTER_RESULT) {
            std::memcpy(pstMsg->pvData, self->cpuAnswer, sizeof(self->cpuAnswer));
        }
    }
    CbCall call{type, pstMsg->ulParam, {}};
    if (pstMsg->pvData != nullptr) {
        const uint8_t *p = static_cast<const uint8_t *>(pstMsg->pvData);
        call.payload.assign(p, p + PayloadSize(type, pstMsg->ulParam));
    }
    self->calls.push_back(std::move(call));
}

// The stored parameters as they are after load.
inline void SetDefaultParams()
{
    tagSTRATEGY_SET_CONFIG_PARAMS p = {};
    p.ulBandWidth = 4096;
    p.enPFrameType = STRATEGY_PFRAME_BIG_LITTLE;
    StrategyParamsSetParams(&p);
}

inline void SetParams(uint32_t bandwidth, uint32_t pframe)
{
    tagSTRATEGY_SET_CONFIG_PARAMS p = {};
    p.ulBandWidth = bandwidth;
    p.enPFrameType = pframe;
    StrategyParamsSetParams(&p);
}

// Replaces the rows of a table through the parameter store (P-frame type 1, bandwidth kept).
inline void ReplaceTable(uint32_t type, tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *rows,
                         uint32_t count)
{
    tagSTRATEGY_SET_CONFIG_PARAMS p = {};
    p.enPFrameType = STRATEGY_PFRAME_BIG_LITTLE;
    p.enTableType = type;
    p.ulTableSize = count;
    p.pstTableRows = rows;
    StrategyParamsSetParams(&p);
}

// The built-in tables and their configuration, saved and put back around a test.
class TableSnapshot {
public:
    TableSnapshot()
    {
        std::memcpy(cfg_, g_stSvcResolutionTableCfg, sizeof(cfg_));
        for (int t = 0; t < STRATEGY_TABLE_NUM; ++t) {
            uint32_t cap = SvcStrategyTableCapacity(t);
            rows_[t].assign(cfg_[t].pstRows, cfg_[t].pstRows + cap);
        }
    }
    ~TableSnapshot()
    {
        std::memcpy(g_stSvcResolutionTableCfg, cfg_, sizeof(cfg_));
        for (int t = 0; t < STRATEGY_TABLE_NUM; ++t) {
            std::memcpy(cfg_[t].pstRows, rows_[t].data(),
                        rows_[t].size() * sizeof(tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL));
        }
    }

private:
    tagSTRATEGY_RESOLUTION_TABLE_CFG cfg_[STRATEGY_TABLE_NUM];
    std::vector<tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL> rows_[STRATEGY_TABLE_NUM];
};

class StrategyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultParams();
        g_stSvcStrategyState = tagSVCSTRATEGY_STATE();
        g_bSvcStrategyInit = 1;
        ASSERT_EQ(SvcStrategy_RegisterCallBack(&rec_, &Recorder::Callback), 0u);
    }
    void TearDown() override
    {
        g_stSvcStrategyState = tagSVCSTRATEGY_STATE();
        g_bSvcStrategyInit = 0;
        SetDefaultParams();
    }

    TableSnapshot tables_;
    Recorder rec_;
};

// A watch entry or layer of the given size; SSRCs are the caller's.
inline tagSTRATEGY_RECV_WATCH_RESOLUTION_SET Entry(uint32_t ssrc, uint16_t w, uint16_t h,
                                                   uint16_t bandwidth = 0)
{
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET e = {};
    e.ulSsrc = ssrc;
    e.usWidth = w;
    e.usHeight = h;
    e.usBandWidth = bandwidth;
    return e;
}

inline tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE Table(
    std::initializer_list<tagSTRATEGY_RECV_WATCH_RESOLUTION_SET> entries)
{
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE t = {};
    for (const auto &e : entries) {
        t.astSet[t.ulNum++] = e;
    }
    return t;
}

inline std::vector<uint32_t> Rates(const tagSTATEGY_RESOLUTION_DATARATE_TBL &t)
{
    std::vector<uint32_t> rates;
    for (uint32_t i = 0; i < t.ulNum && i < STRATEGY_MAX_TMMBR_NUM; ++i) {
        rates.push_back(t.astItem[i].ulBandWidth);
    }
    return rates;
}

// A callback call as one line of text: what the tests compare with.
//   0 "layers S:WxH cC Bk Ffps [WxH MIN-MAX, ...] ..."  (the encoder layer set)
//   1 "rates tmmbn=P S:B ..."    3 "answer S:WxH/B/STATUS ..."    4 "camera V"
//   5 "recv S:B ..."             6 "windows S@R:WxH ..."          7 "share raise=P"
inline std::string Describe(const CbCall &c)
{
    std::string s;
    auto add = [&s](const std::string &part) { s += part; };
    auto u = [](uint32_t v) { return std::to_string(v); };
    switch (c.type) {
    case STRATEGY_CB_UPDATE_UP_STREAM: {
        const auto &t = c.As<tagSTRATEGY_UP_STREAM_MEDIA_INFO>();
        add("layers");
        for (uint32_t i = 0; i < t.ulNum && i < STRATEGY_MAX_WATCH_NUM; ++i) {
            const tagSTRATEGY_UP_STREAM_ITEM &e = t.astStream[i];
            add(" " + u(e.ulSsrc) + ":" + u(e.usWidth) + "x" + u(e.usHeight) + " c" +
                u(e.enResolutionType) + " " + u(e.usBandWidth) + "k " + u(e.usMaxFrameRate) +
                "fps [");
            for (uint32_t r = 0; r < e.ulRowNum && r < STRATEGY_MAX_ROW_NUM; ++r) {
                const tagSTRATEGY_UP_STREAM_ROW &row = e.astRow[r];
                add((r == 0 ? "" : ", ") + u(row.usWidth) + "x" + u(row.usHeight) + " " +
                    u(row.usMinBitRate) + "-" + u(row.usMaxBitRate));
            }
            add("]");
        }
        break;
    }
    case STRATEGY_CB_UPDATE_UP_STREAM_BITRATE:
    case STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE: {
        const auto &t = c.As<tagSTATEGY_RESOLUTION_DATARATE_TBL>();
        add(c.type == STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE ? "recv"
                                                             : "rates tmmbn=" + u(c.param));
        for (uint32_t i = 0; i < t.ulNum && i < STRATEGY_MAX_TMMBR_NUM; ++i) {
            add(" " + u(t.astItem[i].ulSsrc) + ":" + u(t.astItem[i].ulBandWidth));
        }
        break;
    }
    case STRATEGY_CB_RESP_CUR_UP_STREAM: {
        const auto &t = c.As<tagSTRATEGY_S_UP_STREAM_INFO>();
        add("answer");
        for (uint32_t i = 0; i < t.stTable.ulNum && i < STRATEGY_MAX_WATCH_NUM; ++i) {
            const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &e = t.stTable.astSet[i];
            add(" " + u(e.ulSsrc) + ":" + u(e.usWidth) + "x" + u(e.usHeight) + "/" +
                u(e.usBandWidth) + "/" + u(e.usStatus));
        }
        break;
    }
    case STRATEGY_CB_LOCAL_CAMERA_SWITCH:
        add("camera " + u(c.As<uint32_t>()));
        break;
    case STRATEGY_CB_UPDATE_DOWN_STREAM: {
        add("windows");
        const auto *w = reinterpret_cast<const tagMEDIA_S_SVC_WIN_INFO *>(c.payload.data());
        for (uint32_t i = 0; i < c.param; ++i) {
            add(" " + u(w[i].ulSsrc) + "@" + u(static_cast<uint32_t>(w[i].ulRender)) + ":" +
                u(w[i].ulWidth) + "x" + u(w[i].ulHeight));
        }
        break;
    }
    case STRATEGY_CB_CPU_ADAPTER_RESULT:
        add("share raise=" + u(c.param));
        break;
    default:
        add("type " + u(c.type));
        break;
    }
    return s;
}

// The CPU adapter's settings outlive the strategy; tests start from none.
inline void ResetCpuAdapterParams()
{
    const tagCupAdapterParams none = {0, 0, 0, 0};
    CpuAdapterStrategySetAdapterParams(CPUADAPTER_ITEM_VIDEO, &none);
    CpuAdapterStrategySetAdapterParams(CPUADAPTER_ITEM_SHARE, &none);
}

// A facade with the recording callback registered, on a fresh strategy.
class FacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultParams();
        ResetCpuAdapterParams();
        ASSERT_EQ(g_bSvcStrategyInit, 0u) << "a facade of another test is still alive";
        facade_ = std::make_unique<Strategy>();
        ASSERT_EQ(g_bSvcStrategyInit, 1u);
        ASSERT_EQ(facade_->Strategy_RegisterCallBack(&rec_, &Recorder::Callback), 0u);
    }
    void TearDown() override
    {
        facade_.reset();
        SetDefaultParams();
        ResetCpuAdapterParams();
    }

    // The calls since the last look, as text, leaving out the table lookups (type 2).
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        for (const CbCall &c : rec_.calls) {
            if (c.type != STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT) {
                lines.push_back(Describe(c));
            }
        }
        rec_.calls.clear();
        return lines;
    }

    TableSnapshot tables_;
    Recorder rec_;
    std::unique_ptr<Strategy> facade_;
};

// A request set: each entry {ssrc, width, height, granted bandwidth}.
struct Req {
    uint32_t ssrc;
    uint16_t w, h, bw;
};
inline tagSTRATEGY_S_UP_STREAM_INFO Requests(const std::vector<Req> &reqs, const char *seq = "")
{
    tagSTRATEGY_S_UP_STREAM_INFO set = {};
    std::strncpy(reinterpret_cast<char *>(set.aucSeqNo), seq, sizeof(set.aucSeqNo) - 1);
    for (const Req &r : reqs) {
        if (set.stTable.ulNum < STRATEGY_MAX_WATCH_NUM) {
            set.stTable.astSet[set.stTable.ulNum] = Entry(r.ssrc, r.w, r.h, r.bw);
        }
        ++set.stTable.ulNum;
    }
    return set;
}

}  // namespace strategytest

#endif
