// The media service: construction, the start and the stop, and the post-to-thread hook.
#include "MediaServiceImpl.h"

#include <string.h>

#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaHangUps.h"
#include "MediaLogSwitch.h"
#include "MediaPairLedger.h"
#include "MediaServiceConfig.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceLog.h"
#include "MediaServiceLogSwitch.h"
#include "MediaSessionManager.h"
#include "MediaVideo.h"
#include "MediaVideoParams.h"
#include "Media_callfunc_audio.h"
#include "Media_callfunc_video.h"
#include "nuv_os_adapter.h"

CMediaService::CMediaService()
    : m_pSessionManager(nullptr),
      m_pConfig(nullptr),
      m_pAudioParams(nullptr),
      m_pVideoParams(nullptr),
      m_pDataParams(nullptr),
      m_pAudio(nullptr),
      m_pVideo(nullptr),
      m_pData(nullptr)
{
    m_pSessionManager = new CMediaSessionManager;
    m_pConfig = new CMediaServiceConfig;
    m_pAudioParams = new CMediaAudioParams;
    m_pVideoParams = new CMediaVideoParams;
    m_pAudio = new CAudio;
    m_pVideo = new CVideo;
    m_pVideo->SetKind(0);
    m_pDataParams = new CMediaVideoParams;
    m_pData = new CVideo;
    m_pData->SetKind(1);
}

CMediaService::~CMediaService()
{
    delete m_pSessionManager;
    delete m_pConfig;
    delete m_pAudioParams;
    delete m_pVideoParams;
    delete m_pDataParams;
    delete m_pAudio;
    delete m_pVideo;
    delete m_pData;
}

int CMediaService::SendKeyFrame(unsigned int, int)
{
    return 0;
}

namespace {

/* Switches a service library's log channels with the saved service log switch. */
template <class Fn>
void SwitchServiceLog(Fn pfnLogSwitch, const char *pszName, bool &bFailed)
{
    bFailed = false;
    if (pfnLogSwitch == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND(pszName);
        return;
    }
    const tagMEDIA_SERVICE_LOG_SWITCH &stSwitch = g_stServiceLogSwitch;
    bFailed = pfnLogSwitch(static_cast<int>(stSwitch.uiSwitch), stSwitch.acLogDir,
                           static_cast<int>(stSwitch.uiMaxSizeKB),
                           static_cast<int>(stSwitch.uiFileCount), stSwitch.iLevel, stSwitch.iPause,
                           stSwitch.pfnLogOutput, static_cast<int>(stSwitch.uiMode)) != 0;
}

/* A text of at most n bytes of a record field that may lack its terminator. */
std::string BoundedText(const char *pcText, size_t n)
{
    return std::string(pcText, strnlen(pcText, n));
}

}  // namespace

