// Audio capability comparison: tables of cases on zeroed records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "cap_fixtures.h"
#include "media_cap.h"
#include "media_log_capture.h"

namespace {

using captest::Zeroed;
using mediatest::kDbg;
using mediatest::kErr;
using mediatest::kWar;

struct AudioSides {
    std::unique_ptr<tagMEDIA_AUDIO_CAP_SET> common{new tagMEDIA_AUDIO_CAP_SET()};
    std::unique_ptr<tagMEDIA_AUDIO_CAP_SET> remote{new tagMEDIA_AUDIO_CAP_SET()};
    std::unique_ptr<tagMEDIA_AUDIO_CAP_SET> local{new tagMEDIA_AUDIO_CAP_SET()};
    uint32_t Compare(uint32_t mode, uint32_t localFirst)
    {
        return MEDIADoCompAudioCapSet(mode, localFirst, common.get(), remote.get(), local.get());
    }
};

// Gives both sides a common basic capability 0, so that a case can look at one other rule
// without the comparison failing.
void AddBasic0(tagMEDIA_AUDIO_CAP_SET &r, tagMEDIA_AUDIO_CAP_SET &l)
{
    r.ucBasicFlags0 |= 1;
    l.ucBasicFlags0 |= 1;
}

struct AudioCase {
    const char *name;
    uint32_t mode, localFirst;
    std::function<void(tagMEDIA_AUDIO_CAP_SET &r, tagMEDIA_AUDIO_CAP_SET &l)> setup;
    uint32_t result;
    std::function<void(const tagMEDIA_AUDIO_CAP_SET &c)> check;
};

TEST(CapAudio, Cases)
{
    const AudioCase cases[] = {
        {"basic bits: AND, local values, entry side's numbers", 0, 0,
         [](auto &r, auto &l) {
             r.ucBasicFlags0 = 0x35;
             l.ucBasicFlags0 = 0x1C;
             for (int k = 0; k < 9; ++k) {
                 r.aucBasicValue[k] = static_cast<uint8_t>(10 + k);
                 l.aucBasicValue[k] = static_cast<uint8_t>(20 + k);
                 r.ausEntryNumber[k] = static_cast<uint16_t>(30 + k);
                 l.ausEntryNumber[k] = static_cast<uint16_t>(40 + k);
             }
             r.ucBasicFlags1 = 0x01;
             l.ucBasicFlags1 = 0x03;  // basic 8 with its option
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.ucBasicFlags0, 0x14);
             EXPECT_EQ(c.aucBasicValue[2], 22);
             EXPECT_EQ(c.aucBasicValue[4], 24);
             EXPECT_EQ(c.aucBasicValue[3], 0);
             EXPECT_EQ(c.ausEntryNumber[2], 32);  // the remote side's
             EXPECT_EQ(c.ausEntryNumber[3], 0);
             EXPECT_EQ(c.ucBasicFlags1, 0x03);
             EXPECT_EQ(c.aucBasicValue[8], 28);
             EXPECT_EQ(c.ausEntryNumber[8], 38);
         }},
        {"option of basic 8 is the local one", 1, 0,
         [](auto &r, auto &l) {
             r.ucBasicFlags1 = 0x03;
             l.ucBasicFlags1 = 0x01;
             l.ausEntryNumber[8] = 48;
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.ucBasicFlags1, 0x01);
             EXPECT_EQ(c.ausEntryNumber[8], 48);  // mode 1: the local side's
         }},
        {"local 9 only, remote 10 only, local entry side", 0, 1,
         [](auto &r, auto &l) {
             l.ucBasicFlags1 = 0x04;
             r.ucBasicFlags1 = 0x08;
             l.aucBasicValue[9] = 91;
             l.aucBasicValue[10] = 101;
             l.ausEntryNumber[9] = 900;
             l.ausEntryNumber[10] = 1000;
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.ucBasicFlags1, 0x08);
             EXPECT_EQ(c.aucBasicValue[10], 91);
             EXPECT_EQ(c.ausEntryNumber[10], 900);
         }},
        {"local 9 only, remote 10 only, remote entry side", 0, 0,
         [](auto &r, auto &l) {
             l.ucBasicFlags1 = 0x04;
             r.ucBasicFlags1 = 0x08;
             r.ausEntryNumber[9] = 901;
             r.ausEntryNumber[10] = 1001;
         },
         0, [](const auto &c) { EXPECT_EQ(c.ausEntryNumber[10], 1001); }},
        {"both 9 (and 10): 9 only", 0, 0,
         [](auto &r, auto &l) {
             l.ucBasicFlags1 = 0x0C;
             r.ucBasicFlags1 = 0x0C;
             l.aucBasicValue[9] = 91;
             r.ausEntryNumber[9] = 909;
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.ucBasicFlags1, 0x04);
             EXPECT_EQ(c.aucBasicValue[9], 91);
             EXPECT_EQ(c.ausEntryNumber[9], 909);
         }},
        {"10 on one side only: not common", 0, 0, [](auto &, auto &l) { l.ucBasicFlags1 = 0x08; },
         1, [](const auto &c) { EXPECT_EQ(c.ucBasicFlags1, 0); }},
        {"parameterised: equal ids are common, others are not", 0, 1,
         [](auto &r, auto &l) {
             r.ucBasicFlags1 = 0x70;
             l.ucBasicFlags1 = 0x70;
             for (int k = 0; k < 3; ++k) {
                 r.astParamAudio[k] = {100, 7, 50, 9, 0x55};
                 l.astParamAudio[k] = {80, 7, 60, 4, 0x66};
                 l.ausEntryNumber[20 + k] = static_cast<uint16_t>(2000 + k);
             }
             r.astParamAudio[1].usId = 8;
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.ucBasicFlags1, 0x50);
             EXPECT_EQ(c.astParamAudio[0].uiValue, 80u);
             EXPECT_EQ(c.astParamAudio[0].usId, 7);
             EXPECT_EQ(c.astParamAudio[0].usValue, 50);
             EXPECT_EQ(c.astParamAudio[0].ucValue, 4);
             EXPECT_EQ(c.astParamAudio[0].usRemoteValue, 0x55);
             EXPECT_EQ(c.astParamAudio[2].ucValue, 0);  // compared for capability 0 only
             EXPECT_EQ(c.astParamAudio[1].uiValue, 0u);
             EXPECT_EQ(c.ausEntryNumber[20], 2000);  // capability 0
             EXPECT_EQ(c.ausEntryNumber[21], 2001);  // capability 2 at index 21
             EXPECT_EQ(c.ausEntryNumber[22], 0);     // capability 1 is not common
         }},
        {"three-slot capability without a common slot does not count", 0, 0,
         [](auto &r, auto &l) {
             r.bSlotAudio = 1;
             l.bSlotAudio = 3;
             r.ausSlotAudio[0] = 1;
             l.ausSlotAudio[1] = 1;
         },
         1,
         [](const auto &c) {
             EXPECT_EQ(c.bSlotAudio, 1);
             EXPECT_EQ(c.bSlotAudioMatched, 0);
             EXPECT_EQ(c.usSlotAudioClass, 0);
         }},
        {"three-slot capability: the last matching slot sets the class", 0, 0,
         [](auto &r, auto &l) {
             r.bSlotAudio = l.bSlotAudio = 1;
             r.usSlotAudioValue = 9;
             l.usSlotAudioValue = 4;
             r.ausSlotAudio[0] = l.ausSlotAudio[0] = 2;
             r.ausSlotAudio[2] = l.ausSlotAudio[2] = 1;
             r.ausEntryNumber[19] = 1900;
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.bSlotAudio, 1);
             EXPECT_EQ(c.bSlotAudioMatched, 1);
             EXPECT_EQ(c.ausSlotAudio[0], 1);
             EXPECT_EQ(c.ausSlotAudio[1], 0);
             EXPECT_EQ(c.ausSlotAudio[2], 1);
             EXPECT_EQ(c.usSlotAudioClass, 1024);
             EXPECT_EQ(c.usSlotAudioValue, 4);
             EXPECT_EQ(c.ausEntryNumber[19], 1900);
         }},
        {"three-slot capability: slot 0 alone gives 512", 0, 0,
         [](auto &r, auto &l) {
             r.bSlotAudio = l.bSlotAudio = 1;
             r.ausSlotAudio[0] = l.ausSlotAudio[0] = 1;
         },
         0, [](const auto &c) { EXPECT_EQ(c.usSlotAudioClass, 512); }},
        {"extended capability 1: remote value 0 gives 20", 0, 1,
         [](auto &r, auto &l) {
             r.stExtAudio1 = {1, {0, 0, 0}, 11, 0, 300};
             l.stExtAudio1 = {2, {0, 0, 0}, 22, 99, 200};
             l.ausEntryNumber[24] = 2400;
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.stExtAudio1.bPresent, 1);
             EXPECT_EQ(c.stExtAudio1.uiRemoteValue, 20u);
             EXPECT_EQ(c.stExtAudio1.uiMaxValue, 200u);
             EXPECT_EQ(c.stExtAudio1.usSideValue, 22);
             EXPECT_EQ(c.ausEntryNumber[24], 2400);
         }},
        {"extended capability 2: a small common value A caps B at 300", 0, 1,
         [](auto &r, auto &l) {
             r.stExtAudio2 = {1, {0, 0, 0}, 0x77, 32, 500, 1, 1};
             l.stExtAudio2 = {1, {0, 0, 0}, 0x88, 40, 600, 1, 0};
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.stExtAudio2.uiValueA, 32u);
             EXPECT_EQ(c.stExtAudio2.uiValueB, 300u);
             EXPECT_EQ(c.stExtAudio2.usRemoteValue, 0x77);
             EXPECT_EQ(c.stExtAudio2.usMode, 1);
             EXPECT_EQ(c.stExtAudio2.bOption, 0u);
         }},
        {"extended capability 2: value A 48 leaves B", 0, 1,
         [](auto &r, auto &l) {
             r.stExtAudio2 = {1, {0, 0, 0}, 0, 48, 500, 0, 1};
             l.stExtAudio2 = {1, {0, 0, 0}, 0, 60, 700, 0, 1};
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.stExtAudio2.uiValueA, 48u);
             EXPECT_EQ(c.stExtAudio2.uiValueB, 500u);
             EXPECT_EQ(c.stExtAudio2.usMode, 0);
             EXPECT_EQ(c.stExtAudio2.bOption, 1u);
         }},
        {"extended capability 2: remote value A without bLocalFirst or mode", 1, 0,
         [](auto &r, auto &l) {
             r.stExtAudio2 = {1, {0, 0, 0}, 0, 90, 500, 2, 0};
             l.stExtAudio2 = {1, {0, 0, 0}, 0, 10, 700, 2, 0};
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.stExtAudio2.uiValueA, 90u);
             EXPECT_EQ(c.stExtAudio2.uiValueB, 500u);
         }},
        {"only the word capability: carried, but no common audio", 0, 0,
         [](auto &r, auto &l) {
             r.ucBasicFlags1 = l.ucBasicFlags1 = 0x80;
             r.uiWordValue = 5;
             l.uiWordValue = 6;
         },
         1,
         [](const auto &c) {
             EXPECT_EQ(c.ucBasicFlags1, 0x80);
             EXPECT_EQ(c.uiWordValue, 5u);
         }},
        {"limit, options and owned words", 0, 0,
         [](auto &r, auto &l) {
             AddBasic0(r, l);
             r.uiAudioLimit = 0;
             l.uiAudioLimit = 70;
             r.bAudioOption1 = 3;
             l.bAudioOption1 = 1;
             r.bAudioOption2 = 1;
             l.bAudioOption3 = 1;
             r.bAudioOption4 = l.bAudioOption4 = 9;
             r.uiRemoteWord1 = 1;
             r.uiRemoteWord2 = 2;
             r.uiRemoteWord3 = 3;
             l.uiRemoteWord1 = 9;
             r.uiLocalWord = 8;
             l.uiLocalWord = 4;
         },
         0,
         [](const auto &c) {
             EXPECT_EQ(c.uiAudioLimit, 0u);
             EXPECT_EQ(c.bAudioOption1, 1);
             EXPECT_EQ(c.bAudioOption2, 0u);
             EXPECT_EQ(c.bAudioOption3, 0u);
             EXPECT_EQ(c.bAudioOption4, 1u);
             EXPECT_EQ(c.uiRemoteWord1, 1u);
             EXPECT_EQ(c.uiRemoteWord2, 2u);
             EXPECT_EQ(c.uiRemoteWord3, 3u);
             EXPECT_EQ(c.uiLocalWord, 4u);
         }},
        {"limit: the smaller of two", 0, 0,
         [](auto &r, auto &l) {
             AddBasic0(r, l);
             r.uiAudioLimit = 90;
             l.uiAudioLimit = 70;
         },
         0, [](const auto &c) { EXPECT_EQ(c.uiAudioLimit, 70u); }},
    };
    for (const AudioCase &k : cases) {
        AudioSides s;
        k.setup(*s.remote, *s.local);
        mediatest::LogCapture log;
        EXPECT_EQ(s.Compare(k.mode, k.localFirst), k.result) << k.name;
        EXPECT_EQ(log.With("do not have common audio cap!").size(), k.result) << k.name;
        SCOPED_TRACE(k.name);
        k.check(*s.common);
    }
}

