// The media API's preview, file playback and recording calls over the build's audio service and
// engine stand-in, paced in real time: the preview loops the microphone into the speaker WAV, a
// played file reaches the speaker WAV and its end the host, and recordings write their files
// (`soxi` for the rate and the length).
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api_fixture.h"
#include "g722_loopback_params.h"
#include "nuv_test_files.h"
#include "record_files.h"
#include "session_audio_call.h"
#include "socket_util.h"
#include "sox_stats.h"
#include "transport_test_util.h"
#include "zev_audio_sim.h"

namespace apiplaybuilt {
namespace {

using audiopeer::Pcm;

class ApiPlaybackBuiltTest : public apitest::ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        mic_ = dir_ / "mic.wav";
        speaker_ = dir_ / "speaker.wav";
        audiopeer::WriteWav(mic_, audiopeer::Tones(3000), 16000);
        audiopeer::UseStandInFiles(mic_, speaker_, dir_.Path());
        const _MediaInit init = svctest::MakeInit(1, 0);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        saved_ = *svctest::Service()->GetConfigPtr();
    }
    void TearDown() override
    {
        ApiTest::TearDown();
        svctest::Service()->SetConfig(&saved_);
        audiopeer::ForgetStandInFiles();
    }
    static int32_t Channel(uint32_t id) { return svctest::AudioChannelOf(id); }

    nuvtest::ScratchDir dir_;
    std::string mic_, speaker_;
    CMediaServiceConfig saved_;
};

TEST_F(ApiPlaybackBuiltTest, APreviewLoopsTheMicrophoneIntoTheSpeaker)
{
    _MediaConfig config;
    memset(&config, 0, sizeof(config));
    config.uiParamMask = 0x1;
    config.stAudioConfig.uiParamMask = 0x1;
    config.stAudioConfig.usStartPort =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(21000 + getpid() % 200 * 40), 40);
    config.stAudioConfig.usEndPort = static_cast<uint16_t>(config.stAudioConfig.usStartPort + 39);
    ASSERT_EQ(MEDIA_Config(&config), MEDIA_RET_OK);

    tagMEDIA_S_AUDIO_PREVIEW preview;
    memset(&preview, 0, sizeof(preview));
    strcpy(preview.acCodecName, "G722");
    preview.uiPayloadType = 9;
    ASSERT_EQ(MEDIA_AudioPreview(&preview), MEDIA_RET_OK);
    const uint32_t id = preview.uiPreviewId;
    ASSERT_NE(id, 0u);
    const int32_t channel = Channel(id);
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(channel).uiPacketsReceived >= 60; }, 5000));
    EXPECT_EQ(MEDIA_EndAudioPreview(id), MEDIA_RET_OK);
    EXPECT_EQ(svctest::Service()->GetSessionById(id), nullptr);
    EXPECT_TRUE(
        nuvtest::Eventually([&] { return sessioncall::ChannelState(channel).iExists == 0; }));
    EXPECT_EQ(MEDIA_EndAudioPreview(id), MEDIA_RET_FAIL);  // no such session any more
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);               // the speaker file is written

    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &speaker));
    audiopeer::ExpectSpeakerHoldsMicG722(speaker, mic_, dir_.Path(), channel);
}

TEST_F(ApiPlaybackBuiltTest, APlayedFileReachesTheSpeakerAndItsEndTheHost)
{
    const std::string file = dir_ / "play.wav";
    const Pcm tone = audiopeer::Tones(500);
    audiopeer::WriteWav(file, tone, 16000);
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), MEDIA_RET_OK);
    tagMEDIA_S_PLAY_FILE play = apitest::WavPlay(file);
    ASSERT_EQ(MEDIA_PlayFile(&play), MEDIA_RET_OK);
    ASSERT_TRUE(host.WaitType(MEDIA_NTF_AUDIO_EVENT, 1, 5000));
    EXPECT_EQ(apitest::RawEvent(host.OfType(MEDIA_NTF_AUDIO_EVENT)[0]), 0u);
    EXPECT_EQ(MEDIA_EndPlayFile(static_cast<int32_t>(play.handle), 0), MEDIA_RET_OK);

    // Opened for the extended callback: its end goes there alone.
    notifytest::Host extended;
    ASSERT_EQ(MEDIA_SetNotifyCallbackEx(&notifytest::Host::Callback, &extended), MEDIA_RET_OK);
    play.bOpenMedia = 1;
    ASSERT_EQ(MEDIA_PlayFile(&play), MEDIA_RET_OK);
    ASSERT_TRUE(extended.WaitType(MEDIA_NTF_AUDIO_EVENT, 1, 5000));
    EXPECT_EQ(apitest::RawEvent(extended.OfType(MEDIA_NTF_AUDIO_EVENT)[0]), 0u);
    EXPECT_EQ(host.OfType(MEDIA_NTF_AUDIO_EVENT).size(), 1u);
    EXPECT_EQ(MEDIA_EndPlayFile(static_cast<int32_t>(play.handle), 0), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_SetNotifyCallbackEx(nullptr, nullptr), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_SetNotifyCallback(nullptr, nullptr), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);

    // Both plays stand in the speaker file as the file holds them, at its level.
    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(speaker_, &speaker));
    EXPECT_TRUE(audiopeer::Align(speaker, tone).exact);
    EXPECT_NEAR(soxstats::Level(speaker_, "Pk lev dB"), soxstats::Level(file, "Pk lev dB"), 0.1);
}

