// Audio control: the object, the start and the stop of the audio service.
#include "MediaAudio.h"

#include <string.h>

#include "MediaAudioCall.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "Media_callfunc_audio.h"
#include "nuv_os_adapter.h"

namespace {
constexpr size_t kLogPathSize = 256;
/* A close of the audio service joins the channel's threads; this is ample for that. */
constexpr uint32_t kCloseBoundMs = 5000;
}  // namespace

CAudio::CAudio()
    : m_uiSystemVqe(0),
      m_uiLogLevel(0),
      m_uiLogSize(0),
      m_uiCloseBoundMs(kCloseBoundMs),
      m_uiCloseWaitMs(0)
{
}

CAudio::~CAudio() = default;

void CAudio::SetSystemVqe(uint32_t uiSystemVqe)
{
    m_uiSystemVqe = uiSystemVqe;
}

void CAudio::SetDeviceName(const std::string &strDeviceName)
{
    m_strDeviceName = strDeviceName;
}

void CAudio::SetLogPath(const std::string &strLogPath)
{
    m_strLogPath = strLogPath;
}

uint32_t CAudio::OpenLog(uint32_t uiLevel, uint32_t uiSize)
{
    m_uiLogLevel = uiLevel;
    m_uiLogSize = uiSize;
    return MMA_CALL(0, MMASetLog, uiLevel, uiSize);
}

uint32_t CAudio::SetTrace(uint32_t uiEnable, uint32_t uiValue)
{
    return MMA_CALL(0, MMATraceSample, uiEnable, uiValue);
}

int CAudio::Init(const std::string &strUserId)
{
    // The record is built afresh from the fields on every start; the service copies what it
    // keeps, so both texts live on this stack only for the call.
    char acLogPath[kLogPathSize] = {};
    std::string strUserCopy = strUserId;
    tagMMAINITPARAMS stInit;
    memset(&stInit, 0, sizeof(stInit));
    stInit.pszLogPath = acLogPath;
    stInit.pszUserId = strUserCopy.empty() ? nullptr : &strUserCopy[0];
    MEDIASERVICE_LOG(E_LOG_INFO, "log level:%u, size:%u, path:%s, length:%u,UserID:%s",
                     m_uiLogLevel, m_uiLogSize, m_strLogPath.c_str(),
                     static_cast<unsigned>(m_strLogPath.size()), strUserId.c_str());
    if (!m_strLogPath.empty()) {
        (void)nuv_strcpy_s(acLogPath, sizeof(acLogPath), m_strLogPath.c_str());
    }
    stInit.uiSystemVqe = m_uiSystemVqe;
    stInit.acVersion[0] = '\0';
    if (!m_strDeviceName.empty()) {
        (void)nuv_strcpy_s(stInit.acDeviceName, sizeof(stInit.acDeviceName),
                           m_strDeviceName.c_str());
        MEDIASERVICE_LOG(E_LOG_INFO, "acDeviceName:%s", stInit.acDeviceName);
    }

    uint32_t ulInit = 0;
    auto pfnInit = pfnMMAInit;
    if (pfnInit == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMAInit");
    } else {
        ulInit = pfnInit(&stInit);
    }
    if (ulInit != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMAInit failed");
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "MMAInit succeeded");
        m_strZevVersion.assign(stInit.acVersion,
                               strnlen(stInit.acVersion, sizeof(stInit.acVersion)));
    }

    uint32_t ulCallback = 0;
    auto pfnSetCallback = pfnMMASetCallback;
    if (pfnSetCallback == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMASetCallback");
    } else {
        ulCallback = pfnSetCallback(&CMediaService::OnAudioCallBack, this);
        if (ulCallback != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "MMASetCallback err");
        }
    }
    return static_cast<int>(ulInit != 0 ? ulInit : ulCallback);
}

int CAudio::Finish() const
{
    return static_cast<int>(MMA_CALL(0, MMAExit));
}
