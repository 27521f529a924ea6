/* Control, data, user input and security comparison. */
#include "MediaCapUtil.h"
#include "media_cap.h"

namespace {

/* Data capability bits of tagMEDIA_DATA_CAP_SET.ucFlags. */
constexpr uint8_t kData0 = 0x01;
constexpr uint8_t kData1 = 0x02;
constexpr uint8_t kData1Option = 0x04;
constexpr uint8_t kData3 = 0x08;

/* User input bits of tagMEDIA_USER_INPUT_CAP_SET.ucFlags. */
constexpr uint8_t kInputBoth = 0x09;   /* bits 0 and 3: both sides must have them */
constexpr uint8_t kInputRemote = 0x16; /* bits 1, 2 and 4: the remote set's */
constexpr uint8_t kInput5 = 0x20;

/* Element-wise "both non-zero" of two security rows. */
void BothRow(uint32_t *pCommon, const uint32_t *pRemote, const uint32_t *pLocal, int iNum)
{
    for (int k = 0; k < iNum; ++k) {
        pCommon[k] = MediaCapBoth(pLocal[k], pRemote[k]);
    }
}

/* The 18 security (or authentication) rows of an audio set. */
using AudioRows = uint32_t (tagMEDIA_AUDIO_CAP_SET::*)[MEDIA_AUDIO_SEC_ROWS][MEDIA_SEC_NUM];

void CompAudioRows(AudioRows rows, tagMEDIA_AUDIO_CAP_SET &c, const tagMEDIA_AUDIO_CAP_SET &r,
                   const tagMEDIA_AUDIO_CAP_SET &l)
{
    for (int i = 0; i < MEDIA_AUDIO_SEC_ROWS; ++i) {
        BothRow((c.*rows)[i], (r.*rows)[i], (l.*rows)[i], MEDIA_SEC_NUM);
    }
}

/* The security (or authentication) rows of one video set, selected by member pointers:
 * position k of every capability is 1 in the common set when both sides set it. */
struct VideoRows {
    uint32_t (tagMEDIA_H261_CAP::*h261First)[MEDIA_SEC_NUM];
    uint32_t (tagMEDIA_H261_CAP::*h261Second)[MEDIA_SEC_NUM];
    uint32_t (tagMEDIA_H263_CAP::*h263)[MEDIA_SEC_NUM];
    uint32_t (tagMEDIA_H263_CUSTOM_PICTURE::*custom)[MEDIA_SEC_NUM];
    uint32_t (tagMEDIA_H264_CAP_DETAIL::*h264)[MEDIA_SEC_NUM];
    uint32_t (tagMEDIA_H265_CAP_DETAIL::*h265)[MEDIA_SEC_NUM];
};

constexpr VideoRows kSecurityRows = {
    &tagMEDIA_H261_CAP::auiSecurity1,       &tagMEDIA_H261_CAP::auiSecurity2,
    &tagMEDIA_H263_CAP::auiSecurity,        &tagMEDIA_H263_CUSTOM_PICTURE::auiSecurity,
    &tagMEDIA_H264_CAP_DETAIL::auiSecurity, &tagMEDIA_H265_CAP_DETAIL::auiSecurity,
};
constexpr VideoRows kAuthRows = {
    &tagMEDIA_H261_CAP::auiAuth1,       &tagMEDIA_H261_CAP::auiAuth2,
    &tagMEDIA_H263_CAP::auiAuth,        &tagMEDIA_H263_CUSTOM_PICTURE::auiAuth,
    &tagMEDIA_H264_CAP_DETAIL::auiAuth, &tagMEDIA_H265_CAP_DETAIL::auiAuth,
};

/* The first custom picture of a list with this width and height, or null. */
const tagMEDIA_H263_CUSTOM_PICTURE *FindCustom(const tagMEDIA_H263_CUSTOM_PICTURE *pList,
                                               uint16_t usWidth, uint16_t usHeight)
{
    for (int i = 0; i < MEDIA_CUSTOM_PICTURE_NUM; ++i) {
        if (pList[i].usWidth == usWidth && pList[i].usHeight == usHeight) {
            return &pList[i];
        }
    }
    return nullptr;
}

void CompVideoRows(const VideoRows &rows, tagMEDIA_VIDEO_CAP_SET &c,
                   const tagMEDIA_VIDEO_CAP_SET &r, const tagMEDIA_VIDEO_CAP_SET &l)
{
    BothRow(c.stH261.*rows.h261Second, r.stH261.*rows.h261Second, l.stH261.*rows.h261Second,
            MEDIA_SEC_NUM);
    BothRow(c.stH261.*rows.h261First, r.stH261.*rows.h261First, l.stH261.*rows.h261First,
            MEDIA_SEC_NUM);
    for (int f = 0; f < MEDIA_H263_FMT_NUM; ++f) {
        BothRow(c.astH263[f].*rows.h263, r.astH263[f].*rows.h263, l.astH263[f].*rows.h263,
                MEDIA_SEC_NUM);
    }
    /* Custom pictures: paired by size with the first local and remote entry of that size; a
     * position is set when both hold exactly 1 and never cleared here. */
    for (tagMEDIA_H263_CUSTOM_PICTURE &cp : c.astCustomPicture) {
        if (cp.usWidth == 0) {
            continue;
        }
        const tagMEDIA_H263_CUSTOM_PICTURE *pl =
            FindCustom(l.astCustomPicture, cp.usWidth, cp.usHeight);
        const tagMEDIA_H263_CUSTOM_PICTURE *pr =
            FindCustom(r.astCustomPicture, cp.usWidth, cp.usHeight);
        if (pl == nullptr || pr == nullptr) {
            continue;
        }
        for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
            if (MediaCapBothOne((pl->*rows.custom)[k], (pr->*rows.custom)[k])) {
                (cp.*rows.custom)[k] = 1;
            }
        }
    }
    /* H.264: details paired by their place in the arrays, not by profile. */
    for (int j = 0; j < MEDIA_H264_DETAIL_NUM; ++j) {
        for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
            if (MediaCapBothOne((l.astH264[j].*rows.h264)[k], (r.astH264[j].*rows.h264)[k])) {
                (c.astH264[j].*rows.h264)[k] = 1;
            }
        }
    }
    /* H.265: a position set in any pair of details by place goes to all four common details. */
    for (int j = 0; j < MEDIA_H265_DETAIL_NUM; ++j) {
        for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
            if (MediaCapBothOne((l.astH265[j].*rows.h265)[k], (r.astH265[j].*rows.h265)[k])) {
                for (tagMEDIA_H265_CAP_DETAIL &cd : c.astH265) {
                    (cd.*rows.h265)[k] = 1;
                }
            }
        }
    }
}

}  // namespace

