#ifndef MMA_INSTANCE_H_
#define MMA_INSTANCE_H_

// The audio channel instance behind a channel handle, and the process-wide instance list.
//
// The media library runs a channel's operations one at a time on its threads, while the
// channel's receive, statistics and keep-alive threads, the engine's send callback and the
// engine's notifications read the instance. Fields that those threads share with the media
// threads are atomics; texts, rates, the callback pair and the decoder list are kept under the
// instance's mutex.

#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "mma_records.h"
#include "osak_timer.h"

// The codec-record words of the AAC-LD codec (number 8), kept per direction.
struct MmaAacLdBlock {
    uint32_t bFormatType;
    uint32_t bMuxConfigPresent;
    uint8_t aucStreamMuxConfig[128];
    uint32_t ulStreamMuxConfig;
    uint8_t aucConfig2[128];
    uint32_t ulConfig2;
};

// The started sides in ulState, and the same bits of the direction switches.
constexpr uint64_t kMmaStateRecv = MMA_SWITCH_RECV;
constexpr uint64_t kMmaStateSend = MMA_SWITCH_SEND;

// cFecFlag, the channel's Opus in-band FEC (MMASetAudioFec): on, the encoder codes FEC for
// kMmaFecLossPercent of loss and the decoder holds each packet back one packet, so that a lost
// one is rebuilt from the FEC its successor carries; a new channel's decodes the far end's FEC
// and sends none; off, neither.
constexpr uint8_t kMmaFecOff = 0;
constexpr uint8_t kMmaFecReceive = 1;
constexpr uint8_t kMmaFecOn = 2;
constexpr int8_t kMmaFecLossPercent = 10;

// The telephone-event payload type that tells the engine a channel has none.
constexpr int32_t kMmaNoDtmfPt = -1;

// ulVolumeOption bits.
constexpr uint64_t kMmaMicMuted = MMA_MUTE_MIC;
constexpr uint64_t kMmaSpkMuted = MMA_MUTE_SPK;

