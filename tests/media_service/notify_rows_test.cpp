// Every event id of the audio and video tables, raised through the callbacks the start gave the
// probe services and handed back by a test host as the media API does: the notification each
// one gives (type, session-id slot, payload), or none, and the "not support" line; the
// decoding-bandwidth change of the net information; and the relays' slots reset by a host
// thread while both media flow.
#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "MediaVideoParams.h"
#include "media_log_capture.h"
#include "mma_records.h"
#include "mmv_records.h"
#include "notify_fixture.h"

namespace {

using notifytest::kNtfAudioHandle;
using notifytest::kNtfVideoHandle;
using notifytest::NtfBytes;
using notifytest::NtfWordAt;
using notifytest::NtfWords;

void *const kRowsLocalWindow = reinterpret_cast<void *>(0x10CA1);
void *const kRowsRemoteWindow = reinterpret_cast<void *>(0x4E307E);
constexpr uint32_t kRowsSsd = 0xFFFF; /* stands for the session's id in the tables below */

class NotifyRowsTest : public notifytest::NotifyTest {
protected:
    void SetUp() override
    {
        NotifyTest::SetUp();
        CMediaVideoParams *video = AddSession(&ssd_)->GetVideoParamsPtr();
        video->m_LocalRender.m_hRender = kRowsLocalWindow;
        video->m_RemoteRender.m_hRender = kRowsRemoteWindow;
        ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    }
    // Every notification the test took is also read byte for byte by the tables' reader.
    void TearDown() override
    {
        notifytest::CheckRecords(taken_, [&](void *handle) {
            return handle == kNtfAudioHandle || handle == kNtfVideoHandle ? ssd_ : 0;
        });
        NotifyTest::TearDown();
    }
    // The notifications the host received for one raised event (the raw one left out).
    std::vector<notifytest::Received> RaiseAndTake(uint32_t medium, void *handle, uint32_t event,
                                                   std::vector<uint8_t> data)
    {
        host_.Clear();
        if (event == 20) {
            // Event 20 goes back to the medium's own thread; the dispatchers only refuse it.
            MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
            CMediaCallBack *dispatcher = CMediaCallBack::GetCallBack();
            void *p = data.empty() ? nullptr : data.data();
            if (medium == 1) {
                dispatcher->MEDIA_AudioCallBackProc(handle, event, p);
            } else {
                dispatcher->MEDIA_VideoCallBackProc(handle, event, nullptr, p);
            }
        } else {
            Raise(medium, handle, event, data);
        }
        std::vector<notifytest::Received> out;
        for (const notifytest::Received &r : host_.Got()) {
            if (r.record.uiType != MEDIA_NTF_AUDIO_EVENT &&
                r.record.uiType != MEDIA_NTF_VIDEO_EVENT) {
                out.push_back(r);
                taken_.push_back(r);
            }
        }
        return out;
    }