TEST(CapAudio, EntrySideFollowsModeAndFlag)
{
    struct {
        uint32_t mode, localFirst;
        uint16_t entry;
    } const rows[] = {{0, 0, 1}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}, {0, 5, 2}, {3, 0, 1}};
    for (const auto &r : rows) {
        AudioSides s;
        AddBasic0(*s.remote, *s.local);
        s.remote->ausEntryNumber[0] = 1;
        s.local->ausEntryNumber[0] = 2;
        s.Compare(r.mode, r.localFirst);
        EXPECT_EQ(s.common->ausEntryNumber[0], r.entry) << r.mode << " " << r.localFirst;
    }
}

TEST(CapAudio, G719)
{
    struct {
        uint8_t remoteMask, localMask, remoteMode, localMode, remoteValid;
        uint8_t valid, mask, mode;
        const char *log;
    } const rows[] = {
        {0x03, 0x0C, 2, 2, 1, 0, 0, 0, " g719 has no common support bitRate Rem[3] Loc[c]"},
        {0x03, 0x0E, 2, 2, 1, 1, 0x02, 2, nullptr},
        {0x03, 0x0E, 2, 1, 1, 1, 0x02, 1, nullptr},
        {0xFF, 0x0E, 0, 0, 1, 1, 0x0E, 1, nullptr},
        {0xFF, 0x0E, 2, 2, 2, 0, 0, 0, nullptr},  // present only when exactly 1
    };
    for (const auto &r : rows) {
        AudioSides s;
        AddBasic0(*s.remote, *s.local);
        s.remote->stAudioG719 = {r.remoteValid, r.remoteMode, r.remoteMask, 40, 900};
        s.local->stAudioG719 = {1, r.localMode, r.localMask, 30, 1000};
        s.remote->ausEntryNumber[23] = 2300;
        mediatest::LogCapture log;
        s.Compare(0, 0);
        const tagMEDIA_G719_CAP &c = s.common->stAudioG719;
        EXPECT_EQ(c.bG719, r.valid) << int(r.localMask);
        EXPECT_EQ(c.ucBitRateMask, r.mask);
        EXPECT_EQ(c.ucG719Mode, r.mode);
        EXPECT_EQ(s.common->ausEntryNumber[23], r.valid ? 2300 : 0);
        EXPECT_EQ(c.usValue, r.valid ? 30 : 0);
        EXPECT_EQ(c.uiMaxValue, r.valid ? 900u : 0u);
        if (r.log != nullptr) {
            EXPECT_TRUE(log.Once(r.log, kErr));
        }
    }
}

