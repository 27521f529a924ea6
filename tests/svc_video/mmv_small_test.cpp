// The small entries of the video service: callback registrations, the adaptive-rate maximum,
// the received-packet count, the profile names, the entries that do nothing, and the instance
// membership check.

#include <functional>

#include "sv_test.h"

namespace {

using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

void LocalFrame(uint32_t, uint32_t, char *, uint32_t) {}
void RemoteFrame(uint32_t, uint32_t, char *, uint32_t) {}
void DataFrame(uint32_t, uint32_t, char *, uint32_t) {}
void SvcFrame(void *, uint32_t, uint32_t, char *, uint32_t) {}

TEST(MmvCallbacksTest, GlobalCallbackNeedsAStartedService)
{
    int before = 0;
    int after = 0;
    EXPECT_EQ(MMVSetCallback(EventLog::Callback, &before), 2u);
    tagMMVINITPARAMS params{};
    char path[256] = "";
    params.pszLogPath = path;
    ASSERT_EQ(MMVInit(&params), 0u);
    MMV_PFN_CALLBACK cb = nullptr;
    void *user = nullptr;
    MmvGetGlobalCallback(&cb, &user);
    EXPECT_NE(user, &before);
    EXPECT_EQ(MMVSetCallback(EventLog::Callback, &after), 0u);
    MmvGetGlobalCallback(&cb, &user);
    EXPECT_EQ(cb, &EventLog::Callback);
    EXPECT_EQ(user, &after);
    EXPECT_EQ(MMVExit(), 0u);
    // Refused again after the stop: the stored pair stays.
    EXPECT_EQ(MMVSetCallback(nullptr, nullptr), 2u);
    MmvGetGlobalCallback(&cb, &user);
    EXPECT_EQ(user, &after);
}

TEST(MmvCallbacksTest, FrameCallbacksAreStoredUnchecked)
{
    MMVSetExRenderCallBack(LocalFrame, RemoteFrame, DataFrame);
    MMVSetSVCFrameCallBack(SvcFrame);
    EXPECT_EQ(g_stFrameCallbacks.pfnLocal.load(), &LocalFrame);
    EXPECT_EQ(g_stFrameCallbacks.pfnRemote.load(), &RemoteFrame);
    EXPECT_EQ(g_stFrameCallbacks.pfnData.load(), &DataFrame);
    EXPECT_EQ(g_stFrameCallbacks.pfnSvc.load(), &SvcFrame);
    MMVSetExRenderCallBack(nullptr, RemoteFrame, nullptr);
    MMVSetSVCFrameCallBack(nullptr);
    EXPECT_EQ(g_stFrameCallbacks.pfnLocal.load(), nullptr);
    EXPECT_EQ(g_stFrameCallbacks.pfnRemote.load(), &RemoteFrame);
    EXPECT_EQ(g_stFrameCallbacks.pfnSvc.load(), nullptr);
}

// The handle-taking entries as one table: each with a null, an unlisted and a listed handle.
TEST_F(ServiceTest, HandleChecks)
{
    ListedInstance inst;
    tagMMVINSTANCE unlisted{};
    unsigned long count = 0xDEADBEEFul;
    struct Case {
        const char *name;
        std::function<uint32_t(void *)> call;
        uint32_t onNull, onUnlisted, onListed;
    };
    const Case cases[] = {
        {"CheckInstance", [](void *h) { return CheckInstance(h); }, 0, 0, 1},
        {"MMVSetModifyARSMaxBR", [](void *h) { return MMVSetModifyARSMaxBR(h, 900); }, 1, 1, 0},
        {"MMVGetRecvRtpNum", [&](void *h) { return MMVGetRecvRtpNum(h, &count); }, 4, 1, 0},
        {"MMVSetRecvRtpNum", [](void *h) { return MMVSetRecvRtpNum(h, 77); }, 4, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(nullptr), c.onNull);
        EXPECT_EQ(c.call(&unlisted), c.onUnlisted);
        EXPECT_EQ(c.call(inst.Get()), c.onListed);
    }
    EXPECT_EQ(inst->uiArsMaxBitRate, 900u);
    EXPECT_EQ(unlisted.uiArsMaxBitRate, 0u);
    EXPECT_EQ(unlisted.uiRecvRtpNum, 0u);

    // The count fills the caller's whole word.
    inst->uiRecvRtpNum = 0x89ABCDEFu;
    count = ~0ul;
    EXPECT_EQ(MMVGetRecvRtpNum(inst.Get(), &count), 0u);
    EXPECT_EQ(count, 0x89ABCDEFul);
    EXPECT_EQ(MMVGetRecvRtpNum(inst.Get(), nullptr), 4u);

    // The same maximum again changes nothing; a closed channel's handle is unknown.
    EXPECT_EQ(MMVSetModifyARSMaxBR(inst.Get(), 900), 0u);
    EXPECT_EQ(inst->uiArsMaxBitRate, 900u);
    VideoLogCapture logs;
    ASSERT_EQ(MmvListUnlink(inst.Get()), 1u);
    EXPECT_EQ(MMVSetModifyARSMaxBR(inst.Get(), 1200), 1u);
    EXPECT_EQ(CheckInstance(inst.Get()), 0u);
    EXPECT_EQ(inst->uiArsMaxBitRate, 900u);
    EXPECT_EQ(logs.Count("can not find the instance!"), 1u);
    ASSERT_EQ(MmvListAppend(inst.Get()), 0u);
}

TEST(MmvCallbacksTest, ChecksBeforeStart)
{
    VideoLogCapture logs;
    ListedInstance inst;
    EXPECT_EQ(MMVSetModifyARSMaxBR(inst.Get(), 100), 2u);
    EXPECT_EQ(inst->uiArsMaxBitRate, 0u);
    EXPECT_EQ(CheckInstance(nullptr), 0u);
    EXPECT_EQ(logs.Count("pstMmv is null!"), 1u);
}

TEST(MmvCallbacksTest, ProfileNames)
{
    struct Case {
        uint32_t uiProfile;
        const char *want;
    };
    for (const Case &c :
         {Case{66, "BP"}, Case{77, "MP"}, Case{100, "HP"}, Case{88, "old"}, Case{0, "old"}}) {
        char text[4] = "old";
        EXPECT_EQ(MMVGetProfileStr(c.uiProfile, text), 0u);
        EXPECT_STREQ(text, c.want) << c.uiProfile;
    }
    VideoLogCapture logs;
    EXPECT_EQ(MMVGetProfileStr(66, nullptr), 1u);
    EXPECT_EQ(logs.Count("err>input error!"), 1u);
}

TEST(MmvCallbacksTest, EntriesThatDoNothing)
{
    tagMMVRECORDPARAMS record{};
    tagMMVRECORDEXPARAMS recordEx{};
    uintptr_t callbackValue = 0x55;
    recordEx.pulRecordCallBack = &callbackValue;
    recordEx.uiAction = 1;
    int anything = 0;
    EXPECT_EQ(MMVRecord(&anything, &record), 0u);
    EXPECT_EQ(MMVRecord(nullptr, nullptr), 0u);
    EXPECT_EQ(MMVRecordPause(&anything, 1), 0u);
    EXPECT_EQ(MMVRecordEx(&recordEx, &anything), 0u);
    EXPECT_EQ(MMVRecordEx(nullptr, nullptr), 0u);
    EXPECT_EQ(callbackValue, 0x55u);
    EXPECT_EQ(MMVDoZevNotify(&anything), 0u);
    EXPECT_EQ(MMVDoZevNotify(nullptr), 0u);
    MMVRecordStreamProc();
}

TEST(MmvListTest, AppendUnlinkAndWalkKeepOrder)
{
    ListedInstance a;
    ListedInstance b;
    ListedInstance c;
    std::vector<tagMMVINSTANCE *> seen;
    auto collect = [](tagMMVINSTANCE *p, void *ctx) {
        static_cast<std::vector<tagMMVINSTANCE *> *>(ctx)->push_back(p);
        return true;
    };
    MmvListWalk(collect, &seen);
    EXPECT_EQ(seen, (std::vector<tagMMVINSTANCE *>{a.Get(), b.Get(), c.Get()}));
    EXPECT_EQ(MmvListUnlink(b.Get()), 1u);
    EXPECT_EQ(MmvListUnlink(b.Get()), 0u);
    seen.clear();
    MmvListWalk(collect, &seen);
    EXPECT_EQ(seen, (std::vector<tagMMVINSTANCE *>{a.Get(), c.Get()}));
    // A walk stops when its visitor says so.
    seen.clear();
    MmvListWalk(
        [](tagMMVINSTANCE *p, void *ctx) {
            static_cast<std::vector<tagMMVINSTANCE *> *>(ctx)->push_back(p);
            return false;
        },
        &seen);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(CheckInstance(b.Get()), 0u);
    ASSERT_EQ(MmvListAppend(b.Get()), 0u);
    seen.clear();
    MmvListWalk(collect, &seen);
    EXPECT_EQ(seen, (std::vector<tagMMVINSTANCE *>{a.Get(), c.Get(), b.Get()}));
}

}  // namespace