uint32_t MEDIADoCompH239ControlCapSet(tagMEDIA_GENERIC_CONTROL_CAP *pCommonGenericControlCap,
                                      const tagMEDIA_GENERIC_CONTROL_CAP *pLocalGenericControlCap,
                                      const tagMEDIA_GENERIC_CONTROL_CAP *pRemoteGenericControlCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteGenericControlCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalGenericControlCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonGenericControlCap, 1);
    pCommonGenericControlCap->bH239Control =
        MediaCapBoth(pLocalGenericControlCap->bH239Control, pRemoteGenericControlCap->bH239Control);
    return 0;
}

uint32_t MEDIADoCompDataCapSet(tagMEDIA_DATA_CAP_SET *pCommonDataCap,
                               const tagMEDIA_DATA_CAP_SET *pRemoteDataCap,
                               const tagMEDIA_DATA_CAP_SET *pLocalDataCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteDataCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalDataCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonDataCap, 1);
    tagMEDIA_DATA_CAP_SET &c = *pCommonDataCap;
    const tagMEDIA_DATA_CAP_SET &r = *pRemoteDataCap;
    const tagMEDIA_DATA_CAP_SET &l = *pLocalDataCap;
    uint8_t ucBoth = l.ucFlags & r.ucFlags;
    uint8_t ucFlags = c.ucFlags & static_cast<uint8_t>(~(kData0 | kData1 | kData1Option | kData3));
    ucFlags |= ucBoth & kData3;
    if ((ucBoth & kData0) != 0) {
        ucFlags |= kData0;
        c.usValue0 = r.usValue0;
    }
    if ((ucBoth & kData1) != 0) {
        ucFlags |= kData1 | (l.ucFlags & kData1Option);
        c.uiValue1 = l.uiValue1;
    }
    c.ucFlags = ucFlags;
    return 0;
}

uint32_t MEDIADoCompUserInputCapSet(tagMEDIA_USER_INPUT_CAP_SET *pCommonUserInputCap,
                                    const tagMEDIA_USER_INPUT_CAP_SET *pRemoteUserInputCap,
                                    const tagMEDIA_USER_INPUT_CAP_SET *pLocalUserInputCap,
                                    tagMEDIA_VIDEO_OPTION_CAP *pCommonVideoOptionCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pCommonVideoOptionCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pRemoteUserInputCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalUserInputCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonUserInputCap, 1);
    tagMEDIA_USER_INPUT_CAP_SET &c = *pCommonUserInputCap;
    const tagMEDIA_USER_INPUT_CAP_SET &r = *pRemoteUserInputCap;
    const tagMEDIA_USER_INPUT_CAP_SET &l = *pLocalUserInputCap;

    /* A two-bit mask: a common value outside 1 to 3 means no common mode. */
    uint32_t uiMode = (l.uiInputMode & r.uiInputMode) & 0xFF;
    if (uiMode > 3) {
        uiMode = 0;
    }
    c.uiInputMode = uiMode;
    pCommonVideoOptionCap->uiUserInputMode = uiMode;
    c.bOption1 = MediaCapBoth(l.bOption1, r.bOption1);
    c.bOption2 = MediaCapBoth(l.bOption2, r.bOption2);

    uint8_t ucBoth = l.ucFlags & r.ucFlags;
    uint8_t ucFlags = static_cast<uint8_t>((c.ucFlags & ~(kInputBoth | kInputRemote | kInput5)) |
                                           (ucBoth & kInputBoth) | (r.ucFlags & kInputRemote));
    if ((ucBoth & kInput5) != 0) {
        ucFlags |= kInput5;
        c.ucValue5 = r.ucValue5;
    }
    c.ucFlags = ucFlags;
    return 0;
}

