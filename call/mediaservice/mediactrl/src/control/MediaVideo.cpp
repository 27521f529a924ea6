// Video control: the object, the start and the stop of the video service.
#include "MediaVideo.h"

#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "Media_callfunc_video.h"
#include "nuv_os_adapter.h"

namespace {
constexpr size_t kLogPathSize = 256;
/* A stream close of the video service joins the stream's threads, each bounded: this is above
 * their sum. */
constexpr uint32_t kCloseBoundMs = 15000;
}  // namespace

CVideo::CVideo()
    : m_uiLogLevel(0),
      m_uiLogSize(0),
      m_hKeepAliveThread(0),
      m_uiKeepAliveStop(1),
      m_uiKeepAliveInterval(0),
      m_uiKind(0),
      m_uiCloseBoundMs(kCloseBoundMs)
{
}

// A keep-alive thread left running would read this object after it is gone.
CVideo::~CVideo()
{
    vidStopRTPKeepAliveThread();
}

void CVideo::SetLogPath(const std::string &strLogPath)
{
    m_strLogPath = strLogPath;
}

void CVideo::SetKeepAliveInterval(uint32_t uiSeconds)
{
    m_uiKeepAliveInterval = uiSeconds;
}

void CVideo::SetKind(uint32_t uiKind)
{
    m_uiKind = uiKind;
}

uint32_t CVideo::Init()
{
    MEDIASERVICE_TRACE("Init");
    // The level and size reach the service through OpenLog; the record carries only the path.
    char acLogPath[kLogPathSize] = {};
    tagMMVINITPARAMS stInit = {acLogPath, 0, 0};
    MEDIASERVICE_LOG(E_LOG_INFO, "log path:%s, length:%u log level:%u, log size:%u",
                     m_strLogPath.c_str(), static_cast<unsigned>(m_strLogPath.size()), m_uiLogLevel,
                     m_uiLogSize);
    if (!m_strLogPath.empty()) {
        (void)nuv_strcpy_s(acLogPath, sizeof(acLogPath), m_strLogPath.c_str());
    }

    uint32_t ulResult = 0;
    auto pfnInit = pfnMMVInit;
    if (pfnInit == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMVInit");
    } else {
        ulResult = pfnInit(&stInit);
    }
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMVInit failed:%u", ulResult);
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "MMVInit succeeded");
    }

    if (m_uiKind == 0) {
        auto pfnSetCallback = pfnMMVSetCallback;
        if (pfnSetCallback == nullptr) {
            MEDIASERVICE_LOG_NOT_FOUND("MMVSetCallback");
        } else {
            uint32_t ulCallback = pfnSetCallback(&CMediaService::OnVideoCallBack, this);
            if (ulCallback != 0) {
                MEDIASERVICE_LOG(E_LOG_ERROR, "%s return failed.[%u].", "MMVSetCallback",
                                 ulCallback);
            }
            // A failed start of the service stays the result: registering the callback
            // afterwards does not make it a success.
            if (ulResult == 0) {
                ulResult = ulCallback;
            }
        }
    }

    auto pfnSetRender = pfnMMVSetExRenderCallBack;
    if (pfnSetRender == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMVSetExRenderCallBack");
    } else {
        pfnSetRender(&CMediaService::OnLocalFrameCallBack, &CMediaService::OnRemoteFrameCallBack,
                     &CMediaService::OnDataFrameCallBack);
    }
    return ulResult;
}

uint32_t CVideo::Finish()
{
    auto pfnExit = pfnMMVExit;
    if (pfnExit == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMVExit");
        return 0;
    }
    return pfnExit();
}

uint32_t CVideo::OpenLog(uint32_t uiLevel, uint32_t uiSize)
{
    m_uiLogLevel = uiLevel;
    m_uiLogSize = uiSize;
    auto pfnSetLog = pfnMMVSetLog;
    if (pfnSetLog == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMVSetLog");
        return 0;
    }
    return pfnSetLog(uiLevel, uiSize);
}
