#include "MediaServiceGlobal.h"

#include <string.h>

#include "MediaMsg.h"
#include "MediaServiceConfig.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"

CMediaServiceGlobal::CMediaServiceGlobal()
    : m_pMediaService(nullptr),
      m_pMediaMsg(nullptr),
      g_Logrid(nullptr),
      g_pfnLogOutput(nullptr),
      g_logMode(0),
      g_ulTcLinkState(0)
{
    m_pMediaService = new CMediaService;
    m_pMediaMsg = new CMediaMsg;
}

/* The service and the message-thread object are never destroyed: no teardown runs at unload.
 * The mutex member goes with the object. */
CMediaServiceGlobal::~CMediaServiceGlobal() = default;

namespace {
/* Built by the library's static initialisers; its destructor runs at unload. */
CMediaServiceGlobal g_mediaServiceGlobal;
}  // namespace

CMediaServiceGlobal *GetMediaServiceGlobal()
{
    return &g_mediaServiceGlobal;
}

IMediaService *GetMediaService(void)
{
    return g_mediaServiceGlobal.m_pMediaService;
}

bool MediaServiceNotFoundIsError(const char *pszName)
{
    CMediaService *pService = g_mediaServiceGlobal.m_pMediaService;
    const CMediaServiceConfig *pConfig = pService != nullptr ? pService->GetConfigPtr() : nullptr;
    if (pConfig == nullptr || pszName == nullptr) {
        return true;
    }
    const bool bVideo = strncmp(pszName, "MMV", 3) == 0;
    const uint32_t uiEnabled = bVideo ? pConfig->m_uiVideoEnable : pConfig->m_uiAudioEnable;
    return uiEnabled != 0;
}
