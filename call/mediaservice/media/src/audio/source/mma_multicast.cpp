// Multicast listening: senders registered by the media library, counted by the datagrams they
// send to the audio RTP socket, announced when they start (event 69) and when they fall silent
// (event 70), and the selected one played through an engine channel of its own.
//
// Locking: the registry's recursive mutex guards the map, every source and the engine channel
// state; the receive thread holds it while it walks the sources and hands a datagram to the
// engine channel, and releases it before it raises an event or waits on the socket. A close and
// the service's stop join the thread before they empty the registry.

#include "mma_multicast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <new>
#include <vector>

#include "mma_channel.h"
#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_text.h"
#include "osak_mem.h"
#include "osak_thread.h"
#include "osak_time.h"
#include "rtc_media_socket.h"

namespace {

constexpr uint32_t kRecvBufferBytes = 1500;
constexpr int kIdleMs = 5;
constexpr long kSelectWaitUs = 5000;
constexpr uint16_t kAddrKindIpv4 = 2;
constexpr uint64_t kCountLogEvery = 500;
constexpr uint32_t kSelectErrLogEvery = 1500;

CMutiCastControl g_stMutiCast;

class RegistryLock {
public:
    RegistryLock() { (void)OSAK_MutexLock(&g_stMutiCast.m_stMutex); }
    ~RegistryLock() { (void)OSAK_MutexUnLock(&g_stMutiCast.m_stMutex); }
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;
};

uint32_t ExitFlag()
{
    return __atomic_load_n(&g_stMutiCast.m_bExitThread, __ATOMIC_ACQUIRE);
}

void SetExitFlag(uint32_t v)
{
    __atomic_store_n(&g_stMutiCast.m_bExitThread, v, __ATOMIC_RELEASE);
}

// The payload of events 69 and 70.
tagMMAMUTICASTNOTIFY NotifyOf(const CMutiCastChannel &src)
{
    tagMMAMUTICASTNOTIFY n;
    memset(&n, 0, sizeof(n));
    MMACopyText(n.acIp, src.m_szIp, sizeof(src.m_szIp));
    n.usPort = src.m_usPort;
    n.uiAddrKind = src.m_usAddrKind;
    return n;
}

struct PendingEvent {
    uint32_t uiEvent;
    tagMMAMUTICASTNOTIFY stNotify;
};

void RaiseAll(std::vector<PendingEvent> &events)
{
    for (PendingEvent &e : events) {
        MMARaiseGlobalEvent(e.uiEvent, &e.stNotify, sizeof(e.stNotify));
    }
}

// Stops and deletes the multicast engine channel. Under the registry's lock.
void DestroyEngineChannel()
{
    int32_t ch = g_stMutiCast.m_iChannel;
    int32_t ret = ZEV_StopListen(ch);
    MMACallZevInterfaceError(ret, "ZEV_StopListen");
    MMA_LOG_INFO("ZEV_StopListen(%d), result %d", ch, ret);
    ret = ZEV_StopPlayout(ch);
    MMACallZevInterfaceError(ret, "ZEV_StopPlayout");
    MMA_LOG_INFO("ZEV_StopPlayout(%d), result %d", ch, ret);
    ret = ZEV_DeleteChannel(ch);
    MMACallZevInterfaceError(ret, "ZEV_DeleteChannel");
    MMA_LOG_INFO("ZEV_DeleteChannel(channel:%d, result:%d)", ch, ret);
    g_stMutiCast.m_bChannelCreated = 0;
}

// Deletes the engine channel when it exists and no source is selected. Under the lock.
void DropChannelIfUnselected()
{
    for (const auto &kv : g_stMutiCast.m_mapChannels) {
        if (kv.second->m_bSelected != 0) {
            return;
        }
    }
    if (g_stMutiCast.m_bChannelCreated == 1) {
        DestroyEngineChannel();
    }
}

void FreeSources()
{
    for (auto &kv : g_stMutiCast.m_mapChannels) {
        delete kv.second;
    }
    g_stMutiCast.m_mapChannels.clear();
}

// Asks the receive thread to end and joins it. Never under the registry's lock.
void StopRecvThread()
{
    SetExitFlag(1);
    if (g_stMutiCast.m_hRecvThread != 0) {
        (void)OSAK_PthreadJoin(static_cast<pthread_t>(g_stMutiCast.m_hRecvThread), nullptr);
        g_stMutiCast.m_hRecvThread = 0;
    }
}

// The thread joined, the registry emptied, the engine channel deleted, listening closed.
void CloseListening()
{
    StopRecvThread();
    RegistryLock lock;
    FreeSources();
    MMA_LOG_INFO("destory Audio Chanel:");
    if (g_stMutiCast.m_bChannelCreated == 1) {
        DestroyEngineChannel();
    }
    g_stMutiCast.m_bOpened = 0;
}

// Sources silent for their time-out, as events; the engine channel goes when the selected
// source is one of them. Under the lock.
void TimeOutWalk(uint64_t now, std::vector<PendingEvent> *events)
{
    bool haveCallback = MMAGetGlobalCallback().pfnCallback != nullptr;
    for (auto &kv : g_stMutiCast.m_mapChannels) {
        CMutiCastChannel *src = kv.second;
        uint64_t last = src->m_ulLastRecvTime;
        if (last == 0 || now <= last || now - last < uint64_t{src->m_uiTimeout} * 1000u) {
            continue;
        }
        if (haveCallback) {
            if (src->m_bSelected != 0 && g_stMutiCast.m_bChannelCreated == 1) {
                DestroyEngineChannel();
                src->m_bSelected = 0;
            }
            events->push_back({MMA_MUTICAST_TIMEOUT, NotifyOf(*src)});
            char masked[NUV_MASK_OUT_MIN];
            MMAMaskAddr(src->m_szIp, masked);
            MMA_LOG_INFO("muticast channel %d, ip %s, port %d timeout, recv packet %u, time is %u",
                         static_cast<int>(src->m_uiChannelId), masked,
                         static_cast<int>(src->m_usPort), src->m_uiRecvCount,
                         static_cast<unsigned>(now - last));
        }
        src->m_ulLastRecvTime = 0;
        src->m_uiRecvCount = 0;
    }
}

// One datagram from `from`: counted for the source that sent it and played when that source is
// selected; a datagram of no source is dropped. Under the lock.
void TakeDatagram(const uint8_t *buf, int len, const sockaddr_in &from,
                  std::vector<PendingEvent> *events)
{
    char ip[INET_ADDRSTRLEN] = {};
    if (from.sin_family != AF_INET ||
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof(ip)) == nullptr) {
        return;
    }
    CMutiCastChannel *src = g_stMutiCast.findChannelByAddr(ip, ntohs(from.sin_port));
    if (src == nullptr) {
        return;
    }
    if (src->m_uiRecvCount == 0 && MMAGetGlobalCallback().pfnCallback != nullptr) {
        events->push_back({MMA_MUTICAST_FIRST_PACKET, NotifyOf(*src)});
        char masked[NUV_MASK_OUT_MIN];
        MMAMaskAddr(src->m_szIp, masked);
        MMA_LOG_INFO("muticast channel %d, ip %s, port %d recv first packet",
                     static_cast<int>(src->m_uiChannelId), masked, static_cast<int>(src->m_usPort));
    }
    ++src->m_uiRecvCount;
    src->m_ulLastRecvTime = OSAK_GetSystemTime();
    if (src->m_bSelected != 0 && g_stMutiCast.m_bChannelCreated == 1) {
        int32_t ret = ZEV_PacketRecvEX(g_stMutiCast.m_iChannel, buf, len, 0);
        if (ret != 0) {
            MMA_LOG_ERR("ZEV_PacketRecvEX(%d)", ret);
        }
    }
}

