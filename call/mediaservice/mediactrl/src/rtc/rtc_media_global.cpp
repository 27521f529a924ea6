#include "rtc_media_global.h"

#include "MediaMsg.h"
#include "rtc_media.h"

CMediaGlobal::CMediaGlobal()
    : m_pMediaManager(new CMediaManager),
      m_pMediaMsg(new CMediaMsg),
      g_Logrid(nullptr),
      g_pfnLogOutput(nullptr),
      g_logMode(0),
      m_acSocketPath()
{
}

CMediaGlobal::~CMediaGlobal() = default;

namespace {
/* Built by the library's static initialisers; its destructor runs at unload. */
CMediaGlobal g_mediaGlobal;
}  // namespace

CMediaGlobal *CMediaGlobal::GetMediaGlobalVar()
{
    return &g_mediaGlobal;
}