tagMEDIA_AACLD_CAP AAC(uint8_t level, uint8_t format = 0, uint8_t objectType = 23)
{
    auto e = Zeroed<tagMEDIA_AACLD_CAP>();
    e.bValid = 1;
    e.ucProfileLevel = level;
    e.ucFormatType = format;
    e.bAudioObjectType = 1;
    e.ucAudioObjectType = objectType;
    e.ucMaxAudioObjects = 1;
    e.uiMaxValue = 64000;
    e.usMinValue = 100;
    return e;
}

TEST(CapAACLD, EntryComparison)
{
    struct Case {
        const char *name;
        std::function<void(tagMEDIA_AACLD_CAP &l, tagMEDIA_AACLD_CAP &r)> setup;
        uint32_t result;
        const char *log;
        unsigned int level;
        std::function<void(const tagMEDIA_AACLD_CAP &c)> check;
    };
    const Case cases[] = {
        {"levels 15 and 15", [](auto &l, auto &r) { l.ucProfileLevel = r.ucProfileLevel = 15; }, 0,
         nullptr, 0, [](const auto &c) { EXPECT_EQ(c.ucProfileLevel, 15); }},
        {"levels 15 and 25",
         [](auto &l, auto &r) {
             l.ucProfileLevel = 15;
             r.ucProfileLevel = 25;
         },
         1, "LocProfileLevel = 15 RemProfileLevel = 25 do not support.", kErr, nullptr},
        {"accepted levels: the smaller",
         [](auto &l, auto &r) {
             l.ucProfileLevel = 52;
             r.ucProfileLevel = 24;
         },
         0, nullptr, 0, [](const auto &c) { EXPECT_EQ(c.ucProfileLevel, 24); }},
        {"level 26 is not accepted", [](auto &l, auto &) { l.ucProfileLevel = 26; }, 1,
         "LocProfileLevel = 26 RemProfileLevel = 25 do not support.", kErr, nullptr},
        {"valid only when exactly 1", [](auto &l, auto &) { l.bValid = 2; }, 1, nullptr, 0,
         nullptr},
        {"format types differ", [](auto &, auto &r) { r.ucFormatType = 1; }, 1,
         "LocFormatType = 0 RemFormatType = 1 do not support.", kDbg, nullptr},
        {"local object type not given", [](auto &l, auto &) { l.bAudioObjectType = 0; }, 1,
         "LocAudioObjectType = 0  do not support.", kErr,
         [](const auto &c) { EXPECT_EQ(c.bAudioObjectType, 0); }},
        {"remote object type not given: the local one",
         [](auto &l, auto &r) {
             r.bAudioObjectType = 0;
             r.ucAudioObjectType = 2;
             l.ucAudioObjectType = 5;
         },
         0, nullptr, 0,
         [](const auto &c) {
             EXPECT_EQ(c.bAudioObjectType, 1);
             EXPECT_EQ(c.ucAudioObjectType, 5);
         }},
        {"object types 2 and 2",
         [](auto &l, auto &r) { l.ucAudioObjectType = r.ucAudioObjectType = 2; }, 0, nullptr, 0,
         [](const auto &c) { EXPECT_EQ(c.ucAudioObjectType, 2); }},
        {"object types 2 and 23", [](auto &l, auto &) { l.ucAudioObjectType = 2; }, 1,
         "LocAudioObjectType = 2 RemAudioObjectType = 23 do not support.", kErr, nullptr},
        {"object types 5 and 5",
         [](auto &l, auto &r) { l.ucAudioObjectType = r.ucAudioObjectType = 5; }, 1,
         "LocAudioObjectType = 5 RemAudioObjectType = 5 do not support.", kErr, nullptr},
        {"format 0: the local configuration up to 127 bytes",
         [](auto &l, auto &r) {
             l.uiMaxValue = 5;
             r.usMinValue = 6;
             l.bConfig = 1;
             l.uiConfigLen = 127;
             std::memset(l.aucConfig, 0xAB, sizeof(l.aucConfig));
             r.bConfig = 0;
         },
         0, nullptr, 0,
         [](const auto &c) {
             EXPECT_EQ(c.uiMaxValue, 5u);
             EXPECT_EQ(c.usMinValue, 6);
             EXPECT_EQ(c.bConfig, 1);
             EXPECT_EQ(c.uiConfigLen, 127u);
             EXPECT_EQ(c.aucConfig[126], 0xAB);
             EXPECT_EQ(c.aucConfig[127], 0);
         }},
        {"format 0: a 128-byte configuration is not copied",
         [](auto &l, auto &) {
             l.bConfig = 1;
             l.uiConfigLen = 128;
             l.aucConfig[0] = 1;
         },
         0, nullptr, 0,
         [](const auto &c) {
             EXPECT_EQ(c.bConfig, 1);
             EXPECT_EQ(c.uiConfigLen, 0u);
             EXPECT_EQ(c.aucConfig[0], 0);
         }},
        {"format 1: one audio object on both sides",
         [](auto &l, auto &r) {
             l.ucFormatType = r.ucFormatType = 1;
             r.ucMaxAudioObjects = 2;
         },
         1, "LocMaxAudioObjects = 1 RemMaxAudioObjects = 2 do not support.", kErr, nullptr},
        {"format 1: multiplex values and configurations from the local entry",
         [](auto &l, auto &r) {
             l.ucFormatType = r.ucFormatType = 1;
             l.ucMuxValue = 9;
             r.ucMuxValue = 4;
             l.ucMuxOption1 = 1;
             l.ucMuxOption2 = 2;
             r.ucMuxOption1 = 7;
             l.bMuxConfig = 1;
             l.uiMuxConfigLen = 3;
             l.aucMuxConfig[2] = 0x33;
             l.bExtraConfig = 2;  // not exactly 1: flag copied, bytes not
             l.uiExtraConfigLen = 3;
             l.aucExtraConfig[0] = 0x44;
         },
         0, nullptr, 0,
         [](const auto &c) {
             EXPECT_EQ(c.ucMaxAudioObjects, 1);
             EXPECT_EQ(c.ucMuxValue, 4);
             EXPECT_EQ(c.ucMuxOption1, 1);
             EXPECT_EQ(c.ucMuxOption2, 2);
             EXPECT_EQ(c.bMuxConfig, 1);
             EXPECT_EQ(c.uiMuxConfigLen, 3u);
             EXPECT_EQ(c.aucMuxConfig[2], 0x33);
             EXPECT_EQ(c.bExtraConfig, 2);
             EXPECT_EQ(c.uiExtraConfigLen, 0u);
             EXPECT_EQ(c.aucExtraConfig[0], 0);
         }},
    };
    for (const Case &k : cases) {
        tagMEDIA_AACLD_CAP l = AAC(25), r = AAC(25);
        k.setup(l, r);
        tagMEDIA_AACLD_CAP common[3] = {Zeroed<tagMEDIA_AACLD_CAP>(), Zeroed<tagMEDIA_AACLD_CAP>(),
                                        Zeroed<tagMEDIA_AACLD_CAP>()};
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIADoCompAACLDCapInline(&l, &r, common, 1), k.result) << k.name;
        EXPECT_EQ(common[1].bValid, k.result == 0 ? 1 : 0) << k.name;
        EXPECT_EQ(common[0].bValid, 0) << k.name;
        EXPECT_EQ(common[2].bValid, 0) << k.name;
        if (k.log != nullptr) {
            EXPECT_TRUE(log.Once(k.log, k.level)) << k.name;
        } else {
            EXPECT_TRUE(log.Get().empty()) << k.name << log.Dump();
        }
        if (k.check) {
            SCOPED_TRACE(k.name);
            k.check(common[1]);
        }
    }
}

