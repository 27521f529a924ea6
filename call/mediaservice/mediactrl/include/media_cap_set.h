#ifndef MEDIA_CAP_SET_H_
#define MEDIA_CAP_SET_H_

/* The terminal capability set: the host fills one for the local and one for the remote
 * terminal, and capability negotiation writes the common set into a third.
 *
 * Every record is a plain structure of unsigned integers with natural alignment and no
 * pointer, so the layout is the same on every target; the assertions at the end pin it.
 * Reserved bytes are never read or written by capability negotiation and stay 0 in a common
 * set. Booleans are 0 for false and anything else for true; a computed boolean is written as
 * 1. Every capability carries a 16-bit capability table entry number: the number under which
 * the side that produced the set lists it, 0xFFFF in a common set meaning "not common". */

#include <stddef.h>
#include <stdint.h>

#define MEDIA_CAP_ENTRY_NONE 0xFFFFu

/* Sizes of the lists. */
#define MEDIA_AUDIO_BASIC_NUM 11        /* basic audio capabilities 0 to 10 */
#define MEDIA_AACLD_MAX 8               /* AAC-LD entries of an audio set */
#define MEDIA_AUDIO_PARAM_NUM 3         /* parameterised audio capabilities 0 to 2 */
#define MEDIA_AUDIO_ENTRY_NUM 26        /* entry numbers of an audio set */
#define MEDIA_AUDIO_SEC_ROWS 18         /* audio capabilities with security rows */
#define MEDIA_SEC_NUM 10                /* security mechanism positions of a row */
#define MEDIA_AACLD_CONFIG_MAX 128      /* bytes of an AAC-LD configuration */
#define MEDIA_H263_FMT_NUM 5            /* SQCIF, QCIF, CIF, 4CIF, 16CIF */
#define MEDIA_H264_DETAIL_NUM 4         /* H.264 details of a video set */
#define MEDIA_H265_DETAIL_NUM 4         /* H.265 details of a video set */
#define MEDIA_CUSTOM_PICTURE_NUM 8      /* H.263 custom pictures of a video set */
#define MEDIA_CUSTOM_PAR_MAX 256        /* width:height pairs of a custom picture */
#define MEDIA_CUSTOM_ASPECT_CODE_MAX 14 /* pixel aspect codes of a custom picture */
#define MEDIA_H264_EC_ITEM_NUM 10       /* items of the H.264 EC capability */

/* Indexes of tagMEDIA_AUDIO_CAP_SET.ausEntryNumber. */
enum {
    MEDIA_AUDIO_ENTRY_BASIC8 = 8,
    MEDIA_AUDIO_ENTRY_BASIC9 = 9,
    MEDIA_AUDIO_ENTRY_BASIC10 = 10,
    MEDIA_AUDIO_ENTRY_AACLD = 11, /* entry i of astAACLD at 11 + i */
    MEDIA_AUDIO_ENTRY_SLOT = 19,
    MEDIA_AUDIO_ENTRY_PARAM0 = 20,
    MEDIA_AUDIO_ENTRY_PARAM2 = 21,
    MEDIA_AUDIO_ENTRY_PARAM1 = 22,
    MEDIA_AUDIO_ENTRY_G719 = 23,
    MEDIA_AUDIO_ENTRY_EXT1 = 24, /* not preset to 0xFFFF in a common set */
    MEDIA_AUDIO_ENTRY_EXT2 = 25
};

/* Video orientation words. */
#define VIDEO_E_ORIENT_NONE 0u
#define VIDEO_E_ORIENT_PORTRAIT 1u
#define VIDEO_E_ORIENT_SEASCAPE 3u
#define VIDEO_E_ORIENT_NOT_SET 0x0FFFFFFFu

