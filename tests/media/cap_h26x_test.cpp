// H.264, H.264 EC and H.265 comparison: cases from small fixtures, then properties over
// random detail pairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "cap_fixtures.h"
#include "media_cap.h"
#include "media_log_capture.h"

namespace {

using captest::EC;
using captest::H264;
using captest::H265;
using captest::SetCustom;
using captest::Zeroed;
using mediatest::kErr;
using mediatest::kInf;

struct H264Sides {
    tagMEDIA_H264_CAP_DETAIL common[4];
    tagMEDIA_H264_CAP_DETAIL remote[4];
    tagMEDIA_H264_CAP_DETAIL local[4];
    H264Sides()
    {
        for (int i = 0; i < 4; ++i) {
            common[i] = Zeroed<tagMEDIA_H264_CAP_DETAIL>();
            remote[i] = Zeroed<tagMEDIA_H264_CAP_DETAIL>();
            local[i] = Zeroed<tagMEDIA_H264_CAP_DETAIL>();
        }
    }
    uint32_t Compare() { return MEDIADoCompH264CapSet(common, remote, local); }
};

TEST(CapH264, EachRemoteDetailTakesTheFirstLocalOfItsProfile)
{
    H264Sides s;
    s.local[0] = H264(77, 31, 0x10);
    s.local[1] = H264(66, 31, 0x11);
    s.local[2] = H264(66, 40, 0x12);
    s.remote[0] = H264(66, 22, 0x20);
    s.remote[1] = H264(100, 22, 0x21);  // no local High profile
    s.remote[2] = H264(66, 30, 0x22);
    s.remote[3] = H264(77, 10, 0x23);
    ASSERT_EQ(s.Compare(), 0u);
    struct {
        uint8_t profile;
        uint16_t level, entry;
    } const rows[] = {{66, 22, 0x11}, {66, 30, 0x11}, {77, 10, 0x10}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.common[i].bValid, 1) << i;
        EXPECT_EQ(s.common[i].ucProfile, rows[i].profile) << i;
        EXPECT_EQ(s.common[i].usLevel, rows[i].level) << i;
        EXPECT_EQ(s.common[i].usEntryNumber, rows[i].entry) << i;
    }
    EXPECT_EQ(s.common[3].bValid, 0);
}

TEST(CapH264, OnlyDetailsValidExactlyOnceMatch)
{
    H264Sides s;
    s.local[0] = H264(66, 31);
    s.local[0].bValid = 2;
    s.remote[0] = H264(66, 31);
    s.Compare();
    EXPECT_EQ(s.common[0].bValid, 0);
    s.local[1] = H264(66, 31);
    s.Compare();
    EXPECT_EQ(s.common[0].bValid, 1);
}