    uint32_t ssd_ = 0;
    std::vector<notifytest::Received> taken_;
};

// One raised event and what must come of it: no notification (sends 0), or one (two for the
// audio device changes, whose first is checked) of the type with the u32 words given at their
// offsets (kRowsSsd for the session's id); "not support" when the dispatcher refuses it.
struct EventRow {
    uint32_t event;
    void *handle;
    std::vector<uint8_t> data;
    uint32_t type;
    std::vector<std::pair<size_t, uint32_t>> words;
    bool refused = false;
};

void CheckRow(const EventRow &row, uint32_t ssd, const std::vector<notifytest::Received> &got,
              const mediatest::LogCapture &log)
{
    const bool refusedLine =
        !log.With("EventId(" + std::to_string(row.event) + ") not support !").empty();
    EXPECT_EQ(refusedLine, row.refused) << log.Dump();
    if (row.type == 0) {
        EXPECT_TRUE(got.empty()) << "type " << (got.empty() ? 0 : got[0].record.uiType);
        return;
    }
    ASSERT_FALSE(got.empty());
    const _CallBackParams &record = got[0].record;
    EXPECT_EQ(record.uiType, row.type);
    for (const auto &w : row.words) {
        EXPECT_EQ(NtfWordAt(record, w.first), w.second == kRowsSsd ? ssd : w.second)
            << "offset " << w.first;
    }
}

TEST_F(NotifyRowsTest, EveryAudioEventGivesItsNotification)
{
    void *const h = kNtfAudioHandle;
    const uint32_t s = kRowsSsd;
    const std::vector<uint8_t> big(2100, 0);  // zero data for the shared builders
    tagMMAMUTICASTNOTIFY v4{"10.1.2.3", 5004, 0, 2};
    tagMMAMUTICASTNOTIFY v6{"fe80::1", 6006, 0, 23};
    std::vector<uint8_t> e29 = NtfWords({1, 2, 3});
    e29.insert(e29.end(), {'t', 'e', 'x', 't', 0});
    std::vector<EventRow> rows = {
        {0, nullptr, NtfWords({5}), 4, {{4, 5}}},
        {0, h, NtfWords({5}), 0, {}},  // a channel's play end is not the host's
        {1, h, NtfWords({0x11}), 1, {{4, s}, {8, 0x11}, {12, 0}, {16, 1}}},
        {2, h, NtfWords({0x11}), 5, {{4, 0x11}}},
        {3, h, NtfWords({0x11}), 6, {{4, 0x11}}},
        {4, nullptr, {}, 24, {{4, 0}}},
        {5, nullptr, {}, 25, {{4, 0}}},
        {6, h, {}, 16, {{4, s}}},
        {7, h, NtfWords({0x11}), 13, {{4, s}, {8, 0x11}}},
        {7, nullptr, NtfWords({0x11}), 0, {}},  // no session
        {8, h, NtfWords({0x11}), 20, {{4, 0x11}}},
        {9, h, NtfWords({0x11}), 14, {{4, s}, {8, 0x11}}},
        {10, h, NtfWords({3}), 7, {{4, s}}},
        {11, h, big, 8, {{4, s}}},
        {12, h, big, 9, {{4, s}}},
        {13, h, NtfWords({4}), 15, {{4, 4}}},  // the mode, not the session
        {14, h, {}, 18, {{4, s}}},
        {15, h, {}, 18, {{4, s}}},
        {16, h, big, 19, {{4, s}}},
        {17, h, NtfWords({0xFFFFFFFF, 0x22}), 21, {{4, 0}, {8, 0x22}}},
        {18, h, NtfWords({0x11}), 22, {{4, 0x11}}},
        {18, h, {}, 22, {{4, 0}}},  // without data: the type with data words 0
        {19, h, NtfWords({0x11}), 0, {}},
        {20, h, NtfWords({0x11}), 0, {}, true},
        {21, h, {}, 36, {{4, 0}}},
        {22, h, {}, 37, {{4, 0}}},
        {23, h, {}, 38, {{4, 0}}},
        {25, h, big, 104, {{4, s}}},
        {26, h, NtfWords({0x11, 0x22}), 105, {{4, 0x11}, {8, 0x22}}},
        {27, h, NtfWords({0x11, 0x22}), 106, {{4, 0x11}, {8, 0x22}}},
        {27, h, {}, 106, {{4, 0}, {8, 0}}},
        {28, h, NtfWords({0x11}), 0, {}, true},
        {29, h, e29, 107, {{4, s}, {8, 1}, {12, 2}, {16, 3}}},
        {29, h, {}, 0, {}},  // without data: nothing
        {30, h, {}, 108, {{4, 0}}},
        {31, h, NtfWords({0x11}), 109, {{4, 0x11}}},
        {32, h, NtfWords({0x11}), 110, {{4, s}, {8, 0x11}}},
        {32, h, {}, 0, {}},
        {33, h, NtfWords({0x11}), 47, {{4, 0}, {8, 0x11}}},
        {34, h, NtfWords({0x11}), 47, {{4, 1}, {8, 0x11}}},
        {35, h, NtfWords({0x11}), 48, {{4, s}, {8, 0x11}}},
        {35, h, {}, 48, {{4, s}, {8, 0}}},
        {36, h, std::vector<uint8_t>(sizeof(tagMMADOTDATAREPORT)), 112, {{4, s}}},
        {37, h, big, 114, {{4, s}}},
        {38, h, {}, 53, {{4, s}}},
        {39, h, {}, 0, {}, true},
        {40, h, {}, 18, {{4, s}}},
        {41, h, {}, 115, {{4, s}, {8, 0}}},
        {64, h, NtfWords({0x11}), 70, {{4, 0x11}}},
        {65, h, NtfWords({0x11}), 71, {{4, 0x11}}},
        {66, h, NtfWords({0x11}), 72, {{4, 0x11}}},
        {66, h, {}, 0, {}},
        {67, h, NtfWords({9}), 73, {{4, 9}}},
        {68, h, NtfWords({0x11}), 74, {{4, 0x11}}},
        {69, nullptr, NtfBytes(v6), 80, {{4, 23}}},
        {70, nullptr, NtfBytes(v4), 81, {{4, 2}}},
        {71, nullptr, NtfWords({0}), 90, {{4, 0}}},
        {72, h, {}, 0, {}, true},
        {200, h, {}, 0, {}, true},
    };
    for (uint32_t id = 42; id <= 63; ++id) {
        rows.push_back({id, h, NtfWords({0x11}), 0, {}, true});
    }
    for (const EventRow &row : rows) {
        SCOPED_TRACE("audio event " + std::to_string(row.event) + ", data " +
                     std::to_string(row.data.size()));
        mediatest::LogCapture log;
        CheckRow(row, ssd_, RaiseAndTake(1, row.handle, row.event, row.data), log);
        if (row.event == 19) {
            EXPECT_TRUE(log.With("EventId").empty()) << log.Dump();
        }
    }
}

TEST_F(NotifyRowsTest, AudioRowsWithTextsBlocksAndTheLinkState)
{
    // Event 29: the text at offset 12 of the data goes to offset 20.
    std::vector<uint8_t> e29 = NtfWords({1, 2, 3});
    e29.insert(e29.end(), {'t', 'e', 'x', 't', 0});
    auto got = RaiseAndTake(1, kNtfAudioHandle, 29, e29);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char *>(&got[0].record) + 20, "text");

