// The notification road over the probe services: the routing of each event to the host, the
// play-file list, and the notifications the dispatchers build from records raised through the
// callbacks the start registered, handed back by a test host as the media API does.
#include <string.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "mma_records.h"
#include "media_log_capture.h"
#include "mmv_records.h"
#include "notify_fixture.h"
#include "nuv_test_files.h"
#include "service_fixture.h"

namespace {

using notifytest::kNtfAudioHandle;
using notifytest::kNtfVideoHandle;
using notifytest::NotifyTest;
using notifytest::NtfBytes;
using notifytest::NtfFloatAt;
using notifytest::NtfWordAt;
using notifytest::NtfWords;

// ---- Routing ---------------------------------------------------------------------------------

TEST_F(NotifyTest, EachEventTakesItsRoadToTheHost)
{
    uint32_t ssd = 0;
    AddSession(&ssd);
    notifytest::Host extended;
    extended.handBack = false;
    host_.handBack = false;
    MediaPlayFileListAdd(5, 0);
    MediaPlayFileListAdd(5, 1);
    MediaPlayFileListAdd(6, 0);

    // The event data of 116 and 117 is laid out as a notification itself.
    _CallBackParams upStream;
    memset(&upStream, 0, sizeof(upStream));
    upStream.uiSessionId = 77;
    for (size_t i = 0; i < 328; ++i) {
        upStream.aucPayload[i] = static_cast<uint8_t>(i + 1);
    }
    upStream.aucPayload[328] = 0xEE;  // past the response: not copied
    uint32_t playHandle5 = 5, playHandle6 = 6, word = 1;

    struct Row {
        const char *what;
        bool extendedSet;
        uint32_t mediaType, event;
        void *handle, *data;
        std::vector<uint32_t> normal, ext;  // the types each callback receives
    } const rows[] = {
        {"data event raw", false, 3, 7, kNtfVideoHandle, &word, {102}, {}},
        {"media type 0", false, 0, 7, nullptr, &word, {}, {}},
        {"media type 4", false, 4, 7, nullptr, &word, {}, {}},
        {"audio event raw", true, 1, 7, kNtfAudioHandle, &word, {100}, {}},
        {"play end, no extended callback", false, 1, 0, nullptr, &playHandle5, {100}, {}},
        {"play end of a file for the extended callback",
         true,
         1,
         0,
         nullptr,
         &playHandle5,
         {},
         {100}},
        {"play end of a file not for it", true, 1, 0, nullptr, &playHandle6, {100}, {}},
        {"play end without data", true, 1, 0, nullptr, nullptr, {100}, {}},
        {"audio device change, at once", false, 1, 4, nullptr, nullptr, {24, 23}, {}},
        {"video device change without data, at once",
         false,
         2,
         9,
         kNtfVideoHandle,
         nullptr,
         {26},
         {}},
        {"decode success without data", false, 2, 19, kNtfVideoHandle, nullptr, {}, {}},
        {"up-stream response", false, 2, 116, nullptr, &upStream, {116}, {}},
        {"up-stream response without data", false, 2, 116, nullptr, nullptr, {}, {}},
        {"local camera switch", false, 2, 117, nullptr, &upStream, {117}, {}},
        {"local camera switch without data", false, 2, 117, nullptr, nullptr, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        host_.Clear();
        extended.Clear();
        Media_setNotifyCallback(row.extendedSet ? &notifytest::Host::Callback : nullptr, 1,
                                &extended);
        int user = 0;
        tagMediaserviceNtfStruct ntf = {row.mediaType, row.handle, row.event, &user, row.data, 4};
        Media_NotifyCallback(&ntf);
        std::vector<uint32_t> normal, ext;
        for (const notifytest::Received &r : host_.Got()) {
            normal.push_back(r.record.uiType);
        }
        for (const notifytest::Received &r : extended.Got()) {
            ext.push_back(r.record.uiType);
        }
        EXPECT_EQ(normal, row.normal);
        EXPECT_EQ(ext, row.ext);
        std::vector<notifytest::Received> got = host_.Got();
        std::vector<notifytest::Received> gotExtended = extended.Got();
        got.insert(got.end(), gotExtended.begin(), gotExtended.end());
        if (got.empty()) {
            continue;
        }
        const _CallBackParams &rec = got.back().record;
        if (rec.uiType >= 100 && rec.uiType <= 102) {
            // The raw fields where the host reads them: pointers are pointer-sized.
            const size_t p = sizeof(void *);
            auto pointerAt = [&](size_t offset) {
                void *v;
                memcpy(&v, reinterpret_cast<const uint8_t *>(&rec) + offset, sizeof(v));
                return v;
            };
            EXPECT_EQ(pointerAt(p), row.handle);
            EXPECT_EQ(NtfWordAt(rec, 2 * p), row.event);
            EXPECT_EQ(pointerAt(3 * p), &user);
            EXPECT_EQ(pointerAt(4 * p), row.data);
            EXPECT_EQ(NtfWordAt(rec, 5 * p), 4u);
        } else if (rec.uiType == 116) {
            EXPECT_EQ(rec.uiSessionId, 77u);
            EXPECT_EQ(memcmp(rec.aucPayload, upStream.aucPayload, 328), 0);
            EXPECT_EQ(rec.aucPayload[328], 0);
        } else if (rec.uiType == 117) {
            EXPECT_EQ(rec.uiSessionId, 77u);
            EXPECT_EQ(NtfWordAt(rec, 8), NtfWordAt(upStream, 8));
            EXPECT_EQ(NtfWordAt(rec, 12), 0u);
        } else if (rec.uiType == 26) {
            auto devices = MediaNtfRead<tagMEDIA_NTF_VIDEO_DEVICES>(rec);
            EXPECT_EQ(devices.uiSessionId, ssd);
            EXPECT_EQ(devices.ucCaptureNum, 0);
            EXPECT_EQ(devices.pstCapture, nullptr);
            EXPECT_EQ(devices.bIsDeviceLost, 0u);
        }
    }
}

TEST(PlayFileList, AnEntryWithTheHandleAndItsFlagAnswersOne)
{
    MediaPlayFileListClear();
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(5), 0);
    MediaPlayFileListAdd(5, 0);
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(5), 0);
    MediaPlayFileListAdd(5, 1);
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(5), 1);
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(6), 0);
    // The first entry of a repeated handle goes first.
    EXPECT_TRUE(MediaPlayFileListRemove(5));
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(5), 1);
    EXPECT_TRUE(MediaPlayFileListRemove(5));
    EXPECT_FALSE(MediaPlayFileListRemove(5));
    EXPECT_EQ(MEDIA_IsOpenMediaPlayFileCallBack(5), 0);
}

