/* H.264 and H.264 error-concealment capability comparison. */
#include "MediaCapUtil.h"
#include "media_calc.h"
#include "media_cap.h"

namespace {

/* The frame rate that a MaxMBPS and a MaxFS allow, rounded. */
uint8_t RateOf(uint32_t uiMaxMBPS, uint32_t uiMaxFS)
{
    return static_cast<uint8_t>(MEDIA_CalcH264FrameRate(uiMaxMBPS, uiMaxFS));
}

/* One remote and one local detail of the same profile into a common detail. */
void CompH264Detail(tagMEDIA_H264_CAP_DETAIL &c, const tagMEDIA_H264_CAP_DETAIL &r,
                    const tagMEDIA_H264_CAP_DETAIL &l)
{
    c.bValid = 1;
    c.ucProfile = l.ucProfile;
    c.uiMaxValue = MediaCapMin(l.uiMaxValue, r.uiMaxValue);
    c.usEntryNumber = l.usEntryNumber;

    /* Effective levels: each raised to what its own custom MaxFS needs. */
    uint16_t usLevelL = MEDIADoGetH264LevelByParam(l.usLevel, l.bCustomMaxFS, l.uiCustomMaxFS);
    uint16_t usLevelR = MEDIADoGetH264LevelByParam(r.usLevel, r.bCustomMaxFS, r.uiCustomMaxFS);

    uint32_t uiFSR = 0;
    uint8_t ucRateR = 0;
    if (r.uiCustomMaxFS != 0 && r.uiCustomMaxMBPS != 0 && r.bCustomMaxFS != 0 &&
        r.bCustomMaxMBPS != 0) {
        uiFSR = r.uiCustomMaxFS;
        ucRateR = RateOf(r.uiCustomMaxMBPS, r.uiCustomMaxFS);
    } else {
        uint32_t uiMBPS = 0;
        MediaGetH264ParamByLevel(usLevelR, &uiMBPS, &uiFSR);
        ucRateR = RateOf(uiMBPS, uiFSR);
    }
    uint8_t ucRateL = RateOf(l.uiCustomMaxMBPS, l.uiCustomMaxFS);

    c.ucFrameRate = MediaCmpH264FrameRate(usLevelR, ucRateR, usLevelL, ucRateL);
    if (c.ucFrameRate == 0) {
        c.ucFrameRate = 30;
    }
    c.usLevel = MEDIADoCompH264Level(usLevelL, usLevelR) != 0 ? usLevelL : usLevelR;

    uint32_t uiFS = MediaCapMin(uiFSR, l.uiCustomMaxFS);
    c.bCustomMaxFS = MediaCapBoth(l.bCustomMaxFS, r.bCustomMaxFS);
    if (c.bCustomMaxFS != 0) {
        c.uiCustomMaxFS = uiFS;
    }
    c.bCustomMaxMBPS = MediaCapBoth(l.bCustomMaxMBPS, r.bCustomMaxMBPS);
    if (c.bCustomMaxMBPS != 0) {
        c.uiCustomMaxMBPS = c.ucFrameRate * uiFS;
    }

    MediaCapBothOptions4(c, r, l);
    c.ucMask = l.ucMask & r.ucMask;

    c.usModeValue = r.usModeValue;
    if (l.ucModeIndex <= 2 && r.ausModeValue[l.ucModeIndex] != 0) {
        c.usModeValue = r.ausModeValue[l.ucModeIndex];
    }
    for (int i = 0; i < 3; ++i) {
        c.ausModeValue[i] = r.ausModeValue[i];
    }
    c.ucModeIndex = (l.ucModeIndex != 0 && r.ucModeIndex != 0) ? l.ucModeIndex : 0;
    c.ucModeIndexCopy = c.ucModeIndex;
}

}  // namespace

