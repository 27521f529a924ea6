// Channel start, stop and close, the keep-alive thread of a channel that sends nothing, and the
// life of the channel's receive and statistics threads.

#include <pthread.h>
#include <string.h>

#include <chrono>
#include <climits>

#include "mma_channel.h"
#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_packets.h"
#include "mma_record.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "osak_thread.h"

namespace {

constexpr uint32_t kFastTicks = 600;  // 30 s of 50 ms ticks
constexpr uint32_t kFastEvery = 20;   // once a second
constexpr int kKeepAliveTickMs = 50;

bool SideSelected(unsigned long ulSwitch, unsigned long ulSide)
{
    return (ulSwitch & ulSide) == ulSide;
}

void RecordFailure(int32_t iResult, const char *pszName, int32_t iChannel)
{
    MMACallZevInterfaceError(iResult, pszName);
    MMA_LOG_INFO("%s channel(%d) ret(%d)", pszName, static_cast<int>(iChannel),
                 static_cast<int>(iResult));
}

// The keep-alive thread. Like the channel's receive and statistics threads it names itself
// before anything else: named by its creator alone, after the create, its first packets and
// lines could come under the creator's name.
void *KeepAliveEntry(void *pArg)
{
    (void)OSAK_PthreadSetName("mmaEmptySendThreadProcess");
    mmaEmptySendThreadProcess(static_cast<tagMMAINSTANCE *>(pArg));
    return nullptr;
}

// Joins a thread the channel started; the flag is set first.
void JoinThread(tagMMAINSTANCE *pstMma, std::atomic<uint32_t> &exitFlag, pthread_t &thread,
                bool &on, const char *pszLog)
{
    if (!on) {
        return;
    }
    MMASignalExit(pstMma, exitFlag);
    int ret = OSAK_PthreadJoin(thread, nullptr);
    MMA_LOG_INFO("%s closed! Ret:%d", pszLog, ret);
    thread = pthread_t{};
    on = false;
}

}  // namespace

uint32_t MMAKeepAlivePeriodTicks(uint32_t uiPeriodSeconds)
{
    uint64_t ticks = static_cast<uint64_t>(uiPeriodSeconds) * 1000u / kKeepAliveTickMs;
    if (ticks == 0) {
        return 1;
    }
    return ticks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ticks);
}

MmaKeepAliveTick MMAKeepAliveStep(uint32_t uiTick, uint32_t uiPeriodTicks, bool bSlow)
{
    MmaKeepAliveTick out = {false, false, 0};
    uint32_t period = uiPeriodTicks == 0 ? 1 : uiPeriodTicks;
    uint32_t n = uiTick;
    if (!bSlow && n <= kFastTicks) {
        out.bSend = n % kFastEvery == 0;
        if (n == kFastTicks) {
            out.bEnterSlow = true;
            n = 0;
        }
    } else {
        out.bSend = n % period == 0;
        if (n == UINT32_MAX) {
            // Restart so that the next send is still one period after the last one.
            n = ~(UINT32_MAX / period * period);
        }
    }
    out.uiNext = n + 1;
    if (out.bEnterSlow) {
        out.uiNext = 1;
    }
    return out;
}

bool MMAWaitExit(tagMMAINSTANCE *pstMma, const std::atomic<uint32_t> &flag, int iMs)
{
    std::unique_lock<std::mutex> lock(pstMma->mu);
    return pstMma->cvWake.wait_for(lock, std::chrono::milliseconds(iMs),
                                   [&flag] { return flag.load() != 0; });
}

void MMASignalExit(tagMMAINSTANCE *pstMma, std::atomic<uint32_t> &flag)
{
    std::lock_guard<std::mutex> lock(pstMma->mu);
    flag.store(1);
    pstMma->cvWake.notify_all();
}

void mmaEmptySendThreadProcess(tagMMAINSTANCE *pstMma)
{
    uint32_t period = MMAKeepAlivePeriodTicks(pstMma->uiKeepAlivePeriod.load());
    uint32_t n = 0;
    while (pstMma->bExitKeepAlive.load() == 0) {
        bool slow = g_bKeepAliveSlowPhase.load() != 0;
        MmaKeepAliveTick tick = MMAKeepAliveStep(n, period, slow);
        if (tick.bSend) {
            MMASendEmptyPacket(pstMma->uiSsrcSendStart.load());
        }
        if (tick.bEnterSlow) {
            g_bKeepAliveSlowPhase.store(1);
        }
        n = tick.uiNext;
        if (MMAWaitExit(pstMma, pstMma->bExitKeepAlive, kKeepAliveTickMs)) {
            break;
        }
    }
}

