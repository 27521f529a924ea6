// The command queue: posts racing the worker's start, a full queue, a stop in the middle of a
// command, shares of two owners, and posts without a worker. Payloads that are refused or left
// behind must be released (LeakSanitizer watches).

#include "sv_test.h"
#include "video_queue.h"

namespace {

using Clock = std::chrono::steady_clock;

// A gate that deal callbacks wait at until the test opens it (at most 10 s).
class Latch {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(mu_);
        open_ = true;
        cv_.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
};

// What the worker handed to the deal callback.
struct Dealt {
    uint32_t type;
    void *hMmv;
    uint32_t seq;
    std::thread::id thread;
};

struct Recorder {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Dealt> dealt;
    Latch *hold = nullptr;  // the first message waits here
    bool entered = false;
    uint32_t detachCalls = 0;
    std::thread::id detachThread;

    bool WaitDealt(size_t n)
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return dealt.size() >= n; });
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return entered; });
    }
};

Recorder *g_rec = nullptr;

void Deal(tagVIDEOQUEUEMSG *msg)
{
    Latch *hold = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_rec->mu);
        hold = g_rec->entered ? nullptr : g_rec->hold;
        g_rec->entered = true;
        g_rec->cv.notify_all();
    }
    if (hold != nullptr) {
        hold->Wait();
    }
    uint32_t seq = msg->pParam != nullptr ? *static_cast<uint32_t *>(msg->pParam) : 0;
    // The payload is left for the worker to release.
    std::lock_guard<std::mutex> lock(g_rec->mu);
    g_rec->dealt.push_back({msg->uiMsgType, msg->hMMV, seq, std::this_thread::get_id()});
    g_rec->cv.notify_all();
}

void Detach()
{
    std::lock_guard<std::mutex> lock(g_rec->mu);
    g_rec->detachCalls++;
    g_rec->detachThread = std::this_thread::get_id();
}

tagVIDEOQUEUEMSG Msg(uint32_t type, uint32_t seq)
{
    auto *payload = static_cast<uint32_t *>(OSAK_MemMallocD(sizeof(uint32_t), __LINE__, __FILE__));
    *payload = seq;
    return {type, reinterpret_cast<void *>(static_cast<uintptr_t>(0x1000 + seq)), payload};
}

uint32_t Post(uint32_t type, uint32_t seq)
{
    tagVIDEOQUEUEMSG msg = Msg(type, seq);
    return VideoQueueSendMsgToDeal(&msg, sizeof(msg));
}

class VideoQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rec = &rec_;
        VideoQueueSetCallBack(Deal, VideoNotifySVCThreadExit);
        MMVSetDetachThreadCallback(Detach);
    }
    // Starts the queue with a first command held in the deal callback and `pending` more
    // queued behind it.
    void StartHeld(Latch *hold, uint32_t type, uint32_t pending)
    {
        rec_.hold = hold;
        ASSERT_EQ(VideoQueueInit(), 0u);
        ASSERT_EQ(Post(type, 0), 0u);
        ASSERT_TRUE(rec_.WaitEntered());
        for (uint32_t i = 1; i <= pending; i++) {
            ASSERT_EQ(Post(type, i), 0u) << i;
        }
    }
    void TearDown() override
    {
        VideoQueueStopAll();
        MMVSetDetachThreadCallback(nullptr);
        VideoQueueSetCallBack(nullptr, nullptr);
        g_rec = nullptr;
    }
    Recorder rec_;
};

TEST_F(VideoQueueTest, PostRightAfterInitWaitsForTheWorker)
{
    ASSERT_EQ(VideoQueueInit(), 0u);
    EXPECT_EQ(Post(VIDEO_QUEUE_MSG_SVC_UP_STREAM, 1), 0u);
    EXPECT_EQ(VideoQueueIsRunning(), 1u);
    ASSERT_TRUE(rec_.WaitDealt(1));
    EXPECT_EQ(rec_.dealt[0].type, VIDEO_QUEUE_MSG_SVC_UP_STREAM);
    EXPECT_EQ(rec_.dealt[0].hMmv, reinterpret_cast<void *>(0x1001));
    EXPECT_EQ(rec_.dealt[0].seq, 1u);
    EXPECT_NE(rec_.dealt[0].thread, std::this_thread::get_id());
    VideoQueueThreadStop();
    EXPECT_EQ(VideoQueueIsRunning(), 0u);
    EXPECT_EQ(rec_.detachCalls, 1u);
    EXPECT_EQ(rec_.detachThread, rec_.dealt[0].thread);
}

TEST_F(VideoQueueTest, TwentyPendingThenRefused)
{
    Latch hold;
    ASSERT_NO_FATAL_FAILURE(StartHeld(&hold, VIDEO_QUEUE_MSG_SVC_BITRATE, 20));
    svtest::VideoLogCapture logs;
    tagVIDEOQUEUEMSG refused = Msg(VIDEO_QUEUE_MSG_SVC_DOWN_TMMBR, 21);
    EXPECT_EQ(VideoQueueSendMsgToDeal(&refused, sizeof(refused)), 1u);
    // The refused command's payload went with it.
    EXPECT_EQ(refused.pParam, nullptr);
    EXPECT_EQ(logs.Count("Write que Error![0x20050065]"), 1u) << logs.Dump();

    hold.Open();
    ASSERT_TRUE(rec_.WaitDealt(21));
    for (uint32_t i = 0; i <= 20; i++) {
        EXPECT_EQ(rec_.dealt[i].seq, i);
    }
}

