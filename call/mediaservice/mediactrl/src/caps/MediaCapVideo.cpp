/* Video capability comparison: the main and the second video set, H.261, H.263 standard
 * formats and custom pictures, non-standard options, MPEG, MPEG-4 and orientation. H.264,
 * H.264 EC and H.265 are in their own files. */
#include <string.h>

#include "MediaCapUtil.h"
#include "media_cap.h"

namespace {

/* H.261 ucFlags bits of format A and B. */
constexpr uint8_t kH261A = 0x01;
constexpr uint8_t kH261AOptions = 0x06;
constexpr uint8_t kH261B = 0x08;
constexpr uint8_t kH261BOptions = 0x30;

template <typename T>
const T &VideoEntrySide(uint32_t bLocalFirst, const T &remote, const T &local)
{
    return bLocalFirst == 1 ? local : remote;
}

/* A remote-owned option word: taken when both sides give a non-zero value. */
void TakeRemoteOptions(uint16_t &c1, uint16_t &c2, uint16_t l1, uint16_t l2, uint16_t r1,
                       uint16_t r2)
{
    if (l1 != 0 && r1 != 0) {
        c1 = r1;
    }
    if (l2 != 0 && r2 != 0) {
        c2 = r2;
    }
}

bool SameSizes(const tagMEDIA_H263_CUSTOM_PICTURE &a, const tagMEDIA_H263_CUSTOM_PICTURE &b)
{
    return a.usWidth == b.usWidth && a.usHeight == b.usHeight && a.usWidth2 == b.usWidth2 &&
           a.usHeight2 == b.usHeight2;
}

bool EndsList(const tagMEDIA_H263_CUSTOM_PICTURE &p)
{
    return p.usWidth == 0 || p.usHeight == 0;
}

/* The pixel-aspect codes of the local entry, in order, each once per equal remote code. The
 * counts come from the host: at most 14 codes are read from each list and written. */
void IntersectAspectCodes(tagMEDIA_H263_CUSTOM_PICTURE &c, const tagMEDIA_H263_CUSTOM_PICTURE &l,
                          const tagMEDIA_H263_CUSTOM_PICTURE &r)
{
    uint32_t uiNumL = MediaCapMin<uint32_t>(l.ucPixelAspectCodeNum, MEDIA_CUSTOM_ASPECT_CODE_MAX);
    uint32_t uiNumR = MediaCapMin<uint32_t>(r.ucPixelAspectCodeNum, MEDIA_CUSTOM_ASPECT_CODE_MAX);
    c.ucPixelAspectCodeNum = static_cast<uint8_t>(uiNumL);
    if (l.ucPixelAspectType != r.ucPixelAspectType) {
        return;
    }
    c.ucPixelAspectType = l.ucPixelAspectType;
    uint32_t uiOut = 0;
    for (uint32_t i = 0; i < uiNumL && uiOut < MEDIA_CUSTOM_ASPECT_CODE_MAX; ++i) {
        uint32_t uiCode = l.auiPixelAspectCode[i];
        uint32_t uiEqual = 0;
        for (uint32_t j = 0; j < uiNumR; ++j) {
            uiEqual += r.auiPixelAspectCode[j] == uiCode ? 1 : 0;
        }
        for (uint32_t n = 0; n < uiEqual && uiOut < MEDIA_CUSTOM_ASPECT_CODE_MAX; ++n) {
            c.auiPixelAspectCode[uiOut++] = uiCode;
        }
    }
    c.ucPixelAspectCodeNum = static_cast<uint8_t>(uiOut);
}

/* The width:height pairs of the local entry, in order, each once per equal remote pair; at
 * most 256 read from each list and written. */
void IntersectExtendedPars(tagMEDIA_H263_CUSTOM_PICTURE &c, const tagMEDIA_H263_CUSTOM_PICTURE &l,
                           const tagMEDIA_H263_CUSTOM_PICTURE &r)
{
    if (l.ucExtendedParType != r.ucExtendedParType) {
        return;
    }
    c.ucExtendedParType = l.ucExtendedParType;
    uint32_t uiNumL = MediaCapMin<uint32_t>(l.usExtendedParNum, MEDIA_CUSTOM_PAR_MAX);
    uint32_t uiNumR = MediaCapMin<uint32_t>(r.usExtendedParNum, MEDIA_CUSTOM_PAR_MAX);
    /* A pair is compared as one 16-bit word, so that counting the equal remote pairs is a
     * plain loop without branches. */
    uint16_t ausRemote[MEDIA_CUSTOM_PAR_MAX];
    memcpy(ausRemote, r.aucExtendedPar, uiNumR * sizeof(uint16_t));
    uint32_t uiOut = 0;
    for (uint32_t i = 0; i < uiNumL && uiOut < MEDIA_CUSTOM_PAR_MAX; ++i) {
        uint16_t usPair;
        memcpy(&usPair, l.aucExtendedPar[i], sizeof(usPair));
        uint32_t uiEqual = 0;
        for (uint32_t j = 0; j < uiNumR; ++j) {
            uiEqual += ausRemote[j] == usPair ? 1 : 0;
        }
        for (uint32_t n = 0; n < uiEqual && uiOut < MEDIA_CUSTOM_PAR_MAX; ++n, ++uiOut) {
            memcpy(c.aucExtendedPar[uiOut], &usPair, sizeof(usPair));
        }
    }
    c.usExtendedParNum = static_cast<uint16_t>(uiOut);
}

/* One matching pair of custom pictures into a common entry. */
void FillCustomPicture(tagMEDIA_H263_CUSTOM_PICTURE &c, const tagMEDIA_H263_CUSTOM_PICTURE &l,
                       const tagMEDIA_H263_CUSTOM_PICTURE &r, uint16_t usEntryNumber)
{
    c.usWidth = l.usWidth;
    c.usHeight = l.usHeight;
    c.usWidth2 = l.usWidth2;
    c.usHeight2 = l.usHeight2;
    c.uiLocalValue = l.uiLocalValue;
    if (l.ucOption == r.ucOption) {
        c.ucOption = l.ucOption;
    }
    IntersectAspectCodes(c, l, r);
    IntersectExtendedPars(c, l, r);
    c.uiMinValue = MediaCapMin(l.uiMinValue, r.uiMinValue);
    c.usEntryNumber = usEntryNumber;
    MediaCapBothOptions4(c, r, l);
    c.ucMask = l.ucMask & r.ucMask;
    c.usRemoteValue = r.usRemoteValue;
    TakeRemoteOptions(c.usRemoteOption1, c.usRemoteOption2, l.usRemoteOption1, l.usRemoteOption2,
                      r.usRemoteOption1, r.usRemoteOption2);
}

/* uiMatchWord: kept only when both sides hold the same value. */
void CompMatchWord(tagMEDIA_VIDEO_CAP_SET &c, const tagMEDIA_VIDEO_CAP_SET &r,
                   const tagMEDIA_VIDEO_CAP_SET &l)
{
    if (l.uiMatchWord == r.uiMatchWord) {
        c.uiMatchWord = l.uiMatchWord;
    }
}

/* The TIP pair: bTIPVideo when both have it, then the stream flag when either holds exactly 1. */
void CompTip(tagMEDIA_VIDEO_OPTION_CAP &c, const tagMEDIA_VIDEO_OPTION_CAP &r,
             const tagMEDIA_VIDEO_OPTION_CAP &l, bool bTip)
{
    if (!bTip) {
        c.bTIPVideo = 0;
        return;
    }
    c.bTIPVideo = 1;
    c.bTipStreamFlag = (l.bTipStreamFlag == 1 || r.bTipStreamFlag == 1) ? 1 : 0;
}

void CompOption14(tagMEDIA_VIDEO_OPTION_CAP &c, const tagMEDIA_VIDEO_OPTION_CAP &r,
                  const tagMEDIA_VIDEO_OPTION_CAP &l)
{
    if (l.bOption14 != 0 && r.bOption14 != 0) {
        c.bOption14 = 1;
        c.ucOption14Value = r.ucOption14Value;
    } else {
        c.bOption14 = 0;
    }
}

}  // namespace