// ---- Builders --------------------------------------------------------------------------------

// Every builder over records laid out as the services raise them, checked against the raw
// bytes by a reader of the notification tables.
TEST_F(NotifyTest, BuildersPlaceTheEventFieldsWhereTheTablesSay)
{
    uint32_t ssd = 0;
    AddSession(&ssd);
    ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());

    tagMMANETINFO net{};
    for (uint32_t i = 0; i < 9; ++i) {
        net.auiLink[i] = 100 + i;
    }
    tagMMAQOSREPORT qos{};
    for (size_t i = 0; i < sizeof(qos) / 4; ++i) {
        reinterpret_cast<uint32_t *>(&qos)[i] = 1000 + static_cast<uint32_t>(i);
    }
    qos.fMos = 3.25f;
    qos.fEndCall = 4.5f;
    tagMMACODECINFO codec{2, "G722"};
    tagMMACODECINFO longName{1, {}};
    memset(longName.acCodecName, 'x', 30);  // 30 characters: the most the field takes
    tagMMACODECINFO tooLong{7, {}};
    memset(tooLong.acCodecName, 'y', 31);
    tagMMADOTDATAREPORT audioDot{};
    for (size_t i = 0; i < sizeof(audioDot); ++i) {
        reinterpret_cast<uint8_t *>(&audioDot)[i] = static_cast<uint8_t>(i * 7);
    }
    auto videoDot = std::make_unique<tagMMVDOTDATAREPORT>();
    for (size_t i = 0; i < sizeof(*videoDot); ++i) {
        reinterpret_cast<uint8_t *>(videoDot.get())[i] = static_cast<uint8_t>(i * 13);
    }
    tagMMAERRORTEXT error{0x1234, "engine failed"};
    tagMMVERRORTEXT fullError{9, {}};
    memset(fullError.acErrText, 'e', sizeof(fullError.acErrText));  // no terminator
    tagMMVNETINFO videoNet{1, 2, 3, 4, 5, 6};
    const float mos = 3.5f;

    struct Row {
        uint32_t medium;
        void *handle;
        uint32_t event;
        std::vector<uint8_t> data;
    } const rows[] = {
        {1, kNtfAudioHandle, MMA_NET_QUALITY, NtfWords({4})},
        {1, kNtfAudioHandle, MMA_NET_INFO, NtfBytes(net)},
        {1, kNtfAudioHandle, MMA_MOS, NtfBytes(mos)},
        {1, kNtfAudioHandle, MMA_ERROR_START_SEND_ERROR, {}},
        {1, kNtfAudioHandle, MMA_ERROR_START_RECV_ERROR, {}},
        {1, nullptr, MMA_AUDIO_MEDIA_TRACE_ERROR, {}},  // no session needed
        {1, kNtfAudioHandle, MMA_CODEC_INFO, NtfBytes(codec)},
        {1, kNtfAudioHandle, MMA_CODEC_INFO, NtfBytes(longName)},
        {1, kNtfAudioHandle, MMA_CODEC_INFO, NtfBytes(tooLong)},
        {1, kNtfAudioHandle, MMA_QOS_INFO, NtfBytes(qos)},
        {1, kNtfAudioHandle, MMA_DOTDATA_REPORT, NtfBytes(audioDot)},
        {1, kNtfAudioHandle, MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY, NtfBytes(error)},
        {2, kNtfVideoHandle, MMV_NET_QUALITY, NtfWords({0x1FF})},
        {2, kNtfVideoHandle, MMV_NET_INFO, NtfBytes(videoNet)},
        {2, kNtfVideoHandle, MMV_ERROR_START_SEND_ERROR, {}},
        {2, kNtfVideoHandle, MMV_ERROR_START_RECV_ERROR, {}},
        {2, nullptr, MMV_VIDEO_MEDIA_TRACE_ERROR, {}},
        {2, kNtfVideoHandle, MMV_CODEC_INFO, NtfBytes(codec)},
        {2, kNtfVideoHandle, MMV_VIDEO_DOTDATA_PROCESS, NtfBytes(*videoDot)},
        {2, kNtfVideoHandle, MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY, NtfBytes(fullError)},
        // Nothing goes out: no session, or no data.
        {1, nullptr, MMA_NET_QUALITY, NtfWords({4})},
        {1, kNtfAudioHandle, MMA_NET_INFO, {}},
        {1, nullptr, MMA_MOS, NtfBytes(mos)},
        {1, nullptr, MMA_ERROR_START_SEND_ERROR, {}},
        {1, kNtfAudioHandle, MMA_CODEC_INFO, {}},
        {1, nullptr, MMA_QOS_INFO, NtfBytes(qos)},
        {1, nullptr, MMA_DOTDATA_REPORT, NtfBytes(audioDot)},
        {2, kNtfVideoHandle, MMV_VIDEO_DOTDATA_PROCESS, {}},
        {2, kNtfVideoHandle, MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY, {}},
        {2, reinterpret_cast<void *>(0xBAD), MMV_NET_INFO, NtfBytes(videoNet)},
    };
    for (const Row &row : rows) {
        Raise(row.medium, row.handle, row.event, row.data);
    }
    const std::string out = notifytest::CheckRecords(host_.Got(), [&](void *handle) {
        return handle == kNtfAudioHandle || handle == kNtfVideoHandle ? ssd : 0;
    });
    EXPECT_EQ(out, "7 8 9 18 18 18 19 19 19 104 112 114 11 10 18 18 18 19 112 114\n");
    // The raw events reached the host first, each followed by what it became.
    EXPECT_EQ(host_.OfType(100).size() + host_.OfType(101).size(), std::size(rows));
}

