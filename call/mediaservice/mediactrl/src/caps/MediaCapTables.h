#ifndef MEDIA_CAP_TABLES_H_
#define MEDIA_CAP_TABLES_H_

/* The fixed tables behind the level, profile and picture lookups of capability negotiation. */

#include <stddef.h>
#include <stdint.h>

struct MediaPictureSize {
    uint32_t uiId; /* picture-format id, H.263 id or H.265 level code */
    uint32_t uiWidth;
    uint32_t uiHeight;
};

/* Picture formats by id (94 rows, ids 0 to 93), searched for the first row of an id. */
extern const MediaPictureSize g_astMediaPictureFormats[];
extern const size_t g_uiMediaPictureFormatNum;

/* H.263 picture formats by H.263 id (10 rows). */
extern const MediaPictureSize g_astMediaH263Pictures[];
extern const size_t g_uiMediaH263PictureNum;

/* H.265 picture sizes by level code (17 rows). */
extern const MediaPictureSize g_astMediaH265Pictures[];
extern const size_t g_uiMediaH265PictureNum;

/* The picture-format id of the largest picture of an H.264 level, by ranges of level codes
 * (inclusive). */
struct MediaH264FmtRange {
    uint16_t usFirst;
    uint16_t usLast;
    uint32_t uiFmtId;
};
extern const MediaH264FmtRange g_astMediaH264FmtByLevel[];
extern const size_t g_uiMediaH264FmtByLevelNum;

/* MaxMBPS and MaxFS of an H.264 level code. */
struct MediaH264LevelLimit {
    uint16_t usLevel;
    uint32_t uiMaxMBPS; /* macroblocks per second */
    uint32_t uiMaxFS;   /* macroblocks */
};
extern const MediaH264LevelLimit g_astMediaH264LevelLimits[];
extern const size_t g_uiMediaH264LevelLimitNum;

/* The level a custom MaxFS needs: the first row whose MaxFS the custom one reaches. */
struct MediaH264LevelByFS {
    uint32_t uiMinFS;
    uint16_t usLevel;
};
extern const MediaH264LevelByFS g_astMediaH264LevelByFS[];
extern const size_t g_uiMediaH264LevelByFSNum;

/* Maximum luma picture size of an H.265 level code. */
struct MediaH265LumaPs {
    uint8_t ucLevel;
    uint32_t uiMaxLumaPs;
};
extern const MediaH265LumaPs g_astMediaH265LumaPs[];
extern const size_t g_uiMediaH265LumaPsNum;
/* The size of a level code not in the table. */
extern const uint32_t g_uiMediaH265DefaultLumaPs;

/* The H.265 level of a luma picture size: the first row whose bound the size is below. */
struct MediaH265LevelByPs {
    uint32_t uiBelow;
    uint8_t ucLevel;
};
extern const MediaH265LevelByPs g_astMediaH265LevelByPs[];
extern const size_t g_uiMediaH265LevelByPsNum;

#endif
