/* H.264, H.265 and H.263 level, profile and picture lookups. */
#include "MediaCapTables.h"
#include "MediaCapUtil.h"
#include "media_calc.h"
#include "media_cap.h"

namespace {

/* Place of an H.264 level code in the level order. */
uint32_t H264LevelRank(uint16_t usLevel)
{
    return usLevel <= 210 ? usLevel * 10u : usLevel;
}

const MediaPictureSize *FindPicture(const MediaPictureSize *pTable, size_t uiNum, uint32_t uiId)
{
    for (size_t i = 0; i < uiNum; ++i) {
        if (pTable[i].uiId == uiId) {
            return &pTable[i];
        }
    }
    return nullptr;
}

/* The H.263 standard format of an H.263 id in tagMEDIA_VIDEO_CAP_SET.astH263 (SQCIF, QCIF,
 * CIF, 4CIF, 16CIF), or -1. */
int H263FormatIndex(uint32_t uiH263Id)
{
    switch (uiH263Id) {
    case 18:
        return 0;
    case 16:
        return 1;
    case 13:
        return 2;
    case 11:
        return 3;
    case 10:
        return 4;
    default:
        return -1;
    }
}

}  // namespace

uint32_t MEDIADoCompH264Level(uint16_t usLevelA, uint16_t usLevelB)
{
    return H264LevelRank(usLevelA) < H264LevelRank(usLevelB) ? 1 : 0;
}

uint32_t MEDIAGetH264FmtByLevel(uint16_t usLevel)
{
    for (size_t i = 0; i < g_uiMediaH264FmtByLevelNum; ++i) {
        const MediaH264FmtRange &r = g_astMediaH264FmtByLevel[i];
        if (usLevel >= r.usFirst && usLevel <= r.usLast) {
            return r.uiFmtId;
        }
    }
    MEDIASERVICE_LOG(E_LOG_WARNING, "Invalid input param (Level=%d).", usLevel);
    return 4;
}

uint32_t MEDIAGetH264MaxPixel(uint16_t usH264Level, uint32_t *puiWidth, uint32_t *puiHeight)
{
    if (puiWidth == nullptr || puiHeight == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstPixel param is null!!");
        return 1;
    }
    uint32_t uiFmt = MEDIAGetH264FmtByLevel(usH264Level);
    if (uiFmt > 94) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ucH264Level param is invalid!!");
        return 1;
    }
    const MediaPictureSize *p =
        FindPicture(g_astMediaPictureFormats, g_uiMediaPictureFormatNum, uiFmt);
    if (p == nullptr) {
        return 1;
    }
    *puiWidth = p->uiWidth;
    *puiHeight = p->uiHeight;
    return 0;
}

uint8_t MediaCmpH264FrameRate(uint16_t usLevelA, uint8_t ucFrameRateA, uint16_t usLevelB,
                              uint8_t ucFrameRateB)
{
    uint32_t uiWidthA = 0, uiHeightA = 0, uiWidthB = 0, uiHeightB = 0;
    (void)MEDIAGetH264MaxPixel(usLevelA, &uiWidthA, &uiHeightA);
    (void)MEDIAGetH264MaxPixel(usLevelB, &uiWidthB, &uiHeightB);
    /* Luma samples per second; the largest picture is 1920x1080, so 255 frames fit 32 bits. */
    uint32_t uiRateA = ucFrameRateA * uiWidthA * uiHeightA;
    uint32_t uiRateB = ucFrameRateB * uiWidthB * uiHeightB;
    uint32_t uiArea = MediaCapMin(uiWidthA, uiWidthB) * MediaCapMin(uiHeightA, uiHeightB);
    /* The smaller picture can be smaller than both largest pictures (640x360 and 352x576
     * give 352x360), so the rate can pass 255: it is held at 255 rather than cut to its low
     * byte, which would turn a faster rate into a slow one. */
    return static_cast<uint8_t>(
        MediaCapMin(MEDIA_Divider(MediaCapMin(uiRateA, uiRateB), uiArea), 255u));
}

uint16_t MEDIADoGetH264LevelByParam(uint16_t usLevel, uint32_t bCustomMaxFS, uint32_t uiCustomMaxFS)
{
    if (bCustomMaxFS == 0) {
        return usLevel;
    }
    for (size_t i = 0; i < g_uiMediaH264LevelByFSNum; ++i) {
        const MediaH264LevelByFS &r = g_astMediaH264LevelByFS[i];
        if (uiCustomMaxFS >= r.uiMinFS) {
            /* Plain numbers, not the level order: an intermediate code always wins. */
            return MediaCapMax(usLevel, r.usLevel);
        }
    }
    return usLevel;
}