void *MuticastRecvThread(void *)
{
    (void)OSAK_PthreadSetName("MuticastRecvThread");
    MMA_LOG_INFO("---MuticastRecvThread() enter");
    auto *buf = static_cast<uint8_t *>(OSAK_MemMallocD(kRecvBufferBytes, __LINE__, __FILE__));
    if (buf == nullptr) {
        MMA_LOG_ERR("pstBuffer is null");
        return nullptr;
    }
    void *sets = RtcMediaAllocSets();
    if (sets == nullptr) {
        MMA_LOG_ERR("pvSets is null");
        OSAK_MemFreeD(buf, __LINE__, __FILE__);
        return nullptr;
    }
    uint64_t total = 0;
    uint32_t selectErrors = 0;
    std::vector<PendingEvent> events;
    while (ExitFlag() == 0) {
        events.clear();
        bool idle;
        {
            RegistryLock lock;
            idle = g_stMutiCast.m_mapChannels.empty();
            if (!idle) {
                TimeOutWalk(OSAK_GetSystemTime(), &events);
            }
        }
        RaiseAll(events);
        if (idle) {
            (void)OSAK_SleepMs(kIdleMs);
            continue;
        }
        RtcMediaFdZero(sets);
        RtcMediaFdSet(RTC_MEDIA_AUDIO_RTP, sets);
        timeval wait = {0, kSelectWaitUs};
        int ready = RtcMediaSelect(RTC_MEDIA_AUDIO_RTP, sets, nullptr, nullptr, &wait);
        if (ready < 0) {
            if (selectErrors++ % kSelectErrLogEvery == 0) {
                MMA_LOG_ERR("[ERROR] err>select, result(%d)", ready);
            }
            (void)OSAK_SleepMs(kIdleMs);
            continue;
        }
        if (ready == 0 || RtcMediaCheckSets(RTC_MEDIA_AUDIO_RTP, sets) == 0) {
            continue;
        }
        sockaddr_in from = {};
        socklen_t fromLen = sizeof(from);
        int len = RtcMediaRecvfrom(RTC_MEDIA_AUDIO_RTP, buf, kRecvBufferBytes,
                                   reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (len <= 0) {
            MMA_LOG_ERR("recv data fail");
            continue;
        }
        if (total % kCountLogEvery == 0) {
            MMA_LOG_INFO("recv packet, count %llu!", static_cast<unsigned long long>(total + 1));
        }
        ++total;
        events.clear();
        {
            RegistryLock lock;
            TakeDatagram(buf, len, from, &events);
        }
        RaiseAll(events);
    }
    OSAK_MemFreeD(buf, __LINE__, __FILE__);
    OSAK_MemFreeD(sets, __LINE__, __FILE__);
    int32_t channel;
    {
        RegistryLock lock;
        channel = g_stMutiCast.m_iChannel;
    }
    MMA_LOG_INFO("MuticastRecvThread exit,channel(%d), count %llu", channel,
                 static_cast<unsigned long long>(total));
    return nullptr;
}

using RemoteIpText = char[sizeof(tagMMATRANS::acRemoteIp)];

// The transport's remote address text, terminated within its field.
void RemoteText(const tagMMATRANS *pstTrans, RemoteIpText &out)
{
    MMACopyText(out, pstTrans->acRemoteIp, sizeof(pstTrans->acRemoteIp));
}

// The IPv4 text of the transport's remote address in canonical form; false when it is none.
bool RemoteIpv4(const tagMMATRANS *pstTrans, char (&out)[INET_ADDRSTRLEN])
{
    RemoteIpText text;
    RemoteText(pstTrans, text);
    in_addr addr;
    return inet_pton(AF_INET, text, &addr) == 1 &&
           inet_ntop(AF_INET, &addr, out, sizeof(out)) != nullptr;
}

// ---- Codec rule ------------------------------------------------------------------------------

// Samples per packet: pt * samples per ms when pt is a multiple of one of the steps (0 counts
// only where zero is allowed), else the fallback (0: the engine's default).
struct MultiCastCodecRule {
    const char *pszName;  // exact name; null: any other name
    bool bOpusFrame;      // a 20 ms frame at the setting's rate instead of the pt rule
    int32_t iPerMs;
    uint32_t uiStepA;
    uint32_t uiStepB;
    bool bZeroOk;
    int32_t iFallbackSize;
    int32_t iRate;  // 0: the engine's default
};

constexpr MultiCastCodecRule kCodecRules[] = {
    {"G722", false, 16, 10, 10, false, 0, 64000}, {"iLBC", false, 8, 30, 20, true, 240, 0},
    {"opus", true, 0, 0, 0, false, 0, 0},         {"PCMU", false, 8, 10, 10, false, 0, 0},
    {"PCMA", false, 8, 10, 10, false, 0, 0},      {"G729", false, 8, 10, 10, false, 0, 0},
    {nullptr, false, 8, 20, 20, false, 0, 0},
};

const MultiCastCodecRule &RuleOf(const char *pszName)
{
    for (const MultiCastCodecRule &r : kCodecRules) {
        if (r.pszName == nullptr || strcmp(r.pszName, pszName) == 0) {
            return r;
        }
    }
    return kCodecRules[sizeof(kCodecRules) / sizeof(kCodecRules[0]) - 1];
}

}  // namespace

