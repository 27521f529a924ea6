#ifndef MMA_INSPECT_H_
#define MMA_INSPECT_H_

// The records of the channel statistics thread, built from the engine's channel statistics,
// its RTCP reports, the MOS and what the previous cycle saved. The builders are pure: the
// thread reads the engine and raises the events.

#include <stdint.h>

#include "mma_records.h"
#include "zev_audio.h"

// What a MOS cycle keeps for the next one (statistics at 16, 24 and 36).
struct MmaMosPrev {
    uint32_t uiBytesSent;
    uint32_t uiBytesRecv;
    uint32_t uiStat36;
};

// What a detail report keeps for the next one (statistics at 12, 16, 20, 24 and 28).
struct MmaDotPrev {
    uint32_t uiPacketsSent;
    uint32_t uiBytesSent;
    uint32_t uiPacketsRecv;
    uint32_t uiBytesRecv;
    uint32_t uiPacketsLost;
};

// The codec words of the network information: the two names, the receive payload type and
// the receive bit rate (bit/s).
void MMANetInfoCodec(tagMMANETINFO *pstInfo, const char *pszSendName, const char *pszRecvName,
                     uint32_t uiRecvPt, int32_t iRecvBitRate);
// The statistics words and the two rates over the MOS interval (s); saves the counters in
// pstPrev.
void MMANetInfoStats(tagMMANETINFO *pstInfo, const _ZEV_CHANNEL_STATISTICS_STRU &stStats,
                     MmaMosPrev *pstPrev, uint32_t uiMosInterval);
// Words 0 to 7 from the remote's report on our stream (1) and ours on its stream (3).
void MMANetInfoReports(tagMMANETINFO *pstInfo, const _ZEV_RTCP_REPORT_STRU &stReport1,
                       const _ZEV_RTCP_REPORT_STRU &stReport3);

// The MOS level of event 10: 5 above 2.8, 4 above 2.4, 3 above 2.0, 2 above 1.6, else 1.
uint32_t MMAMosLevel(float fMos);

// One QoS sample; uiLastStat36 is word 34 of the last network information.
void MMABuildQosReport(tagMMAQOSREPORT *pstReport, const _ZEV_CHANNEL_STATISTICS_STRU &stStats,
                       float fMos, const _ZEV_RTCP_REPORT_STRU &stReport3, uint32_t uiLastStat36,
                       const tagMMAQOSINFO &stQos);

// One detail report over the time since the previous one (ms); the microphone device volume
// scale gives byte 2. Saves the counters in pstPrev.
void MMABuildDotData(tagMMADOTDATAREPORT *pstReport, const _ZEV_CHANNEL_STATISTICS_STRU &stStats,
                     float fMos, float fMicScale, MmaDotPrev *pstPrev, uint64_t ulElapsedMs);

// The engine words of the statistics snapshot (MMAGetChannelStatis).
void MMAStatisticFromEngine(tagMMASTATISTIC *pstOut, const _ZEV_CHANNEL_STATISTICS_STRU &stStats);

#endif
