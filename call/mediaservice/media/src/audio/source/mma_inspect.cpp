// The channel statistics thread: every 100 ms it counts ticks and, at three periods of its own,
// reads the engine's statistics, RTCP reports and MOS and raises the network information, MOS
// and MOS level (events 11, 12, 10), the QoS samples (25, and 24 when asked for) and the
// detailed statistics (36).
//
// The records are laid out by tables over the named fields of the engine's records; each
// position is checked at compile time against the byte the record's reader expects.

#include "mma_inspect.h"

#include <stddef.h>
#include <string.h>

#include <chrono>

#include "mma_channel.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "mma_text.h"
#include "osak_thread.h"

namespace {

using Stats = _ZEV_CHANNEL_STATISTICS_STRU;
using Report = _ZEV_RTCP_REPORT_STRU;

template <size_t Offset, size_t Byte>
constexpr uint16_t At()
{
    static_assert(Offset == Byte, "engine record field not at the byte read");
    return static_cast<uint16_t>(Offset);
}
#define STAT(field, byte) At<offsetof(Stats, field), byte>()
#define REPORT(field, byte) At<offsetof(Report, field), byte>()

// A device volume scale (0..10) in hundredths. The scale is stored within its range; one that
// is not a number counts as 0 here, where a conversion would have no result for it.
uint32_t ScalePercent(float fScale)
{
    if (!(fScale > 0.0f)) {
        return 0;
    }
    return static_cast<uint32_t>((fScale < 10.0f ? fScale : 10.0f) * 100.0f);
}

// A value of src_width bytes at src in an engine record, written as dst_width bytes at dst
// (cut to its low bytes, or widened).
struct Move {
    uint16_t dst;
    uint8_t dstWidth;
    uint16_t src;
    uint8_t srcWidth;
};

uint64_t ReadAt(const void *record, size_t offset, size_t width)
{
    const uint8_t *p = static_cast<const uint8_t *>(record) + offset;
    switch (width) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        memcpy(&v, p, sizeof(v));
        return v;
    }
    default: {
        uint32_t v;
        memcpy(&v, p, sizeof(v));
        return v;
    }
    }
}

void WriteAt(void *record, size_t offset, size_t width, uint64_t value)
{
    uint8_t *p = static_cast<uint8_t *>(record) + offset;
    switch (width) {
    case 1:
        *p = static_cast<uint8_t>(value);
        break;
    case 2: {
        uint16_t v = static_cast<uint16_t>(value);
        memcpy(p, &v, sizeof(v));
        break;
    }
    case 4: {
        uint32_t v = static_cast<uint32_t>(value);
        memcpy(p, &v, sizeof(v));
        break;
    }
    default:
        memcpy(p, &value, sizeof(value));
        break;
    }
}

template <size_t N>
void ApplyMoves(void *out, const void *in, const Move (&moves)[N])
{
    for (const Move &m : moves) {
        WriteAt(out, m.dst, m.dstWidth, ReadAt(in, m.src, m.srcWidth));
    }
}

void WriteWord(void *out, size_t word, uint32_t value)
{
    WriteAt(out, word * 4, 4, value);
}

void WriteFloatWord(void *out, size_t word, float value)
{
    memcpy(static_cast<uint8_t *>(out) + word * 4, &value, sizeof(value));
}

// A word of the network information or QoS sample from an engine field.
constexpr Move W(size_t word, uint16_t src, uint8_t width)
{
    return {static_cast<uint16_t>(word * 4), 4, src, width};
}

constexpr Move kNetInfoStats[] = {
    W(0, STAT(ucLossPercent, 48), 1),    W(1, STAT(ucRemoteLossPercent, 44), 1),
    W(2, STAT(uiRoundTripMs, 56), 4),    W(3, STAT(uiJitterMs, 72), 4),
    W(6, STAT(uiRoundTripMs, 56), 4),    W(8, STAT(usBufferDelayMs, 8), 2),
    W(11, STAT(uiPacketsLost, 28), 4),   W(32, STAT(uiBytesSent, 16), 4),
    W(33, STAT(uiBytesReceived, 24), 4), W(34, STAT(uiPacketsDiscarded, 36), 4),
};