struct tagMMAINSTANCE {
    std::atomic<uint32_t> bExitRecvThread{0};
    std::atomic<uint32_t> bExitInspectThread{0};
    pthread_t hRecvThread{};  // valid while bRecvThreadOn
    pthread_t hInspectThread{};
    bool bRecvThreadOn = false;
    bool bInspectThreadOn = false;
    uint64_t ulSelectErrCount = 0;      // receive thread only
    std::atomic<int32_t> iChannel{-1};  // engine channel; -1 none
    uint32_t bOpened = 0;
    uint32_t uiInDeviceId = 0;
    uint32_t uiOutDeviceId = 0;
    uint32_t uiMicGain = 0;  // 0..100
    uint32_t uiSpkGain = 0;
    std::atomic<int32_t> iEncNo{-1};
    char szEncCodecName[32] = {};  // under mu
    uint32_t uiEncPayloadType = 0;
    uint32_t uiEncPacketTime = 0;  // ms
    uint32_t uiEncSampleRate = 0;  // Hz, under mu
    int32_t iVadFlag = 0;
    int32_t ui2833Pt = 0;
    uint32_t uiEncChannels = 0;
    uint32_t uiEncCbr = 0;
    uint32_t uiEncLastParam = 0;
    int32_t iDecNo = -1;
    char szDecCodecName[32] = {};  // under mu
    uint32_t uiDecPayloadType = 0;
    uint32_t uiDecPacketTime = 0;
    uint32_t uiDecSampleRate = 0;  // under mu
    int32_t iDecVadFlag = 0;
    int32_t uiDec2833Pt = 0;
    uint32_t uiDecChannels = 0;
    uint32_t uiDecCbr = 0;
    uint32_t uiDecLastParam = 0;
    uint32_t uiRedundantType = 0;  // 0 none, 1 automatic, 2 fixed
    uint8_t ucRedundancyPT = 0;
    uint32_t uiRedundantLevel = 0;
    std::atomic<uint32_t> bPxtTunnel{0};
    std::atomic<uint32_t> bKwtTunnel{0};
    std::atomic<uint32_t> bFirstRecvPacket{1};
    std::atomic<uint64_t> ulState{0};  // kMmaStateRecv, kMmaStateSend
    std::atomic<uint32_t> bDropRecv{0};
    std::atomic<uint8_t> cFecFlag{kMmaFecReceive};
    std::atomic<uint32_t> uiDeviceOption{0};  // 0x20 suppresses sending
    uint32_t uiDeviceParam = 0;
    std::atomic<uint64_t> ulVolumeOption{0};  // kMmaMicMuted, kMmaSpkMuted
    float fOutGain = 0.0f;
    float fLastOutGain = 0.0f;
    uint32_t bSendMki = 0;
    uint32_t bRecvMki = 0;
    uint32_t bNetAte = 0;
    char szLocalIp[40] = {};
    uint16_t usLocalPort = 0;
    char szRemoteIp[40] = {};
    uint16_t usRemoteRtpPort = 0;
    uint16_t usRemoteRtcpPort = 0;
    char szThirdIp[40] = {};
    uint16_t usThirdPort = 0;
    std::atomic<uint64_t> ulRtpSendCount{0};
    std::atomic<uint64_t> ulRtcpSendCount{0};
    std::atomic<uint64_t> ulRtpSendErrCount{0};
    uint32_t uiNegoOption = 0;  // 0x10000000 any source address, 0x08000000 any source port
    // Counts the opens that wrote the far end above (under mu, counted after): a running receive
    // thread takes the new address into its filter when the count moves, so that a channel
    // opened again toward another far end receives from where it now sends.
    std::atomic<uint32_t> uiRemoteGen{0};
    int32_t iEncBitRate = 0;  // bit/s
    std::atomic<int32_t> iDecBitRate{0};
    std::atomic<uint32_t> uiRtpSsrc{0};  // as on the wire
    std::atomic<uint32_t> uiRtcpSsrc{0};
    std::atomic<uint32_t> uiSsrcSendStart{0};  // the keep-alive SSRC
    uint32_t uiSsrcSendEnd = 0;
    MMA_PFN_CALLBACK pfnCallback = nullptr;  // under mu
    void *pUserData = nullptr;               // under mu
    int32_t iPlayIndex = 0;
    uint32_t uiCallId = 0;
    uint32_t bSrtpSendOn = 0;
    uint32_t bSrtpRecvOn = 0;
    // The last open of the receive side asked for SRTP (bSrtp of its transport).
    uint32_t bRecvSrtpAsked = 0;
    // Opened with SRTP and its receive side not on: not enabled yet, or disabled again (the close
    // disables it before it ends the receive thread). The receive thread, running meanwhile,
    // drops what it reads rather than hand it to the engine in clear.
    std::atomic<uint32_t> bSrtpRecvPending{0};
    // Packets the receive thread is handing to the engine now (counted before it reads
    // bSrtpRecvPending): turning SRTP receive off waits for them, so that none that read the
    // flag before it was raised reaches the engine after its SRTP is off.
    std::atomic<uint32_t> uiRecvInFlight{0};
    tagMMADECCAP *pstDecCaps = nullptr;  // under mu
    uint32_t uiDecCapsNum = 0;           // under mu; 0 whenever there is no list
    MmaAacLdBlock stEncAacLd = {};
    MmaAacLdBlock stDecAacLd = {};
    std::atomic<uint32_t> uiCurRecvPt{0};
    uint32_t uiParamAte = 0;
    int32_t iMaxCodecBitrate = 0;
    int32_t iMinCodecBitrate = 0;
    int32_t iMaxIPBitrate = 0;
    int32_t iMaxFramerate = 0;
    int32_t iMinFramerate = 0;
    int32_t iRedDepth = 0;
    int32_t iMaxRedDepth = 0;
    int32_t iEnableThreshold = 0;
    int32_t iLongSolvePercent = 0;
    uint32_t bRecording = 0;
    pthread_t hKeepAliveThread{};  // valid while bKeepAliveThreadOn
    bool bKeepAliveThreadOn = false;
    std::atomic<uint32_t> bExitKeepAlive{0};
    std::atomic<uint32_t> uiKeepAlivePeriod{0};  // s
    OSAK_RelTimerHandle hKeepAliveTimer = nullptr;
    std::atomic<uint32_t> bKeepAliveTimerOn{0};
    std::atomic<uint64_t> ulRecvRtpCount{0};
    std::mutex mu;
    std::condition_variable cvWake;  // with mu: an exit request for one of the channel's threads
};

