// Video capability comparison: tables of cases on zeroed records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cap_fixtures.h"
#include "media_cap.h"
#include "media_log_capture.h"

namespace {

using captest::Zeroed;
using mediatest::kDbg;
using mediatest::kErr;
using mediatest::kInf;

struct VideoSides {
    std::unique_ptr<tagMEDIA_VIDEO_CAP_SET> common{new tagMEDIA_VIDEO_CAP_SET()};
    std::unique_ptr<tagMEDIA_VIDEO_CAP_SET> remote{new tagMEDIA_VIDEO_CAP_SET()};
    std::unique_ptr<tagMEDIA_VIDEO_CAP_SET> local{new tagMEDIA_VIDEO_CAP_SET()};
};

TEST(CapVideo, H261)
{
    struct {
        uint32_t localFirst;
        uint8_t localFlags, remoteFlags, flags;
        uint16_t entryA, entryB;
    } const rows[] = {
        // Format A on both with the local options 1 and 2; B only on the remote side.
        {1, 0x07, 0x39, 0x07, 11, 0xEEEE},
        {0, 0x07, 0x39, 0x07, 21, 0xEEEE},
        // Both formats; the options come from the local side.
        {2, 0x09, 0x3F, 0x09, 21, 22},
        {1, 0x3F, 0x09, 0x3F, 11, 12},
        {0, 0x00, 0x3F, 0x00, 0xEEEE, 0xEEEE},
    };
    for (const auto &r : rows) {
        auto c = Zeroed<tagMEDIA_H261_CAP>(), rm = Zeroed<tagMEDIA_H261_CAP>(),
             l = Zeroed<tagMEDIA_H261_CAP>();
        c.usEntryA = c.usEntryB = 0xEEEE;
        l.ucFlags = r.localFlags;
        rm.ucFlags = r.remoteFlags;
        l.usEntryA = 11;
        l.usEntryB = 12;
        rm.usEntryA = 21;
        rm.usEntryB = 22;
        l.ucMpiA = 1;
        rm.ucMpiA = 4;
        l.ucMpiB = 3;
        rm.ucMpiB = 2;
        l.uiValueA = 100;
        rm.uiValueA = 50;
        l.uiValueB = 7;
        rm.uiValueB = 8;
        l.ucMask = 0xF0;
        rm.ucMask = 0x3C;
        l.bOption1 = 1;
        rm.bOption1 = 1;
        rm.bOption2 = 1;
        rm.usRemoteValue = 0x99;
        EXPECT_EQ(MEDIADoCompH261CapSet(r.localFirst, &c, &rm, &l), 0u);
        EXPECT_EQ(c.ucFlags, r.flags) << int(r.localFlags) << " " << int(r.remoteFlags);
        EXPECT_EQ(c.usEntryA, r.entryA);
        EXPECT_EQ(c.usEntryB, r.entryB);
        bool a = (r.flags & 1) != 0, b = (r.flags & 8) != 0;
        EXPECT_EQ(c.ucMpiA, a ? 4 : 0);  // the slower interval
        EXPECT_EQ(c.uiValueA, a ? 50u : 0u);
        EXPECT_EQ(c.ucMpiB, b ? 3 : 0);
        EXPECT_EQ(c.uiValueB, b ? 7u : 0u);
        EXPECT_EQ(c.ucMask, (a || b) ? 0x30 : 0);
        EXPECT_EQ(c.bOption1, 1);
        EXPECT_EQ(c.bOption2, 0);
        EXPECT_EQ(c.usRemoteValue, 0x99);
    }
}

TEST(CapVideo, H263StandardFormats)
{
    tagMEDIA_H263_CAP c[5], rm[5], l[5];
    for (int f = 0; f < 5; ++f) {
        c[f] = Zeroed<tagMEDIA_H263_CAP>();
        rm[f] = Zeroed<tagMEDIA_H263_CAP>();
        l[f] = Zeroed<tagMEDIA_H263_CAP>();
        l[f].usEntryNumber = static_cast<uint16_t>(10 + f);
        rm[f].usEntryNumber = static_cast<uint16_t>(20 + f);
        l[f].ucMpi = 2;
        rm[f].ucMpi = 1;
        l[f].uiValue = 30;
        rm[f].uiValue = 40;
        l[f].ucMask = 0x0F;
        rm[f].ucMask = 0x3C;
        rm[f].usRemoteValue = 0x77;
        l[f].usRemoteOption1 = 1;
        rm[f].usRemoteOption1 = 5;
        rm[f].usRemoteOption2 = 6;  // the local option 2 is 0
        l[f].bOption3 = rm[f].bOption3 = 1;
    }
    l[0].ucFlags = rm[0].ucFlags = 1;
    l[2].ucFlags = 1;  // CIF on one side only
    rm[2].ucFlags = 0xFE;
    c[2].ucFlags = 1;  // a stale common bit is cleared; the other fields stay
    c[2].uiValue = 1234;
    l[4].ucFlags = rm[4].ucFlags = 3;
    EXPECT_EQ(MEDIADoCompH263CapSet(1, c, rm, l), 0u);
    EXPECT_EQ(c[0].ucFlags, 1);
    EXPECT_EQ(c[0].usEntryNumber, 10);
    EXPECT_EQ(c[0].ucMpi, 2);
    EXPECT_EQ(c[0].uiValue, 30u);
    EXPECT_EQ(c[0].ucMask, 0x0C);
    EXPECT_EQ(c[0].bOption3, 1);
    EXPECT_EQ(c[0].usRemoteValue, 0x77);
    EXPECT_EQ(c[0].usRemoteOption1, 5);
    EXPECT_EQ(c[0].usRemoteOption2, 0);
    EXPECT_EQ(c[1].ucFlags, 0);
    EXPECT_EQ(c[1].usRemoteValue, 0);
    EXPECT_EQ(c[2].ucFlags, 0);
    EXPECT_EQ(c[2].uiValue, 1234u);
    EXPECT_EQ(c[4].ucFlags, 1);
    EXPECT_EQ(MEDIADoCompH263CapSet(0, c, rm, l), 0u);
    EXPECT_EQ(c[4].usEntryNumber, 24);
}

tagMEDIA_H263_CUSTOM_PICTURE Pic(uint16_t w, uint16_t h, uint16_t entry = 0)
{
    auto p = Zeroed<tagMEDIA_H263_CUSTOM_PICTURE>();
    p.usWidth = w;
    p.usHeight = h;
    p.usEntryNumber = entry;
    return p;
}

struct CustomSides {
    tagMEDIA_H263_CUSTOM_PICTURE common[8], remote[8], local[8];
    CustomSides()
    {
        for (int i = 0; i < 8; ++i) {
            common[i] = remote[i] = local[i] = Zeroed<tagMEDIA_H263_CUSTOM_PICTURE>();
        }
    }
    uint32_t Compare(uint32_t localFirst)
    {
        return MEDIADoCompH263CustomPictureCapSet(localFirst, common, remote, local);
    }
    std::vector<uint16_t> Widths() const
    {
        std::vector<uint16_t> w;
        for (const auto &p : common) {
            if (p.usWidth != 0) {
                w.push_back(p.usWidth);
            }
        }
        return w;
    }
};

TEST(CapVideo, CustomPictureOrderAndEntrySide)
{
    struct {
        uint32_t localFirst;
        std::vector<uint16_t> widths;
        uint16_t firstEntry;
    } const rows[] = {{1, {100, 200}, 1}, {0, {200, 100}, 3}, {2, {200, 100}, 3}};
    for (const auto &r : rows) {
        CustomSides s;
        s.local[0] = Pic(100, 10, 1);
        s.local[1] = Pic(200, 20, 2);
        s.remote[0] = Pic(200, 20, 3);
        s.remote[1] = Pic(100, 10, 4);
        EXPECT_EQ(s.Compare(r.localFirst), 0u);
        EXPECT_EQ(s.Widths(), r.widths) << r.localFirst;
        EXPECT_EQ(s.common[0].usEntryNumber, r.firstEntry) << r.localFirst;
    }
}

TEST(CapVideo, CustomPictureListsEndAtAnEmptyEntry)
{
    struct {
        const char *name;
        bool emptyOnLocal;
    } const rows[] = {{"empty local entry", true}, {"empty remote entry", false}};
    for (const auto &r : rows) {
        for (uint32_t localFirst : {0u, 1u}) {
            CustomSides s;
            tagMEDIA_H263_CUSTOM_PICTURE *gappy = r.emptyOnLocal ? s.local : s.remote;
            tagMEDIA_H263_CUSTOM_PICTURE *full = r.emptyOnLocal ? s.remote : s.local;
            gappy[0] = Pic(100, 10);
            gappy[1] = Pic(300, 0);  // a height of 0 ends the list too
            gappy[2] = Pic(200, 20);
            full[0] = Pic(200, 20);
            full[1] = Pic(100, 10);
            s.Compare(localFirst);
            EXPECT_EQ(s.Widths(), std::vector<uint16_t>{100}) << r.name << " " << localFirst;
        }
    }
}

TEST(CapVideo, CustomPictureFields)
{
    CustomSides s;
    tagMEDIA_H263_CUSTOM_PICTURE &l = s.local[0], &r = s.remote[0];
    l = Pic(352, 288, 7);
    r = Pic(352, 288, 8);
    l.usWidth2 = r.usWidth2 = 16;
    l.uiLocalValue = 5;
    r.uiLocalValue = 6;
    l.ucOption = r.ucOption = 3;
    l.uiMinValue = 9;
    r.uiMinValue = 4;
    l.ucMask = 0x0F;
    r.ucMask = 0x3C;
    l.bOption2 = r.bOption2 = 1;
    l.bOption3 = 1;
    r.usRemoteValue = 0x55;
    l.usRemoteOption2 = r.usRemoteOption2 = 2;
    r.usRemoteOption1 = 1;
    l.ucPixelAspectType = r.ucPixelAspectType = 1;
    const uint32_t localCodes[] = {1, 2, 3}, remoteCodes[] = {3, 1, 1};
    l.ucPixelAspectCodeNum = r.ucPixelAspectCodeNum = 3;
    std::memcpy(l.auiPixelAspectCode, localCodes, sizeof(localCodes));
    std::memcpy(r.auiPixelAspectCode, remoteCodes, sizeof(remoteCodes));
    l.ucExtendedParType = r.ucExtendedParType = 2;
    l.usExtendedParNum = 2;
    r.usExtendedParNum = 3;
    const uint8_t lp[][2] = {{4, 3}, {16, 9}}, rp[][2] = {{16, 9}, {1, 1}, {16, 9}};
    std::memcpy(l.aucExtendedPar, lp, sizeof(lp));
    std::memcpy(r.aucExtendedPar, rp, sizeof(rp));
    s.Compare(0);
    const tagMEDIA_H263_CUSTOM_PICTURE &c = s.common[0];
    EXPECT_EQ(c.usWidth2, 16);
    EXPECT_EQ(c.uiLocalValue, 5u);
    EXPECT_EQ(c.ucOption, 3);
    EXPECT_EQ(c.uiMinValue, 4u);
    EXPECT_EQ(c.ucMask, 0x0C);
    EXPECT_EQ(c.bOption2, 1);
    EXPECT_EQ(c.bOption3, 0);
    EXPECT_EQ(c.usEntryNumber, 8);
    EXPECT_EQ(c.usRemoteValue, 0x55);
    EXPECT_EQ(c.usRemoteOption1, 0);
    EXPECT_EQ(c.usRemoteOption2, 2);
    EXPECT_EQ(c.ucPixelAspectType, 1);
    ASSERT_EQ(c.ucPixelAspectCodeNum, 3);
    EXPECT_EQ(c.auiPixelAspectCode[0], 1u);  // once per equal remote code, in local order
    EXPECT_EQ(c.auiPixelAspectCode[1], 1u);
    EXPECT_EQ(c.auiPixelAspectCode[2], 3u);
    EXPECT_EQ(c.ucExtendedParType, 2);
    ASSERT_EQ(c.usExtendedParNum, 2);
    EXPECT_EQ(c.aucExtendedPar[0][0], 16);
    EXPECT_EQ(c.aucExtendedPar[1][1], 9);

    // Different types: the local code count (no codes), no pairs; different options: none.
    CustomSides t;
    t.local[0] = Pic(352, 288);
    t.remote[0] = Pic(352, 288);
    t.local[0].ucOption = 1;
    t.local[0].ucPixelAspectType = 1;
    t.local[0].ucPixelAspectCodeNum = 5;
    t.local[0].auiPixelAspectCode[0] = 4;
    t.remote[0].auiPixelAspectCode[0] = 4;
    t.local[0].ucExtendedParType = 1;
    t.local[0].usExtendedParNum = 1;
    t.remote[0].usExtendedParNum = 1;
    t.Compare(1);
    EXPECT_EQ(t.common[0].ucOption, 0);
    EXPECT_EQ(t.common[0].ucPixelAspectType, 0);
    EXPECT_EQ(t.common[0].ucPixelAspectCodeNum, 5);
    EXPECT_EQ(t.common[0].auiPixelAspectCode[0], 0u);
    EXPECT_EQ(t.common[0].ucExtendedParType, 0);
    EXPECT_EQ(t.common[0].usExtendedParNum, 0);
}

// Counts and duplicates from the host never take a list past its capacity.
TEST(CapVideo, CustomPictureListsStayWithinCapacity)
{
    struct {
        const char *name;
        uint8_t codeNum, localType, remoteType;
        uint16_t parNum;
        uint8_t codes;
        uint16_t pars;
    } const rows[] = {
        {"counts at the limit, all equal", 14, 1, 1, 256, 14, 256},
        {"counts above the limit, all equal", 255, 1, 1, 65535, 14, 256},
        {"types differ: the count is held at 14", 200, 1, 2, 65535, 14, 0},
    };
    for (const auto &r : rows) {
        CustomSides s;
        for (int i = 0; i < 8; ++i) {
            for (tagMEDIA_H263_CUSTOM_PICTURE *side : {s.local, s.remote}) {
                tagMEDIA_H263_CUSTOM_PICTURE &p = side[i];
                p = Pic(352, 288, static_cast<uint16_t>(i));
                p.ucPixelAspectCodeNum = r.codeNum;
                p.usExtendedParNum = r.parNum;
                p.ucExtendedParType = 1;
                for (uint32_t &code : p.auiPixelAspectCode) {
                    code = 7;
                }
                std::memset(p.aucExtendedPar, 1, sizeof(p.aucExtendedPar));
            }
            s.local[i].ucPixelAspectType = r.localType;
            s.remote[i].ucPixelAspectType = r.remoteType;
            s.remote[i].ucExtendedParType = r.localType == r.remoteType ? 1 : 2;
        }
        // 64 matching pairs: the common list stops at its eight entries.
        EXPECT_EQ(s.Compare(1), 0u);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(s.common[i].usWidth, 352) << r.name;
            EXPECT_EQ(s.common[i].usEntryNumber, 0) << r.name;  // all from local entry 0
            EXPECT_EQ(s.common[i].ucPixelAspectCodeNum, r.codes) << r.name;
            EXPECT_EQ(s.common[i].usExtendedParNum, r.pars) << r.name;
        }
    }
}

