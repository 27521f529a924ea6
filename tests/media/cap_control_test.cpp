// Control, data, user input and security comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cap_fixtures.h"
#include "media_cap.h"
#include "media_log_capture.h"

namespace {

using captest::NewCapSet;
using captest::Zeroed;
using mediatest::kErr;
using mediatest::kInf;

TEST(CapControl, H239)
{
    struct {
        uint8_t local, remote, common;
    } const rows[] = {{2, 1, 1}, {1, 0, 0}, {0, 3, 0}, {255, 255, 1}};
    for (const auto &r : rows) {
        tagMEDIA_GENERIC_CONTROL_CAP c = {7}, l = {r.local}, rm = {r.remote};
        EXPECT_EQ(MEDIADoCompH239ControlCapSet(&c, &l, &rm), 0u);
        EXPECT_EQ(c.bH239Control, r.common) << int(r.local) << " " << int(r.remote);
    }
}

TEST(CapControl, Data)
{
    struct {
        uint8_t local, remote, common;
        uint16_t value0;
        uint32_t value1;
    } const rows[] = {
        {0x0F, 0x0F, 0x0F, 2, 10}, {0x02, 0x06, 0x02, 0, 10},  // bit 2 is the local one: clear
        {0x06, 0x02, 0x06, 0, 10}, {0x04, 0x04, 0x00, 0, 0},   // bit 2 without bit 1
        {0x09, 0x08, 0x08, 0, 0},  {0xF1, 0xF1, 0x01, 2, 0},   // unknown bits are not kept
    };
    for (const auto &r : rows) {
        auto c = Zeroed<tagMEDIA_DATA_CAP_SET>(), rm = Zeroed<tagMEDIA_DATA_CAP_SET>(),
             l = Zeroed<tagMEDIA_DATA_CAP_SET>();
        l.ucFlags = r.local;
        rm.ucFlags = r.remote;
        l.usValue0 = 1;
        rm.usValue0 = 2;
        l.uiValue1 = 10;
        rm.uiValue1 = 20;
        EXPECT_EQ(MEDIADoCompDataCapSet(&c, &rm, &l), 0u);
        EXPECT_EQ(c.ucFlags, r.common) << int(r.local) << " " << int(r.remote);
        EXPECT_EQ(c.usValue0, r.value0);
        EXPECT_EQ(c.uiValue1, r.value1);
    }
}

TEST(CapControl, UserInput)
{
    struct {
        uint32_t localMode, remoteMode, mode;
        uint8_t localFlags, remoteFlags, flags;
    } const rows[] = {
        {2, 3, 2, 0x29, 0x29, 0x29}, {4, 12, 0, 0x3F, 0x01, 0x01},
        {3, 3, 3, 0x00, 0x16, 0x16}, {0x103, 0x101, 1, 0x21, 0x01, 0x01},
        {0, 3, 0, 0x16, 0x00, 0x00},
    };
    for (const auto &r : rows) {
        auto c = Zeroed<tagMEDIA_USER_INPUT_CAP_SET>(), rm = Zeroed<tagMEDIA_USER_INPUT_CAP_SET>(),
             l = Zeroed<tagMEDIA_USER_INPUT_CAP_SET>();
        auto option = Zeroed<tagMEDIA_VIDEO_OPTION_CAP>();
        option.uiUserInputMode = 77;
        l.uiInputMode = r.localMode;
        rm.uiInputMode = r.remoteMode;
        l.ucFlags = r.localFlags;
        rm.ucFlags = r.remoteFlags;
        l.ucValue5 = 1;
        rm.ucValue5 = 2;
        l.bOption1 = rm.bOption1 = 1;
        l.bOption2 = 1;
        EXPECT_EQ(MEDIADoCompUserInputCapSet(&c, &rm, &l, &option), 0u);
        EXPECT_EQ(c.uiInputMode, r.mode) << r.localMode << " " << r.remoteMode;
        EXPECT_EQ(option.uiUserInputMode, r.mode);
        EXPECT_EQ(c.ucFlags, r.flags) << int(r.localFlags) << " " << int(r.remoteFlags);
        EXPECT_EQ(c.ucValue5, (r.flags & 0x20) != 0 ? 2 : 0);
        EXPECT_EQ(c.bOption1, 1u);
        EXPECT_EQ(c.bOption2, 0u);
    }
}

struct SecuritySides {
    std::unique_ptr<tagMEDIA_CAP_SET> common = NewCapSet();
    std::unique_ptr<tagMEDIA_CAP_SET> remote = NewCapSet();
    std::unique_ptr<tagMEDIA_CAP_SET> local = NewCapSet();
    uint32_t Compare()
    {
        return MEDIADoCompSecurityCapSet(common.get(), remote.get(), local.get());
    }
};

TEST(CapSecurity, AudioDataAndStandardVideoRows)
{
    SecuritySides s;
    s.local->stAudio.auiSecurity[17][9] = 1;
    s.remote->stAudio.auiSecurity[17][9] = 5;
    s.local->stAudio.auiAuth[0][0] = 1;
    s.common->stAudio.auiAuth[3][3] = 1;  // cleared: the rows are written whole
    s.local->stVideo.stH261.auiSecurity2[4] = s.remote->stVideo.stH261.auiSecurity2[4] = 1;
    s.local->stSecondVideo.stH261.auiAuth1[2] = s.remote->stSecondVideo.stH261.auiAuth1[2] = 2;
    s.local->stVideo.astH263[4].auiAuth[1] = s.remote->stVideo.astH263[4].auiAuth[1] = 1;
    s.local->stData.auiFlags1[0] = s.remote->stData.auiFlags1[0] = 3;
    s.local->stData.auiFlags2[9] = 1;
    EXPECT_EQ(s.Compare(), 0u);
    const tagMEDIA_CAP_SET &c = *s.common;
    EXPECT_EQ(c.stAudio.auiSecurity[17][9], 1u);
    EXPECT_EQ(c.stAudio.auiAuth[0][0], 0u);
    EXPECT_EQ(c.stAudio.auiAuth[3][3], 0u);
    EXPECT_EQ(c.stVideo.stH261.auiSecurity2[4], 1u);
    EXPECT_EQ(c.stVideo.stH261.auiSecurity1[4], 0u);
    EXPECT_EQ(c.stSecondVideo.stH261.auiAuth1[2], 1u);
    EXPECT_EQ(c.stVideo.astH263[4].auiAuth[1], 1u);
    EXPECT_EQ(c.stVideo.astH263[4].auiSecurity[1], 0u);
    EXPECT_EQ(c.stData.auiFlags1[0], 1u);
    EXPECT_EQ(c.stData.auiFlags2[9], 0u);
}

TEST(CapSecurity, H264RowsPairByPlaceAndH265RowsGoToAllFour)
{
    struct {
        const char *name;
        int localDetail, remoteDetail;
        uint32_t localValue, remoteValue;
        bool h264Set, h265Set;
    } const rows[] = {
        {"same place", 1, 1, 1, 1, true, true},
        {"different places", 0, 1, 1, 1, false, false},
        {"not exactly 1", 2, 2, 1, 2, false, false},
    };
    for (const auto &r : rows) {
        for (bool auth : {false, true}) {
            SecuritySides s;
            auto row264 = [&](tagMEDIA_CAP_SET &set, int d) -> uint32_t * {
                return auth ? set.stVideo.astH264[d].auiAuth : set.stVideo.astH264[d].auiSecurity;
            };
            auto row265 = [&](tagMEDIA_CAP_SET &set, int d) -> uint32_t * {
                return auth ? set.stVideo.astH265[d].auiAuth : set.stVideo.astH265[d].auiSecurity;
            };
            row264(*s.local, r.localDetail)[6] = r.localValue;
            row264(*s.remote, r.remoteDetail)[6] = r.remoteValue;
            row265(*s.local, r.localDetail)[6] = r.localValue;
            row265(*s.remote, r.remoteDetail)[6] = r.remoteValue;
            s.Compare();
            for (int d = 0; d < 4; ++d) {
                EXPECT_EQ(row264(*s.common, d)[6], (r.h264Set && d == r.localDetail) ? 1u : 0u)
                    << r.name << " detail " << d;
                EXPECT_EQ(row265(*s.common, d)[6], r.h265Set ? 1u : 0u)
                    << r.name << " detail " << d;
            }
        }
    }
}

tagMEDIA_H263_CUSTOM_PICTURE Pic(uint16_t w, uint16_t h)
{
    auto p = Zeroed<tagMEDIA_H263_CUSTOM_PICTURE>();
    p.usWidth = w;
    p.usHeight = h;
    return p;
}

TEST(CapSecurity, CustomPictureRowsFollowTheCommonEntries)
{
    SecuritySides s;
    tagMEDIA_VIDEO_CAP_SET &c = s.common->stVideo, &l = s.local->stVideo, &r = s.remote->stVideo;
    c.astCustomPicture[0] = Pic(352, 288);
    c.astCustomPicture[1] = Pic(640, 480);
    c.astCustomPicture[1].auiSecurity[5] = 1;  // never cleared here
    c.astCustomPicture[2] = Pic(0, 0);
    // The first entry of each size decides.
    l.astCustomPicture[0] = Pic(640, 480);
    l.astCustomPicture[1] = Pic(352, 288);
    l.astCustomPicture[1].auiSecurity[2] = 1;
    l.astCustomPicture[1].auiAuth[3] = 1;
    l.astCustomPicture[2] = Pic(352, 288);  // a later one of the same size is not consulted
    l.astCustomPicture[2].auiSecurity[4] = 1;
    r.astCustomPicture[0] = Pic(352, 288);
    r.astCustomPicture[0].auiSecurity[2] = 1;
    r.astCustomPicture[0].auiSecurity[4] = 1;
    r.astCustomPicture[0].auiAuth[3] = 2;
    s.Compare();
    EXPECT_EQ(c.astCustomPicture[0].auiSecurity[2], 1u);
    EXPECT_EQ(c.astCustomPicture[0].auiSecurity[4], 0u);
    EXPECT_EQ(c.astCustomPicture[0].auiAuth[3], 0u);
    EXPECT_EQ(c.astCustomPicture[1].auiSecurity[5], 1u);
}

TEST(CapSecurity, UserInputRowsAreTheRemoteSide)
{
    SecuritySides s;
    s.remote->stUserInput.auiRemoteFlags1[3] = 1;
    s.local->stUserInput.auiRemoteFlags1[3] = 0;
    s.local->stUserInput.auiRemoteFlags1[4] = 1;
    s.remote->stUserInput.auiRemoteFlags1[5] = 2;
    s.remote->stUserInput.auiRemoteFlags2[9] = 1;
    mediatest::LogCapture log;
    s.Compare();
    const tagMEDIA_USER_INPUT_CAP_SET &c = s.common->stUserInput;
    EXPECT_EQ(c.auiRemoteFlags1[3], 1u);
    EXPECT_EQ(c.auiRemoteFlags1[4], 0u);
    EXPECT_EQ(c.auiRemoteFlags1[5], 0u);
    EXPECT_EQ(c.auiRemoteFlags2[9], 1u);
    EXPECT_EQ(c.bRemoteAny, 1u);
    EXPECT_TRUE(log.Once("uli[3] pLocalDataCaps[0] pRemoteUserInputCaps[1]", kInf));
    EXPECT_TRUE(log.Once("uli[4] pLocalDataCaps[1] pRemoteUserInputCaps[0]", kInf));
    EXPECT_EQ(log.With("uli[").size(), 10u);

    SecuritySides t;
    t.remote->stUserInput.auiRemoteFlags2[0] = 1;
    t.Compare();
    EXPECT_EQ(t.common->stUserInput.bRemoteAny, 0u);
}

TEST(CapControl, NullArguments)
{
    SecuritySides s;
    tagMEDIA_CAP_SET *c = s.common.get();
    const tagMEDIA_CAP_SET *r = s.remote.get(), *l = s.local.get();
    struct {
        std::function<void()> call;
        const char *name;
    } const rows[] = {
        {[&] {
             EXPECT_EQ(MEDIADoCompH239ControlCapSet(&c->stH239Control, &l->stH239Control, nullptr),
                       1u);
         },
         "pRemoteGenericControlCap"},
        {[&] {
             EXPECT_EQ(MEDIADoCompH239ControlCapSet(&c->stH239Control, nullptr, &r->stH239Control),
                       1u);
         },
         "pLocalGenericControlCap"},
        {[&] {
             EXPECT_EQ(MEDIADoCompH239ControlCapSet(nullptr, &l->stH239Control, &r->stH239Control),
                       1u);
         },
         "pCommonGenericControlCap"},
        {[&] { EXPECT_EQ(MEDIADoCompDataCapSet(&c->stData, nullptr, &l->stData), 1u); },
         "pRemoteDataCap"},
        {[&] { EXPECT_EQ(MEDIADoCompDataCapSet(&c->stData, &r->stData, nullptr), 1u); },
         "pLocalDataCap"},
        {[&] { EXPECT_EQ(MEDIADoCompDataCapSet(nullptr, &r->stData, &l->stData), 1u); },
         "pCommonDataCap"},
        {[&] {
             EXPECT_EQ(MEDIADoCompUserInputCapSet(&c->stUserInput, &r->stUserInput, &l->stUserInput,
                                                  nullptr),
                       1u);
         },
         "pCommonVideoOptionCap"},
        {[&] {
             EXPECT_EQ(MEDIADoCompUserInputCapSet(&c->stUserInput, nullptr, &l->stUserInput,
                                                  &c->stVideo.stVideoOption),
                       1u);
         },
         "pRemoteUserInputCap"},
        {[&] { EXPECT_EQ(MEDIADoCompSecurityCapSet(c, nullptr, l), 1u); }, "pRemoteCapSet"},
        {[&] { EXPECT_EQ(MEDIADoCompSecurityCapSet(c, r, nullptr), 1u); }, "pLocalCapSet"},
        {[&] { EXPECT_EQ(MEDIADoCompSecurityCapSet(nullptr, r, l), 1u); }, "pCommonCapSet"},
        {[&] { MEDIADoComAudioSecCapSet(&c->stAudio, nullptr, &l->stAudio); }, "pRemoteAudioCap"},
        {[&] { MEDIADoComAudioAuthCapSet(nullptr, &r->stAudio, &l->stAudio); }, "pCommonAudio"},
        {[&] { MEDIADoComVideoSecCapSet(nullptr, &r->stVideo, &l->stVideo); }, "pCommonVideo"},
        {[&] { MEDIADoComVideoAuthCapSet(&c->stVideo, &r->stVideo, nullptr); }, "pLocalVideoCap"},
    };
    for (const auto &row : rows) {
        mediatest::LogCapture log;
        row.call();
        EXPECT_TRUE(log.Once(std::string(row.name) + " PTR is Null.", kErr)) << row.name;
    }
}

}  // namespace
