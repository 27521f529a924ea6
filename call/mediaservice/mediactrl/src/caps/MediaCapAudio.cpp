/* Audio capability comparison: basic and parameterised capabilities, AAC-LD, the three-slot
 * capability, G.719 and the extended capabilities. */
#include <string.h>

#include "MediaCapUtil.h"
#include "media_cap.h"
#include "nuv_safe.h"
#include "osak_mem.h"

namespace {

/* ucBasicFlags1 bits. */
constexpr uint8_t kBasic8 = 0x01;
constexpr uint8_t kBasic8Option = 0x02;
constexpr uint8_t kBasic9 = 0x04;
constexpr uint8_t kBasic10 = 0x08;
constexpr uint8_t kParam0 = 0x10; /* parameterised capability k is bit 4 + k */
constexpr uint8_t kWord = 0x80;

/* Entry numbers of parameterised capabilities 0, 1, 2. */
constexpr int kParamEntry[MEDIA_AUDIO_PARAM_NUM] = {
    MEDIA_AUDIO_ENTRY_PARAM0, MEDIA_AUDIO_ENTRY_PARAM1, MEDIA_AUDIO_ENTRY_PARAM2};

/* AAC-LD profile levels that may be combined (the common level is the smaller). */
bool IsAcceptedAACLevel(uint8_t ucLevel)
{
    static const uint8_t aucLevels[] = {23, 24, 25, 30, 31, 35, 36, 52};
    for (uint8_t l : aucLevels) {
        if (l == ucLevel) {
            return true;
        }
    }
    return false;
}

/* The audio entry side: local in mode 1 or with bLocalFirst set. */
const tagMEDIA_AUDIO_CAP_SET &AudioEntrySide(uint32_t uiMode, uint32_t bLocalFirst,
                                             const tagMEDIA_AUDIO_CAP_SET &remote,
                                             const tagMEDIA_AUDIO_CAP_SET &local)
{
    return (uiMode == 1 || bLocalFirst != 0) ? local : remote;
}

/* A configuration block of an AAC-LD entry: flag, length, bytes. Copied only when the flag is
 * exactly 1 and the length fits below uiLimit. */
void CopyAACConfig(uint8_t bFlag, uint32_t uiLen, const uint8_t *pSrc, uint32_t uiLimit,
                   uint32_t &uiDestLen, uint8_t *pDest)
{
    if (bFlag == 1 && uiLen < uiLimit) {
        uiDestLen = uiLen;
        (void)nuv_memcpy_s(pDest, MEDIA_AACLD_CONFIG_MAX, pSrc, uiLen);
    }
}

/* Basic capabilities 0 to 8, each one bit with a value and an entry number. */
bool CompBasic(tagMEDIA_AUDIO_CAP_SET &c, const tagMEDIA_AUDIO_CAP_SET &r,
               const tagMEDIA_AUDIO_CAP_SET &l, const tagMEDIA_AUDIO_CAP_SET &side)
{
    bool bCommon = false;
    c.ucBasicFlags0 = l.ucBasicFlags0 & r.ucBasicFlags0;
    for (int k = 0; k < 8; ++k) {
        if ((c.ucBasicFlags0 & (1u << k)) != 0) {
            c.aucBasicValue[k] = l.aucBasicValue[k];
            c.ausEntryNumber[k] = side.ausEntryNumber[k];
            bCommon = true;
        }
    }
    c.ucBasicFlags1 &= static_cast<uint8_t>(~(kBasic8 | kBasic8Option));
    if ((l.ucBasicFlags1 & r.ucBasicFlags1 & kBasic8) != 0) {
        c.ucBasicFlags1 |= kBasic8 | (l.ucBasicFlags1 & kBasic8Option);
        c.aucBasicValue[8] = l.aucBasicValue[8];
        c.ausEntryNumber[MEDIA_AUDIO_ENTRY_BASIC8] = side.ausEntryNumber[MEDIA_AUDIO_ENTRY_BASIC8];
        bCommon = true;
    }
    return bCommon;
}

/* Basic capability 9 and its reduced form 10: both sides with 9 give 9; each side with 9 or
 * 10 gives 10. */
bool CompBasic9And10(tagMEDIA_AUDIO_CAP_SET &c, const tagMEDIA_AUDIO_CAP_SET &r,
                     const tagMEDIA_AUDIO_CAP_SET &l, const tagMEDIA_AUDIO_CAP_SET &side)
{
    c.ucBasicFlags1 &= static_cast<uint8_t>(~(kBasic9 | kBasic10));
    if ((l.ucBasicFlags1 & r.ucBasicFlags1 & kBasic9) != 0) {
        c.ucBasicFlags1 |= kBasic9;
        c.aucBasicValue[9] = l.aucBasicValue[9];
        c.ausEntryNumber[MEDIA_AUDIO_ENTRY_BASIC9] = side.ausEntryNumber[MEDIA_AUDIO_ENTRY_BASIC9];
        return true;
    }
    if ((l.ucBasicFlags1 & (kBasic9 | kBasic10)) == 0 ||
        (r.ucBasicFlags1 & (kBasic9 | kBasic10)) == 0) {
        return false;
    }
    c.ucBasicFlags1 |= kBasic10;
    c.aucBasicValue[10] =
        (l.ucBasicFlags1 & kBasic10) != 0 ? l.aucBasicValue[10] : l.aucBasicValue[9];
    c.ausEntryNumber[MEDIA_AUDIO_ENTRY_BASIC10] =
        (side.ucBasicFlags1 & kBasic10) != 0 ? side.ausEntryNumber[MEDIA_AUDIO_ENTRY_BASIC10]
                                             : side.ausEntryNumber[MEDIA_AUDIO_ENTRY_BASIC9];
    return true;
}

/* Parameterised capabilities 0 to 2: both bits and the same identifier. */
bool CompParam(tagMEDIA_AUDIO_CAP_SET &c, const tagMEDIA_AUDIO_CAP_SET &r,
               const tagMEDIA_AUDIO_CAP_SET &l, const tagMEDIA_AUDIO_CAP_SET &side)
{
    bool bCommon = false;
    for (int k = 0; k < MEDIA_AUDIO_PARAM_NUM; ++k) {
        uint8_t ucBit = static_cast<uint8_t>(kParam0 << k);
        const tagMEDIA_AUDIO_PARAM_CAP &pl = l.astParamAudio[k];
        const tagMEDIA_AUDIO_PARAM_CAP &pr = r.astParamAudio[k];
        if ((l.ucBasicFlags1 & r.ucBasicFlags1 & ucBit) == 0 || pl.usId != pr.usId) {
            c.ucBasicFlags1 &= static_cast<uint8_t>(~ucBit);
            continue;
        }
        c.ucBasicFlags1 |= ucBit;
        tagMEDIA_AUDIO_PARAM_CAP &pc = c.astParamAudio[k];
        c.ausEntryNumber[kParamEntry[k]] = side.ausEntryNumber[kParamEntry[k]];
        pc.uiValue = MediaCapMin(pl.uiValue, pr.uiValue);
        pc.usId = pl.usId;
        pc.usValue = MediaCapMin(pl.usValue, pr.usValue);
        if (k == 0) {
            pc.ucValue = MediaCapMin(pl.ucValue, pr.ucValue);
        }
        pc.usRemoteValue = pr.usRemoteValue;
        bCommon = true;
    }
    return bCommon;
}

/* The three-slot capability: present on both sides, common only when a slot matched. */
bool CompSlot(tagMEDIA_AUDIO_CAP_SET &c, const tagMEDIA_AUDIO_CAP_SET &r,
              const tagMEDIA_AUDIO_CAP_SET &l, const tagMEDIA_AUDIO_CAP_SET &side)
{
    if (l.bSlotAudio == 0 || r.bSlotAudio == 0) {
        c.bSlotAudio = 0;
        return false;
    }
    c.bSlotAudio = 1;
    c.ausEntryNumber[MEDIA_AUDIO_ENTRY_SLOT] = side.ausEntryNumber[MEDIA_AUDIO_ENTRY_SLOT];
    c.usSlotAudioValue = MediaCapMin(l.usSlotAudioValue, r.usSlotAudioValue);
    bool bMatched = false;
    for (int k = 0; k < 3; ++k) {
        if (l.ausSlotAudio[k] != 0 && r.ausSlotAudio[k] != 0) {
            c.ausSlotAudio[k] = 1;
            c.bSlotAudioMatched = 1;
            c.usSlotAudioClass = k == 0 ? 512 : 1024;
            bMatched = true;
        }
    }
    return bMatched;
}

bool CompExtAudio1(tagMEDIA_AUDIO_CAP_SET &c, const tagMEDIA_AUDIO_CAP_SET &r,
                   const tagMEDIA_AUDIO_CAP_SET &l, const tagMEDIA_AUDIO_CAP_SET &side)
{
    tagMEDIA_EXT_AUDIO1_CAP &e = c.stExtAudio1;
    if (l.stExtAudio1.bPresent == 0 || r.stExtAudio1.bPresent == 0) {
        e.bPresent = 0;
        return false;
    }
    e.bPresent = 1;
    c.ausEntryNumber[MEDIA_AUDIO_ENTRY_EXT1] = side.ausEntryNumber[MEDIA_AUDIO_ENTRY_EXT1];
    e.uiMaxValue = MediaCapMin(l.stExtAudio1.uiMaxValue, r.stExtAudio1.uiMaxValue);
    e.uiRemoteValue = r.stExtAudio1.uiRemoteValue != 0 ? r.stExtAudio1.uiRemoteValue : 20;
    e.usSideValue = side.stExtAudio1.usSideValue;
    return true;
}

bool CompExtAudio2(uint32_t bLocalFirst, tagMEDIA_AUDIO_CAP_SET &c, const tagMEDIA_AUDIO_CAP_SET &r,
                   const tagMEDIA_AUDIO_CAP_SET &l, const tagMEDIA_AUDIO_CAP_SET &side)
{
    tagMEDIA_EXT_AUDIO2_CAP &e = c.stExtAudio2;
    const tagMEDIA_EXT_AUDIO2_CAP &el = l.stExtAudio2;
    const tagMEDIA_EXT_AUDIO2_CAP &er = r.stExtAudio2;
    if (el.bPresent == 0 || er.bPresent == 0) {
        e.bPresent = 0;
        return false;
    }
    e.bPresent = 1;
    c.ausEntryNumber[MEDIA_AUDIO_ENTRY_EXT2] = side.ausEntryNumber[MEDIA_AUDIO_ENTRY_EXT2];
    e.uiValueB = MediaCapMin(el.uiValueB, er.uiValueB);
    e.usRemoteValue = er.usRemoteValue;
    e.usMode = MediaCapBothOne(el.usMode, er.usMode) ? 1 : 0;
    e.uiValueA =
        (bLocalFirst != 0 || e.usMode == 1) ? MediaCapMin(el.uiValueA, er.uiValueA) : er.uiValueA;
    e.bOption = MediaCapBoth(el.bOption, er.bOption);
    if (e.uiValueA < 48 && e.uiValueB > 300) {
        e.uiValueB = 300;
    }
    return true;
}

/* Removes duplicates among the valid candidates: a candidate goes when an earlier valid one
 * has the same non-zero profile level, format, object type and limits. */
uint32_t DropDuplicateAAC(tagMEDIA_AACLD_CAP *pCand, uint32_t uiNum)
{
    uint32_t uiLeft = 0;
    for (uint32_t k = 0; k < uiNum; ++k) {
        tagMEDIA_AACLD_CAP &a = pCand[k];
        if (a.bValid == 0) {
            continue;
        }
        bool bDuplicate = false;
        for (uint32_t m = 0; m < k && !bDuplicate; ++m) {
            const tagMEDIA_AACLD_CAP &b = pCand[m];
            bDuplicate = b.bValid != 0 && a.ucProfileLevel != 0 &&
                         b.ucProfileLevel == a.ucProfileLevel && b.ucFormatType == a.ucFormatType &&
                         b.bAudioObjectType == a.bAudioObjectType &&
                         b.ucAudioObjectType == a.ucAudioObjectType &&
                         b.usMinValue == a.usMinValue && b.uiMaxValue == a.uiMaxValue;
        }
        if (bDuplicate) {
            a.bValid = 0; /* a scratch candidate: only valid ones are ever copied */
        } else {
            ++uiLeft;
        }
    }
    return uiLeft;
}

/* The multiplex configuration of a common format-1 entry, from the first local format-1
 * entry of the same profile level. */
void TakeLocalMuxConfig(tagMEDIA_AACLD_CAP &e, const tagMEDIA_AACLD_CAP *pLocal, uint32_t uiNumL)
{
    for (uint32_t i = 0; i < uiNumL; ++i) {
        const tagMEDIA_AACLD_CAP &l = pLocal[i];
        if (l.ucFormatType == 1 && l.ucFormatType == e.ucFormatType &&
            l.ucProfileLevel == e.ucProfileLevel) {
            e.bMuxConfig = l.bMuxConfig;
            CopyAACConfig(l.bMuxConfig, l.uiMuxConfigLen, l.aucMuxConfig, MEDIA_AACLD_CONFIG_MAX,
                          e.uiMuxConfigLen, e.aucMuxConfig);
            return;
        }
    }
    MEDIASERVICE_LOG(E_LOG_WARNING, "com cap level(%u)", e.ucProfileLevel);
}

/* usRemoteValue of a common entry: from the remote entry of the same kind with the same
 * profile level, else from the last one with a higher level. */
void TakeRemoteValue(tagMEDIA_AACLD_CAP &e, const tagMEDIA_AACLD_CAP *pRemote, uint32_t uiNumR)
{
    uint16_t usValue = 0;
    for (uint32_t j = 0; j < uiNumR; ++j) {
        const tagMEDIA_AACLD_CAP &r = pRemote[j];
        if (r.bValid != 1 || r.ucFormatType != e.ucFormatType ||
            r.bAudioObjectType != e.bAudioObjectType ||
            r.ucAudioObjectType != e.ucAudioObjectType) {
            continue;
        }
        if (r.ucProfileLevel == e.ucProfileLevel) {
            usValue = r.usRemoteValue;
            break;
        }
        if (r.ucProfileLevel > e.ucProfileLevel) {
            usValue = r.usRemoteValue;
        }
    }
    e.usRemoteValue = usValue;
}

}  // namespace