/* One AAC-LD capability entry (the AAC-LD family of MPEG-4 audio). */
struct tagMEDIA_AACLD_CAP {
    uint8_t bValid;
    uint32_t uiMaxValue;       /* common: the smaller */
    uint8_t ucProfileLevel;    /* MPEG-4 audio profile and level indication */
    uint8_t ucFormatType;      /* 0 or 1: which configuration blocks apply */
    uint16_t usMinValue;       /* common: the smaller */
    uint16_t usRemoteValue;    /* common: from a matching remote entry */
    uint8_t bAudioObjectType;  /* ucAudioObjectType is given */
    uint8_t ucAudioObjectType; /* 2 AAC LC, 23 ER AAC-LD */
    uint8_t bConfig;           /* format type 0: aucConfig holds a configuration */
    uint32_t uiConfigLen;
    uint8_t aucConfig[MEDIA_AACLD_CONFIG_MAX];
    uint8_t ucMaxAudioObjects; /* format type 1: 1 on both sides */
    uint8_t ucMuxValue;        /* format type 1: common the smaller */
    uint8_t ucMuxOption1;      /* format type 1: common from the local entry */
    uint8_t ucMuxOption2;
    uint8_t bMuxConfig;
    uint32_t uiMuxConfigLen;
    uint8_t aucMuxConfig[MEDIA_AACLD_CONFIG_MAX];
    uint8_t bExtraConfig;
    uint32_t uiExtraConfigLen;
    uint8_t aucExtraConfig[MEDIA_AACLD_CONFIG_MAX];
    uint32_t uiLevelsDiffer; /* common: 1 when the two entries' profile levels differed */
    uint8_t aucReserved[8];
};

/* The parameter block of a parameterised audio capability. */
struct tagMEDIA_AUDIO_PARAM_CAP {
    uint32_t uiValue;       /* common: the smaller */
    uint16_t usId;          /* equal on both sides */
    uint16_t usValue;       /* common: the smaller */
    uint8_t ucValue;        /* common: the smaller (capability 0 only) */
    uint16_t usRemoteValue; /* common: the remote value */
};

struct tagMEDIA_G719_CAP {
    uint8_t bG719; /* exactly 1: present */
    uint8_t ucG719Mode;
    uint8_t ucBitRateMask;
    uint16_t usValue;
    uint32_t uiMaxValue;
};

struct tagMEDIA_EXT_AUDIO1_CAP {
    uint8_t bPresent;
    uint8_t aucReserved[3];
    uint16_t usSideValue;
    uint32_t uiRemoteValue;
    uint32_t uiMaxValue;
};

struct tagMEDIA_EXT_AUDIO2_CAP {
    uint8_t bPresent;
    uint8_t aucReserved[3];
    uint16_t usRemoteValue;
    uint32_t uiValueA;
    uint32_t uiValueB;
    uint16_t usMode;
    uint32_t bOption;
};

/* Audio capabilities. ucBasicFlags0 bits 0 to 7 are basic capabilities 0 to 7;
 * ucBasicFlags1: bit 0 basic capability 8, bit 1 its option, bit 2 capability 9, bit 3
 * capability 10 (the reduced form of 9), bits 4 to 6 parameterised capabilities 0 to 2, bit 7
 * the word capability. */
struct tagMEDIA_AUDIO_CAP_SET {
    uint8_t ucBasicFlags0;
    uint8_t ucBasicFlags1;
    uint8_t ucReserved1;
    uint8_t aucBasicValue[MEDIA_AUDIO_BASIC_NUM];
    uint32_t uiWordValue;
    uint8_t aucReserved2[128];
    uint8_t ucReserved3;
    uint8_t bAACLD;
    uint8_t nAAC; /* valid entries of astAACLD, at most 8 */
    struct tagMEDIA_AACLD_CAP astAACLD[MEDIA_AACLD_MAX];
    uint8_t bSlotAudio;
    uint8_t aucReserved4[7];
    uint16_t usSlotAudioValue;
    uint8_t bSlotAudioMatched;
    uint16_t ausSlotAudio[3];
    uint16_t usSlotAudioClass;
    struct tagMEDIA_AUDIO_PARAM_CAP astParamAudio[MEDIA_AUDIO_PARAM_NUM];
    struct tagMEDIA_G719_CAP stAudioG719;
    struct tagMEDIA_EXT_AUDIO1_CAP stExtAudio1;
    struct tagMEDIA_EXT_AUDIO2_CAP stExtAudio2;
    uint8_t bAudioOption1;
    uint32_t uiRemoteWord1;
    uint32_t uiLocalWord;
    uint32_t uiRemoteWord2;
    uint8_t aucReserved5[4];
    uint16_t ausEntryNumber[MEDIA_AUDIO_ENTRY_NUM];
    uint8_t aucReserved6[8];
    uint32_t uiAudioLimit; /* 0: none */
    uint32_t bAudioOption2;
    uint32_t bAudioOption3;
    uint32_t bAudioOption4;
    uint32_t auiSecurity[MEDIA_AUDIO_SEC_ROWS][MEDIA_SEC_NUM];
    uint32_t auiAuth[MEDIA_AUDIO_SEC_ROWS][MEDIA_SEC_NUM];
    uint8_t aucReserved7[4];
    uint32_t uiRemoteWord3;
};

