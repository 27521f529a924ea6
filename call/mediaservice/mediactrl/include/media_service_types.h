#ifndef MEDIA_SERVICE_TYPES_H_
#define MEDIA_SERVICE_TYPES_H_

/* Records and enumerations of the media API that the media service itself takes. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The start record given to MEDIA_Init. 176 bytes on every target. */
typedef struct _MediaInit {
    uint32_t uiAudioEnable; /* non-zero: load the audio service library */
    uint32_t uiVideoEnable; /* non-zero: load and start video */
    uint32_t uiDataEnable;  /* copied into the configuration; sessions then get the data template */
    uint32_t uiStartSwitch; /* copied into the configuration, not interpreted */
    char acUserId[128];     /* zero-terminated */
    char acDeviceName[32];  /* zero-terminated */
} _MediaInit;

/* Directions of a channel. */
typedef enum _MEDIA_DIRECTION_E {
    MEDIA_DIR_RECV = 0, /* receive side (decoder) */
    MEDIA_DIR_SEND = 1, /* send side (encoder) */
    MEDIA_DIR_BOTH = 2
} _MEDIA_DIRECTION_E;

#ifdef __cplusplus
static_assert(sizeof(_MediaInit) == 176, "_MediaInit");
}
#endif

#endif