// The trace error of a recording that failed names what failed and the record type: the
// session's last for a channel's recording (through its handle), 0 for the microphone. One
// without data, of another failure, or of a channel no session owns names no recording.
TEST_F(NotifyTest, ARecordingThatFailedIsNamedInItsError)
{
    uint32_t ssd = 0;
    CMediaSession *session = AddSession(&ssd);
    session->m_uiRecordType = 3;
    ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    struct Row {
        void *handle;
        std::vector<uint8_t> data;
        uint32_t session;
        uint8_t failure;
        uint8_t type;
    };
    const tagMMARECORDFAILURE started{5, MMA_RECORD_FAILED_START};
    const tagMMARECORDFAILURE written{5, MMA_RECORD_FAILED_WRITE};
    const tagMMARECORDFAILURE microphone{-1, MMA_RECORD_FAILED_WRITE};
    const tagMMARECORDFAILURE noSession{7, MMA_RECORD_FAILED_WRITE};
    const tagMMARECORDFAILURE other{5, 9};
    const Row rows[] = {
        {kNtfAudioHandle, NtfBytes(started), ssd, MEDIA_RECORD_FAILED_START, 3},
        {kNtfAudioHandle, NtfBytes(written), ssd, MEDIA_RECORD_FAILED_WRITE, 3},
        {nullptr, NtfBytes(microphone), 0, MEDIA_RECORD_FAILED_WRITE, 0},
        {nullptr, NtfBytes(noSession), 0, 0, 0},
        {kNtfAudioHandle, NtfBytes(other), ssd, 0, 0},
        {kNtfAudioHandle, {}, ssd, 0, 0},
    };
    for (const Row &row : rows) {
        Raise(1, row.handle, MMA_AUDIO_MEDIA_TRACE_ERROR, row.data);
    }
    const std::vector<notifytest::Received> got = host_.OfType(MEDIA_NTF_ERROR_INFO);
    ASSERT_EQ(got.size(), std::size(rows));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].record.uiSessionId, rows[i].session);
        const uint8_t named[4] = {1, 3, rows[i].failure, rows[i].type};
        EXPECT_EQ(memcmp(got[i].record.aucPayload, named, sizeof(named)), 0);
    }
    const std::string out = notifytest::CheckRecords(
        host_.Got(), [&](void *handle) { return handle == kNtfAudioHandle ? ssd : 0; });
    EXPECT_EQ(out, "18 18 18 18 18 18\n");
}