    // Events 69 and 70: the address text at 8 (39 characters room for kind 23, 15 else) and
    // the 16-bit port at 48.
    tagMMAMUTICASTNOTIFY v6{"fe80::1:2:3:4", 0xBEEF, 0x1234, 23};
    tagMMAMUTICASTNOTIFY v4{{}, 5004, 0x1234, 2};
    memset(v4.acIp, '7', 15);
    for (const auto &c : {std::make_pair(NtfBytes(v6), std::string("fe80::1:2:3:4")),
                          std::make_pair(NtfBytes(v4), std::string(15, '7'))}) {
        got = RaiseAndTake(1, nullptr, MMA_MUTICAST_FIRST_PACKET, c.first);
        ASSERT_EQ(got.size(), 1u);
        const auto *record = reinterpret_cast<const uint8_t *>(&got[0].record);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(record) + 8), c.second);
        uint16_t port;
        memcpy(&port, record + 48, sizeof(port));
        EXPECT_EQ(port, c.first[16] | c.first[17] << 8);
        EXPECT_EQ(NtfWordAt(got[0].record, 48) >> 16, 0u);  // stored as 16 bits
    }

    // Event 71: n entries of three words in a block that lives for the call; n = 0 gives no
    // block; no data gives a record of type 0, still sent.
    got = RaiseAndTake(1, nullptr, MMA_ZEV_AUDIO_THREAD_INFO,
                       NtfWords({3, 11, 12, 13, 21, 22, 23, 31, 32, 33}));
    ASSERT_EQ(got.size(), 1u);
    auto info = MediaNtfRead<tagMEDIA_NTF_ZEV_THREAD_INFO>(got[0].record);
    EXPECT_EQ(info.uiType, 90u);
    EXPECT_EQ(info.uiCount, 3u);
    EXPECT_NE(info.pstEntry, nullptr);
    EXPECT_EQ(got[0].block, NtfWords({11, 12, 13, 21, 22, 23, 31, 32, 33}));
    got = RaiseAndTake(1, nullptr, MMA_ZEV_AUDIO_THREAD_INFO, NtfWords({0}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(MediaNtfRead<tagMEDIA_NTF_ZEV_THREAD_INFO>(got[0].record).pstEntry, nullptr);
    got = RaiseAndTake(1, nullptr, MMA_ZEV_AUDIO_THREAD_INFO, {});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.uiType, 0u);

    // A count whose block would not fit the allocator's 32-bit size is refused as a block
    // that cannot be had: count and pointer 0, and nothing past the count is read.
    got = RaiseAndTake(1, nullptr, MMA_ZEV_AUDIO_THREAD_INFO, NtfWords({0x15555556}));
    ASSERT_EQ(got.size(), 1u);
    info = MediaNtfRead<tagMEDIA_NTF_ZEV_THREAD_INFO>(got[0].record);
    EXPECT_EQ(info.uiType, 90u);
    EXPECT_EQ(info.uiCount, 0u);
    EXPECT_EQ(info.pstEntry, nullptr);

    // Events 67 and 68 keep the thin-client link state.
    std::atomic<uint32_t> &state = GetMediaServiceGlobal()->g_ulTcLinkState;
    RaiseAndTake(1, nullptr, MMA_TC_DISCONNECT, NtfWords({7}));
    EXPECT_EQ(state.load(), 7u);
    RaiseAndTake(1, nullptr, MMA_TC_CONNECT, NtfWords({1}));
    EXPECT_EQ(state.load(), 0u);
}

