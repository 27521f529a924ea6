// The media API's capability computations: the capability negotiation's functions under their
// MEDIA_ names, arguments and results passed through unchanged (frame: bare).
#include "media_cap.h"
#include "nuv_media_api.h"

uint32_t MEDIA_CompareCapSet(uint32_t uiMode, uint32_t bLocalFirst,
                             const tagMEDIA_CAP_SET *pRemoteCapSet,
                             const tagMEDIA_CAP_SET *pLocalCapSet,
                             tagMEDIA_CAP_SET *pstCurCommonCapSet)
{
    return Media_CompCapSet(uiMode, bLocalFirst, pRemoteCapSet, pLocalCapSet, pstCurCommonCapSet);
}

uint32_t MEDIA_CompOrientLine(uint32_t *pCommonOrient, uint32_t uiRemoteOrient,
                              uint32_t uiLocalOrient)
{
    return MEDIADoCompOrientLine(pCommonOrient, uiRemoteOrient, uiLocalOrient);
}

void MEDIA_GetH264ParamByLevel(uint16_t usLevel, uint32_t *pnCustomMaxMBPS, uint32_t *pnCustomMaxFS)
{
    MediaGetH264ParamByLevel(usLevel, pnCustomMaxMBPS, pnCustomMaxFS);
}

void MEDIA_GetH265ParamByLevel(uint8_t ucLevel, uint32_t *pnLumaLps, uint32_t *pnLumaSr,
                               const uint32_t *pnLumaFps)
{
    MediaGetH265ParamByLevel(ucLevel, pnLumaLps, pnLumaSr, pnLumaFps);
}

uint32_t MEDIA_GetH265PixByLevel(uint8_t ucLevel, uint32_t *puiWidth, uint32_t *puiHeight)
{
    return MediaGetH265Pixel(ucLevel, puiWidth, puiHeight);
}

uint32_t MEDIA_GetH264PixByLevel(uint16_t usH264Level, uint32_t *puiWidth, uint32_t *puiHeight)
{
    return MEDIAGetH264MaxPixel(usH264Level, puiWidth, puiHeight);
}

uint32_t MEDIA_DoGetHevcLevelValueByMaxLumaPs(uint32_t uiMaxLumaPs, uint8_t *pucLevel)
{
    return MEDIADoGetHevcLevelValueByMaxLumaPs(uiMaxLumaPs, pucLevel);
}

void MEDIA_GetH263Pixel(uint32_t uiH263Id, uint32_t *puiWidth, uint32_t *puiHeight)
{
    MediaGetH263Pixel(uiH263Id, puiWidth, puiHeight);
}

void *MEDIA_GetVideoDetail(tagMEDIA_VIDEO_CAP_SET *pVideoCapSet, uint32_t uiVideoFormat)
{
    return MediaGetVideoDetail(pVideoCapSet, uiVideoFormat);
}

tagMEDIA_H264_CAP_DETAIL *MEDIA_GetH264DetailByProfile(tagMEDIA_VIDEO_CAP_SET *pVideoCapSet,
                                                       uint8_t ucProfile)
{
    return MediaGetH264DetailByProfile(pVideoCapSet, ucProfile);
}

uint16_t MEDIA_GetH264LevelByParam(uint16_t usLevel, uint32_t bCustomMaxFS, uint32_t uiCustomMaxFS)
{
    return MEDIADoGetH264LevelByParam(usLevel, bCustomMaxFS, uiCustomMaxFS);
}

void MEDIA_GetH264ParamByFrameRate(uint16_t usH264CustomMaxFS, uint8_t ucH264FrameRate,
                                   uint32_t *pnCustomMaxMBPS)
{
    MediaGetH264ParamByFrameRate(usH264CustomMaxFS, ucH264FrameRate, pnCustomMaxMBPS);
}

uint32_t MEDIA_GetH263CustomID(uint16_t usWidth, uint16_t usHeight, uint16_t usWidth2,
                               uint16_t usHeight2, const tagMEDIA_H263_CUSTOM_PICTURE *pOrg)
{
    return MEDIADoGetH263CustomID(usWidth, usHeight, usWidth2, usHeight2, pOrg);
}

tagMEDIA_H263_CUSTOM_PICTURE *MEDIA_H263CustomDetailById(tagMEDIA_VIDEO_CAP_SET *pVideoCapSet,
                                                         uint32_t uiH263Id)
{
    return MediaH263CustomDetailById(pVideoCapSet, uiH263Id);
}
