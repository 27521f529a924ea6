#ifndef CAP_FULL_SET_H_
#define CAP_FULL_SET_H_

// Capability sets with every capability present, shared by the tests, the benchmark and the
// fuzz target's seeds. Plain C++ over the public records only.

#include <cstdint>
#include <cstring>

#include "media_cap_set.h"

namespace captest {

// Every capability present: all basic bits, 8 AAC-LD entries, G.719, the slot and extended
// capabilities, 4 H.264 and 4 H.265 details, H.261, the five H.263 formats, 8 custom pictures
// of 8 codes and 16 pairs, MPEG, MPEG-4, H.264 EC, the options, data, user input and every
// security row. `seed` varies the values so that a local and a remote set differ. With
// `duplicates`, every list is filled to capacity with repeated entries (the worst case).
inline void FillFullSet(tagMEDIA_CAP_SET &s, uint32_t seed, bool duplicates = false)
{
    std::memset(&s, 0, sizeof(s));
    tagMEDIA_AUDIO_CAP_SET &a = s.stAudio;
    a.ucBasicFlags0 = 0xFF;
    a.ucBasicFlags1 = 0xFF;
    for (int k = 0; k < MEDIA_AUDIO_BASIC_NUM; ++k) {
        a.aucBasicValue[k] = static_cast<uint8_t>(k + seed);
    }
    a.uiWordValue = 77 + seed;
    a.bAACLD = 1;
    a.nAAC = 8;
    const uint8_t levels[] = {23, 24, 25, 30, 31, 35, 36, 52};
    for (int i = 0; i < MEDIA_AACLD_MAX; ++i) {
        tagMEDIA_AACLD_CAP &e = a.astAACLD[i];
        e.bValid = 1;
        e.ucProfileLevel = duplicates ? 25 : levels[i];
        e.ucFormatType = static_cast<uint8_t>(duplicates ? 1 : i % 2);
        e.uiMaxValue = 64000 + 1000 * seed;
        e.usMinValue = 10;
        e.bAudioObjectType = 1;
        e.ucAudioObjectType = 23;
        e.bConfig = 1;
        e.uiConfigLen = 127;
        e.ucMaxAudioObjects = 1;
        e.ucMuxValue = static_cast<uint8_t>(3 + seed);
        e.bMuxConfig = 1;
        e.uiMuxConfigLen = 100;
        e.bExtraConfig = 1;
        e.uiExtraConfigLen = 20;
        for (int b = 0; b < MEDIA_AACLD_CONFIG_MAX; ++b) {
            e.aucConfig[b] = e.aucMuxConfig[b] = e.aucExtraConfig[b] = static_cast<uint8_t>(b);
        }
        e.usRemoteValue = static_cast<uint16_t>(i);
        a.ausEntryNumber[MEDIA_AUDIO_ENTRY_AACLD + i] = static_cast<uint16_t>(100 + i + seed);
    }
    a.bSlotAudio = 1;
    a.usSlotAudioValue = 5;
    a.ausSlotAudio[0] = a.ausSlotAudio[1] = a.ausSlotAudio[2] = 1;
    for (int k = 0; k < MEDIA_AUDIO_PARAM_NUM; ++k) {
        a.astParamAudio[k].usId = static_cast<uint16_t>(k);
        a.astParamAudio[k].uiValue = 100 + seed;
        a.astParamAudio[k].usValue = static_cast<uint16_t>(50 + seed);
        a.astParamAudio[k].ucValue = static_cast<uint8_t>(5 + seed);
    }
    a.stAudioG719.bG719 = 1;
    a.stAudioG719.ucG719Mode = 2;
    a.stAudioG719.ucBitRateMask = static_cast<uint8_t>(0x0F << (seed & 1));
    a.stAudioG719.uiMaxValue = 48000;
    a.stExtAudio1.bPresent = 1;
    a.stExtAudio1.uiMaxValue = 9;
    a.stExtAudio2.bPresent = 1;
    a.stExtAudio2.usMode = 1;
    a.stExtAudio2.uiValueA = 32 + seed;
    a.stExtAudio2.uiValueB = 500;
    a.stExtAudio2.bOption = 1;
    a.bAudioOption1 = 1;
    a.uiAudioLimit = 1000 + seed;
    a.bAudioOption2 = a.bAudioOption3 = a.bAudioOption4 = 1;
    for (int k = 0; k < MEDIA_AUDIO_ENTRY_NUM; ++k) {
        if (k < MEDIA_AUDIO_ENTRY_AACLD || k > MEDIA_AUDIO_ENTRY_AACLD + 7) {
            a.ausEntryNumber[k] = static_cast<uint16_t>(k + seed);
        }
    }
    for (auto &row : a.auiSecurity) {
        for (uint32_t &f : row) {
            f = 1;
        }
    }
    std::memcpy(a.auiAuth, a.auiSecurity, sizeof(a.auiAuth));

    const uint8_t profiles264[] = {66, 77, 100, 80};
    tagMEDIA_VIDEO_CAP_SET *videos[] = {&s.stVideo, &s.stSecondVideo};
    for (tagMEDIA_VIDEO_CAP_SET *pv : videos) {
        tagMEDIA_VIDEO_CAP_SET &v = *pv;
        v.stH261.ucFlags = 0x3F;
        v.stH261.ucMpiA = static_cast<uint8_t>(1 + seed);
        v.stH261.ucMpiB = 2;
        v.stH261.uiValueA = v.stH261.uiValueB = 1000;
        v.stH261.ucMask = 0xF0;
        for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
            v.stH261.auiSecurity1[k] = v.stH261.auiSecurity2[k] = 1;
            v.stH261.auiAuth1[k] = v.stH261.auiAuth2[k] = 1;
        }
        v.stH261.bOption1 = v.stH261.bOption4 = 1;
        for (int f = 0; f < MEDIA_H263_FMT_NUM; ++f) {
            tagMEDIA_H263_CAP &h = v.astH263[f];
            h.ucFlags = 1;
            h.ucMpi = static_cast<uint8_t>(1 + f);
            h.uiValue = 500 + seed;
            h.usEntryNumber = static_cast<uint16_t>(200 + f + seed);
            h.ucMask = 0x3C;
            h.usRemoteOption1 = h.usRemoteOption2 = 3;
            for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
                h.auiSecurity[k] = h.auiAuth[k] = 1;
            }
        }
        for (int j = 0; j < MEDIA_H264_DETAIL_NUM; ++j) {
            tagMEDIA_H264_CAP_DETAIL &d = v.astH264[j];
            d.bValid = 1;
            d.ucProfile = duplicates ? 66 : profiles264[j];
            d.usLevel = static_cast<uint16_t>(seed % 2 == 0 ? 31 : 40);
            d.bCustomMaxMBPS = d.bCustomMaxFS = 1;
            d.uiCustomMaxMBPS = 108000;
            d.uiCustomMaxFS = 3600;
            d.uiMaxValue = 2000 + seed;
            d.usEntryNumber = static_cast<uint16_t>(300 + j + seed);
            d.ucMask = 0x0F;
            d.ucModeIndex = 1;
            d.ausModeValue[1] = 6;
            for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
                d.auiSecurity[k] = d.auiAuth[k] = 1;
            }
            tagMEDIA_H265_CAP_DETAIL &e = v.astH265[j];
            e.bValid = 1;
            e.ucProfile = static_cast<uint8_t>(duplicates ? 1 : j + 1);
            e.usLevel = static_cast<uint16_t>(seed % 2 == 0 ? 93 : 120);
            e.usMaxFps = static_cast<uint16_t>(30 * (1 + seed % 2));
            e.uiMaxLumaPs = seed % 2 == 0 ? 983040 : 2228224;
            e.uiMaxValue = 3000;
            e.usEntryNumber = static_cast<uint16_t>(400 + j + seed);
            e.ucMask = 0x33;
            for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
                e.auiSecurity[k] = e.auiAuth[k] = 1;
            }
        }
        v.stMpeg4.usValid = 1;
        v.stMpeg4.usMinValue = 4;
        v.stMpeg4.uiMinValue = 40;
        v.stMpeg.ucFlags = 1;
        v.stMpeg.uiMinValue1 = v.stMpeg.uiMaxValue = v.stMpeg.uiMinValue2 = 10 + seed;
        tagMEDIA_VIDEO_OPTION_CAP &o = v.stVideoOption;
        o.bOption1 = o.bOption2 = o.bOption3 = o.bOption4 = o.bOption5 = 1;
        o.bOption6 = o.bOption7 = o.bOption8 = o.bOption9 = 1;
        o.bOption10 = o.bOption11 = o.bOption12 = o.bOption13 = o.bOption14 = 1;
        o.bTIPVideo = o.bTipStreamFlag = o.bAnySide = o.bMultiPic = 1;
        for (int p = 0; p < MEDIA_CUSTOM_PICTURE_NUM; ++p) {
            tagMEDIA_H263_CUSTOM_PICTURE &c = v.astCustomPicture[p];
            c.usWidth = static_cast<uint16_t>(duplicates ? 352 : 176 + 16 * p);
            c.usHeight = static_cast<uint16_t>(duplicates ? 288 : 144 + 16 * p);
            c.usEntryNumber = static_cast<uint16_t>(500 + p + seed);
            c.uiMinValue = 7;
            c.ucMask = 0x55;
            c.ucPixelAspectType = 1;
            c.ucExtendedParType = 1;
            int codes = duplicates ? MEDIA_CUSTOM_ASPECT_CODE_MAX : 8;
            int pairs = duplicates ? MEDIA_CUSTOM_PAR_MAX : 16;
            c.ucPixelAspectCodeNum = static_cast<uint8_t>(codes);
            for (int k = 0; k < codes; ++k) {
                c.auiPixelAspectCode[k] = duplicates ? 1 : static_cast<uint32_t>(k + 1);
            }
            c.usExtendedParNum = static_cast<uint16_t>(pairs);
            for (int k = 0; k < pairs; ++k) {
                c.aucExtendedPar[k][0] = static_cast<uint8_t>(duplicates ? 16 : k + 1);
                c.aucExtendedPar[k][1] = 9;
            }
            for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
                c.auiSecurity[k] = c.auiAuth[k] = 1;
            }
        }
        v.stMsH264UC.uiValue1 = v.stMsH264UC.uiValue2 = v.stMsH264UC.uiMaxValue = 8;
        v.uiOrientation = 1;
        v.uiLimit = 4000 + seed;
        tagMEDIA_H264_EC_CAP &ec = v.stH264EC;
        ec.bValid = 1;
        ec.ucPktMode = 1;
        ec.usLevel = 31;
        ec.ucCount0 = ec.ucCount1 = 5;
        ec.uiMaxValue = 100;
        for (int i = 0; i < MEDIA_H264_EC_ITEM_NUM; ++i) {
            ec.astItem[i].bValid = 1;
            ec.astItem[i].ucDirection = static_cast<uint8_t>(i % 2);
            ec.astItem[i].uiValue1 = static_cast<uint32_t>(i);
        }
    }
    s.stData.ucFlags = 0x0F;
    s.stData.uiValue1 = 64;
    s.stData.usValue0 = 6;
    s.stUserInput.ucFlags = 0x3F;
    s.stUserInput.uiInputMode = 3;
    s.stUserInput.bOption1 = s.stUserInput.bOption2 = 1;
    for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
        s.stData.auiFlags1[k] = s.stData.auiFlags2[k] = 1;
        s.stUserInput.auiRemoteFlags1[k] = s.stUserInput.auiRemoteFlags2[k] = 1;
    }
    s.stH239Control.bH239Control = 1;
    s.bExtFlag1 = s.bExtFlag2 = 1;
}

}  // namespace captest

#endif