TEST(CapH264, LevelsFrameRateAndCustomLimits)
{
    struct Row {
        const char *what;
        uint16_t localLevel;
        uint32_t localMBPS, localFS;  // 0: no custom limits
        uint16_t remoteLevel;
        uint32_t remoteMBPS, remoteFS;
        uint16_t level;
        uint8_t rate;
        uint32_t bFS, fs, bMBPS, mbps;
    } const rows[] = {
        {"intermediate level is lower", 31, 0, 0, 211, 0, 0, 211, 30, 0, 0, 0, 0},
        // No local custom limits: the local rate is 0, so the common rate falls back to 30.
        {"no local custom limits", 31, 0, 0, 22, 40500, 1620, 22, 30, 0, 0, 0, 0},
        // Local 31 at 30 frames, remote 2.2 raised by its MaxFS at 25 frames: 25 frames of
        // 704x576; FS the smaller MaxFS, MBPS 25 frames of it.
        {"both custom", 31, 108000, 3600, 22, 40500, 1620, 22, 25, 1, 1620, 1, 40500},
        // The remote's custom MaxFS raises its level to 3.1 (3840 >= 3584); the local one
        // stays at 3.
        {"remote raised by its MaxFS", 30, 40500, 1620, 22, 115200, 3840, 30, 25, 1, 1620, 1,
         40500},
        // Local MaxFS 2304 raises 3.0 to the intermediate 301, which comes before 3.1.
        {"local raised to 301", 30, 69120, 2304, 31, 115200, 3840, 301, 30, 1, 2304, 1, 69120},
    };
    for (const Row &r : rows) {
        H264Sides s;
        s.local[0] = H264(100, r.localLevel);
        if (r.localFS != 0) {
            SetCustom(s.local[0], r.localMBPS, r.localFS);
        }
        s.remote[0] = H264(100, r.remoteLevel);
        if (r.remoteFS != 0) {
            SetCustom(s.remote[0], r.remoteMBPS, r.remoteFS);
        }
        s.Compare();
        const tagMEDIA_H264_CAP_DETAIL &c = s.common[0];
        EXPECT_EQ(c.usLevel, r.level) << r.what;
        EXPECT_EQ(c.ucFrameRate, r.rate) << r.what;
        EXPECT_EQ(c.bCustomMaxFS, r.bFS) << r.what;
        EXPECT_EQ(c.uiCustomMaxFS, r.fs) << r.what;
        EXPECT_EQ(c.bCustomMaxMBPS, r.bMBPS) << r.what;
        EXPECT_EQ(c.uiCustomMaxMBPS, r.mbps) << r.what;
    }
}

TEST(CapH264, RemoteWithoutFullCustomLimitsUsesItsLevelTable)
{
    H264Sides s;
    s.local[0] = H264(66, 31);
    SetCustom(s.local[0], 108000, 3600);
    s.remote[0] = H264(66, 30);
    // A custom MaxFS flag alone: the remote limits come from level 3 (54000, 1792), but the
    // flag on both sides keeps a common MaxFS, the smaller of 1792 and 3600.
    s.remote[0].bCustomMaxFS = 1;
    s.Compare();
    const tagMEDIA_H264_CAP_DETAIL &c = s.common[0];
    EXPECT_EQ(c.usLevel, 30);
    // Remote: 30 frames (54000 / 1792) of 704x576; local: 30 frames of 1280x720.
    EXPECT_EQ(c.ucFrameRate, 30);
    EXPECT_EQ(c.bCustomMaxFS, 1u);
    EXPECT_EQ(c.uiCustomMaxFS, 1792u);
    EXPECT_EQ(c.bCustomMaxMBPS, 0u);
    EXPECT_EQ(c.uiCustomMaxMBPS, 0u);
}

TEST(CapH264, OptionsMaskAndModeValues)
{
    struct Row {
        uint8_t localIndex, remoteIndex;
        uint16_t remoteMode, remoteModes[3];
        uint16_t mode;
        uint8_t index;
    } const rows[] = {
        {2, 1, 5, {0, 0, 7}, 7, 2}, {1, 1, 5, {0, 0, 7}, 5, 1}, {0, 1, 5, {9, 0, 7}, 9, 0},
        {2, 0, 5, {0, 0, 7}, 7, 0}, {3, 3, 5, {1, 2, 3}, 5, 3},
    };
    for (const Row &r : rows) {
        H264Sides s;
        s.local[0] = H264(66, 31);
        s.remote[0] = H264(66, 31);
        s.local[0].ucModeIndex = r.localIndex;
        s.remote[0].ucModeIndex = r.remoteIndex;
        s.remote[0].usModeValue = r.remoteMode;
        for (int i = 0; i < 3; ++i) {
            s.remote[0].ausModeValue[i] = r.remoteModes[i];
        }
        s.local[0].ucMask = 0x3C;
        s.remote[0].ucMask = 0x0F;
        s.local[0].bOption1 = 1;
        s.remote[0].bOption1 = 5;
        s.local[0].bOption2 = 1;
        s.remote[0].bOption3 = 1;
        s.local[0].uiMaxValue = 100;
        s.remote[0].uiMaxValue = 40;
        s.Compare();
        const tagMEDIA_H264_CAP_DETAIL &c = s.common[0];
        EXPECT_EQ(c.usModeValue, r.mode) << int(r.localIndex);
        EXPECT_EQ(c.ucModeIndex, r.index) << int(r.localIndex);
        EXPECT_EQ(c.ucModeIndexCopy, r.index) << int(r.localIndex);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.ausModeValue[i], r.remoteModes[i]);
        }
        EXPECT_EQ(c.ucMask, 0x0C);
        EXPECT_EQ(c.bOption1, 1);
        EXPECT_EQ(c.bOption2, 0);
        EXPECT_EQ(c.bOption3, 0);
        EXPECT_EQ(c.uiMaxValue, 40u);
    }
}