/* H.261: ucFlags bit 0 format A, bits 1 and 2 its options, bit 3 format B, bits 4 and 5 its
 * options. */
struct tagMEDIA_H261_CAP {
    uint8_t ucFlags;
    uint8_t ucMpiA; /* minimum picture interval; larger is slower */
    uint8_t ucMpiB;
    uint32_t uiValueA;
    uint32_t uiValueB;
    uint16_t usEntryB;
    uint16_t usEntryA;
    uint8_t ucMask;
    uint32_t auiSecurity1[MEDIA_SEC_NUM];
    uint32_t auiSecurity2[MEDIA_SEC_NUM];
    uint32_t auiAuth1[MEDIA_SEC_NUM];
    uint32_t auiAuth2[MEDIA_SEC_NUM];
    uint8_t bOption1;
    uint8_t bOption2;
    uint8_t bOption3;
    uint8_t bOption4;
    uint16_t usRemoteValue;
};

/* One H.263 standard picture format; ucFlags bit 0: supported. */
struct tagMEDIA_H263_CAP {
    uint8_t ucFlags;
    uint8_t ucReserved;
    uint8_t ucMpi;
    uint32_t uiValue;
    uint16_t usEntryNumber;
    uint8_t ucMask;
    uint32_t auiSecurity[MEDIA_SEC_NUM];
    uint32_t auiAuth[MEDIA_SEC_NUM];
    uint8_t bOption1;
    uint8_t bOption2;
    uint8_t bOption3;
    uint8_t bOption4;
    uint16_t usRemoteValue;
    uint16_t usRemoteOption1;
    uint16_t usRemoteOption2;
};

/* One H.264 capability: profile, level and the custom limits of H.241. */
struct tagMEDIA_H264_CAP_DETAIL {
    uint8_t bValid;
    uint8_t ucProfile; /* profile_idc: 66 Baseline, 77 Main, 100 High, 80 */
    uint16_t usLevel;  /* 10 to 51, or the intermediate codes 211, 212, 301 */
    uint16_t usModeValue;
    uint8_t ucFrameRate; /* common: the common frame rate */
    uint32_t bCustomMaxMBPS;
    uint32_t uiCustomMaxMBPS; /* macroblocks per second */
    uint32_t bCustomMaxFS;
    uint32_t uiCustomMaxFS; /* macroblocks */
    uint8_t aucReserved[16];
    uint32_t uiMaxValue;
    uint16_t usEntryNumber;
    uint8_t ucMask;
    uint32_t auiSecurity[MEDIA_SEC_NUM];
    uint32_t auiAuth[MEDIA_SEC_NUM];
    uint8_t bOption1;
    uint8_t bOption2;
    uint8_t bOption3;
    uint8_t bOption4;
    uint8_t ucModeIndex; /* 0 to 2 into ausModeValue; 0 none */
    uint8_t ucModeIndexCopy;
    uint16_t ausModeValue[3];
};

