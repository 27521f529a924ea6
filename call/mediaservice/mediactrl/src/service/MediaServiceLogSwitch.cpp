// The service's log sink and the log switches.
#include "MediaServiceLogSwitch.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "MediaLogSwitch.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "nuv_os_adapter.h"

tagMEDIA_SERVICE_LOG_SWITCH g_stServiceLogSwitch;
tagMEDIA_ZEV_LOG_PARAMS g_ZEVLogParams;

namespace {
constexpr int kMaxLogSizeKB = 10240;
// The file logger holds a log's folder and name in 260-byte texts: a longer path would send the
// log to its fallback file under the working folder, not where the host asked for it.
constexpr size_t kLogPathMax = 259;
constexpr mode_t kLogDirMode = 0755;  // as the file logger makes its folders

// A regular file opened for appending (made when bCreate and it is missing), never waiting for
// the other end of a pipe: the descriptor, or -1 when it cannot be opened or is anything but a
// regular file.
int OpenRegularForAppend(const char *pszPath, bool bCreate)
{
    const int iCreate = bCreate ? O_CREAT | O_EXCL : 0;
    return OSAK_OpenRegular(pszPath, O_WRONLY | O_APPEND | iCreate, 0666);
}

// Whether the service log can be written at its path: the folder exists or can be made, and the
// file is, or can be made as, a regular file this process may append to. A pipe, a device or a
// folder in its place, a folder that cannot be written, or a path the logger cannot hold would
// otherwise leave a logger that writes nothing, writes elsewhere, or (a pipe nobody reads)
// blocks every log line of the process. A file made here to find out is removed again: the
// logger makes it itself, as it would have.
bool ServiceLogWritable(const std::string &strPath)
{
    const size_t uiSlash = strPath.rfind('/');
    if (strPath.empty() || uiSlash == strPath.size() - 1) {
        return false;
    }
    std::string strAbsolute = strPath;
    if (strPath[0] != '/') {
        char acCwd[kLogPathMax + 1];
        if (OSAK_GetCwd(acCwd, sizeof(acCwd)) == nullptr) {
            return false;
        }
        strAbsolute = std::string(acCwd) + "/" + strPath;
    }
    if (strAbsolute.size() > kLogPathMax) {
        return false;
    }
    if (uiSlash != std::string::npos && uiSlash != 0 &&
        OSAK_MkDir_P(strPath.substr(0, uiSlash).c_str(), kLogDirMode) != 0) {
        return false;
    }
    int fd = OpenRegularForAppend(strPath.c_str(), true);
    if (fd >= 0) {
        OSAK_Close(fd);
        (void)OSAK_Remove(strPath.c_str());
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    fd = OpenRegularForAppend(strPath.c_str(), false);
    if (fd < 0) {
        return false;
    }
    OSAK_Close(fd);
    return true;
}

}  // namespace

int CMediaService::OnLogSwitch(const CMediaLogSwitch *pstSwitch)
{
    MEDIASERVICE_TRACE("OnLogSwitch");
    if (pstSwitch == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pPrs is null");
        return -1;
    }
    tagMEDIA_SERVICE_LOG_SWITCH &stSaved = g_stServiceLogSwitch;
    stSaved.uiMaxSizeKB = pstSwitch->m_uiMaxSizeKB;
    stSaved.iPause = pstSwitch->m_iPause;
    stSaved.uiSwitch = pstSwitch->m_uiSwitch != 0 ? 1 : 0;
    stSaved.uiFileCount = pstSwitch->m_uiFileCount;
    stSaved.iLevel = pstSwitch->m_iLevel;
    // A folder that does not fit leaves the field empty.
    (void)nuv_strcpy_s(stSaved.acLogDir, sizeof(stSaved.acLogDir), pstSwitch->m_strLogDir.c_str());
    stSaved.pfnLogOutput = pstSwitch->m_pfnLogOutput;
    stSaved.uiMode = static_cast<uint32_t>(pstSwitch->m_iMode);

    CMediaServiceGlobal *pGlobal = GetMediaServiceGlobal();
    if (pstSwitch->m_uiSwitch == 0) {
        Logrid *pLogger = pGlobal->g_Logrid.load();
        if (pLogger != nullptr) {
            MEDIASERVICE_LOG(E_LOG_INFO, "Close log");
            Logrid_Close(pLogger);
            pGlobal->g_Logrid.store(nullptr);
        }
        // The mode stays: a later switch-on decides it again.
        pGlobal->g_pfnLogOutput.store(nullptr);
        return 0;
    }
    if (pstSwitch->m_iMode == 1) {
        // A file logger that is open stays open, unwritten, until a file mode takes it again.
        pGlobal->g_pfnLogOutput.store(pstSwitch->m_pfnLogOutput);
        pGlobal->g_logMode.store(1);
        return 0;
    }
    pGlobal->g_logMode.store(0);
    Logrid *pLogger = pGlobal->g_Logrid.load();
    if (pLogger == nullptr) {
        // A file that cannot be opened refuses the switch, before the logger is made: a logger
        // once made is registered for the life of the process.
        if (!ServiceLogWritable(pstSwitch->m_strLogFile)) {
            return -1;
        }
        pLogger = Logrid_Open(pstSwitch->m_strLogFile.c_str());
        if (pLogger == nullptr) {
            return -1;
        }
        pLogger->SetMaxSizeKB(static_cast<int>(pstSwitch->m_uiMaxSizeKB));
        pLogger->SetFileCount(static_cast<int>(pstSwitch->m_uiFileCount));
        pGlobal->g_Logrid.store(pLogger);
        if (pstSwitch->m_iLevel != -1) {
            pLogger->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(pstSwitch->m_iLevel));
        } else {
            MEDIASERVICE_LOG(E_LOG_INFO, "CMediaServiceManager::E_LOG_INFO");
            pLogger->SetPrintLevel(E_LOG_INFO);
        }
        MEDIASERVICE_LOG(E_LOG_INFO, "NUV MediaService,built at %s,%s", __DATE__, __TIME__);
        MEDIASERVICE_LOG(E_LOG_INFO, "Open log sucess! MediaServiceGlobal(%p)",
                         static_cast<void *>(pGlobal));
        return 0;
    }
    // Path, size and file count are not applied to an open logger.
    MEDIASERVICE_LOG(E_LOG_INFO, "Change log param");
    if (pstSwitch->m_iLevel != -1) {
        pLogger->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(pstSwitch->m_iLevel));
    }
    if (pstSwitch->m_iPause == 1) {
        pLogger->Pause();
    } else if (pstSwitch->m_iPause != -1) {
        pLogger->Resume();
    }
    return 0;
}

