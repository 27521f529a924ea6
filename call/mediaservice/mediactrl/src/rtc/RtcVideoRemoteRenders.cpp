// The video object's remote windows: the host's window table spread over the 24 down-stream
// slots, and the hooks every down stream hands to the engine.
#include "RtcMediaLog.h"
#include "rtc_media.h"

namespace {

// The payload type every down stream's decoder takes.
constexpr uint16_t kDownStreamPayloadType = 119;
// The feedback encoder's own SSRC.
constexpr uint32_t kMainUpStreamSsrc = 100;

const tagRTCV_CALLBACK_FUNC kDownStreamHooks = {
    VideoSendProc_Fun, NotifyFromZev_Fun, RegisterLocalTmmbrCallback_Fun, SVCFrameCallback_Fun};

}  // namespace

int VideoSendProc_Fun(uint64_t, int, const uint8_t *, uint32_t)
{
    RTCMEDIA_LOG(E_LOG_INFO, "VideoSendProc_Fun");
    return 0;
}

void NotifyFromZev_Fun(uint64_t, uint32_t, void *)
{
    RTCMEDIA_LOG(E_LOG_INFO, "NotifyFromZev_Fun");
}

int32_t RegisterLocalTmmbrCallback_Fun(void)
{
    RTCMEDIA_LOG(E_LOG_INFO, "RegisterLocalTmmbrCallback_Fun");
    return 0;
}

void SVCFrameCallback_Fun(uint64_t, uint32_t, const ZEV_V_HOOK_FRAME *)
{
    RTCMEDIA_LOG(E_LOG_INFO, "SVCFrameCallback_Fun");
}

void RTCVideoEngineMsgCallback(uint64_t, uint32_t, void *) {}

uint32_t CRTCVideo::IsExistInSvcDownStream(uint32_t uiSsrc, uint32_t &uiIndex)
{
    for (uint32_t i = 0; i < RTCV_DOWN_STREAM_NUM; ++i) {
        if (m_apDownStream[i]->GetSsrc() == uiSsrc) {
            uiIndex = i;
            return 1;
        }
    }
    return 0;
}

uint32_t CRTCVideo::IsExistInWindows(uint32_t uiSsrc,
                                     const tagMEDIA_S_DOWN_STREAM_INFO *pstDownStream)
{
    const uint32_t uiNum =
        pstDownStream->ulNum > RTCV_DOWN_STREAM_NUM ? RTCV_DOWN_STREAM_NUM : pstDownStream->ulNum;
    for (uint32_t i = 0; i < uiNum; ++i) {
        if (pstDownStream->astWnd[i].ulSsrc == uiSsrc) {
            return 1;
        }
    }
    return 0;
}

int32_t CRTCVideo::DoSetAllRemoteRenders(const tagMEDIA_S_DOWN_STREAM_INFO *pstDownStream)
{
    if (pstDownStream->ulNum > RTCV_DOWN_STREAM_NUM) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>SetAllRemoteRenders, %u windows (at most %u)",
                     pstDownStream->ulNum, RTCV_DOWN_STREAM_NUM);
        return -1;
    }
    for (CRTCVideoDownStream *pStream : m_apDownStream) {
        const uint32_t uiSsrc = pStream->GetSsrc();
        if (uiSsrc != 0 && IsExistInWindows(uiSsrc, pstDownStream) == 0) {
            (void)pStream->RTCRemoveDownStream();
        }
    }
    int32_t iResult = 0;
    for (uint32_t i = 0; i < pstDownStream->ulNum; ++i) {
        const tagSTRATEGY_DOWN_STREAM_WND &stWnd = pstDownStream->astWnd[i];
        uint32_t uiIndex = 0;
        // A known SSRC is refreshed in its slot (its render follows the window), a new one
        // takes a free slot.
        const bool bKnown = stWnd.ulSsrc != 0 && IsExistInSvcDownStream(stWnd.ulSsrc, uiIndex) != 0;
        if (bKnown && m_apDownStream[uiIndex]->IsDecStart() != 0) {
            (void)m_apDownStream[uiIndex]->RTCUpdateDownStream();
        }
        if (!bKnown && IsExistInSvcDownStream(0, uiIndex) == 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "err>no free down stream for ssrc(%u)", stWnd.ulSsrc);
            iResult = iResult != 0 ? iResult : 1;
            continue;
        }
        CRTCVideoDownStream *pStream = m_apDownStream[uiIndex];
        (void)pStream->RTCSetDownStreamCallBackFunc(&kDownStreamHooks);
        for (uint16_t j = 0; j < m_usPayloadNum; ++j) {
            m_ausPayloadType[j] = kDownStreamPayloadType;
            m_ausPayloadKind[j] = 0;
        }
        tagRTCV_DOWN_STREAM_PARAM stParam;
        stParam.uiSsrc = stWnd.ulSsrc;
        stParam.uiWidth = stWnd.ulWidth;
        stParam.uiHeight = stWnd.ulHeight;
        stParam.uiSharpness = stWnd.bSharpness;
        stParam.hWindow = reinterpret_cast<void *>(stWnd.ulRender);
        stParam.uiDisplayMode = 0;
        stParam.uiRotation = 1;
        stParam.uiMirrorType = 1;
        stParam.uiMainUpStreamSsrc = kMainUpStreamSsrc;
        const int32_t ret = pStream->RTCAddDownStream(&stParam, m_usPayloadNum, m_ausPayloadType);
        if (ret != 0 && iResult == 0) {
            iResult = ret;
        }
    }
    return iResult;
}