// A second dot-data report of a medium overwrites the block the first one pointed to.
TEST_F(NotifyTest, DotDataReportsShareOneBlockPerMedium)
{
    uint32_t ssd = 0;
    AddSession(&ssd);
    ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    tagMMADOTDATAREPORT first{}, second{};
    first.ucStat132 = 1;
    second.ucStat132 = 2;
    Raise(1, kNtfAudioHandle, MMA_DOTDATA_REPORT, NtfBytes(first));
    Raise(1, kNtfAudioHandle, MMA_DOTDATA_REPORT, NtfBytes(second));
    std::vector<notifytest::Received> dots = host_.OfType(MEDIA_NTF_DOTDATA_REPORT);
    ASSERT_EQ(dots.size(), 2u);
    auto a = MediaNtfRead<tagMEDIA_NTF_DOTDATA>(dots[0].record);
    auto b = MediaNtfRead<tagMEDIA_NTF_DOTDATA>(dots[1].record);
    EXPECT_EQ(a.pData, b.pData);
    EXPECT_EQ(a.uiDataLen, 288u);
    EXPECT_EQ(dots[0].block.at(0), 1);
    EXPECT_EQ(memcmp(b.pData, &second, sizeof(second)), 0);
}

// The QoS statistic goes out when the session says an abnormal period ended, or when the
// sample's figure at offset 32 is 10 or more and the session has a history: then with the
// whole history's figures.
TEST_F(NotifyTest, QosStatisticGoesOutWhenDue)
{
    ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    tagMMAQOSREPORT sample{};
    sample.fMos = 3.5f;
    sample.uiDelay = 40;
    sample.uiLoss = 2;
    sample.uiNetLoss = 1;
    sample.uiJitter = 30;
    sample.uiLoss2 = 3;
    sample.fMosThreshold = 1.0f;
    sample.uiLostThreshold = 50;
    sample.uiNetLostThreshold = 50;
    sample.uiJitterThreshold = 500;
    sample.uiDelayThreshold = 500;
    sample.uiAbnormalSamples = 1;
    struct Row {
        const char *what;
        bool history;
        uint32_t figure;  // at offset 32 of the sample
        bool sent;
    } const rows[] = {
        {"no history", false, 10, false},
        {"history, figure 10", true, 10, true},
        {"history, figure 9", true, 9, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        uint32_t ssd = 0;
        CMediaSession *session = AddSession(&ssd);
        if (row.history) {
            session->SessionSaveQosInfoParam(&sample);
        }
        tagMMAQOSREPORT event = sample;
        event.auiStat6[2] = row.figure;
        host_.Clear();
        Raise(1, kNtfAudioHandle, MMA_QOS_NOTIFY, NtfBytes(event));
        std::vector<notifytest::Received> qos = host_.OfType(MEDIA_NTF_AUDIO_STATISTIC_QOS);
        ASSERT_EQ(qos.size(), row.sent ? 1u : 0u);
        session->SetAudioHandle(nullptr);  // the next row's session takes the handle
        if (!row.sent) {
            continue;
        }
        // The sample's words by the tables' reader, the session's figures here: MOS, loss,
        // network loss, jitter, delay, RTP loss, seconds.
        EXPECT_EQ(notifytest::CheckRecords(qos, [&](void *) { return ssd; }), "103\n");
        const _CallBackParams &r = qos[0].record;
        EXPECT_EQ(r.uiSessionId, ssd);
        EXPECT_EQ(NtfFloatAt(r, 8), 3.5f);
        EXPECT_EQ(NtfWordAt(r, 12), 2u);
        EXPECT_EQ(NtfWordAt(r, 16), 1u);
        EXPECT_EQ(NtfWordAt(r, 20), 30u);
        EXPECT_EQ(NtfWordAt(r, 24), 40u);
        EXPECT_EQ(NtfWordAt(r, 60), 3u);
        EXPECT_EQ(NtfWordAt(r, 28), 5u);
        EXPECT_EQ(NtfWordAt(r, 84), 10u);
    }
}

// ---- Device lists ----------------------------------------------------------------------------

// Audio events 4 and 5 go to the host at once: the bare change, then the lists, which are
// released after the call (LeakSanitizer holds the test to that). Each list logs its entries
// with its own line; a failed playback query leaves no outputs.
TEST_F(NotifyTest, AudioDeviceChangesSendTheBareChangeThenTheLists)
{
    ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    tagMMADEVICECAPS mic{};
    strcpy(mic.acDeviceName, "USB Microphone");
    // Two devices of each kind the query answers.
    svcprobe::SetOutput("MMAGetNumDevices", 1, 0, NtfWords({2}));
    svcprobe::SetOutput("MMAGetDeviceCaps", 2, 0, NtfBytes(mic));
    const struct {
        uint32_t event;
        int64_t playbackResult;
        uint8_t outputs;
    } rows[] = {{MMA_INDEVICE_CHANGE, 1, 0}, {MMA_OUTDEVICE_CHANGE, 0, 2}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.event);
        svcprobe::SetResults("MMAGetNumDevices", {0, row.playbackResult});
        host_.Clear();
        mediatest::LogCapture log;
        Raise(1, nullptr, row.event, {});
        std::vector<notifytest::Received> got = host_.Got();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].record.uiType, row.event == MMA_INDEVICE_CHANGE ? 24u : 25u);
        for (size_t i = 4; i < sizeof(_CallBackParams); ++i) {
            ASSERT_EQ(reinterpret_cast<const uint8_t *>(&got[0].record)[i], 0) << i;
        }
        auto lists = MediaNtfRead<tagMEDIA_NTF_AUDIO_DEVICES>(got[1].record);
        EXPECT_EQ(lists.uiType, 23u);
        EXPECT_EQ(lists.ucInputNum, 2);
        EXPECT_EQ(lists.ucOutputNum, row.outputs);
        EXPECT_EQ(lists.pstOutput == nullptr, row.outputs == 0);
        ASSERT_EQ(got[1].inputs.size(), 2u);
        ASSERT_EQ(got[1].outputs.size(), row.outputs);
        std::vector<std::string> want;
        for (uint8_t i = 0; i < 2; ++i) {
            EXPECT_EQ(got[1].inputs[i].ucCaptureIndex, i);
            EXPECT_STREQ(got[1].inputs[i].strName, "USB Microphone");
            EXPECT_EQ(got[1].inputs[i].uiDeviceID, 0u);
            want.push_back("InputIndex:" + std::to_string(i) + ", InputName:USB Microphone");
        }
        for (uint8_t i = 0; i < row.outputs; ++i) {
            EXPECT_EQ(got[1].outputs[i].ucCaptureIndex, i);
            EXPECT_STREQ(got[1].outputs[i].strName, "USB Microphone");
            want.push_back("OutputIndex:" + std::to_string(i) + ", OutputName:USB Microphone");
        }
        const std::vector<mediatest::LogLine> lines = log.With("putIndex:");
        ASSERT_EQ(lines.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_NE(lines[k].text.find(want[k]), std::string::npos) << lines[k].text;
        }
    }
}