/* One H.265 capability. */
struct tagMEDIA_H265_CAP_DETAIL {
    uint8_t bValid;
    uint8_t ucRemoteValue1;
    uint8_t ucLocalValue;
    uint8_t ucProfile; /* general_profile_idc, 1 Main */
    uint8_t ucRemoteValue2;
    uint8_t ucRemoteValue3;
    uint8_t ucRemoteValue4;
    uint16_t usLevel; /* 30 times the level, or an intermediate code; low byte read */
    uint16_t usMaxFps;
    uint32_t uiMaxValue;
    uint32_t uiMaxLumaPs; /* luma samples per picture; 0 not given */
    uint32_t uiMaxLumaSr; /* luma samples per second; 0 not given */
    uint32_t auiSecurity[MEDIA_SEC_NUM];
    uint32_t auiAuth[MEDIA_SEC_NUM];
    uint8_t bOption1;
    uint8_t bOption2;
    uint8_t bOption3;
    uint8_t bOption4;
    uint16_t usEntryNumber;
    uint8_t ucMask;
};

struct tagMEDIA_MPEG4_CAP {
    uint16_t usValid; /* exactly 1: present */
    uint16_t usMinValue;
    uint32_t uiMinValue;
    uint16_t usEntryNumber;
    uint16_t usLocalValue;
    uint8_t aucReserved[4];
};

/* MPEG video; ucFlags bit 0: present. */
struct tagMEDIA_MPEG_CAP {
    uint8_t ucFlags;
    uint32_t uiZero;
    uint32_t uiMinValue1;
    uint32_t uiMaxValue;
    uint32_t uiMinValue2;
    uint16_t usEntryNumber1;
    uint16_t usEntryNumber2;
    uint8_t aucReserved[2];
    uint16_t usRemoteValue;
};

/* Non-standard video options (H.263++ and vendor options). */
struct tagMEDIA_VIDEO_OPTION_CAP {
    uint32_t uiLocalWord;
    uint32_t uiRemoteWord;
    uint32_t bOption1;
    uint32_t bOption2;
    uint32_t bOption3;
    uint32_t bOption4;
    uint32_t bOption5;
    uint32_t uiUserInputMode; /* common: the common user-input mode */
    uint32_t bOption6;
    uint32_t bOption7;
    uint32_t bOption8;
    uint32_t bOption9;
    uint8_t aucReserved[4];
    uint32_t bOption10;
    uint32_t bOption11;
    uint32_t bTIPVideo;
    uint32_t bAnySide;
    uint32_t bTipStreamFlag;
    uint32_t bMultiPic;
    uint8_t ucAuxInPic;
    uint8_t ucLocmainInPic;
    uint32_t bOption12;
    uint32_t bOption13;
    uint32_t bOption14;
    uint8_t ucOption14Value;
};

/* One H.263 custom picture format. The pixel-aspect lists follow those of an H.245 custom
 * picture format: up to 14 codes and up to 256 width:height pairs. */
struct tagMEDIA_H263_CUSTOM_PICTURE {
    uint16_t usWidth; /* 0 ends the list */
    uint16_t usHeight;
    uint16_t usWidth2;
    uint16_t usHeight2;
    uint32_t uiLocalValue;
    uint8_t ucOption;
    uint8_t ucExtendedParType;
    uint16_t usExtendedParNum;
    uint8_t aucExtendedPar[MEDIA_CUSTOM_PAR_MAX][2];
    uint32_t uiMinValue;
    uint8_t ucMask;
    uint16_t usEntryNumber;
    uint32_t auiSecurity[MEDIA_SEC_NUM];
    uint32_t auiAuth[MEDIA_SEC_NUM];
    uint8_t bOption1;
    uint8_t bOption2;
    uint8_t bOption3;
    uint8_t bOption4;
    uint16_t usRemoteValue;
    uint16_t usRemoteOption1;
    uint16_t usRemoteOption2;
    uint32_t auiPixelAspectCode[MEDIA_CUSTOM_ASPECT_CODE_MAX];
    uint8_t ucPixelAspectType;
    uint8_t ucPixelAspectCodeNum;
};

/* Present on a side when uiValue1 and uiValue2 are both non-zero. */
struct tagMEDIA_MS_H264_UC_CAP {
    uint32_t uiValue1;
    uint32_t uiValue2;
    uint32_t uiValue3;
    uint32_t uiMaxValue;
};