uint32_t MEDIADoCompAACLDCapInline(const tagMEDIA_AACLD_CAP *pLocalAAC,
                                   const tagMEDIA_AACLD_CAP *pRemoteAAC,
                                   tagMEDIA_AACLD_CAP *pCommonAAC, uint8_t ucIndex)
{
    MEDIA_CAP_RETURN_IF_NULL(pLocalAAC, 1);
    MEDIA_CAP_RETURN_IF_NULL(pRemoteAAC, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonAAC, 1);
    const tagMEDIA_AACLD_CAP &l = *pLocalAAC;
    const tagMEDIA_AACLD_CAP &r = *pRemoteAAC;
    tagMEDIA_AACLD_CAP &c = pCommonAAC[ucIndex];

    if (!MediaCapBothOne(l.bValid, r.bValid)) {
        return 1;
    }
    if (IsAcceptedAACLevel(l.ucProfileLevel) && IsAcceptedAACLevel(r.ucProfileLevel)) {
        c.ucProfileLevel = MediaCapMin(l.ucProfileLevel, r.ucProfileLevel);
    } else if (l.ucProfileLevel == 15 && r.ucProfileLevel == 15) {
        c.ucProfileLevel = 15;
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "LocProfileLevel = %u RemProfileLevel = %u do not support.",
                         l.ucProfileLevel, r.ucProfileLevel);
        return 1;
    }
    if (l.ucFormatType != r.ucFormatType) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "LocFormatType = %u RemFormatType = %u do not support.",
                         l.ucFormatType, r.ucFormatType);
        return 1;
    }
    c.ucFormatType = l.ucFormatType;
    if (l.bAudioObjectType != 1) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "LocAudioObjectType = %u  do not support.",
                         l.bAudioObjectType);
        c.bAudioObjectType = 0;
        return 1;
    }
    if (r.bAudioObjectType == 1) {
        bool bSame = l.ucAudioObjectType == r.ucAudioObjectType &&
                     (l.ucAudioObjectType == 2 || l.ucAudioObjectType == 23);
        if (!bSame) {
            MEDIASERVICE_LOG(E_LOG_ERROR,
                             "LocAudioObjectType = %u RemAudioObjectType = %u do not support.",
                             l.ucAudioObjectType, r.ucAudioObjectType);
            return 1;
        }
    }
    c.bAudioObjectType = 1;
    c.ucAudioObjectType = l.ucAudioObjectType;
    c.uiMaxValue = MediaCapMin(l.uiMaxValue, r.uiMaxValue);
    c.usMinValue = MediaCapMin(l.usMinValue, r.usMinValue);

    if (l.ucFormatType == 0) {
        c.bConfig = l.bConfig;
        CopyAACConfig(l.bConfig, l.uiConfigLen, l.aucConfig, MEDIA_AACLD_CONFIG_MAX, c.uiConfigLen,
                      c.aucConfig);
    } else if (l.ucFormatType == 1) {
        if (!MediaCapBothOne(l.ucMaxAudioObjects, r.ucMaxAudioObjects)) {
            MEDIASERVICE_LOG(E_LOG_ERROR,
                             "LocMaxAudioObjects = %u RemMaxAudioObjects = %u do not support.",
                             l.ucMaxAudioObjects, r.ucMaxAudioObjects);
            return 1;
        }
        c.ucMaxAudioObjects = 1;
        c.ucMuxValue = MediaCapMin(l.ucMuxValue, r.ucMuxValue);
        c.ucMuxOption1 = l.ucMuxOption1;
        c.ucMuxOption2 = l.ucMuxOption2;
        c.bMuxConfig = l.bMuxConfig;
        c.bExtraConfig = l.bExtraConfig;
        CopyAACConfig(l.bMuxConfig, l.uiMuxConfigLen, l.aucMuxConfig, MEDIA_AACLD_CONFIG_MAX,
                      c.uiMuxConfigLen, c.aucMuxConfig);
        CopyAACConfig(l.bExtraConfig, l.uiExtraConfigLen, l.aucExtraConfig, MEDIA_AACLD_CONFIG_MAX,
                      c.uiExtraConfigLen, c.aucExtraConfig);
    }
    c.bValid = 1;
    return 0;
}

