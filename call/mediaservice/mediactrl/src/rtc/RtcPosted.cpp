// Posting a record of an RTC media object to a media message thread.
#include "RtcPosted.h"

#include "nuv_os_adapter.h"

int32_t RtcPostToSelf(const void *pvObject, uint32_t uiMsgId, uint32_t uiParam2, uint32_t uiParam3,
                      const unsigned char *pucData, uint32_t uiLength, const char *pcModule,
                      uint32_t uiSubId)
{
    if (pucData == nullptr && uiLength != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>SendAsynMsg, data is null");
        return -1;
    }
    if (uiLength > MEDIA_MSG_DATA_MAX - kRtcPostHead) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>SendAsynMsg, %u bytes too large", uiLength);
        return -1;
    }
    auto *pucBody = static_cast<unsigned char *>(
        OSAK_MemMallocS(uiLength + kRtcPostHead, 0, __LINE__, __FILE__));
    if (pucBody == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "malloc fail!");
        return -1;
    }
    memcpy(pucBody, &pvObject, sizeof(pvObject));
    if (uiLength != 0) {
        memcpy(pucBody + sizeof(pvObject), pucData, uiLength);
    }
    int ret = CMediaGlobal::GetMediaGlobalVar()->m_pMediaMsg->MediaMsgAsynSend(
        uiMsgId, 0, 0, uiParam2, uiParam3, pucBody, uiLength + kRtcPostHead, pcModule,
        MEDIA_MSG_SUBID_SERVICE, pcModule, uiSubId, MEDIA_MSG_PRIORITY);
    OSAK_MemFreeD(pucBody, __LINE__, __FILE__);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>MediaMsgAsynSend(0x%x) failed: %d", uiMsgId, ret);
        return -1;
    }
    return 0;
}
