#ifndef MEDIA_CAP_H_
#define MEDIA_CAP_H_

/* Capability negotiation: the H.263, H.264 and H.265 level, profile and picture tables, and
 * the comparison of a local and a remote capability set (media_cap_set.h) into the common
 * set. Every function runs on the caller's thread, keeps no state and takes no lock.
 * Functions with a result return 1 for a null pointer (logged "%s PTR is Null." with the
 * argument's name) unless said otherwise.
 *
 * Level codes: an H.264 level is ten times the level number (10 for level 1, 11 for 1.1, ...,
 * 51 for 5.1), with the intermediate codes 211 and 212 between levels 2.1 and 2.2 and 301
 * between 3 and 3.1. An H.265 level is thirty times the level number (30 for level 1, 93 for
 * 3.1, 156 for 5.2), with the intermediate codes 33, 36, 39, 66, 96, 126 and 129. */

#include <stdint.h>

#include "media_cap_set.h"
#include "zev_media_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Level, profile and picture tables ---- */

/* Non-zero when H.264 level a comes before level b: a code up to 210 counts as ten times its
 * value, a larger code as itself (so 211 and 212 sit between 21 and 22, 301 between 30 and
 * 31). */
ZEV_MEDIA_API uint32_t MEDIADoCompH264Level(uint16_t usLevelA, uint16_t usLevelB);
/* The picture-format id of the largest picture of an H.264 level; 4 (352x288) for a level
 * without one. */
ZEV_MEDIA_API uint32_t MEDIAGetH264FmtByLevel(uint16_t usLevel);
/* Width and height of the largest picture of an H.264 level; 0, or 1 on failure. */
ZEV_MEDIA_API uint32_t MEDIAGetH264MaxPixel(uint16_t usH264Level, uint32_t *puiWidth,
                                            uint32_t *puiHeight);
/* The frame rate both sides reach at the smaller of their two largest pictures (the smaller
 * of the two sample rates over that picture, rounded), at most 255. */
ZEV_MEDIA_API uint8_t MediaCmpH264FrameRate(uint16_t usLevelA, uint8_t ucFrameRateA,
                                            uint16_t usLevelB, uint8_t ucFrameRateB);
/* The level raised to what a custom MaxFS (macroblocks) needs, when bCustomMaxFS is set; the
 * larger of the two compared as plain numbers. */
ZEV_MEDIA_API uint16_t MEDIADoGetH264LevelByParam(uint16_t usLevel, uint32_t bCustomMaxFS,
                                                  uint32_t uiCustomMaxFS);
/* MaxMBPS (macroblocks per second) and MaxFS (macroblocks) of an H.264 level; 0 and 0 for a
 * level without limits. */
ZEV_MEDIA_API void MediaGetH264ParamByLevel(uint16_t usLevel, uint32_t *pnCustomMaxMBPS,
                                            uint32_t *pnCustomMaxFS);
/* Custom MaxMBPS = custom MaxFS x frame rate, stored only for a MaxFS of at most 70. */
ZEV_MEDIA_API void MediaGetH264ParamByFrameRate(uint16_t usH264CustomMaxFS, uint8_t ucH264FrameRate,
                                                uint32_t *pnCustomMaxMBPS);
/* Maximum luma picture size of an H.265 level into *pnLumaLps and that size times *pnLumaFps
 * into *pnLumaSr. */
ZEV_MEDIA_API void MediaGetH265ParamByLevel(uint8_t ucLevel, uint32_t *pnLumaLps,
                                            uint32_t *pnLumaSr, const uint32_t *pnLumaFps);
/* Picture size of an H.265 level; 0, or 1 for a level not in the table (outputs untouched). */
ZEV_MEDIA_API uint32_t MediaGetH265Pixel(uint8_t ucLevel, uint32_t *puiWidth, uint32_t *puiHeight);
/* The H.265 level code of a maximum luma picture size; 0. */
ZEV_MEDIA_API uint32_t MEDIADoGetHevcLevelValueByMaxLumaPs(uint32_t uiMaxLumaPs, uint8_t *pucLevel);
/* Picture size of an H.263 picture-format id; an id not in the table leaves the outputs. */
ZEV_MEDIA_API void MediaGetH263Pixel(uint32_t uiH263Id, uint32_t *puiWidth, uint32_t *puiHeight);
/* The first valid H.264 (H.265) detail of the set with this profile, or null. */
ZEV_MEDIA_API struct tagMEDIA_H264_CAP_DETAIL *MediaGetH264DetailByProfile(
    struct tagMEDIA_VIDEO_CAP_SET *pVideoCapSet, uint8_t ucProfile);
