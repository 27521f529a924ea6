/* H.265 capability comparison. */
#include "MediaCapUtil.h"
#include "media_cap.h"

namespace {

/* The H.265 level code of a luma picture size. */
uint8_t LevelOfLumaPs(uint32_t uiLumaPs)
{
    uint8_t ucLevel = 0;
    (void)MEDIADoGetHevcLevelValueByMaxLumaPs(uiLumaPs, &ucLevel);
    return ucLevel;
}

}  // namespace

uint32_t MEDIADoCompH265PS(uint32_t uiLocalLumaPs, uint32_t uiRemoteLumaPs, uint8_t ucLocalLevel,
                           uint8_t ucRemoteLevel, tagMEDIA_H265_CAP_DETAIL *pCommonH265Cap)
{
    MEDIA_CAP_RETURN_IF_NULL(pCommonH265Cap, 1);
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "MEDIADoCompH265PS:LevelId,local[%d],rmt[%d];hevc lps,local:[%u],rmt:[%u]",
                     ucLocalLevel, ucRemoteLevel, uiLocalLumaPs, uiRemoteLumaPs);
    uint32_t uiLumaPs = 0;
    uint8_t ucLevel = 0;
    if (uiLocalLumaPs != 0 && uiRemoteLumaPs != 0) {
        uiLumaPs = MediaCapMin(uiLocalLumaPs, uiRemoteLumaPs);
        ucLevel = LevelOfLumaPs(uiLumaPs);
    } else if (ucLocalLevel != 0 && uiRemoteLumaPs != 0) {
        ucLevel = MediaCapMin(ucLocalLevel, LevelOfLumaPs(uiRemoteLumaPs));
    } else if (ucRemoteLevel != 0 && uiLocalLumaPs != 0) {
        ucLevel = MediaCapMin(ucRemoteLevel, LevelOfLumaPs(uiLocalLumaPs));
    } else if (ucLocalLevel != 0 && ucRemoteLevel != 0) {
        ucLevel = MediaCapMin(ucLocalLevel, ucRemoteLevel);
    } else {
        MEDIASERVICE_LOG(E_LOG_INFO, "Use defuault level CC_H265_LEVEL_ID_3_1");
        ucLevel = 93;
    }
    pCommonH265Cap->usLevel = ucLevel;
    pCommonH265Cap->uiMaxLumaPs = uiLumaPs;
    MEDIASERVICE_LOG(E_LOG_INFO, "MEDIADoCompH265PS:hevc level:[%d]", ucLevel);
    return 0;
}

void MEDIADoResetGetHevcParam(const uint32_t *puiLumaPs, uint32_t *puiLumaSr,
                              const uint32_t *puiFps)
{
    MEDIA_CAP_RETURN_IF_NULL(puiLumaPs);
    MEDIA_CAP_RETURN_IF_NULL(puiLumaSr);
    MEDIA_CAP_RETURN_IF_NULL(puiFps);
    if (*puiLumaPs != 0 && *puiLumaSr == 0 && *puiFps != 0) {
        *puiLumaSr = *puiLumaPs * *puiFps;
    }
}

uint32_t MEDIADoGetHevcMaxFps(const tagMEDIA_H265_CAP_DETAIL *pstLocalHevcCap,
                              const tagMEDIA_H265_CAP_DETAIL *pstRmtHevcCap,
                              tagMEDIA_H265_CAP_DETAIL *pstCommHevcCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pstLocalHevcCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pstRmtHevcCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pstCommHevcCap, 1);
    /* Working copies: a missing sample rate is completed without touching the inputs. */
    uint32_t uiPsL = pstLocalHevcCap->uiMaxLumaPs, uiSrL = pstLocalHevcCap->uiMaxLumaSr;
    uint32_t uiFpsL = pstLocalHevcCap->usMaxFps;
    uint32_t uiPsR = pstRmtHevcCap->uiMaxLumaPs, uiSrR = pstRmtHevcCap->uiMaxLumaSr;
    uint32_t uiFpsR = pstRmtHevcCap->usMaxFps;
    MEDIADoResetGetHevcParam(&uiPsL, &uiSrL, &uiFpsL);
    MEDIADoResetGetHevcParam(&uiPsR, &uiSrR, &uiFpsR);

    uint32_t uiFps = 0;
    if (uiPsL == 0 || uiSrL == 0 || uiPsR == 0 || uiSrR == 0) {
        uiFps = (uiFpsL != 0 && uiFpsR != 0) ? MediaCapMin(uiFpsL, uiFpsR) : 30;
    } else {
        uiFps = MediaCapMin(uiSrL, uiSrR) / MediaCapMin(uiPsL, uiPsR);
    }
    uiFps &= 0xFF;
    MEDIASERVICE_LOG(E_LOG_INFO, "max fps:%u", uiFps);
    pstCommHevcCap->usMaxFps = static_cast<uint16_t>(uiFps);
    return 0;
}

uint32_t MEDIADoCompH265CapSet(tagMEDIA_H265_CAP_DETAIL *pCommonH265Cap,
                               const tagMEDIA_H265_CAP_DETAIL *pRemoteH265Cap,
                               const tagMEDIA_H265_CAP_DETAIL *pLocalH265Cap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteH265Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalH265Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonH265Cap, 1);
    tagMEDIA_H265_CAP_DETAIL &c = pCommonH265Cap[0];
    /* Every matching pair writes the first common detail: the last pair decides. */
    for (uint32_t ri = 0; ri < MEDIA_H265_DETAIL_NUM; ++ri) {
        const tagMEDIA_H265_CAP_DETAIL &r = pRemoteH265Cap[ri];
        for (uint32_t li = 0; li < MEDIA_H265_DETAIL_NUM; ++li) {
            const tagMEDIA_H265_CAP_DETAIL &l = pLocalH265Cap[li];
            if (!MediaCapBothOne(l.bValid, r.bValid) || l.ucProfile != r.ucProfile) {
                continue;
            }
            c.bValid = 1;
            c.ucProfile = l.ucProfile;
            c.ucLocalValue = l.ucLocalValue;
            c.usEntryNumber = l.usEntryNumber;
            /* Only the low byte of a level word is a level code. */
            (void)MEDIADoCompH265PS(l.uiMaxLumaPs, r.uiMaxLumaPs, static_cast<uint8_t>(l.usLevel),
                                    static_cast<uint8_t>(r.usLevel), &c);
            c.uiMaxValue = MediaCapMin(l.uiMaxValue, r.uiMaxValue);
            (void)MEDIADoGetHevcMaxFps(&l, &r, &c);
            c.uiMaxLumaSr = c.uiMaxLumaPs * c.usMaxFps;
            c.ucRemoteValue1 = r.ucRemoteValue1;
            c.ucRemoteValue2 = r.ucRemoteValue2;
            c.ucRemoteValue3 = r.ucRemoteValue3;
            c.ucRemoteValue4 = r.ucRemoteValue4;
            MediaCapBothOptions4(c, r, l);
            c.ucMask = l.ucMask & r.ucMask;
        }
    }
    return 0;
}
