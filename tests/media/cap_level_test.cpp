// Level, profile and picture lookups: one table of cases per function.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>
#include <string>

#include "cap_fixtures.h"
#include "media_cap.h"
#include "media_log_capture.h"

namespace {

using captest::NewCapSet;
using captest::Zeroed;
using mediatest::kErr;
using mediatest::kInf;
using mediatest::kWar;

TEST(CapLevel, H264LevelOrder)
{
    struct {
        uint16_t a, b;
        uint32_t before;
    } const rows[] = {
        {21, 211, 1}, {211, 212, 1}, {212, 22, 1}, {30, 301, 1}, {301, 31, 1}, {31, 30, 0},
        {22, 220, 0}, {220, 22, 0},  {211, 51, 1}, {10, 10, 0},  {0, 10, 1},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MEDIADoCompH264Level(r.a, r.b), r.before) << r.a << " before " << r.b;
    }
}

TEST(CapLevel, H264FormatAndLargestPicture)
{
    struct {
        uint16_t level;
        uint32_t fmt, width, height;
        bool warned;
    } const rows[] = {
        {0, 1, 176, 144, false},     {10, 1, 176, 144, false},    {11, 4, 352, 288, false},
        {20, 4, 352, 288, false},    {21, 8, 352, 576, false},    {22, 20, 704, 576, false},
        {30, 20, 704, 576, false},   {31, 31, 1280, 720, false},  {32, 44, 1280, 1024, false},
        {33, 57, 1920, 1080, false}, {42, 57, 1920, 1080, false}, {211, 9, 640, 360, false},
        {212, 14, 640, 480, false},  {301, 26, 1024, 576, false}, {43, 4, 352, 288, true},
        {51, 4, 352, 288, true},     {210, 4, 352, 288, true},    {302, 4, 352, 288, true},
    };
    for (const auto &r : rows) {
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIAGetH264FmtByLevel(r.level), r.fmt) << r.level;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(MEDIAGetH264MaxPixel(r.level, &w, &h), 0u);
        EXPECT_EQ(w, r.width) << r.level;
        EXPECT_EQ(h, r.height) << r.level;
        std::string text = "Invalid input param (Level=" + std::to_string(r.level) + ").";
        EXPECT_EQ(log.With(text).size(), r.warned ? 2u : 0u) << log.Dump();
    }
}

TEST(CapLevel, CommonH264FrameRate)
{
    struct {
        uint16_t levelA;
        uint8_t rateA;
        uint16_t levelB;
        uint8_t rateB;
        uint8_t expected;
    } const rows[] = {
        // 30 x 704 x 576 is the smaller sample rate, over 704 x 576.
        {31, 30, 22, 30, 30},
        // The smaller sample rate, spread over the smaller picture.
        {31, 60, 22, 25, 25},
        {31, 10, 22, 30, 23},  // 10 x 1280 x 720 / (704 x 576) = 22.7
        {10, 15, 10, 30, 15},
        {40, 0, 40, 30, 0},
        {40, 255, 40, 255, 255},
        // 142 frames of 640x360 over 352x360 is 258 frames: held at 255, not cut to 2.
        {211, 142, 21, 179, 255},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MediaCmpH264FrameRate(r.levelA, r.rateA, r.levelB, r.rateB), r.expected)
            << r.levelA << "/" << int(r.rateA) << " with " << r.levelB << "/" << int(r.rateB);
    }
}

TEST(CapLevel, H264LevelRaisedByCustomMaxFS)
{
    struct {
        uint16_t level;
        uint32_t flag, fs;
        uint16_t expected;
    } const rows[] = {
        {31, 1, 2304, 301},
        {22, 1, 1000, 211},
        {40, 0, 9000, 40},
        {10, 1, 919, 10},
        {10, 1, 920, 211},
        {10, 1, 1200, 212},
        {10, 1, 1536, 22},
        {10, 1, 3584, 31},
        {10, 1, 5120, 32},
        {10, 1, 7936, 40},
        {10, 1, 8704, 42},
        {10, 1, 21760, 50},
        {10, 1, 36864, 51},
        {10, 7, 0xFFFFFFFF, 51},
        // Plain numbers: 211 beats 51, and a larger given level stays.
        {51, 1, 920, 211},
        {301, 1, 36864, 301},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MEDIADoGetH264LevelByParam(r.level, r.flag, r.fs), r.expected)
            << r.level << " " << r.flag << " " << r.fs;
    }
}