constexpr Move kQosStats[] = {
    W(1, STAT(uiRoundTripMs, 56), 4),
    W(2, STAT(ucLossPercent, 48), 1),
    W(3, STAT(ucRemoteLossPercent, 44), 1),
    W(4, STAT(uiRemoteJitterMs, 76), 4),
    W(5, STAT(ucCumLossPercent, 46), 1),
    W(6, STAT(uiForeignPtPackets, 204), 4),
    W(7, STAT(uiTooLatePackets, 216), 4),
    W(9, STAT(uiConcealedFrames, 40), 4),
    W(11, STAT(ucMosX10, 394), 1),
    W(13, STAT(uiSendPayloadType, 132), 4),
    W(14, STAT(uiRecvPayloadType, 144), 4),
    W(15, STAT(ucMaxLossPercent, 47), 1),
    W(16, STAT(ucRemoteCumLossPercent, 49), 1),
    W(17, STAT(ucRemoteMaxLossPercent, 45), 1),
    W(18, STAT(uiJitterMs, 72), 4),
    W(19, STAT(uiMaxRoundTripMs, 60), 4),
    W(20, STAT(uiPeakBufferDelayMs, 196), 4),
    W(21, STAT(uiPtSwitches, 208), 4),
    W(22, STAT(uiBytesReceived, 24), 4),
    W(26, STAT(uiSendBitRate, 124), 4),
    W(27, STAT(uiRecvBitRate, 136), 4),
    W(28, STAT(uiBytesSent, 16), 4),
    W(30, STAT(uiRemoteSsrc, 4), 4),
};
constexpr size_t kQosBurstWord = 31;
constexpr size_t kQosBurstBytes = 44;

#define DOT(field, byte) At<offsetof(tagMMADOTDATAREPORT, field), byte>()
constexpr Move kDotStats[] = {
    {DOT(ucStat132, 0), 1, STAT(uiSendPayloadType, 132), 4},
    {DOT(ucStat144, 1), 1, STAT(uiRecvPayloadType, 144), 4},
    {DOT(aucStat156, 4), 1, STAT(uiInputLevel, 156), 4},
    {5, 1, STAT(uiOutputLevel, 168), 4},
    {6, 1, STAT(uiNrMode, 180), 4},
    {7, 1, STAT(uiMuted, 192), 4},
    {8, 1, STAT(uiForeignPtPackets, 204), 4},
    {9, 1, STAT(uiTooLatePackets, 216), 4},
    {DOT(ullPacketsSent, 16), 8, STAT(uiPacketsSent, 12), 4},
    {DOT(ullBytesSent, 24), 8, STAT(uiBytesSent, 16), 4},
    {DOT(ucStat394, 34), 1, STAT(ucMosX10, 394), 1},
    {DOT(ullPacketsRecv, 40), 8, STAT(uiPacketsReceived, 20), 4},
    {DOT(ullBytesRecv, 48), 8, STAT(uiBytesReceived, 24), 4},
    {DOT(uiPacketsLost, 60), 4, STAT(uiPacketsLost, 28), 4},
    {DOT(usStat40, 64), 2, STAT(uiConcealedFrames, 40), 4},
    {DOT(uiStat84, 68), 4, STAT(uiRtcpReceived, 84), 4},
    {DOT(usStat50, 72), 2, STAT(usMaxJitterMs, 50), 2},
    {DOT(uiStat56, 76), 4, STAT(uiRoundTripMs, 56), 4},
    {DOT(uiStat72, 80), 4, STAT(uiJitterMs, 72), 4},
    {DOT(usStat10, 84), 2, STAT(usTargetDelayMs, 10), 2},
    {DOT(usStat264, 92), 2, STAT(uiDtmfSent, 264), 4},
    {DOT(usStat268, 94), 2, STAT(uiDtmfReceived, 268), 4},
    {DOT(uiStat0, 96), 4, STAT(uiLocalSsrc, 0), 4},
    {DOT(ucStat48, 100), 1, STAT(ucLossPercent, 48), 1},
    {DOT(uiStat464, 104), 4, STAT(uiSendMs, 464), 4},
    {DOT(uiStat468, 108), 4, STAT(uiRecvMs, 468), 4},
    {DOT(uiStat384, 168), 4, STAT(uiSrSent, 384), 4},
    {DOT(uiStat388, 172), 4, STAT(uiRrSent, 388), 4},
    {DOT(uiStat392, 176), 4, STAT(ucMosLevel, 392), 1},
    {DOT(uiStat328, 256), 4, STAT(uiSrtpAuthFailures, 328), 4},
    {DOT(uiStat332, 260), 4, STAT(uiSrtpMkiMismatches, 332), 4},
    {DOT(uiStat336, 264), 4, STAT(uiCryptoHookRefused, 336), 4},
};