// The port range of a settings call binds the next session's audio; gains and mutes of a call
// on a running channel reach the engine's channel.
TEST_F(ApiPlaybackBuiltTest, AudioSettingsReachTheEngine)
{
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.uiParamMask = 0x2;
    caps.usStartPort =
        transport_test::FreeEvenBlock(static_cast<uint16_t>(23000 + getpid() % 200 * 40), 40);
    caps.usEndPort = static_cast<uint16_t>(caps.usStartPort + 39);
    ASSERT_EQ(MEDIA_SetAudioCaps(&caps), MEDIA_RET_OK);
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), MEDIA_RET_OK);
    _MEDIA_NET_ADDR_S local;
    memset(&local, 0, sizeof(local));
    local.enAddrType = 2;
    strcpy(local.unAddrIP.addrIpV4, "127.0.0.1");
    ASSERT_EQ(MEDIA_GetLocalAddr(id, MEDIA_CHANNEL_AUDIO, &local), MEDIA_RET_OK);
    EXPECT_EQ(local.usRtpPort, caps.usStartPort);
    EXPECT_EQ(audiotest::UdpSockets().count(audiotest::At("127.0.0.1", caps.usStartPort)), 1u);

    tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(local.usRtpPort);
    chan.bSrtp = 0;
    chan.stAudio.stRemoteAddr = local;
    ASSERT_EQ(MEDIA_OpenChannel(id, &chan), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), MEDIA_RET_OK);
    const int32_t channel = Channel(id);
    caps.uiSessionId = id;
    caps.usStartPort = caps.usEndPort = 0;
    caps.stAudioParams.uiParamMask = 0x1 | 0x2 | 0x4;
    caps.stAudioParams.iInGain = 20;
    caps.stAudioParams.iOutGain = 5;
    caps.stAudioParams.uiDvMask = 0x1;
    caps.stAudioParams.iDvi = 1;
    ASSERT_EQ(MEDIA_SetAudioCaps(&caps), MEDIA_RET_OK);
    EXPECT_TRUE(nuvtest::Eventually([&] {
        const ZEV_SIM_CHANNEL_STATE s = sessioncall::ChannelState(channel);
        return s.fInputScale == 2.0f && s.fOutputScale == 0.5f && s.iMuted != 0;
    })) << sessioncall::ChannelState(channel).fInputScale;
    EXPECT_EQ(MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_DeleteSession(id), MEDIA_RET_OK);
}

