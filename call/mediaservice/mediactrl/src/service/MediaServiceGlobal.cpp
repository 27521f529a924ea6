#include "MediaServiceGlobal.h"

#include "MediaMsg.h"
#include "MediaServiceImpl.h"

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