ZEV_MEDIA_API struct tagMEDIA_H265_CAP_DETAIL *MediaGetH265DetailByProfile(
    struct tagMEDIA_VIDEO_CAP_SET *pVideoCapSet, uint8_t ucProfile);
/* Index (0 to 7) of the first custom picture with these four sizes, before the list's end;
 * 8 when there is none. */
ZEV_MEDIA_API uint32_t MEDIADoGetH263CustomID(uint16_t usWidth, uint16_t usHeight,
                                              uint16_t usWidth2, uint16_t usHeight2,
                                              const struct tagMEDIA_H263_CUSTOM_PICTURE *pOrg);
/* The first custom picture of the set whose size is that of the H.263 picture-format id,
 * or null. */
ZEV_MEDIA_API struct tagMEDIA_H263_CUSTOM_PICTURE *MediaH263CustomDetailById(
    struct tagMEDIA_VIDEO_CAP_SET *pVideoCapSet, uint32_t uiH263Id);
/* The detail record of the set for a video format code 1 to 22, or null. */
ZEV_MEDIA_API void *MediaGetVideoDetail(struct tagMEDIA_VIDEO_CAP_SET *pVideoCapSet,
                                        uint32_t uiVideoFormat);
/* The count plus 1 (modulo 256) for a 352x240 picture or one whose second size is 704x480;
 * else the count. */
ZEV_MEDIA_API uint8_t MEDIADoGetH263CustomNum(const struct tagMEDIA_H263_CUSTOM_PICTURE *pPicture,
                                              uint8_t ucCount);

/* ---- H.264 and H.265 comparison ---- */

/* The first four remote/local pairs of H.264 details with the same profile (each remote
 * detail with the first local one of its profile) into the common details. */
ZEV_MEDIA_API uint32_t MEDIADoCompH264CapSet(struct tagMEDIA_H264_CAP_DETAIL *pCommonH264Cap,
                                             const struct tagMEDIA_H264_CAP_DETAIL *pRemoteH264Cap,
                                             const struct tagMEDIA_H264_CAP_DETAIL *pLocalH264Cap);
/* The last remote/local pair of H.265 details with the same profile into the first common
 * detail. */
ZEV_MEDIA_API uint32_t MEDIADoCompH265CapSet(struct tagMEDIA_H265_CAP_DETAIL *pCommonH265Cap,
                                             const struct tagMEDIA_H265_CAP_DETAIL *pRemoteH265Cap,
                                             const struct tagMEDIA_H265_CAP_DETAIL *pLocalH265Cap);
/* Common H.265 level and luma picture size into the common detail. */
ZEV_MEDIA_API uint32_t MEDIADoCompH265PS(uint32_t uiLocalLumaPs, uint32_t uiRemoteLumaPs,
                                         uint8_t ucLocalLevel, uint8_t ucRemoteLevel,
                                         struct tagMEDIA_H265_CAP_DETAIL *pCommonH265Cap);
/* Common H.265 frame rate into pstCommHevcCap->usMaxFps. */
ZEV_MEDIA_API uint32_t MEDIADoGetHevcMaxFps(const struct tagMEDIA_H265_CAP_DETAIL *pstLocalHevcCap,
                                            const struct tagMEDIA_H265_CAP_DETAIL *pstRmtHevcCap,
                                            struct tagMEDIA_H265_CAP_DETAIL *pstCommHevcCap);
/* A missing sample rate completed as picture size x frame rate. */
ZEV_MEDIA_API void MEDIADoResetGetHevcParam(const uint32_t *puiLumaPs, uint32_t *puiLumaSr,
                                            const uint32_t *puiFps);
ZEV_MEDIA_API uint32_t MEDIADoCompH264ECCapSet(struct tagMEDIA_H264_EC_CAP *pCommonH264ECCap,
                                               const struct tagMEDIA_H264_EC_CAP *pRemoteH264ECCap,
                                               const struct tagMEDIA_H264_EC_CAP *pLocalH264ECCap);

/* ---- Audio comparison ----
 * The entry side (whose entry numbers and side-owned values the common set takes) is the local
 * set when uiMode is 1 or bLocalFirst is non-zero, else the remote set. */

/* 0 when at least one audio capability is common; 1 when none is (logged "do not have common
 * audio cap!"). */
ZEV_MEDIA_API uint32_t MEDIADoCompAudioCapSet(
    uint32_t uiMode, uint32_t bLocalFirst, struct tagMEDIA_AUDIO_CAP_SET *pCommonAudioCapSet,
    const struct tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCapSet,
    const struct tagMEDIA_AUDIO_CAP_SET *pLocalAudioCapSet);
/* The AAC-LD lists (at most eight entries of each side are read) into the common list; sets
 * *pbHasCommon to 1 when an entry is common (a null pbHasCommon reports nothing). */
