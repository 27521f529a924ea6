// The three media log channels: host function or rotating file, switched by the services.

#include "media_log.h"

#include <atomic>
#include <string>

namespace {

constexpr int kDefaultLevel = 2;
constexpr int kUpdateSizeCapKB = 10240;

// Media threads read the slots while a service switches them, without a lock.
struct MediaLogChannel {
    std::atomic<Logrid *> logger{nullptr};
    std::atomic<int> mode{0};
    std::atomic<LogOutputFunc> hostFunc{nullptr};
};

MediaLogChannel g_astMediaLog[MEDIA_LOG_BUTT];

constexpr const char *kTags[MEDIA_LOG_BUTT] = {"NuvAudio", "NuvVideo", "NuvVideoTrace"};

const char *FileName(unsigned int index)
{
    if (index == MEDIA_LOG_AUDIO) {
        return "ZEV_SVC_Audio.log";
    }
    return index == MEDIA_LOG_VIDEO_TRACE ? "ZEV_SVC_Videotrace.log" : "ZEV_SVC_Video.log";
}

}  // namespace

extern "C" {

Logrid *MediaLogGetHandle(unsigned int uiIndex)
{
    return uiIndex < MEDIA_LOG_BUTT ? g_astMediaLog[uiIndex].logger.load() : nullptr;
}

LogOutputFunc MediaLogGetFunc(unsigned int uiIndex)
{
    return uiIndex < MEDIA_LOG_BUTT ? g_astMediaLog[uiIndex].hostFunc.load() : nullptr;
}

int MediaLogGetMode(unsigned int uiIndex)
{
    return uiIndex < MEDIA_LOG_BUTT ? g_astMediaLog[uiIndex].mode.load() : 0;
}

const char *MediaLogGetTag(unsigned int uiIndex)
{
    return uiIndex < MEDIA_LOG_BUTT ? kTags[uiIndex] : nullptr;
}

int MediaLogSwitch(unsigned int uiIndex, bool bOn, const char *pcDir, int iMaxSizeKB, int iCount,
                   int iLevel, int iPause, LogOutputFunc pfnHost, int iMode)
{
    if (uiIndex >= MEDIA_LOG_BUTT) {
        return -1;
    }
    MediaLogChannel &ch = g_astMediaLog[uiIndex];
    if (!bOn) {
        // The mode stays as it was; only the sinks go.
        Logrid *logger = ch.logger.exchange(nullptr);
        if (logger != nullptr) {
            Logrid_Close(logger);
        }
        ch.hostFunc.store(nullptr);
        return 0;
    }
    if (iMode == MEDIA_LOG_MODE_HOST) {
        ch.hostFunc.store(pfnHost);
        ch.mode.store(MEDIA_LOG_MODE_HOST);
        return 0;
    }
    ch.mode.store(0);
    if (pcDir == nullptr || pcDir[0] == '\0') {
        return -1;
    }
    Logrid *logger = ch.logger.load();
    if (logger != nullptr) {
        if (iLevel != -1) {
            logger->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(iLevel));
        }
        if (iPause == 1) {
            logger->Pause();
        } else if (iPause != -1) {
            logger->Resume();
        }
        return 0;
    }
    std::string path(pcDir);
    if (path.back() != '/') {
        path += '/';
    }
    path += FileName(uiIndex);
    logger = Logrid_Open(path.c_str());
    if (logger != nullptr) {
        // Set up before it is published, so no statement sees it half configured.
        logger->SetMaxSizeKB(iMaxSizeKB);
        logger->SetFileCount(iCount);
        logger->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(iLevel == -1 ? kDefaultLevel : iLevel));
        ch.logger.store(logger);
    }
    return 0;
}

void MediaLogPauseFile(unsigned int uiIndex)
{
    if (uiIndex >= MEDIA_LOG_BUTT) {
        return;
    }
    Logrid *logger = g_astMediaLog[uiIndex].logger.exchange(nullptr);
    if (logger != nullptr) {
        Logrid_Close(logger);
    }
}

int MediaLogUpdateParams(unsigned int uiIndex, int iLevel, int iMaxSizeKB)
{
    if (uiIndex >= MEDIA_LOG_BUTT) {
        return -1;
    }
    MediaLogChannel &ch = g_astMediaLog[uiIndex];
    if (ch.mode.load() == MEDIA_LOG_MODE_HOST) {
        return 0;
    }
    Logrid *logger = ch.logger.load();
    if (logger == nullptr) {
        return -1;
    }
    logger->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(iLevel));
    logger->SetMaxSizeKB(iMaxSizeKB > kUpdateSizeCapKB ? kUpdateSizeCapKB : iMaxSizeKB);
    return 0;
}

}  // extern "C"
