// The RTC media layer's start of the video engine: the process's one engine, which the video
// service may share (the engine takes a second start); the layer never stops it.
#include <stdio.h>
#include <string.h>

#include "RtcMediaLog.h"
#include "media_sock.h"
#include "nuv_os_adapter.h"
#include "rtc_media.h"
#include "rtc_media_global.h"
#include "zev_svc_srtp.h"

std::atomic<uint32_t> CRTCVideo::s_bVideoLoaded(0);

namespace {

constexpr uint32_t kEngineSetting = 95;
constexpr size_t kLogPathMax = 260;
// The user value of the layer's engine-wide message registrations.
const uint64_t kEngineMsgUser = reinterpret_cast<uintptr_t>(&CRTCVideo::s_bVideoLoaded);

// The codec list of the engine, in the log (the count first, then each codec it enumerates).
void RTCGetCodecCount()
{
    uint32_t uiCount = 0;
    if (ZEV_V_Engine_GetCodecCount(&uiCount) != 0 || uiCount == 0) {
        return;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_GetCodecCount:%d", uiCount);
    ZEV_V_CODEC_INFO stCodec;
    memset(&stCodec, 0, sizeof(stCodec));
    for (uint32_t i = 0; i < uiCount; ++i) {
        if (ZEV_V_Engine_EnumCodec(i, &stCodec) != 0) {
            continue;
        }
        RTCMEDIA_LOG(E_LOG_INFO,
                     "ZEV_V_Engine_EnumCodec(%u) ok, type:%d, max:%u x %u @ %u fps HdEncoder(%d) "
                     "HierarchicalLayer(%d)",
                     i, stCodec.uiType, stCodec.uiMaxWidth, stCodec.uiMaxHeight,
                     stCodec.uiMaxFrameRate, stCodec.uiHdEncoderCount,
                     stCodec.uiHierarchicalLayers);
        if (stCodec.uiType == 1001) {
            RTCMEDIA_LOG(E_LOG_INFO, "This is H264 Hard-Encoder");
        } else if (stCodec.uiType == 2001 || stCodec.uiType == 2002) {
            RTCMEDIA_LOG(E_LOG_INFO, "This is H264 Hard-Decoder");
        }
    }
}

}  // namespace

void CRTCVideo::RTCSetLogParams(const tagRTCVINITPARAMS *pstInitParams,
                                ZEV_V_INIT_PARAMS *pstZevParams)
{
    memset(pstZevParams, 0, sizeof(*pstZevParams));
    RTCMEDIA_LOG(E_LOG_INFO, "Log level for ZEV:%d, size:%d", pstInitParams->iVideoLogLevel,
                 pstInitParams->iVideoMaxSize);
    switch (pstInitParams->iVideoLogLevel) {
    case 0:
    case 1:
        pstZevParams->uiLogLevel = 2;
        break;
    case 2:
        pstZevParams->uiLogLevel = 3;
        break;
    case 3:
        pstZevParams->uiLogLevel = 4;
        break;
    default:
        pstZevParams->uiLogLevel = 1;
        break;
    }
    // MiB and one byte; a size past 4 GiB is held at the largest byte count.
    const uint64_t ullSize = static_cast<uint64_t>(pstInitParams->iVideoMaxSize) * 1048576u + 1u;
    pstZevParams->uiLogSize = ullSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ullSize);
    const char *pcPath = pstInitParams->pcLogPath;
    const size_t uiLen = pcPath == nullptr ? 0 : strnlen(pcPath, kLogPathMax);
    if (uiLen == 0 || uiLen >= kLogPathMax) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>ZEV log path err");
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV log path ok(%s)", pcPath);
        char acPath[kLogPathMax + 1] = {};
        memcpy(acPath, pcPath, uiLen);
        if (acPath[uiLen - 1] != '/') {
            acPath[uiLen] = '/';
        }
        // A folder that does not fit the engine's field leaves it empty.
        if (nuv_snprintf_s(pstZevParams->acLogPath, sizeof(pstZevParams->acLogPath),
                           sizeof(pstZevParams->acLogPath) - 1, "%s", acPath) < 0) {
            pstZevParams->acLogPath[0] = '\0';
        }
    }
    pstZevParams->auiReserved[0] = 0;
    pstZevParams->auiReserved[1] = 0;
    pstZevParams->uiSetting = kEngineSetting;
    pstZevParams->bEnableAutoTestLog = 0;
}

