// The comparison driver: presets, modes and entry sides on small fixtures, then properties
// over random sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "cap_fixtures.h"
#include "cap_full_set.h"
#include "cap_reserved.h"
#include "media_cap.h"
#include "media_log_capture.h"

namespace {

using captest::NewCapSet;
using mediatest::kErr;
using mediatest::kInf;
using SetPtr = std::unique_ptr<tagMEDIA_CAP_SET>;

struct Sides {
    SetPtr common = NewCapSet();
    SetPtr remote = NewCapSet();
    SetPtr local = NewCapSet();
    uint32_t Compare(uint32_t mode, uint32_t localFirst)
    {
        return Media_CompCapSet(mode, localFirst, remote.get(), local.get(), common.get());
    }
};

// Both sides share basic audio capability 0, so the comparison goes past audio.
void ShareBasicAudio(Sides &s)
{
    s.remote->stAudio.ucBasicFlags0 = 1;
    s.local->stAudio.ucBasicFlags0 = 1;
}

// The entry numbers of a video set, named, for checking the presets.
std::vector<std::pair<std::string, uint16_t>> VideoEntries(const tagMEDIA_VIDEO_CAP_SET &v)
{
    std::vector<std::pair<std::string, uint16_t>> e = {
        {"H.261 A", v.stH261.usEntryA},      {"H.261 B", v.stH261.usEntryB},
        {"MPEG-4", v.stMpeg4.usEntryNumber}, {"H.264 EC", v.stH264EC.usEntryNumber},
        {"MPEG 1", v.stMpeg.usEntryNumber1}, {"MPEG 2", v.stMpeg.usEntryNumber2},
    };
    for (int i = 0; i < 5; ++i) {
        e.push_back({"H.263 " + std::to_string(i), v.astH263[i].usEntryNumber});
    }
    for (int i = 0; i < 4; ++i) {
        e.push_back({"H.264 " + std::to_string(i), v.astH264[i].usEntryNumber});
        e.push_back({"H.265 " + std::to_string(i), v.astH265[i].usEntryNumber});
    }
    for (int i = 0; i < 8; ++i) {
        e.push_back({"custom " + std::to_string(i), v.astCustomPicture[i].usEntryNumber});
    }
    return e;
}

TEST(CapDriver, NullArgumentsLeaveTheCommonSetAlone)
{
    struct {
        bool remote, local, common;
        const char *name;
    } const rows[] = {{false, true, true, "pRemoteCapSet"},
                      {true, false, true, "pLocalCapSet"},
                      {true, true, false, "pstCurCommonCapSet"},
                      {false, false, false, "pRemoteCapSet"}};
    for (const auto &r : rows) {
        Sides s;
        ShareBasicAudio(s);
        std::memset(s.common.get(), 0xAB, sizeof(tagMEDIA_CAP_SET));
        mediatest::LogCapture log;
        EXPECT_EQ(Media_CompCapSet(1, 1, r.remote ? s.remote.get() : nullptr,
                                   r.local ? s.local.get() : nullptr,
                                   r.common ? s.common.get() : nullptr),
                  1u);
        EXPECT_TRUE(log.Once(std::string(r.name) + " PTR is Null.", kErr)) << r.name;
        EXPECT_EQ(log.Get().size(), 1u) << log.Dump();
        const auto *bytes = reinterpret_cast<const uint8_t *>(s.common.get());
        for (size_t i = 0; i < sizeof(tagMEDIA_CAP_SET); i += 997) {
            ASSERT_EQ(bytes[i], 0xAB) << r.name;
        }
    }
}

TEST(CapDriver, PresetsEntryNumbersToNone)
{
    Sides s;
    ShareBasicAudio(s);
    s.remote->stAudio.ausEntryNumber[0] = 5;
    std::memset(s.common.get(), 0xCD, sizeof(tagMEDIA_CAP_SET));
    ASSERT_EQ(s.Compare(0, 0), 0u);
    const tagMEDIA_CAP_SET &c = *s.common;
    EXPECT_EQ(c.stAudio.ausEntryNumber[0], 5);
    for (int i = 1; i < MEDIA_AUDIO_ENTRY_NUM; ++i) {
        EXPECT_EQ(c.stAudio.ausEntryNumber[i], i == 24 ? 0 : 0xFFFF) << "audio " << i;
    }
    for (const auto &e : VideoEntries(c.stVideo)) {
        EXPECT_EQ(e.second, 0xFFFF) << "main video " << e.first;
    }
    for (const auto &e : VideoEntries(c.stSecondVideo)) {
        EXPECT_EQ(e.second, e.first == "H.264 EC" ? 0 : 0xFFFF) << "second video " << e.first;
    }
    EXPECT_EQ(captest::NonZeroReserved(c), nullptr);
}

TEST(CapDriver, NoCommonAudioStopsAfterTheAudio)
{
    Sides s;
    captest::FillFullSet(*s.remote, 0);
    captest::FillFullSet(*s.local, 1);
    // Nothing of the audio in common but the word capability.
    std::memset(&s.local->stAudio, 0, sizeof(tagMEDIA_AUDIO_CAP_SET));
    s.local->stAudio.ucBasicFlags1 = 0x80;
    mediatest::LogCapture log;
    EXPECT_EQ(s.Compare(1, 1), 1u);
    EXPECT_TRUE(log.Once("do not have common audio cap!", kErr));
    EXPECT_TRUE(log.Once("Comp audio cap err.", kErr));

    // Expected: the presets, both extension flags and what the audio comparison wrote.
    SetPtr expected = NewCapSet();
    Sides presets;
    ShareBasicAudio(presets);
    presets.Compare(0, 0);
    std::memcpy(&expected->stVideo, &presets.common->stVideo,
                sizeof(tagMEDIA_CAP_SET) - offsetof(tagMEDIA_CAP_SET, stVideo));
    expected->bExtFlag1 = expected->bExtFlag2 = 1;
    std::memcpy(&expected->stAudio, &s.common->stAudio, sizeof(tagMEDIA_AUDIO_CAP_SET));
    EXPECT_EQ(s.common->stAudio.ucBasicFlags1, 0x80);
    EXPECT_EQ(s.common->stAudio.uiWordValue, s.remote->stAudio.uiWordValue);
    EXPECT_EQ(std::memcmp(expected.get(), s.common.get(), sizeof(tagMEDIA_CAP_SET)), 0);
}

TEST(CapDriver, ModesDecideDataUserInputAndSecurity)
{
    struct {
        uint32_t mode;
        bool data, rest;
    } const rows[] = {{0, false, false}, {2, true, false}, {1, true, true}, {3, false, false}};
    for (const auto &r : rows) {
        Sides s;
        captest::FillFullSet(*s.remote, 0);
        captest::FillFullSet(*s.local, 0);
        ASSERT_EQ(s.Compare(r.mode, 0), 0u);
        const tagMEDIA_CAP_SET &c = *s.common;
        EXPECT_EQ(c.stData.ucFlags, r.data ? 0x0F : 0) << r.mode;
        EXPECT_EQ(c.stData.auiFlags1[0], r.rest ? 1u : 0u) << r.mode;
        EXPECT_EQ(c.stUserInput.ucFlags, r.rest ? 0x3F : 0) << r.mode;
        EXPECT_EQ(c.stUserInput.auiRemoteFlags1[0], r.rest ? 1u : 0u) << r.mode;
        EXPECT_EQ(c.stVideo.stVideoOption.uiUserInputMode, r.rest ? 3u : 0u) << r.mode;
        EXPECT_EQ(c.stAudio.auiSecurity[0][0], r.rest ? 1u : 0u) << r.mode;
        EXPECT_EQ(c.stSecondVideo.stH261.auiAuth1[0], r.rest ? 1u : 0u) << r.mode;
        EXPECT_EQ(c.stVideo.astH265[3].auiSecurity[9], r.rest ? 1u : 0u) << r.mode;
        // Every mode compares the media and H.239.
        EXPECT_EQ(c.stH239Control.bH239Control, 1) << r.mode;
        EXPECT_EQ(c.stSecondVideo.astH264[0].bValid, 1) << r.mode;
        EXPECT_EQ(c.stVideo.stMpeg4.usValid, 1) << r.mode;
    }
}

TEST(CapDriver, EntrySidesOfAudioAndVideo)
{
    struct {
        uint32_t mode, localFirst;
        bool audioLocal, videoLocal, sideWordLocal;
    } const rows[] = {
        {1, 0, true, false, false},  {0, 1, true, true, true}, {0, 2, true, false, true},
        {0, 0, false, false, false}, {2, 1, true, true, true},
    };
    for (const auto &r : rows) {
        Sides s;
        captest::FillFullSet(*s.remote, 0);
        captest::FillFullSet(*s.local, 2);  // entry numbers 2 above the remote ones
        ASSERT_EQ(s.Compare(r.mode, r.localFirst), 0u);
        const tagMEDIA_CAP_SET &c = *s.common;
        const tagMEDIA_CAP_SET &audio = r.audioLocal ? *s.local : *s.remote;
        const tagMEDIA_CAP_SET &video = r.videoLocal ? *s.local : *s.remote;
        std::string what = std::to_string(r.mode) + "/" + std::to_string(r.localFirst);
        EXPECT_EQ(c.stAudio.ausEntryNumber[0], audio.stAudio.ausEntryNumber[0]) << what;
        EXPECT_EQ(c.stAudio.ausEntryNumber[23], audio.stAudio.ausEntryNumber[23]) << what;
        EXPECT_EQ(c.stVideo.astH263[2].usEntryNumber, video.stVideo.astH263[2].usEntryNumber)
            << what;
        EXPECT_EQ(c.stSecondVideo.stH261.usEntryA, video.stSecondVideo.stH261.usEntryA) << what;
        EXPECT_EQ(c.stVideo.astCustomPicture[0].usEntryNumber,
                  video.stVideo.astCustomPicture[0].usEntryNumber)
            << what;
        // H.264 and H.265 details take the local entry numbers on every side.
        EXPECT_EQ(c.stVideo.astH264[0].usEntryNumber, s.local->stVideo.astH264[0].usEntryNumber);
        EXPECT_EQ(c.stVideo.astH265[0].usEntryNumber, s.local->stVideo.astH265[3].usEntryNumber);
        // Entry numbers that are never compared keep their presets.
        EXPECT_EQ(c.stVideo.stMpeg4.usEntryNumber, 0xFFFF);
        EXPECT_EQ(c.stVideo.stH264EC.usEntryNumber, 0xFFFF);
        EXPECT_EQ(c.stSecondVideo.stH264EC.usEntryNumber, 0);
        uint32_t side = r.sideWordLocal ? 1 : 2;
        s.local->stVideo.uiSideWord = s.local->stSecondVideo.uiSideWord = 1;
        s.remote->stVideo.uiSideWord = s.remote->stSecondVideo.uiSideWord = 2;
        s.Compare(r.mode, r.localFirst);
        EXPECT_EQ(c.stVideo.uiSideWord, side) << what;
        EXPECT_EQ(c.stSecondVideo.uiSideWord, side) << what;
    }
}

TEST(CapDriver, OrientationLimitsAndExtensionFlags)
{
    struct {
        uint32_t local, remote, common;
    } const rows[] = {
        {0x0FFFFFFF, 1, 0x0FFFFFFF}, {1, 0x0FFFFFFF, 0x0FFFFFFF}, {1, 1, 1}, {1, 3, 0}};
    for (const auto &r : rows) {
        Sides s;
        ShareBasicAudio(s);
        s.local->stVideo.uiOrientation = r.local;
        s.remote->stVideo.uiOrientation = r.remote;
        s.local->stSecondVideo.uiOrientation = s.remote->stSecondVideo.uiOrientation = 3;
        s.local->stVideo.uiLimit = 10;
        s.remote->stVideo.uiLimit = 20;
        s.local->stSecondVideo.uiLimit = 40;
        s.remote->stSecondVideo.uiLimit = 30;
        s.local->bExtFlag1 = 1;
        s.local->bExtFlag2 = s.remote->bExtFlag2 = 9;
        mediatest::LogCapture log;
        ASSERT_EQ(s.Compare(0, 0), 0u);
        EXPECT_EQ(s.common->stVideo.uiOrientation, r.common);
        EXPECT_EQ(s.common->stSecondVideo.uiOrientation, 0u);
        EXPECT_EQ(s.common->stVideo.uiLimit, 10u);
        EXPECT_EQ(s.common->stSecondVideo.uiLimit, 30u);
        EXPECT_EQ(s.common->bExtFlag1, 0u);
        EXPECT_EQ(s.common->bExtFlag2, 1u);
        EXPECT_TRUE(
            log.Once("MEDIADoCompOrientLine, local:" + std::to_string(static_cast<int>(r.local)) +
                         ", remote:" + std::to_string(static_cast<int>(r.remote)),
                     kInf));
    }
}

// ---- Properties over random sets ----

// A random set with every count within its capacity. Booleans are often exactly 1, lists
// often full, values anything.
void RandomSet(tagMEDIA_CAP_SET &s, std::mt19937 &rng)
{
    captest::FillFullSet(s, rng() % 3, rng() % 4 == 0);
    auto *words = reinterpret_cast<uint32_t *>(&s);
    const size_t n = sizeof(s) / sizeof(uint32_t);
    // Disturb about one word in eight: zero it, or give it a random value or a small one.
    for (size_t i = 0; i < n; ++i) {
        switch (rng() % 24) {
        case 0:
            words[i] = 0;
            break;
        case 1:
            words[i] = rng();
            break;
        case 2:
            words[i] = rng() % 3;
            break;
        default:
            break;
        }
    }
    s.stAudio.nAAC %= MEDIA_AACLD_MAX + 1;
    for (tagMEDIA_VIDEO_CAP_SET *v : {&s.stVideo, &s.stSecondVideo}) {
        for (auto &p : v->astCustomPicture) {
            p.ucPixelAspectCodeNum %= MEDIA_CUSTOM_ASPECT_CODE_MAX + 1;
            p.usExtendedParNum %= MEDIA_CUSTOM_PAR_MAX + 1;
        }
    }
}

#define EXPECT_BOTH_BITS(c, l, r, mask) EXPECT_EQ((c) & ~((l) & (r)) & (mask), 0) << #c
#define EXPECT_MIN(c, l, r)    \
    do {                       \
        EXPECT_LE(c, l) << #c; \
        EXPECT_LE(c, r) << #c; \
    } while (0)
#define EXPECT_NEEDS_BOTH(c, l, r) EXPECT_TRUE((c) == 0 || ((l) != 0 && (r) != 0)) << #c

void CheckVideoWithinSides(const tagMEDIA_VIDEO_CAP_SET &c, const tagMEDIA_VIDEO_CAP_SET &l,
                           const tagMEDIA_VIDEO_CAP_SET &r)
{
    EXPECT_BOTH_BITS(c.stH261.ucFlags, l.stH261.ucFlags, r.stH261.ucFlags, 0x09);
    if ((c.stH261.ucFlags & 0x09) != 0) {
        EXPECT_BOTH_BITS(c.stH261.ucMask, l.stH261.ucMask, r.stH261.ucMask, 0xFF);
    }
    if ((c.stH261.ucFlags & 1) != 0) {
        EXPECT_GE(c.stH261.ucMpiA, l.stH261.ucMpiA);
        EXPECT_GE(c.stH261.ucMpiA, r.stH261.ucMpiA);
        EXPECT_MIN(c.stH261.uiValueA, l.stH261.uiValueA, r.stH261.uiValueA);
    }
    if ((c.stH261.ucFlags & 8) != 0) {
        EXPECT_GE(c.stH261.ucMpiB, l.stH261.ucMpiB);
        EXPECT_GE(c.stH261.ucMpiB, r.stH261.ucMpiB);
        EXPECT_MIN(c.stH261.uiValueB, l.stH261.uiValueB, r.stH261.uiValueB);
    }
    for (int f = 0; f < 5; ++f) {
        const auto &cf = c.astH263[f];
        EXPECT_BOTH_BITS(cf.ucFlags, l.astH263[f].ucFlags, r.astH263[f].ucFlags, 0xFF);
        if ((cf.ucFlags & 1) != 0) {
            EXPECT_GE(cf.ucMpi, l.astH263[f].ucMpi);
            EXPECT_GE(cf.ucMpi, r.astH263[f].ucMpi);
            EXPECT_MIN(cf.uiValue, l.astH263[f].uiValue, r.astH263[f].uiValue);
            EXPECT_BOTH_BITS(cf.ucMask, l.astH263[f].ucMask, r.astH263[f].ucMask, 0xFF);
        }
    }
    for (const auto &p : c.astCustomPicture) {
        EXPECT_LE(p.ucPixelAspectCodeNum, MEDIA_CUSTOM_ASPECT_CODE_MAX);
        EXPECT_LE(p.usExtendedParNum, MEDIA_CUSTOM_PAR_MAX);
    }
    int valid264 = 0;
    for (const auto &d : c.astH264) {
        valid264 += d.bValid != 0 ? 1 : 0;
    }
    EXPECT_LE(valid264, 4);
    EXPECT_BOTH_BITS(c.stMpeg.ucFlags, l.stMpeg.ucFlags, r.stMpeg.ucFlags, 0xFF);
    if (c.stMpeg.ucFlags != 0) {
        EXPECT_MIN(c.stMpeg.uiMinValue1, l.stMpeg.uiMinValue1, r.stMpeg.uiMinValue1);
        EXPECT_MIN(c.stMpeg.uiMinValue2, l.stMpeg.uiMinValue2, r.stMpeg.uiMinValue2);
        EXPECT_GE(c.stMpeg.uiMaxValue, l.stMpeg.uiMaxValue);
        EXPECT_GE(c.stMpeg.uiMaxValue, r.stMpeg.uiMaxValue);
    }
    if (c.stMpeg4.usValid != 0) {
        EXPECT_MIN(c.stMpeg4.usMinValue, l.stMpeg4.usMinValue, r.stMpeg4.usMinValue);
        EXPECT_MIN(c.stMpeg4.uiMinValue, l.stMpeg4.uiMinValue, r.stMpeg4.uiMinValue);
    }
    const auto &co = c.stVideoOption, &lo = l.stVideoOption, &ro = r.stVideoOption;
    EXPECT_NEEDS_BOTH(co.bOption1, lo.bOption1, ro.bOption1);
    EXPECT_NEEDS_BOTH(co.bOption10, lo.bOption10, ro.bOption10);
    EXPECT_NEEDS_BOTH(co.bOption13, lo.bOption13, ro.bOption13);
    EXPECT_NEEDS_BOTH(co.bTIPVideo, lo.bTIPVideo, ro.bTIPVideo);
    EXPECT_MIN(c.uiLimit, l.uiLimit, r.uiLimit);
}

void CheckWithinSides(const tagMEDIA_CAP_SET &c, const tagMEDIA_CAP_SET &l,
                      const tagMEDIA_CAP_SET &r)
{
    const auto &ca = c.stAudio, &la = l.stAudio, &ra = r.stAudio;
    EXPECT_BOTH_BITS(ca.ucBasicFlags0, la.ucBasicFlags0, ra.ucBasicFlags0, 0xFF);
    EXPECT_BOTH_BITS(ca.ucBasicFlags1, la.ucBasicFlags1, ra.ucBasicFlags1, 0xF5);
    if ((ca.ucBasicFlags1 & 0x08) != 0) {
        EXPECT_NE(la.ucBasicFlags1 & 0x0C, 0);
        EXPECT_NE(ra.ucBasicFlags1 & 0x0C, 0);
    }
    for (int k = 0; k < 3; ++k) {
        if ((ca.ucBasicFlags1 & (0x10 << k)) != 0) {
            EXPECT_MIN(ca.astParamAudio[k].uiValue, la.astParamAudio[k].uiValue,
                       ra.astParamAudio[k].uiValue);
            EXPECT_MIN(ca.astParamAudio[k].usValue, la.astParamAudio[k].usValue,
                       ra.astParamAudio[k].usValue);
        }
    }
    EXPECT_LE(ca.nAAC, MEDIA_AACLD_MAX);
    EXPECT_NEEDS_BOTH(ca.bSlotAudio, la.bSlotAudio, ra.bSlotAudio);
    if (ca.bSlotAudio != 0) {
        EXPECT_MIN(ca.usSlotAudioValue, la.usSlotAudioValue, ra.usSlotAudioValue);
    }
    if (ca.stAudioG719.bG719 != 0) {
        EXPECT_EQ(la.stAudioG719.bG719, 1);
        EXPECT_EQ(ra.stAudioG719.bG719, 1);
        EXPECT_BOTH_BITS(ca.stAudioG719.ucBitRateMask, la.stAudioG719.ucBitRateMask,
                         ra.stAudioG719.ucBitRateMask, 0xFF);
        EXPECT_MIN(ca.stAudioG719.uiMaxValue, la.stAudioG719.uiMaxValue, ra.stAudioG719.uiMaxValue);
    }
    EXPECT_NEEDS_BOTH(ca.stExtAudio1.bPresent, la.stExtAudio1.bPresent, ra.stExtAudio1.bPresent);
    EXPECT_NEEDS_BOTH(ca.stExtAudio2.bPresent, la.stExtAudio2.bPresent, ra.stExtAudio2.bPresent);
    if (ca.stExtAudio2.bPresent != 0) {
        EXPECT_MIN(ca.stExtAudio2.uiValueB, la.stExtAudio2.uiValueB, ra.stExtAudio2.uiValueB);
    }
    EXPECT_MIN(ca.uiAudioLimit, la.uiAudioLimit, ra.uiAudioLimit);
    EXPECT_NEEDS_BOTH(ca.bAudioOption3, la.bAudioOption3, ra.bAudioOption3);
    for (int i = 0; i < MEDIA_AUDIO_SEC_ROWS; ++i) {
        for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
            EXPECT_NEEDS_BOTH(ca.auiSecurity[i][k], la.auiSecurity[i][k], ra.auiSecurity[i][k]);
            EXPECT_NEEDS_BOTH(ca.auiAuth[i][k], la.auiAuth[i][k], ra.auiAuth[i][k]);
        }
    }
    CheckVideoWithinSides(c.stVideo, l.stVideo, r.stVideo);
    CheckVideoWithinSides(c.stSecondVideo, l.stSecondVideo, r.stSecondVideo);
    EXPECT_BOTH_BITS(c.stData.ucFlags, l.stData.ucFlags, r.stData.ucFlags, 0x0B);
    EXPECT_BOTH_BITS(c.stUserInput.ucFlags, l.stUserInput.ucFlags, r.stUserInput.ucFlags, 0x29);
    EXPECT_BOTH_BITS(c.stUserInput.uiInputMode, l.stUserInput.uiInputMode,
                     r.stUserInput.uiInputMode, 0xFFFFFFFF);
    EXPECT_NEEDS_BOTH(c.stH239Control.bH239Control, l.stH239Control.bH239Control,
                      r.stH239Control.bH239Control);
    EXPECT_NEEDS_BOTH(c.bExtFlag1, l.bExtFlag1, r.bExtFlag1);
}

