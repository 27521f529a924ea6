// The notifications that belong to audio alone: a played file's end, volume, level and device
// status changes, the earpiece mode, conference status, mutes, the thin-client link, the
// multicast receiver, the engine's threads, and the events that only copy words of their data.
// Offsets are those of the notification; word k is the k-th u32 of the event data.
#include <stdint.h>
#include <string.h>

#include "MediaCallBack.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "mma_records.h"
#include "nuv_os_adapter.h"

namespace {

/* The line of the builders whose data the audio service always gives. */
constexpr const char kAudioNoData[] = "NUV_NULL == pvParam";

/* A notification carrying word 0 of the event data in the session-id slot; nothing without
 * data. */
void PutWord0AsSessionId(const void *pvParam, uint32_t ulType, _CallBackParams &rParams)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "%s", kAudioNoData);
        return;
    }
    rParams.uiSessionId = MediaNtfReadU32(pvParam, 0);
    rParams.uiType = ulType;
}

/* Where the session-id slot of an audio field event comes from. */
enum AudioSlot4 : uint8_t { kSlotZero, kSlotSession, kSlotWord0, kSlotOne };

/* An audio event whose notification is its type, the session-id slot and the first words of
 * the event data copied from offset 8 on (from word 1 when the slot takes word 0). bNeedsData:
 * without data the event logs and sends nothing; otherwise it goes out with the data words 0. */
struct AudioFieldEvent {
    uint32_t ulEventId;
    uint32_t ulType;
    AudioSlot4 enSlot4;
    bool bNeedsData;
    uint8_t ucWords; /* words 0 .. ucWords-1 of the event data are read */
};

constexpr AudioFieldEvent kAudioFieldEvents[] = {
    {MMA_FIRST_PACKET, MEDIA_NTF_AUDIO_FIRST_PACKET, kSlotSession, false, 1},
    {MMA_RECORD_START, MEDIA_NTF_AUDIO_RECORD_START, kSlotSession, false, 0},
    {18, MEDIA_NTF_AUDIO_EVENT_18, kSlotWord0, false, 1},
    {21, MEDIA_NTF_AUDIO_EVENT_21, kSlotZero, false, 0},
    {22, MEDIA_NTF_AUDIO_EVENT_22, kSlotZero, false, 0},
    {23, MEDIA_NTF_AUDIO_EVENT_23, kSlotZero, false, 0},
    {26, MEDIA_NTF_AUDIO_EVENT_26, kSlotWord0, false, 2},
    {27, MEDIA_NTF_AUDIO_EVENT_27, kSlotWord0, false, 2},
    {29, MEDIA_NTF_AUDIO_EVENT_29, kSlotSession, true, 3},
    {30, MEDIA_NTF_AUDIO_EVENT_30, kSlotZero, false, 0},
    {31, MEDIA_NTF_AUDIO_EVENT_31, kSlotWord0, false, 1},
    {32, MEDIA_NTF_AUDIO_EVENT_32, kSlotSession, true, 1},
    {MMA_HOWL_STATUS, MEDIA_NTF_AUDIO_HOWL_STATUS, kSlotZero, false, 1},
    {34, MEDIA_NTF_AUDIO_HOWL_STATUS, kSlotOne, false, 1},
    {MMA_PLAYOUT_START, MEDIA_NTF_AUDIO_PLAYOUT_START, kSlotSession, false, 1},
    {MMA_MIC_ALREADY_USE, MEDIA_NTF_MIC_ALREADY_USE, kSlotSession, false, 0},
    {MMA_CALL_HAS_ZEV_INTERFACE_ERR, MEDIA_NTF_HAS_ZEV_INTERFACE_ERR, kSlotSession, false, 0},
};

/* Events 69 and 70: the multicast sender's address kind, address text and port. */
void FillMutiCast(const void *pvParam, uint32_t ulType, _CallBackParams &rParams)
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "%s", kAudioNoData);
        return;
    }
    tagMMAMUTICASTNOTIFY stNotify;
    memcpy(&stNotify, pvParam, sizeof(stNotify));
    rParams.uiSessionId = stNotify.uiAddrKind;
    // An IPv6 text (kind 23) has room for 39 characters, any other for 15.
    const bool bIpv6 = stNotify.uiAddrKind == 23;
    (void)nuv_strncpy_s(reinterpret_cast<char *>(&rParams) + 8, bIpv6 ? 40 : 16,
                        static_cast<const char *>(pvParam), bIpv6 ? 39 : 15);
    memcpy(reinterpret_cast<uint8_t *>(&rParams) + 48, &stNotify.usPort, sizeof(stNotify.usPort));
    rParams.uiType = ulType;
}