uint32_t CMediaService::MediaServiceInit(const _MediaInit *pstInit)
{
    MEDIASERVICE_TRACE("MediaServiceInit");
    if (pstInit == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstMediaInit is null!");
        return 0xFFFFFFFFu;
    }
    CMediaServiceConfig *pConfig = GetConfigPtr();
    std::string strUserId = BoundedText(pstInit->acUserID, sizeof(pstInit->acUserID));
    std::string strDeviceName = BoundedText(pstInit->acDeviceName, sizeof(pstInit->acDeviceName));
    if (m_pAudio == nullptr || m_pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pAudio or m_pVideo is NULL ");
        return 0xFFFFFFFFu;
    }
    if (pConfig != nullptr) {
        m_pAudio->SetSystemVqe(pConfig->m_bSystemVqe);
        pConfig->m_uiAudioEnable = pstInit->uiAudioEnable;
        pConfig->m_uiVideoEnable = pstInit->uiVideoEnable;
        pConfig->m_uiExtSwitch1 = pstInit->uiExtSwitch1;
        pConfig->m_uiExtSwitch2 = pstInit->uiExtSwitch2;
    }
    m_pAudio->SetDeviceName(strDeviceName);
    m_pAudio->SetLogPath(m_strEngineLogPath);
    m_pVideo->SetLogPath(m_strEngineLogPath);
    if (m_pData != nullptr) {
        m_pData->SetLogPath(m_strEngineLogPath);
    }

    // Only the loading depends on audio being enabled: the audio steps run in every start and
    // find their functions unbound when the library is not there.
    if (pConfig != nullptr && pConfig->m_uiAudioEnable != 0) {
        (void)MediaLoadAudio();
    }
    bool bFailed = false;
    SwitchServiceLog(pfnMMALogSwitch, "MMALogSwitch", bFailed);
    if (bFailed) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "MMALogSwitch fail");
    }
    const tagMEDIA_ZEV_LOG_PARAMS &stZev = g_ZEVLogParams;
    if (stZev.iAudioLogLevel < 0 || stZev.iAudioMaxSize < 1) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_ZEVLogParams iAudioLogLevel or iAudioMaxSize is invalid!");
    } else if (m_pAudio->OpenLog(static_cast<uint32_t>(stZev.iAudioLogLevel),
                                 static_cast<uint32_t>(stZev.iAudioMaxSize)) != 0) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "MMASetLog fail");
    }
    if (stZev.iAudioTrace < 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "g_ZEVLogParams iAudioTrace is invalid!");
    } else if (m_pAudio->SetTrace(static_cast<uint32_t>(stZev.iAudioTrace), 0) != 0) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "MMATraceSample fail");
    }
    uint32_t ulResult = static_cast<uint32_t>(m_pAudio->Init(strUserId));
    CAudio::SetAudioITMSGCallback(&CMediaService::MediaSendAsynMsgToSelfCallBack);

    if (pstInit->uiVideoEnable != 0) {
        (void)MediaLoadVideo();
        SwitchServiceLog(pfnMMVLogSwitch, "MMVLogSwitch", bFailed);
        if (bFailed) {
            MEDIASERVICE_LOG(E_LOG_WARNING, "MMVLogSwitch fail");
        }
        if (stZev.iVideoLogLevel < 0 || stZev.iVideoMaxSize < 1) {
            MEDIASERVICE_LOG(E_LOG_ERROR,
                             "g_ZEVLogParams iVideoLogLevel or iVideoMaxSize is invalid!");
        } else if (m_pVideo->OpenLog(static_cast<uint32_t>(stZev.iVideoLogLevel),
                                     static_cast<uint32_t>(stZev.iVideoMaxSize)) != 0) {
            MEDIASERVICE_LOG(E_LOG_WARNING, "MMVSetLog fail");
        }
        // Only the main video object starts the video service; the data object uses it.
        ulResult |= m_pVideo->Init();
        CVideo::SetVideoITMSGCallback(&CMediaService::MediaSendAsynMsgToSelfCallBack);
    }

    // Threads that cannot be started make the start fail: nothing could be posted to them.
    ulResult |= static_cast<uint32_t>(GetMediaServiceGlobal()->m_pMediaMsg->Init());

    if (pstInit->uiVideoEnable != 0) {
        m_pVideo->EnableNetAte(1);
    }
    return ulResult;
}

namespace {

// How long the stop waits for the hang-up thread: above a hang-up's own bounds for its closes.
constexpr uint32_t kHangUpStopMs = 20000;

}  // namespace