void MEDIADoCompMsH264UCCap(tagMEDIA_MS_H264_UC_CAP *pCommonMsH264UCCap,
                            const tagMEDIA_MS_H264_UC_CAP *pRemoteMsH264UCCap,
                            const tagMEDIA_MS_H264_UC_CAP *pLocalMsH264UCCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteMsH264UCCap);
    MEDIA_CAP_RETURN_IF_NULL(pLocalMsH264UCCap);
    MEDIA_CAP_RETURN_IF_NULL(pCommonMsH264UCCap);
    const tagMEDIA_MS_H264_UC_CAP &l = *pLocalMsH264UCCap;
    const tagMEDIA_MS_H264_UC_CAP &r = *pRemoteMsH264UCCap;
    if (l.uiValue1 == 0 || l.uiValue2 == 0 || r.uiValue1 == 0 || r.uiValue2 == 0) {
        return;
    }
    pCommonMsH264UCCap->uiValue1 = r.uiValue1;
    pCommonMsH264UCCap->uiValue2 = r.uiValue2;
    pCommonMsH264UCCap->uiValue3 = r.uiValue3;
    pCommonMsH264UCCap->uiMaxValue = MediaCapMin(l.uiMaxValue, r.uiMaxValue);
}

uint32_t MEDIADoCompH261CapSet(uint32_t bLocalFirst, tagMEDIA_H261_CAP *pCommonH261Cap,
                               const tagMEDIA_H261_CAP *pRemoteH261Cap,
                               const tagMEDIA_H261_CAP *pLocalH261Cap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteH261Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalH261Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonH261Cap, 1);
    tagMEDIA_H261_CAP &c = *pCommonH261Cap;
    const tagMEDIA_H261_CAP &r = *pRemoteH261Cap;
    const tagMEDIA_H261_CAP &l = *pLocalH261Cap;
    const tagMEDIA_H261_CAP &side = VideoEntrySide(bLocalFirst, r, l);

    if ((l.ucFlags & r.ucFlags & kH261A) != 0) {
        c.ucFlags = static_cast<uint8_t>((c.ucFlags & ~(kH261A | kH261AOptions)) | kH261A |
                                         (l.ucFlags & kH261AOptions));
        c.usEntryA = side.usEntryA;
        c.ucMask = l.ucMask & r.ucMask;
        c.ucMpiA = MediaCapMax(l.ucMpiA, r.ucMpiA);
        c.uiValueA = MediaCapMin(l.uiValueA, r.uiValueA);
    } else {
        c.ucFlags &= static_cast<uint8_t>(~kH261A);
    }
    if ((l.ucFlags & r.ucFlags & kH261B) != 0) {
        c.ucFlags = static_cast<uint8_t>((c.ucFlags & ~(kH261B | kH261BOptions)) | kH261B |
                                         (l.ucFlags & kH261BOptions));
        c.usEntryB = side.usEntryB;
        c.ucMask = l.ucMask & r.ucMask;
        c.ucMpiB = MediaCapMax(l.ucMpiB, r.ucMpiB);
        c.uiValueB = MediaCapMin(l.uiValueB, r.uiValueB);
    } else {
        c.ucFlags &= static_cast<uint8_t>(~kH261B);
    }
    MediaCapBothOptions4(c, r, l);
    c.usRemoteValue = r.usRemoteValue;
    return 0;
}