// Lists of AAC-LD entries on both sides of an audio set.
struct AACSides : AudioSides {
    void Set(tagMEDIA_AUDIO_CAP_SET &s, std::initializer_list<tagMEDIA_AACLD_CAP> entries)
    {
        s.bAACLD = 1;
        int i = 0;
        for (const auto &e : entries) {
            s.astAACLD[i] = e;
            s.ausEntryNumber[11 + i] = static_cast<uint16_t>((&s == local.get() ? 100 : 200) + i);
            ++i;
        }
        s.nAAC = static_cast<uint8_t>(i);
    }
};

TEST(CapAACLD, IdenticalEntriesGiveOneCommonEntry)
{
    AACSides s;
    s.Set(*s.local, {AAC(25), AAC(25), AAC(25)});
    s.Set(*s.remote, {AAC(25), AAC(25), AAC(25)});
    mediatest::LogCapture log;
    EXPECT_EQ(s.Compare(1, 0), 0u);
    EXPECT_EQ(s.common->bAACLD, 1);
    EXPECT_EQ(s.common->nAAC, 1);
    EXPECT_EQ(s.common->ausEntryNumber[11], 100);  // mode 1: the local side's
    EXPECT_EQ(s.common->ausEntryNumber[12], 0);
    EXPECT_TRUE(
        log.Once("MEDIADoCompAudioCapSet:pLocalAudioCap->nAAC 3, pRemoteAudioCap->nAAC:3.", kDbg));
    EXPECT_TRUE(log.Once("MEDIADoCompAudioCapSet:ucCommomnAAC_LDNum 9", kDbg));
    EXPECT_TRUE(log.Once("MEDIADoCompAudioCapSet:ucCommomnAAC_LDNum2 1", kDbg));
    EXPECT_TRUE(log.Once("com cap level(25)", kWar));  // format 0 has no multiplex config
}