// A digit out of band: the telephone events in the far end's capture, read by tshark.
TEST_F(ApiPlaybackBuiltTest, ARedialReachesTheFarEndAsTelephoneEvents)
{
    constexpr uint32_t kDtmfPt = 101;
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), MEDIA_RET_OK);
    mediatest::SetG722Loopback(svctest::Service()->GetSessionById(id)->GetAudioParamsPtr());
    _MEDIA_NET_ADDR_S local;
    memset(&local, 0, sizeof(local));
    local.enAddrType = 2;
    strcpy(local.unAddrIP.addrIpV4, "127.0.0.1");
    ASSERT_EQ(MEDIA_GetLocalAddr(id, MEDIA_CHANNEL_AUDIO, &local), MEDIA_RET_OK);
    uint16_t peerPort = 0;
    std::unique_ptr<audiopeer::Peer> peer = sessioncall::FarEnd(local.usRtpPort, &peerPort);
    ASSERT_TRUE(peer);
    tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(peerPort);
    chan.bSrtp = 0;
    chan.stAudio.bUse2833 = 1;
    chan.stAudio.ui2833PTValue = kDtmfPt;
    ASSERT_EQ(MEDIA_OpenChannel(id, &chan), MEDIA_RET_OK);
    ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), MEDIA_RET_OK);
    (void)Channel(id);

    const tagMEDIA_S_REDIAL redial = {id, 7, 1};
    ASSERT_EQ(MEDIA_Redial(&redial), MEDIA_RET_OK);
    auto events = [&] {
        size_t n = 0;
        for (const audiopeer::Arrival &a : peer->Arrivals()) {
            n += !a.bRtcp && a.data.size() > 12 && (a.data[1] & 0x7F) == kDtmfPt;
        }
        return n;
    };
    ASSERT_TRUE(nuvtest::Eventually([&] { return events() >= 7; }));
    std::vector<std::string> lines;
    for (const std::string &line : audiotest::TsharkDump(
             dir_, peer->Text2pcapInput(false, false), local.usRtpPort, peerPort,
             "udp.port==" + std::to_string(peerPort) + ",rtp",
             "-e rtpevent.event_id -e rtpevent.end_of_event -o rtpevent.event_payload_type_value:" +
                 std::to_string(kDtmfPt),
             "%H:%M:%S.")) {
        if (!line.empty() && line[0] != '\t') {
            lines.push_back(line);
        }
    }
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines.front(), "7\t0");
    EXPECT_EQ(lines.back(), "7\t1");
    EXPECT_EQ(MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), MEDIA_RET_OK);
    EXPECT_EQ(MEDIA_DeleteSession(id), MEDIA_RET_OK);
    const tagMEDIA_S_REDIAL gone = {id, 7, 1};
    EXPECT_EQ(MEDIA_Redial(&gone), MEDIA_RET_FAIL);
}

// Recordings without a session, and the refusals of a type the service does not know and of a
// session without a channel.
TEST_F(ApiPlaybackBuiltTest, RecordingsWriteTheirFiles)
{
    struct Row {
        uint32_t session;
        uint8_t type;
        uint16_t fileSize;
        int result;
        bool file;
    };
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), MEDIA_RET_OK);
    const Row rows[] = {{0, 0, 0, 0, true},   {0, 4, 0, 0, false},  {0, 9, 0, 1, false},
                        {id, 2, 0, 1, false}, {id, 7, 0, 1, false}, {0, 0, 300, 0, true}};
    int n = 0;
    for (const Row &row : rows) {
        const std::string file = dir_ / ("rec" + std::to_string(n++) + ".wav");
        SCOPED_TRACE(file);
        tagMEDIA_S_RECORD record;
        memset(&record, 0, sizeof(record));
        record.uiSessionId = row.session;
        record.ucRecordType = row.type;
        record.usFileSize = row.fileSize;
        record.uiSampleFreq = 16000;
        strcpy(record.acFileName, file.c_str());
        strcpy(record.acCodecName, "L16");
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_StartRecord(&record), row.result);
        EXPECT_TRUE(log.Once("fileSize: " + std::to_string(row.fileSize != 0 ? row.fileSize : 100),
                             mediatest::kInf))
            << log.Dump();
        if (row.result == 0 && row.file) {
            EXPECT_TRUE(nuvtest::Eventually([&] {
                std::ifstream f(file, std::ios::binary | std::ios::ate);
                return f && f.tellg() >= 44 + 16000;
            }));
        }
        (void)MEDIA_StopRecord(&record);
        if (row.file) {
            const std::pair<int, long> info = recfiles::Soxi(file);
            EXPECT_EQ(info.first, 16000);
            EXPECT_GE(info.second, 8000);
        } else {
            EXPECT_NE(access(file.c_str(), F_OK), 0);
        }
    }
    EXPECT_EQ(MEDIA_DeleteSession(id), MEDIA_RET_OK);
}