TEST_F(NotifyRowsTest, EveryVideoEventGivesItsNotification)
{
    void *const h = kNtfVideoHandle;
    const uint32_t s = kRowsSsd;
    const std::vector<uint8_t> big(8000, 0);
    std::vector<EventRow> rows = {
        {8, h, NtfWords({0xABC0280, 0x12340168}), 12, {{4, s}, {8, 640}, {12, 360}}},
        {8, h, {}, 12, {{4, s}, {8, 0}, {12, 0}}},
        {8, nullptr, NtfWords({1, 1}), 0, {}},
        {9, h, NtfWords({0}), 26, {}},
        {11, h, {}, 18, {{4, s}}},
        {12, h, {}, 18, {{4, s}}},
        {13, h, NtfWords({3}), 11, {{4, s}}},
        {14, h, big, 10, {{4, s}}},
        {15, h, big, 19, {{4, s}}},
        {18, h, NtfWords({1}), 32, {{4, s}}},
        {18, h, {}, 0, {}},
        {19, h, NtfWords({640, 360}), 33, {{4, s}, {8, 640}, {12, 360}}},
        {20, h, NtfWords({1}), 0, {}, true},
        {22, h, big, 0, {}},
        {23, h, NtfWords({0x11}), 40, {{4, s}, {8, 1}, {12, 0x11}}},
        {23, h, {}, 0, {}},  // without data: nothing
        {24, h, NtfWords({0x11}), 41, {{4, s}, {8, 1}, {12, 0x11}}},
        {25, h, {}, 43, {{4, s}, {8, 1}, {12, 0}}},
        {26, h, NtfWords({0x11}), 44, {{4, s}, {8, 1}, {12, 0x11}}},
        {27, h, NtfWords({0x11}), 45, {{4, s}, {8, 1}, {12, 0x11}}},
        {27, nullptr, NtfWords({0x11}), 0, {}},
        {28, h, NtfWords({0x11, 0x22, 0x33}), 46, {{4, 0x22}, {8, 0x33}, {12, 0x11}}},
        {28, h, {}, 0, {}},
        {29, h, {}, 0, {}, true},
        {30, h, {}, 0, {}, true},
        {31, h, NtfWords({0x11}), 113, {{4, s}, {8, 0x11}}},
        {31, h, {}, 0, {}},
        {32, h, NtfWords({0x11, 0x22, 0x33}), 49, {{4, 0x22}, {8, 0x33}}},
        {33, h, {}, 0, {}, true},
        {34, h, big, 0, {}},
        {35, h, {}, 50, {{4, s}}},
        {35, nullptr, {}, 0, {}},
        {36, h, NtfWords({1, 2, 3, 4}), 51, {{4, s}, {8, 1}, {12, 2}, {16, 3}, {20, 4}}},
        {37, h, {}, 52, {{4, s}}},
        {38, h, std::vector<uint8_t>(sizeof(tagMMVDOTDATAREPORT)), 112, {{4, s}}},
        {39, h, {}, 18, {{4, s}}},
        {40, h, big, 114, {{4, s}}},
        {41, h, {}, 115, {{4, s}, {8, 1}}},
        {42, h, {}, 0, {}, true},
        {116 + 100, h, {}, 0, {}, true},
    };
    for (const EventRow &row : rows) {
        SCOPED_TRACE("video event " + std::to_string(row.event) + ", data " +
                     std::to_string(row.data.size()));
        mediatest::LogCapture log;
        CheckRow(row, ssd_, RaiseAndTake(2, row.handle, row.event, row.data), log);
    }
}

