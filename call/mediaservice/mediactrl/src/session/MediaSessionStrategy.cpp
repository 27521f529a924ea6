// The session's side of the adaptation strategy: what it feeds the strategy (stream
// parameters, watch requests, windows, bandwidths) and what it does for the strategy's
// callback (up and down streams of the video service, the HD encoder count, notifications 116
// and 117 to the host).
#include <string.h>

#include <algorithm>
#include <memory>

#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"
#include "StrategyUnlocked.h"
#include "svc_cpu_control.h"

namespace {

constexpr uint32_t kNotifyWatchResponse = 116;
constexpr uint32_t kNotifyCameraSwitch = 117;
constexpr uint32_t kEventTmmbrGranted = 31;
constexpr uint32_t kEventTmmbrLocal = 32;
// The request text shares the host's 132 bytes: at most 131 characters and a NUL.
constexpr size_t kSeqTextBytes = MEDIA_SEQ_NO_LEN;
static_assert(offsetof(tagSTRATEGY_S_UP_STREAM_INFO, stTable) == kSeqTextBytes,
              "the strategy's request text spans 132 bytes as the host's does");
static_assert(offsetof(tagMEDIA_S_UP_STREAM_INFO, ulNum) == kSeqTextBytes,
              "the host's request text spans 132 bytes");

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

CVideo *ServiceVideo()
{
    CMediaService *pService = Service();
    return pService != nullptr ? pService->GetVideoPtr() : nullptr;
}

// The text of a 132-byte request field, cut to 131 characters and terminated.
template <class Dst, class Src>
void CopySeqText(Dst *pDst, const Src *pSrc)
{
    uint8_t *pucDst = reinterpret_cast<uint8_t *>(pDst);
    const char *pcSrc = reinterpret_cast<const char *>(pSrc);
    const size_t uiLen = strnlen(pcSrc, kSeqTextBytes - 1);
    memset(pucDst, 0, kSeqTextBytes);
    memcpy(pucDst, pcSrc, uiLen);
}

}  // namespace

uint32_t CMediaSession::MediaSessionRegisterStragyCb()
{
    if (m_pStrategy == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return static_cast<uint32_t>(-1);
    }
    return m_pStrategy->Strategy_RegisterCallBack(this, MediaSessionStrategyCbProcess);
}

namespace {

// The handlers of the strategy's messages, on the session the callback reached.
class StrategyHandlers {
public:
    StrategyHandlers(CMediaSession &rSession, CVideo *pVideo) : m_rS(rSession), m_pVideo(pVideo) {}

    int Dispatch(uint32_t ulCbType, const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        switch (ulCbType) {
        case STRATEGY_CB_UPDATE_UP_STREAM:
            return UpdateUpStream(rMsg);
        case STRATEGY_CB_UPDATE_UP_STREAM_BITRATE:
            return UpStreamBitRate(rMsg);
        case STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT:
            return HdEncoderMaxCount(rMsg);
        case STRATEGY_CB_RESP_CUR_UP_STREAM:
            return WatchResponse(rMsg);
        case STRATEGY_CB_LOCAL_CAMERA_SWITCH:
            return CameraSwitch(rMsg);
        case STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE:
            return DownStreamBitRate(rMsg);
        case STRATEGY_CB_UPDATE_DOWN_STREAM:
            return DownStreams(rMsg);
        default:
            return 0;  // types 7 and up are not the session's
        }
    }

private:
    // The checks of handlers 0, 1, 5 and 6: data where needed, the handle, the control object.
    bool Ready(const tagSTRATEGY_CB_MSG_INFO &rMsg, bool bNeedData) const
    {
        if (bNeedData && rMsg.pvData == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "pData is null!");
            return false;
        }
        if (MediaHandleNow(m_rS.m_pVideoHandle) == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MediaHandleNow(m_pVideoHandle) is null!");
            return false;
        }
        if (m_pVideo == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo is null!");
            return false;
        }
        return true;
    }