// Fraction lost of a report block (/256) as a percentage.
uint32_t LossPercent(const Report &r)
{
    return static_cast<uint32_t>(ReadAt(&r, REPORT(ucFractionLost, 4), 1)) * 100u / 255u;
}
uint32_t ReportJitter(const Report &r)
{
    return static_cast<uint32_t>(ReadAt(&r, REPORT(uiJitterMs, 16), 4));
}
uint32_t ReportRoundTrip(const Report &r)
{
    return static_cast<uint32_t>(ReadAt(&r, REPORT(uiRoundTripMs, 28), 4));
}

// A counter's change since the previous report, with 32-bit wrap-around.
uint32_t Delta(uint32_t now, uint32_t before)
{
    return now - before;
}

// The growth of the engine's loss count: it goes back when packets it expected of a source that
// had gone quiet come after all, or a pause turns out to have been one; no loss then, where the
// wrap-around would read billions of packets.
uint32_t LossGrowth(uint32_t now, uint32_t before)
{
    return static_cast<int32_t>(now - before) > 0 ? now - before : 0;
}

// Packets per second and kbit/s over the elapsed ms, as the report's bytes keep them.
void Rates(void *out, size_t at, uint32_t packets, uint32_t bytes, uint64_t elapsedMs)
{
    if (elapsedMs == 0) {
        return;
    }
    WriteAt(out, at, 1, static_cast<uint64_t>(packets) * 1000u / elapsedMs);
    WriteAt(out, at + 1, 1, static_cast<uint64_t>(bytes) * 8u / elapsedMs);
}

}  // namespace

void MMANetInfoCodec(tagMMANETINFO *pstInfo, const char *pszSendName, const char *pszRecvName,
                     uint32_t uiRecvPt, int32_t iRecvBitRate)
{
    memset(pstInfo->acSendCodecName, 0, sizeof(pstInfo->acSendCodecName));
    memset(pstInfo->acRecvCodecName, 0, sizeof(pstInfo->acRecvCodecName));
    MMACopyText(pstInfo->acSendCodecName, pszSendName, sizeof(pstInfo->acSendCodecName));
    MMACopyText(pstInfo->acRecvCodecName, pszRecvName, sizeof(pstInfo->acRecvCodecName));
    pstInfo->uiRecvPayloadType = uiRecvPt;
    pstInfo->uiRecvBitRate = static_cast<uint32_t>(iRecvBitRate / 1000);
    pstInfo->uiReserved1 = 1;
    pstInfo->uiReserved2 = 1;
}

void MMANetInfoStats(tagMMANETINFO *pstInfo, const _ZEV_CHANNEL_STATISTICS_STRU &stStats,
                     MmaMosPrev *pstPrev, uint32_t uiMosInterval)
{
    ApplyMoves(pstInfo, &stStats, kNetInfoStats);
    uint32_t interval = uiMosInterval != 0 ? uiMosInterval : 1;
    uint32_t received = Delta(stStats.uiBytesReceived, pstPrev->uiBytesRecv);
    uint64_t recvRate = static_cast<uint64_t>(received) * 8u / interval;
    // Anything received below 1 kbit/s still shows as 1.
    pstInfo->uiRecvRate =
        received == 0 || recvRate > 999 ? static_cast<uint32_t>(recvRate / 1000u) : 1u;
    pstInfo->uiSendRate = stStats.uiBytesSent > pstPrev->uiBytesSent
                              ? static_cast<uint32_t>(static_cast<uint64_t>(stStats.uiBytesSent -
                                                                            pstPrev->uiBytesSent) *
                                                      8u / interval / 1000u)
                              : 0u;
    pstPrev->uiBytesSent = stStats.uiBytesSent;
    pstPrev->uiBytesRecv = stStats.uiBytesReceived;
    pstPrev->uiStat36 = stStats.uiPacketsDiscarded;
}

void MMANetInfoReports(tagMMANETINFO *pstInfo, const _ZEV_RTCP_REPORT_STRU &stReport1,
                       const _ZEV_RTCP_REPORT_STRU &stReport3)
{
    uint32_t *w = pstInfo->auiLink;
    w[0] = LossPercent(stReport1);
    w[1] = LossPercent(stReport1);
    w[2] = ReportRoundTrip(stReport1);
    w[3] = ReportJitter(stReport1);
    w[4] = LossPercent(stReport3);
    w[5] = LossPercent(stReport3);
    w[6] = ReportRoundTrip(stReport3);
    w[7] = ReportJitter(stReport3);
}

