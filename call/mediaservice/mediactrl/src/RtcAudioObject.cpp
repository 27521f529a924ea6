// The RTC media layer's audio object: its streams, and the work it moves to the media audio
// thread (messages 139 and 140, handled by CRTCAudio::ProcessOSAKMsg).
#include <string.h>

#include <mutex>
#include <set>

#include "MediaMsg.h"
#include "RtcMediaLog.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"

namespace {

// The objects that exist. A posted message names its object by address: it runs only while
// the object is here, and under this lock, so the object's destructor waits for it.
std::mutex g_liveMutex;
std::set<const CRTCAudio *> g_liveObjects;

// The data of messages 139 and 140: the object's address, then the record.
template <class Record>
bool ReadPosted(const tag_MEDIA_MSG &stMsg, CRTCAudio **ppAudio, Record *pstRecord)
{
    if (stMsg.ulDataLen < sizeof(*ppAudio) + sizeof(*pstRecord)) {
        return false;
    }
    // Behind the 60-byte header the data may be only 4-byte aligned.
    memcpy(ppAudio, stMsg.aucData, sizeof(*ppAudio));
    memcpy(pstRecord, stMsg.aucData + sizeof(*ppAudio), sizeof(*pstRecord));
    return true;
}

// Runs one posted operation on its object, if that still exists.
template <class Record, class Op>
void RunPosted(const tag_MEDIA_MSG &stMsg, Op op)
{
    CRTCAudio *pAudio = nullptr;
    Record stRecord;
    if (!ReadPosted(stMsg, &pAudio, &stRecord)) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ProcessOSAKMsg input para error!");
        return;
    }
    if (pAudio == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pAudio is null!");
        return;
    }
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (g_liveObjects.count(pAudio) == 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pAudio(%p) is gone: message 0x%x dropped",
                     static_cast<void *>(pAudio), stMsg.ulMsgId);
        return;
    }
    (void)op(pAudio, &stRecord);
}

}  // namespace

CRTCAudio::CRTCAudio() : m_pStreamMgr(new CRTCAudioStreamMgr)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_liveObjects.insert(this);
}

CRTCAudio::~CRTCAudio()
{
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        g_liveObjects.erase(this);
    }
    delete m_pStreamMgr;
}

int32_t CRTCAudio::RTCAudioOpenStream(const tagMEDIA_STREAM_PARAMS *pstChanParam)
{
    if (pstChanParam == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>Open stream error, pstChanParam is null");
        return -1;
    }
    if (CMediaMsg::IsMainAudioThread()) {
        return m_pStreamMgr->RTCAudioOpenStream(pstChanParam);
    }
    RTCMEDIA_LOG(E_LOG_INFO, "Send Msg MEDIA_MSG_ASYN_AUDIO_OPENSTREAM");
    return AudioSendAsynMsg(MEDIA_MSG_ASYN_AUDIO_OPENSTREAM, 0, 0,
                            reinterpret_cast<const unsigned char *>(pstChanParam),
                            sizeof(*pstChanParam), MEDIA_MSG_SUBID_AUDIO);
}

int32_t CRTCAudio::RTCAudioUpdateStream(tagMEDIA_S_SVC_STREAM *pstMediaStream)
{
    return m_pStreamMgr->RTCAudioUpdateStream(pstMediaStream);
}

int32_t CRTCAudio::RTCAudioCloseStream()
{
    return m_pStreamMgr->RTCAudioCloseStream();
}

int32_t CRTCAudio::RTCAudioSetAudioCaps(const _AudioCaps *pstCaps)
{
    return m_pStreamMgr->RTCAudioSetAudioCaps(pstCaps);
}

int32_t CRTCAudio::AudioSendAsynMsg(uint32_t uiMsgId, uint32_t uiParam2, uint32_t uiParam3,
                                    const unsigned char *pucData, uint32_t uiLength,
                                    uint32_t uiSubId)
{
    if (pucData == nullptr && uiLength != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>AudioSendAsynMsg, data is null");
        return -1;
    }
    // The object's address takes the first 8 bytes (4 of them on 32-bit builds), the data
    // follows it.
    constexpr uint32_t kHead = 8;
    static_assert(sizeof(CRTCAudio *) <= kHead, "an address fits the head");
    if (uiLength > MEDIA_MSG_DATA_MAX - kHead) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>AudioSendAsynMsg, %u bytes too large", uiLength);
        return -1;
    }
    auto *pucBody =
        static_cast<unsigned char *>(OSAK_MemMallocS(uiLength + kHead, 0, __LINE__, __FILE__));
    if (pucBody == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "malloc fail!");
        return -1;
    }
    CRTCAudio *pSelf = this;
    memcpy(pucBody, &pSelf, sizeof(pSelf));
    if (uiLength != 0) {
        memcpy(pucBody + sizeof(pSelf), pucData, uiLength);
    }
    int ret = CMediaGlobal::GetMediaGlobalVar()->m_pMediaMsg->MediaMsgAsynSend(
        uiMsgId, 0, 0, uiParam2, uiParam3, pucBody, uiLength + kHead, MEDIA_MSG_MODULE_AUDIO,
        MEDIA_MSG_SUBID_SERVICE, MEDIA_MSG_MODULE_AUDIO, uiSubId, MEDIA_MSG_PRIORITY);
    OSAK_MemFreeD(pucBody, __LINE__, __FILE__);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>MediaMsgAsynSend(0x%x) failed: %d", uiMsgId, ret);
        return -1;
    }
    return 0;
}

void CRTCAudio::ProcessOSAKMsg(tagMSG_S_Block *pstMsg)
{
    const tag_MEDIA_MSG *pstMedia = CMediaMsg::MediaMsgOf(pstMsg);
    if (pstMedia == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ProcessOSAKMsg input para error!");
        return;
    }
    switch (pstMedia->ulMsgId) {
    case MEDIA_MSG_ASYN_AUDIO_OPENSTREAM:
        RunPosted<tagMEDIA_STREAM_PARAMS>(
            *pstMedia, [](CRTCAudio *pAudio, const tagMEDIA_STREAM_PARAMS *pstParams) {
                return pAudio->m_pStreamMgr->RTCAudioOpenStream(pstParams);
            });
        break;
    case MEDIA_MSG_ASYN_AUDIO_SET_CAPS:
        RunPosted<_AudioCaps>(*pstMedia, [](CRTCAudio *pAudio, const _AudioCaps *pstCaps) {
            return pAudio->m_pStreamMgr->RTCAudioSetAudioCaps(pstCaps);
        });
        break;
    default:
        RTCMEDIA_LOG(E_LOG_ERROR, "Error App Msg ID=0x%x", pstMedia->ulMsgId);
        break;
    }
}