    int UpdateUpStream(const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        if (!Ready(rMsg, true)) {
            return -1;
        }
        const auto *pTable = static_cast<const tagMEDIA_S_SVC_RESOLUTION_TABLE *>(rMsg.pvData);
        const uint32_t ulNum = std::min<uint32_t>(pTable->ulNum, STRATEGY_MAX_WATCH_NUM);
        for (uint32_t i = 0; i < ulNum; ++i) {
            const tagSTRATEGY_UP_STREAM_ITEM &rItem = pTable->astStream[i];
            MEDIASERVICE_LOG(E_LOG_INFO, "ssrc:%u, w:%u, h:%u, bandwidth:%u", rItem.ulSsrc,
                             rItem.usWidth, rItem.usHeight, rItem.usBandWidth);
            const uint32_t ulRows = std::min<uint32_t>(rItem.ulRowNum, STRATEGY_MAX_ROW_NUM);
            for (uint32_t j = 0; j < ulRows; ++j) {
                const tagSTRATEGY_UP_STREAM_ROW &rRow = rItem.astRow[j];
                MEDIASERVICE_LOG(E_LOG_INFO,
                                 "datarataTbl:w:%u, h:%u, minf:%u, maxf:%u,minDatarate:%u, "
                                 "maxDatarate:%u",
                                 rRow.usWidth, rRow.usHeight, rRow.usMinFrameRate,
                                 rRow.usMaxFrameRate, rRow.usMinBitRate, rRow.usMaxBitRate);
            }
        }
        int iRet = m_pVideo->UpdateSvcUpStream(MediaHandleNow(m_rS.m_pVideoHandle), pTable);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "UpdateSvcUpStream failed! iRet:%d", iRet);
        }
        return iRet;
    }

    int UpStreamBitRate(const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        if (!Ready(rMsg, true)) {
            return -1;
        }
        int iRet = m_pVideo->UpdateSvcBitRate(
            MediaHandleNow(m_rS.m_pVideoHandle),
            static_cast<const tagMEDIA_S_SVC_TMMBR_TABLE *>(rMsg.pvData), 1);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "UpdateSvcBitRate failed! iRet:%d", iRet);
        }
        return iRet;
    }

    int HdEncoderMaxCount(const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        if (m_pVideo == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo is null!");
            return -1;
        }
        if (rMsg.pvData == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "pData is null!");
            return -1;
        }
        uint32_t uiRet = m_pVideo->GetHdEncoderMaxCount(static_cast<uint32_t *>(rMsg.pvData));
        if (uiRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "GetHdEncoderMaxCount failed! iRet:%d",
                             static_cast<int>(uiRet));
        }
        return static_cast<int>(uiRet);
    }

    // Notifications go through the video parameters' event callback, as engine events do.
    bool NotifyReady() const
    {
        if (MediaHandleNow(m_rS.m_pVideoHandle) == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MediaHandleNow(m_pVideoHandle) is null!");
            return false;
        }
        if (Service() == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "g_MediaService is null!");
            return false;
        }
        return true;
    }

    // The host's notification goes out once the strategy's lock is let go (StrategyUnlocked.h):
    // the host's calls from it take the service mutex, under which other threads wait for
    // that lock. Its record is a copy; the user value is only passed on.
    void Notify(const _CallBackParams &rParams)
    {
        CMediaVideoParams *pParams = m_rS.GetVideoParamsPtr();
        const MMV_PFN_CALLBACK pfnCallBack = pParams->m_pfnCallBack;
        if (pfnCallBack == nullptr) {
            return;
        }
        void *const hHandle = MediaHandleNow(m_rS.m_pVideoHandle);
        void *const pUserData = pParams->m_pUserData;
        auto pstRecord = std::make_shared<_CallBackParams>(rParams);
        StrategyRunUnlocked([pfnCallBack, hHandle, pUserData, pstRecord] {
            (void)pfnCallBack(hHandle, pstRecord->uiType, pUserData, pstRecord.get(),
                              sizeof(*pstRecord));
        });
    }

    int WatchResponse(const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        if (!NotifyReady()) {
            return -1;
        }
        if (rMsg.pvData == nullptr) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "pData is null!");
            return -1;
        }
        const auto *pAnswer = static_cast<const tagSTRATEGY_S_UP_STREAM_INFO *>(rMsg.pvData);
        _CallBackParams stParams;
        memset(&stParams, 0, sizeof(stParams));
        stParams.uiType = kNotifyWatchResponse;
        stParams.uiSessionId =
            Service()->GetSessionIdByVideoHandle(MediaHandleNow(m_rS.m_pVideoHandle));
        tagMEDIA_S_UP_STREAM_INFO stRecord;
        memset(&stRecord, 0, sizeof(stRecord));
        CopySeqText(&stRecord, pAnswer);
        stRecord.ulNum = std::min<uint32_t>(pAnswer->stTable.ulNum, MEDIA_UP_STREAM_NUM);
        for (uint32_t i = 0; i < stRecord.ulNum; ++i) {
            const tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &rSet = pAnswer->stTable.astSet[i];
            stRecord.astRow[i] = {rSet.ulSsrc, rSet.usHeight, rSet.usWidth, rSet.usBandWidth,
                                  rSet.usStatus};
        }
        static_assert(sizeof(stRecord) <= sizeof(stParams.aucPayload), "116 fits");
        memcpy(stParams.aucPayload, &stRecord, sizeof(stRecord));
        Notify(stParams);
        return 0;
    }

    int CameraSwitch(const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        if (!NotifyReady()) {
            return -1;
        }
        _CallBackParams stParams;
        memset(&stParams, 0, sizeof(stParams));
        stParams.uiType = kNotifyCameraSwitch;
        stParams.uiSessionId =
            Service()->GetSessionIdByVideoHandle(MediaHandleNow(m_rS.m_pVideoHandle));
        if (rMsg.pvData != nullptr) {
            memcpy(stParams.aucPayload, rMsg.pvData, sizeof(uint32_t));
        }
        Notify(stParams);
        return 0;
    }

    int DownStreamBitRate(const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        if (!Ready(rMsg, true)) {
            return -1;
        }
        int iRet = m_pVideo->SvcDownStreamTmmbrSendReq(
            MediaHandleNow(m_rS.m_pVideoHandle),
            static_cast<const tagMEDIA_S_SVC_TMMBR_TABLE *>(rMsg.pvData));
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "SvcDownStreamTmmbrSendReq failed! iRet:%d", iRet);
        }
        return iRet;
    }

    int DownStreams(const tagSTRATEGY_CB_MSG_INFO &rMsg)
    {
        if (!Ready(rMsg, true)) {
            return -1;
        }
        int iRet = m_pVideo->SetAllSvcRenders(MediaHandleNow(m_rS.m_pVideoHandle),
                                              static_cast<tagMEDIA_S_SVC_WIN_INFO *>(rMsg.pvData),
                                              rMsg.ulParam);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "SetAllSvcRenders failed! iRet:%d", iRet);
        }
        return iRet;
    }

    CMediaSession &m_rS;
    CVideo *m_pVideo;
};