struct OptionCase {
    const char *name;
    std::function<void(tagMEDIA_VIDEO_OPTION_CAP &r, tagMEDIA_VIDEO_OPTION_CAP &l)> setup;
    std::function<void(const tagMEDIA_VIDEO_OPTION_CAP &c)> main;    // main video options
    std::function<void(const tagMEDIA_VIDEO_OPTION_CAP &c)> second;  // second video subset
};

TEST(CapVideo, VideoOptions)
{
    const OptionCase cases[] = {
        {"options need both sides",
         [](auto &r, auto &l) {
             r.bOption1 = 2;
             l.bOption1 = 1;
             r.bOption6 = 1;
             l.bOption6 = 1;
             r.bOption10 = 1;
             l.bOption13 = 1;
             r.bOption13 = 4;
         },
         [](const auto &c) {
             EXPECT_EQ(c.bOption1, 1u);
             EXPECT_EQ(c.bOption6, 1u);
             EXPECT_EQ(c.bOption10, 0u);
             EXPECT_EQ(c.bOption13, 1u);
         },
         [](const auto &c) {
             EXPECT_EQ(c.bOption1, 1u);
             EXPECT_EQ(c.bOption6, 0u);  // not compared for the second video
             EXPECT_EQ(c.bOption13, 1u);
         }},
        {"TIP on both, stream flag on one",
         [](auto &r, auto &l) {
             r.bTIPVideo = l.bTIPVideo = 1;
             r.bTipStreamFlag = 1;
         },
         [](const auto &c) {
             EXPECT_EQ(c.bTIPVideo, 1u);
             EXPECT_EQ(c.bTipStreamFlag, 1u);
         },
         [](const auto &c) {
             EXPECT_EQ(c.bTIPVideo, 1u);
             EXPECT_EQ(c.bTipStreamFlag, 1u);
         }},
        {"TIP 2 and 1: main video counts it, second video needs exactly 1",
         [](auto &r, auto &l) {
             r.bTIPVideo = 2;
             l.bTIPVideo = 1;
             l.bTipStreamFlag = 2;
         },
         [](const auto &c) {
             EXPECT_EQ(c.bTIPVideo, 1u);
             EXPECT_EQ(c.bTipStreamFlag, 0u);
         },
         [](const auto &c) { EXPECT_EQ(c.bTIPVideo, 0u); }},
        {"either side's exact 1; the remote multi-picture layout",
         [](auto &r, auto &l) {
             l.bAnySide = 1;
             r.bAnySide = 7;
             r.bMultiPic = 1;
             r.ucAuxInPic = 3;
             r.ucLocmainInPic = 4;
             l.ucAuxInPic = 9;
         },
         [](const auto &c) {
             EXPECT_EQ(c.bAnySide, 1u);
             EXPECT_EQ(c.bMultiPic, 1u);
             EXPECT_EQ(c.ucAuxInPic, 3);
             EXPECT_EQ(c.ucLocmainInPic, 4);
         },
         [](const auto &c) {
             EXPECT_EQ(c.bAnySide, 0u);
             EXPECT_EQ(c.bMultiPic, 0u);
         }},
        {"a local multi-picture layout alone is nothing",
         [](auto &r, auto &l) {
             l.bMultiPic = 1;
             r.bMultiPic = 2;
             r.bAnySide = 2;
         },
         [](const auto &c) {
             EXPECT_EQ(c.bMultiPic, 0u);
             EXPECT_EQ(c.bAnySide, 0u);
         },
         [](const auto &) {}},
        {"option 14 with the remote value; owned words",
         [](auto &r, auto &l) {
             r.bOption14 = l.bOption14 = 1;
             r.ucOption14Value = 8;
             l.ucOption14Value = 9;
             r.uiLocalWord = 1;
             l.uiLocalWord = 2;
             r.uiRemoteWord = 3;
             l.uiRemoteWord = 4;
         },
         [](const auto &c) {
             EXPECT_EQ(c.bOption14, 1u);
             EXPECT_EQ(c.ucOption14Value, 8);
             EXPECT_EQ(c.uiLocalWord, 2u);
             EXPECT_EQ(c.uiRemoteWord, 3u);
         },
         [](const auto &c) {
             EXPECT_EQ(c.bOption14, 1u);
             EXPECT_EQ(c.ucOption14Value, 8);
             EXPECT_EQ(c.uiLocalWord, 0u);
         }},
    };
    for (const OptionCase &k : cases) {
        VideoSides s;
        k.setup(s.remote->stVideoOption, s.local->stVideoOption);
        std::unique_ptr<tagMEDIA_VIDEO_CAP_SET> second(new tagMEDIA_VIDEO_CAP_SET());
        EXPECT_EQ(MEDIADoCompVideoCapSet(0, s.common.get(), s.remote.get(), s.local.get()), 0u);
        EXPECT_EQ(MEDIADoCompSecondVideoCapSet(0, second.get(), s.remote.get(), s.local.get()), 0u);
        SCOPED_TRACE(k.name);
        k.main(s.common->stVideoOption);
        k.second(second->stVideoOption);
    }
}