TEST_F(NotifyRowsTest, VideoOperationsKeyFramesAndViews)
{
    // Events 0 to 7: the operation flag, the side and that side's render window; the host is
    // called even when the builder fails (type 0, at warning level for a close or stop).
    for (uint32_t event = 0; event < 8; ++event) {
        SCOPED_TRACE(event);
        auto got = RaiseAndTake(2, kNtfVideoHandle, event, {});
        ASSERT_EQ(got.size(), 1u);
        auto op = MediaNtfRead<tagMEDIA_NTF_VIDEO_OPERATION>(got[0].record);
        EXPECT_EQ(op.uiType, 3u);
        EXPECT_EQ(op.uiSessionId, ssd_);
        EXPECT_EQ(op.ucOperation, 1u << (event % 4));
        EXPECT_EQ(op.ucSide, event < 4 ? 1u : 2u);
        EXPECT_EQ(op.hRender, event < 4 ? kRowsLocalWindow : kRowsRemoteWindow);
    }
    {
        mediatest::LogCapture log;
        auto got = RaiseAndTake(2, nullptr, REMOTE_CLOSE_MSG, {});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].record.uiType, 0u);
        EXPECT_TRUE(log.Once("err>ulSsd is invalid", 4));
    }

    // Events 10, 16, 17: the kind at byte 9 and the text "11" at 10; 10 and 17 log their name
    // with the session id first.
    mediatest::LogCapture idrLog;
    for (auto c : {std::make_pair(MMV_NEED_I_FRAME, 2), std::make_pair(MMV_IDR_REQUEST, 1),
                   std::make_pair(MMV_IDR_REQUEST_RESET, 0)}) {
        auto got = RaiseAndTake(2, kNtfVideoHandle, c.first, {});
        ASSERT_EQ(got.size(), 1u);
        const auto *record = reinterpret_cast<const uint8_t *>(&got[0].record);
        EXPECT_EQ(got[0].record.uiType, 35u);
        EXPECT_EQ(record[8], 1u);
        EXPECT_EQ(record[9], c.second);
        EXPECT_EQ(memcmp(record + 10, "11\0\0", 4), 0);
    }
    for (const char *name : {"MMV_NEED_I_FRAME", "MMV_IDR_REQUEST_RESET"}) {
        EXPECT_TRUE(idrLog.Once(std::string(name) + ", ssd:" + std::to_string(ssd_), 6));
    }

    // Events 18 and 21: the view at byte 8, add 1 or remove 2 at byte 9.
    for (auto c : {std::make_tuple(MMV_NEED_REFRESH_CAMERA_VIEW, 1u, 2, 1),
                   std::make_tuple(MMV_NEED_REFRESH_CAMERA_VIEW_PREVIEW, 0u, 4, 2)}) {
        auto got = RaiseAndTake(2, kNtfVideoHandle, std::get<0>(c), NtfWords({std::get<1>(c)}));
        ASSERT_EQ(got.size(), 1u);
        const auto *record = reinterpret_cast<const uint8_t *>(&got[0].record);
        EXPECT_EQ(record[8], std::get<2>(c));
        EXPECT_EQ(record[9], std::get<3>(c));
    }
}

// The decoding bandwidth of the net information: unchanged, type 8; changed, one type 42 with
// the new value at 8 and the net words at 16 and 20.
TEST_F(NotifyRowsTest, ADecodingBandwidthChangeTurnsTheNetInformationIntoType42)
{
    CMediaSession *session = svctest::Service()->GetSessionManager()->GetSessionById(ssd_);
    CMediaAudioCodec &decoder = session->GetAudioParamsPtr()->m_Decoder;
    decoder.m_uiPt = 9;
    decoder.m_uiBitRate = 32;
    tagMMANETINFO net{};
    net.auiLink[0] = 0xA0;
    net.auiLink[2] = 0xA2;
    net.auiLink[3] = 0xA3;
    net.uiRecvPayloadType = 9;
    net.uiRecvBitRate = 32;
    mediatest::LogCapture log;
    auto got = RaiseAndTake(1, kNtfAudioHandle, MMA_NET_INFO, NtfBytes(net));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.uiType, 8u);
    EXPECT_TRUE(log.With("decbandwidth").empty());

    net.uiRecvBitRate = 64;
    got = RaiseAndTake(1, kNtfAudioHandle, MMA_NET_INFO, NtfBytes(net));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].record.uiType, 42u);
    EXPECT_EQ(got[0].record.uiSessionId, ssd_);
    EXPECT_EQ(NtfWordAt(got[0].record, 8), 64u);
    EXPECT_EQ(NtfWordAt(got[0].record, 16), 0xA2u);
    EXPECT_EQ(NtfWordAt(got[0].record, 20), 0xA3u);
    EXPECT_TRUE(log.Once("The decbandwidth changed from[32]to[64]", 6));
}