// The registered session behind a callback's object, held for the call; empty when it is gone.
CMediaSessionRef SessionOf(const void *pObj)
{
    CMediaService *pService = Service();
    CMediaSessionManager *pManager = pService != nullptr ? pService->GetSessionManager() : nullptr;
    return pManager != nullptr ? pManager->AcquireSessionByPtr(pObj) : CMediaSessionRef();
}

}  // namespace

void CMediaSession::MediaSessionStrategyCbProcess(void *pObj, uint32_t ulCbType,
                                                  tagSTRATEGY_CB_MSG_INFO *pstMsg)
{
    if (pObj == nullptr || pstMsg == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pObj is null");
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "pOjb:%p, ulCbType:%u", pObj, ulCbType);
    CMediaSessionRef ref = SessionOf(pObj);
    if (!ref) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "no session at %p", pObj);
        return;
    }
    StrategyHandlers(*ref.Get(), ServiceVideo()).Dispatch(ulCbType, *pstMsg);
}

uint32_t CMediaSession::MediaSessionSetStrategyParams(const tagMEDIA_STREAM_PARAMS *pstChanParam)
{
    if (m_pStrategy == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return static_cast<uint32_t>(-1);
    }
    if (pstChanParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstChanParam is null");
        return 1;
    }
    tagSTRATEGY_SET_CONFIG_PARAMS stParams;
    memset(&stParams, 0, sizeof(stParams));
    stParams.ulBandWidth = pstChanParam->bandwidth;
    stParams.enPFrameType = pstChanParam->stVideo.uiSvcSwitch != 0 ? 1 : 0;
    stParams.ulSsrcStart = pstChanParam->stVideo.uiSsrcSendStart;
    stParams.ulSsrcEnd = pstChanParam->stVideo.uiSsrcSendEnd;
    return m_pStrategy->StrategySetParams(&stParams);
}

int CMediaSession::MediaSessionGetVideoResolutionTable(tagVideoResolutionTbl *pstStrategyParams)
{
    if (m_pStrategy == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return -1;
    }
    if (pstStrategyParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstStrategyParams is null");
        return 1;
    }
    tagSTRATEGY_GET_CONFIG_PARAMS stParams;
    memset(&stParams, 0, sizeof(stParams));
    if (m_pStrategy->StrategyGetParams(&stParams) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Strategy Get Params fail");
        return 1;
    }
    memcpy(pstStrategyParams, &stParams, sizeof(stParams));
    return 0;
}