// The channel callback and its user value, read as one unit.
struct MmaChannelCallback {
    void *hMma;
    MMA_PFN_CALLBACK pfnCallback;
    void *pUserData;
};

// 1 when the handle is in the instance list, else 0 ("pstMma is null!" for null).
uint32_t CheckInstance(void *hMma);

// The checks of a channel operation, in order: the init flag when bInitCheck ("mma is
// uninit!", 2), a null handle or a null pArg (pszNullText, uiNullResult) and the membership
// ("can not find the instance!", 1). 0 when all pass.
uint32_t MMACheckChannel(void *hMma, bool bInitCheck, uint32_t uiNullResult,
                         const char *pszNullText, const void *pArg = "");

// The callback pair of the first instance (from the head) whose engine channel is iChannel;
// false when there is none.
bool MMAFindChannelCallback(int32_t iChannel, MmaChannelCallback *pstOut);

// The instance's callback pair, copied under its mutex. For an engine thread that found the
// instance under the list lock: the event is raised from the copy once that lock is released,
// when a close may already have freed the instance.
MmaChannelCallback MMAChannelCallbackOf(tagMMAINSTANCE *pstMma);

// Raises a channel event from a copied callback pair (nothing when it has no callback); the
// instance itself is not touched.
void MMARaiseCopiedEvent(const MmaChannelCallback &stCallback, uint32_t uiEvent, void *pData,
                         uint32_t uiLength);

// True when some instance has an engine channel.
bool MMAAnyEngineChannel();

// Closes every opened instance (both sides, threads joined, engine channel deleted, keep-alive
// timer released): the stop of the service leaves no channel sending and no thread of one
// running. The handles stay valid until MMACloseChannel.
void MMACloseAllChannels();

// Runs fn(instance) under the list lock on the first instance whose engine channel is
// iChannel; false when there is none. fn must not call a host callback.
template <typename Fn>
bool MMAWithChannelInstance(int32_t iChannel, Fn fn);

// Runs fn(instance) under the list lock when the handle is in the list; false when it is not.
// fn must not call a host callback.
template <typename Fn>
bool MMAWithListedInstance(const void *hMma, Fn fn);

// Raises a channel event when the channel has a callback; no lock is held during the call.
// Only for a thread during whose call the instance cannot be freed (a host call on it, or a
// thread of the channel that its close joins).
void MMARaiseChannelEvent(tagMMAINSTANCE *pstMma, uint32_t uiEvent, void *pData, uint32_t uiLength);

// The keep-alive timer's callback: marker packets with the last sent SSRCs, then the empty
// packets with the keep-alive SSRC.
void AudioKeepAliveTimerProc(void *pContext);

// ---- internals of the list, for the template above -------------------------------------

struct MmaListNode {
    tagMMAINSTANCE *pstMma;
    MmaListNode *pNext;
};
std::mutex &MMAListMutex();
MmaListNode *MMAListHead();

template <typename Fn>
bool MMAWithChannelInstance(int32_t iChannel, Fn fn)
{
    std::lock_guard<std::mutex> lock(MMAListMutex());
    for (MmaListNode *n = MMAListHead(); n != nullptr; n = n->pNext) {
        if (n->pstMma->iChannel.load() == iChannel) {
            fn(n->pstMma);
            return true;
        }
    }
    return false;
}

template <typename Fn>
bool MMAWithListedInstance(const void *hMma, Fn fn)
{
    std::lock_guard<std::mutex> lock(MMAListMutex());
    for (MmaListNode *n = MMAListHead(); n != nullptr; n = n->pNext) {
        if (n->pstMma == hMma) {
            fn(n->pstMma);
            return true;
        }
    }
    return false;
}

#endif
