#ifndef VIDEO_CALLBACK_H_
#define VIDEO_CALLBACK_H_

/* State of the upcalls from the video service into the host's Java classes. */

#include "zev_svc_video_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the upcall state's lock: 0 (also when already made), or -1 when it cannot be
 * allocated. */
ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackInit(void);
/* Releases that lock: 0. */
ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackUninit(void);

#ifdef __cplusplus
}
#endif

#endif