uint32_t MEDIADoCompH263CapSet(uint32_t bLocalFirst, tagMEDIA_H263_CAP *pCommonH263Cap,
                               const tagMEDIA_H263_CAP *pRemoteH263Cap,
                               const tagMEDIA_H263_CAP *pLocalH263Cap)
{
    MEDIA_CAP_RETURN_IF_NULL(pCommonH263Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pRemoteH263Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalH263Cap, 1);
    for (int k = 0; k < MEDIA_H263_FMT_NUM; ++k) {
        tagMEDIA_H263_CAP &c = pCommonH263Cap[k];
        const tagMEDIA_H263_CAP &r = pRemoteH263Cap[k];
        const tagMEDIA_H263_CAP &l = pLocalH263Cap[k];
        if ((l.ucFlags & r.ucFlags & 1) == 0) {
            c.ucFlags &= static_cast<uint8_t>(~1u);
            continue;
        }
        c.ucFlags |= 1;
        c.usEntryNumber = VideoEntrySide(bLocalFirst, r, l).usEntryNumber;
        c.ucMpi = MediaCapMax(l.ucMpi, r.ucMpi);
        c.uiValue = MediaCapMin(l.uiValue, r.uiValue);
        MediaCapBothOptions4(c, r, l);
        c.ucMask = l.ucMask & r.ucMask;
        c.usRemoteValue = r.usRemoteValue;
        TakeRemoteOptions(c.usRemoteOption1, c.usRemoteOption2, l.usRemoteOption1,
                          l.usRemoteOption2, r.usRemoteOption1, r.usRemoteOption2);
    }
    return 0;
}