TEST(CapLevel, IntermediateH264LevelLimits)
{
    struct {
        uint16_t level;
        uint32_t mbps, fs;
    } const rows[] = {
        {211, 31000, 920}, {212, 38500, 1200}, {301, 69000, 2304}, {0, 0, 0}, {9, 0, 0}};
    for (const auto &r : rows) {
        uint32_t mbps = 1, fs = 1;
        MediaGetH264ParamByLevel(r.level, &mbps, &fs);
        EXPECT_EQ(mbps, r.mbps) << r.level;
        EXPECT_EQ(fs, r.fs) << r.level;
    }
}

TEST(CapLevel, CustomMaxMBPSFromFrameRate)
{
    struct {
        uint16_t fs;
        uint8_t rate;
        uint32_t expected;  // 99 stands for "not written"
    } const rows[] = {{70, 30, 2100}, {1, 255, 255}, {71, 30, 99}, {0, 30, 99}, {70, 0, 99}};
    for (const auto &r : rows) {
        uint32_t mbps = 99;
        MediaGetH264ParamByFrameRate(r.fs, r.rate, &mbps);
        EXPECT_EQ(mbps, r.expected) << r.fs << " x " << int(r.rate);
    }
}

TEST(CapLevel, H265Limits)
{
    struct {
        uint8_t level;
        uint32_t fps, ps, sr;
    } const rows[] = {
        {93, 30, 983040, 29491200}, {30, 30, 16384, 491520},    {33, 1, 36864, 36864},
        {36, 1, 81920, 81920},      {39, 1, 98304, 98304},      {66, 1, 405504, 405504},
        {96, 1, 2088960, 2088960},  {126, 1, 8355840, 8355840}, {129, 1, 8388608, 8388608},
        {0, 2, 983040, 1966080},    {255, 0, 983040, 0},
    };
    for (const auto &r : rows) {
        uint32_t ps = 0, sr = 0;
        MediaGetH265ParamByLevel(r.level, &ps, &sr, &r.fps);
        EXPECT_EQ(ps, r.ps) << int(r.level);
        EXPECT_EQ(sr, r.sr) << int(r.level);
    }
}

TEST(CapLevel, H265PictureSizes)
{
    struct {
        uint8_t level;
        uint32_t result, width, height;
    } const rows[] = {
        {30, 0, 128, 96},     {33, 0, 176, 144},    {36, 0, 320, 240},    {39, 0, 352, 240},
        {60, 0, 352, 288},    {63, 0, 360, 640},    {66, 0, 704, 576},    {90, 0, 960, 540},
        {93, 0, 1280, 720},   {96, 0, 1920, 1080},  {120, 0, 2048, 1080}, {123, 0, 2048, 1080},
        {126, 0, 3840, 2160}, {129, 0, 4096, 2048}, {150, 0, 4096, 2160}, {153, 0, 4096, 2160},
        {156, 0, 4096, 2160}, {31, 1, 5, 5},        {0, 1, 5, 5},
    };
    for (const auto &r : rows) {
        uint32_t w = 5, h = 5;
        EXPECT_EQ(MediaGetH265Pixel(r.level, &w, &h), r.result) << int(r.level);
        EXPECT_EQ(w, r.width) << int(r.level);
        EXPECT_EQ(h, r.height) << int(r.level);
    }
}

TEST(CapLevel, H265LevelOfLumaPictureSize)
{
    struct {
        uint32_t ps;
        uint8_t level;
    } const rows[] = {
        {0, 30},        {36863, 30},   {36864, 33},    {81919, 33},      {81920, 36},
        {98304, 39},    {122880, 60},  {245760, 60},   {405504, 66},     {552960, 90},
        {983040, 93},   {2088960, 96}, {2228224, 120}, {8355840, 126},   {8388608, 129},
        {8912895, 129}, {8912896, 93}, {9000000, 93},  {0xFFFFFFFF, 93},
    };
    for (const auto &r : rows) {
        uint8_t level = 0;
        EXPECT_EQ(MEDIADoGetHevcLevelValueByMaxLumaPs(r.ps, &level), 0u);
        EXPECT_EQ(level, r.level) << r.ps;
    }
}

TEST(CapLevel, H263Pictures)
{
    struct {
        uint32_t id, width, height;
    } const rows[] = {{5, 352, 240},  {6, 704, 480}, {7, 640, 480}, {8, 800, 600},
                      {9, 1024, 768}, {12, 1, 1},    {0, 1, 1},     {266, 1, 1}};
    for (const auto &r : rows) {
        uint32_t w = 1, h = 1;
        MediaGetH263Pixel(r.id, &w, &h);
        EXPECT_EQ(w, r.width) << r.id;
        EXPECT_EQ(h, r.height) << r.id;
    }
}

