#ifndef MEDIA_AUDIO_CALL_H_
#define MEDIA_AUDIO_CALL_H_

/* One call of an audio service function on the caller's thread. */

#include "MediaServiceLog.h"
#include "Media_callfunc_audio.h"

/* MMA_CALL(0, MMASetLog, level, size): reads pfnMMASetLog once and names MMASetLog, so the
 * pointer and the logged name always agree. */
#define MMA_CALL(missing, name, ...) MediaServiceCall(pfn##name, #name, missing, ##__VA_ARGS__)

#endif
