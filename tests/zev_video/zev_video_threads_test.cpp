// Concurrency: removing a callback waits for a running call of it, and capture, callbacks,
// packet input and window reads run at once (ThreadSanitizer runs this suite).

#include "zv_test.h"

#include <atomic>
#include <thread>

namespace zvtest {
namespace {

class ThreadsTest : public EngineTest {
protected:
    void TearDown() override
    {
        ZEV_V_Engine_Exit();  // some tests end the engine themselves
        ZevVideoSim_SetBandwidthCap(0);
    }
};

// A callback that holds on until released, to show when its removal returns.
struct Blocker {
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false;
    bool release = false;
    bool exited = false;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mu);
        if (entered) {
            return;  // only the first call holds on
        }
        entered = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        exited = true;
    }
    static Blocker *From(uint64_t user)
    {
        return reinterpret_cast<Blocker *>(static_cast<uintptr_t>(user));
    }
    uint64_t User() { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)); }

    // Runs `trigger` (which calls the callback) and, once the callback holds, `remove` on a
    // third thread; true when `remove` returned only after the callback had ended.
    bool RemovalWaits(const std::function<void()> &trigger, const std::function<void()> &remove)
    {
        std::thread caller(trigger);
        {
            std::unique_lock<std::mutex> lock(mu);
            if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; })) {
                caller.join();
                return false;
            }
        }
        std::atomic<bool> returned{false};
        bool exitedAtReturn = false;
        std::thread remover([&] {
            remove();
            std::lock_guard<std::mutex> lock(mu);
            exitedAtReturn = exited;
            returned = true;
        });
        {
            // Room for a removal that does not wait to return early.
            std::unique_lock<std::mutex> lock(mu);
            cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return returned.load(); });
            release = true;
            cv.notify_all();
        }
        remover.join();
        caller.join();
        return exitedAtReturn;
    }
};

int BlockingPacket(uint64_t user, int, const uint8_t *, uint32_t)
{
    Blocker::From(user)->Run();
    return 0;
}
void BlockingHook(uint64_t user, uint32_t, const ZEV_V_HOOK_FRAME *)
{
    Blocker::From(user)->Run();
}
void BlockingMessage(uint64_t user, uint32_t, void *)
{
    Blocker::From(user)->Run();
}

TEST_F(ThreadsTest, StopDeleteAndRemovalReturnOnlyAfterTheRunningCallback)
{
    const struct {
        const char *what;
        int kind;  // 0 encoder stop, 1 encoder delete, 2 hook removal, 3 message removal
    } cases[] = {{"encoder stop", 0}, {"encoder delete", 1}, {"hook", 2}, {"message", 3}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Blocker b;
        ZEV_V_HANDLE cap = InputCapture(64, 48, 15);
        ZEV_V_HANDLE enc = nullptr;
        ASSERT_EQ(ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_SetPktCallBack(enc, BlockingPacket, b.User(), nullptr), ZEV_V_OK);
        std::function<void()> trigger = [cap] { Feed(cap); };
        std::function<void()> remove;
        if (c.kind <= 1) {
            ASSERT_EQ(ZEV_V_Capture_Connect(cap, enc), ZEV_V_OK);
            ASSERT_EQ(ZEV_V_Encoder_Start(enc), ZEV_V_OK);
            remove = [enc, &c] {
                EXPECT_EQ(c.kind == 0 ? ZEV_V_Encoder_Stop(enc) : ZEV_V_Encoder_Delete(enc),
                          ZEV_V_OK);
            };
        } else if (c.kind == 2) {
            ASSERT_EQ(ZEV_V_DFX_SetHookCallback(cap, BlockingHook, b.User(),
                                                ZEV_V_HOOK_CAPTURE_OUTPUT, nullptr),
                      ZEV_V_OK);
            remove = [cap] {
                EXPECT_EQ(
                    ZEV_V_DFX_SetHookCallback(cap, nullptr, 0, ZEV_V_HOOK_CAPTURE_OUTPUT, nullptr),
                    ZEV_V_OK);
            };
        } else {
            ASSERT_EQ(ZEV_V_Engine_SetMsgCallback(b.User(), 409, nullptr, BlockingMessage),
                      ZEV_V_OK);
            trigger = [] {
                uint32_t v = 1;
                ZevVideoSim_InjectMessage(409, nullptr, &v, 4);
            };
            remove = [&b] {
                EXPECT_EQ(ZEV_V_Engine_SetMsgCallback(b.User(), 409, nullptr, nullptr), ZEV_V_OK);
            };
        }
        EXPECT_TRUE(b.RemovalWaits(trigger, remove));
        // After the removal nothing of it runs again.
        b.entered = false;
        trigger();
        EXPECT_FALSE(b.entered);
        ASSERT_EQ(ZEV_V_Capture_Delete(cap), ZEV_V_OK);
    }
}

