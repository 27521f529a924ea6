#ifndef MEDIA_SESSION_IMPL_H_
#define MEDIA_SESSION_IMPL_H_

/* One media session: one call leg. The session manager owns the sessions and deletes them
 * through the virtual destructor. Its parameters, channels and streams are not built yet. */

#include <stdint.h>

class CMediaSession {
public:
    CMediaSession();
    virtual ~CMediaSession();

    CMediaSession(const CMediaSession &) = delete;
    CMediaSession &operator=(const CMediaSession &) = delete;

    uint32_t m_ulSessionId; /* given by the session manager */
};

#endif