// Two host threads at once: one starts a microphone recording (a file of its own per round) and
// an endless play, then stops both, round after round; the other, meanwhile, plays and stops the
// microphone recording over and over. Every start and play answers 0, and each recording is
// ended by exactly one stop that answers 0, the one that found it running: the others stopped
// nothing and answer 1. Every recorded file is a WAV once the engine's file threads have ended.
// (Not paced: also run under ThreadSanitizer.)
class ApiFileThreadsTest : public ApiPlaybackBuiltTest {
protected:
    // A 16-bit mono WAV at 16000 Hz whose header counts every byte after it.
    static bool WholeWav(const std::string &path)
    {
        const std::string bytes = nuvtest::ReadFile(path);
        auto le32 = [&](size_t at) {
            uint32_t v = 0;
            memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        return bytes.size() >= 44 && bytes.compare(0, 4, "RIFF") == 0 &&
               bytes.compare(8, 8, "WAVEfmt ") == 0 && bytes.compare(36, 4, "data") == 0 &&
               le32(4) == bytes.size() - 8 && le32(24) == 16000 && le32(40) == bytes.size() - 44;
    }
};

TEST_F(ApiFileThreadsTest, PlaysAndRecordingsFromTwoThreadsAnswerWhatHappened)
{
    const std::string played = dir_ / "played.wav";
    audiopeer::WriteWav(played, audiopeer::Tones(200), 16000);
    constexpr int kRounds = 150;
    enum { kStartRecord, kPlay, kEndPlay, kCalls };
    std::atomic<int> failed[kCalls] = {};
    std::atomic<int> stopped{0};  // stops that answered 0
    auto stop = [&](const tagMEDIA_S_RECORD &record) {
        stopped += MEDIA_StopRecord(&record) == MEDIA_RET_OK;
    };
    std::atomic<bool> go{false}, recorded{false};
    auto recordOf = [&](int round) {
        tagMEDIA_S_RECORD record;
        memset(&record, 0, sizeof(record));
        record.uiSampleFreq = 16000;
        const std::string file = dir_ / ("rec" + std::to_string(round) + ".wav");
        snprintf(record.acFileName, sizeof(record.acFileName), "%s", file.c_str());
        strcpy(record.acCodecName, "L16");
        return record;
    };
    // Starts an endless play (still playing at its end): its handle, or -1 when refused.
    auto play = [&] {
        tagMEDIA_S_PLAY_FILE p = apitest::WavPlay(played);
        p.loops = 0xFFFFFFFFu;
        const bool ok = MEDIA_PlayFile(&p) == MEDIA_RET_OK;
        failed[kPlay] += !ok;
        return ok ? static_cast<int32_t>(p.handle) : -1;
    };
    auto endPlay = [&](int32_t handle) {
        if (handle != -1) {
            failed[kEndPlay] += MEDIA_EndPlayFile(handle, 0) != MEDIA_RET_OK;
        }
    };
    std::thread recorder([&] {
        while (!go) {
            std::this_thread::yield();
        }
        for (int i = 0; i < kRounds; ++i) {
            const tagMEDIA_S_RECORD record = recordOf(i);
            failed[kStartRecord] += MEDIA_StartRecord(&record) != MEDIA_RET_OK;
            const int32_t handle = play();
            endPlay(handle);
            stop(record);
        }
        recorded = true;
    });
    std::thread stopper([&] {
        const tagMEDIA_S_RECORD record = recordOf(-1);  // a stop reads no file name
        go = true;
        for (int i = 0; !recorded; ++i) {
            const int32_t handle = i % 8 == 0 ? play() : -1;
            stop(record);
            endPlay(handle);
        }
    });
    recorder.join();
    stopper.join();
    const char *names[kCalls] = {"record starts", "plays", "play ends"};
    for (int c = 0; c < kCalls; ++c) {
        EXPECT_EQ(failed[c].load(), 0) << names[c] << " that answered a failure";
    }
    EXPECT_EQ(stopped.load(), kRounds) << "recordings ended by a stop that answered 0";
    ASSERT_EQ(ZevAudioSim_WaitFileThreads(nuvtest::kBoundMs), 0);
    for (int i = 0; i < kRounds; ++i) {
        const std::string file = dir_ / ("rec" + std::to_string(i) + ".wav");
        EXPECT_TRUE(WholeWav(file)) << file;
    }
}

// Play files whose rate the engine does not convert are refused (a false 2^31 - 1 Hz made every
// 10 ms tick read 21 million samples under the engine's lock); the ends of its range play.
class ApiPlayFileRateTest : public ApiPlaybackBuiltTest {};

TEST_F(ApiPlayFileRateTest, RatesOutsideTheEnginesAreRefused)
{
    struct Row {
        int rate;
        int result;
    };
    const Row rows[] = {{2147483647, MEDIA_RET_FAIL},
                        {48001, MEDIA_RET_FAIL},
                        {7999, MEDIA_RET_FAIL},
                        {8000, MEDIA_RET_OK},
                        {48000, MEDIA_RET_OK}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rate);
        const std::string file = dir_ / ("at" + std::to_string(row.rate) + ".wav");
        audiopeer::WriteWav(file, audiopeer::Tones(100), row.rate);
        tagMEDIA_S_PLAY_FILE play = apitest::WavPlay(file);
        EXPECT_EQ(MEDIA_PlayFile(&play), row.result);
        if (row.result == MEDIA_RET_OK) {
            EXPECT_EQ(MEDIA_EndPlayFile(static_cast<int32_t>(play.handle), 0), MEDIA_RET_OK);
        }
    }
}

