#ifndef MMA_CHANNEL_H_
#define MMA_CHANNEL_H_

// What runs a channel: codec configuration and redundancy of the open, the keep-alive thread,
// the send callback and the receive thread on the audio socket pair, the statistics thread and
// channel SRTP.

#include <netinet/in.h>
#include <stdint.h>

#include "mma_instance.h"
#include "zev_audio.h"

// ---- Open: codecs and redundancy ---------------------------------------------------------

// Applies the send (receive) codec of the instance to its engine channel; 1 done, 0 not.
uint32_t ConfigEncoderCodec(tagMMAINSTANCE *pstMma);
uint32_t ConfigDecoderCodec(tagMMAINSTANCE *pstMma);

// 0 none, 1 automatic, 2 fixed: the redundancy of a send side.
enum MmaRedundancy : uint32_t { kMmaRedNone = 0, kMmaRedAuto = 1, kMmaRedFixed = 2 };
uint32_t MMARedundancyType(int32_t iEncNo, int32_t iNetAte, uint32_t bNetAte, uint8_t ucRedPt,
                           uint32_t uiParamAte);

// The adaptation defaults over an engine record of the send sample rate (Hz), the link type
// and the send packet time (ms): the words the table gives replace the engine's.
void MMAAdaptationDefaults(uint32_t uiSampleRate, uint32_t uiLinkType, uint32_t uiPacketTime,
                           _ZEV_NETATE_PARAMS_STRU *pstParams);

// Sets up (or switches off) the redundancy of the channel's send side.
void MMASetupRedundancy(tagMMAINSTANCE *pstMma);

// The Opus bit rate of a link type at 16 kHz; 0 for the link types without a row.
int32_t MMALinkOpusRate(uint32_t uiLinkType);

// 1 while channel open hands the redundancy payload type to the engine (automatic type).
uint32_t MMAGetUseRedPtValue();
void MMASetUseRedPtValue(uint32_t uiValue);

// ---- Keep-alive ---------------------------------------------------------------------------

// One 50 ms tick of the keep-alive schedule at tick counter n, with the period L in ticks and
// the process-wide slow-phase flag: whether the pair goes out, whether the fast phase ends here
// (the flag is then set), and the counter of the next tick.
struct MmaKeepAliveTick {
    bool bSend;
    bool bEnterSlow;
    uint32_t uiNext;
};
MmaKeepAliveTick MMAKeepAliveStep(uint32_t uiTick, uint32_t uiPeriodTicks, bool bSlow);
// The keep-alive period in 50 ms ticks: seconds * 20, at least 1.
uint32_t MMAKeepAlivePeriodTicks(uint32_t uiPeriodSeconds);

void mmaStartRTPKeepAliveThread(tagMMAINSTANCE *pstMma);
// The keep-alive thread's loop: the schedule above, one 50 ms tick at a time.
void mmaEmptySendThreadProcess(tagMMAINSTANCE *pstMma);
void mmaStopRTPKeepAliveThread(tagMMAINSTANCE *pstMma);

// ---- Media transport ---------------------------------------------------------------------

// The engine's send transport: context the instance, kind 0 RTP or 1 RTCP.
void AudioEncoderSendProc(void *pContext, int32_t iChannel, const void *pData, int32_t iLength,
                          _ZEV_PACK_TYPE_ENUM enKind);

// The receive filter of a channel: the expected source address and ports, or any.
struct MmaRecvFilter {
    bool bAnyAddr;
    bool bAnyPort;
    uint32_t uiAddr;  // network order
    uint16_t usRtpPort;
    uint16_t usRtcpPort;
};
MmaRecvFilter MMAMakeRecvFilter(const char *pszRemoteIp, uint16_t usRtpPort, uint16_t usRtcpPort,
                                uint32_t uiNegoOption);
bool MMARecvAccepts(const MmaRecvFilter &stFilter, const sockaddr_in &stFrom, bool bRtcp);
// Waits, at most 200 ms, until no packet the receive thread read is on its way to the engine
// (mma_transport.cpp): a flag raised before it then holds for every later packet.
void MMAWaitRecvPasses(tagMMAINSTANCE *pstMma);

// ---- Threads of an open channel ----------------------------------------------------------

// Starts the receive and statistics threads that are not running (their failures are only
// logged); stops and joins them.
void MMAStartChannelThreads(tagMMAINSTANCE *pstMma);
void MMAStopChannelThreads(tagMMAINSTANCE *pstMma);

// Waits up to ms for the flag to be set; true when it was (the thread is to end).
bool MMAWaitExit(tagMMAINSTANCE *pstMma, const std::atomic<uint32_t> &flag, int iMs);
// Sets the flag and wakes the channel's threads that wait on it.
void MMASignalExit(tagMMAINSTANCE *pstMma, std::atomic<uint32_t> &flag);

void *AudioDecoderRecvThread(void *pArg);
void *AudioInspectThread(void *pArg);

// ---- SRTP ---------------------------------------------------------------------------------

uint32_t EnableSrtpProcess(tagMMAINSTANCE *pstMma, const tagMMASRTPPARAMS *pstSrtpParams,
                           uint32_t bIsSend);
uint32_t DisableSrtpProcess(tagMMAINSTANCE *pstMma, uint32_t bIsSend);

#endif