ZEV_MEDIA_API void MEDIADoCompAACLDCapSet(uint32_t uiMode, uint32_t bLocalFirst,
                                          struct tagMEDIA_AUDIO_CAP_SET *pCurCommonAudioCap,
                                          const struct tagMEDIA_AUDIO_CAP_SET *pCurRemoteAudioCap,
                                          const struct tagMEDIA_AUDIO_CAP_SET *pCurLocalAudioCap,
                                          uint32_t *pbHasCommon);
/* One local and one remote AAC-LD entry into pCommonAAC[ucIndex]; 0 when they are
 * compatible, else 1. */
ZEV_MEDIA_API uint32_t MEDIADoCompAACLDCapInline(const struct tagMEDIA_AACLD_CAP *pLocalAAC,
                                                 const struct tagMEDIA_AACLD_CAP *pRemoteAAC,
                                                 struct tagMEDIA_AACLD_CAP *pCommonAAC,
                                                 uint8_t ucIndex);
/* G.719; sets *pbHascommonAud to 1 when it is common. */
ZEV_MEDIA_API void MEDIADoCompG719CapSet(uint32_t uiMode, uint32_t bLocalFirst,
                                         struct tagMEDIA_AUDIO_CAP_SET *pCommonAudioCap,
                                         const struct tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCap,
                                         const struct tagMEDIA_AUDIO_CAP_SET *pLocalAudioCap,
                                         uint32_t *pbHascommonAud);

/* ---- Video comparison ----
 * The video entry side is the local set when bLocalFirst is exactly 1, else the remote set.
 * A part that finds nothing common leaves its common fields as they are (zero and 0xFFFF
 * entry numbers in a set the driver prepared). */

ZEV_MEDIA_API uint32_t
MEDIADoCompVideoCapSet(uint32_t bLocalFirst, struct tagMEDIA_VIDEO_CAP_SET *pCommonVideoCapSet,
                       const struct tagMEDIA_VIDEO_CAP_SET *pRemoteVideoCapSet,
                       const struct tagMEDIA_VIDEO_CAP_SET *pLocalVideoCapSet);
ZEV_MEDIA_API uint32_t MEDIADoCompSecondVideoCapSet(
    uint32_t bLocalFirst, struct tagMEDIA_VIDEO_CAP_SET *pCommonSecondVideoCap,
    const struct tagMEDIA_VIDEO_CAP_SET *pRemoteSecondVideoCap,
    const struct tagMEDIA_VIDEO_CAP_SET *pLocalSecondVideoCap);
ZEV_MEDIA_API void MEDIADoCompMsH264UCCap(struct tagMEDIA_MS_H264_UC_CAP *pCommonMsH264UCCap,
                                          const struct tagMEDIA_MS_H264_UC_CAP *pRemoteMsH264UCCap,
                                          const struct tagMEDIA_MS_H264_UC_CAP *pLocalMsH264UCCap);
ZEV_MEDIA_API uint32_t MEDIADoCompH261CapSet(uint32_t bLocalFirst,
                                             struct tagMEDIA_H261_CAP *pCommonH261Cap,
                                             const struct tagMEDIA_H261_CAP *pRemoteH261Cap,
                                             const struct tagMEDIA_H261_CAP *pLocalH261Cap);
/* The five standard formats of each side. */
ZEV_MEDIA_API uint32_t MEDIADoCompH263CapSet(uint32_t bLocalFirst,
                                             struct tagMEDIA_H263_CAP *pCommonH263Cap,
                                             const struct tagMEDIA_H263_CAP *pRemoteH263Cap,
                                             const struct tagMEDIA_H263_CAP *pLocalH263Cap);
/* The eight custom pictures of each side; at most eight common pictures, 14 codes and 256
 * pairs each. */
ZEV_MEDIA_API uint32_t MEDIADoCompH263CustomPictureCapSet(
    uint32_t bLocalFirst, struct tagMEDIA_H263_CUSTOM_PICTURE *pCommonCustomPictureCap,
    const struct tagMEDIA_H263_CUSTOM_PICTURE *pRemoteCustomPictureCap,
    const struct tagMEDIA_H263_CUSTOM_PICTURE *pLocalCustomPictureCap);
ZEV_MEDIA_API uint32_t
MEDIADoCompNsVideoCapSet(struct tagMEDIA_VIDEO_OPTION_CAP *pCommonVideoOptionCap,
                         const struct tagMEDIA_VIDEO_OPTION_CAP *pRemoteVideoOptionCap,
                         const struct tagMEDIA_VIDEO_OPTION_CAP *pLocalVideoOptionCap);
ZEV_MEDIA_API uint32_t MEDIADoCompMpegCapSet(struct tagMEDIA_MPEG_CAP *pCommonMpegCap,
                                             const struct tagMEDIA_MPEG_CAP *pRemoteMpegCap,
                                             const struct tagMEDIA_MPEG_CAP *pLocalMpegCap);