TEST(CapH264, AtMostFourCommonDetails)
{
    H264Sides s;
    for (int i = 0; i < 4; ++i) {
        s.local[i] = H264(66, 31, static_cast<uint16_t>(i));
        s.remote[i] = H264(66, 22);
    }
    s.Compare();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.common[i].bValid, 1);
        EXPECT_EQ(s.common[i].usEntryNumber, 0);  // all from the first local detail
    }
}

struct H265Sides {
    tagMEDIA_H265_CAP_DETAIL common[4];
    tagMEDIA_H265_CAP_DETAIL remote[4];
    tagMEDIA_H265_CAP_DETAIL local[4];
    H265Sides()
    {
        for (int i = 0; i < 4; ++i) {
            common[i] = Zeroed<tagMEDIA_H265_CAP_DETAIL>();
            remote[i] = Zeroed<tagMEDIA_H265_CAP_DETAIL>();
            local[i] = Zeroed<tagMEDIA_H265_CAP_DETAIL>();
        }
    }
    uint32_t Compare() { return MEDIADoCompH265CapSet(common, remote, local); }
};

TEST(CapH265, LastMatchingPairWritesTheFirstCommonDetail)
{
    H265Sides s;
    s.local[0] = H265(1, 93, 0, 0, 0x10);
    s.local[1] = H265(1, 120, 0, 0, 0x11);
    s.local[1].ucLocalValue = 9;
    s.local[2] = H265(2, 150, 0, 0, 0x12);
    s.local[2].bValid = 3;  // not exactly 1
    s.remote[1] = H265(1, 150);
    s.remote[1].ucRemoteValue1 = 4;
    s.remote[1].ucRemoteValue4 = 8;
    s.remote[2] = H265(2, 150);
    s.Compare();
    const tagMEDIA_H265_CAP_DETAIL &c = s.common[0];
    EXPECT_EQ(c.bValid, 1);
    EXPECT_EQ(c.usEntryNumber, 0x11);
    EXPECT_EQ(c.ucLocalValue, 9);
    EXPECT_EQ(c.usLevel, 120);  // the smaller of 120 and 150
    EXPECT_EQ(c.ucRemoteValue1, 4);
    EXPECT_EQ(c.ucRemoteValue4, 8);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(s.common[i].bValid, 0) << i;
    }
}