uint32_t CMediaService::MediaServiceUnInit()
{
    MEDIASERVICE_TRACE("MediaServiceUnInit");
    if (m_pAudio == nullptr || m_pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_pAudio or m_pAudio is NULL ");
        return 0xFFFFFFFFu;
    }
    // The deletions made in the host's callback are carried out first; a hang-up thread still
    // at work (a callback that does not return) may be inside a service: nothing is stopped,
    // and the next stop finishes the job.
    if (!MediaHangUps().Stop(kHangUpStopMs)) {
        return 1;
    }
    // Calls still up are hung up while the media threads still run their closes: no channel or
    // stream goes on sending, or keeps its threads, into a stopped layer. The sessions end with
    // the layer: one kept by the host would answer a restarted layer with ports bound no more.
    DeleteAllSessions();
    uint32_t ulResult = static_cast<uint32_t>(GetMediaServiceGlobal()->m_pMediaMsg->Finish());
    // A keep-alive thread the host left running calls into the video service: it ends before
    // the service is stopped and its library closed.
    m_pVideo->vidStopRTPKeepAliveThread();
    m_pData->vidStopRTPKeepAliveThread();

    // The services are stopped on this thread once the message threads have ended. A medium
    // whose thread still runs may be inside its library: its library is neither stopped nor
    // closed.
    if (CMediaMsg::IsAudioThreadAlive()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "audio msg thread still runs: audio lib kept");
    } else {
        ulResult |= static_cast<uint32_t>(m_pAudio->Finish());
    }
    if (CMediaMsg::IsVideoThreadAlive()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "video msg thread still runs: video lib kept");
    } else if (m_pConfig == nullptr || m_pConfig->m_uiVideoEnable != 0) {
        ulResult |= m_pVideo->Finish();  // a start without video bound no video service
    }
    if (!CMediaMsg::IsAudioThreadAlive()) {
        (void)MediaunLoadAudio();
    }
    if (!CMediaMsg::IsVideoThreadAlive()) {
        (void)MediaunLoadVideo();
    }
    // The stopped services closed their pairs: a session still referenced when its deletion
    // gave up waiting (destroyed later) holds none.
    MediaAudioPairLedger().Reset();
    MediaVideoPairLedger().Reset();

    CMediaServiceGlobal *pGlobal = GetMediaServiceGlobal();
    Logrid *pLogger = pGlobal->g_Logrid.load();
    if (pLogger != nullptr) {
        MEDIASERVICE_LOG(E_LOG_INFO, "UnInitialize Close log");
        Logrid_Close(pLogger);
        pGlobal->g_Logrid.store(nullptr);
    }
    return ulResult;
}

uint32_t CMediaService::MediaSendAsynMsgToSelfCallBack(uint32_t ulMsgId,
                                                       MEDIA_PFN_POSTED pfnHandler,
                                                       uint32_t ulParam2, uint32_t ulParam3,
                                                       const void *pvBlock, uint32_t ulBlockLen,
                                                       uint32_t ulSubId)
{
    if (pvBlock == nullptr) {
        ulBlockLen = 0;
    }
    // The data: the handler's address, the caller's block, 4 zero bytes.
    uint64_t ullDataLen = static_cast<uint64_t>(ulBlockLen) + sizeof(pfnHandler) + 4;
    if (ullDataLen > MEDIA_MSG_DATA_MAX) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "msg size err(%u too large)",
                         static_cast<unsigned>(MEDIA_MSG_HEAD_SIZE + ullDataLen));
        return 1;
    }
    const char *pszModule =
        ulSubId == MEDIA_MSG_SUBID_VIDEO ? MEDIA_MSG_MODULE_VIDEO : MEDIA_MSG_MODULE_AUDIO;
    // The message is built once, with the block copied straight into it.
    int iResult = GetMediaServiceGlobal()->m_pMediaMsg->MediaMsgPostHandler(
        ulMsgId, pfnHandler, ulParam2, ulParam3, pvBlock, ulBlockLen, pszModule, ulSubId);
    if (iResult == 1) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "malloc fail!");
    }
    return iResult == 0 ? 0 : 1;
}

uint32_t CMediaService::ProcessOSAKMsg(MSG_S_Block *)
{
    return 0;
}

uint32_t CMediaService::GetSessionIdByVideoHandle(void *pHandle) const
{
    if (pHandle == nullptr || m_pSessionManager == nullptr) {
        return 0;
    }
    return m_pSessionManager->GetSessionIdByVideoHandle(pHandle);
}