uint32_t MEDIADoCompH264CapSet(tagMEDIA_H264_CAP_DETAIL *pCommonH264Cap,
                               const tagMEDIA_H264_CAP_DETAIL *pRemoteH264Cap,
                               const tagMEDIA_H264_CAP_DETAIL *pLocalH264Cap)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteH264Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalH264Cap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonH264Cap, 1);

    uint32_t uiCommon = 0;
    for (uint32_t r = 0; r < MEDIA_H264_DETAIL_NUM && uiCommon < MEDIA_H264_DETAIL_NUM; ++r) {
        const tagMEDIA_H264_CAP_DETAIL &remote = pRemoteH264Cap[r];
        if (remote.bValid != 1) {
            continue;
        }
        /* The first local detail of the profile answers every remote detail of it. */
        for (uint32_t l = 0; l < MEDIA_H264_DETAIL_NUM; ++l) {
            const tagMEDIA_H264_CAP_DETAIL &local = pLocalH264Cap[l];
            if (local.bValid == 1 && local.ucProfile == remote.ucProfile) {
                CompH264Detail(pCommonH264Cap[uiCommon++], remote, local);
                break;
            }
        }
    }
    return 0;
}

uint32_t MEDIADoCompH264ECCapSet(tagMEDIA_H264_EC_CAP *pCommonH264ECCap,
                                 const tagMEDIA_H264_EC_CAP *pRemoteH264ECCap,
                                 const tagMEDIA_H264_EC_CAP *pLocalH264ECCap)
{
    MEDIA_CAP_RETURN_IF_NULL(pCommonH264ECCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pRemoteH264ECCap, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalH264ECCap, 1);
    tagMEDIA_H264_EC_CAP &c = *pCommonH264ECCap;
    const tagMEDIA_H264_EC_CAP &r = *pRemoteH264ECCap;
    const tagMEDIA_H264_EC_CAP &l = *pLocalH264ECCap;

    c.bValid = 0;
    if (!MediaCapBothOne(l.bValid, r.bValid)) {
        return 0;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "local PktMode:%d, remote ucPktMode:%d", l.ucPktMode, r.ucPktMode);
    /* Packet mode 2 needs 2 on the other side; any other local mode needs a remote 1. */
    if (r.ucPktMode != (l.ucPktMode == 2 ? 2 : 1)) {
        return 0;
    }
    c.ucPktMode = r.ucPktMode;
    c.bValid = 1;
    c.ucRemoteValue = r.ucRemoteValue;
    MediaCapBothOptions4(c, r, l);
    c.uiMaxValue = MediaCapMin(l.uiMaxValue, r.uiMaxValue);
    c.usLevel = MEDIADoCompH264Level(l.usLevel, r.usLevel) != 0 ? l.usLevel : r.usLevel;

    /* What one side sends in one direction the other receives in the other. */
    c.ucCount0 = MediaCapMin(l.ucCount0, r.ucCount1);
    c.ucCount1 = MediaCapMin(r.ucCount0, l.ucCount1);

    uint32_t uiTo1 = 0; /* remote direction-0 items copied as direction 1 */
    uint32_t uiTo0 = 0; /* remote direction-1 items copied as direction 0 */
    for (uint32_t i = 0; i < MEDIA_H264_EC_ITEM_NUM; ++i) {
        const tagMEDIA_H264_EC_ITEM &item = r.astItem[i];
        if (item.bValid != 1) {
            continue;
        }
        uint8_t ucDirection = 0;
        if (item.ucDirection == 0 && uiTo1 < c.ucCount1) {
            ++uiTo1;
            ucDirection = 1;
        } else if (item.ucDirection == 1 && uiTo0 < c.ucCount0) {
            ++uiTo0;
            ucDirection = 0;
        } else {
            continue;
        }
        tagMEDIA_H264_EC_ITEM &copy = c.astItem[i];
        copy.bValid = 1;
        copy.uiValue1 = item.uiValue1;
        copy.uiValue2 = item.uiValue2;
        copy.uiValue3 = item.uiValue3;
        copy.ucDirection = ucDirection;
        if (c.ucPktMode == 2 && uiTo1 != 0 && uiTo0 != 0) {
            break;
        }
    }
    return 0;
}