uint32_t MEDIADoCompH263CustomPictureCapSet(
    uint32_t bLocalFirst, tagMEDIA_H263_CUSTOM_PICTURE *pCommonCustomPictureCap,
    const tagMEDIA_H263_CUSTOM_PICTURE *pRemoteCustomPictureCap,
    const tagMEDIA_H263_CUSTOM_PICTURE *pLocalCustomPictureCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteCustomPictureCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalCustomPictureCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonCustomPictureCap, 1);
    bool bLocalOuter = bLocalFirst == 1;
    const tagMEDIA_H263_CUSTOM_PICTURE *pOuter =
        bLocalOuter ? pLocalCustomPictureCap : pRemoteCustomPictureCap;
    const tagMEDIA_H263_CUSTOM_PICTURE *pInner =
        bLocalOuter ? pRemoteCustomPictureCap : pLocalCustomPictureCap;
    /* Duplicate entries can match more often than the common list holds: it stops at eight. */
    uint32_t uiCommon = 0;
    for (uint32_t o = 0; o < MEDIA_CUSTOM_PICTURE_NUM && !EndsList(pOuter[o]); ++o) {
        for (uint32_t i = 0; i < MEDIA_CUSTOM_PICTURE_NUM && !EndsList(pInner[i]); ++i) {
            if (!SameSizes(pOuter[o], pInner[i])) {
                continue;
            }
            if (uiCommon == MEDIA_CUSTOM_PICTURE_NUM) {
                return 0;
            }
            const tagMEDIA_H263_CUSTOM_PICTURE &l = bLocalOuter ? pOuter[o] : pInner[i];
            const tagMEDIA_H263_CUSTOM_PICTURE &r = bLocalOuter ? pInner[i] : pOuter[o];
            FillCustomPicture(pCommonCustomPictureCap[uiCommon++], l, r, pOuter[o].usEntryNumber);
        }
    }
    return 0;
}