void MEDIADoCompAACLDCapSet(uint32_t uiMode, uint32_t bLocalFirst,
                            tagMEDIA_AUDIO_CAP_SET *pCurCommonAudioCap,
                            const tagMEDIA_AUDIO_CAP_SET *pCurRemoteAudioCap,
                            const tagMEDIA_AUDIO_CAP_SET *pCurLocalAudioCap, uint32_t *pbHasCommon)
{
    MEDIA_CAP_RETURN_IF_NULL(pCurCommonAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pCurRemoteAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pCurLocalAudioCap);
    tagMEDIA_AUDIO_CAP_SET &c = *pCurCommonAudioCap;
    const tagMEDIA_AUDIO_CAP_SET &r = *pCurRemoteAudioCap;
    const tagMEDIA_AUDIO_CAP_SET &l = *pCurLocalAudioCap;
    bool bLocalSide = &AudioEntrySide(uiMode, bLocalFirst, r, l) == &l;

    /* The counts come from the host: never read past the eight entries of a list. */
    uint32_t uiNumL = MediaCapMin<uint32_t>(l.nAAC, MEDIA_AACLD_MAX);
    uint32_t uiNumR = MediaCapMin<uint32_t>(r.nAAC, MEDIA_AACLD_MAX);
    if (uiNumL == 0 || uiNumR == 0) {
        return;
    }
    uint32_t uiCandMax = uiNumL * uiNumR;
    auto *pCand = static_cast<tagMEDIA_AACLD_CAP *>(
        OSAK_MemMallocS(uiCandMax * sizeof(tagMEDIA_AACLD_CAP), 0, __LINE__, __FILE__));
    if (pCand == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MEDIADoCompAudioCapSet:pCommonAAC OSAK_MemMalloc error.");
        return;
    }
    auto *pusEntry = static_cast<uint16_t *>(
        OSAK_MemMallocS(uiCandMax * sizeof(uint16_t), 0xFF, __LINE__, __FILE__));
    if (pusEntry == nullptr) {
        OSAK_MemFreeD(pCand, __LINE__, __FILE__);
        MEDIASERVICE_LOG(
            E_LOG_ERROR,
            "MEDIADoCompAudioCapSet:pCapabilityTableEntryNumber MEDIA_MemAlloc error.");
        return;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG,
                     "MEDIADoCompAudioCapSet:pLocalAudioCap->nAAC %u, pRemoteAudioCap->nAAC:%u.",
                     l.nAAC, r.nAAC);

    uint32_t uiCand = 0;
    for (uint32_t i = 0; i < uiNumL; ++i) {
        for (uint32_t j = 0; j < uiNumR; ++j) {
            const tagMEDIA_AACLD_CAP &al = l.astAACLD[i];
            const tagMEDIA_AACLD_CAP &ar = r.astAACLD[j];
            pCand[uiCand].uiLevelsDiffer = al.ucProfileLevel != ar.ucProfileLevel ? 1 : 0;
            if (MEDIADoCompAACLDCapInline(&al, &ar, pCand, static_cast<uint8_t>(uiCand)) != 0) {
                continue;
            }
            pusEntry[uiCand] = bLocalSide ? l.ausEntryNumber[MEDIA_AUDIO_ENTRY_AACLD + i]
                                          : r.ausEntryNumber[MEDIA_AUDIO_ENTRY_AACLD + j];
            ++uiCand;
            if (pbHasCommon != nullptr) {
                *pbHasCommon = 1;
            }
        }
    }
    if (uiCand == 0) {
        OSAK_MemFreeD(pusEntry, __LINE__, __FILE__);
        OSAK_MemFreeD(pCand, __LINE__, __FILE__);
        return;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "MEDIADoCompAudioCapSet:ucCommomnAAC_LDNum %u", uiCand);
    uint32_t uiLeft = DropDuplicateAAC(pCand, uiCand);
    MEDIASERVICE_LOG(E_LOG_DEBUG, "MEDIADoCompAudioCapSet:ucCommomnAAC_LDNum2 %u", uiLeft);

    uint32_t uiCopied = 0;
    for (uint32_t k = 0; k < uiCand; ++k) {
        if (pCand[k].bValid == 0) {
            continue;
        }
        if (uiCopied == MEDIA_AACLD_MAX) {
            MEDIASERVICE_LOG(E_LOG_WARNING, "Common AAC_LD Audio is more than expected.");
            break;
        }
        c.astAACLD[uiCopied] = pCand[k];
        c.ausEntryNumber[MEDIA_AUDIO_ENTRY_AACLD + uiCopied] = pusEntry[k];
        ++uiCopied;
    }
    c.bAACLD = 1;
    c.nAAC = static_cast<uint8_t>(uiCopied);
    OSAK_MemFreeD(pusEntry, __LINE__, __FILE__);
    OSAK_MemFreeD(pCand, __LINE__, __FILE__);

    for (uint32_t k = 0; k < uiCopied; ++k) {
        TakeLocalMuxConfig(c.astAACLD[k], l.astAACLD, uiNumL);
    }
    for (uint32_t k = 0; k < uiCopied; ++k) {
        TakeRemoteValue(c.astAACLD[k], r.astAACLD, uiNumR);
    }
}