CMutiCastControl::CMutiCastControl()
{
    (void)OSAK_MutexInitRecursive(&m_stMutex);
}

CMutiCastControl::~CMutiCastControl()
{
    // The library is unloading: a thread left running by a host that never closed ends first.
    if (m_hRecvThread != 0) {
        __atomic_store_n(&m_bExitThread, 1u, __ATOMIC_RELEASE);
        (void)OSAK_PthreadJoin(static_cast<pthread_t>(m_hRecvThread), nullptr);
    }
    m_hRecvThread = 0;
    for (auto &kv : m_mapChannels) {
        delete kv.second;
    }
    m_mapChannels.clear();
    (void)OSAK_MutexDestroy(&m_stMutex);
}

CMutiCastChannel *CMutiCastControl::findChannelByAddr(const char *pszIp, uint16_t usPort)
{
    if (pszIp == nullptr) {
        return nullptr;
    }
    (void)OSAK_MutexLock(&m_stMutex);
    CMutiCastChannel *found = nullptr;
    for (const auto &kv : m_mapChannels) {
        if (strcmp(kv.second->m_szIp, pszIp) == 0 && kv.second->m_usPort == usPort) {
            found = kv.second;
            break;
        }
    }
    (void)OSAK_MutexUnLock(&m_stMutex);
    return found;
}

