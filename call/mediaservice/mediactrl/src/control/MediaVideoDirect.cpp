// Video control: the settings and queries that go straight to the video service on the caller's
// thread, one service function each, and the operations that only trace.
#include "MediaVideo.h"
#include "MediaVideoCall.h"

namespace {

/* A failure is logged as "<what> failed, errcode: <code>"; the result goes on as it came. */
uint32_t Logged(uint32_t ulResult, const char *pszWhat)
{
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s failed, errcode: %u", pszWhat, ulResult);
    }
    return ulResult;
}

}  // namespace

uint32_t CVideo::GetDeviceNum(uint32_t &uiCount)
{
    return MMV_CALL(0, MMVGetCaptureCount, &uiCount);
}

int CVideo::SetDeviceCaps(uint16_t, const CMediaVideoCaptureCaps &)
{
    return 0;
}

int CVideo::SetCodecsCaps(uint16_t, const CMediaVideoCodecCaps &)
{
    return 0;
}

uint32_t CVideo::PxtInitSubTunnel()
{
    return MMV_CALL(0, MMVPxtInitSubTunnel);
}

uint32_t CVideo::PxtUninitSubTunnel()
{
    return MMV_CALL(0, MMVPxtUninitSubTunnel);
}

uint32_t CVideo::PxtBindSubTunnel(uint32_t uiStreamKind, int iBind, uint32_t uiDataConf)
{
    return MMV_CALL(0, MMVPxtBindSubTunnel, uiStreamKind, static_cast<uint32_t>(iBind), uiDataConf);
}

// The service's tunnel start takes no mode.
uint32_t CVideo::SetKwtOrPxtTunnel(uint32_t)
{
    MEDIASERVICE_TRACE("SetKwtOrPxtTunnel");
    return Logged(MMV_CALL(0, MMVInitTunnel), "set InitTunnel");
}

int CVideo::SetIpcHandle(uint32_t uiValue)
{
    MEDIASERVICE_TRACE("SetIpcHandle");
    MEDIASERVICE_LOG(E_LOG_INFO, "SetIpcHandle %u success", uiValue);
    return 0;
}

int CVideo::VideoControl(void *, uint32_t, uint32_t, uint32_t)
{
    MEDIASERVICE_TRACE("VideoControl");
    return 0;
}

int CVideo::UpdateCodec(void *, CMediaVideoParams *, uint32_t)
{
    MEDIASERVICE_TRACE("UpdateCodec");
    return 0;
}

uint32_t CVideo::GetRecvRtpNum(void *hHandle, unsigned long *pulCount) const
{
    return MMV_CALL(0, MMVGetRecvRtpNum, hHandle, pulCount);
}

int CVideo::SendKeyFrame(void *) const
{
    MEDIASERVICE_TRACE("SendKeyFrame");
    return 0;
}

uint32_t CVideo::SetEnableAutoTest(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("SetEnableAutoTest");
    return MMV_CALL(0, MMVEnableAutoTest, uiSwitch);
}

uint32_t CVideo::SetBackgrounded(int iState) const
{
    MEDIASERVICE_TRACE("SetBackgrounded");
    MEDIASERVICE_LOG(E_LOG_INFO, "SetBackgrounded %d", iState);
    return MMV_CALL(0, MMVSetBackgrounded, static_cast<uint32_t>(iState));
}

uint32_t CVideo::SetDotdataCollectDuration(uint32_t uiDuration) const
{
    MEDIASERVICE_TRACE("SetDotdataCollectDuration");
    return Logged(MMV_CALL(0, MMVSetDotdataCollectDuration, uiDuration),
                  "SetDotdataCollectDuration");
}

uint32_t CVideo::GetHdEncoderMaxCount(uint32_t *puiCount) const
{
    MEDIASERVICE_TRACE("GetHdEncoderMaxCount");
    return Logged(MMV_CALL(0, MMVGetHdEncoderMaxCount, puiCount), "GetHdEncoderMaxCount");
}

int CVideo::SetEncoderMaxCap(void *, const tagMEDIA_S_ENCODER_MAX_CAP *) const
{
    MEDIASERVICE_TRACE("SetEncoderMaxCap");
    return 0;
}

int CVideo::SetReqIdrUpdateDataWin(uint32_t) const
{
    MEDIASERVICE_TRACE("SetReqIdrUpdateDataWin");
    return 0;
}

int CVideo::SetLinkedInfo(void *, void *, uint32_t) const
{
    MEDIASERVICE_TRACE("SetLinkedInfo");
    return 0;
}

uint32_t CVideo::SetVideoSendECPkt(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("SetVideoSendECPkt");
    return MMV_CALL(0, MMVSetEnableECPkt, uiSwitch);
}

uint32_t CVideo::SetVideoAppState(uint32_t uiState) const
{
    MEDIASERVICE_TRACE("SetVideoAppState");
    return MMV_CALL(0, MMVSetAppState, uiState);
}

int CVideo::SetNeedRemainFrame(void *, uint32_t, uint32_t) const
{
    MEDIASERVICE_TRACE("SetNeedRemainFrame");
    return 0;
}

int CVideo::SetCabacEnable(uint32_t) const
{
    MEDIASERVICE_TRACE("SetCabacEnable");
    return 0;
}

uint32_t CVideo::SetCPULevel(uint32_t uiLevel) const
{
    MEDIASERVICE_TRACE("SetCPULevel");
    return MMV_CALL(0, MMVSetCPULevel, uiLevel);
}

uint32_t CVideo::SetAndroidObjectsForVideo(void *pJavaVM, void *pAppObject) const
{
    MEDIASERVICE_TRACE("SetAndroidObjectsForVideo");
    return MMV_CALL(0, MMVSetAndroidObjectsForVideo, pJavaVM, pAppObject);
}