void MEDIADoCompG719CapSet(uint32_t uiMode, uint32_t bLocalFirst,
                           tagMEDIA_AUDIO_CAP_SET *pCommonAudioCap,
                           const tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCap,
                           const tagMEDIA_AUDIO_CAP_SET *pLocalAudioCap, uint32_t *pbHascommonAud)
{
    MEDIA_CAP_RETURN_IF_NULL(pCommonAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pRemoteAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pLocalAudioCap);
    MEDIA_CAP_RETURN_IF_NULL(pbHascommonAud);
    const tagMEDIA_G719_CAP &l = pLocalAudioCap->stAudioG719;
    const tagMEDIA_G719_CAP &r = pRemoteAudioCap->stAudioG719;
    tagMEDIA_G719_CAP &c = pCommonAudioCap->stAudioG719;
    uint8_t ucMask = l.ucBitRateMask & r.ucBitRateMask;
    if (ucMask == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, " g719 has no common support bitRate Rem[%x] Loc[%x]",
                         r.ucBitRateMask, l.ucBitRateMask);
        return;
    }
    const tagMEDIA_AUDIO_CAP_SET &side =
        AudioEntrySide(uiMode, bLocalFirst, *pRemoteAudioCap, *pLocalAudioCap);
    c.bG719 = 1;
    c.ucG719Mode = (l.ucG719Mode == 2 && r.ucG719Mode == 2) ? 2 : 1;
    pCommonAudioCap->ausEntryNumber[MEDIA_AUDIO_ENTRY_G719] =
        side.ausEntryNumber[MEDIA_AUDIO_ENTRY_G719];
    c.uiMaxValue = MediaCapMin(l.uiMaxValue, r.uiMaxValue);
    c.ucBitRateMask = ucMask;
    c.usValue = MediaCapMin(l.usValue, r.usValue);
    *pbHascommonAud = 1;
}

