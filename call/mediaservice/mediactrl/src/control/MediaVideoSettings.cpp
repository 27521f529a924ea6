// Video control: the settings of a running stream and of the video service, each posted to the
// video thread, where a handler calls one video service function or does nothing.
#include <string.h>

#include "MediaServiceLog.h"
#include "MediaSharedParams.h"
#include "MediaVideo.h"
#include "MediaVideoParams.h"
#include "MediaVideoPost.h"
#include "nuv_os_adapter.h"

namespace {

constexpr MEDIA_PFN_ASYN_CALL kPost = &CVideo::VideoAsynMsgCall;

/* The remote address text that the transport record takes here. */
constexpr size_t kRemoteAddrMax = 15;

using mediaservice::IsNull;

/* The three ways of ModifyDevice: a screen source, a picture file, the camera. */
void FillDevice(tagMMVDEVICE *pstDevice, uint32_t uiScreen, uint32_t uiCamera, uint32_t uiRotation,
                const std::string &strPicture, uint32_t uiDeviceId)
{
    memset(pstDevice, 0, sizeof(*pstDevice));
    if (uiScreen != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Screen Mode");
        pstDevice->uiFlag = MMV_DEVICE_DATA;
        pstDevice->uiCaptureId = uiScreen;
        pstDevice->uiUniDeviceId = uiDeviceId;
    } else if (!strPicture.empty()) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Picture Mode");
        pstDevice->uiFlag = MMV_DEVICE_PICTURE;
        memcpy(pstDevice->acFileInName, strPicture.c_str(), strPicture.size());
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "Capture Mode");
        pstDevice->uiFlag = MMV_DEVICE_CAMERA;
        pstDevice->uiCaptureId = uiCamera;
        pstDevice->uiVideoOrient = uiRotation;
        pstDevice->uiUniDeviceId = uiDeviceId;
    }
}

}  // namespace

int CVideo::SetSrtpSend(void *hHandle, const tagMMVSRTPPARAMS *pstSrtp) const
{
    if (IsNull(pstSrtp, "pstSrtp")) {
        return -1;
    }
    return VideoPostRecord(&CVideo::vidEnableSRTPSend, hHandle, 0, *pstSrtp);
}

int CVideo::SetSrtpRecv(void *hHandle, const tagMMVSRTPPARAMS *pstSrtp) const
{
    if (IsNull(pstSrtp, "pstSrtp")) {
        return -1;
    }
    return VideoPostRecord(&CVideo::vidEnableSRTPRecv, hHandle, 0, *pstSrtp);
}

int CVideo::SetRtpSend(void *hHandle) const
{
    return VideoPostHandle(&CVideo::vidDisableSRTPSend, hHandle, 0);
}

int CVideo::SetRtpRecv(void *hHandle) const
{
    return VideoPostHandle(&CVideo::vidDisableSRTPRecv, hHandle, 0);
}

int CVideo::StartRecord(void *hHandle, CMediaVideoRecordParams *pRecord)
{
    MEDIASERVICE_TRACE("StartRecord");
    if (IsNull(pRecord, "pRecord")) {
        return -1;
    }
    tagMMVRECORDPARAMS stRecord;
    memset(&stRecord, 0, sizeof(stRecord));
    pRecord->Copy(&stRecord, pRecord);
    return VideoPostRecord(&CVideo::vidStartRec, hHandle, 0, stRecord);
}

int CVideo::StopRecord(void *hHandle)
{
    MEDIASERVICE_TRACE("StopRecord");
    return VideoPostHandle(&CVideo::vidStopRec, hHandle, 0);
}

int CVideo::PauseRecord(void *hHandle, uint32_t uiPause)
{
    MEDIASERVICE_TRACE("PauseRecord");
    return VideoPostHandle(&CVideo::vidPauseRec, hHandle, uiPause);
}

int CVideo::ModifyRender(void *hHandle, CMediaVideoRender *pRender, uint32_t uiRender,
                         uint32_t uiFlags)
{
    MEDIASERVICE_TRACE("ModifyRender");
    if (IsNull(hHandle, "handle") || IsNull(pRender, "pVideoRender")) {
        return -1;
    }
    tagMMVRENDER stRender;
    InitMMVRenderRecord(&stRender);
    pRender->Copy(&stRender, pRender);
    // The settings the service applies are the caller's flags, whatever the render's own mask.
    stRender.uiFlag = uiFlags;
    return VideoPostRecord(&CVideo::vidModifyRender, hHandle, uiRender, stRender);
}

int CVideo::ModifyDevice(void *hHandle, uint32_t uiScreen, uint32_t uiCamera, uint32_t uiRotation,
                         const std::string &strPicture, uint32_t uiDeviceId)
{
    MEDIASERVICE_TRACE("ModifyDevice");
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    // A picture path the record cannot hold would reach the service emptied.
    tagMMVDEVICE stDevice;
    if (uiScreen == 0 && strPicture.size() >= sizeof(stDevice.acFileInName)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "picture path too long: %u characters",
                         static_cast<unsigned>(strPicture.size()));
        return -1;
    }
    FillDevice(&stDevice, uiScreen, uiCamera, uiRotation, strPicture, uiDeviceId);
    return VideoPostRecord(&CVideo::vidModifyDevice, hHandle, 0, stDevice);
}

