#ifndef MEDIA_VIDEO_POST_H_
#define MEDIA_VIDEO_POST_H_

/* How video control's operations hand a request to the video thread (MediaPost.h): 0 once
 * posted, -1 when it could not be. A block that cannot be allocated logs "malloc pBodyBuf
 * fail". */

#include "MediaPost.h"
#include "MediaVideo.h"

constexpr char kVideoMallocBodyFail[] = "malloc pBodyBuf fail";

inline int VideoPostHandle(MEDIA_PFN_POSTED pfnHandler, void *hHandle, uint32_t ulParam2)
{
    return MediaPostHandle(&CVideo::VideoAsynMsgCall, pfnHandler, hHandle, ulParam2, 0);
}

/* The handle word and ulLen bytes. */
inline int VideoPostBytes(MEDIA_PFN_POSTED pfnHandler, void *hHandle, uint32_t ulParam2,
                          const void *pvBytes, size_t ulLen)
{
    return MediaPostRecord(&CVideo::VideoAsynMsgCall, pfnHandler, ulParam2, 0, hHandle, pvBytes,
                           ulLen, kVideoMallocBodyFail);
}

template <class T>
int VideoPostRecord(MEDIA_PFN_POSTED pfnHandler, void *hHandle, uint32_t ulParam2, const T &rRecord)
{
    return VideoPostBytes(pfnHandler, hHandle, ulParam2, &rRecord, sizeof(rRecord));
}

#endif