TEST(CapLevel, DetailByProfile)
{
    auto set = NewCapSet();
    tagMEDIA_VIDEO_CAP_SET &v = set->stVideo;
    v.astH264[0] = captest::H264(66, 31);
    v.astH264[0].bValid = 0;
    v.astH264[1] = captest::H264(66, 22);
    v.astH264[2] = captest::H264(100, 40);
    v.astH264[3] = captest::H264(66, 40);
    v.astH264[3].bValid = 2;  // any non-zero value counts
    v.astH265[2] = captest::H265(1, 93);
    v.astH265[3] = captest::H265(2, 93);
    EXPECT_EQ(MediaGetH264DetailByProfile(&v, 66), &v.astH264[1]);
    EXPECT_EQ(MediaGetH264DetailByProfile(&v, 100), &v.astH264[2]);
    EXPECT_EQ(MediaGetH264DetailByProfile(&v, 77), nullptr);
    EXPECT_EQ(MediaGetH265DetailByProfile(&v, 1), &v.astH265[2]);
    EXPECT_EQ(MediaGetH265DetailByProfile(&v, 3), nullptr);
    v.astH264[1].bValid = 0;
    EXPECT_EQ(MediaGetH264DetailByProfile(&v, 66), &v.astH264[3]);
}

tagMEDIA_H263_CUSTOM_PICTURE Custom(uint16_t w, uint16_t h, uint16_t w2 = 0, uint16_t h2 = 0)
{
    auto c = Zeroed<tagMEDIA_H263_CUSTOM_PICTURE>();
    c.usWidth = w;
    c.usHeight = h;
    c.usWidth2 = w2;
    c.usHeight2 = h2;
    return c;
}

TEST(CapLevel, CustomPictureLookups)
{
    auto set = NewCapSet();
    tagMEDIA_H263_CUSTOM_PICTURE *list = set->stVideo.astCustomPicture;
    list[0] = Custom(640, 480, 1, 2);
    list[1] = Custom(640, 480, 3, 4);
    list[2] = Custom(800, 600);
    list[4] = Custom(352, 240);  // after the end of the list
    struct {
        uint16_t w, h, w2, h2;
        uint32_t index;
    } const rows[] = {{640, 480, 1, 2, 0}, {640, 480, 3, 4, 1}, {800, 600, 0, 0, 2},
                      {640, 480, 0, 0, 8}, {352, 240, 0, 0, 8}, {0, 0, 0, 0, 8}};
    for (const auto &r : rows) {
        EXPECT_EQ(MEDIADoGetH263CustomID(r.w, r.h, r.w2, r.h2, list), r.index)
            << r.w << "x" << r.h << " " << r.w2 << "x" << r.h2;
    }
    list[0].usWidth = 0;
    EXPECT_EQ(MEDIADoGetH263CustomID(640, 480, 3, 4, list), 8u);
    list[0].usWidth = 640;

    // By H.263 id: the size is searched among all eight entries.
    EXPECT_EQ(MediaH263CustomDetailById(&set->stVideo, 7), &list[0]);
    EXPECT_EQ(MediaH263CustomDetailById(&set->stVideo, 8), &list[2]);
    EXPECT_EQ(MediaH263CustomDetailById(&set->stVideo, 5), &list[4]);
    EXPECT_EQ(MediaH263CustomDetailById(&set->stVideo, 9), nullptr);
    EXPECT_EQ(MediaH263CustomDetailById(&set->stVideo, 12), nullptr);

    struct {
        tagMEDIA_H263_CUSTOM_PICTURE pic;
        uint8_t count, expected;
    } const counts[] = {{Custom(352, 240), 3, 4},
                        {Custom(1, 1, 704, 480), 3, 4},
                        {Custom(352, 240, 704, 480), 255, 0},
                        {Custom(352, 288, 704, 576), 3, 3},
                        {Custom(352, 0, 0, 480), 3, 3}};
    for (const auto &c : counts) {
        EXPECT_EQ(MEDIADoGetH263CustomNum(&c.pic, c.count), c.expected) << c.pic.usWidth;
    }
}