/* Event 29's text: at offset 12 of the event data, to offset 20 of the notification. */
constexpr size_t kEvent29TextFrom = 12;
constexpr size_t kEvent29TextAt = 20;
constexpr size_t kEvent29TextCapacity = 256;

/* Event 71: a count, then that many entries of three words. */
constexpr size_t kThreadEntriesFrom = 4;

}  // namespace

bool CMediaCallBack::ProcessAudioFieldEvent(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                                            _CallBackParams &rParams) const
{
    const AudioFieldEvent *pstEvent = nullptr;
    for (const AudioFieldEvent &rEvent : kAudioFieldEvents) {
        if (rEvent.ulEventId == ulEventId) {
            pstEvent = &rEvent;
        }
    }
    if (pstEvent == nullptr) {
        return false;
    }
    if (pstEvent->bNeedsData && pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "NULL == pvParam !");
        return true;
    }
    size_t firstWord = 0;
    switch (pstEvent->enSlot4) {
    case kSlotSession:
        rParams.uiSessionId = ulSsd;
        break;
    case kSlotWord0:
        rParams.uiSessionId = pvParam != nullptr ? MediaNtfReadU32(pvParam, 0) : 0;
        firstWord = 1;
        break;
    case kSlotOne:
        rParams.uiSessionId = 1;
        break;
    case kSlotZero:
        break;
    }
    for (size_t k = firstWord; pvParam != nullptr && k < pstEvent->ucWords; ++k) {
        MediaNtfPutU32(rParams, 8 + 4 * (k - firstWord), MediaNtfReadU32(pvParam, 4 * k));
    }
    if (ulEventId == MMA_FIRST_PACKET) {
        MediaNtfPutU32(rParams, 16, 1);
    } else if (ulEventId == 29) {
        (void)nuv_strcpy_s(reinterpret_cast<char *>(&rParams) + kEvent29TextAt,
                           kEvent29TextCapacity,
                           static_cast<const char *>(pvParam) + kEvent29TextFrom);
    } else if (ulEventId == MMA_CALL_HAS_ZEV_INTERFACE_ERR) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "MMA_CALL_HAS_ZEV_INTERFACE_ERR");
        MediaNtfPutU32(rParams, 8, 0);  // audio
    }
    rParams.uiType = pstEvent->ulType;
    return true;
}

void CMediaCallBack::ProcessAudioEndFileNtf(void *hHandle, const void *pvParam,
                                            _CallBackParams &rParams) const
{
    // A played file belongs to the whole service; a channel's play end is not the host's.
    if (hHandle != nullptr) {
        return;
    }
    PutWord0AsSessionId(pvParam, MEDIA_NTF_AUDIO_PLAY_END, rParams);
}

void CMediaCallBack::ProcessInVolumeChange(const void *pvParam, _CallBackParams &rParams) const
{
    PutWord0AsSessionId(pvParam, MEDIA_NTF_AUDIO_IN_VOLUME_CHANGE, rParams);
}

void CMediaCallBack::ProcessOutVolumeChange(const void *pvParam, _CallBackParams &rParams) const
{
    PutWord0AsSessionId(pvParam, MEDIA_NTF_AUDIO_OUT_VOLUME_CHANGE, rParams);
}

void CMediaCallBack::ProcessMicrophoneOrSpeakerLevel(uint32_t ulSsd, uint32_t ulEventId,
                                                     const void *pvParam,
                                                     _CallBackParams &rParams) const
{
    if (pvParam == nullptr || ulSsd == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "NULL == pvParam !");
        return;
    }
    rParams.uiSessionId = ulSsd;
    MediaNtfPutU32(rParams, 8, MediaNtfReadU32(pvParam, 0));
    rParams.uiType =
        ulEventId == MMA_MICROPHONE_LEVEL ? MEDIA_NTF_MICROPHONE_LEVEL : MEDIA_NTF_SPEAKER_LEVEL;
}

void CMediaCallBack::ProcessDeviceStatusChange(const void *pvParam, _CallBackParams &rParams) const
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "NULL == pvParam !");
        return;
    }
    rParams.uiSessionId = MediaNtfReadU32(pvParam, 0);
    rParams.uiType = MEDIA_NTF_DEVICE_STATUS_CHANGE;
}

void CMediaCallBack::ProcessAudioCurEarPieceMode(const void *pvParam,
                                                 _CallBackParams &rParams) const
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "NULL == pvParam !");
        return;
    }
    const uint32_t ulMode = MediaNtfReadU32(pvParam, 0);
    MEDIASERVICE_LOG(E_LOG_INFO, "current ear piece mode: %u", ulMode);
    rParams.uiSessionId = ulMode;
    rParams.uiType = MEDIA_NTF_AUDIO_EARPIECE_MODE;
}