constexpr int kRounds = 400;

TEST(CapDriverProperties, CommonValuesStayWithinBothSidesAndReservedStaysZero)
{
    std::mt19937 rng(1806);
    Sides s;
    for (int round = 0; round < kRounds; ++round) {
        RandomSet(*s.remote, rng);
        RandomSet(*s.local, rng);
        uint32_t mode = rng() % 4, localFirst = rng() % 3;
        uint32_t result = s.Compare(mode, localFirst);
        ASSERT_LE(result, 1u);
        ASSERT_EQ(captest::NonZeroReserved(*s.common), nullptr) << "round " << round;
        SCOPED_TRACE("round " + std::to_string(round));
        CheckWithinSides(*s.common, *s.local, *s.remote);
        if (HasFailure()) {
            return;
        }
    }
}

#define EXPECT_SAME(field) EXPECT_EQ(a.field, b.field) << #field

void CheckVideoSwapped(const tagMEDIA_VIDEO_CAP_SET &a, const tagMEDIA_VIDEO_CAP_SET &b, bool main,
                       bool security)
{
    EXPECT_SAME(stH261.ucFlags & 0x09);
    EXPECT_SAME(stH261.ucMask);
    EXPECT_SAME(stH261.ucMpiA);
    EXPECT_SAME(stH261.uiValueB);
    for (int f = 0; f < 5; ++f) {
        EXPECT_SAME(astH263[f].ucFlags);
        EXPECT_SAME(astH263[f].ucMpi);
        EXPECT_SAME(astH263[f].uiValue);
        EXPECT_SAME(astH263[f].ucMask);
        EXPECT_SAME(astH263[f].bOption2);
    }
    EXPECT_SAME(stVideoOption.bTIPVideo);
    EXPECT_SAME(stVideoOption.bOption1);
    EXPECT_SAME(stVideoOption.bOption13);
    EXPECT_SAME(stVideoOption.bOption14);
    EXPECT_SAME(uiLimit);
    EXPECT_SAME(uiMatchWord);
    if (main) {
        EXPECT_SAME(stVideoOption.bOption7);
        EXPECT_SAME(stVideoOption.bAnySide);
        EXPECT_SAME(stMpeg.ucFlags);
        EXPECT_SAME(stMpeg.uiMaxValue);
        EXPECT_SAME(stMpeg.uiMinValue2);
        EXPECT_SAME(stMpeg4.usValid);
        EXPECT_SAME(stMpeg4.uiMinValue);
        EXPECT_SAME(uiOrientation);
    }
    if (security) {
        EXPECT_EQ(std::memcmp(a.stH261.auiSecurity1, b.stH261.auiSecurity1, 4 * 40), 0);
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(std::memcmp(a.astH263[f].auiSecurity, b.astH263[f].auiSecurity, 2 * 40), 0);
        }
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(std::memcmp(a.astH264[d].auiSecurity, b.astH264[d].auiSecurity, 2 * 40), 0);
            EXPECT_EQ(std::memcmp(a.astH265[d].auiSecurity, b.astH265[d].auiSecurity, 2 * 40), 0);
        }
    }
}