void mmaStartRTPKeepAliveThread(tagMMAINSTANCE *pstMma)
{
    if (pstMma->bKeepAliveThreadOn || pstMma->uiKeepAlivePeriod.load() == 0) {
        return;
    }
    pstMma->bExitKeepAlive.store(0);
    MMA_LOG_INFO("bexit(%d) keepAlive timer(%u)", 0,
                 static_cast<unsigned>(pstMma->uiKeepAlivePeriod.load()));
    if (OSAK_PthreadCreate(&pstMma->hKeepAliveThread, nullptr, KeepAliveEntry, pstMma) != 0) {
        MMA_LOG_ERR("err CreateThread(keep alive thread)");
        return;
    }
    // Named here too, so that the name is there when the start returns, whether or not the
    // thread has run yet.
    (void)pthread_setname_np(pstMma->hKeepAliveThread, "mmaEmptySendThr");
    pstMma->bKeepAliveThreadOn = true;
}

void mmaStopRTPKeepAliveThread(tagMMAINSTANCE *pstMma)
{
    if (!pstMma->bKeepAliveThreadOn) {
        pstMma->bExitKeepAlive.store(1);
        return;
    }
    MMA_LOG_INFO("bexit(%d) thread handle(%p)", 1,
                 reinterpret_cast<void *>(pstMma->hKeepAliveThread));
    JoinThread(pstMma, pstMma->bExitKeepAlive, pstMma->hKeepAliveThread, pstMma->bKeepAliveThreadOn,
               "keep alive thread");
}

void MMAStartChannelThreads(tagMMAINSTANCE *pstMma)
{
    if (!pstMma->bRecvThreadOn) {
        pstMma->bExitRecvThread.store(0);
        if (OSAK_PthreadCreate(&pstMma->hRecvThread, nullptr, AudioDecoderRecvThread, pstMma) !=
            0) {
            MMA_LOG_ERR("err CreateThread(recv thread)");
        } else {
            // Also named here (it names itself first thing too): the name is there when the
            // open returns, whether or not the thread has run yet.
            (void)pthread_setname_np(pstMma->hRecvThread, "AudioDecoderRec");
            pstMma->bRecvThreadOn = true;
        }
    }
    if (!pstMma->bInspectThreadOn) {
        pstMma->bExitInspectThread.store(0);
        if (OSAK_PthreadCreate(&pstMma->hInspectThread, nullptr, AudioInspectThread, pstMma) != 0) {
            MMA_LOG_ERR("err>CreateThread(inspect thread)");
        } else {
            (void)pthread_setname_np(pstMma->hInspectThread, "AudioInspectThr");
            pstMma->bInspectThreadOn = true;
        }
    }
}

void MMAStopChannelThreads(tagMMAINSTANCE *pstMma)
{
    JoinThread(pstMma, pstMma->bExitInspectThread, pstMma->hInspectThread, pstMma->bInspectThreadOn,
               "hInspectThread");
    JoinThread(pstMma, pstMma->bExitRecvThread, pstMma->hRecvThread, pstMma->bRecvThreadOn,
               "hRecvThread");
}

namespace {

uint32_t CheckHandle(void *hMma, const char *pszNullText)
{
    return MMACheckChannel(hMma, true, MMA_ERR_NULL_HANDLE, pszNullText);
}

void CodecInfoEvent(tagMMAINSTANCE *pstMma, uint32_t uiDirection)
{
    tagMMACODECINFO info;
    memset(&info, 0, sizeof(info));
    info.uiDirection = uiDirection;
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        const char *name = uiDirection == 1 ? pstMma->szEncCodecName : pstMma->szDecCodecName;
        memcpy(info.acCodecName, name, sizeof(info.acCodecName) - 1);
    }
    MMARaiseChannelEvent(pstMma, MMA_CODEC_INFO, &info, sizeof(info));
}