TEST(CapH265, LevelPictureSizeAndFrameRate)
{
    struct Row {
        const char *what;
        uint16_t localLevel;
        uint32_t localPs;
        uint16_t localFps;
        uint16_t remoteLevel;
        uint32_t remotePs;
        uint16_t remoteFps;
        uint16_t level;
        uint32_t ps;
        uint16_t fps;
    } const rows[] = {
        // Sample rates completed from the sizes: 29491200 / 983040.
        {"both sizes", 0, 983040, 30, 0, 2228224, 60, 93, 983040, 30},
        {"no sizes, no levels", 0, 0, 0, 0, 0, 0, 93, 0, 30},
        {"local level, remote size", 90, 0, 25, 0, 2228224, 50, 90, 0, 25},
        {"local level above the remote size's", 150, 0, 25, 0, 552960, 50, 90, 0, 25},
        {"remote level, local size", 0, 245760, 0, 63, 0, 60, 60, 0, 30},
        {"both levels", 120, 0, 60, 93, 0, 0, 93, 0, 30},
        // Only the low byte of a level word is a level code: 0x15D reads as 0x5D, 93.
        {"level word above a byte", 0x15D, 0, 0, 120, 0, 0, 93, 0, 30},
    };
    for (const Row &r : rows) {
        H265Sides s;
        s.local[0] = H265(1, r.localLevel, r.localPs, r.localFps);
        s.remote[0] = H265(1, r.remoteLevel, r.remotePs, r.remoteFps);
        s.Compare();
        const tagMEDIA_H265_CAP_DETAIL &c = s.common[0];
        EXPECT_EQ(c.usLevel, r.level) << r.what;
        EXPECT_EQ(c.uiMaxLumaPs, r.ps) << r.what;
        EXPECT_EQ(c.usMaxFps, r.fps) << r.what;
        EXPECT_EQ(c.uiMaxLumaSr, r.ps * r.fps) << r.what;
    }
}

TEST(CapH265, MaximumFrameRate)
{
    struct Row {
        uint32_t localPs, localSr;
        uint16_t localFps;
        uint32_t remotePs, remoteSr;
        uint16_t remoteFps;
        uint16_t fps;
    } const rows[] = {
        {983040, 0, 30, 2228224, 0, 60, 30},
        {983040, 983040 * 50, 0, 983040, 983040 * 60, 0, 50},  // given sample rates
        // A side with neither sample rate nor frame rate: 30.
        {983040, 0, 0, 983040, 0, 60, 30},
        {0, 0, 24, 0, 0, 60, 24},
        {0, 0, 0, 0, 0, 60, 30},
        {100, 100 * 300, 0, 100, 100 * 300, 0, 300 & 0xFF},  // low 8 bits kept
    };
    for (const Row &r : rows) {
        auto l = H265(1, 93, r.localPs, r.localFps);
        l.uiMaxLumaSr = r.localSr;
        auto rm = H265(1, 93, r.remotePs, r.remoteFps);
        rm.uiMaxLumaSr = r.remoteSr;
        auto c = Zeroed<tagMEDIA_H265_CAP_DETAIL>();
        const auto before = l;
        EXPECT_EQ(MEDIADoGetHevcMaxFps(&l, &rm, &c), 0u);
        EXPECT_EQ(c.usMaxFps, r.fps) << r.localPs << " " << r.remotePs;
        EXPECT_EQ(l.uiMaxLumaSr, before.uiMaxLumaSr);  // inputs unchanged
    }
}

struct ECSides {
    tagMEDIA_H264_EC_CAP common = Zeroed<tagMEDIA_H264_EC_CAP>();
    tagMEDIA_H264_EC_CAP remote;
    tagMEDIA_H264_EC_CAP local;
    uint32_t Compare() { return MEDIADoCompH264ECCapSet(&common, &remote, &local); }
};

void SetItem(tagMEDIA_H264_EC_CAP &e, int i, uint8_t direction, uint32_t value)
{
    e.astItem[i].bValid = 1;
    e.astItem[i].ucDirection = direction;
    e.astItem[i].uiValue1 = value;
    e.astItem[i].uiValue2 = value + 1;
    e.astItem[i].uiValue3 = value + 2;
}

TEST(CapH264EC, PacketModes)
{
    struct {
        uint8_t local, remote;
        bool common;
    } const rows[] = {{1, 2, false}, {1, 1, true}, {2, 2, true}, {2, 1, false},
                      {0, 1, true},  {3, 1, true}, {3, 3, false}};
    for (const auto &r : rows) {
        ECSides s;
        s.local = EC(r.local, 31, 1, 1);
        s.remote = EC(r.remote, 22, 1, 1);
        ASSERT_EQ(s.Compare(), 0u);
        EXPECT_EQ(s.common.bValid, r.common ? 1 : 0) << int(r.local) << " " << int(r.remote);
        if (r.common) {
            EXPECT_EQ(s.common.ucPktMode, r.remote);
            EXPECT_EQ(s.common.usLevel, 22);
        }
    }
    ECSides s;
    s.local = EC(1, 31, 1, 1);
    s.remote = EC(1, 31, 1, 1);
    s.remote.bValid = 2;
    s.common.bValid = 1;
    s.Compare();
    EXPECT_EQ(s.common.bValid, 0);
}