uint32_t MEDIADoCompNsVideoCapSet(tagMEDIA_VIDEO_OPTION_CAP *pCommonVideoOptionCap,
                                  const tagMEDIA_VIDEO_OPTION_CAP *pRemoteVideoOptionCap,
                                  const tagMEDIA_VIDEO_OPTION_CAP *pLocalVideoOptionCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteVideoOptionCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalVideoOptionCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonVideoOptionCap, 1);
    tagMEDIA_VIDEO_OPTION_CAP &c = *pCommonVideoOptionCap;
    const tagMEDIA_VIDEO_OPTION_CAP &r = *pRemoteVideoOptionCap;
    const tagMEDIA_VIDEO_OPTION_CAP &l = *pLocalVideoOptionCap;

    uint32_t tagMEDIA_VIDEO_OPTION_CAP::*const apOptions[] = {
        &tagMEDIA_VIDEO_OPTION_CAP::bOption1,  &tagMEDIA_VIDEO_OPTION_CAP::bOption2,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption3,  &tagMEDIA_VIDEO_OPTION_CAP::bOption4,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption5,  &tagMEDIA_VIDEO_OPTION_CAP::bOption6,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption7,  &tagMEDIA_VIDEO_OPTION_CAP::bOption8,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption9,  &tagMEDIA_VIDEO_OPTION_CAP::bOption10,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption11, &tagMEDIA_VIDEO_OPTION_CAP::bOption12,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption13,
    };
    for (auto pOption : apOptions) {
        c.*pOption = MediaCapBoth(l.*pOption, r.*pOption);
    }

    MEDIASERVICE_LOG(E_LOG_DEBUG,
                     "rem bTIPVideo[%u], loc bTIPVideo[%u], rem bTipStreamFlag[%u], loc "
                     "bTipStreamFlag[%u]",
                     r.bTIPVideo, l.bTIPVideo, r.bTipStreamFlag, l.bTipStreamFlag);
    CompTip(c, r, l, l.bTIPVideo != 0 && r.bTIPVideo != 0);
    MEDIASERVICE_LOG(E_LOG_DEBUG, "comm bTIPVideo[%u], comm bTipStreamFlag[%u]", c.bTIPVideo,
                     c.bTipStreamFlag);

    c.bAnySide = (l.bAnySide == 1 || r.bAnySide == 1) ? 1 : 0;
    if (r.bMultiPic == 1) {
        c.bMultiPic = 1;
        c.ucAuxInPic = r.ucAuxInPic;
        c.ucLocmainInPic = r.ucLocmainInPic;
    } else {
        c.bMultiPic = 0;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG,
                     "remote bMultiPic[%u], comm ucAuxInPic[%u], comm ucLocmainInPic[%u]",
                     r.bMultiPic, c.ucAuxInPic, c.ucLocmainInPic);
    CompOption14(c, r, l);
    c.uiLocalWord = l.uiLocalWord;
    c.uiRemoteWord = r.uiRemoteWord;
    return 0;
}

uint32_t MEDIADoCompMpegCapSet(tagMEDIA_MPEG_CAP *pCommonMpegCap,
                               const tagMEDIA_MPEG_CAP *pRemoteMpegCap,
                               const tagMEDIA_MPEG_CAP *pLocalMpegCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteMpegCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalMpegCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonMpegCap, 1);
    tagMEDIA_MPEG_CAP &c = *pCommonMpegCap;
    const tagMEDIA_MPEG_CAP &r = *pRemoteMpegCap;
    const tagMEDIA_MPEG_CAP &l = *pLocalMpegCap;
    c.ucFlags = l.ucFlags & r.ucFlags & 1;
    if (c.ucFlags != 0) {
        c.uiMaxValue = MediaCapMax(l.uiMaxValue, r.uiMaxValue);
        c.uiMinValue1 = MediaCapMin(l.uiMinValue1, r.uiMinValue1);
        c.uiMinValue2 = MediaCapMin(l.uiMinValue2, r.uiMinValue2);
    }
    c.uiZero = 0;
    c.usRemoteValue = r.usRemoteValue;
    return 0;
}