struct tagMEDIA_H264_EC_ITEM {
    uint8_t bValid;
    uint32_t uiValue1;
    uint32_t uiValue2;
    uint32_t uiValue3;
    uint8_t ucDirection; /* 0 or 1 */
};

/* H.264 error concealment (redundant stream). */
struct tagMEDIA_H264_EC_CAP {
    uint8_t bValid; /* exactly 1: present */
    uint8_t ucRemoteValue;
    uint16_t usLevel;
    uint8_t ucCount0; /* direction-0 items the side handles */
    uint8_t ucCount1; /* direction-1 items the side handles */
    uint32_t uiMaxValue;
    uint8_t ucPktMode; /* packetisation mode, 1 or 2 */
    uint8_t bOption1;
    uint8_t bOption2;
    uint8_t bOption3;
    uint8_t bOption4;
    uint16_t usEntryNumber;
    struct tagMEDIA_H264_EC_ITEM astItem[MEDIA_H264_EC_ITEM_NUM];
};

/* The capabilities of one video stream (main or second video). */
struct tagMEDIA_VIDEO_CAP_SET {
    struct tagMEDIA_H261_CAP stH261;
    struct tagMEDIA_H263_CAP astH263[MEDIA_H263_FMT_NUM]; /* SQCIF, QCIF, CIF, 4CIF, 16CIF */
    struct tagMEDIA_H264_CAP_DETAIL astH264[MEDIA_H264_DETAIL_NUM];
    struct tagMEDIA_H265_CAP_DETAIL astH265[MEDIA_H265_DETAIL_NUM];
    struct tagMEDIA_MPEG4_CAP stMpeg4;
    struct tagMEDIA_MPEG_CAP stMpeg;
    struct tagMEDIA_VIDEO_OPTION_CAP stVideoOption;
    /* The list ends at the first entry whose width or height is 0. */
    struct tagMEDIA_H263_CUSTOM_PICTURE astCustomPicture[MEDIA_CUSTOM_PICTURE_NUM];
    uint8_t aucReserved1[144];
    struct tagMEDIA_MS_H264_UC_CAP stMsH264UC;
    uint32_t uiSideWord;
    uint8_t aucReserved2[4];
    uint32_t uiMatchWord;
    uint8_t aucReserved3[4];
    uint32_t uiOrientation; /* VIDEO_E_ORIENT_...; not compared for the second video */
    struct tagMEDIA_H264_EC_CAP stH264EC;
    uint32_t uiLimit;
    uint8_t aucReserved4[16];
};

/* ucFlags: bit 0 data capability 0, bit 1 data capability 1, bit 2 its option, bit 3 data
 * capability 3. */
struct tagMEDIA_DATA_CAP_SET {
    uint8_t ucFlags;
    uint8_t aucReserved1[7];
    uint32_t uiValue1;
    uint8_t aucReserved2[4];
    uint32_t auiFlags1[MEDIA_SEC_NUM];
    uint32_t auiFlags2[MEDIA_SEC_NUM];
    uint16_t usValue0;
    uint8_t aucReserved3[6];
};

/* ucFlags: bits 0, 3 and 5 capabilities both sides must have; bits 1, 2 and 4 remote-owned. */
struct tagMEDIA_USER_INPUT_CAP_SET {
    uint8_t ucFlags;
    uint32_t bOption1;
    uint32_t bOption2;
    uint32_t uiInputMode; /* two-bit mask */
    uint8_t aucReserved1[4];
    uint32_t bRemoteAny;
    uint32_t auiRemoteFlags1[MEDIA_SEC_NUM];
    uint32_t auiRemoteFlags2[MEDIA_SEC_NUM];
    uint8_t ucValue5;
    uint8_t aucReserved2[7];
};

struct tagMEDIA_GENERIC_CONTROL_CAP {
    uint8_t bH239Control;
};