uint32_t MMAMosLevel(float fMos)
{
    constexpr struct {
        float fAbove;
        uint32_t uiLevel;
    } kLevels[] = {{2.8f, 5}, {2.4f, 4}, {2.0f, 3}, {1.6f, 2}};
    for (const auto &l : kLevels) {
        if (fMos > l.fAbove) {
            return l.uiLevel;
        }
    }
    return 1;
}

void MMABuildQosReport(tagMMAQOSREPORT *pstReport, const _ZEV_CHANNEL_STATISTICS_STRU &stStats,
                       float fMos, const _ZEV_RTCP_REPORT_STRU &stReport3, uint32_t uiLastStat36,
                       const tagMMAQOSINFO &stQos)
{
    memset(pstReport, 0, sizeof(*pstReport));
    ApplyMoves(pstReport, &stStats, kQosStats);
    WriteFloatWord(pstReport, 0, fMos);
    WriteWord(pstReport, 8, uiLastStat36 > stStats.uiPacketsDiscarded ? uiLastStat36 : 0);
    WriteWord(pstReport, 12, ReportJitter(stReport3));
    WriteWord(pstReport, 25, ReportJitter(stReport3));
    WriteWord(
        pstReport, 23,
        stStats.uiPacketsReceived != 0 ? stStats.uiBytesReceived / stStats.uiPacketsReceived : 0);
    WriteWord(pstReport, 29,
              stStats.uiPacketsSent != 0 ? stStats.uiBytesSent / stStats.uiPacketsSent : 0);
    memcpy(reinterpret_cast<uint8_t *>(pstReport) + kQosBurstWord * 4,
           reinterpret_cast<const uint8_t *>(&stStats) + STAT(auiLossBurst, 220), kQosBurstBytes);
    WriteFloatWord(pstReport, 42, stQos.fMosVal);
    WriteWord(pstReport, 43, stQos.ulLostVal);
    WriteWord(pstReport, 44, stQos.ulNetLostVal);
    WriteWord(pstReport, 45, stQos.ulJitterVal);
    WriteWord(pstReport, 46, stQos.ulDelayVal);
    WriteWord(pstReport, 47, stQos.ulQosTime / 5u);
}

void MMABuildDotData(tagMMADOTDATAREPORT *pstReport, const _ZEV_CHANNEL_STATISTICS_STRU &stStats,
                     float fMos, float fMicScale, MmaDotPrev *pstPrev, uint64_t ulElapsedMs)
{
    memset(pstReport, 0, sizeof(*pstReport));
    ApplyMoves(pstReport, &stStats, kDotStats);
    pstReport->ucMicScale = static_cast<uint8_t>(ScalePercent(fMicScale));
    pstReport->ucReserved3 = 0xFF;
    memset(pstReport->aucReserved124, 0xFF, sizeof(pstReport->aucReserved124));
    uint32_t history = 0;
    for (size_t i = 0; i < 5; ++i) {
        history += static_cast<uint32_t>(ReadAt(&stStats, STAT(aucLossHistory, 400) + i, 1));
    }
    pstReport->ucStat400 = static_cast<uint8_t>(history / 5u);
    Rates(pstReport, DOT(ucSendPacketRate, 32),
          Delta(stStats.uiPacketsSent, pstPrev->uiPacketsSent),
          Delta(stStats.uiBytesSent, pstPrev->uiBytesSent), ulElapsedMs);
    Rates(pstReport, DOT(ucRecvPacketRate, 56),
          Delta(stStats.uiPacketsReceived, pstPrev->uiPacketsRecv),
          Delta(stStats.uiBytesReceived, pstPrev->uiBytesRecv), ulElapsedMs);
    uint64_t lost = LossGrowth(stStats.uiPacketsLost, pstPrev->uiPacketsLost);
    uint64_t received = Delta(stStats.uiPacketsReceived, pstPrev->uiPacketsRecv);
    if (lost + received != 0) {
        pstReport->ucLossPercent = static_cast<uint8_t>(lost * 100u / (lost + received));
        pstReport->ucStat46 = stStats.ucCumLossPercent;
    }
    pstReport->uiMos10 = fMos > 5.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(fMos * 10.0f);
    memcpy(pstReport->aucStat280, stStats.szSendCodec, sizeof(pstReport->aucStat280));
    memcpy(pstReport->aucStat340, stStats.szRecvCodec, sizeof(pstReport->aucStat340));
    static_assert(sizeof(stStats.szSendCodec) == sizeof(pstReport->aucStat280), "40 bytes");
    static_assert(sizeof(stStats.szRecvCodec) == sizeof(pstReport->aucStat340), "36 bytes");
    *pstPrev = {stStats.uiPacketsSent, stStats.uiBytesSent, stStats.uiPacketsReceived,
                stStats.uiBytesReceived, stStats.uiPacketsLost};
}