TEST(CapVideo, MpegAndMpeg4)
{
    struct {
        uint8_t localFlags, remoteFlags, flags;
        uint32_t maxValue, min1;
    } const mpeg[] = {{0xFF, 0x03, 1, 90, 10}, {0x02, 0xFF, 0, 0, 0}};
    for (const auto &r : mpeg) {
        auto c = Zeroed<tagMEDIA_MPEG_CAP>(), rm = Zeroed<tagMEDIA_MPEG_CAP>(),
             l = Zeroed<tagMEDIA_MPEG_CAP>();
        c.uiZero = 5;
        c.ucFlags = 0xF0;
        l.ucFlags = r.localFlags;
        rm.ucFlags = r.remoteFlags;
        l.uiMaxValue = 90;
        rm.uiMaxValue = 40;
        l.uiMinValue1 = 10;
        rm.uiMinValue1 = 20;
        l.uiMinValue2 = rm.uiMinValue2 = 3;
        l.uiZero = rm.uiZero = 6;
        rm.usRemoteValue = 0x42;
        EXPECT_EQ(MEDIADoCompMpegCapSet(&c, &rm, &l), 0u);
        EXPECT_EQ(c.ucFlags, r.flags);
        EXPECT_EQ(c.uiMaxValue, r.maxValue);
        EXPECT_EQ(c.uiMinValue1, r.min1);
        EXPECT_EQ(c.uiZero, 0u);
        EXPECT_EQ(c.usRemoteValue, 0x42);
    }
    struct {
        uint16_t localValid, remoteValid, valid;
    } const mpeg4[] = {{1, 1, 1}, {1, 2, 0}, {0, 1, 0}};
    for (const auto &r : mpeg4) {
        auto c = Zeroed<tagMEDIA_MPEG4_CAP>(), rm = Zeroed<tagMEDIA_MPEG4_CAP>(),
             l = Zeroed<tagMEDIA_MPEG4_CAP>();
        c.usValid = 1;
        l.usValid = r.localValid;
        rm.usValid = r.remoteValid;
        l.usMinValue = 3;
        rm.usMinValue = 2;
        l.uiMinValue = 30;
        rm.uiMinValue = 40;
        l.usLocalValue = 7;
        rm.usLocalValue = 8;
        EXPECT_EQ(MEDIADoCompMpeg4CapSet(&c, &rm, &l), 0u);
        EXPECT_EQ(c.usValid, r.valid);
        EXPECT_EQ(c.usMinValue, r.valid ? 2 : 0);
        EXPECT_EQ(c.uiMinValue, r.valid ? 30u : 0u);
        EXPECT_EQ(c.usLocalValue, r.valid ? 7 : 0);
    }
}