TEST(CapLevel, VideoDetailByFormatCode)
{
    auto set = NewCapSet();
    tagMEDIA_VIDEO_CAP_SET &v = set->stVideo;
    const uint8_t profiles[] = {66, 77, 100, 80};
    for (int i = 0; i < 4; ++i) {
        v.astH264[3 - i] = captest::H264(profiles[i], 31);
    }
    v.astH265[1] = captest::H265(1, 93);
    v.astCustomPicture[0] = Custom(352, 240);
    v.astCustomPicture[1] = Custom(1024, 768);
    for (auto &f : v.astH263) {
        f.ucFlags = 1;
    }
    v.astH263[1].ucFlags = 2;  // QCIF: bit 0 clear
    v.stH264EC.bValid = 1;

    struct {
        uint32_t code;
        const void *expected;
    } const rows[] = {
        {1, &v.astH264[3]},
        {2, &v.astH264[2]},
        {3, &v.astH264[1]},
        {4, &v.astH264[0]},
        {5, &v.astCustomPicture[0]},
        {6, nullptr},
        {9, &v.astCustomPicture[1]},
        {10, &v.astH263[4]},
        {11, &v.astH263[3]},
        {13, &v.astH263[2]},
        {16, nullptr},
        {18, &v.astH263[0]},
        {21, &v.stH264EC},
        {22, &v.astH265[1]},
        {0, nullptr},
        {12, nullptr},
        {14, nullptr},
        {15, nullptr},
        {17, nullptr},
        {19, nullptr},
        {20, nullptr},
        {23, nullptr},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(MediaGetVideoDetail(&v, r.code), r.expected) << r.code;
    }
    v.stH264EC.bValid = 0;
    EXPECT_EQ(MediaGetVideoDetail(&v, 21), nullptr);
}

// Each log text of the lookups, with its level, from a call that writes it once.
TEST(CapLevel, LogLines)
{
    uint32_t w = 0, h = 0;
    uint8_t level = 0;
    struct {
        const char *what;
        std::function<void()> call;
        const char *text;
        unsigned int level;
    } const rows[] = {
        {"unknown H.264 level", [] { MEDIAGetH264FmtByLevel(51); },
         "Invalid input param (Level=51).", kWar},
        {"null picture size", [&] { EXPECT_EQ(MEDIAGetH264MaxPixel(31, nullptr, &h), 1u); },
         "pstPixel param is null!!", kErr},
        {"null H.264 limit", [&] { MediaGetH264ParamByLevel(31, &w, nullptr); },
         "pnCustomMaxFS or pnCustomMaxMBPS is null!", kErr},
        {"no frame rate", [&] { MediaGetH264ParamByFrameRate(50, 0, &w); },
         "usH264CustomMaxFS or ucH264FrameRate is invalid!", kErr},
        {"null H.265 limit", [&] { MediaGetH265ParamByLevel(93, &w, &h, nullptr); },
         "pnLumaLps or pnLumaSr or pnLumaFps is null!", kErr},
        {"huge luma size", [&] { MEDIADoGetHevcLevelValueByMaxLumaPs(9000000, &level); },
         "GetLevelValueByMaxLumaPs:Luma too large![9000000l]", kInf},
        {"luma size level", [&] { MEDIADoGetHevcLevelValueByMaxLumaPs(245760, &level); },
         "GetMcHevcLevelValueByMaxLPs:[245760l] = [60]", kInf},
        {"H.265 picture", [&] { MediaGetH265Pixel(63, &w, &h); },
         "find h265 level=63,pix witdh=360,hight=640 ", kErr},
        {"null custom list", [] { EXPECT_EQ(MEDIADoGetH263CustomID(1, 1, 1, 1, nullptr), 8u); },
         "params err.pOrg[", kErr},
        {"null video set", [] { EXPECT_EQ(MediaGetVideoDetail(nullptr, 1), nullptr); },
         "pVideoCapSet PTR is Null.", kErr},
    };
    for (const auto &r : rows) {
        mediatest::LogCapture log;
        r.call();
        EXPECT_TRUE(log.Once(r.text, r.level)) << r.what;
    }
}

// Null arguments that the host may pass through the media API: a clear result, nothing
// written, no crash.
TEST(CapLevel, NullArgumentsWriteNothing)
{
    mediatest::LogCapture log;
    auto set = NewCapSet();
    uint32_t w = 7, h = 7;
    EXPECT_EQ(MediaGetH264DetailByProfile(nullptr, 66), nullptr);
    EXPECT_EQ(MediaGetH265DetailByProfile(nullptr, 1), nullptr);
    EXPECT_EQ(MediaH263CustomDetailById(nullptr, 5), nullptr);
    EXPECT_EQ(MediaGetVideoDetail(nullptr, 22), nullptr);
    MediaGetH263Pixel(13, nullptr, &h);
    MediaGetH263Pixel(13, &w, nullptr);
    EXPECT_EQ(MEDIADoGetHevcLevelValueByMaxLumaPs(245760, nullptr), 1u);
    EXPECT_EQ(MediaGetH265Pixel(93, &w, nullptr), 1u);
    EXPECT_EQ(MEDIAGetH264MaxPixel(31, &w, nullptr), 1u);
    MediaGetH264ParamByLevel(31, nullptr, &h);
    MediaGetH264ParamByFrameRate(70, 30, nullptr);
    MediaGetH265ParamByLevel(93, nullptr, &w, &h);
    EXPECT_EQ(MEDIADoGetH263CustomNum(nullptr, 4), 4);
    uint32_t ps = 100, sr = 0, fps = 30;
    MEDIADoResetGetHevcParam(nullptr, &sr, &fps);
    MEDIADoResetGetHevcParam(&ps, nullptr, &fps);
    MEDIADoResetGetHevcParam(&ps, &sr, nullptr);
    EXPECT_EQ(sr, 0u);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 7u);
    EXPECT_EQ(log.With("PTR is Null.").size(), 13u) << log.Dump();
}