void MMAMultiCastCodecRule(const tagMMAMUTICASTINFO *pstInfo, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    const MultiCastCodecRule &r = RuleOf(pstInfo->acCodecName);
    uint32_t pt = pstInfo->uiPacketTime;
    if (r.bOpusFrame) {
        pstCodec->iPacketSize = MMAOpus20MsSamples(pstInfo->uiSampleRate);
        pstCodec->iRate = MMAOpusBitRate(pstInfo->uiSampleRate);
        return;
    }
    bool fits = (pt != 0 || r.bZeroOk) && (pt % r.uiStepA == 0 || pt % r.uiStepB == 0);
    if (fits) {
        pstCodec->iPacketSize = static_cast<int32_t>(pt) * r.iPerMs;
    } else if (r.iFallbackSize != 0) {
        pstCodec->iPacketSize = r.iFallbackSize;
    }
    if (r.iRate != 0) {
        pstCodec->iRate = r.iRate;
    }
}

bool setMuticastCodec(int32_t iChannel, const tagMMAMUTICASTINFO *pstCodec)
{
    if (pstCodec == nullptr) {
        MMA_LOG_ERR("err>pstCodec %p is null", static_cast<const void *>(pstCodec));
        return false;
    }
    char name[sizeof(pstCodec->acCodecName)];
    MMACopyText(name, pstCodec->acCodecName, sizeof(pstCodec->acCodecName));
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    memset(&codec, 0, sizeof(codec));
    memset(&mode, 0, sizeof(mode));
    if (GetDefaultCodecInfo(name, &codec, &mode) != 0) {
        MMA_LOG_ERR("err>GetDefaultCodecInfo[%s] Get Info failed!", name);
        return false;
    }
    tagMMAMUTICASTINFO info = *pstCodec;
    MMACopyText(info.acCodecName, name, sizeof(name));
    MMAMultiCastCodecRule(&info, &codec);
    codec.iPayloadType = static_cast<int32_t>(pstCodec->uiPayloadType);
    MMA_LOG_INFO(
        "cCodecName:%s iPayloadType:%d iSampleFreq:%d iChannels:%d iRate:%d "
        "iPacketSize:%d eComplexity:%d",
        codec.cCodecName, codec.iPayloadType, codec.iSampleFreq, codec.iChannels, codec.iRate,
        codec.iPacketSize, codec.eComplexity);
    int32_t ret = ZEV_SetRecvPayloadType(iChannel, &codec);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetRecvPayloadType");
        MMA_LOG_ERR("err>ZEV_SetRecvPayloadType err, iResult %d", ret);
        return false;
    }
    ret = ZEV_SetSendCodec(iChannel, &codec, &mode);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetSendCodec");
        MMA_LOG_ERR("err>ZEV_SetSendCodec err, iResult %d", ret);
        return false;
    }
    // No context: the send callback drops what the engine sends, so this channel only plays.
    ret = ZEV_SetSendTransport(iChannel, AudioEncoderSendProc, nullptr);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_SetSendTransport");
        MMA_LOG_ERR("ZEV_SetSendTransport err, iResult %d", ret);
        return false;
    }
    return true;
}