TEST(CapVideo, Orientation)
{
    struct {
        uint32_t remote, local, common;
        const char *log;
    } const rows[] = {
        {1, 1, 1, "VIDEO_E_ORIENT_PORTRAIT"}, {3, 3, 3, "VIDEO_E_ORIENT_SEASCAPE"},
        {1, 3, 0, "VIDEO_E_ORIENT_NONE"},     {0, 0, 0, "VIDEO_E_ORIENT_NONE"},
        {2, 2, 0, "VIDEO_E_ORIENT_NONE"},     {0x0FFFFFFF, 1, 0x0FFFFFFF, nullptr},
        {3, 0x0FFFFFFF, 0x0FFFFFFF, nullptr},
    };
    for (const auto &r : rows) {
        uint32_t common = 99;
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIADoCompOrientLine(&common, r.remote, r.local), 0u);
        EXPECT_EQ(common, r.common) << r.remote << " " << r.local;
        if (r.log != nullptr) {
            EXPECT_TRUE(log.Once(r.log, kInf));
            EXPECT_TRUE(log.Once("RemoteOrient:" + std::to_string(r.remote) +
                                     ", LocalOrient:" + std::to_string(r.local),
                                 kInf));
        } else {
            EXPECT_TRUE(log.Get().empty()) << log.Dump();
        }
    }
    mediatest::LogCapture log;
    EXPECT_EQ(MEDIADoCompOrientLine(nullptr, 1, 1), 1u);
    EXPECT_EQ(log.With("pCommonOrient is [").size(), 1u);
    EXPECT_EQ(log.Get().at(0).level, kErr);
}