int CVideo::ModifyCodec(void *hHandle, CMediaVideoCodec *pCodec, uint32_t uiValue)
{
    MEDIASERVICE_TRACE("ModifyCodec");
    if (IsNull(hHandle, "handle") || IsNull(pCodec, "pCodec")) {
        return -1;
    }
    tagMMVCODEC stCodec;
    InitMMVCodecRecord(&stCodec);
    pCodec->Copy(&stCodec, pCodec);
    return VideoPostRecord(&CVideo::vidModifyCodec, hHandle, uiValue, stCodec);
}

int CVideo::SetModifyArsMaxBR(void *hHandle, uint32_t uiBitRate)
{
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    return VideoPostHandle(&CVideo::vidSetModifyArsMaxBR, hHandle, uiBitRate);
}

int CVideo::SetVideoEncResizeMode(void *hHandle, uint32_t uiMode)
{
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    return VideoPostHandle(&CVideo::vidSetVideoResizeMode, hHandle, uiMode);
}

int CVideo::SetCabacEnableEx(void *hHandle, uint32_t uiSwitch) const
{
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    return VideoPostHandle(&CVideo::vidSetCabacEncode, hHandle, uiSwitch);
}

int CVideo::SetFaceBeauty(void *hHandle, uint32_t uiLevel) const
{
    return VideoPostHandle(&CVideo::vidSetFaceBeauty, hHandle, uiLevel);
}

int CVideo::RecvTmmbr(void *hHandle, uint32_t uiBitRate) const
{
    MEDIASERVICE_TRACE("RecvTmmbr");
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    return VideoPostHandle(&CVideo::vidRecvTmmbr, hHandle, uiBitRate);
}

int CVideo::SetRemoteIpAddr(void *hHandle, const CIpAddr &rAddr) const
{
    MEDIASERVICE_TRACE("SetRemoteIpAddr");
    tagMMVTRANS stTrans;
    memset(&stTrans, 0, sizeof(stTrans));
    size_t n =
        rAddr.m_strIpAddr.size() < kRemoteAddrMax ? rAddr.m_strIpAddr.size() : kRemoteAddrMax;
    memcpy(stTrans.acRemoteIp, rAddr.m_strIpAddr.c_str(), n);
    stTrans.usRemotePort = rAddr.m_usRtpPort;
    stTrans.usRemoteRtcpPort = rAddr.m_usRtcpPort;
    return VideoPostRecord(&CVideo::vidSetRemoteIPAddr, hHandle, 0, stTrans);
}

int CVideo::SetZentaAuxMTU(void *hHandle, uint32_t uiMtu)
{
    MEDIASERVICE_TRACE("SetZentaAuxMTU");
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    return VideoPostHandle(&CVideo::vidSetZentaAuxMTUValue, hHandle, uiMtu);
}

int CVideo::TakePicture(void *hHandle, uint32_t uiCaptureId, uint32_t uiWidth, uint32_t uiHeight,
                        const char *pszPath) const
{
    MEDIASERVICE_TRACE("TakePicture");
    tagMMVPICTUREREQ stRequest;
    memset(&stRequest, 0, sizeof(stRequest));
    stRequest.hMmv = hHandle;
    stRequest.uiCaptureId = uiCaptureId;
    stRequest.uiWidth = uiWidth;
    stRequest.uiHeight = uiHeight;
    (void)nuv_strcpy_s(stRequest.acPath, sizeof(stRequest.acPath),
                       pszPath != nullptr ? pszPath : "");
    // The request begins with the handle: it is the whole block.
    uint32_t ulPosted = kPost(&CVideo::vidTakePicture, 0, 0, &stRequest, sizeof(stRequest));
    return ulPosted == 0 ? 0 : -1;
}

int CVideo::UpdateLocalAddr(void *hHandle, const char *pszAddr, int iLength) const
{
    MEDIASERVICE_TRACE("UpdateLocalAddr");
    if (LocalAddrRefused(pszAddr, iLength)) {
        return -1;
    }
    // The handle, the text and its terminator.
    char acText[40] = {};
    memcpy(acText, pszAddr, static_cast<size_t>(iLength));
    return VideoPostBytes(&CVideo::vidUpdateLocalAddr, hHandle, static_cast<uint32_t>(iLength),
                          acText, static_cast<size_t>(iLength) + 1);
}

void CVideo::EnableNetAte(uint32_t uiSwitch) const
{
    MEDIASERVICE_TRACE("EnableNetAte");
    (void)MediaPostValues(kPost, &CVideo::vidEnableNetAte, uiSwitch, 0);
}

void CVideo::UpdateLogParams(int iLevel, int iSize) const
{
    MEDIASERVICE_TRACE("UpdateLogParams");
    (void)MediaPostValues(kPost, &CVideo::vidUpdateLogParams, static_cast<uint32_t>(iLevel),
                          static_cast<uint32_t>(iSize));
}

void CVideo::UpdateZevLogParams(int iLevel, int iSize) const
{
    MEDIASERVICE_TRACE("UpdateZevLogParams");
    (void)MediaPostValues(kPost, &CVideo::vidUpdateZevLogParams, static_cast<uint32_t>(iLevel),
                          static_cast<uint32_t>(iSize));
}