// Recording the microphone onto a disk that fills. A start where not even the header fits is
// refused and leaves no file; otherwise the host hears of the first failed write at once (audio
// event 40, the engine's error event, processed as an error naming the microphone), the stop
// answers the failure, and the file holds what fit under a header that counts it.
TEST_F(ApiPlaybackBuiltTest, RecordingOntoAFullDiskAnswersAFailureAndKeepsWhatFit)
{
    notifytest::Host host;
    ASSERT_EQ(MEDIA_SetNotifyCallback(&notifytest::Host::Callback, &host), MEDIA_RET_OK);
    auto errorEvents = [&] {
        size_t n = 0;
        for (const notifytest::Received &r : host.OfType(MEDIA_NTF_AUDIO_EVENT)) {
            n += apitest::RawEvent(r) == 40;
        }
        return n;
    };
    struct Row {
        const char *what;
        bool device;  // /dev/full; else a small file system with `room` bytes free
        size_t room;
        int start;
    };
    const Row rows[] = {{"/dev/full", true, 0, MEDIA_RET_FAIL},
                        {"nothing free", false, 0, MEDIA_RET_FAIL},
                        {"4 KB free", false, 4096, MEDIA_RET_OK}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<recfiles::SmallFileSystem> fs;
        std::string file = "/dev/full";
        if (!row.device) {
            if (geteuid() != 0) {
                std::cout << "[ SKIPPED  ] " << row.what << ": mounting a file system needs root\n";
                continue;
            }
            fs = std::make_unique<recfiles::SmallFileSystem>(dir_ / "small", row.room);
            ASSERT_TRUE(fs->Mounted());
            file = dir_ / "small/rec.wav";
        }
        tagMEDIA_S_RECORD record;
        memset(&record, 0, sizeof(record));
        record.uiSampleFreq = 16000;
        strcpy(record.acFileName, file.c_str());
        strcpy(record.acCodecName, "L16");
        const size_t errors = errorEvents();
        EXPECT_EQ(MEDIA_StartRecord(&record), row.start);
        if (row.start != MEDIA_RET_OK) {
            (void)MEDIA_StopRecord(&record);
            if (!row.device) {
                EXPECT_NE(access(file.c_str(), F_OK), 0) << "a refused start left its file";
            }
            continue;
        }
        EXPECT_TRUE(nuvtest::Eventually([&] { return errorEvents() > errors; }));
        // The processed error comes when the host hands the raw event back, after the raw one.
        std::vector<notifytest::Received> named;
        auto collectNamed = [&] {
            named.clear();
            for (const notifytest::Received &r : host.OfType(MEDIA_NTF_ERROR_INFO)) {
                if (r.rawEvent == 40) {
                    named.push_back(r);
                }
            }
            return !named.empty();
        };
        EXPECT_TRUE(nuvtest::Eventually(collectNamed));
        ASSERT_EQ(named.size(), 1u);
        const _CallBackParams &error = named[0].record;
        EXPECT_EQ(error.uiSessionId, 0u);
        const uint8_t microphone[4] = {1, 3, MEDIA_RECORD_FAILED_WRITE, 0};
        EXPECT_EQ(memcmp(error.aucPayload, microphone, sizeof(microphone)), 0);
        EXPECT_EQ(MEDIA_StopRecord(&record), MEDIA_RET_FAIL);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_GT(st.st_size, 44);
        EXPECT_LE(static_cast<size_t>(st.st_size), row.room);
        const std::pair<int, long> info = recfiles::Soxi(file);
        EXPECT_EQ(info.first, 16000);
        EXPECT_EQ(info.second, (st.st_size - 44) / 2);
    }
    ASSERT_EQ(MEDIA_SetNotifyCallback(nullptr, nullptr), MEDIA_RET_OK);
}

}  // namespace
}  // namespace apiplaybuilt