TEST(CapAACLD, NineDistinctPairsKeepEight)
{
    AACSides s;
    s.Set(*s.local, {AAC(23), AAC(24), AAC(25)});
    tagMEDIA_AACLD_CAP r[3] = {AAC(30), AAC(31), AAC(35)};
    for (int j = 0; j < 3; ++j) {
        r[j].usMinValue = static_cast<uint16_t>(j + 1);
    }
    s.Set(*s.remote, {r[0], r[1], r[2]});
    mediatest::LogCapture log;
    s.Compare(0, 0);
    EXPECT_EQ(s.common->nAAC, 8);
    EXPECT_TRUE(log.Once("Common AAC_LD Audio is more than expected.", kWar));
    // Candidates in order: local entry i with remote entry j; the remote side's entry numbers.
    for (int k = 0; k < 8; ++k) {
        const tagMEDIA_AACLD_CAP &c = s.common->astAACLD[k];
        EXPECT_EQ(c.ucProfileLevel, 23 + k / 3) << k;
        EXPECT_EQ(c.usMinValue, k % 3 + 1) << k;
        EXPECT_EQ(c.uiLevelsDiffer, 1u) << k;
        EXPECT_EQ(s.common->ausEntryNumber[11 + k], 200 + k % 3) << k;
    }
}

