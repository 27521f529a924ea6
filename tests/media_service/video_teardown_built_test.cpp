// How video work ends: a stream closed on one host thread while another changes its camera,
// windows, up streams and bandwidth, two threads opening one stream at once, and MEDIA_Uninit
// with a stream still open.
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include <thread>

#include "MediaPost.h"
#include "api_call_legs.h"
#include "media_log_capture.h"
#include "process_counts.h"

namespace {

using apicall::ApiVideoTest;

// A call of the host that posts to the video thread (0 when done), made again while the video
// queue refuses it: the queue admits requests up to a budget and refuses the rest with a line
// saying so (MediaPost.h), so what a user interface queued in a loop may leave no room for the
// next request until the video thread has run it. Any other refusal fails.
bool AdmittedOnceTheQueueHasRoom(const std::function<int()> &call)
{
    mediatest::LogCapture log;
    bool queueFull = true;
    const bool done = nuvtest::Eventually([&] {
        log.Clear();
        if (call() == 0) {
            return true;
        }
        queueFull = !log.With("video queue full").empty();
        return !queueFull;
    });
    EXPECT_TRUE(queueFull) << log.Dump();
    return done && queueFull;
}

// A user interface thread changes the camera, the window layout, the up streams and the
// bandwidth in a loop while a signalling thread closes the stream after 20 to 100 ms: whatever
// of that work is queued to the video thread when the close comes runs before the stream goes
// or finds it gone. The sanitizers report any use of a freed stream. On a slow machine the
// video thread may still run one round's requests when the next round opens its stream.
TEST_F(ApiVideoTest, AStreamClosedWhileAnotherThreadChangesIt)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    void *window2 = ZevVideoSim_CreateWindow(640, 360);
    ASSERT_NE(window2, nullptr);
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
        tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(farPort_, kFirstSsrc);
        ASSERT_TRUE(AdmittedOnceTheQueueHasRoom([&] { return MEDIA_OpenStream(id, &stream); }));
        tagMEDIA_S_UP_STREAM_INFO first;
        memset(&first, 0, sizeof(first));
        first.ulNum = 1;
        first.astRow[0] = {kFirstSsrc, 360, 640, 800, 0};
        tagMEDIA_S_SVC_STREAM watch = {0, MEDIA_CHANNEL_VIDEO, &first};
        ASSERT_TRUE(AdmittedOnceTheQueueHasRoom([&] { return MEDIA_UpdateStream(id, &watch); }));
        std::atomic<bool> closed{false};
        std::thread ui([&] {
            for (uint32_t n = 0; !closed.load(); ++n) {
                (void)Camera(id, static_cast<int32_t>(n % 2), n % 2 == 0 ? window_ : window2);
                tagMEDIA_S_DOWN_STREAM_INFO windows = videostream::Windows(window2, 0x5000 + n % 4);
                tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
                (void)MEDIA_UpdateStream(id, &down);
                tagMEDIA_S_UP_STREAM_INFO watch;
                memset(&watch, 0, sizeof(watch));
                watch.ulNum = 1;
                watch.astRow[0] = {kFirstSsrc + n % 2, 360, 640,
                                   static_cast<uint16_t>(400 + 100 * (n % 4)), 0};
                tagMEDIA_S_SVC_STREAM up = {0, MEDIA_CHANNEL_VIDEO, &watch};
                (void)MEDIA_UpdateStream(id, &up);
                tagMEDIA_S_TMMBR_REQ cap;
                memset(&cap, 0, sizeof(cap));
                cap.uiBandwidth = 300 + 100 * (n % 5);
                (void)MEDIA_RecvTmmbr(id, 0, &cap);
                // Paced as a user interface is (not a synchronisation): the video thread keeps
                // up with a few camera changes in 20 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 81));
        EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
        closed = true;
        ui.join();
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
    ZevVideoSim_DestroyWindow(window2);
}

// Reads what reached the socket until nothing more comes within a short wait; the count.
size_t Drain(int fd, int waitMs)
{
    size_t n = 0;
    uint8_t buf[2048];
    while (nuvtest::Eventually([&] { return recv(fd, buf, sizeof(buf), MSG_DONTWAIT) >= 0; },
                               waitMs)) {
        ++n;
    }
    return n;
}

// Two host threads open one session's stream at the same moment, 40 times: the second open is
// an open of the stream the first made (0, and no second stream behind it); one close and the
// deletion then leave none of the streams' threads, and nothing reaches the far end in the
// second after.
TEST_F(ApiVideoTest, TwoThreadsOpeningOneStreamOpenOne)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    std::vector<std::string> before = proccount::ThreadNames();
    std::sort(before.begin(), before.end());
    const tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(farPort_, kFirstSsrc);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
        apicall::StartLine line;
        int second = -100;
        std::thread t([&] {
            line.Arrive();
            second = MEDIA_OpenStream(id, &stream);
        });
        line.Arrive();
        EXPECT_EQ(MEDIA_OpenStream(id, &stream), 0);
        t.join();
        EXPECT_EQ(second, 0);
        EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
    std::vector<std::string> after;
    EXPECT_TRUE(nuvtest::Eventually(
        [&] {
            after = proccount::ThreadNames();
            std::sort(after.begin(), after.end());
            return after == before;
        },
        3000))
        << "threads left: " << after.size() - before.size();
    (void)Drain(sink_, 100);
    EXPECT_EQ(Drain(sink_, 1000), 0u) << "the far end still receives after the close";
}

// The video thread's requests that ran while a close waited for it: the handlers it entered
// (the capture gets every function trace; a handler's calls of others are not requests) on the
// thread that ran the close's own handler, from `posted` (the closing thread's last line before
// its post) to that handler's entry. -1 when a line is missing.
long RunAhead(const std::vector<mediatest::LogLine> &lines, const std::string &posted,
              const std::string &handler)
{
    auto from = std::find_if(lines.begin(), lines.end(), [&](const mediatest::LogLine &l) {
        return l.text.find(posted) != std::string::npos;
    });
    auto to = std::find_if(from, lines.end(), [&](const mediatest::LogLine &l) {
        return l.text.find("]Enter " + handler) != std::string::npos;
    });
    if (from == lines.end() || to == lines.end()) {
        return -1;
    }
    // "[time][T:<thread>][function:line]Enter function", "...]Leave function"
    auto thread = [](const std::string &text) {
        const size_t at = text.find("[T:");
        return at == std::string::npos ? std::string() : text.substr(at, text.find(']', at) - at);
    };
    const std::string videoThread = thread(to->text);
    long ran = 0;
    int depth = 0;
    for (auto it = from; it != to; ++it) {
        if (thread(it->text) != videoThread) {
            continue;
        }
        if (it->text.find("]Enter vid") != std::string::npos) {
            ran += depth == 0 ? 1 : 0;
            ++depth;
        } else if (it->text.find("]Leave vid") != std::string::npos) {
            depth = std::max(depth - 1, 0);
        }
    }
    return ran;
}

// Three host threads flood one session's stream with camera changes, window tables and
// bandwidth caps while a fourth closes and reopens it. A close is always admitted and waits
// behind at most the requests the video queue's budget admits, never for room in the queue:
// each of its two waits (the stream's close, then its release) sees the video thread run no
// more requests than the budget holds of the smallest (no block). How long those take is
// the machine's: here a few hundred ms, seconds on a loaded one, so the time is bounded only by
// the layer's close bound (no "wait for close timeout"). A request refused for a full queue
// says so.
TEST_F(ApiVideoTest, ACloseBehindAFloodOfRequestsStaysBounded)
{
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    void *window2 = ZevVideoSim_CreateWindow(640, 360);
    ASSERT_NE(window2, nullptr);
    mediatest::LogCapture log;
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
    ASSERT_NO_FATAL_FAILURE(OpenStream(id, 0));
    std::atomic<bool> stop{false};
    std::vector<std::thread> flood;
    flood.emplace_back([&] {
        for (uint32_t n = 0; !stop.load(); ++n) {
            (void)Camera(id, static_cast<int32_t>(n % 2), n % 2 == 0 ? window_ : window2);
        }
    });
    flood.emplace_back([&] {
        for (uint32_t n = 0; !stop.load(); ++n) {
            tagMEDIA_S_DOWN_STREAM_INFO windows = videostream::Windows(window2, 0x5000 + n % 4);
            tagMEDIA_S_SVC_STREAM down = {1, MEDIA_CHANNEL_VIDEO, &windows};
            (void)MEDIA_UpdateStream(id, &down);
        }
    });
    flood.emplace_back([&] {
        for (uint32_t n = 0; !stop.load(); ++n) {
            tagMEDIA_S_TMMBR_REQ cap;
            memset(&cap, 0, sizeof(cap));
            cap.uiBandwidth = 300 + 100 * (n % 5);
            (void)MEDIA_RecvTmmbr(id, 0, &cap);
        }
    });
    // What the budget holds of the smallest request (no block), and the one the thread may have
    // taken from the queue, its room given back, as the close was posted.
    const long ahead =
        MediaPostBudget::kPostedBytes / MediaPostBudget::Cost(MediaPostBudget::DataLen(0)) + 1;
    const tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(farPort_, kFirstSsrc);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const size_t before = log.Size();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
        const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
        const std::vector<mediatest::LogLine> lines = log.Since(before);
        const long closeAhead = RunAhead(lines, "enter m_pMediaVideoMutex!", "vidCloseStream");
        const long releaseAhead = RunAhead(lines, "Try to close video handle", "vidCloseHandle");
        EXPECT_GE(closeAhead, 0);
        EXPECT_LE(closeAhead, ahead)
            << "the close took " << ms << " ms, its release waited behind " << releaseAhead;
        EXPECT_GE(releaseAhead, 0);
        EXPECT_LE(releaseAhead, ahead)
            << "the close took " << ms << " ms, the stream's close waited behind " << closeAhead;
        // A reopen the full queue refuses is answered -1 with its line.
        (void)MEDIA_OpenStream(id, &stream);
    }
    stop = true;
    for (std::thread &t : flood) {
        t.join();
    }
    EXPECT_TRUE(log.With("wait for close timeout").empty());
    const size_t refusedOpens = log.With("Open video failed").size();
    EXPECT_GE(log.With("queue full").size(), refusedOpens) << "a refusal without its reason";
    EXPECT_FALSE(log.With("video queue full").empty()) << "the flood never filled the queue";
    EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    ZevVideoSim_DestroyWindow(window2);
}

// MEDIA_Uninit with a camera stream open and sending, with and without SRTP: the stop closes
// it, and afterwards the process holds the threads, descriptors and sockets it had before
// MEDIA_Init and nothing more reaches the far end.
TEST_F(ApiVideoTest, TheStopEndsAnOpenStream)
{
    ASSERT_NO_FATAL_FAILURE(VideoEnds());
    for (uint32_t srtp : {0u, 1u}) {
        SCOPED_TRACE(srtp);
        ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        const proccount::Counts before = proccount::CountNow();
        ASSERT_NO_FATAL_FAILURE(StartLayer());
        ASSERT_NO_FATAL_FAILURE(VideoRange());
        uint32_t id = 0;
        ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
        if (srtp != 0) {
            _MEDIA_CRYPTO_PARAMS crypto;
            memset(&crypto, 0, sizeof(crypto));
            crypto.enCryptoType = 2;
            crypto.uiCryptoSuite = 1;
            crypto.uiKeyLen = 30;
            memset(crypto.aucKey, 0x3C, crypto.uiKeyLen);
            ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_BOTH, 0, &crypto), 0);
        }
        ASSERT_NO_FATAL_FAILURE(OpenStream(id, srtp));
        ASSERT_TRUE(SinkReceives());

        ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        EXPECT_EQ(proccount::CountNow(), before);
        (void)Drain(sink_, 100);
        // The stream's RTCP went once a second: a second and a half without a datagram.
        EXPECT_EQ(Drain(sink_, 1500), 0u) << "the far end still receives after the stop";
        ASSERT_NO_FATAL_FAILURE(StartLayer());
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }
}

}  // namespace
