// Recording on a call from two host threads at once while the call's events reach the service
// (run under ThreadSanitizer by scripts/test --tsan): one thread starts and stops the session's
// recording, the other stops it and closes a medium of the session, as the host's close does.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "MediaRequestAudio.h"
#include "service_call_fixture.h"

namespace {

std::atomic<uint32_t> g_recordThreadsEvents{0};

void RecordThreadsNotify(tagMediaserviceNtfStruct *)
{
    ++g_recordThreadsEvents;
}

class ServiceRecordThreadsTest : public svccall::ServiceCallTest {};

TEST_F(ServiceRecordThreadsTest, StartsStopsAndClosesOnTwoThreadsWhileEventsDispatch)
{
    g_recordThreadsEvents = 0;
    Svc()->SetNotifyCallback(&RecordThreadsNotify);
    nuvtest::ScratchDir dir;
    tagMEDIA_CHAN_PARAMS chan;
    const uint32_t id = AudioCall(&chan);
    std::atomic<bool> go{false};
    std::atomic<int> done{0}, unposted{0}, other{0};
    // 9 is a request the full bus queue did not take; anything else but 0 is a fault.
    auto Count = [&](int result) { (result == 0 ? done : result == 9 ? unposted : other) += 1; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    // Paced (not synchronised): a few hundred requests, which the audio thread keeps up with.
    auto running = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::chrono::steady_clock::now() < end;
    };

    std::thread recorder([&] {
        pthread_setname_np(pthread_self(), "host_record");
        while (!go) {
            std::this_thread::yield();
        }
        while (running()) {
            CStartRecord start;
            start.m_uiSessionId = id;
            start.m_usRecordType = 3;
            start.m_strFileName = dir / "threads.wav";
            start.m_strCodecName = "L16";
            start.m_uiSampleFreq = 16000;
            Count(Svc()->StartRecord(&start));
            CStopRecord stop;
            stop.m_uiSessionId = id;
            Count(Svc()->StopRecord(&stop));
        }
    });
    std::thread closer([&] {
        pthread_setname_np(pthread_self(), "host_close");
        while (!go) {
            std::this_thread::yield();
        }
        while (running()) {
            // The session logs the medium as unsupported and answers 0, after the stop.
            Count(Svc()->CloseChannel(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_RECV));
            CStopRecord stop;
            stop.m_uiSessionId = id;
            Count(Svc()->StopRecord(&stop));
        }
    });
    // Recorded once before: every stop has the stored type to follow.
    CStartRecord first;
    first.m_uiSessionId = id;
    first.m_usRecordType = 3;
    first.m_strFileName = dir / "first.wav";
    EXPECT_EQ(Svc()->StartRecord(&first), 0);
    go = true;
    recorder.join();
    closer.join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_GT(done.load(), unposted.load());
    EXPECT_EQ(Session(id)->m_uiRecordType, 3u);
    EXPECT_GT(g_recordThreadsEvents.load(), 0u);

    // The last stop reaches the engine before the channel goes. On a loaded machine the audio
    // thread may still be working through the flood and its queue full: a stop the queue
    // refuses (9) was not posted, and goes again once the thread has made room, bounded.
    CStopRecord stop;
    stop.m_uiSessionId = id;
    int last = -1;
    EXPECT_TRUE(nuvtest::Eventually([&] { return (last = Svc()->StopRecord(&stop)) != 9; }));
    EXPECT_EQ(last, 0);
    EXPECT_EQ(Svc()->CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    Svc()->SetNotifyCallback(nullptr);
}

}  // namespace
