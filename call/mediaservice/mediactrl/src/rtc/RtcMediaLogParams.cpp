// The layer's log settings: the "RTCMedia" log file and the engines' log settings kept for the
// layer's start.
#include <string.h>

#include <mutex>
#include <string>

#include "RtcMediaLog.h"
#include "RtcMediaLogStore.h"
#include "rtc_media.h"

namespace {

constexpr char kLogFileName[] = "rtc_media.log";
constexpr uint8_t kMaxPrintLevel = E_LOG_DEBUG;

// Serialises SetMediaLogParams and guards the store. Log statements do not take it: a logger,
// once handed out by Logrid_Open, stays valid for the life of the process (a close only pauses
// it), so a statement that loaded it before a close finishes on it safely.
std::mutex g_logParamsMutex;
tagRTC_ENGINE_LOG_STORE g_engineLogStore;

// The folder as the host gave it (at most its field's length), with a "/" appended when it is
// not empty and does not end in one.
std::string LogFolder(const _tagMediaFullLogInfo &stInfo)
{
    std::string folder(stInfo.szLogPath, strnlen(stInfo.szLogPath, sizeof(stInfo.szLogPath)));
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

void KeepEngineSettings(const std::string &folder, const _tagMediaFullLogInfo &stInfo)
{
    tagRTC_ENGINE_LOG_STORE &s = g_engineLogStore;
    // The folder has at most 256 characters with its "/", so it always fits.
    memcpy(s.szLogPath, folder.c_str(), folder.size() + 1);
    s.iAudioLogLevel = stInfo.iAudioLogLevel;
    s.iAudioMaxSize = stInfo.iAudioMaxSize;
    s.iAudioTrace = stInfo.iAudioTrace;
    s.iVideoLogLevel = stInfo.iVideoLogLevel;
    s.iVideoMaxSize = stInfo.iVideoMaxSize;
}

}  // namespace

void RtcMediaGetEngineLogStore(tagRTC_ENGINE_LOG_STORE *pstStore)
{
    std::lock_guard<std::mutex> lock(g_logParamsMutex);
    *pstStore = g_engineLogStore;
}

int32_t CMedia::SetMediaLogParams(_tagMediaFullLogInfo *pstLogInfo)
{
    RTCMEDIA_TRACE("SetMediaLogParams");
    if (pstLogInfo == nullptr) {
        RTCMEDIA_LOG(E_LOG_ERROR, "pstLogInfo is null");
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_logParamsMutex);
    const auto level = static_cast<tagE_LOG_LEVEL>(
        pstLogInfo->ucLogLevel <= kMaxPrintLevel ? pstLogInfo->ucLogLevel : 0);
    const std::string folder = LogFolder(*pstLogInfo);
    const std::string file = folder + kLogFileName;
    CMediaGlobal *pGlobal = CMediaGlobal::GetMediaGlobalVar();

    if (pstLogInfo->uiLogSwitch == 0) {
        Logrid *pLogger = pGlobal->g_Logrid.load();
        if (pLogger != nullptr) {
            RTCMEDIA_LOG(E_LOG_INFO, "Close log");
            Logrid_Close(pLogger);
            pGlobal->g_Logrid.store(nullptr);
        }
        pGlobal->g_pfnLogOutput.store(nullptr);
        return -1;
    }
    pGlobal->g_logMode.store(0);
    if (Logrid *pLogger = pGlobal->g_Logrid.load()) {
        // Size and file count of an open log stay as they are.
        RTCMEDIA_LOG(E_LOG_INFO, "Change log param");
        pLogger->SetPrintLevel(level);
    } else {
        RTCMEDIA_LOG(E_LOG_INFO, "path:%s", file.c_str());
        pLogger = Logrid_Open(file.c_str());
        if (pLogger == nullptr) {
            RTCMEDIA_LOG(E_LOG_ERROR, "CMedia::SetMediaLogParams, call Logrid_Open Failed!");
            return -1;
        }
        pLogger->SetMaxSizeKB(static_cast<int>(pstLogInfo->uiLogMaxSizeKB));
        pLogger->SetFileCount(static_cast<int>(pstLogInfo->uiLogFileCount));
        pLogger->SetPrintLevel(level);
        // Statements see the logger only once it is set up.
        pGlobal->g_Logrid.store(pLogger);
        RTCMEDIA_LOG(E_LOG_INFO, "NUV RTCMedia,built at %s,%s", __DATE__, __TIME__);
    }
    KeepEngineSettings(folder, *pstLogInfo);
    return 0;
}
