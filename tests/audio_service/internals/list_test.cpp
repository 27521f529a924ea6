// The instance list and the start record's device name, reached inside the service: the newest
// channel first, failed allocations, and the device name of an "SM-" device model.
#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "audio_test_util.h"
#include "mma_instance.h"
#include "mma_service.h"
#include "zev_audio_sim.h"

namespace {

// The next OSAK_MemMallocS of this size made by the instance code fails.
std::atomic<uint32_t> g_failSize{0};

}  // namespace

// Stands in front of the OS adapter's allocator for this program (the service's objects are
// linked into it, so their calls come here first).
extern "C" void *OSAK_MemMallocS(uint32_t uiSize, uint32_t uiFill, uint32_t uiLine,
                                 const char *pcFile)
{
    using Fn = void *(*)(uint32_t, uint32_t, uint32_t, const char *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "OSAK_MemMallocS"));
    if (pcFile != nullptr && strstr(pcFile, "mma_instance") != nullptr) {
        uint32_t want = uiSize;
        if (g_failSize.compare_exchange_strong(want, 0)) {
            return nullptr;
        }
    }
    return real(uiSize, uiFill, uiLine, pcFile);
}

namespace audiotest {
namespace {

using ListTest = ServiceTest;

// The instance that a search by engine channel finds first.
void *FirstWithChannel(int32_t channel)
{
    void *found = nullptr;
    MMAWithChannelInstance(channel, [&found](tagMMAINSTANCE *p) { found = p; });
    return found;
}

TEST_F(ListTest, NewestChannelIsFoundFirst)
{
    void *a = nullptr;
    void *b = nullptr;
    ASSERT_EQ(MMAOpenChannel(&a), 0u);
    ASSERT_EQ(MMAOpenChannel(&b), 0u);
    EXPECT_EQ(FirstWithChannel(-1), b);
    static_cast<tagMMAINSTANCE *>(a)->iChannel.store(4);
    EXPECT_EQ(FirstWithChannel(4), a);
    EXPECT_TRUE(MMAAnyEngineChannel());
    EXPECT_EQ(CheckInstance(a), 1u);
    EXPECT_EQ(MMACloseChannel(b), 0u);
    EXPECT_EQ(FirstWithChannel(-1), nullptr);
    EXPECT_EQ(CheckInstance(b), 0u);
    EXPECT_EQ(CheckInstance(nullptr), 0u);
    EXPECT_EQ(LogSink::Get().Count("pstMma is null!"), 1u);
    EXPECT_EQ(MMACloseChannel(a), 0u);
    EXPECT_FALSE(MMAAnyEngineChannel());
}

TEST_F(ListTest, NewInstanceStartsAsTheRecordSays)
{
    void *h = nullptr;
    ASSERT_EQ(MMAOpenChannel(&h), 0u);
    tagMMAINSTANCE *p = static_cast<tagMMAINSTANCE *>(h);
    EXPECT_EQ(p->iChannel.load(), -1);
    EXPECT_EQ(p->ulState.load(), 0u);
    EXPECT_EQ(p->bFirstRecvPacket.load(), 1u);
    EXPECT_EQ(p->uiRtpSsrc.load(), 0u);
    EXPECT_EQ(p->uiRtcpSsrc.load(), 0u);
    EXPECT_EQ(p->bKeepAliveTimerOn.load(), 0u);
    EXPECT_EQ(p->bDropRecv.load(), 0u);
    EXPECT_NE(p->hKeepAliveTimer, nullptr);
    EXPECT_EQ(p->pstDecCaps, nullptr);
    EXPECT_EQ(MMACloseChannel(h), 0u);
}

TEST_F(ListTest, FailedAllocationsLeaveNoHandle)
{
    struct Case {
        uint32_t size;
        uint32_t result;
        const char *line;
    };
    for (const Case &c : {Case{sizeof(tagMMAINSTANCE), 5, "err OSAK_MemMallocSetNull(MMA)"},
                          Case{sizeof(MmaListNode), 1, " malloc error"}}) {
        SCOPED_TRACE(c.line);
        g_failSize.store(c.size);
        void *h = reinterpret_cast<void *>(0x1);
        EXPECT_EQ(MMAOpenChannel(&h), c.result);
        EXPECT_EQ(h, nullptr);  // never a handle to freed memory
        EXPECT_EQ(g_failSize.load(), 0u);
        EXPECT_EQ(LogSink::Get().Count(c.line), 1u);
        EXPECT_EQ(FirstWithChannel(-1), nullptr);  // nothing listed; the leak check sees the rest
    }
}

TEST_F(ListTest, SmDeviceModelNamesTheEngineDevice)
{
    struct Case {
        uint8_t sm;
        const char *device;
        const char *engineDevice;
    };
    for (const Case &c :
         {Case{1, "", "JAVASTRATEGY"}, Case{1, "tablet", "tablet"}, Case{0, "", ""}}) {
        SCOPED_TRACE(c.engineDevice);
        ASSERT_EQ(MMAExit(), 0u);
        g_bSmDeviceModel.store(c.sm);
        tagMMAINITPARAMS init = InitParams(nullptr, c.device);
        ASSERT_EQ(MMAInit(&init), 0u);
        _ZEV_INITPARAMS_STRU seen;
        ASSERT_EQ(ZevAudioSim_GetInitRecord(&seen), 0);
        EXPECT_STREQ(seen.szDeviceName, c.engineDevice);
    }
    EXPECT_EQ(LogSink::Get().Count("set device name for android"), 1u);
    g_bSmDeviceModel.store(0);
}

}  // namespace
}  // namespace audiotest
