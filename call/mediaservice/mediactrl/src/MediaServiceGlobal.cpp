#include "MediaServiceGlobal.h"

CMediaServiceGlobal::CMediaServiceGlobal()
    : g_Logrid(nullptr), g_pfnLogOutput(nullptr), g_logMode(0)
{
}

CMediaServiceGlobal::~CMediaServiceGlobal() = default;

namespace {
/* Built by the library's static initialisers; its destructor runs at unload. */
CMediaServiceGlobal g_mediaServiceGlobal;
}  // namespace

CMediaServiceGlobal *GetMediaServiceGlobal()
{
    return &g_mediaServiceGlobal;
}
