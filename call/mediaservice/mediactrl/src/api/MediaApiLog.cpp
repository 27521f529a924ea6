// The media API's log switches and the version query.
#include <string.h>

#include <string>

#include "MediaApiFrame.h"
#include "MediaAudio.h"
#include "MediaLogSwitch.h"
#include "MediaServiceImpl.h"
#include "MediaVideo.h"
#include "nuv_media_api.h"

namespace {

constexpr char kMediaLogFile[] = "ZEV_Media.log";
constexpr size_t kLogPathField = sizeof(tagMEDIA_LOG_SET::acLogPath);
constexpr uint32_t kMaxLogLevel = 3;

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

/* The folder of a log path field of uiLength characters, ending in "/". */
std::string LogFolder(const char *pszPath, size_t uiLength)
{
    std::string strFolder(pszPath, uiLength);
    if (strFolder.back() != '/') {
        strFolder += '/';
    }
    return strFolder;
}

/* A text of at most uiSize bytes that need not be terminated, for "%.*s". */
int BoundedLength(const char *pszText, uint32_t uiSize)
{
    return pszText != nullptr ? static_cast<int>(strnlen(pszText, uiSize)) : 0;
}

}  // namespace

// Frame: locked-unchecked, with entry trace.
int MEDIA_SetLog(const tagMEDIA_LOG_SET *pstLogSet)
{
    MEDIA_LOCKED_FRAME();
    if (pstLogSet == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    // The path is read within its field in every mode: one that fills it unterminated is as
    // refused as one that is too long.
    const size_t uiPathLen = strnlen(pstLogSet->acLogPath, kLogPathField);
    if (pstLogSet->uiSwitch != 0) {
        if (uiPathLen == kLogPathField) {
            return MEDIA_RET_NULL_PARAM;
        }
        if (pstLogSet->cMode == 1 && pstLogSet->pfnLogFunc == nullptr) {
            return MEDIA_RET_NULL_PARAM;
        }
    }
    CMediaLogSwitch logSwitch;
    logSwitch.m_uiSwitch = pstLogSet->uiSwitch;
    logSwitch.m_pfnLogOutput = pstLogSet->pfnLogFunc;
    logSwitch.m_iMode = pstLogSet->cMode;
    if (uiPathLen != 0 && uiPathLen < kLogPathField) {
        logSwitch.m_strLogDir = LogFolder(pstLogSet->acLogPath, uiPathLen);
        logSwitch.m_strLogFile = logSwitch.m_strLogDir + kMediaLogFile;
    }
    // Kilobytes, as the field and the switch's own field say: the logger's SetMaxSizeKB
    // multiplies by 1024 itself.
    if (pstLogSet->uiFileSizeKB != 0) {
        logSwitch.m_uiMaxSizeKB = pstLogSet->uiFileSizeKB;
    }
    if (pstLogSet->uiFileNum != 0) {
        logSwitch.m_uiFileCount = pstLogSet->uiFileNum;
    }
    if (pstLogSet->cLogLevel <= kMaxLogLevel) {
        logSwitch.m_iLevel = pstLogSet->cLogLevel;
    }
    int iResult = MEDIA_RET_OK;
    if (Service()->OnLogSwitch(&logSwitch) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "OnLogSwitch fail");
        iResult = MEDIA_RET_FAIL;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "switch:%u, mode:%d, func:%p, size:%u, file num:%u, level:%d, path:%s",
                 logSwitch.m_uiSwitch, logSwitch.m_iMode,
                 reinterpret_cast<void *>(logSwitch.m_pfnLogOutput), logSwitch.m_uiMaxSizeKB,
                 logSwitch.m_uiFileCount, logSwitch.m_iLevel, logSwitch.m_strLogFile.c_str());
    return iResult;
}