void MMAStatisticFromEngine(tagMMASTATISTIC *pstOut, const _ZEV_CHANNEL_STATISTICS_STRU &stStats)
{
    pstOut->uiStat48 = static_cast<uint32_t>(ReadAt(&stStats, STAT(ucLossPercent, 48), 1));
    pstOut->uiStat56 = static_cast<uint32_t>(ReadAt(&stStats, STAT(uiRoundTripMs, 56), 4));
    pstOut->uiStat72 = static_cast<uint32_t>(ReadAt(&stStats, STAT(uiJitterMs, 72), 4));
    pstOut->uiStat0 = static_cast<uint32_t>(ReadAt(&stStats, STAT(uiLocalSsrc, 0), 4));
    pstOut->uiStat8 = static_cast<uint32_t>(ReadAt(&stStats, STAT(usBufferDelayMs, 8), 2));
}

// ---- The thread ----------------------------------------------------------------------------

namespace {

constexpr int kInspectTickMs = 100;
constexpr uint32_t kMinMosInterval = 5;
constexpr uint32_t kQosTicks = 50;
constexpr uint32_t kTicksPerSecond = 1000 / kInspectTickMs;

uint64_t NowMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct InspectState {
    tagMMAINSTANCE *pstMma;
    int32_t iChannel;
    uint32_t uiMosInterval;
    tagMMANETINFO stNetInfo;  // kept across cycles: unwritten words keep earlier values
    MmaMosPrev stMosPrev;
    MmaDotPrev stDotPrev;
    uint64_t ulDotTimeMs;
};

void MosCycle(InspectState &st)
{
    tagMMAINSTANCE *pstMma = st.pstMma;
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        MMANetInfoCodec(&st.stNetInfo, pstMma->szEncCodecName, pstMma->szDecCodecName,
                        pstMma->uiDecPayloadType, pstMma->iDecBitRate.load());
    }
    Stats stats;
    memset(&stats, 0, sizeof(stats));
    if (ZEV_GetChannelStatistics(st.iChannel, &stats) == 0) {
        MMANetInfoStats(&st.stNetInfo, stats, &st.stMosPrev, st.uiMosInterval);
    }
    Report r1, r2, r3;
    memset(&r1, 0, sizeof(r1));
    memset(&r2, 0, sizeof(r2));
    memset(&r3, 0, sizeof(r3));
    int32_t ret = ZEV_GetRemoteRtcpReports(st.iChannel, &r1, &r2, &r3);
    if (ret == 0) {
        MMANetInfoReports(&st.stNetInfo, r1, r3);
    } else {
        MMA_LOG_ERR("err>ZEV_GetRemoteRtcpReports failed, iRet: %d", static_cast<int>(ret));
    }
    MMARaiseChannelEvent(pstMma, MMA_NET_INFO, &st.stNetInfo, sizeof(st.stNetInfo));
    float mos = 0.0f;
    if (ZEV_GetVQMResult(st.iChannel, &mos) == 0) {
        MMARaiseChannelEvent(pstMma, MMA_MOS, &mos, sizeof(mos));
        uint32_t level = MMAMosLevel(mos);
        MMARaiseChannelEvent(pstMma, MMA_NET_QUALITY, &level, sizeof(level));
    }
}

void QosCycle(InspectState &st)
{
    tagMMAQOSREPORT sample;
    memset(&sample, 0, sizeof(sample));
    Stats stats;
    memset(&stats, 0, sizeof(stats));
    float mos = 0.0f;
    Report r3;
    memset(&r3, 0, sizeof(r3));
    if (ZEV_GetChannelStatistics(st.iChannel, &stats) != 0 ||
        ZEV_GetVQMResult(st.iChannel, &mos) != 0 ||
        ZEV_GetRemoteRtcpReports(st.iChannel, nullptr, nullptr, &r3) != 0) {
        return;
    }
    tagMMAQOSINFO qos = MMAGetQosInfo();
    MMABuildQosReport(&sample, stats, mos, r3, st.stNetInfo.uiStat36, qos);
    MMARaiseChannelEvent(st.pstMma, MMA_QOS_INFO, &sample, sizeof(sample));
    if (qos.bIsNofityQos != 0) {
        MMARaiseChannelEvent(st.pstMma, MMA_QOS_NOTIFY, &sample, sizeof(sample));
    }
}