void MediaGetH264ParamByLevel(uint16_t usLevel, uint32_t *pnCustomMaxMBPS, uint32_t *pnCustomMaxFS)
{
    if (pnCustomMaxMBPS == nullptr || pnCustomMaxFS == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pnCustomMaxFS or pnCustomMaxMBPS is null!");
        return;
    }
    *pnCustomMaxMBPS = 0;
    *pnCustomMaxFS = 0;
    for (size_t i = 0; i < g_uiMediaH264LevelLimitNum; ++i) {
        const MediaH264LevelLimit &r = g_astMediaH264LevelLimits[i];
        if (r.usLevel == usLevel) {
            *pnCustomMaxMBPS = r.uiMaxMBPS;
            *pnCustomMaxFS = r.uiMaxFS;
            return;
        }
    }
}

void MediaGetH264ParamByFrameRate(uint16_t usH264CustomMaxFS, uint8_t ucH264FrameRate,
                                  uint32_t *pnCustomMaxMBPS)
{
    if (usH264CustomMaxFS == 0 || ucH264FrameRate == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "usH264CustomMaxFS or ucH264FrameRate is invalid!");
        return;
    }
    MEDIA_CAP_RETURN_IF_NULL(pnCustomMaxMBPS);
    if (usH264CustomMaxFS <= 70) {
        *pnCustomMaxMBPS = static_cast<uint32_t>(usH264CustomMaxFS) * ucH264FrameRate;
    }
}

void MediaGetH265ParamByLevel(uint8_t ucLevel, uint32_t *pnLumaLps, uint32_t *pnLumaSr,
                              const uint32_t *pnLumaFps)
{
    if (pnLumaLps == nullptr || pnLumaSr == nullptr || pnLumaFps == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pnLumaLps or pnLumaSr or pnLumaFps is null!");
        return;
    }
    uint32_t uiLumaPs = g_uiMediaH265DefaultLumaPs;
    for (size_t i = 0; i < g_uiMediaH265LumaPsNum; ++i) {
        if (g_astMediaH265LumaPs[i].ucLevel == ucLevel) {
            uiLumaPs = g_astMediaH265LumaPs[i].uiMaxLumaPs;
            break;
        }
    }
    *pnLumaLps = uiLumaPs;
    *pnLumaSr = uiLumaPs * *pnLumaFps;
}

uint32_t MediaGetH265Pixel(uint8_t ucLevel, uint32_t *puiWidth, uint32_t *puiHeight)
{
    MEDIA_CAP_RETURN_IF_NULL(puiWidth, 1);
    MEDIA_CAP_RETURN_IF_NULL(puiHeight, 1);
    const MediaPictureSize *p =
        FindPicture(g_astMediaH265Pictures, g_uiMediaH265PictureNum, ucLevel);
    if (p == nullptr) {
        return 1;
    }
    *puiWidth = p->uiWidth;
    *puiHeight = p->uiHeight;
    MEDIASERVICE_LOG(E_LOG_ERROR, "find h265 level=%u,pix witdh=%u,hight=%u ", ucLevel, p->uiWidth,
                     p->uiHeight);
    return 0;
}

uint32_t MEDIADoGetHevcLevelValueByMaxLumaPs(uint32_t uiMaxLumaPs, uint8_t *pucLevel)
{
    MEDIA_CAP_RETURN_IF_NULL(pucLevel, 1);
    uint8_t ucLevel = 0;
    size_t i = 0;
    while (i < g_uiMediaH265LevelByPsNum && uiMaxLumaPs >= g_astMediaH265LevelByPs[i].uiBelow) {
        ++i;
    }
    if (i < g_uiMediaH265LevelByPsNum) {
        ucLevel = g_astMediaH265LevelByPs[i].ucLevel;
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "GetLevelValueByMaxLumaPs:Luma too large![%ul]", uiMaxLumaPs);
        ucLevel = 93;
    }
    *pucLevel = ucLevel;
    MEDIASERVICE_LOG(E_LOG_INFO, "GetMcHevcLevelValueByMaxLPs:[%ul] = [%u]", uiMaxLumaPs, ucLevel);
    return 0;
}

void MediaGetH263Pixel(uint32_t uiH263Id, uint32_t *puiWidth, uint32_t *puiHeight)
{
    MEDIA_CAP_RETURN_IF_NULL(puiWidth);
    MEDIA_CAP_RETURN_IF_NULL(puiHeight);
    const MediaPictureSize *p =
        FindPicture(g_astMediaH263Pictures, g_uiMediaH263PictureNum, uiH263Id);
    if (p != nullptr) {
        *puiWidth = p->uiWidth;
        *puiHeight = p->uiHeight;
    }
}