TEST_F(VideoQueueTest, StopDuringACommandLetsItFinish)
{
    Latch hold;
    ASSERT_NO_FATAL_FAILURE(StartHeld(&hold, VIDEO_QUEUE_MSG_SVC_UP_STREAM, 5));
    std::thread stopper([] { VideoQueueThreadStop(); });
    // The stop has begun once the queue no longer accepts commands.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (VideoQueueIsRunning() != 0 && Clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(VideoQueueIsRunning(), 0u);
    EXPECT_EQ(Post(VIDEO_QUEUE_MSG_SVC_UP_STREAM, 99), 1u);
    hold.Open();
    stopper.join();

    // Only the command in hand ran; the five behind it were released unhandled.
    std::lock_guard<std::mutex> lock(rec_.mu);
    ASSERT_EQ(rec_.dealt.size(), 1u);
    EXPECT_EQ(rec_.dealt[0].seq, 0u);
    EXPECT_EQ(rec_.detachCalls, 1u);
    EXPECT_EQ(rec_.detachThread, rec_.dealt[0].thread);
    EXPECT_EQ(g_stVideoQueueCB.pucRecvBuf, nullptr);
}

TEST_F(VideoQueueTest, TwoOwnersShareOneWorker)
{
    ASSERT_EQ(VideoQueueInit(), 0u);
    uint32_t id = g_stVideoQueueCB.uiQueueId;
    pthread_t worker = g_stVideoQueueCB.hThread;
    ASSERT_EQ(VideoQueueInit(), 0u);
    EXPECT_EQ(g_stVideoQueueCB.uiQueueId, id);
    EXPECT_TRUE(pthread_equal(g_stVideoQueueCB.hThread, worker));

    // The first owner's stop keeps the worker for the second.
    VideoQueueThreadStop();
    EXPECT_EQ(Post(VIDEO_QUEUE_MSG_SVC_BITRATE, 1), 0u);
    ASSERT_TRUE(rec_.WaitDealt(1));
    EXPECT_EQ(rec_.detachCalls, 0u);
    VideoQueueThreadStop();
    EXPECT_EQ(VideoQueueIsRunning(), 0u);
    EXPECT_EQ(rec_.detachCalls, 1u);

    // A later start makes a new queue; the stop took the deal callback away, so a stream open
    // sets it again.
    ASSERT_EQ(VideoQueueInit(), 0u);
    EXPECT_NE(g_stVideoQueueCB.uiQueueId, id);
    VideoQueueSetCallBack(Deal, VideoNotifySVCThreadExit);
    EXPECT_EQ(Post(VIDEO_QUEUE_MSG_SVC_BITRATE, 2), 0u);
    ASSERT_TRUE(rec_.WaitDealt(2));
    VideoQueueThreadStop();
}

TEST_F(VideoQueueTest, PostWithoutWorkerFailsAtOnce)
{
    svtest::VideoLogCapture logs;
    EXPECT_EQ(Post(VIDEO_QUEUE_MSG_SVC_UP_STREAM, 1), 1u);
    ASSERT_EQ(VideoQueueInit(), 0u);
    tagVIDEOQUEUEMSG msg = Msg(VIDEO_QUEUE_MSG_SVC_UP_STREAM, 2);
    EXPECT_EQ(VideoQueueSendMsgToDeal(&msg, sizeof(msg) - 1), 1u);
    EXPECT_EQ(msg.pParam, nullptr);
    EXPECT_EQ(VideoQueueSendMsgToDeal(nullptr, sizeof(msg)), 1u);
    VideoQueueThreadStop();
    // Stopping what is already stopped does nothing.
    VideoQueueThreadStop();
    EXPECT_EQ(Post(VIDEO_QUEUE_MSG_SVC_UP_STREAM, 3), 1u);
    EXPECT_TRUE(rec_.dealt.empty());
    EXPECT_EQ(logs.Count("Write que Error!"), 4u) << logs.Dump();
}

TEST_F(VideoQueueTest, ServiceExitStopsTheWorkerBeforeItsLocksGo)
{
    tagMMVINITPARAMS params{};
    char path[256] = "";
    params.pszLogPath = path;
    ASSERT_EQ(MMVInit(&params), 0u);
    ASSERT_EQ(VideoQueueInit(), 0u);
    ASSERT_EQ(VideoQueueInit(), 0u);
    EXPECT_EQ(Post(VIDEO_QUEUE_MSG_SVC_BITRATE, 1), 0u);
    ASSERT_TRUE(rec_.WaitDealt(1));
    // Both shares still held: the exit stops the worker all the same.
    EXPECT_EQ(MMVExit(), 0u);
    EXPECT_EQ(VideoQueueIsRunning(), 0u);
    EXPECT_EQ(rec_.detachCalls, 1u);
    EXPECT_EQ(g_hSvcHanderLock, nullptr);
}

}  // namespace