void MEDIADoComAudioSecCapSet(tagMEDIA_AUDIO_CAP_SET *pCommonAudio,
                              const tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCap,
                              const tagMEDIA_AUDIO_CAP_SET *pLocalAudioCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pLocalAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pCommonAudio);
    CompAudioRows(&tagMEDIA_AUDIO_CAP_SET::auiSecurity, *pCommonAudio, *pRemoteAudioCap,
                  *pLocalAudioCap);
}

void MEDIADoComAudioAuthCapSet(tagMEDIA_AUDIO_CAP_SET *pCommonAudio,
                               const tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCap,
                               const tagMEDIA_AUDIO_CAP_SET *pLocalAudioCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pLocalAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pCommonAudio);
    CompAudioRows(&tagMEDIA_AUDIO_CAP_SET::auiAuth, *pCommonAudio, *pRemoteAudioCap,
                  *pLocalAudioCap);
}

void MEDIADoComVideoSecCapSet(tagMEDIA_VIDEO_CAP_SET *pCommonVideo,
                              const tagMEDIA_VIDEO_CAP_SET *pRemoteVideoCap,
                              const tagMEDIA_VIDEO_CAP_SET *pLocalVideoCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pCommonVideo);
    MEDIA_CAP_RETURN_IF_NULL(pRemoteVideoCap);
    MEDIA_CAP_RETURN_IF_NULL(pLocalVideoCap);
    CompVideoRows(kSecurityRows, *pCommonVideo, *pRemoteVideoCap, *pLocalVideoCap);
}

void MEDIADoComVideoAuthCapSet(tagMEDIA_VIDEO_CAP_SET *pCommonVideo,
                               const tagMEDIA_VIDEO_CAP_SET *pRemoteVideoCap,
                               const tagMEDIA_VIDEO_CAP_SET *pLocalVideoCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pCommonVideo);
    MEDIA_CAP_RETURN_IF_NULL(pRemoteVideoCap);
    MEDIA_CAP_RETURN_IF_NULL(pLocalVideoCap);
    CompVideoRows(kAuthRows, *pCommonVideo, *pRemoteVideoCap, *pLocalVideoCap);
}

uint32_t MEDIADoCompSecurityCapSet(tagMEDIA_CAP_SET *pCommonCapSet,
                                   const tagMEDIA_CAP_SET *pRemoteCapSet,
                                   const tagMEDIA_CAP_SET *pLocalCapSet)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonCapSet, 1);
    tagMEDIA_CAP_SET &c = *pCommonCapSet;
    const tagMEDIA_CAP_SET &r = *pRemoteCapSet;
    const tagMEDIA_CAP_SET &l = *pLocalCapSet;

    MEDIADoComAudioSecCapSet(&c.stAudio, &r.stAudio, &l.stAudio);
    MEDIADoComAudioAuthCapSet(&c.stAudio, &r.stAudio, &l.stAudio);
    MEDIADoComVideoSecCapSet(&c.stVideo, &r.stVideo, &l.stVideo);
    MEDIADoComVideoSecCapSet(&c.stSecondVideo, &r.stSecondVideo, &l.stSecondVideo);
    MEDIADoComVideoAuthCapSet(&c.stVideo, &r.stVideo, &l.stVideo);
    MEDIADoComVideoAuthCapSet(&c.stSecondVideo, &r.stSecondVideo, &l.stSecondVideo);
    BothRow(c.stData.auiFlags1, r.stData.auiFlags1, l.stData.auiFlags1, MEDIA_SEC_NUM);
    BothRow(c.stData.auiFlags2, r.stData.auiFlags2, l.stData.auiFlags2, MEDIA_SEC_NUM);

    /* The user-input rows are the remote side's: its exact 1 decides, the local value is only
     * logged. */
    tagMEDIA_USER_INPUT_CAP_SET &cu = c.stUserInput;
    const tagMEDIA_USER_INPUT_CAP_SET &ru = r.stUserInput;
    for (uint32_t k = 0; k < MEDIA_SEC_NUM; ++k) {
        MEDIASERVICE_LOG(E_LOG_INFO, "uli[%u] pLocalDataCaps[%u] pRemoteUserInputCaps[%u]", k,
                         l.stUserInput.auiRemoteFlags1[k], ru.auiRemoteFlags1[k]);
        if (ru.auiRemoteFlags1[k] == 1) {
            cu.auiRemoteFlags1[k] = 1;
            cu.bRemoteAny = 1;
        }
        if (ru.auiRemoteFlags2[k] == 1) {
            cu.auiRemoteFlags2[k] = 1;
        }
    }
    return 0;
}