// Video event 28 hands its bandwidth to the session (word 0 = 3: the main video's); 22 for an
// unknown session logs and saves nothing.
TEST_F(NotifyRowsTest, RealTimeRecordsAndTheTmmbrGoIntoTheSession)
{
    CMediaSession *session = svctest::Service()->GetSessionManager()->GetSessionById(ssd_);
    EXPECT_EQ(RaiseAndTake(2, kNtfVideoHandle, MMV_TMMBR_INFO, NtfWords({3, 2, 777})).size(), 1u);
    uint32_t tmmbr = 0;
    EXPECT_EQ(session->GetVideoTmmbrBuffer(&tmmbr), 0);
    EXPECT_EQ(tmmbr, 777u);
    mediatest::LogCapture log;
    std::vector<uint8_t> rt(sizeof(tagMMVSVCRTPARAM), 0);
    EXPECT_TRUE(RaiseAndTake(2, reinterpret_cast<void *>(0xBAD), MMV_VIDEO_RT_PARAM, rt).empty());
    EXPECT_TRUE(log.Once("ulSsd is invalid !", 3));
}

// For a second: video events 9 and 19 processed at once on a service thread, hand-backs of
// both media under the service mutex, and a host thread resetting the six direct-callback
// slots while another relays (ThreadSanitizer watches the slots and the sessions).
TEST_F(NotifyRowsTest, EventsFlowWhileTheHostResetsTheRelaySlots)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    auto until = [&](std::function<void()> step) {
        return std::thread([end, step] {
            while (std::chrono::steady_clock::now() < end) {
                step();
            }
        });
    };
    std::vector<std::thread> threads;
    threads.push_back(until([&] {
        Raise(2, kNtfVideoHandle, MMV_DEVICE_CHANGE, NtfWords({0}));
        Raise(2, kNtfVideoHandle, MMV_DECODE_SUCCESS, NtfWords({640, 360}));
    }));
    threads.push_back(until([&] {
        Raise(1, kNtfAudioHandle, MMA_PLAYOUT_START, NtfWords({1}));
        Raise(1, nullptr, MMA_ZEV_AUDIO_THREAD_INFO, NtfWords({1, 2, 3, 4}));
        Raise(2, kNtfVideoHandle, LOCAL_START_MSG, {});
        Raise(2, kNtfVideoHandle, MMV_TMMBR_INFO, NtfWords({1, 2, 3}));
    }));
    threads.push_back(until([] {
        tagMMVCODECINFO coder = {1, 0, 0, 0, 0};
        tagMMVDECODECSUCCINFO dec = {};
        CMediaService::OnCoderHandleActionCallback(1, &coder);
        CMediaService::OnDecoderSuccCallback(1, &dec);
        CMediaService::OnZentaIFrameCallBack(1);
        CMediaService::OnZentaSecCapsCallBack(1, 2);
        CMediaService::OnZentaMtuCallBack(1, 2);
        CMediaService::OnTakePictureCallBack(1, 2, 3, nullptr);
    }));
    threads.push_back(until([] {
        CMediaService *service = svctest::Service();
        service->SetCoderHandleActionCallback(nullptr);
        service->SetDecoderSuccCallback(nullptr);
        service->SetZentaIFrameCallBack(+[](uint32_t) { return 0; });
        service->SetZentaSecCapsCallBack(nullptr);
        service->SetZentaMtuCallBack(+[](uint32_t, uint32_t) { return 0; });
        service->SetTakePictureCallBack(nullptr);
        service->SetZentaIFrameCallBack(nullptr);
        service->SetZentaMtuCallBack(nullptr);
    }));
    for (std::thread &t : threads) {
        t.join();
    }
    std::map<uint32_t, size_t> types;
    for (const notifytest::Received &r : host_.Got()) {
        ++types[r.record.uiType];
    }
    for (uint32_t want : {3u, 26u, 33u, 46u, 48u, 90u}) {
        EXPECT_GT(types[want], 0u) << want;
    }
}

}  // namespace