void StartRecv(tagMMAINSTANCE *pstMma)
{
    int32_t channel = pstMma->iChannel.load();
    tagMMAJITBUFPARAMS jb = MMAGetJitBufParams();
    _ZEV_JITTER_BUF_PARAMS_STRU params = {jb.uiMinJitterBuf, jb.uiMaxJitterBuf,
                                          jb.uiPeakJitterInter};
    int32_t mode = (params.uiMinJitterBuf != 0 && params.uiMaxJitterBuf != 0) ? 1 : 0;
    MMA_LOG_INFO(
        "jitter buffer mode:%d,  stJBParams.uiMinJitterBuf:%d, stJBParams.uiMaxJitterBuf:%d, "
        "stJBParams.uiPeakJitterInter:%d",
        mode, static_cast<int>(params.uiMinJitterBuf), static_cast<int>(params.uiMaxJitterBuf),
        static_cast<int>(params.uiPeakJitterInter));
    int32_t ret = ZEV_SetJitterBufParams(channel, mode, &params);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetJitterBufParams");
        MMA_LOG_ERR("err>ZEV_SetJitterBufParams error! channel:%d", static_cast<int>(channel));
        MMARaiseChannelEvent(pstMma, MMA_ERROR_SET_JITBUF_ERROR, nullptr, 0);
    }
    ret = ZEV_StartListen(channel);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StartListen");
        MMA_LOG_ERR("err>ZEV_StartListen error! channel:%d", static_cast<int>(channel));
        MMARaiseChannelEvent(pstMma, MMA_ERROR_START_RECV_ERROR, nullptr, 0);
    } else {
        MMA_LOG_INFO("ZEV_StartListen ok(channel:%d)", static_cast<int>(channel));
        CodecInfoEvent(pstMma, 2);
    }
    if ((pstMma->ulVolumeOption.load() & kMmaSpkMuted) != 0) {
        MMACallZevInterfaceError(ZEV_SetChannelOutputVolumeScale(channel, 0.0f),
                                 "ZEV_SetChannelOutputVolumeScale");
    }
    ret = ZEV_StartPlayout(channel);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StartPlayout");
        MMA_LOG_ERR("err>ZEV_StartPlayout error! channel:%d", static_cast<int>(channel));
        MMARaiseChannelEvent(pstMma, MMA_ERROR_START_RECV_ERROR, nullptr, 0);
    } else {
        MMA_LOG_INFO("ZEV_StartPlayout ok(channel:%d)", static_cast<int>(channel));
    }
    uint32_t one = 1;
    MMARaiseChannelEvent(pstMma, MMA_PLAYOUT_START, &one, sizeof(one));
    pstMma->ulState.fetch_or(kMmaStateRecv);
}

void StartSend(tagMMAINSTANCE *pstMma, const tagMMASTREAMINFO &info)
{
    int32_t channel = pstMma->iChannel.load();
    MMA_LOG_INFO("MMAStart uiStreamNum=%d, ssrc=%08x", static_cast<int>(info.uiStreamNum),
                 info.uiSsrc);
    pstMma->uiSsrcSendStart.store(info.uiSsrc);
    if (info.uiStreamNum == 0) {
        mmaStartRTPKeepAliveThread(pstMma);
        return;
    }
    pstMma->ulRtpSendCount.store(0);
    pstMma->ulRtcpSendCount.store(0);
    pstMma->ulRtpSendErrCount.store(0);
    int32_t ret = ZEV_StartSend(channel);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StartSend");
        MMA_LOG_ERR("err>ZEV_StartSend error! channel:%d", static_cast<int>(channel));
        MMARaiseChannelEvent(pstMma, MMA_ERROR_START_SEND_ERROR, nullptr, 0);
    } else {
        MMA_LOG_INFO("ZEV_StartSend ok(channel:%d)", static_cast<int>(channel));
        CodecInfoEvent(pstMma, 1);
    }
    pstMma->ulState.fetch_or(kMmaStateSend);
    mmaStopRTPKeepAliveThread(pstMma);
}

void StopSend(tagMMAINSTANCE *pstMma)
{
    int32_t channel = pstMma->iChannel.load();
    RecordFailure(ZEV_StopSend(channel), "ZEV_StopSend", channel);
}

void StopRecv(tagMMAINSTANCE *pstMma)
{
    int32_t channel = pstMma->iChannel.load();
    RecordFailure(ZEV_StopListen(channel), "ZEV_StopListen", channel);
    RecordFailure(ZEV_StopPlayout(channel), "ZEV_StopPlayout", channel);
}

}  // namespace