uint32_t MEDIADoCompMpeg4CapSet(tagMEDIA_MPEG4_CAP *pCommonMpeg4Cap,
                                const tagMEDIA_MPEG4_CAP *pRemoteMpeg4Cap,
                                const tagMEDIA_MPEG4_CAP *pLocalMpeg4Cap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteMpeg4Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalMpeg4Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonMpeg4Cap, 1);
    tagMEDIA_MPEG4_CAP &c = *pCommonMpeg4Cap;
    const tagMEDIA_MPEG4_CAP &r = *pRemoteMpeg4Cap;
    const tagMEDIA_MPEG4_CAP &l = *pLocalMpeg4Cap;
    if (!MediaCapBothOne(l.usValid, r.usValid)) {
        c.usValid = 0;
        return 0;
    }
    c.usValid = 1;
    c.usMinValue = MediaCapMin(l.usMinValue, r.usMinValue);
    c.uiMinValue = MediaCapMin(l.uiMinValue, r.uiMinValue);
    c.usLocalValue = l.usLocalValue;
    return 0;
}

uint32_t MEDIADoCompOrientLine(uint32_t *pCommonOrient, uint32_t uiRemoteOrient,
                               uint32_t uiLocalOrient)
{
    if (pCommonOrient == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pCommonOrient is [%p]", static_cast<void *>(pCommonOrient));
        return 1;
    }
    if (uiRemoteOrient == VIDEO_E_ORIENT_NOT_SET || uiLocalOrient == VIDEO_E_ORIENT_NOT_SET) {
        *pCommonOrient = VIDEO_E_ORIENT_NOT_SET;
        return 0;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "RemoteOrient:%d, LocalOrient:%d", uiRemoteOrient, uiLocalOrient);
    if (uiRemoteOrient == VIDEO_E_ORIENT_PORTRAIT && uiLocalOrient == VIDEO_E_ORIENT_PORTRAIT) {
        *pCommonOrient = VIDEO_E_ORIENT_PORTRAIT;
        MEDIASERVICE_LOG(E_LOG_INFO, "VIDEO_E_ORIENT_PORTRAIT");
    } else if (uiRemoteOrient == VIDEO_E_ORIENT_SEASCAPE &&
               uiLocalOrient == VIDEO_E_ORIENT_SEASCAPE) {
        *pCommonOrient = VIDEO_E_ORIENT_SEASCAPE;
        MEDIASERVICE_LOG(E_LOG_INFO, "VIDEO_E_ORIENT_SEASCAPE");
    } else {
        *pCommonOrient = VIDEO_E_ORIENT_NONE;
        MEDIASERVICE_LOG(E_LOG_INFO, "VIDEO_E_ORIENT_NONE");
    }
    return 0;
}

uint32_t MEDIADoCompVideoCapSet(uint32_t bLocalFirst, tagMEDIA_VIDEO_CAP_SET *pCommonVideoCapSet,
                                const tagMEDIA_VIDEO_CAP_SET *pRemoteVideoCapSet,
                                const tagMEDIA_VIDEO_CAP_SET *pLocalVideoCapSet)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteVideoCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalVideoCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonVideoCapSet, 1);
    tagMEDIA_VIDEO_CAP_SET &c = *pCommonVideoCapSet;
    const tagMEDIA_VIDEO_CAP_SET &r = *pRemoteVideoCapSet;
    const tagMEDIA_VIDEO_CAP_SET &l = *pLocalVideoCapSet;

    MEDIADoCompMsH264UCCap(&c.stMsH264UC, &r.stMsH264UC, &l.stMsH264UC);
    c.uiSideWord = bLocalFirst != 0 ? l.uiSideWord : r.uiSideWord;
    if (MEDIADoCompH261CapSet(bLocalFirst, &c.stH261, &r.stH261, &l.stH261) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp h261 cap err.");
    }
    (void)MEDIADoCompH263CapSet(bLocalFirst, c.astH263, r.astH263, l.astH263);
    CompMatchWord(c, r, l);
    if (MEDIADoCompH263CustomPictureCapSet(bLocalFirst, c.astCustomPicture, r.astCustomPicture,
                                           l.astCustomPicture) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp h263 custom picture cap err.");
    }
    if (MEDIADoCompNsVideoCapSet(&c.stVideoOption, &r.stVideoOption, &l.stVideoOption) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp h263++ and NsVideo cap err.");
    }
    if (MEDIADoCompH264CapSet(c.astH264, r.astH264, l.astH264) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp h264 cap err.");
    }
    if (MEDIADoCompH265CapSet(c.astH265, r.astH265, l.astH265) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp h265 cap err.");
    }
    if (MEDIADoCompMpegCapSet(&c.stMpeg, &r.stMpeg, &l.stMpeg) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp mpeg cap err.");
    }
    if (MEDIADoCompMpeg4CapSet(&c.stMpeg4, &r.stMpeg4, &l.stMpeg4) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp mpeg4 cap err.");
    }
    if (MEDIADoCompH264ECCapSet(&c.stH264EC, &r.stH264EC, &l.stH264EC) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp H264EC cap err.");
    }
    return 0;
}