TEST(CapVideo, SetLevelWordsAndUC)
{
    struct {
        uint32_t localFirst;
        uint32_t localMatch, remoteMatch;
        uint32_t side, match;
    } const rows[] = {{0, 5, 5, 2, 5}, {1, 5, 6, 1, 0}, {3, 7, 7, 1, 7}};
    for (const auto &r : rows) {
        VideoSides s;
        s.local->uiSideWord = 1;
        s.remote->uiSideWord = 2;
        s.local->uiMatchWord = r.localMatch;
        s.remote->uiMatchWord = r.remoteMatch;
        std::unique_ptr<tagMEDIA_VIDEO_CAP_SET> second(new tagMEDIA_VIDEO_CAP_SET());
        MEDIADoCompVideoCapSet(r.localFirst, s.common.get(), s.remote.get(), s.local.get());
        MEDIADoCompSecondVideoCapSet(r.localFirst, second.get(), s.remote.get(), s.local.get());
        for (const tagMEDIA_VIDEO_CAP_SET *c : {s.common.get(), second.get()}) {
            EXPECT_EQ(c->uiSideWord, r.side) << r.localFirst;
            EXPECT_EQ(c->uiMatchWord, r.match) << r.localFirst;
        }
    }
    struct {
        uint32_t l1, l2, r1, r2;
        bool common;
    } const uc[] = {{1, 1, 1, 1, true}, {1, 0, 1, 1, false}, {1, 1, 0, 1, false}};
    for (const auto &r : uc) {
        tagMEDIA_MS_H264_UC_CAP c = {9, 9, 9, 9}, rm = {r.r1, r.r2, 3, 40}, l = {r.l1, r.l2, 4, 30};
        MEDIADoCompMsH264UCCap(&c, &rm, &l);
        EXPECT_EQ(c.uiValue3, r.common ? 3u : 9u);
        EXPECT_EQ(c.uiMaxValue, r.common ? 30u : 9u);
    }
}

