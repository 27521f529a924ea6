// The level and picture tables against the video coding standards they come from. Where this
// system keeps figures of its own, the departure is listed by name.
#include <gtest/gtest.h>

#include <cstdint>

#include "MediaCapTables.h"
#include "cap_fixtures.h"
#include "media_cap.h"

namespace {

// ITU-T H.264 (08/2021), Table A-1 "Level limits": MaxMBPS (macroblocks/s) and MaxFS
// (macroblocks), by level_idc.
struct H264A1Row {
    uint16_t level;
    uint32_t maxMBPS;
    uint32_t maxFS;
};
constexpr H264A1Row kH264TableA1[] = {
    {10, 1485, 99},     {11, 3000, 396},     {12, 6000, 396},     {13, 11880, 396},
    {20, 11880, 396},   {21, 19800, 792},    {22, 20250, 1620},   {30, 40500, 1620},
    {31, 108000, 3600}, {32, 216000, 5120},  {40, 245760, 8192},  {41, 245760, 8192},
    {42, 522240, 8704}, {50, 589824, 22080}, {51, 983040, 36864},
};

// Levels where this system's figures depart from Table A-1, with its own figures.
struct H264Departure {
    uint16_t level;
    uint32_t maxMBPS;
    uint32_t maxFS;
    const char *name;
};
constexpr H264Departure kH264Departures[] = {
    {22, 54000, 1792, "level 2.2 has 3.0's raised limits"},
    {30, 54000, 1792, "level 3.0 raised"},
    {31, 115000, 3840, "level 3.1 raised"},
    {32, 153500, 5120, "level 3.2 MaxMBPS lowered"},
    {40, 246000, 8192, "level 4.0 MaxMBPS rounded up"},
    {41, 0, 0, "level 4.1 has no limits"},
    {42, 0, 0, "level 4.2 has no limits"},
    {50, 0, 0, "level 5.0 has no limits"},
    {51, 0, 0, "level 5.1 has no limits"},
};

TEST(CapStandards, H264LevelLimitsFollowTableA1UpToLevel21)
{
    for (const H264A1Row &row : kH264TableA1) {
        uint32_t mbps = 7, fs = 7;
        MediaGetH264ParamByLevel(row.level, &mbps, &fs);
        const H264Departure *departure = nullptr;
        for (const H264Departure &d : kH264Departures) {
            if (d.level == row.level) {
                departure = &d;
            }
        }
        if (departure == nullptr) {
            EXPECT_EQ(mbps, row.maxMBPS) << "level " << row.level;
            EXPECT_EQ(fs, row.maxFS) << "level " << row.level;
            EXPECT_LE(row.level, 21);
        } else {
            EXPECT_EQ(mbps, departure->maxMBPS) << departure->name;
            EXPECT_EQ(fs, departure->maxFS) << departure->name;
        }
    }
}

// ITU-T H.265 (V9), Table A.8 "General tier and level limits": MaxLumaPs (samples), by
// general_level_idc (30 times the level number).
struct H265A8Row {
    uint8_t level;
    uint32_t maxLumaPs;
};
constexpr H265A8Row kH265TableA8[] = {
    {30, 36864},    {60, 122880},   {63, 245760},   {90, 552960},   {93, 983040},
    {120, 2228224}, {123, 2228224}, {150, 8912896}, {153, 8912896}, {156, 8912896},
};

TEST(CapStandards, H265LumaPictureSizesFollowTableA8AboveLevel1)
{
    for (const H265A8Row &row : kH265TableA8) {
        uint32_t ps = 0, sr = 0, fps = 25;
        MediaGetH265ParamByLevel(row.level, &ps, &sr, &fps);
        if (row.level == 30) {
            EXPECT_EQ(ps, 16384u) << "departure: level 1 is 16384, not A.8's 36864";
        } else {
            EXPECT_EQ(ps, row.maxLumaPs) << "level code " << int(row.level);
        }
        EXPECT_EQ(sr, ps * 25) << "level code " << int(row.level);
    }
}

// ITU-T H.263 (01/2005), Table 1 "Number of pixels per line and number of lines for each of
// the H.263 picture formats".
struct H263Format {
    uint32_t h263Id;
    uint32_t pictureId;  // the same format's id in the picture-format table
    uint32_t width;
    uint32_t height;
    const char *name;
};
constexpr H263Format kH263Table1[] = {
    {18, 0, 128, 96, "sub-QCIF"}, {16, 1, 176, 144, "QCIF"},     {13, 4, 352, 288, "CIF"},
    {11, 20, 704, 576, "4CIF"},   {10, 50, 1408, 1152, "16CIF"},
};

TEST(CapStandards, H263SourceFormats)
{
    for (const H263Format &f : kH263Table1) {
        uint32_t w = 0, h = 0;
        MediaGetH263Pixel(f.h263Id, &w, &h);
        EXPECT_EQ(w, f.width) << f.name;
        EXPECT_EQ(h, f.height) << f.name;
        const MediaPictureSize *row = nullptr;
        for (size_t i = 0; i < g_uiMediaPictureFormatNum && row == nullptr; ++i) {
            if (g_astMediaPictureFormats[i].uiId == f.pictureId) {
                row = &g_astMediaPictureFormats[i];
            }
        }
        ASSERT_NE(row, nullptr) << f.name;
        EXPECT_EQ(row->uiWidth, f.width) << f.name;
        EXPECT_EQ(row->uiHeight, f.height) << f.name;
    }
    // QCIF is the largest picture of H.264 level 1, CIF of 1.1 to 2, 4CIF of 2.2 and 3.
    struct {
        uint16_t level;
        uint32_t pictureId;
    } const levels[] = {{10, 1}, {11, 4}, {20, 4}, {22, 20}, {30, 20}};
    for (const auto &l : levels) {
        EXPECT_EQ(MEDIAGetH264FmtByLevel(l.level), l.pictureId) << "level " << l.level;
    }
}

TEST(CapStandards, PictureFormatTableHoldsEachIdOnce)
{
    ASSERT_EQ(g_uiMediaPictureFormatNum, 94u);
    bool seen[94] = {};
    for (size_t i = 0; i < g_uiMediaPictureFormatNum; ++i) {
        uint32_t id = g_astMediaPictureFormats[i].uiId;
        ASSERT_LT(id, 94u);
        EXPECT_FALSE(seen[id]) << "id " << id << " twice";
        seen[id] = true;
    }
}

}  // namespace