uint32_t MEDIADoCompSecondVideoCapSet(uint32_t bLocalFirst,
                                      tagMEDIA_VIDEO_CAP_SET *pCommonSecondVideoCap,
                                      const tagMEDIA_VIDEO_CAP_SET *pRemoteSecondVideoCap,
                                      const tagMEDIA_VIDEO_CAP_SET *pLocalSecondVideoCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteSecondVideoCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalSecondVideoCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonSecondVideoCap, 1);
    tagMEDIA_VIDEO_CAP_SET &c = *pCommonSecondVideoCap;
    const tagMEDIA_VIDEO_CAP_SET &r = *pRemoteSecondVideoCap;
    const tagMEDIA_VIDEO_CAP_SET &l = *pLocalSecondVideoCap;

    MEDIADoCompMsH264UCCap(&c.stMsH264UC, &r.stMsH264UC, &l.stMsH264UC);
    c.uiSideWord = bLocalFirst != 0 ? l.uiSideWord : r.uiSideWord;
    if (MEDIADoCompH261CapSet(bLocalFirst, &c.stH261, &r.stH261, &l.stH261) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[Second video] Comp h261 err.");
    }
    if (MEDIADoCompH263CapSet(bLocalFirst, c.astH263, r.astH263, l.astH263) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[Second video] Comp h263 err.");
    }
    if (MEDIADoCompH263CustomPictureCapSet(bLocalFirst, c.astCustomPicture, r.astCustomPicture,
                                           l.astCustomPicture) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[Second video] Comp h263 custom picture err.");
    }
    if (MEDIADoCompH264CapSet(c.astH264, r.astH264, l.astH264) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[Second video] Comp h264 err.");
    }
    if (MEDIADoCompH265CapSet(c.astH265, r.astH265, l.astH265) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "[Second video] Comp h265 err.");
    }
    CompMatchWord(c, r, l);

    /* The second video compares only a few of the video options, in place. */
    tagMEDIA_VIDEO_OPTION_CAP &co = c.stVideoOption;
    const tagMEDIA_VIDEO_OPTION_CAP &ro = r.stVideoOption;
    const tagMEDIA_VIDEO_OPTION_CAP &lo = l.stVideoOption;
    CompTip(co, ro, lo, MediaCapBothOne(lo.bTIPVideo, ro.bTIPVideo));
    uint32_t tagMEDIA_VIDEO_OPTION_CAP::*const apOptions[] = {
        &tagMEDIA_VIDEO_OPTION_CAP::bOption10, &tagMEDIA_VIDEO_OPTION_CAP::bOption1,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption2,  &tagMEDIA_VIDEO_OPTION_CAP::bOption3,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption12, &tagMEDIA_VIDEO_OPTION_CAP::bOption4,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption5,  &tagMEDIA_VIDEO_OPTION_CAP::bOption11,
        &tagMEDIA_VIDEO_OPTION_CAP::bOption13,
    };
    for (auto pOption : apOptions) {
        co.*pOption = MediaCapBoth(lo.*pOption, ro.*pOption);
    }
    CompOption14(co, ro, lo);
    return 0;
}