TEST(CapDriverProperties, SwappingTheSidesKeepsTheSymmetricParts)
{
    std::mt19937 rng(1807);
    Sides s;
    SetPtr swapped = NewCapSet();
    for (int round = 0; round < kRounds; ++round) {
        RandomSet(*s.remote, rng);
        RandomSet(*s.local, rng);
        uint32_t mode = rng() % 3, localFirst = rng() % 3;
        uint32_t r1 = s.Compare(mode, localFirst);
        uint32_t r2 =
            Media_CompCapSet(mode, localFirst, s.local.get(), s.remote.get(), swapped.get());
        const tagMEDIA_CAP_SET &a = *s.common, &b = *swapped;
        SCOPED_TRACE("round " + std::to_string(round) + " mode " + std::to_string(mode));
        EXPECT_SAME(stAudio.ucBasicFlags0);
        EXPECT_SAME(stAudio.ucBasicFlags1 & 0xFD);  // bit 1 is the local option of 8
        EXPECT_SAME(stAudio.bSlotAudio);
        EXPECT_SAME(stAudio.usSlotAudioClass);
        EXPECT_SAME(stAudio.ausSlotAudio[1]);
        EXPECT_SAME(stAudio.usSlotAudioValue);
        EXPECT_SAME(stAudio.astParamAudio[0].uiValue);
        EXPECT_SAME(stAudio.astParamAudio[2].usValue);
        EXPECT_SAME(stAudio.stAudioG719.bG719);
        EXPECT_SAME(stAudio.stAudioG719.ucBitRateMask);
        EXPECT_SAME(stAudio.stAudioG719.ucG719Mode);
        EXPECT_SAME(stAudio.stAudioG719.uiMaxValue);
        EXPECT_SAME(stAudio.stExtAudio1.bPresent);
        EXPECT_SAME(stAudio.stExtAudio1.uiMaxValue);
        EXPECT_SAME(stAudio.stExtAudio2.bPresent);
        EXPECT_SAME(stAudio.stExtAudio2.usMode);
        if (localFirst != 0) {
            EXPECT_SAME(stAudio.stExtAudio2.uiValueA);
            EXPECT_SAME(stAudio.stExtAudio2.uiValueB);
        }
        EXPECT_SAME(stAudio.uiAudioLimit);
        EXPECT_SAME(stAudio.bAudioOption1);
        EXPECT_SAME(bExtFlag2);
        if (r1 != 0 || r2 != 0) {
            continue;  // the rest is compared only when the audio has something in common
        }
        CheckVideoSwapped(a.stVideo, b.stVideo, true, mode == 1);
        CheckVideoSwapped(a.stSecondVideo, b.stSecondVideo, false, mode == 1);
        EXPECT_SAME(stH239Control.bH239Control);
        EXPECT_SAME(stData.ucFlags & 0x0B);
        EXPECT_SAME(stUserInput.uiInputMode);
        EXPECT_SAME(stUserInput.ucFlags & 0x29);
        EXPECT_SAME(stUserInput.bOption2);
        EXPECT_EQ(std::memcmp(a.stAudio.auiSecurity, b.stAudio.auiSecurity, 2 * 720), 0);
        EXPECT_EQ(std::memcmp(a.stData.auiFlags1, b.stData.auiFlags1, 2 * 40), 0);
        if (HasFailure()) {
            return;
        }
    }
}