void MMAMultiCastExit()
{
    CloseListening();
}

extern "C" {

uint32_t MMAOpenMutiCast(tagMMAMUTICASTINFO *)
{
    MMA_LOG_INFO("Enter MMAOpenMutiCast");
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    RegistryLock lock;
    if (g_stMutiCast.m_bOpened != 0) {
        MMA_LOG_ERR("err>muticast have been opened");
        return MMA_FAIL;
    }
    SetExitFlag(0);
    pthread_t thread;
    if (OSAK_PthreadCreate(&thread, nullptr, MuticastRecvThread, &g_stMutiCast) != 0) {
        SetExitFlag(1);
        MMA_LOG_ERR("err>CreateThread(recv thread)");
        return MMA_FAIL;
    }
    g_stMutiCast.m_hRecvThread = static_cast<uintptr_t>(thread);
    g_stMutiCast.m_bOpened = 1;
    MMA_LOG_INFO("CreateThread ok(recv thread:%x)", static_cast<unsigned>(thread));
    return MMA_OK;
}

uint32_t MMAAddMutiCast(tagMMATRANS *pstTrans)
{
    RegistryLock lock;
    MMA_LOG_INFO("MMAAddMutiCast %p, channel size %u", static_cast<void *>(pstTrans),
                 static_cast<unsigned>(g_stMutiCast.m_mapChannels.size()));
    if (pstTrans == nullptr) {
        MMA_LOG_ERR("pstTrans is null!");
        return MMA_ERR_PARAM;
    }
    char ip[INET_ADDRSTRLEN];
    if (!RemoteIpv4(pstTrans, ip)) {
        MMA_LOG_ERR("err>muticast source is no IPv4 address");
        return MMA_ERR_PARAM;
    }
    if (g_stMutiCast.findChannelByAddr(ip, pstTrans->usRemotePort) != nullptr) {
        return MMA_OK;  // known already
    }
    auto *src = new (std::nothrow) CMutiCastChannel();
    if (src == nullptr) {
        return MMA_FAIL;
    }
    src->m_uiTimeout = g_stMutiCast.m_uiCommonTimeout;
    src->m_uiChannelId = g_stMutiCast.m_uiNextId++;
    src->m_usAddrKind = kAddrKindIpv4;
    MMACopyText(src->m_szIp, ip, sizeof(ip));
    src->m_usPort = pstTrans->usRemotePort;
    g_stMutiCast.m_mapChannels.insert({src->m_uiChannelId, src});
    char masked[NUV_MASK_OUT_MIN];
    MMAMaskAddr(src->m_szIp, masked);
    MMA_LOG_INFO("add muticast channel %u, ip %s, port %d", src->m_uiChannelId, masked,
                 static_cast<int>(src->m_usPort));
    return MMA_OK;
}

uint32_t MMARemoveMutiCast(tagMMATRANS *pstTrans)
{
    RegistryLock lock;
    MMA_LOG_INFO("MMARemoveMutiCast(%p), channel size %u", static_cast<void *>(pstTrans),
                 static_cast<unsigned>(g_stMutiCast.m_mapChannels.size()));
    if (pstTrans == nullptr) {
        MMA_LOG_ERR("pstTrans is null!");
        return MMA_ERR_PARAM;
    }
    char ip[INET_ADDRSTRLEN];
    CMutiCastChannel *src = RemoteIpv4(pstTrans, ip)
                                ? g_stMutiCast.findChannelByAddr(ip, pstTrans->usRemotePort)
                                : nullptr;
    if (src == nullptr) {
        return MMA_OK;
    }
    g_stMutiCast.m_mapChannels.erase(src->m_uiChannelId);
    delete src;
    DropChannelIfUnselected();
    return MMA_OK;
}

uint32_t MMASelectMutiCast(tagMMATRANS *pstTrans, uint32_t uiSelect)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstTrans == nullptr) {
        MMA_LOG_ERR("pstTrans is null!");
        return MMA_ERR_PARAM;
    }
    RemoteIpText ip;
    RemoteText(pstTrans, ip);
    char masked[NUV_MASK_OUT_MIN];
    MMAMaskAddr(ip, masked);
    MMA_LOG_INFO("MMASelectMutiCast(%s, %d, %d)", masked, static_cast<int>(pstTrans->usRemotePort),
                 static_cast<int>(uiSelect));
    RegistryLock lock;
    CMutiCastChannel *chosen = g_stMutiCast.findChannelByAddr(ip, pstTrans->usRemotePort);
    if (chosen == nullptr) {
        MMA_LOG_ERR("err>pChannel is not exist");
        return MMA_ERR_PARAM;
    }
    uint32_t selected = 0;
    for (auto &kv : g_stMutiCast.m_mapChannels) {
        CMutiCastChannel *src = kv.second;
        if (src == chosen) {
            src->m_bSelected = uiSelect;
            MMA_LOG_INFO("select muticast success");
        } else if (uiSelect != 0) {
            src->m_bSelected = 0;
        }
        selected += src->m_bSelected != 0 ? 1 : 0;
    }
    if (selected == 0 && g_stMutiCast.m_bChannelCreated == 1) {
        DestroyEngineChannel();
    }
    MMA_LOG_INFO("Leave MMASelectMutiCast(%d)", static_cast<int>(selected));
    return MMA_OK;
}

