#ifndef MEDIA_CALC_H_
#define MEDIA_CALC_H_

/* Arithmetic helpers of the media API. */

#include <stdint.h>

#include "zev_media_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* a / b rounded to the nearest integer, halves up; 0 when b is 0. */
ZEV_MEDIA_API uint32_t MEDIA_Divider(uint32_t a, uint32_t b);
/* The frame rate (0 to 255) that an H.264 MaxMBPS and MaxFS allow: the low 8 bits of
 * MEDIA_Divider(uiMaxMBPS, uiMaxFS). */
ZEV_MEDIA_API uint32_t MEDIA_CalcH264FrameRate(uint32_t uiMaxMBPS, uint32_t uiMaxFS);

#ifdef __cplusplus
}
#endif

#endif