int32_t CRTCVideo::LoadVideo(const tagRTCVINITPARAMS *pstInitParams)
{
    if (s_bVideoLoaded.load() != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "Video has been loaded!");
        return -1;
    }
    if (pstInitParams == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstInitParams is null!");
        return -1;
    }
    if (MediaIsInited(MEDIA_SOCK_VIDEO) == 0 &&
        MediaSockInit(MEDIA_SOCK_VIDEO, MEDIA_SOCK_PLAIN,
                      CMediaGlobal::GetMediaGlobalVar()->m_acSocketPath) != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "MediaSock Init fail!");
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "RTC Video,built at %s,%s", __DATE__, __TIME__);
    char acVersion[101] = {};
    int32_t ret = ZEV_V_Engine_GetVersion(acVersion, 100);
    if (ret == 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_GetVersion:%d", ret);
    }
    ZEV_V_INIT_PARAMS stZev;
    RTCSetLogParams(pstInitParams, &stZev);
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV log level:%d,size:%d", stZev.uiLogLevel, stZev.uiLogSize);
    ret = ZEV_V_Engine_Init(&stZev);
    if (ret != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "err>RTCInitZEVV:ret(%d)", -1);
        return -1;
    }
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_Init ok");
    RTCMEDIA_LOG(E_LOG_DEBUG, "RETURN");
    if (ZEV_V_Render_UseIndex() == 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Render_UseIndex ok");
    }
    // A user value of the layer's own: the video service registers these messages with 0, and
    // the engine keeps one callback per (user value, message, object).
    (void)ZEV_V_Engine_SetMsgCallback(kEngineMsgUser, ZEV_V_MSG_CAMERA_CHANGED, nullptr,
                                      RTCVideoEngineMsgCallback);
    (void)ZEV_V_Engine_SetMsgCallback(kEngineMsgUser, ZEV_V_MSG_MEDIATRACE_ERRROR, nullptr,
                                      RTCVideoEngineMsgCallback);
    RTCGetCodecCount();
    uint32_t uiCameras = 0;
    if (ZEV_V_Engine_GetCameraCount(&uiCameras) == 0) {
        RTCMEDIA_LOG(E_LOG_INFO, "CameraCount:%u", uiCameras);
    }
    if (ZEV_SvcSrtpInit() != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_SvcSrtpInit fail !");
    }
    if (ZEV_SvcSrtpLockInit() != 0) {
        RTCMEDIA_LOG(E_LOG_ERROR, "ZEV_SvcSrtpLockInit fail !");
    }
    s_bVideoLoaded = 1;
    RTCMEDIA_LOG(E_LOG_DEBUG, "RETURN");
    return 0;
}

void RtcVideoEngineStop()
{
    if (CRTCVideo::s_bVideoLoaded.exchange(0) == 0) {
        return;
    }
    for (uint32_t uiMsg : {ZEV_V_MSG_CAMERA_CHANGED, ZEV_V_MSG_MEDIATRACE_ERRROR}) {
        (void)ZEV_V_Engine_SetMsgCallback(kEngineMsgUser, uiMsg, nullptr, nullptr);
    }
    // The engine has one start for the process: the video service, when it runs, stopped it
    // already (its stop answers "not started").
    int32_t ret = ZEV_V_Engine_Exit();
    RTCMEDIA_LOG(E_LOG_INFO, "ZEV_V_Engine_Exit(%d)", ret);
    ZEV_SvcSrtpLockUninit();
    ZEV_SvcSrtpUninit();
    (void)MediaSockUnInit(MEDIA_SOCK_VIDEO);
}