uint32_t MEDIADoCompAudioCapSet(uint32_t uiMode, uint32_t bLocalFirst,
                                tagMEDIA_AUDIO_CAP_SET *pCommonAudioCapSet,
                                const tagMEDIA_AUDIO_CAP_SET *pRemoteAudioCapSet,
                                const tagMEDIA_AUDIO_CAP_SET *pLocalAudioCapSet)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteAudioCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalAudioCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pCommonAudioCapSet, 1);
    tagMEDIA_AUDIO_CAP_SET &c = *pCommonAudioCapSet;
    const tagMEDIA_AUDIO_CAP_SET &r = *pRemoteAudioCapSet;
    const tagMEDIA_AUDIO_CAP_SET &l = *pLocalAudioCapSet;
    const tagMEDIA_AUDIO_CAP_SET &side = AudioEntrySide(uiMode, bLocalFirst, r, l);

    uint32_t bHasCommon = 0;
    bool bCommon = CompBasic(c, r, l, side);
    bCommon = CompBasic9And10(c, r, l, side) || bCommon;
    bCommon = CompParam(c, r, l, side) || bCommon;
    if (MediaCapBothOne(l.bAACLD, r.bAACLD) && l.nAAC != 0 && r.nAAC != 0) {
        MEDIADoCompAACLDCapSet(uiMode, bLocalFirst, &c, &r, &l, &bHasCommon);
    }
    bCommon = CompSlot(c, r, l, side) || bCommon;
    if (MediaCapBothOne(l.stAudioG719.bG719, r.stAudioG719.bG719)) {
        MEDIADoCompG719CapSet(uiMode, bLocalFirst, &c, &r, &l, &bHasCommon);
    }
    bCommon = CompExtAudio1(c, r, l, side) || bCommon;
    bCommon = CompExtAudio2(bLocalFirst, c, r, l, side) || bCommon;

    /* The word capability is carried over but is not an audio capability of its own. */
    if ((l.ucBasicFlags1 & r.ucBasicFlags1 & kWord) != 0) {
        c.ucBasicFlags1 |= kWord;
        c.uiWordValue = r.uiWordValue;
    } else {
        c.ucBasicFlags1 &= static_cast<uint8_t>(~kWord);
    }
    c.uiAudioLimit = MediaCapMin(l.uiAudioLimit, r.uiAudioLimit); /* 0 on either side: none */
    c.bAudioOption1 = MediaCapBoth(l.bAudioOption1, r.bAudioOption1);
    c.bAudioOption2 = MediaCapBoth(l.bAudioOption2, r.bAudioOption2);
    c.bAudioOption3 = MediaCapBoth(l.bAudioOption3, r.bAudioOption3);
    c.bAudioOption4 = MediaCapBoth(l.bAudioOption4, r.bAudioOption4);
    c.uiRemoteWord1 = r.uiRemoteWord1;
    c.uiRemoteWord2 = r.uiRemoteWord2;
    c.uiRemoteWord3 = r.uiRemoteWord3;
    c.uiLocalWord = l.uiLocalWord;

    if (!bCommon && bHasCommon == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "do not have common audio cap!");
        return 1;
    }
    return 0;
}
