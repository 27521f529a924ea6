// The engine-error recorder: its log line and ring line, the ring's wrap and delivery as event
// 40, over-long texts, and reporters on many threads at once.

#include <algorithm>
#include <regex>

#include "sv_test.h"

namespace {

using svtest::Event;
using svtest::EventLog;
using svtest::ServiceTest;
using svtest::VideoLogCapture;
using svtest::Word;

struct Ring {
    std::vector<std::string> slots;
    uint32_t index;
    uint32_t notified;
};

Ring ReadRing()
{
    char slots[MMV_ERR_RING_SLOTS][MMV_ERR_SLOT_SIZE];
    Ring r{};
    MmvErrRingRead(slots, &r.index, &r.notified);
    for (auto &s : slots) {
        r.slots.emplace_back(s);
    }
    return r;
}

// "<YYYY-MM-DD hh:mm:ss.mmm> " before the text, "\r" after it.
const std::regex kLine(R"(<\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}> (.*)\r)");

std::string TextOf(const std::string &line)
{
    std::smatch m;
    return std::regex_match(line, m, kLine) ? m[1].str() : "(malformed) " + line;
}

TEST_F(ServiceTest, ReportIsLoggedAndKept)
{
    VideoLogCapture logs;
    MMVCallZevInterfaceError(MEDIA_LOG_VIDEO_TRACE, "err>ZEV_V_Thing:ret(%d)", -5, "SomeStep", 42);
    std::vector<svtest::LogLine> lines = logs.Get();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 3u);
    EXPECT_EQ(lines[0].tag, "NuvVideoTrace");
    EXPECT_NE(lines[0].text.find("MMVCallZevInterfaceError"), std::string::npos);
    EXPECT_NE(lines[0].text.find("[SomeStep:42]err>ZEV_V_Thing:ret(-5)"), std::string::npos);

    Ring r = ReadRing();
    EXPECT_EQ(TextOf(r.slots[0]), "[SomeStep:42]err>ZEV_V_Thing:ret(-5)");
    EXPECT_EQ(r.notified, 1u);

    // A value of 0 is no failure: nothing is logged or kept.
    logs.Clear();
    MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, "err>x:ret(%d)", 0, "Other", 1);
    EXPECT_TRUE(logs.Get().empty());
    EXPECT_EQ(ReadRing().slots, r.slots);
}

TEST_F(ServiceTest, RingWrapsAndDeliversOldestFirst)
{
    // Lines of about 1,500 characters: one per slot.
    const std::string fill(1450, 'x');
    for (int i = 1; i <= 7; i++) {
        std::string fmt = "line " + std::to_string(i) + " " + fill + " ret(%d)";
        MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, fmt.c_str(), i, "F", i);
    }
    Ring r = ReadRing();
    EXPECT_EQ(r.index, 6u);
    // Slots 0 and 1 were emptied as the index came round again and hold lines 6 and 7 alone.
    const int want[] = {6, 7, 3, 4, 5};
    for (size_t s = 0; s < MMV_ERR_RING_SLOTS; s++) {
        std::string expect = "[F:" + std::to_string(want[s]) + "]line " + std::to_string(want[s]) +
                             " " + fill + " ret(" + std::to_string(want[s]) + ")";
        EXPECT_EQ(TextOf(r.slots[s]), expect) << "slot " << s;
    }

    int user = 0;
    int stream = 0;
    MmvErrRingDeliver(&stream, EventLog::Callback, &user, true);
    std::vector<Event> ev = EventLog::Get().All();
    ASSERT_EQ(ev.size(), 5u);
    const int order[] = {3, 4, 5, 6, 7};
    for (size_t k = 0; k < ev.size(); k++) {
        EXPECT_EQ(ev[k].uiEvent, static_cast<uint32_t>(MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY));
        EXPECT_EQ(ev[k].hMmv, &stream);
        EXPECT_EQ(ev[k].pUserData, &user);
        ASSERT_EQ(ev[k].uiLength, sizeof(tagMMVERRORTEXT));
        EXPECT_EQ(Word(ev[k], 0), 0u);
        std::string text(reinterpret_cast<const char *>(ev[k].data.data()) + 4);
        std::string head = "[F:" + std::to_string(order[k]) + "]line " + std::to_string(order[k]);
        EXPECT_NE(text.find(head), std::string::npos) << k;
    }
    r = ReadRing();
    EXPECT_EQ(r.index, 0u);
    EXPECT_EQ(r.notified, 0u);
    for (const std::string &s : r.slots) {
        EXPECT_TRUE(s.empty());
    }
}

