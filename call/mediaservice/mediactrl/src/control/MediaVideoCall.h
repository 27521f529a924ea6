#ifndef MEDIA_VIDEO_CALL_H_
#define MEDIA_VIDEO_CALL_H_

/* One call of a video service function on the caller's thread. */

#include "MediaServiceLog.h"
#include "Media_callfunc_video.h"

/* MMV_CALL(0, MMVSetCPULevel, level): reads pfnMMVSetCPULevel once and names MMVSetCPULevel,
 * so the pointer and the logged name always agree. */
#define MMV_CALL(missing, name, ...) MediaServiceCall(pfn##name, #name, missing, ##__VA_ARGS__)

#endif