// ---- Threads ---------------------------------------------------------------------------------

// For a second: the statistics events of both media handed back by the hosts, video and audio
// device changes processed at once, and host threads registering both callbacks again and
// again (ThreadSanitizer watches the slots, the dispatchers and the shared blocks).
TEST_F(NotifyTest, EventsFlowWhileTheHostRegistersAgain)
{
    uint32_t ssd = 0;
    AddSession(&ssd);
    ASSERT_NO_FATAL_FAILURE(StartAndTakeCallbacks());
    notifytest::Host other;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    auto until = [&](std::function<void()> step) {
        return std::thread([end, step] {
            while (std::chrono::steady_clock::now() < end) {
                step();
            }
        });
    };
    tagMMAQOSREPORT qos{};
    tagMMADOTDATAREPORT audioDot{};
    auto videoDot = std::make_unique<tagMMVDOTDATAREPORT>();
    tagMMVNETINFO videoNet{1, 2, 3, 4, 5, 6};
    std::vector<std::thread> threads;
    threads.push_back(until([&] {
        Raise(1, kNtfAudioHandle, MMA_NET_QUALITY, NtfWords({3}));
        Raise(1, kNtfAudioHandle, MMA_QOS_INFO, NtfBytes(qos));
        Raise(1, kNtfAudioHandle, MMA_DOTDATA_REPORT, NtfBytes(audioDot));
    }));
    threads.push_back(until([&] {
        Raise(2, kNtfVideoHandle, MMV_NET_INFO, NtfBytes(videoNet));
        Raise(2, kNtfVideoHandle, MMV_VIDEO_DOTDATA_PROCESS, NtfBytes(*videoDot));
    }));
    threads.push_back(until([&] {
        Raise(2, kNtfVideoHandle, MMV_DEVICE_CHANGE, NtfWords({1}));
        Raise(1, nullptr, MMA_INDEVICE_CHANGE, {});
    }));
    threads.push_back(until([&] {
        for (notifytest::Host *h : {&host_, &other}) {
            Media_setNotifyCallback(&notifytest::Host::Callback, 0, h);
            Media_setNotifyCallback(&notifytest::Host::Callback, 1, h);
            svctest::Service()->SetNotifyCallback(&Media_NotifyCallback);
        }
    }));
    for (std::thread &t : threads) {
        t.join();
    }
    for (notifytest::Host *h : {&host_, &other}) {
        std::set<uint32_t> types;
        for (const notifytest::Received &r : h->Got()) {
            types.insert(r.record.uiType);
        }
        for (uint32_t want : {7u, 10u, 23u, 24u, 26u, 100u, 101u, 104u, 112u}) {
            EXPECT_EQ(types.count(want), 1u) << want;
        }
    }
}

// The dispatcher object is made once, whichever of eight threads asks first.
TEST(NotifyDispatcher, FirstCallsOnEightThreadsGiveOneObject)
{
    std::atomic<bool> go{false};
    std::vector<CMediaCallBack *> got(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            got[i] = CMediaCallBack::GetCallBack();
        });
    }
    go = true;
    for (std::thread &t : threads) {
        t.join();
    }
    ASSERT_NE(got[0], nullptr);
    for (CMediaCallBack *p : got) {
        EXPECT_EQ(p, got[0]);
    }
}

}  // namespace