void DetailCycle(InspectState &st)
{
    tagMMADOTDATAREPORT report;
    memset(&report, 0, sizeof(report));
    uint64_t now = NowMs();
    Stats stats;
    memset(&stats, 0, sizeof(stats));
    float mos = 0.0f;
    Report r3;
    memset(&r3, 0, sizeof(r3));
    if (ZEV_GetChannelStatistics(st.iChannel, &stats) != 0) {
        MMA_LOG_ERR("ZEV_GetChannelStatistics error!");
        return;
    }
    if (ZEV_GetVQMResult(st.iChannel, &mos) != 0) {
        MMA_LOG_ERR("ZEV_GetVQMResult error!");
        return;
    }
    if (ZEV_GetRemoteRtcpReports(st.iChannel, nullptr, nullptr, &r3) != 0) {
        MMA_LOG_ERR("ZEV_GetRemoteRtcpReports error!");
        return;
    }
    MMABuildDotData(&report, stats, mos, g_fDviVolumeScale.load(), &st.stDotPrev,
                    now - st.ulDotTimeMs);
    st.ulDotTimeMs = now;
    MMARaiseChannelEvent(st.pstMma, MMA_DOTDATA_REPORT, &report, sizeof(report));
}

// Counts one tick of a cycle of `period` ticks; true when the cycle runs on this tick.
bool Due(uint32_t &counter, uint32_t period)
{
    if (counter >= period) {
        counter = 0;
        return true;
    }
    ++counter;
    return false;
}

}  // namespace

void *AudioInspectThread(void *pArg)
{
    // Named first, by itself: its first report never comes under its creator's name.
    (void)OSAK_PthreadSetName("AudioInspectThread");
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(pArg);
    bool hasCallback = false;
    if (pstMma != nullptr) {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        hasCallback = pstMma->pfnCallback != nullptr;
    }
    if (!hasCallback) {
        MMA_LOG_ERR("err>input error:null pointer");
        return nullptr;
    }
    uint32_t interval = g_uiMosInterval.load();
    if (interval < kMinMosInterval) {
        interval = kMinMosInterval;
        g_uiMosInterval.store(interval);
    }
    InspectState st;
    memset(&st, 0, sizeof(st));
    st.pstMma = pstMma;
    st.uiMosInterval = interval;
    st.ulDotTimeMs = NowMs();
    uint32_t mosTicks = interval * kTicksPerSecond;
    MMA_LOG_INFO("AudioInspectThread(%p, mos interval:%d bExitInspectThread:%d)",
                 static_cast<void *>(pstMma), static_cast<int>(interval),
                 static_cast<int>(pstMma->bExitInspectThread.load()));
    tagMMAQOSINFO qos = MMAGetQosInfo();
    MMA_LOG_INFO("qos notify:%u time:%u mos:%f lost:%u netlost:%u jitter:%u delay:%u",
                 qos.bIsNofityQos, qos.ulQosTime, static_cast<double>(qos.fMosVal), qos.ulLostVal,
                 qos.ulNetLostVal, qos.ulJitterVal, qos.ulDelayVal);
    uint32_t m = 0;
    uint32_t q = 0;
    uint32_t d = 0;
    while (pstMma->bExitInspectThread.load() == 0) {
        st.iChannel = pstMma->iChannel.load();
        if (Due(m, mosTicks)) {
            MosCycle(st);
        }
        if (Due(q, kQosTicks)) {
            QosCycle(st);
        }
        uint32_t duration = g_uiDotdataCollectDuration.load();
        if (duration != 0 && Due(d, duration * kTicksPerSecond)) {
            DetailCycle(st);
        }
        if (MMAWaitExit(pstMma, pstMma->bExitInspectThread, kInspectTickMs)) {
            break;
        }
    }
    MMA_LOG_INFO("AudioInspectThread exit, channel(%d)", static_cast<int>(pstMma->iChannel.load()));
    return nullptr;
}