/* The terminal capability set. */
struct tagMEDIA_CAP_SET {
    struct tagMEDIA_AUDIO_CAP_SET stAudio;
    struct tagMEDIA_VIDEO_CAP_SET stVideo;
    struct tagMEDIA_VIDEO_CAP_SET stSecondVideo;
    struct tagMEDIA_DATA_CAP_SET stData;
    struct tagMEDIA_USER_INPUT_CAP_SET stUserInput;
    struct tagMEDIA_GENERIC_CONTROL_CAP stH239Control;
    uint8_t aucReserved1[16991];
    uint32_t bExtFlag1;
    uint32_t bExtFlag2;
    uint8_t aucReserved2[8];
};

#if defined(__cplusplus)
#define MEDIA_CAP_ASSERT(cond) static_assert(cond, #cond)
#elif defined(__GNUC__)
/* quiet under -pedantic in C modes before C11 too */
#define MEDIA_CAP_ASSERT(cond) __extension__ _Static_assert(cond, #cond)
#else
#define MEDIA_CAP_ASSERT(cond) _Static_assert(cond, #cond)
#endif

MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_AACLD_CAP) == 440);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AACLD_CAP, aucConfig) == 24);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AACLD_CAP, aucMuxConfig) == 164);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AACLD_CAP, aucExtraConfig) == 300);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AACLD_CAP, uiLevelsDiffer) == 428);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_AUDIO_PARAM_CAP) == 12);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_G719_CAP) == 12);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_EXT_AUDIO1_CAP) == 16);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_EXT_AUDIO2_CAP) == 24);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, uiWordValue) == 16);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, nAAC) == 150);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, astAACLD) == 152);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, bSlotAudio) == 3672);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, usSlotAudioClass) == 3690);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, astParamAudio) == 3692);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, stExtAudio2) == 3756);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, bAudioOption1) == 3780);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, ausEntryNumber) == 3800);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, uiAudioLimit) == 3860);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, auiSecurity) == 3876);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, auiAuth) == 4596);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_AUDIO_CAP_SET, uiRemoteWord3) == 5320);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_AUDIO_CAP_SET) == 5324);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_H261_CAP) == 188);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H261_CAP, usRemoteValue) == 184);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_H263_CAP) == 104);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_H264_CAP_DETAIL) == 140);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H264_CAP_DETAIL, uiMaxValue) == 40);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H264_CAP_DETAIL, ausModeValue) == 134);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_H265_CAP_DETAIL) == 112);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H265_CAP_DETAIL, usLevel) == 8);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H265_CAP_DETAIL, usEntryNumber) == 108);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_MPEG4_CAP) == 16);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_MPEG_CAP) == 28);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_VIDEO_OPTION_CAP) == 96);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_OPTION_CAP, ucOption14Value) == 92);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_H263_CUSTOM_PICTURE) == 688);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H263_CUSTOM_PICTURE, uiMinValue) == 528);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H263_CUSTOM_PICTURE, auiPixelAspectCode) == 628);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H263_CUSTOM_PICTURE, ucPixelAspectCodeNum) == 685);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_MS_H264_UC_CAP) == 16);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_H264_EC_ITEM) == 20);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_H264_EC_CAP) == 220);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_H264_EC_CAP, astItem) == 20);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, astH263) == 188);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, astH264) == 708);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, astH265) == 1268);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, stMpeg4) == 1716);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, stMpeg) == 1732);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, stVideoOption) == 1760);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, astCustomPicture) == 1856);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, stMsH264UC) == 7504);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, uiOrientation) == 7536);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, stH264EC) == 7540);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_VIDEO_CAP_SET, uiLimit) == 7760);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_VIDEO_CAP_SET) == 7780);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_DATA_CAP_SET) == 104);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_USER_INPUT_CAP_SET) == 112);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_GENERIC_CONTROL_CAP) == 1);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, stVideo) == 5324);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, stSecondVideo) == 13104);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, stData) == 20884);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, stUserInput) == 20988);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, stH239Control) == 21100);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, aucReserved1) == 21101);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, bExtFlag1) == 38092);
MEDIA_CAP_ASSERT(offsetof(struct tagMEDIA_CAP_SET, bExtFlag2) == 38096);
MEDIA_CAP_ASSERT(sizeof(struct tagMEDIA_CAP_SET) == 38108);

#undef MEDIA_CAP_ASSERT

#endif
