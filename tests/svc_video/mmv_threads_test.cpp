// The instance list and the engine messages under concurrency: host calls on instances while
// channels come and go, and engine messages raised for an instance while it is unlinked and
// freed. ThreadSanitizer runs these.

#include <atomic>

#include "sv_test.h"

namespace {

using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;

tagMMVINSTANCE *NewInstance()
{
    auto *p = static_cast<tagMMVINSTANCE *>(
        OSAK_MemMallocS(sizeof(tagMMVINSTANCE), 0, __LINE__, __FILE__));
    p->uiMtu = MMV_MTU_DEFAULT;
    MmvDownStreamLockInit(p);
    p->pfnCallBack = EventLog::Callback;
    p->pfnSessionCallBack = EventLog::Callback;
    p->uiArsSwitch1 = 1;
    return p;
}

void DropInstance(tagMMVINSTANCE *p)
{
    MmvListUnlink(p);
    MmvDownStreamLockDestroy(p);
    OSAK_MemFreeD(p, __LINE__, __FILE__);
}

TEST_F(ServiceTest, HostCallsWhileChannelsComeAndGo)
{
    ListedInstance stable;
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    std::atomic<tagMMVINSTANCE *> churned{nullptr};
    constexpr uint32_t kHosts = 3;
    std::atomic<uint32_t> started{0};
    std::thread churn([&] {
        // The channels come and go while every host thread is calling.
        EXPECT_TRUE(nuvtest::Eventually([&] { return started.load() == kHosts; }));
        for (int i = 0; i < kRounds; i++) {
            tagMMVINSTANCE *p = NewInstance();
            EXPECT_EQ(MmvListAppend(p), 0u);
            churned.store(p);
            churned.store(nullptr);
            DropInstance(p);
        }
        done.store(true);
    });
    std::vector<std::thread> hosts;
    std::atomic<uint32_t> stableHits{0};
    for (uint32_t t = 0; t < kHosts; t++) {
        hosts.emplace_back([&, t] {
            uint32_t rate = 100 + t;
            started++;
            do {
                // A handle that may have been closed is refused, never written.
                tagMMVINSTANCE *maybe = churned.load();
                if (maybe != nullptr) {
                    uint32_t r = MMVSetModifyARSMaxBR(maybe, rate);
                    EXPECT_TRUE(r == 0u || r == 1u);
                    CheckInstance(maybe);
                }
                EXPECT_EQ(MMVSetModifyARSMaxBR(stable.Get(), rate++), 0u);
                stableHits += CheckInstance(stable.Get());
            } while (!done.load());
        });
    }
    churn.join();
    for (auto &h : hosts) {
        h.join();
    }
    EXPECT_GE(stableHits.load(), kHosts);
}

TEST_F(ServiceTest, EngineMessagesWhileTheInstanceIsUnlinked)
{
    // Per-object registrations on a real engine object, raised from a thread of their own.
    ZEV_V_HANDLE decoder = nullptr;
    ASSERT_EQ(ZEV_V_Decoder_Create(&decoder, 0, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    constexpr uint32_t kMsgs[] = {ZEV_V_MSG_DECODE_SIZE_CHANGED, ZEV_V_MSG_FLOWCTRL_REQ,
                                  ZEV_V_MSG_BITRATE_REPORT, ZEV_V_MSG_IDR_REQUEST};
    for (int round = 0; round < 50; round++) {
        tagMMVINSTANCE *p = NewInstance();
        ASSERT_EQ(MmvListAppend(p), 0u);
        uint64_t user = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        for (uint32_t id : kMsgs) {
            ASSERT_EQ(ZEV_V_Engine_SetMsgCallback(user, id, decoder, NotifyFromZev), ZEV_V_OK);
        }
        std::atomic<bool> stop{false};
        std::thread engine([&] {
            uint32_t word = 200;
            while (!stop.load()) {
                for (uint32_t id : kMsgs) {
                    word++;
                    ZevVideoSim_InjectMessage(id, decoder, &word, sizeof(word));
                }
            }
        });
        // Let messages reach the listed instance, then close it under them. In the first round
        // both kinds of event the test looks for arrive first, however the threads are
        // scheduled.
        EventLog::Get().WaitCount(static_cast<size_t>(round + 1) * 3);
        if (round == 0) {
            EXPECT_TRUE(nuvtest::Eventually([] {
                return !EventLog::Get().Of(MMV_FRAMESIZE_CHANGE).empty() &&
                       !EventLog::Get().Of(MMV_LOCAL_TMMBR_INFO).empty();
            }));
        }
        MmvListUnlink(p);
        OSAK_MemFreeD(p, __LINE__, __FILE__);
        stop.store(true);
        engine.join();
        for (uint32_t id : kMsgs) {
            ZEV_V_Engine_SetMsgCallback(user, id, decoder, nullptr);
        }
    }
    EXPECT_FALSE(EventLog::Get().Of(MMV_FRAMESIZE_CHANGE).empty());
    EXPECT_FALSE(EventLog::Get().Of(MMV_LOCAL_TMMBR_INFO).empty());
    EXPECT_EQ(ZEV_V_Decoder_Delete(decoder), ZEV_V_OK);
}

TEST_F(ServiceTest, FeedersWhileTheHostChangesTheStore)
{
    ListedInstance data;
    ListedInstance aux;
    data->enCaptureType = MMV_CAPTURE_DATA;
    data->pfnAuxSourceFunc = MDGetData;
    data->uiEncFrameRate = 200;
    aux->enCaptureType = MMV_CAPTURE_ZENTA_AUX;
    aux->pfnAuxSourceFunc = MDGetData;
    aux->uiEncFrameRate = 200;
    svtest::CaptureRig dataRig(data.Get());
    svtest::CaptureRig auxRig(aux.Get());
    ASSERT_EQ(dataRig.Open(), 1u);
    ASSERT_EQ(auxRig.Open(), 1u);
    ASSERT_EQ(dataRig.Start(), 1u);
    ASSERT_EQ(auxRig.Start(), 1u);
    std::vector<uint8_t> img(64 * 48 * 3, 0x11);
    for (int round = 0; round < 300; round++) {
        uint32_t w = round % 2 == 0 ? 64 : 32;
        uint32_t h = round % 3 == 0 ? 48 : 16;
        MDSetBitmap(img.data(), w * h * 3, w, h);
        if (round % 7 == 0) {
            MDSetBitmap(nullptr, 0, w, h);
        }
        if (round % 11 == 0) {
            MDUninit();
            MDInit();
        }
        std::this_thread::yield();
    }
    MDSetBitmap(img.data(), static_cast<uint32_t>(img.size()), 64, 48);
    EXPECT_TRUE(nuvtest::Eventually([&] { return dataRig.Inputs() > 0 && auxRig.Inputs() > 0; }));
    dataRig.Down();
    auxRig.Down();
}

TEST_F(ServiceTest, CameraChangeDuringOpens)
{
    int user = 0;
    ASSERT_EQ(MMVSetCallback(EventLog::Callback, &user), 0u);
    ZEV_V_CAMERA_INFO first{};
    ASSERT_EQ(ZEV_V_Engine_EnumCamera(0, &first), ZEV_V_OK);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        while (!stop.load()) {
            ZevVideoSim_InjectMessage(ZEV_V_MSG_CAMERA_CHANGED, nullptr, &first, sizeof(first));
        }
    });
    // Each open camera is reported lost to its own instance while the engine keeps talking.
    auto reportedLost = [](const tagMMVINSTANCE *pstMmv) {
        for (const svtest::Event &e : EventLog::Get().Of(MMV_DEVICE_CHANGE)) {
            if (e.hMmv == pstMmv && svtest::Word(e, 0) == 1) {
                return true;
            }
        }
        return false;
    };
    for (int round = 0; round < 20; round++) {
        EventLog::Get().Clear();
        ListedInstance inst;
        inst->stLclShowRect = {0, 0, 320, 240};
        svtest::CaptureRig rig(inst.Get());
        svtest::UseCamera(inst.Get());
        EXPECT_EQ(rig.Open(), 1u);
        EXPECT_TRUE(nuvtest::Eventually([&] { return reportedLost(inst.Get()); }));
    }
    stop.store(true);
    engine.join();
}

}  // namespace