// ---- Properties ----

TEST(CapLevelProperties, H264LevelOrderIsStrictAndTotalAndLimitsGrowAlongIt)
{
    const auto &levels = captest::kH264LimitLevels;
    for (uint16_t a : levels) {
        EXPECT_EQ(MEDIADoCompH264Level(a, a), 0u) << a;
        for (uint16_t b : levels) {
            if (a != b) {
                EXPECT_EQ(MEDIADoCompH264Level(a, b) + MEDIADoCompH264Level(b, a), 1u)
                    << a << " and " << b;
            }
            for (uint16_t c : levels) {
                if (MEDIADoCompH264Level(a, b) != 0 && MEDIADoCompH264Level(b, c) != 0) {
                    EXPECT_EQ(MEDIADoCompH264Level(a, c), 1u) << a << " " << b << " " << c;
                }
            }
        }
    }
    // The list is in the level order; every limit and the largest picture grow along it.
    uint32_t lastMBPS = 0, lastFS = 0, lastArea = 0;
    for (size_t i = 0; i < sizeof(levels) / sizeof(levels[0]); ++i) {
        if (i > 0) {
            EXPECT_EQ(MEDIADoCompH264Level(levels[i - 1], levels[i]), 1u) << levels[i];
        }
        uint32_t mbps = 0, fs = 0, w = 0, h = 0;
        MediaGetH264ParamByLevel(levels[i], &mbps, &fs);
        ASSERT_EQ(MEDIAGetH264MaxPixel(levels[i], &w, &h), 0u);
        EXPECT_GE(mbps, lastMBPS) << levels[i];
        EXPECT_GE(fs, lastFS) << levels[i];
        EXPECT_GE(w * h, lastArea) << levels[i];
        lastMBPS = mbps;
        lastFS = fs;
        lastArea = w * h;
    }
}

TEST(CapLevelProperties, H265LevelNeverFallsAsTheSizeGrows)
{
    std::mt19937 rng(12);
    std::vector<uint32_t> sizes = {0, 1};
    const uint32_t bounds[] = {36864,  81920,   98304,   122880,  405504,  552960,
                               983040, 2088960, 2228224, 8355840, 8388608, 8912896};
    for (uint32_t b : bounds) {
        sizes.push_back(b - 1);
        sizes.push_back(b);
    }
    for (int i = 0; i < 5000; ++i) {
        sizes.push_back(rng() % 8912896);
    }
    std::sort(sizes.begin(), sizes.end());
    uint8_t last = 0;
    for (uint32_t ps : sizes) {
        uint8_t level = 0;
        MEDIADoGetHevcLevelValueByMaxLumaPs(ps, &level);
        if (ps < 8912896) {
            EXPECT_GE(level, last) << ps;
        }
        last = level;
    }
}

TEST(CapLevelProperties, CommonH264FrameRateIsSymmetricAndFallsWithARate)
{
    std::mt19937 rng(13);
    const auto &levels = captest::kH264LimitLevels;
    const size_t n = sizeof(levels) / sizeof(levels[0]);
    for (int i = 0; i < 20000; ++i) {
        uint16_t la = levels[rng() % n], lb = levels[rng() % n];
        uint8_t ra = static_cast<uint8_t>(rng()), rb = static_cast<uint8_t>(rng());
        uint8_t common = MediaCmpH264FrameRate(la, ra, lb, rb);
        ASSERT_EQ(common, MediaCmpH264FrameRate(lb, rb, la, ra));
        uint8_t lower = static_cast<uint8_t>(rng() % (ra + 1u));
        ASSERT_LE(MediaCmpH264FrameRate(la, lower, lb, rb), common)
            << la << "/" << int(ra) << " -> " << int(lower) << " with " << lb << "/" << int(rb);
    }
}

}  // namespace