TEST(CapDriverProperties, ASetComparedWithItselfKeepsWhatItHas)
{
    std::mt19937 rng(1808);
    Sides s;
    for (int round = 0; round < kRounds; ++round) {
        tagMEDIA_CAP_SET &x = *s.local;
        RandomSet(x, rng);
        // Distinct entries: custom sizes, pixel-aspect codes and pairs, H.264 profiles.
        for (tagMEDIA_VIDEO_CAP_SET *v : {&x.stVideo, &x.stSecondVideo}) {
            for (int p = 0; p < 8; ++p) {
                auto &pic = v->astCustomPicture[p];
                pic.usWidth = static_cast<uint16_t>(16 * (p + 1));
                pic.usHeight = static_cast<uint16_t>(pic.usWidth + 1);
                for (int k = 0; k < MEDIA_CUSTOM_ASPECT_CODE_MAX; ++k) {
                    pic.auiPixelAspectCode[k] = static_cast<uint32_t>(k);
                }
                for (int k = 0; k < MEDIA_CUSTOM_PAR_MAX; ++k) {
                    pic.aucExtendedPar[k][0] = static_cast<uint8_t>(k);
                }
            }
            const uint8_t profiles[] = {66, 77, 100, 80};
            for (int d = 0; d < 4; ++d) {
                v->astH264[d].ucProfile = profiles[d];
                v->astH264[d].bValid = 1;
            }
        }
        std::memcpy(s.remote.get(), &x, sizeof(x));
        if (s.Compare(1, 1) != 0) {
            continue;
        }
        const tagMEDIA_CAP_SET &c = *s.common;
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(c.stAudio.ucBasicFlags0, x.stAudio.ucBasicFlags0);
        uint8_t flags1 = x.stAudio.ucBasicFlags1;
        if ((flags1 & 0x04) != 0) {
            flags1 &= static_cast<uint8_t>(~0x08);  // 9 on both sides: the reduced form goes
        }
        if ((flags1 & 0x01) == 0) {
            flags1 &= static_cast<uint8_t>(~0x02);  // the option of 8 comes with 8
        }
        EXPECT_EQ(c.stAudio.ucBasicFlags1, flags1);
        EXPECT_EQ(c.stAudio.uiAudioLimit, x.stAudio.uiAudioLimit);
        if (x.stAudio.stAudioG719.bG719 == 1 && x.stAudio.stAudioG719.ucBitRateMask != 0) {
            EXPECT_EQ(c.stAudio.stAudioG719.ucBitRateMask, x.stAudio.stAudioG719.ucBitRateMask);
            EXPECT_EQ(c.stAudio.stAudioG719.uiMaxValue, x.stAudio.stAudioG719.uiMaxValue);
        }
        for (const auto *pair : {&c.stVideo, &c.stSecondVideo}) {
            const tagMEDIA_VIDEO_CAP_SET &cv = *pair;
            const tagMEDIA_VIDEO_CAP_SET &xv = pair == &c.stVideo ? x.stVideo : x.stSecondVideo;
            // A format's option bits come with the format.
            uint8_t h261 = xv.stH261.ucFlags;
            EXPECT_EQ(cv.stH261.ucFlags,
                      ((h261 & 1) != 0 ? h261 & 0x07 : 0) | ((h261 & 8) != 0 ? h261 & 0x38 : 0));
            if ((xv.stH261.ucFlags & 0x09) != 0) {
                EXPECT_EQ(cv.stH261.ucMask, xv.stH261.ucMask);
            }
            for (int f = 0; f < 5; ++f) {
                EXPECT_EQ(cv.astH263[f].ucFlags & 1, xv.astH263[f].ucFlags & 1);
                if ((xv.astH263[f].ucFlags & 1) != 0) {
                    EXPECT_EQ(cv.astH263[f].ucMask, xv.astH263[f].ucMask);
                    EXPECT_EQ(cv.astH263[f].uiValue, xv.astH263[f].uiValue);
                }
            }
            for (int p = 0; p < 8; ++p) {
                const auto &cp = cv.astCustomPicture[p], &xp = xv.astCustomPicture[p];
                EXPECT_EQ(cp.usWidth, xp.usWidth);
                EXPECT_EQ(cp.ucMask, xp.ucMask);
                EXPECT_EQ(cp.uiMinValue, xp.uiMinValue);
                EXPECT_EQ(cp.ucPixelAspectCodeNum, xp.ucPixelAspectCodeNum);
                EXPECT_EQ(cp.usExtendedParNum, xp.usExtendedParNum);
            }
            for (int d = 0; d < 4; ++d) {
                EXPECT_EQ(cv.astH264[d].ucProfile, xv.astH264[d].ucProfile);
                EXPECT_EQ(cv.astH264[d].ucMask, xv.astH264[d].ucMask);
                EXPECT_EQ(cv.astH264[d].uiMaxValue, xv.astH264[d].uiMaxValue);
            }
        }
        uint8_t data = x.stData.ucFlags;
        EXPECT_EQ(c.stData.ucFlags, (data & 0x0B) | ((data & 2) != 0 ? data & 4 : 0));
        EXPECT_EQ(c.stUserInput.ucFlags & 0x3F, x.stUserInput.ucFlags & 0x3F);
        for (int k = 0; k < MEDIA_SEC_NUM; ++k) {
            EXPECT_EQ(c.stAudio.auiSecurity[5][k], x.stAudio.auiSecurity[5][k] != 0 ? 1u : 0u);
            EXPECT_EQ(c.stVideo.stH261.auiAuth2[k], x.stVideo.stH261.auiAuth2[k] != 0 ? 1u : 0u);
        }
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