TEST(CapAACLD, DuplicatesKeepTheFirstOfEachGroup)
{
    AACSides s;
    s.Set(*s.local, {AAC(25), AAC(30)});
    s.Set(*s.remote, {AAC(30), AAC(25)});
    s.Compare(0, 1);
    // Pairs: (25,30)->25, (25,25)->25 dup, (30,30)->30, (30,25)->25 dup.
    ASSERT_EQ(s.common->nAAC, 2);
    EXPECT_EQ(s.common->astAACLD[0].ucProfileLevel, 25);
    EXPECT_EQ(s.common->astAACLD[0].uiLevelsDiffer, 1u);
    EXPECT_EQ(s.common->astAACLD[1].ucProfileLevel, 30);
    EXPECT_EQ(s.common->astAACLD[1].uiLevelsDiffer, 0u);
    EXPECT_EQ(s.common->ausEntryNumber[11], 100);  // local entry 0
    EXPECT_EQ(s.common->ausEntryNumber[12], 101);  // local entry 1
    EXPECT_EQ(s.common->ausEntryNumber[13], 0);
}

TEST(CapAACLD, MultiplexConfigAndRemoteValue)
{
    AACSides s;
    tagMEDIA_AACLD_CAP l0 = AAC(30, 1), l1 = AAC(31, 1);
    l0.bMuxConfig = 0;
    l0.ucMaxAudioObjects = 2;  // pairs with nothing, but is a format-1 entry of level 30
    l1.bMuxConfig = 1;
    l1.uiMuxConfigLen = 2;
    l1.aucMuxConfig[1] = 0x5A;
    s.Set(*s.local, {l0, l1});
    tagMEDIA_AACLD_CAP r0 = AAC(35, 1), r1 = AAC(36, 1), r2 = AAC(31, 1), r3 = AAC(52, 1);
    r0.usRemoteValue = 1;
    r1.usRemoteValue = 2;
    r2.usRemoteValue = 3;
    r3.usRemoteValue = 4;
    r3.ucAudioObjectType = 2;                         // another kind: never consulted
    r0.ucMaxAudioObjects = r1.ucMaxAudioObjects = 2;  // no pair with these
    s.Set(*s.remote, {r0, r1, r2, r3});
    s.Compare(0, 0);
    // Only (l1, r2) pairs: level 31.
    ASSERT_EQ(s.common->nAAC, 1);
    const tagMEDIA_AACLD_CAP &c = s.common->astAACLD[0];
    EXPECT_EQ(c.ucProfileLevel, 31);
    EXPECT_EQ(c.bMuxConfig, 1);
    EXPECT_EQ(c.uiMuxConfigLen, 2u);
    EXPECT_EQ(c.aucMuxConfig[1], 0x5A);
    // Remote walk: 35 and 36 are higher (2 is the last), then 31 is the same level and ends it.
    EXPECT_EQ(c.usRemoteValue, 3);

    // All remote entries above the common level: the last of them gives the value.
    AACSides t;
    t.Set(*t.local, {AAC(23, 1)});
    tagMEDIA_AACLD_CAP h0 = AAC(30, 1), h1 = AAC(35, 1);
    h0.usRemoteValue = 5;
    h1.usRemoteValue = 6;
    t.Set(*t.remote, {h0, h1});
    t.Compare(0, 0);
    ASSERT_EQ(t.common->nAAC, 1);  // (23, 30) and (23, 35) are the same entry
    EXPECT_EQ(t.common->astAACLD[0].ucProfileLevel, 23);
    EXPECT_EQ(t.common->astAACLD[0].usRemoteValue, 6);
}