tagMEDIA_H264_CAP_DETAIL *MediaGetH264DetailByProfile(tagMEDIA_VIDEO_CAP_SET *pVideoCapSet,
                                                      uint8_t ucProfile)
{
    MEDIA_CAP_RETURN_IF_NULL(pVideoCapSet, nullptr);
    for (tagMEDIA_H264_CAP_DETAIL &d : pVideoCapSet->astH264) {
        if (d.bValid != 0 && d.ucProfile == ucProfile) {
            return &d;
        }
    }
    return nullptr;
}

tagMEDIA_H265_CAP_DETAIL *MediaGetH265DetailByProfile(tagMEDIA_VIDEO_CAP_SET *pVideoCapSet,
                                                      uint8_t ucProfile)
{
    MEDIA_CAP_RETURN_IF_NULL(pVideoCapSet, nullptr);
    for (tagMEDIA_H265_CAP_DETAIL &d : pVideoCapSet->astH265) {
        if (d.bValid != 0 && d.ucProfile == ucProfile) {
            return &d;
        }
    }
    return nullptr;
}

uint32_t MEDIADoGetH263CustomID(uint16_t usWidth, uint16_t usHeight, uint16_t usWidth2,
                                uint16_t usHeight2, const tagMEDIA_H263_CUSTOM_PICTURE *pOrg)
{
    if (pOrg == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "params err.pOrg[%p] ", static_cast<const void *>(pOrg));
        return MEDIA_CUSTOM_PICTURE_NUM;
    }
    for (uint32_t i = 0; i < MEDIA_CUSTOM_PICTURE_NUM; ++i) {
        const tagMEDIA_H263_CUSTOM_PICTURE &p = pOrg[i];
        if (p.usWidth == 0) {
            break;
        }
        if (p.usWidth == usWidth && p.usHeight == usHeight && p.usWidth2 == usWidth2 &&
            p.usHeight2 == usHeight2) {
            return i;
        }
    }
    return MEDIA_CUSTOM_PICTURE_NUM;
}

tagMEDIA_H263_CUSTOM_PICTURE *MediaH263CustomDetailById(tagMEDIA_VIDEO_CAP_SET *pVideoCapSet,
                                                        uint32_t uiH263Id)
{
    MEDIA_CAP_RETURN_IF_NULL(pVideoCapSet, nullptr);
    const MediaPictureSize *p =
        FindPicture(g_astMediaH263Pictures, g_uiMediaH263PictureNum, uiH263Id);
    if (p == nullptr) {
        return nullptr;
    }
    for (tagMEDIA_H263_CUSTOM_PICTURE &c : pVideoCapSet->astCustomPicture) {
        if (c.usWidth == p->uiWidth && c.usHeight == p->uiHeight) {
            return &c;
        }
    }
    return nullptr;
}

void *MediaGetVideoDetail(tagMEDIA_VIDEO_CAP_SET *pVideoCapSet, uint32_t uiVideoFormat)
{
    MEDIA_CAP_RETURN_IF_NULL(pVideoCapSet, nullptr);
    static const uint8_t aucH264Profiles[] = {66, 77, 100, 80}; /* codes 1 to 4 */
    if (uiVideoFormat >= 1 && uiVideoFormat <= 4) {
        return MediaGetH264DetailByProfile(pVideoCapSet, aucH264Profiles[uiVideoFormat - 1]);
    }
    if (uiVideoFormat >= 5 && uiVideoFormat <= 9) {
        return MediaH263CustomDetailById(pVideoCapSet, uiVideoFormat);
    }
    int iFormat = H263FormatIndex(uiVideoFormat);
    if (iFormat >= 0) {
        tagMEDIA_H263_CAP &f = pVideoCapSet->astH263[iFormat];
        return (f.ucFlags & 1) != 0 ? &f : nullptr;
    }
    if (uiVideoFormat == 21) {
        return pVideoCapSet->stH264EC.bValid != 0 ? &pVideoCapSet->stH264EC : nullptr;
    }
    if (uiVideoFormat == 22) {
        return MediaGetH265DetailByProfile(pVideoCapSet, 1);
    }
    return nullptr;
}

uint8_t MEDIADoGetH263CustomNum(const tagMEDIA_H263_CUSTOM_PICTURE *pPicture, uint8_t ucCount)
{
    MEDIA_CAP_RETURN_IF_NULL(pPicture, ucCount);
    if ((pPicture->usWidth == 352 && pPicture->usHeight == 240) ||
        (pPicture->usWidth2 == 704 && pPicture->usHeight2 == 480)) {
        return static_cast<uint8_t>(ucCount + 1);
    }
    return ucCount;
}