uint32_t MMASetMutiCastTimeout(tagMMATRANS *pstTrans, uint32_t uiSeconds)
{
    MMA_LOG_INFO("MMASetMutiCastTimeout(%p,%d)", static_cast<void *>(pstTrans),
                 static_cast<int>(uiSeconds));
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (uiSeconds == 0) {
        MMA_LOG_ERR("uiTimeOut is invalid!");
        return MMA_ERR_PARAM;
    }
    RegistryLock lock;
    if (pstTrans == nullptr) {
        g_stMutiCast.m_uiCommonTimeout = uiSeconds;
        MMA_LOG_ERR("err>set common timeout");
    } else {
        RemoteIpText ip;
        RemoteText(pstTrans, ip);
        CMutiCastChannel *src = g_stMutiCast.findChannelByAddr(ip, pstTrans->usRemotePort);
        if (src == nullptr) {
            MMA_LOG_ERR("err>pChannel is null");
            return MMA_OK;
        }
        src->m_uiTimeout = uiSeconds;
        MMA_LOG_ERR("err>set channel timeout");
    }
    MMA_LOG_INFO("Leave MMASetMutiCastTimeout");
    return MMA_OK;
}

uint32_t MMASetMutiCastCodec(tagMMAMUTICASTINFO *pstCodec)
{
    MMA_LOG_INFO("MMASetMutiCastCodec(%p)", static_cast<void *>(pstCodec));
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (pstCodec == nullptr) {
        MMA_LOG_ERR("pstCodec is null!");
        return MMA_ERR_PARAM;
    }
    RegistryLock lock;
    if (g_stMutiCast.m_bOpened == 0) {
        MMA_LOG_ERR("muticast no open");
        return MMA_FAIL;
    }
    char name[sizeof(pstCodec->acCodecName)];
    MMACopyText(name, pstCodec->acCodecName, sizeof(pstCodec->acCodecName));
    MMA_LOG_INFO(
        "channel status %d, codec (%s, %d, %d)", static_cast<int>(g_stMutiCast.m_bChannelCreated),
        name, static_cast<int>(pstCodec->uiPayloadType), static_cast<int>(pstCodec->uiPacketTime));
    if (g_stMutiCast.m_bChannelCreated == 1) {
        if (!setMuticastCodec(g_stMutiCast.m_iChannel, pstCodec)) {
            MMA_LOG_ERR("err>setMuticastCodec err, iResult %d", 0);
            return MMA_FAIL;
        }
        MMA_LOG_INFO("Leave MMASetMutiCastCodec(%d)", 1);
        return MMA_OK;
    }
    int32_t ch = -1;
    int32_t ret = ZEV_CreateChannel(&ch);
    if (ret != 0) {
        MMACallZevInterfaceError(ret, "ZEV_CreateChannel");
        MMA_LOG_ERR("err>ZEV_CreateChannel err");
        return MMA_FAIL;
    }
    g_stMutiCast.m_iChannel = ch;
    MMA_LOG_INFO("ZEV_CreateChannel ok(channel:%d)", ch);
    bool failed = true;
    if (!setMuticastCodec(ch, pstCodec)) {
        MMA_LOG_ERR("err>setMuticastCodec err, iResult %d", 0);
    } else if ((ret = ZEV_StartListen(ch)) != 0) {
        MMACallZevInterfaceError(ret, "ZEV_StartListen");
        MMA_LOG_ERR("err>ZEV_StartListen err, iResult %d", ret);
    } else {
        MMA_LOG_INFO("ZEV_StartListen(channel:%d) success", ch);
        if ((ret = ZEV_StartPlayout(ch)) != 0) {
            MMACallZevInterfaceError(ret, "ZEV_StartPlayout");
            MMA_LOG_ERR("err>ZEV_StartPlayout err, iResult %d", ret);
        } else {
            failed = false;
        }
    }
    if (failed) {
        ret = ZEV_DeleteChannel(ch);
        MMACallZevInterfaceError(ret, "ZEV_DeleteChannel");
        MMA_LOG_INFO("ZEV_DeleteChannel(channel:%d, result:%d)", ch, ret);
        return MMA_FAIL;
    }
    MMA_LOG_INFO("ZEV_StartPlayout(%d) success", ch);
    g_stMutiCast.m_bChannelCreated = 1;
    MMA_LOG_INFO("Leave MMASetMutiCastCodec(%d)", 1);
    return MMA_OK;
}

uint32_t MMACloseMutiCast(void)
{
    MMA_LOG_INFO("MMACloseMutiCast");
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    CloseListening();
    return MMA_OK;
}

}  // extern "C"
