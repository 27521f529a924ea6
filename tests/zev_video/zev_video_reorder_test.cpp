// Packets out of order: the decoder takes them in sequence within its reorder window, so a frame
// whose packets overtook each other is shown, and only a packet that never came counts as lost.

#include "zv_test.h"

#include <atomic>
#include <map>
#include <random>
#include <thread>

namespace zvtest {
namespace {

class ReorderTest : public EngineTest {};

// A path of the test's own between the encoder and the decoder: each packet is delayed by up to
// `jitterMs` (uniformly), so that packets overtake each other; none is lost.
class JitterPath {
public:
    JitterPath(ZEV_V_HANDLE dec, int jitterMs)
        : dec_(dec),
          rng_(static_cast<uint32_t>(jitterMs)),
          delay_(0, jitterMs),
          thread_([this] { Run(); })
    {
    }
    ~JitterPath() { Stop(); }
    void Push(const Packet &p)
    {
        std::lock_guard<std::mutex> lock(mu_);
        queue_.emplace(Clock::now() + std::chrono::milliseconds(delay_(rng_)), p);
        cv_.notify_all();
    }
    // Waits, at most `ms`, until every packet pushed has reached the decoder.
    bool Drain(int ms)
    {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return queue_.empty(); });
    }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mu_);
        while (!stop_) {
            if (queue_.empty()) {
                cv_.wait(lock);
                continue;
            }
            if (Clock::now() < queue_.begin()->first) {
                cv_.wait_until(lock, queue_.begin()->first);
                continue;
            }
            const Packet p = queue_.begin()->second;
            queue_.erase(queue_.begin());
            lock.unlock();
            ZEV_V_Decoder_InputPacket(dec_, p.data.data(), static_cast<uint32_t>(p.data.size()),
                                      p.rtcp ? 1 : 0);
            lock.lock();
            cv_.notify_all();
        }
    }

    ZEV_V_HANDLE dec_;
    std::mt19937 rng_;
    std::uniform_int_distribution<int> delay_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::multimap<Clock::time_point, Packet> queue_;
    bool stop_ = false;
    std::thread thread_;
};

// The packets of ten frames handed to the decoder with each group of four after the first
// packet reversed: every frame is shown, in order, and nothing counts as lost.
TEST_F(ReorderTest, PacketsOutOfOrderAreTakenInSequence)
{
    const uint32_t kSsrc = 0xCAFE0010;
    ZEV_V_HANDLE cap = InputCapture(640, 360, 15);
    Link link;
    ASSERT_NO_FATAL_FAILURE(link.Open(kSsrc, 1000, 640, 360));
    link.drop = [](const Packet &p) { return !p.rtcp; };  // kept to be handed over below
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
    for (int k = 0; k < 10; k++) {
        ASSERT_EQ(Feed(cap), ZEV_V_OK);
    }
    std::vector<std::vector<uint8_t>> rtp;
    for (const Packet &p : link.Sent()) {
        if (!p.rtcp) {
            rtp.push_back(p.data);
        }
    }
    ASSERT_GT(rtp.size(), 20u);
    for (size_t at = 1; at + 4 <= rtp.size(); at += 4) {
        std::reverse(rtp.begin() + static_cast<long>(at), rtp.begin() + static_cast<long>(at + 4));
    }
    for (const std::vector<uint8_t> &p : rtp) {
        ASSERT_EQ(ZEV_V_Decoder_InputPacket(link.dec, p.data(), static_cast<uint32_t>(p.size()), 0),
                  ZEV_V_OK);
    }
    ZEV_VIDEO_SIM_WINDOW win;
    ASSERT_EQ(ZevVideoSim_GetWindow(link.window, &win, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(win.uiFrames, 10u);
    EXPECT_EQ(win.uiLastFrameNumber, 9u);
    EXPECT_EQ(win.uiCrcFailures, 0u);
    ZEV_VIDEO_SIM_DECODER dec;
    ASSERT_EQ(ZevVideoSim_GetDecoder(link.dec, &dec), ZEV_V_OK);
    EXPECT_EQ(dec.uiLostPackets, 0u);
    EXPECT_EQ(dec.uiDroppedFrames, 0u);
    EXPECT_EQ(dec.uiRtpPackets, rtp.size());
}

// The number of the first picture the decoder gave, through its output hook.
struct FirstShown {
    std::atomic<int64_t> number{-1};
    static void Hook(uint64_t user, uint32_t, const ZEV_V_HOOK_FRAME *f)
    {
        auto *self = reinterpret_cast<FirstShown *>(static_cast<uintptr_t>(user));
        int64_t none = -1;
        if (f->uiLength >= 4) {
            self->number.compare_exchange_strong(none, Le32(f->pucData));
        }
    }
    uint64_t User() { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)); }
};

// 15 pictures a second through a path of 60 and of 150 ms of uniform jitter: from the first
// picture shown on (a stream whose first packet was overtaken starts with a key frame asked for),
// the window shows within 20 % of the pictures sent, and no packet counts as lost. Real time: a
// second and a half per jitter.
TEST_F(ReorderTest, PicturesShowUnderMobileJitter)
{
    for (int jitter : {60, 150}) {
        SCOPED_TRACE("jitter " + std::to_string(jitter) + " ms");
        ZEV_V_HANDLE cap = InputCapture(640, 360, 15);
        Link link;
        ASSERT_NO_FATAL_FAILURE(
            link.Open(0xCAFE0020 + static_cast<uint32_t>(jitter), 1000, 640, 360));
        FirstShown first;
        ASSERT_EQ(ZEV_V_DFX_SetHookCallback(link.dec, FirstShown::Hook, first.User(),
                                            ZEV_V_HOOK_DECODER_OUTPUT, FirstShown::Hook),
                  ZEV_V_OK);
        JitterPath path(link.dec, jitter);
        link.drop = [&](const Packet &p) {
            path.Push(p);
            return true;
        };
        ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
        const int kPictures = 22;
        Clock::time_point next = Clock::now();
        for (int k = 0; k < kPictures; k++) {
            ASSERT_EQ(Feed(cap), ZEV_V_OK);
            next += std::chrono::milliseconds(1000 / 15);
            std::this_thread::sleep_until(next);  // the capture's pace
        }
        ASSERT_EQ(ZEV_V_Encoder_Stop(link.enc), ZEV_V_OK);
        ASSERT_TRUE(path.Drain(2000));
        ASSERT_EQ(
            ZEV_V_DFX_SetHookCallback(link.dec, nullptr, 0, ZEV_V_HOOK_DECODER_OUTPUT, nullptr),
            ZEV_V_OK);
        path.Stop();  // the last packet's input has returned
        ZEV_VIDEO_SIM_WINDOW win;
        ASSERT_EQ(ZevVideoSim_GetWindow(link.window, &win, nullptr, 0), ZEV_V_OK);
        ASSERT_GE(first.number.load(), 0) << "no picture shown";
        const int64_t sent = kPictures - first.number.load();
        printf("jitter %d ms: %u of the %lld pictures sent from the first shown on\n", jitter,
               win.uiFrames, static_cast<long long>(sent));
        EXPECT_GE(win.uiFrames * 10, sent * 8);
        EXPECT_EQ(win.uiCrcFailures, 0u);
        ZEV_VIDEO_SIM_DECODER dec;
        ASSERT_EQ(ZevVideoSim_GetDecoder(link.dec, &dec), ZEV_V_OK);
        EXPECT_EQ(dec.uiLostPackets, 0u);
    }
}

}  // namespace
}  // namespace zvtest