// The second video compares neither MPEG, MPEG-4, H.264 EC nor its orientation.
TEST(CapVideo, SecondVideoLeavesOutSomeParts)
{
    VideoSides s;
    for (tagMEDIA_VIDEO_CAP_SET *v : {s.remote.get(), s.local.get()}) {
        v->stMpeg.ucFlags = 1;
        v->stMpeg.usRemoteValue = 4;
        v->stMpeg4.usValid = 1;
        v->stH264EC = captest::EC(1, 31, 1, 1);
        v->uiOrientation = 1;
        v->stH261.ucFlags = 1;
        v->astH264[0] = captest::H264(66, 31);
        v->astH265[0] = captest::H265(1, 93);
    }
    std::unique_ptr<tagMEDIA_VIDEO_CAP_SET> second(new tagMEDIA_VIDEO_CAP_SET());
    MEDIADoCompSecondVideoCapSet(1, second.get(), s.remote.get(), s.local.get());
    EXPECT_EQ(second->stMpeg.ucFlags, 0);
    EXPECT_EQ(second->stMpeg.usRemoteValue, 0);
    EXPECT_EQ(second->stMpeg4.usValid, 0);
    EXPECT_EQ(second->stH264EC.bValid, 0);
    EXPECT_EQ(second->uiOrientation, 0u);
    EXPECT_EQ(second->stH261.ucFlags, 1);
    EXPECT_EQ(second->astH264[0].bValid, 1);
    EXPECT_EQ(second->astH265[0].bValid, 1);
    MEDIADoCompVideoCapSet(1, s.common.get(), s.remote.get(), s.local.get());
    EXPECT_EQ(s.common->stMpeg.ucFlags, 1);
    EXPECT_EQ(s.common->stMpeg4.usValid, 1);
    EXPECT_EQ(s.common->stH264EC.bValid, 1);
}

