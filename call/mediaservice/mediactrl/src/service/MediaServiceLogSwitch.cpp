// The service's log sink and the log switches.
#include "MediaServiceLogSwitch.h"

#include "MediaLogSwitch.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "nuv_os_adapter.h"

tagMEDIA_SERVICE_LOG_SWITCH g_stServiceLogSwitch;
tagMEDIA_ZEV_LOG_PARAMS g_ZEVLogParams;

namespace {
constexpr int kMaxLogSizeKB = 10240;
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
