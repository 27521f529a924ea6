#ifndef MEDIA_API_RECORDS_H_
#define MEDIA_API_RECORDS_H_

/* What the media API's session, channel, multicast and link calls share: the checks of the
 * host's records that the session or the audio service would read past their fields, the
 * session reference of the calls that use a session themselves, and the audio control. */

#include <string.h>

#include "MediaApiFrame.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaSessionManager.h"
#include "media_service_types.h"

/* The address text ends inside its 40 bytes. */
inline bool MediaApiAddrTerminated(const _MEDIA_NET_ADDR_S &rAddr)
{
    return memchr(rAddr.unAddrIP.addrIpV6, '\0', sizeof(rAddr.unAddrIP.addrIpV6)) != nullptr;
}

/* A reference that keeps the session alive for the call (MEDIA_DeleteSession waits for it);
 * empty for an unknown id. */
inline CMediaSessionRef MediaApiSession(uint32_t uiSessionId)
{
    CMediaSessionManager *pManager = GetMediaServiceGlobal()->m_pMediaService->GetSessionManager();
    return pManager != nullptr ? pManager->AcquireSessionById(uiSessionId) : CMediaSessionRef();
}

/* The service's audio control; null with "pAudio is NULL". */
inline const CAudio *MediaApiAudio()
{
    const CAudio *pAudio = GetMediaServiceGlobal()->m_pMediaService->GetAudioPtr();
    if (pAudio == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pAudio is NULL");
    }
    return pAudio;
}

#endif