void CMediaCallBack::ProcessAudioConfStatus(const void *pvParam, _CallBackParams &rParams) const
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "NULL == pvParam !");
        return;
    }
    const uint32_t ulChannelId = MediaNtfReadU32(pvParam, 0);
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    rParams.uiSessionId = ulChannelId == 0xFFFFFFFFu || pService == nullptr
                              ? 0
                              : pService->GetSessionIdByAudioChannelId(ulChannelId);
    MediaNtfPutU32(rParams, 8, MediaNtfReadU32(pvParam, 4));
    rParams.uiType = MEDIA_NTF_AUDIO_CONF_STATUS;
}

void CMediaCallBack::ProcessSpkMuteChange(const void *pvParam, _CallBackParams &rParams) const
{
    PutWord0AsSessionId(pvParam, MEDIA_NTF_SPK_MUTE_CHANGE, rParams);
}

void CMediaCallBack::ProcessMicMuteChange(const void *pvParam, _CallBackParams &rParams) const
{
    PutWord0AsSessionId(pvParam, MEDIA_NTF_MIC_MUTE_CHANGE, rParams);
}

void CMediaCallBack::ProcessVmTcVersion(const void *pvParam, _CallBackParams &rParams) const
{
    PutWord0AsSessionId(pvParam, MEDIA_NTF_VM_TC_VERSION, rParams);
}

void CMediaCallBack::ProcessTcDisconnect(const void *pvParam, _CallBackParams &rParams) const
{
    PutWord0AsSessionId(pvParam, MEDIA_NTF_TC_DISCONNECT, rParams);
    if (rParams.uiType != 0) {
        GetMediaServiceGlobal()->g_ulTcLinkState.store(rParams.uiSessionId);
    }
}

void CMediaCallBack::ProcessTcConnect(const void *pvParam, _CallBackParams &rParams) const
{
    PutWord0AsSessionId(pvParam, MEDIA_NTF_TC_CONNECT, rParams);
    if (rParams.uiType != 0) {
        GetMediaServiceGlobal()->g_ulTcLinkState.store(0);
    }
}

void CMediaCallBack::ProcessMutiCastFirstPacket(const void *pvParam, _CallBackParams &rParams) const
{
    FillMutiCast(pvParam, MEDIA_NTF_MUTICAST_FIRST_PACKET, rParams);
}

void CMediaCallBack::ProcessMutiCastTimeout(const void *pvParam, _CallBackParams &rParams) const
{
    FillMutiCast(pvParam, MEDIA_NTF_MUTICAST_TIMEOUT, rParams);
}

void CMediaCallBack::ProcessZevAudioThreadInfo(const void *pvParam, _CallBackParams &rParams) const
{
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "%s", kAudioNoData);
        return;
    }
    tagMEDIA_NTF_ZEV_THREAD_INFO stInfo = {MEDIA_NTF_ZEV_AUDIO_THREAD_INFO, 0, nullptr};
    const uint32_t ulCount = MediaNtfReadU32(pvParam, 0);
    if (ulCount != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "ProcessZevAudioThreadInfo pidNum %d",
                         static_cast<int>(ulCount));
        // A count whose block size does not fit the allocator's word is refused as a block
        // that cannot be had.
        if (ulCount <= UINT32_MAX / sizeof(tagMEDIA_NTF_THREAD_ENTRY)) {
            const uint32_t ulSize =
                static_cast<uint32_t>(ulCount * sizeof(tagMEDIA_NTF_THREAD_ENTRY));
            stInfo.pstEntry = static_cast<tagMEDIA_NTF_THREAD_ENTRY *>(
                OSAK_MemMallocD(ulSize, __LINE__, __FILE__));
            if (stInfo.pstEntry != nullptr) {
                memcpy(stInfo.pstEntry, static_cast<const uint8_t *>(pvParam) + kThreadEntriesFrom,
                       ulSize);
                stInfo.uiCount = ulCount;
            }
        }
    }
    MediaNtfWrite(rParams, stInfo);
}

void CMediaCallBack::ReleaseZevAudioThreadInfo(_CallBackParams &rParams)
{
    auto stInfo = MediaNtfRead<tagMEDIA_NTF_ZEV_THREAD_INFO>(rParams);
    if (stInfo.pstEntry != nullptr) {
        OSAK_MemFreeD(stInfo.pstEntry, __LINE__, __FILE__);
        stInfo.pstEntry = nullptr;
        MediaNtfWrite(rParams, stInfo);
    }
}