uint32_t CMediaSession::MediaSessionSetAllUpStream(const tagMEDIA_S_UP_STREAM_INFO *pstSvcReqTable)
{
    if (pstSvcReqTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcReqTable is null");
        return 1;
    }
    if (m_pStrategy == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return 1;
    }
    if (pstSvcReqTable->ulNum > MEDIA_UP_STREAM_NUM) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "watch requests %u above %u", pstSvcReqTable->ulNum,
                         static_cast<uint32_t>(MEDIA_UP_STREAM_NUM));
        return 1;
    }
    tagSTRATEGY_S_UP_STREAM_INFO stReq;
    memset(&stReq, 0, sizeof(stReq));
    CopySeqText(&stReq, pstSvcReqTable);
    stReq.stTable.ulNum = pstSvcReqTable->ulNum;
    for (uint32_t i = 0; i < pstSvcReqTable->ulNum; ++i) {
        const tagMEDIA_S_UP_STREAM_ROW &rRow = pstSvcReqTable->astRow[i];
        tagSTRATEGY_RECV_WATCH_RESOLUTION_SET &rSet = stReq.stTable.astSet[i];
        rSet.ulSsrc = rRow.ulSsrc;
        rSet.usHeight = rRow.usHeight;
        rSet.usWidth = rRow.usWidth;
        rSet.usBandWidth = rRow.usBandWidth;
    }
    return m_pStrategy->StrategySetAllUpStream(&stReq);
}

uint32_t CMediaSession::MediaSessionSetAllDownStream(tagMEDIA_S_DOWN_STREAM_INFO *pstSvcDownStream)
{
    if (pstSvcDownStream == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstSvcDownStream is null");
        return 1;
    }
    if (m_pStrategy == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return 1;
    }
    return m_pStrategy->StrategySetAllDownStream(pstSvcDownStream);
}

void CMediaSession::MediaSessionSetAllUpStreamBitrate(uint32_t ulBitrate)
{
    if (m_pStrategy == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "bandwidth:%u", ulBitrate);
    (void)m_pStrategy->StrategySetAllUpStreamBitrate(ulBitrate);
}

void CMediaSession::MediaSessionSetAllDownStreamBitrate(uint32_t ulBitrate)
{
    if (m_pStrategy == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pStrategy is null");
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "bandwidth:%u", ulBitrate);
    (void)m_pStrategy->StrategySetAllDownStreamBitrate(ulBitrate);
}

int CMediaSession::MediaSessionRegisterStrategyCallback(MEDIA_PFN_STRATEGY_CALLBACK pfnCallBack)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "pfnCallBack:%p", reinterpret_cast<void *>(pfnCallBack));
    if (pfnCallBack == nullptr) {
        return -1;
    }
    m_pfnStrategyCallBack = pfnCallBack;
    return 0;
}

int CMediaSession::MediaSessionProcessVideoCb(void *, uint32_t uiEventId, void *pUserData,
                                              void *pvParam, uint32_t)
{
    if (pUserData == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo is null");
        return 0;
    }
    if (pvParam == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pvParam is null");
        return 0;
    }
    if (uiEventId != kEventTmmbrGranted && uiEventId != kEventTmmbrLocal) {
        return 0;
    }
    const uint32_t *puiWords = static_cast<const uint32_t *>(pvParam);
    const uint32_t uiBandwidth = uiEventId == kEventTmmbrGranted ? puiWords[0] : puiWords[2];
    MEDIASERVICE_LOG(E_LOG_INFO, "eventid:%u, bandwidth:%u", uiEventId, uiBandwidth);
    CMediaSessionRef ref = SessionOf(pUserData);
    if (!ref) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "no session at %p", pUserData);
        return 0;
    }
    if (uiEventId == kEventTmmbrGranted) {
        ref->MediaSessionSetAllUpStreamBitrate(uiBandwidth);
    } else {
        ref->MediaSessionSetAllDownStreamBitrate(uiBandwidth);
    }
    return 0;
}

int CMediaSession::MediaSessionSetCPULevel()
{
    CVideo *pVideo = ServiceVideo();
    if (pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo is null!");
        return -1;
    }
    const uint32_t uiCpuLevel = GetCpuPerformanceLevel();
    uint32_t uiRet = pVideo->SetCPULevel(uiCpuLevel);
    if (uiRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MediaSessionSetCPULevel fail! iRet:%d, uiCpuLevel %u",
                         static_cast<int>(uiRet), uiCpuLevel);
        return -1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "MediaSessionSetCPULevel success! uiCpuLevel:%u", uiCpuLevel);
    return 0;
}