TEST_F(ServiceTest, ShortLinesShareASlotAndDeliveryNeedsACallback)
{
    for (int i = 0; i < 3; i++) {
        MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, "err>short:ret(%d)", i + 1, "G", 7);
    }
    Ring r = ReadRing();
    EXPECT_EQ(r.index, 0u);
    EXPECT_EQ(TextOf(r.slots[0].substr(0, r.slots[0].find('\r') + 1)), "[G:7]err>short:ret(1)");
    EXPECT_EQ(std::count(r.slots[0].begin(), r.slots[0].end(), '\r'), 3);
    EXPECT_TRUE(r.slots[1].empty());

    // Without a callback the ring is emptied all the same.
    MmvErrRingDeliver(nullptr, nullptr, nullptr, true);
    EXPECT_TRUE(EventLog::Get().All().empty());
    EXPECT_TRUE(ReadRing().slots[0].empty());
}

TEST_F(ServiceTest, OverlongTextIsCutToOneSlot)
{
    const std::string longText(3000, 'y');
    std::string fmt = longText + "%d";
    MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, fmt.c_str(), 1, "H", 9);
    MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, "after:%d", 2, "H", 10);
    Ring r = ReadRing();
    EXPECT_EQ(r.slots[0].size(), MMV_ERR_SLOT_SIZE - 1);
    EXPECT_EQ(r.slots[0].rfind("<", 0), 0u);
    EXPECT_NE(r.slots[0].find("> [H:9]yyyy"), std::string::npos);
    EXPECT_EQ(r.index, 1u);
    EXPECT_EQ(TextOf(r.slots[1]), "[H:10]after:2");
}

TEST_F(ServiceTest, ConcurrentReportersKeepLinesWhole)
{
    int user = 0;
    ASSERT_EQ(MMVSetCallback(EventLog::Callback, &user), 0u);
    constexpr int kThreads = 8;
    constexpr int kReports = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t] {
            std::string fmt = "err>thread " + std::to_string(t) + " report:%d";
            for (int i = 1; i <= kReports; i++) {
                MMVCallZevInterfaceError(MEDIA_LOG_VIDEO, fmt.c_str(), i, "T", t);
            }
        });
    }
    for (auto &th : threads) {
        th.join();
    }
    const std::regex text(R"(\[T:(\d)\]err>thread (\d) report:(\d+))");
    Ring r = ReadRing();
    size_t lines = 0;
    for (const std::string &slot : r.slots) {
        size_t start = 0;
        while (start < slot.size()) {
            size_t end = slot.find('\r', start);
            ASSERT_NE(end, std::string::npos) << "unterminated: " << slot.substr(start);
            std::string t = TextOf(slot.substr(start, end + 1 - start));
            std::smatch m;
            ASSERT_TRUE(std::regex_match(t, m, text)) << t;
            EXPECT_EQ(m[1].str(), m[2].str());
            start = end + 1;
            lines++;
        }
    }
    EXPECT_GT(lines, 4u * MMV_ERR_RING_SLOTS);
    EXPECT_EQ(EventLog::Get().Of(MMV_CALL_HAS_ZEV_INTERFACE_ERR).size(), 1u);
}

}  // namespace