TEST(CapAACLD, CountsAboveEightReadOnlyEight)
{
    AACSides s;
    s.Set(*s.local, {AAC(25)});
    s.Set(*s.remote, {AAC(25)});
    s.local->nAAC = 200;
    s.remote->nAAC = 255;
    // Whatever lies after the eighth entry must not be read as an entry (ASan would see it).
    mediatest::LogCapture log;
    EXPECT_EQ(s.Compare(1, 0), 0u);
    EXPECT_LE(s.common->nAAC, 8);
    EXPECT_EQ(s.common->nAAC, 1);
    EXPECT_TRUE(log.Once(
        "MEDIADoCompAudioCapSet:pLocalAudioCap->nAAC 200, pRemoteAudioCap->nAAC:255.", kDbg));
}

TEST(CapAACLD, NullHasCommonFlagReportsNothing)
{
    AACSides s;
    s.Set(*s.local, {AAC(25)});
    s.Set(*s.remote, {AAC(25)});
    MEDIADoCompAACLDCapSet(1, 0, s.common.get(), s.remote.get(), s.local.get(), nullptr);
    EXPECT_EQ(s.common->nAAC, 1);
    uint32_t has = 0;
    AACSides t;
    t.Set(*t.local, {AAC(25)});
    t.Set(*t.remote, {AAC(26)});
    MEDIADoCompAACLDCapSet(1, 0, t.common.get(), t.remote.get(), t.local.get(), &has);
    EXPECT_EQ(has, 0u);
    EXPECT_EQ(t.common->bAACLD, 0);
}

