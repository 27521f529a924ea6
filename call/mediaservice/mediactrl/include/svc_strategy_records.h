#ifndef SVC_STRATEGY_RECORDS_H_
#define SVC_STRATEGY_RECORDS_H_

/* The multi-stream (SVC) decisions as the adaptation strategy hands them out and as the
 * media sessions read them: the encoder layers to send, bit rates per SSRC and the
 * down-stream render windows. CVideo converts them into the video service's records
 * (tagMMVSVCRESOLUTIONTABLE, tagMMVSVCTMMBRTABLE, tagMMVSVCRENDER in mmv_records.h). The
 * session's names for the first two are the strategy's records themselves.
 *
 * The render window is a host handle and pointer-sized; everything else has one layout in
 * every build. */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* One resolution step a layer may use (all kbit/s and frames per second). 12 bytes. */
typedef struct tagSTRATEGY_UP_STREAM_ROW {
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usMinFrameRate;
    uint16_t usMaxFrameRate;
    uint16_t usMaxBitRate;
    uint16_t usMinBitRate;
} tagSTRATEGY_UP_STREAM_ROW;

/* One encoder layer. 212 bytes. */
typedef struct tagSTRATEGY_UP_STREAM_ITEM {
    uint32_t enResolutionType; /* 0 smallest .. 3 largest; 5 an empty layer */
    uint32_t ulSsrc;
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usBandWidth; /* kbit/s */
    uint16_t usMaxFrameRate;
    uint32_t ulRowNum; /* rows in use, at most 16 */
    tagSTRATEGY_UP_STREAM_ROW astRow[16];
} tagSTRATEGY_UP_STREAM_ITEM;

/* The encoder layer set. 3404 bytes. */
typedef struct tagSTRATEGY_UP_STREAM_MEDIA_INFO {
    uint32_t ulSsrcStart;
    uint32_t ulSsrcEnd;
    uint32_t ulNum; /* layers in use, at most 16 */
    tagSTRATEGY_UP_STREAM_ITEM astStream[16];
} tagSTRATEGY_UP_STREAM_MEDIA_INFO;

/* The session's up-stream table is the strategy's layer set. */
typedef tagSTRATEGY_UP_STREAM_MEDIA_INFO tagMEDIA_S_SVC_RESOLUTION_TABLE;

typedef struct tagSTATEGY_RESOLUTION_DATARATE_ITEM {
    uint32_t ulSsrc;
    uint32_t ulBandWidth; /* kbit/s */
} tagSTATEGY_RESOLUTION_DATARATE_ITEM;

/* Bit rates per SSRC. 196 bytes. */
typedef struct tagSTATEGY_RESOLUTION_DATARATE_TBL {
    uint32_t ulNum; /* items in use, at most 24 */
    tagSTATEGY_RESOLUTION_DATARATE_ITEM astItem[24];
} tagSTATEGY_RESOLUTION_DATARATE_TBL;

/* The session's TMMBR table is the strategy's bit-rate table. */
typedef tagSTATEGY_RESOLUTION_DATARATE_TBL tagMEDIA_S_SVC_TMMBR_TABLE;

/* One wanted down-stream window. 32-bit: 24 bytes. */
typedef struct tagMEDIA_S_SVC_WIN_INFO {
    uint32_t ulSsrc;
    uintptr_t ulRender; /* the host's render window */
    uint32_t ulWidth;
    uint32_t ulHeight;
    uint32_t bSharpness;
    uint32_t ulReserved; /* 0 */
} tagMEDIA_S_SVC_WIN_INFO;

static_assert(sizeof(tagSTRATEGY_UP_STREAM_ROW) == 12, "tagSTRATEGY_UP_STREAM_ROW");
static_assert(sizeof(tagSTRATEGY_UP_STREAM_ITEM) == 212, "tagSTRATEGY_UP_STREAM_ITEM");
static_assert(sizeof(tagSTRATEGY_UP_STREAM_MEDIA_INFO) == 3404, "tagSTRATEGY_UP_STREAM_MEDIA_INFO");
static_assert(sizeof(tagSTATEGY_RESOLUTION_DATARATE_TBL) == 196,
              "tagSTATEGY_RESOLUTION_DATARATE_TBL");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagMEDIA_S_SVC_WIN_INFO) == 24, "tagMEDIA_S_SVC_WIN_INFO");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(tagMEDIA_S_SVC_WIN_INFO) == 32, "tagMEDIA_S_SVC_WIN_INFO");
#endif

#endif
