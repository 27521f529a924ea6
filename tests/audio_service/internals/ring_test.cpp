// The engine error ring: the line of a failed engine call, the slots it goes to, its delivery
// as channel events 37, and writers on several threads and the engine's thread.
#include <atomic>
#include <regex>
#include <thread>

#include "audio_test_util.h"
#include "mma_error_ring.h"
#include "mma_instance.h"
#include "mma_settings.h"
#include "zev_audio_sim.h"

namespace audiotest {
namespace {

// Makes `code` this thread's last engine error, as a failed engine call does.
void EngineFails(int32_t code)
{
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_SetOpenSLESMode", code), 0);
    ASSERT_EQ(ZEV_SetOpenSLESMode(0), code);
}

void Record(const std::string &name, int32_t code)
{
    EngineFails(code);
    MMACallZevInterfaceError(code, name.c_str());
}

// Empties the ring through a channel without a callback.
void Drain()
{
    tagMMAINSTANCE none;
    MMADeliverErrorRing(&none);
}

struct Line {
    std::string name;
    int32_t code;
};

// The lines of a slot, each checked against the line format.
std::vector<Line> Lines(const char *slot)
{
    static const std::regex kLine(
        R"(<\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}> err>>([^:\r]+):ret\((-?\d+)\)\r)");
    std::vector<Line> out;
    std::string text(slot);
    auto begin = std::sregex_iterator(text.begin(), text.end(), kLine);
    size_t covered = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(static_cast<size_t>(it->position()), covered) << "stray text in " << text;
        covered = it->position() + it->length();
        out.push_back({(*it)[1], std::stoi((*it)[2])});
    }
    EXPECT_EQ(covered, text.size()) << "stray text in " << text;
    return out;
}

// A line is 43 characters plus the name (a four-digit code); the names differ by letter.
std::string Name(int i, size_t length)
{
    return std::string(length, static_cast<char>('a' + i));
}

class RingTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Drain();
    }
    void TearDown() override
    {
        Drain();
        ServiceTest::TearDown();
    }
};

TEST_F(RingTest, LineCarriesTimeNameAndTheEngineCode)
{
    Record("ZEV_StartSend", 9107);
    MmaErrorRingView ring;
    MMAReadErrorRing(&ring);
    std::vector<Line> lines = Lines(ring.aszSlot[0]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, "ZEV_StartSend");
    EXPECT_EQ(lines[0].code, 9107);
    EXPECT_EQ(ring.bRaised, 1);
    // Result 0 and a missing name record nothing.
    MMACallZevInterfaceError(0, "ZEV_StopSend");
    MMACallZevInterfaceError(9107, nullptr);
    MMAReadErrorRing(&ring);
    EXPECT_EQ(Lines(ring.aszSlot[0]).size(), 1u);
    EXPECT_EQ(events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR).size(), 1u);
}

TEST_F(RingTest, WithoutCallbackOrUserValueNothingIsRecorded)
{
    ASSERT_EQ(MMASetCallback(&EventLog::Callback, nullptr), 0u);
    Record("ZEV_StartSend", 9107);
    ASSERT_EQ(MMASetCallback(nullptr, &events_), 0u);
    Record("ZEV_StartSend", 9107);
    MmaErrorRingView ring;
    MMAReadErrorRing(&ring);
    EXPECT_STREQ(ring.aszSlot[0], "");
    EXPECT_EQ(ring.bRaised, 0);
    EXPECT_EQ(LogSink::Get().Count("param is null"), 2u);
}

TEST_F(RingTest, SlotsFillWrapAndStartAfresh)
{
    struct Case {
        const char *what;
        std::vector<size_t> lengths;          // name lengths of the lines, in order
        std::vector<std::vector<int>> slots;  // the lines (by index) each slot holds after
        uint32_t counter;
    };
    const Case cases[] = {
        {"two short lines share a slot", {100, 100}, {{0, 1}, {}, {}, {}, {}}, 0},
        {"a line that does not fit goes to the next slot", {1500, 600}, {{0}, {1}, {}, {}, {}}, 1},
        {"after slot 4 comes slot 0, emptied first",
         {1100, 1100, 1100, 1100, 1100, 1100},
         {{5}, {1}, {2}, {3}, {4}},
         5},
        // Slot 0 is full from the first round: appended to, the line would not fit and the
        // bounded append would empty the slot, losing both.
        {"a full next slot starts afresh",
         {2000, 2000, 2000, 2000, 2000, 100},
         {{5}, {1}, {2}, {3}, {4}},
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drain();
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            Record(Name(static_cast<int>(i), c.lengths[i]), 9000 + static_cast<int32_t>(i));
        }
        MmaErrorRingView ring;
        MMAReadErrorRing(&ring);
        EXPECT_EQ(ring.uiCounter, c.counter);
        for (uint32_t s = 0; s < kMmaErrSlots; ++s) {
            std::vector<Line> lines = Lines(ring.aszSlot[s]);
            ASSERT_EQ(lines.size(), c.slots[s].size()) << "slot " << s;
            for (size_t k = 0; k < lines.size(); ++k) {
                int i = c.slots[s][k];
                EXPECT_EQ(lines[k].name, Name(i, c.lengths[i])) << "slot " << s;
                EXPECT_EQ(lines[k].code, 9000 + i);
            }
        }
    }
    EXPECT_EQ(events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR).size(), 4u);  // once per filling
}