TEST(CapH264EC, CountsAndItemsCrosswise)
{
    ECSides s;
    s.local = EC(1, 211, 2, 1);
    s.remote = EC(1, 31, 3, 5);
    s.local.uiMaxValue = 9;
    s.remote.uiMaxValue = 7;
    s.remote.ucRemoteValue = 0x44;
    s.local.bOption2 = 1;
    s.remote.bOption2 = 1;
    SetItem(s.remote, 0, 0, 100);
    SetItem(s.remote, 1, 1, 200);
    SetItem(s.remote, 2, 0, 300);  // second direction-0 item: beyond the common count 1
    SetItem(s.remote, 3, 1, 400);
    SetItem(s.remote, 4, 1, 500);    // third direction-1 item: beyond the common count 2
    s.remote.astItem[5].bValid = 2;  // not exactly 1
    s.Compare();
    const tagMEDIA_H264_EC_CAP &c = s.common;
    EXPECT_EQ(c.usLevel, 211);
    EXPECT_EQ(c.uiMaxValue, 7u);
    EXPECT_EQ(c.ucRemoteValue, 0x44);
    EXPECT_EQ(c.bOption2, 1);
    EXPECT_EQ(c.ucCount0, 2);  // local count 0 and remote count 1
    EXPECT_EQ(c.ucCount1, 1);  // remote count 0 and local count 1
    struct {
        uint8_t valid, direction;
        uint32_t value;
    } const items[] = {{1, 1, 100}, {1, 0, 200}, {0, 0, 0}, {1, 0, 400}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c.astItem[i].bValid, items[i].valid) << i;
        EXPECT_EQ(c.astItem[i].ucDirection, items[i].direction) << i;
        EXPECT_EQ(c.astItem[i].uiValue1, items[i].value) << i;
        EXPECT_EQ(c.astItem[i].uiValue3, items[i].value == 0 ? 0 : items[i].value + 2) << i;
    }
}

TEST(CapH264EC, PacketMode2StopsOnceBothDirectionsAreCopied)
{
    ECSides s;
    s.local = EC(2, 31, 5, 5);
    s.remote = EC(2, 31, 5, 5);
    SetItem(s.remote, 0, 0, 100);
    SetItem(s.remote, 1, 0, 200);
    SetItem(s.remote, 2, 1, 300);
    SetItem(s.remote, 3, 0, 400);
    s.Compare();
    EXPECT_EQ(s.common.astItem[0].bValid, 1);
    EXPECT_EQ(s.common.astItem[1].bValid, 1);
    EXPECT_EQ(s.common.astItem[2].bValid, 1);
    EXPECT_EQ(s.common.astItem[3].bValid, 0);
}