TEST(CapVideo, LogLinesAndNullArguments)
{
    VideoSides s;
    s.remote->stVideoOption.bTIPVideo = 1;
    s.remote->stVideoOption.bMultiPic = 1;
    s.remote->stVideoOption.ucAuxInPic = 2;
    {
        mediatest::LogCapture log;
        MEDIADoCompNsVideoCapSet(&s.common->stVideoOption, &s.remote->stVideoOption,
                                 &s.local->stVideoOption);
        EXPECT_TRUE(
            log.Once("rem bTIPVideo[1], loc bTIPVideo[0], rem bTipStreamFlag[0], loc "
                     "bTipStreamFlag[0]",
                     kDbg));
        EXPECT_TRUE(log.Once("comm bTIPVideo[0], comm bTipStreamFlag[0]", kDbg));
        EXPECT_TRUE(
            log.Once("remote bMultiPic[1], comm ucAuxInPic[2], comm ucLocmainInPic[0]", kDbg));
    }
    tagMEDIA_VIDEO_CAP_SET *c = s.common.get();
    const tagMEDIA_VIDEO_CAP_SET *r = s.remote.get(), *l = s.local.get();
    struct {
        std::function<uint32_t()> call;
        const char *name;
    } const rows[] = {
        {[&] { return MEDIADoCompVideoCapSet(0, c, nullptr, l); }, "pRemoteVideoCapSet"},
        {[&] { return MEDIADoCompVideoCapSet(0, c, r, nullptr); }, "pLocalVideoCapSet"},
        {[&] { return MEDIADoCompVideoCapSet(0, nullptr, r, l); }, "pCommonVideoCapSet"},
        {[&] { return MEDIADoCompSecondVideoCapSet(0, c, nullptr, l); }, "pRemoteSecondVideoCap"},
        {[&] { return MEDIADoCompSecondVideoCapSet(0, c, r, nullptr); }, "pLocalSecondVideoCap"},
        {[&] { return MEDIADoCompSecondVideoCapSet(0, nullptr, r, l); }, "pCommonSecondVideoCap"},
        {[&] { return MEDIADoCompH261CapSet(0, &c->stH261, nullptr, &l->stH261); },
         "pRemoteH261Cap"},
        {[&] { return MEDIADoCompH261CapSet(0, &c->stH261, &r->stH261, nullptr); },
         "pLocalH261Cap"},
        {[&] { return MEDIADoCompH261CapSet(0, nullptr, &r->stH261, &l->stH261); },
         "pCommonH261Cap"},
        {[&] { return MEDIADoCompH263CapSet(0, nullptr, r->astH263, l->astH263); },
         "pCommonH263Cap"},
        {[&] { return MEDIADoCompH263CapSet(0, c->astH263, nullptr, l->astH263); },
         "pRemoteH263Cap"},
        {[&] { return MEDIADoCompH263CapSet(0, c->astH263, r->astH263, nullptr); },
         "pLocalH263Cap"},
        {[&] {
             return MEDIADoCompH263CustomPictureCapSet(0, c->astCustomPicture, nullptr,
                                                       l->astCustomPicture);
         },
         "pRemoteCustomPictureCap"},
        {[&] {
             return MEDIADoCompH263CustomPictureCapSet(0, c->astCustomPicture, r->astCustomPicture,
                                                       nullptr);
         },
         "pLocalCustomPictureCap"},
        {[&] {
             return MEDIADoCompH263CustomPictureCapSet(0, nullptr, r->astCustomPicture,
                                                       l->astCustomPicture);
         },
         "pCommonCustomPictureCap"},
        {[&] { return MEDIADoCompNsVideoCapSet(&c->stVideoOption, nullptr, &l->stVideoOption); },
         "pRemoteVideoOptionCap"},
        {[&] { return MEDIADoCompNsVideoCapSet(&c->stVideoOption, &r->stVideoOption, nullptr); },
         "pLocalVideoOptionCap"},
        {[&] { return MEDIADoCompNsVideoCapSet(nullptr, &r->stVideoOption, &l->stVideoOption); },
         "pCommonVideoOptionCap"},
        {[&] { return MEDIADoCompMpegCapSet(&c->stMpeg, nullptr, &l->stMpeg); }, "pRemoteMpegCap"},
        {[&] { return MEDIADoCompMpegCapSet(&c->stMpeg, &r->stMpeg, nullptr); }, "pLocalMpegCap"},
        {[&] { return MEDIADoCompMpegCapSet(nullptr, &r->stMpeg, &l->stMpeg); }, "pCommonMpegCap"},
        {[&] { return MEDIADoCompMpeg4CapSet(&c->stMpeg4, nullptr, &l->stMpeg4); },
         "pRemoteMpeg4Cap"},
        {[&] { return MEDIADoCompMpeg4CapSet(&c->stMpeg4, &r->stMpeg4, nullptr); },
         "pLocalMpeg4Cap"},
        {[&] { return MEDIADoCompMpeg4CapSet(nullptr, &r->stMpeg4, &l->stMpeg4); },
         "pCommonMpeg4Cap"},
    };
    for (const auto &row : rows) {
        mediatest::LogCapture log;
        EXPECT_EQ(row.call(), 1u) << row.name;
        EXPECT_TRUE(log.Once(std::string(row.name) + " PTR is Null.", kErr)) << row.name;
    }
}

}  // namespace