// Reads windows and statistics and flips renders and hooks while pictures and packets flow.
TEST_F(ThreadsTest, CaptureCallbacksDecoderInputAndWindowReadsAtOnce)
{
    ZEV_V_CAMERA_INFO cam;
    ASSERT_EQ(ZEV_V_Engine_EnumCamera(0, &cam), ZEV_V_OK);
    ZEV_V_HANDLE cap = nullptr;
    ASSERT_EQ(ZEV_V_Capture_Create(&cap, &cam, ZEV_V_CAMERA1_SURFACETEXTURE), ZEV_V_OK);
    ZEV_V_CAPTURE_PARAMS cp{320, 240, 60, 0, 0};
    ASSERT_EQ(ZEV_V_Capture_SetParams(cap, &cp), ZEV_V_OK);
    Link a, b;
    ASSERT_NO_FATAL_FAILURE(a.Open(0xA1, 400, 320, 240));
    ASSERT_NO_FATAL_FAILURE(b.Open(0xB2, 300, 160, 120));
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, a.enc), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, b.enc), ZEV_V_OK);
    MsgLog msgs;
    ASSERT_EQ(msgs.Register(ZEV_V_MSG_BITRATE_REPORT, nullptr), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Capture_Start(cap), ZEV_V_OK);

    std::atomic<bool> stop{false};
    std::thread input([&] {
        // Garbage and feedback into the decoders beside the encoders' own packets.
        const uint8_t junk[] = {0x40, 0x60, 0x12, 0x34, 0, 0, 0, 1, 0, 0, 0, 0xA1, 1, 2, 3};
        const uint8_t pli[] = {0x81, 206, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0xA1};
        while (!stop) {
            ZEV_V_Decoder_InputPacket(a.dec, junk, sizeof(junk), 0);
            ZEV_V_Decoder_InputPacket(a.rtcpDec, pli, sizeof(pli), 1);
            ZEV_V_Decoder_InputPacket(b.dec, junk, 5, 1);
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        std::vector<uint8_t> pic(320 * 240 * 3 / 2);
        while (!stop) {
            ZEV_VIDEO_SIM_WINDOW w;
            ZevVideoSim_GetWindow(a.window, &w, pic.data(), pic.size());
            ZEV_V_DECODER_RECV_STAT rs;
            ZEV_V_Decoder_GetRecvStatistics(b.dec, &rs);
            ZEV_V_ENCODER_STAT es;
            ZEV_V_Encoder_GetStatistics(a.enc, &es);
            ZEV_V_DECODER_SEND_STAT ss;
            ZEV_V_Decoder_GetSendStatistics(a.rtcpDec, &ss);
            std::this_thread::yield();
        }
    });
    std::thread flipper([&] {
        auto hook = [](uint64_t, uint32_t, const ZEV_V_HOOK_FRAME *f) {
            volatile uint8_t first = f->pucData[0];
            (void)first;
        };
        while (!stop) {
            ZEV_V_Render_Stop(b.render);
            ZEV_V_Render_Start(b.render);
            ZEV_V_DFX_SetHookCallback(b.dec, hook, 0, ZEV_V_HOOK_DECODER_OUTPUT, hook);
            ZEV_V_DFX_SetHookCallback(cap, hook, 0, ZEV_V_HOOK_CAPTURE_OUTPUT, hook);
            ZEV_V_DFX_SetHookCallback(b.dec, nullptr, 0, ZEV_V_HOOK_DECODER_OUTPUT, nullptr);
            ZEV_V_Encoder_ForceKeyFrame(b.enc);
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(ZevVideoSim_WaitWindowFrames(a.window, 90, 20000), ZEV_V_OK);
    EXPECT_TRUE(msgs.WaitCount(ZEV_V_MSG_BITRATE_REPORT, 2, 5000));
    stop = true;
    input.join();
    reader.join();
    flipper.join();
    ZEV_VIDEO_SIM_WINDOW w;
    ASSERT_EQ(ZevVideoSim_GetWindow(a.window, &w, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(w.uiCrcFailures, 0u);
    ZEV_V_DECODER_SEND_STAT ss;
    ASSERT_EQ(ZEV_V_Decoder_GetSendStatistics(a.rtcpDec, &ss), ZEV_V_OK);
    EXPECT_GT(ss.uiKeyRequests, 0u);
    EXPECT_GT(ss.uiReports, 0u) << "receiver reports of the feedback encoder";
    // Exit stops the running capture and releases everything with callbacks in flight.
    ZEV_V_Engine_Exit();
}

}  // namespace
}  // namespace zvtest