TEST(CapH26x, LogLinesAndNullArguments)
{
    mediatest::LogCapture log;
    H265Sides s;
    s.local[0] = H265(1, 0);
    s.remote[0] = H265(1, 0);
    s.Compare();
    EXPECT_TRUE(
        log.Once("MEDIADoCompH265PS:LevelId,local[0],rmt[0];hevc lps,local:[0],rmt:[0]", kInf));
    EXPECT_TRUE(log.Once("Use defuault level CC_H265_LEVEL_ID_3_1", kInf));
    EXPECT_TRUE(log.Once("MEDIADoCompH265PS:hevc level:[93]", kInf));
    EXPECT_TRUE(log.Once("max fps:30", kInf));
    ECSides e;
    e.local = EC(2, 31, 1, 1);
    e.remote = EC(1, 31, 1, 1);
    e.Compare();
    EXPECT_TRUE(log.Once("local PktMode:2, remote ucPktMode:1", kInf));

    log.Clear();
    H264Sides h;
    struct {
        uint32_t result;
        const char *name;
    } const rows[] = {
        {MEDIADoCompH264CapSet(h.common, nullptr, h.local), "pRemoteH264Cap"},
        {MEDIADoCompH264CapSet(h.common, h.remote, nullptr), "pLocalH264Cap"},
        {MEDIADoCompH264CapSet(nullptr, h.remote, h.local), "pCommonH264Cap"},
        {MEDIADoCompH265CapSet(s.common, nullptr, s.local), "pRemoteH265Cap"},
        {MEDIADoCompH265CapSet(s.common, s.remote, nullptr), "pLocalH265Cap"},
        {MEDIADoCompH265CapSet(nullptr, s.remote, s.local), "pCommonH265Cap"},
        {MEDIADoGetHevcMaxFps(nullptr, s.remote, s.common), "pstLocalHevcCap"},
        {MEDIADoGetHevcMaxFps(s.local, nullptr, s.common), "pstRmtHevcCap"},
        {MEDIADoGetHevcMaxFps(s.local, s.remote, nullptr), "pstCommHevcCap"},
        {MEDIADoCompH264ECCapSet(nullptr, &e.remote, &e.local), "pCommonH264ECCap"},
        {MEDIADoCompH264ECCapSet(&e.common, nullptr, &e.local), "pRemoteH264ECCap"},
        {MEDIADoCompH264ECCapSet(&e.common, &e.remote, nullptr), "pLocalH264ECCap"},
        {MEDIADoCompH265PS(1, 1, 1, 1, nullptr), "pCommonH265Cap"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(r.result, 1u) << r.name;
        EXPECT_FALSE(log.With(std::string(r.name) + " PTR is Null.").empty()) << r.name;
    }
    for (const auto &l : log.Get()) {
        EXPECT_EQ(l.level, kErr) << l.text;
    }
}

// ---- Properties over random detail pairs ----

constexpr int kRounds = 3000;

uint16_t RandomH264Level(std::mt19937 &rng)
{
    static const uint16_t codes[] = {10, 11, 12, 13, 20, 21, 22,  30,  31,
                                     32, 40, 41, 42, 50, 51, 211, 212, 301};
    if (rng() % 8 == 0) {
        return static_cast<uint16_t>(rng());
    }
    return codes[rng() % (sizeof(codes) / sizeof(codes[0]))];
}

// True when `common` is one of the two levels and the other does not come before it.
::testing::AssertionResult IsLowerLevel(uint16_t common, uint16_t a, uint16_t b)
{
    if (common != a && common != b) {
        return ::testing::AssertionFailure() << common << " is neither " << a << " nor " << b;
    }
    uint16_t other = common == a ? b : a;
    if (MEDIADoCompH264Level(other, common) != 0) {
        return ::testing::AssertionFailure() << other << " comes before " << common;
    }
    return ::testing::AssertionSuccess();
}

template <typename R>
::testing::AssertionResult OptionsNeedBothSides(const R &c, const R &l, const R &r)
{
    const uint8_t cs[] = {c.bOption1, c.bOption2, c.bOption3, c.bOption4};
    const uint8_t ls[] = {l.bOption1, l.bOption2, l.bOption3, l.bOption4};
    const uint8_t rs[] = {r.bOption1, r.bOption2, r.bOption3, r.bOption4};
    for (int i = 0; i < 4; ++i) {
        if (cs[i] != ((ls[i] != 0 && rs[i] != 0) ? 1 : 0)) {
            return ::testing::AssertionFailure() << "bOption" << i + 1;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(CapH26xProperties, H264CommonDetailIsWithinBothSides)
{
    std::mt19937 rng(17);
    for (int round = 0; round < kRounds; ++round) {
        H264Sides s;
        tagMEDIA_H264_CAP_DETAIL &l = s.local[0];
        tagMEDIA_H264_CAP_DETAIL &r = s.remote[0];
        captest::Randomise(l, rng);
        captest::Randomise(r, rng);
        l.bValid = r.bValid = 1;
        r.ucProfile = l.ucProfile;
        l.usLevel = RandomH264Level(rng);
        r.usLevel = RandomH264Level(rng);
        if (rng() % 2 == 0) {
            l.uiCustomMaxFS %= 40000;
            r.uiCustomMaxFS %= 40000;
        }
        ASSERT_EQ(s.Compare(), 0u);
        const tagMEDIA_H264_CAP_DETAIL &c = s.common[0];
        ASSERT_EQ(c.bValid, 1);
        uint16_t levelL = MEDIADoGetH264LevelByParam(l.usLevel, l.bCustomMaxFS, l.uiCustomMaxFS);
        uint16_t levelR = MEDIADoGetH264LevelByParam(r.usLevel, r.bCustomMaxFS, r.uiCustomMaxFS);
        EXPECT_TRUE(IsLowerLevel(c.usLevel, levelL, levelR));
        EXPECT_LE(c.uiMaxValue, l.uiMaxValue);
        EXPECT_LE(c.uiMaxValue, r.uiMaxValue);
        EXPECT_EQ(c.ucMask & ~(l.ucMask & r.ucMask), 0);
        EXPECT_TRUE(OptionsNeedBothSides(c, l, r));
        EXPECT_NE(c.ucFrameRate, 0);
        EXPECT_TRUE(c.ucModeIndex == 0 || c.ucModeIndex == l.ucModeIndex);
        if (c.bCustomMaxFS != 0) {
            EXPECT_LE(c.uiCustomMaxFS, l.uiCustomMaxFS);
        }
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(s.common[i].bValid, 0);
        }
    }
}

TEST(CapH26xProperties, H264CommonDetailsComeFromMatchingProfiles)
{
    std::mt19937 rng(18);
    const uint8_t profiles[] = {66, 77, 100, 80};
    for (int round = 0; round < kRounds; ++round) {
        H264Sides s;
        for (int i = 0; i < 4; ++i) {
            s.local[i] = H264(profiles[rng() % 4], RandomH264Level(rng), static_cast<uint16_t>(i));
            s.remote[i] = H264(profiles[rng() % 4], RandomH264Level(rng));
            s.local[i].bValid = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 3 : 1);
            s.remote[i].bValid = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 3 : 1);
        }
        s.Compare();
        int expected = 0;
        for (const auto &r : s.remote) {
            bool matched = false;
            for (const auto &l : s.local) {
                matched |= r.bValid == 1 && l.bValid == 1 && l.ucProfile == r.ucProfile;
            }
            expected += matched ? 1 : 0;
        }
        int valid = 0;
        for (const auto &c : s.common) {
            if (c.bValid == 0) {
                break;
            }
            ++valid;
            // Entry number and profile of the first local detail of that profile.
            const tagMEDIA_H264_CAP_DETAIL &l = s.local[c.usEntryNumber];
            EXPECT_EQ(l.bValid, 1);
            EXPECT_EQ(l.ucProfile, c.ucProfile);
            for (uint16_t j = 0; j < c.usEntryNumber; ++j) {
                EXPECT_FALSE(s.local[j].bValid == 1 && s.local[j].ucProfile == c.ucProfile);
            }
        }
        EXPECT_EQ(valid, expected);
    }
}

TEST(CapH26xProperties, H265CommonSizeNeverExceedsASide)
{
    std::mt19937 rng(19);
    for (int round = 0; round < kRounds; ++round) {
        H265Sides s;
        tagMEDIA_H265_CAP_DETAIL &l = s.local[0];
        tagMEDIA_H265_CAP_DETAIL &r = s.remote[0];
        captest::Randomise(l, rng);
        captest::Randomise(r, rng);
        l.bValid = r.bValid = 1;
        r.ucProfile = l.ucProfile;
        // Zero sizes, levels and rates often, so every branch is taken.
        uint32_t *zeroable[] = {&l.uiMaxLumaPs, &r.uiMaxLumaPs, &l.uiMaxLumaSr, &r.uiMaxLumaSr};
        for (uint32_t *p : zeroable) {
            if (rng() % 3 == 0) {
                *p = 0;
            }
        }
        if (rng() % 3 == 0) {
            l.usLevel = 0;
        }
        if (rng() % 3 == 0) {
            r.usLevel = 0;
        }
        ASSERT_EQ(s.Compare(), 0u);
        const tagMEDIA_H265_CAP_DETAIL &c = s.common[0];
        ASSERT_EQ(c.bValid, 1);
        if (c.uiMaxLumaPs != 0) {
            EXPECT_LE(c.uiMaxLumaPs, l.uiMaxLumaPs);
            EXPECT_LE(c.uiMaxLumaPs, r.uiMaxLumaPs);
        }
        EXPECT_NE(c.usLevel, 0);
        EXPECT_LE(c.usMaxFps, 255);
        EXPECT_LE(c.uiMaxValue, l.uiMaxValue);
        EXPECT_LE(c.uiMaxValue, r.uiMaxValue);
        EXPECT_EQ(c.ucMask & ~(l.ucMask & r.ucMask), 0);
        EXPECT_TRUE(OptionsNeedBothSides(c, l, r));
    }
}

TEST(CapH26xProperties, H264ECCommonIsWithinBothSides)
{
    std::mt19937 rng(20);
    for (int round = 0; round < kRounds; ++round) {
        ECSides s;
        captest::Randomise(s.local, rng);
        captest::Randomise(s.remote, rng);
        s.local.bValid = s.remote.bValid = 1;
        s.local.ucPktMode = static_cast<uint8_t>(1 + rng() % 2);
        s.remote.ucPktMode = s.local.ucPktMode;
        s.local.usLevel = RandomH264Level(rng);
        s.remote.usLevel = RandomH264Level(rng);
        s.local.ucCount0 %= 12;
        s.local.ucCount1 %= 12;
        s.remote.ucCount0 %= 12;
        s.remote.ucCount1 %= 12;
        for (auto &item : s.remote.astItem) {
            item.bValid = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : 1);
            item.ucDirection = static_cast<uint8_t>(rng() % 3);
        }
        ASSERT_EQ(s.Compare(), 0u);
        const tagMEDIA_H264_EC_CAP &c = s.common;
        ASSERT_EQ(c.bValid, 1);
        EXPECT_TRUE(IsLowerLevel(c.usLevel, s.local.usLevel, s.remote.usLevel));
        EXPECT_LE(c.uiMaxValue, s.local.uiMaxValue);
        EXPECT_LE(c.uiMaxValue, s.remote.uiMaxValue);
        EXPECT_LE(c.ucCount0, s.local.ucCount0);
        EXPECT_LE(c.ucCount0, s.remote.ucCount1);
        EXPECT_LE(c.ucCount1, s.remote.ucCount0);
        EXPECT_LE(c.ucCount1, s.local.ucCount1);
        int copied[2] = {0, 0};
        for (int i = 0; i < MEDIA_H264_EC_ITEM_NUM; ++i) {
            const tagMEDIA_H264_EC_ITEM &item = c.astItem[i];
            if (item.bValid == 0) {
                continue;
            }
            const tagMEDIA_H264_EC_ITEM &from = s.remote.astItem[i];
            ASSERT_LE(item.ucDirection, 1);
            EXPECT_EQ(from.ucDirection, 1 - item.ucDirection);
            EXPECT_EQ(item.uiValue2, from.uiValue2);
            ++copied[item.ucDirection];
        }
        EXPECT_LE(copied[0], c.ucCount0);
        EXPECT_LE(copied[1], c.ucCount1);
    }
}

}  // namespace