extern "C" {

uint32_t MMAStart(void *hMma, unsigned long ulSwitch, tagMMASTREAMINFO *pstStreamInfo)
{
    MMA_LOG_INFO("MMAStart(%p,%08lx)", hMma, ulSwitch);
    uint32_t check = CheckHandle(hMma, "hMma is null!");
    if (check != MMA_OK) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    if (SideSelected(ulSwitch, MMA_SWITCH_RECV)) {
        StartRecv(pstMma);
    }
    if (SideSelected(ulSwitch, MMA_SWITCH_SEND)) {
        if (pstStreamInfo == nullptr) {
            MMA_LOG_ERR("pstMmaAudioStreamInfo is null.");
            return MMA_FAIL;
        }
        StartSend(pstMma, *pstStreamInfo);
    }
    return MMA_OK;
}

uint32_t MMAStop(void *hMma, unsigned long ulSwitch)
{
    MMA_LOG_INFO("MMAStop(%p,%08lx)", hMma, ulSwitch);
    uint32_t check = CheckHandle(hMma, "hMma is null!");
    if (check != MMA_OK) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    if (SideSelected(ulSwitch, MMA_SWITCH_SEND)) {
        pstMma->ulState.fetch_and(~kMmaStateSend);
        StopSend(pstMma);
    }
    if (SideSelected(ulSwitch, MMA_SWITCH_RECV)) {
        pstMma->ulState.fetch_and(~kMmaStateRecv);
        StopRecv(pstMma);
    }
    mmaStopRTPKeepAliveThread(pstMma);
    MMADeliverErrorRing(pstMma);
    return MMA_OK;
}

uint32_t MMAClose(void *hMma, unsigned long ulSwitch)
{
    uint32_t check = CheckHandle(hMma, "hmma is null!");
    if (check != MMA_OK) {
        return check;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    uint64_t state = pstMma->ulState.load();
    MMA_LOG_INFO("MMAClose(%p) ulCodecState(%08lx)", hMma, static_cast<unsigned long>(state));
    bool full =
        (SideSelected(ulSwitch, MMA_SWITCH_SEND) && SideSelected(ulSwitch, MMA_SWITCH_RECV)) ||
        ((state & kMmaStateRecv) != kMmaStateRecv && (state & kMmaStateSend) != kMmaStateSend);
    if (full) {
        MMA_LOG_INFO("AudioDeleteThread");
        MMAStopChannelThreads(pstMma);
        // The keep-alive thread reads the instance that MMACloseChannel frees next.
        mmaStopRTPKeepAliveThread(pstMma);
    }
    int32_t channel = pstMma->iChannel.load();
    if ((ulSwitch & MMA_SWITCH_SEND) != 0) {
        MMA_LOG_INFO("MMAClose encoder!");
        if ((pstMma->ulState.load() & kMmaStateSend) != 0) {
            pstMma->ulState.fetch_and(~kMmaStateSend);
            StopSend(pstMma);
        }
    }
    if ((ulSwitch & MMA_SWITCH_RECV) != 0) {
        MMA_LOG_INFO("MMAClose Decoder!");
        if ((pstMma->ulState.load() & kMmaStateRecv) != 0) {
            pstMma->ulState.fetch_and(~kMmaStateRecv);
            StopRecv(pstMma);
        }
    }
    if (full && channel != -1) {
        // The engine would drop a recording with its channel: a file it could not finish would
        // go untold.
        MMAStopRecordingAtClose(pstMma);
        int32_t ret = ZEV_DeleteChannel(channel);
        MMACallZevInterfaceError(ret, "ZEV_DeleteChannel");
        MMA_LOG_INFO("ZEV_DeleteChannel(channel:%d, result:%d)", static_cast<int>(channel),
                     static_cast<int>(ret));
        pstMma->iChannel.store(-1);
        // The next open configures its own sides.
        pstMma->iEncNo.store(kMmaCodecNone);
        pstMma->iDecNo = kMmaCodecNone;
    }
    int32_t wait = static_cast<int32_t>(g_uiCloseWait.load());
    if (wait > 0) {
        MMA_LOG_INFO("Audio channel close wait %d ms", static_cast<int>(wait));
        (void)OSAK_SleepMs(wait);
    }
    return MMA_OK;
}

}  // extern "C"