TEST(CapAudio, NullArguments)
{
    AudioSides s;
    uint32_t has = 0;
    tagMEDIA_AACLD_CAP e = AAC(25);
    struct {
        std::function<void()> call;
        const char *name;
    } const rows[] = {
        {[&] {
             EXPECT_EQ(MEDIADoCompAudioCapSet(0, 0, s.common.get(), nullptr, s.local.get()), 1u);
         },
         "pRemoteAudioCapSet"},
        {[&] {
             EXPECT_EQ(MEDIADoCompAudioCapSet(0, 0, s.common.get(), s.remote.get(), nullptr), 1u);
         },
         "pLocalAudioCapSet"},
        {[&] {
             EXPECT_EQ(MEDIADoCompAudioCapSet(0, 0, nullptr, s.remote.get(), s.local.get()), 1u);
         },
         "pCommonAudioCapSet"},
        {[&] { MEDIADoCompAACLDCapSet(0, 0, nullptr, s.remote.get(), s.local.get(), &has); },
         "pCurCommonAudioCap"},
        {[&] { MEDIADoCompAACLDCapSet(0, 0, s.common.get(), nullptr, s.local.get(), &has); },
         "pCurRemoteAudioCap"},
        {[&] { MEDIADoCompAACLDCapSet(0, 0, s.common.get(), s.remote.get(), nullptr, &has); },
         "pCurLocalAudioCap"},
        {[&] { EXPECT_EQ(MEDIADoCompAACLDCapInline(nullptr, &e, &e, 0), 1u); }, "pLocalAAC"},
        {[&] { EXPECT_EQ(MEDIADoCompAACLDCapInline(&e, nullptr, &e, 0), 1u); }, "pRemoteAAC"},
        {[&] { EXPECT_EQ(MEDIADoCompAACLDCapInline(&e, &e, nullptr, 0), 1u); }, "pCommonAAC"},
        {[&] { MEDIADoCompG719CapSet(0, 0, nullptr, s.remote.get(), s.local.get(), &has); },
         "pCommonAudioCap"},
        {[&] { MEDIADoCompG719CapSet(0, 0, s.common.get(), nullptr, s.local.get(), &has); },
         "pRemoteAudioCap"},
        {[&] { MEDIADoCompG719CapSet(0, 0, s.common.get(), s.remote.get(), nullptr, &has); },
         "pLocalAudioCap"},
        {[&] {
             MEDIADoCompG719CapSet(0, 0, s.common.get(), s.remote.get(), s.local.get(), nullptr);
         },
         "pbHascommonAud"},
    };
    for (const auto &r : rows) {
        mediatest::LogCapture log;
        r.call();
        EXPECT_TRUE(log.Once(std::string(r.name) + " PTR is Null.", kErr)) << r.name;
    }
}

}  // namespace