int CMediaService::OnSupportLogSwitch(const CMediaLogSwitch *pstSwitch)
{
    MEDIASERVICE_TRACE("OnSupportLogSwitch");
    if (pstSwitch == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pPrs is null");
        return -1;
    }
    // Nothing is applied now: the next start hands these to the service libraries.
    m_strEngineLogPath = pstSwitch->m_strLogDir;
    g_ZEVLogParams.iAudioLogLevel = pstSwitch->m_iAudioLogLevel;
    g_ZEVLogParams.iAudioMaxSize = pstSwitch->m_iAudioMaxSize;
    g_ZEVLogParams.iAudioTrace = pstSwitch->m_iAudioTrace;
    g_ZEVLogParams.iVideoLogLevel = pstSwitch->m_iVideoLogLevel;
    g_ZEVLogParams.iVideoMaxSize = pstSwitch->m_iVideoMaxSize;
    return 0;
}

void CMediaService::OnLogUpdateParams(int iLevel, int iSizeKB)
{
    MEDIASERVICE_TRACE("OnLogUpdateParams");
    CMediaServiceGlobal *pGlobal = GetMediaServiceGlobal();
    if (pGlobal->g_logMode.load() == 1) {
        MEDIASERVICE_LOG(E_LOG_INFO, "g_logMode is CALLBACK, so return!");
        return;
    }
    // A size of 0 or less would make every line rotate the file: refused like a bad level.
    if (static_cast<unsigned int>(iLevel) > E_LOG_DEBUG || iSizeKB <= 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "input param is invalid!");
        return;
    }
    if (iSizeKB >= kMaxLogSizeKB) {
        iSizeKB = kMaxLogSizeKB;
    }
    Logrid *pLogger = pGlobal->g_Logrid.load();
    if (pLogger == nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "g_Logrid is null, can not upd log params!");
        return;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "log params has been changed to [loglevel:%d maxsize:%d KB]",
                     iLevel, iSizeKB);
    pLogger->SetPrintLevel(static_cast<tagE_LOG_LEVEL>(iLevel));
    pLogger->SetMaxSizeKB(iSizeKB);
}
