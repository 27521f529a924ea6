#ifndef MMV_INSPECT_H_
#define MMV_INSPECT_H_

/* Helpers of the statistics thread of a video stream (VideoInspectThread, mmv_stream.h). */

#include <stdint.h>

/* Room of a frame-size name, its end included. */
#define MMV_FRAME_SIZE_NAME_LEN 32u

/* The name of a frame size ("720P", "QVGA", ...) or "width*height" for a size without one, into
 * a text of MMV_FRAME_SIZE_NAME_LEN; empty for a side above 65535. */
void MmvFrameSizeName(uint32_t uiWidth, uint32_t uiHeight, char *pcText);
/* The network quality level 0 to 5 (best) of a receive loss in percent; above 75 % it is 3. */
uint32_t MmvNetQualityLevel(uint32_t uiLossPercent);

#endif