ZEV_MEDIA_API uint32_t MEDIADoCompMpeg4CapSet(struct tagMEDIA_MPEG4_CAP *pCommonMpeg4Cap,
                                              const struct tagMEDIA_MPEG4_CAP *pRemoteMpeg4Cap,
                                              const struct tagMEDIA_MPEG4_CAP *pLocalMpeg4Cap);
/* The common video orientation; 1 when pCommonOrient is null. */
ZEV_MEDIA_API uint32_t MEDIADoCompOrientLine(uint32_t *pCommonOrient, uint32_t uiRemoteOrient,
                                             uint32_t uiLocalOrient);

/* ---- Control, data, user input and security comparison ---- */

/* Note the order: local before remote. */
ZEV_MEDIA_API uint32_t
MEDIADoCompH239ControlCapSet(struct tagMEDIA_GENERIC_CONTROL_CAP *pCommonGenericControlCap,
                             const struct tagMEDIA_GENERIC_CONTROL_CAP *pLocalGenericControlCap,
                             const struct tagMEDIA_GENERIC_CONTROL_CAP *pRemoteGenericControlCap);
ZEV_MEDIA_API uint32_t MEDIADoCompDataCapSet(struct tagMEDIA_DATA_CAP_SET *pCommonDataCap,
                                             const struct tagMEDIA_DATA_CAP_SET *pRemoteDataCap,
                                             const struct tagMEDIA_DATA_CAP_SET *pLocalDataCap);
/* Also writes the common user-input mode into pCommonVideoOptionCap->uiUserInputMode. */
ZEV_MEDIA_API uint32_t
MEDIADoCompUserInputCapSet(struct tagMEDIA_USER_INPUT_CAP_SET *pCommonUserInputCap,
                           const struct tagMEDIA_USER_INPUT_CAP_SET *pRemoteUserInputCap,
                           const struct tagMEDIA_USER_INPUT_CAP_SET *pLocalUserInputCap,
                           struct tagMEDIA_VIDEO_OPTION_CAP *pCommonVideoOptionCap);
/* Every security and authentication row of the audio, both video sets, the data flag rows
 * and the remote-owned user-input rows. */
ZEV_MEDIA_API uint32_t MEDIADoCompSecurityCapSet(struct tagMEDIA_CAP_SET *pCommonCapSet,
                                                 const struct tagMEDIA_CAP_SET *pRemoteCapSet,
                                                 const struct tagMEDIA_CAP_SET *pLocalCapSet);
ZEV_MEDIA_API void MEDIADoComAudioSecCapSet(struct tagMEDIA_AUDIO_CAP_SET *pCommonAudio,
                                            const struct tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCap,
                                            const struct tagMEDIA_AUDIO_CAP_SET *pLocalAudioCap);
ZEV_MEDIA_API void MEDIADoComAudioAuthCapSet(struct tagMEDIA_AUDIO_CAP_SET *pCommonAudio,
                                             const struct tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCap,
                                             const struct tagMEDIA_AUDIO_CAP_SET *pLocalAudioCap);
ZEV_MEDIA_API void MEDIADoComVideoSecCapSet(struct tagMEDIA_VIDEO_CAP_SET *pCommonVideo,
                                            const struct tagMEDIA_VIDEO_CAP_SET *pRemoteVideoCap,
                                            const struct tagMEDIA_VIDEO_CAP_SET *pLocalVideoCap);
ZEV_MEDIA_API void MEDIADoComVideoAuthCapSet(struct tagMEDIA_VIDEO_CAP_SET *pCommonVideo,
                                             const struct tagMEDIA_VIDEO_CAP_SET *pRemoteVideoCap,
                                             const struct tagMEDIA_VIDEO_CAP_SET *pLocalVideoCap);

/* ---- The driver ----
 * The common set of a remote and a local capability set. uiMode 1 compares everything, 2 the
 * media and the data capabilities, any other value the media only; mode 1 also makes the local
 * set the audio entry side. bLocalFirst: see the audio and video entry sides. 0 when the
 * common set was computed; 1 for a null argument (the common set untouched) or when no audio
 * capability is common (the common set holds the presets and what the audio comparison
 * wrote). */
ZEV_MEDIA_API uint32_t Media_CompCapSet(uint32_t uiMode, uint32_t bLocalFirst,
                                        const struct tagMEDIA_CAP_SET *pRemoteCapSet,
                                        const struct tagMEDIA_CAP_SET *pLocalCapSet,
                                        struct tagMEDIA_CAP_SET *pstCurCommonCapSet);

#ifdef __cplusplus
}
#endif

#endif