TEST_F(RingTest, DeliveryRaisesEachSlotOnceAndEmptiesTheRing)
{
    void *h = nullptr;
    ASSERT_EQ(MMAOpenChannel(&h), 0u);
    tagMMAINSTANCE *inst = static_cast<tagMMAINSTANCE *>(h);
    EventLog channelEvents;
    {
        std::lock_guard<std::mutex> lock(inst->mu);
        inst->pfnCallback = &EventLog::Callback;
        inst->pUserData = &channelEvents;
    }
    for (uint32_t duration : {0u, 5u}) {
        SCOPED_TRACE(duration);
        g_uiDotdataCollectDuration.store(duration);
        channelEvents.Clear();
        for (int i = 0; i < 3; ++i) {
            Record(Name(i, 1500), 9200 + i);  // one slot each
        }
        MMADeliverErrorRing(inst);
        std::vector<Event> got = channelEvents.Of(MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY);
        ASSERT_EQ(got.size(), duration == 0 ? 0u : 3u);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].hMma, h);
            ASSERT_EQ(got[i].data.size(), sizeof(tagMMAERRORTEXT));
            tagMMAERRORTEXT text;
            memcpy(&text, got[i].data.data(), sizeof(text));
            EXPECT_EQ(text.uiReserved, 0u);
            std::vector<Line> lines = Lines(text.acErrText);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].code, 9200 + static_cast<int32_t>(i));
        }
        MmaErrorRingView ring;
        MMAReadErrorRing(&ring);
        EXPECT_EQ(ring.uiCounter, 0u);
        EXPECT_EQ(ring.bRaised, 0);
        for (const auto &slot : ring.aszSlot) {
            EXPECT_STREQ(slot, "");
        }
    }
    g_uiDotdataCollectDuration.store(0);
    // Announced again after each delivery.
    EXPECT_EQ(events_.Of(MMA_CALL_HAS_ZEV_INTERFACE_ERR).size(), 2u);
    EXPECT_EQ(MMACloseChannel(h), 0u);
}

// Records from the engine's thread, for every notification it delivers.
std::atomic<int> g_engineRecords{0};
void RecordOnEngineThread(const _ZEV_NOTIFY_CALLBACK_STRU *)
{
    MMACallZevInterfaceError(9300, "ZEV_EngineThread");
    g_engineRecords.fetch_add(1);
}

TEST_F(RingTest, WritersOnFourThreadsAndTheEngineThreadAgainstDelivery)
{
    ASSERT_EQ(ZEV_NotifyCallBack_Register(RecordOnEngineThread), 0);
    std::atomic<bool> stop{false};
    std::thread engine([&stop] {
        while (!stop.load()) {
            ASSERT_EQ(ZevAudioSim_RaiseNotify(99, nullptr, 0), 0);
            ASSERT_EQ(ZevAudioSim_WaitTicks(1, 2000), 0);
        }
    });
    std::thread deliverer([&stop] {
        tagMMAINSTANCE none;
        while (!stop.load()) {
            MMADeliverErrorRing(&none);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            // The engine's last error is of no matter here: arming failures is not per thread.
            for (int i = 0; i < 300; ++i) {
                MMACallZevInterfaceError(9400 + t, Name(t, 20 + (i % 7) * 100).c_str());
            }
        });
    }
    for (std::thread &w : writers) {
        w.join();
    }
    while (g_engineRecords.load() < 5) {
        ASSERT_EQ(ZevAudioSim_WaitTicks(1, 2000), 0);
    }
    stop.store(true);
    engine.join();
    deliverer.join();
    MmaErrorRingView ring;
    MMAReadErrorRing(&ring);
    for (const auto &slot : ring.aszSlot) {
        Lines(slot);  // whole lines only
    }
}

}  // namespace
}  // namespace audiotest