// Frame: locked-unchecked, with entry trace.
int MEDIA_SetSupportLog(const tagMEDIA_SUPPORT_LOG_SET *pstSetLog)
{
    MEDIA_LOCKED_FRAME();
    if (pstSetLog == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstSetLog is null!");
        return MEDIA_RET_NULL_PARAM;
    }
    const size_t uiPathLen = strnlen(pstSetLog->acLogPath, kLogPathField);
    if (uiPathLen == kLogPathField) {
        MEDIAAPI_LOG(E_LOG_ERROR, "acLogPath is not terminated!");
        return MEDIA_RET_NULL_PARAM;
    }
    CMediaLogSwitch logSwitch;
    if (uiPathLen != 0) {
        logSwitch.m_strLogDir = LogFolder(pstSetLog->acLogPath, uiPathLen);
    }
    logSwitch.m_iAudioLogLevel = pstSetLog->iAudioLogLevel;
    if (pstSetLog->iAudioLogLevel > 0 && pstSetLog->iAudioMaxSize > 0) {
        logSwitch.m_iAudioMaxSize = pstSetLog->iAudioMaxSize;
    }
    logSwitch.m_iAudioTrace = pstSetLog->iAudioTrace < 0 ? 0 : pstSetLog->iAudioTrace;
    logSwitch.m_iVideoLogLevel = pstSetLog->iVideoLogLevel;
    if (pstSetLog->iVideoLogLevel > 0 && pstSetLog->iVideoMaxSize > 0) {
        logSwitch.m_iVideoMaxSize = pstSetLog->iVideoMaxSize;
    }
    MEDIAAPI_LOG(
        E_LOG_INFO, "audio(level:%d, size:%d, trace:%d), video(level:%d, size:%d), path:%s",
        logSwitch.m_iAudioLogLevel, logSwitch.m_iAudioMaxSize, logSwitch.m_iAudioTrace,
        logSwitch.m_iVideoLogLevel, logSwitch.m_iVideoMaxSize, logSwitch.m_strLogDir.c_str());
    if (Service()->OnSupportLogSwitch(&logSwitch) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "OnSupportLogSwitch fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: bare (the two it calls lock).
int MEDIA_SetMediaLog(const tagMEDIA_MEDIA_LOG_SET *pstMediaLogSet)
{
    if (pstMediaLogSet == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    // The path is copied with a 255-byte limit, so both records carry a terminated path.
    const size_t uiPathLen = strnlen(pstMediaLogSet->acLogPath, kLogPathField - 1);
    tagMEDIA_LOG_SET stLog;
    memset(&stLog, 0, sizeof(stLog));
    stLog.uiSwitch = 1;
    stLog.cMode = 0;
    memcpy(stLog.acLogPath, pstMediaLogSet->acLogPath, uiPathLen);
    stLog.cLogLevel = pstMediaLogSet->cLogLevel;
    stLog.uiFileSizeKB = pstMediaLogSet->uiFileSizeKB;
    stLog.uiFileNum = pstMediaLogSet->uiFileNum;

    tagMEDIA_SUPPORT_LOG_SET stSupport;
    memset(&stSupport, 0, sizeof(stSupport));
    memcpy(stSupport.acLogPath, pstMediaLogSet->acLogPath, uiPathLen);
    stSupport.iAudioLogLevel = pstMediaLogSet->iAudioLogLevel;
    stSupport.iAudioMaxSize = pstMediaLogSet->iAudioMaxSize;
    stSupport.iAudioTrace = pstMediaLogSet->iAudioTrace;
    stSupport.iVideoLogLevel = pstMediaLogSet->iVideoLogLevel;
    stSupport.iVideoMaxSize = pstMediaLogSet->iVideoMaxSize;

    int iResult = MEDIA_SetLog(&stLog);
    if (iResult != MEDIA_RET_OK) {
        return iResult;
    }
    return MEDIA_SetSupportLog(&stSupport);
}

// Frame: check-and-release, "media has not init!".
int MEDIA_UpdateLogParams(int32_t iLevel, int32_t iSizeKB)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    Service()->OnLogUpdateParams(iLevel, iSizeKB);
    if (const CAudio *pAudio = Service()->GetAudioPtr()) {
        (void)pAudio->UpdateLogParams(static_cast<uint32_t>(iLevel),
                                      static_cast<uint32_t>(iSizeKB));
    }
    if (const CVideo *pVideo = Service()->GetVideoPtr()) {
        pVideo->UpdateLogParams(iLevel, iSizeKB);
    }
    return MEDIA_RET_OK;
}

// Frame: check-and-release, "media has not init!".
int MEDIA_UpdateZevLogParams(int32_t iAudioLevel, int32_t iAudioSize, int32_t iVideoLevel,
                             int32_t iVideoSize)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (const CAudio *pAudio = Service()->GetAudioPtr()) {
        (void)pAudio->UpdateZevLogParams(static_cast<uint32_t>(iAudioLevel),
                                         static_cast<uint32_t>(iAudioSize));
    }
    if (const CVideo *pVideo = Service()->GetVideoPtr()) {
        pVideo->UpdateZevLogParams(iVideoLevel, iVideoSize);
    }
    return MEDIA_RET_OK;
}

// Frame: check-and-release, silent.
int MEDIA_GetVersion(char *pszVersion, uint32_t uiVersionLen, char *pszTCVersion,
                     uint32_t uiTCVersionLen)
{
    MEDIA_CHECKED_FRAME(kMediaSilent);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pszVersion == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    const CAudio *pAudio = Service()->GetAudioPtr();
    if (pAudio == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pAudio is NULL");
        return MEDIA_RET_FAIL;
    }
    if (pAudio->GetVersion(pszVersion, uiVersionLen, pszTCVersion, uiTCVersionLen) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "GetVersion fail");
        return MEDIA_RET_FAIL;
    }
    // The texts are read within their buffers: the service may have left them unterminated.
    MEDIAAPI_LOG(E_LOG_INFO, "GetVersion  pszVersion(%.*s) pszTCVersion(%.*s) success",
                 BoundedLength(pszVersion, uiVersionLen), pszVersion,
                 BoundedLength(pszTCVersion, uiTCVersionLen),
                 pszTCVersion != nullptr ? pszTCVersion : "");
    return MEDIA_RET_OK;
}
