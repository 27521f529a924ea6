// The notification road over the build's service libraries and engine stand-ins: a camera
// change with the stand-in's cameras, the end of a file played to the remote side coming back
// as event 0 from the audio thread, a call whose statistics cycle and start failure reach the
// host as notifications (and whose real-time records the session keeps), and a video call whose
// camera change and engine messages do.
#include <dlfcn.h>
#include <string.h>

#include <memory>
#include <string>
#include <thread>

#include "MediaAudio.h"
#include "MediaAudioParams.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "audio_peer.h"
#include "call_leg.h"
#include "g722_loopback_params.h"
#include "mma_records.h"
#include "notify_fixture.h"
#include "notify_host.h"
#include "sv_device_ids.h"
#include "sv_peer.h"
#include "sv_side_params.h"
#include "video_stream_fixture.h"
#include "zev_audio_sim.h"

namespace {

constexpr uint32_t kNtfBoth = 0x30003;

// A session of the service that owns the handles the test gives it, removed at the end.
class NtfServiceSession {
public:
    NtfServiceSession() { id_ = svctest::Service()->GetSessionManager()->CreatSession(&session_); }
    ~NtfServiceSession()
    {
        session_->SetAudioHandle(nullptr);
        session_->SetVideoHandle(nullptr);
        svctest::Service()->GetSessionManager()->DeleteSession(id_);
    }
    CMediaSession *operator->() const { return session_; }
    CMediaSession *Get() const { return session_; }
    uint32_t Id() const { return id_; }

private:
    CMediaSession *session_ = nullptr;
    uint32_t id_ = 0;
};

// Whether each multi-stream slot of the session holds the record's entry: its frame-size and
// profile texts and the words a slot keeps.
bool NtfSlotsHold(const CMediaVideoParams &video, const tagMMVSVCRTPARAM &record)
{
    for (size_t k = 0; k < MMV_SVC_DOWN_STREAM_NUM; ++k) {
        tagMediaSvcStatSlot slot;
        memcpy(&slot, video.m_aucSvcStatistic[k], sizeof(slot));
        const tagMMVSVCRTENTRY &e = record.astEntry[k];
        if (strncmp(slot.acSendFrameSize, e.acSendFramesize, sizeof(slot.acSendFrameSize)) != 0 ||
            strncmp(slot.acRecvFrameSize, e.acRecvFramesize, sizeof(slot.acRecvFrameSize)) != 0 ||
            strncmp(slot.acSendProfile, e.acSendProfile, sizeof(slot.acSendProfile)) != 0 ||
            strncmp(slot.acRecvProfile, e.acRecvProfile, sizeof(slot.acRecvProfile)) != 0) {
            return false;
        }
        for (uint8_t w : tagMediaSvcStatSlot::kRecordWord) {
            uint32_t word;
            memcpy(&word, reinterpret_cast<const uint8_t *>(&e) + 4u * w, sizeof(word));
            if (slot.Word(w) != word) {
                return false;
            }
        }
    }
    return true;
}

// Both media over the build's libraries, the host registered; a video stream of the main video
// object is opened by the tests that need one, raising its events to the service.
class NotifyBuiltTest : public videostream::VideoStreamTest {
protected:
    void SetUp() override
    {
        mic_ = dir_.Path() + "/mic.wav";
        audiopeer::WriteWav(mic_, audiopeer::Tones(3000), 16000);
        audiopeer::UseStandInFiles(mic_, dir_.Path() + "/speaker.wav");
        withAudio_ = true;
        VideoStreamTest::SetUp();
        host_.Register();
        eventCallback_ = &CMediaService::OnVideoCallBack;
    }
    void TearDown() override
    {
        if (audioHandle_ != nullptr) {
            (void)audio_->Close(&audioHandle_, kNtfBoth);
            (void)audio_->CloseAudioHandle(&audioHandle_);
            (void)audio_->PostClose();
        }
        if (handle_ != nullptr) {
            (void)video_->CloseStream(&handle_);
            (void)video_->CloseVideoHandle(&handle_);
        }
        session_.reset();  // once nothing raises events for it
        notifytest::Host::Unregister();
        VideoStreamTest::TearDown();
        ZevVideoSim_SetCameras(nullptr);
        ZevAudioSim_FailNext("", 0);  // disarms what a test left armed
        audiopeer::ForgetStandInFiles();
    }
    // An audio channel of G.722 with its events to the service, user value `user`.
    // With an owner, the session holds the channel's handle before the channel opens, as a
    // session's own open does: the channel's first events then already map to it.
    void OpenAudio(void *user, const std::string &remoteIp, uint16_t remotePort,
                   CMediaSession *owner = nullptr)
    {
        audio_ = svctest::Service()->GetAudioPtr();
        mediatest::SetG722Loopback(&audioParams_);
        audioParams_.m_pfnCallback = &CMediaService::OnAudioCallBack;
        audioParams_.m_pUserData = user;
        ASSERT_EQ(audio_->PreOpen(&audioParams_), 0);
        ASSERT_EQ(audio_->OpenAudioHandle(&audioHandle_), 0);
        if (owner != nullptr) {
            owner->SetAudioHandle(audioHandle_);
        }
        CMediaTransAddr &remote = audioParams_.m_Trans.m_RemoteAddr;
        remote = audioParams_.m_Trans.m_LocalAddr;
        if (!remoteIp.empty()) {
            remote.m_strIp = remoteIp;
            remote.m_usRtpPort = remotePort;
            remote.m_usRtcpPort = static_cast<uint16_t>(remotePort + 1);
        }
        ASSERT_EQ(audio_->Open(&audioHandle_, &audioParams_, kNtfBoth), 0);
        tagMEDIA_S_UP_AUDIO_STREAM_INFO info = {1, 0x5A5A1234};
        ASSERT_EQ(audio_->Start(audioHandle_, kNtfBoth, &info), 0);
    }

    // The main video of the session made, its stream open to the peer program's service with
    // the events to the session; our up stream is the peer's kTestUp.
    void OpenToPeer(std::unique_ptr<svtest::Peer> *peer)
    {
        eventUser_ = session_->Get();
        ASSERT_NO_FATAL_FAILURE(Reserve(svctest::Service()->GetVideoPtr()));
        (*session_)->SetVideoHandle(handle_);
        *peer = std::make_unique<svtest::Peer>(params_.m_Trans.m_LocalAddr.m_usRtpPort);
        const std::vector<long> peerPort = (*peer)->Answer("PORT");
        ASSERT_EQ(peerPort.size(), 1u);
        ASSERT_EQ((*peer)->Line(), "READY");
        ASSERT_NO_FATAL_FAILURE(
            OpenTo("127.0.0.2", static_cast<uint16_t>(peerPort[0]), svtest::kTestUp));
    }

    nuvtest::ScratchDir dir_;
    std::string mic_;
    notifytest::Host host_;
    std::unique_ptr<NtfServiceSession> session_;
    CAudio *audio_ = nullptr;
    CMediaAudioParams audioParams_;
    void *audioHandle_ = nullptr;
};

// A camera change of the engine makes the video service raise event 9, which the host gets at
// once as the camera list: each camera's name, orientation and id. A list holds at most 255.
TEST_F(NotifyBuiltTest, ACameraChangeSendsTheCameraList)
{
    struct Row {
        const char *what;
        std::string cameras;
        size_t count;
    } rows[] = {
        {"two cameras", "Front|cam-front|90|640x360@30;Back \xc3\xa9|cam-back|270|320x180@15", 2},
        {"300 cameras", "", 255},
    };
    for (int i = 0; i < 300; ++i) {
        rows[1].cameras += (i ? ";" : "") + std::string("Cam ") + std::to_string(i) + "|id-" +
                           std::to_string(i) + "|0|160x90@5";
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The video service counts the cameras when it starts.
        ASSERT_EQ(ZevVideoSim_SetCameras(row.cameras.c_str()), ZEV_V_OK);
        ASSERT_EQ(Stop(), 0u);
        ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
        host_.Clear();
        ZEV_V_CAMERA_INFO changed{};
        ASSERT_EQ(ZEV_V_Engine_EnumCamera(0, &changed), ZEV_V_OK);
        std::thread engine([&] {
            EXPECT_EQ(ZevVideoSim_InjectMessage(100, nullptr, &changed, sizeof(changed)), ZEV_V_OK);
        });
        engine.join();
        std::vector<notifytest::Received> got = host_.OfType(MEDIA_NTF_VIDEO_DEVICE_CHANGE);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(host_.OfType(MEDIA_NTF_VIDEO_EVENT).empty());  // nothing raw
        auto list = MediaNtfRead<tagMEDIA_NTF_VIDEO_DEVICES>(got[0].record);
        EXPECT_EQ(list.uiSessionId, 0u);
        EXPECT_EQ(list.bIsDeviceLost, 0u);
        ASSERT_EQ(list.ucCaptureNum, row.count);
        ASSERT_EQ(got[0].inputs.size(), row.count);
        std::vector<std::string> ids;
        std::vector<ZEV_V_CAMERA_INFO> cameras(row.count);
        for (size_t k = 0; k < row.count; ++k) {
            ASSERT_EQ(ZEV_V_Engine_EnumCamera(static_cast<uint32_t>(k), &cameras[k]), ZEV_V_OK);
            ids.push_back(cameras[k].szCameraID);
        }
        const std::vector<uint32_t> want = svtest::PythonDeviceIds(ids);
        ASSERT_EQ(want.size(), row.count);
        for (size_t k = 0; k < row.count; ++k) {
            const _DeviceInfo &e = got[0].inputs[k];
            uint32_t orientation = 0;
            ASSERT_EQ(ZEV_V_Engine_GetOrientation(&cameras[k], &orientation), ZEV_V_OK);
            ASSERT_EQ(e.ucCaptureIndex, static_cast<uint8_t>(k));
            ASSERT_STREQ(e.strName, cameras[k].szCameraName);
            ASSERT_EQ(e.uiOrientation, orientation);
            ASSERT_EQ(e.uiDeviceID, want[k]) << k;
        }
    }
}

// A file played to the remote side ends: the engine's notification goes back to the audio
// thread as event 20, where the audio service raises event 0 without data; the host receives
// that raw, from the audio thread, and nothing raw for event 20.
TEST_F(NotifyBuiltTest, TheEndOfAFilePlayedToTheFarEndComesBackFromTheAudioThread)
{
    int user = 0;
    ASSERT_NO_FATAL_FAILURE(OpenAudio(&user, "", 0));
    const std::string file = dir_.Path() + "/half.wav";
    audiopeer::WriteWav(file, audiopeer::Tones(500), 16000);
    CMediaAudioDevice device;
    device.m_uiDeviceMask = MMA_DEVICE_MASK_PLAY_FILE;
    device.m_strPlayFile = file;
    ASSERT_EQ(audio_->ModifyDevice(audioHandle_, &device), 0);

    // The end of the local playing comes too, with its play handle, from the engine's thread.
    auto remoteEnds = [&] {
        std::vector<notifytest::Received> ends;
        for (const notifytest::Received &r : host_.OfType(MEDIA_NTF_AUDIO_EVENT)) {
            auto raw = MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(r.record);
            EXPECT_NE(raw.uiEventId, static_cast<uint32_t>(MMA_ZEV_NTF));
            if (raw.uiEventId == MMA_PLAY_END && raw.pEventData == nullptr) {
                ends.push_back(r);
            }
        }
        return ends;
    };
    ASSERT_TRUE(nuvtest::Eventually([&] { return !remoteEnds().empty(); }, 5000));
    const std::vector<pid_t> audioThread = svctest::TasksNamed(svctest::kAudioThreadName);
    ASSERT_EQ(audioThread.size(), 1u);
    const std::vector<notifytest::Received> ends = remoteEnds();
    ASSERT_EQ(ends.size(), 1u);
    auto raw = MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(ends[0].record);
    EXPECT_EQ(raw.pHandle, audioHandle_);
    EXPECT_EQ(raw.uiDataLen, 0u);
    EXPECT_EQ(raw.pUserData, &user);
    EXPECT_EQ(ends[0].tid, audioThread[0]);
    // The local playing's end, handed back, is type 4 with its play handle.
    ASSERT_TRUE(host_.WaitType(MEDIA_NTF_AUDIO_PLAY_END, 1, 5000));
    notifytest::CheckRecords(host_.Got(), [](void *) { return 0u; });
}

// A call of a few seconds: video to the peer program, audio whose receive start fails. The
// video statistics cycle (once a second, dot data every second cycle) brings the video net
// information, net quality and dot-data notifications, the failed start the error information.
// Each is checked against its event by the tables' reader.
TEST_F(NotifyBuiltTest, ACallsStatisticsAndAStartFailureReachTheHost)
{
    session_ = std::make_unique<NtfServiceSession>();
    NtfServiceSession &session = *session_;
    // In multi-stream mode the session keeps each real-time record (event 34) by slot.
    CMediaVideoParams &sessionVideo = *session->GetVideoParamsPtr();
    sessionVideo.m_Encoder.m_uiExt4 = 1;
    memset(sessionVideo.m_aucSvcStatistic, 0xAB, sizeof(sessionVideo.m_aucSvcStatistic));
    ASSERT_EQ(svctest::Service()->GetVideoPtr()->SetDotdataCollectDuration(1), 0u);
    std::unique_ptr<svtest::Peer> peer;
    ASSERT_NO_FATAL_FAILURE(OpenToPeer(&peer));

    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_StartListen", -5), 0);
    ASSERT_NO_FATAL_FAILURE(OpenAudio(session.Get(), "127.0.0.2", 39998, session.Get()));

    for (uint32_t type : {MEDIA_NTF_VIDEO_NET_INFO, MEDIA_NTF_VIDEO_NET_QUALITY,
                          MEDIA_NTF_DOTDATA_REPORT, MEDIA_NTF_ERROR_INFO}) {
        EXPECT_TRUE(host_.WaitType(type, 1, 10000)) << type;
    }
    ASSERT_EQ(svctest::Service()->GetVideoPtr()->SetDotdataCollectDuration(0), 0u);
    ASSERT_NO_FATAL_FAILURE(peer->Quit());

    // The session holds the last real-time record handed back; records are saved under the
    // service mutex, so one taken under it is saved or still to come.
    EXPECT_TRUE(nuvtest::Eventually([&] {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        std::vector<uint8_t> last;
        for (const notifytest::Received &r : host_.OfType(MEDIA_NTF_VIDEO_EVENT)) {
            if (MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(r.record).uiEventId == MMV_SVC_RT_PARAM) {
                last = r.block;
            }
        }
        return last.size() == sizeof(tagMMVSVCRTPARAM) &&
               NtfSlotsHold(sessionVideo, *reinterpret_cast<const tagMMVSVCRTPARAM *>(last.data()));
    }));

    const std::vector<notifytest::Received> errors = host_.OfType(MEDIA_NTF_ERROR_INFO);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].record.aucPayload[0], 1);  // audio
    EXPECT_EQ(errors[0].record.aucPayload[1], 2);  // the receive start

    notifytest::CheckRecords(host_.Got(), [&](void *handle) {
        return handle == handle_ || handle == audioHandle_ ? session.Id() : 0;
    });
}

// A video call to the peer program with rate adaptation on: a change of camera (type 32, view
// 2, remove, then add), a size change of the decoder of the peer's stream (type 12, from the
// engine's message 400) and the engine's send flow-control request (message 409: type 44 with
// the rate, once for a rate repeated). The service registers no engine message 409, so the test
// calls the service's engine message entry as the engine would. The first open starts the local
// preview before it takes the stream's callbacks, so that start raises nothing.
TEST_F(NotifyBuiltTest, AVideoCallsEngineMessagesReachTheHost)
{
    session_ = std::make_unique<NtfServiceSession>();
    NtfServiceSession &session = *session_;
    params_.m_uiBweSwitch1 = 1;
    std::unique_ptr<svtest::Peer> peer;
    ASSERT_NO_FATAL_FAILURE(OpenToPeer(&peer));

    EXPECT_TRUE(host_.OfType(MEDIA_NTF_REFRESH_VIEW).empty());
    ASSERT_EQ(video_->ModifyDevice(handle_, 0, 1, 0, "", 0), 0);  // the second camera
    ASSERT_TRUE(host_.WaitType(MEDIA_NTF_REFRESH_VIEW, 2, 5000));
    const std::vector<notifytest::Received> views = host_.OfType(MEDIA_NTF_REFRESH_VIEW);
    ASSERT_EQ(views.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(views[i].record.uiSessionId, session.Id());
        EXPECT_EQ(views[i].record.aucPayload[0], 2);
        EXPECT_EQ(views[i].record.aucPayload[1], i == 0 ? 2 : 1);
    }

    // The peer's stream shown here has a decoder of its own.
    tagMEDIA_S_SVC_WIN_INFO win{svtest::kPeerUp,
                                reinterpret_cast<uintptr_t>(window2_),
                                svtest::kSideWidth,
                                svtest::kSideHeight,
                                0,
                                0};
    ASSERT_EQ(video_->SetAllSvcRenders(handle_, &win, 1), 0);
    ZEV_V_HANDLE decoder = nullptr;
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return ZevVideoSim_FindDecoder(svtest::kPeerUp, &decoder) == ZEV_V_OK; }));
    auto sizes = [&](uint32_t width, uint32_t height) {
        size_t n = 0;
        for (const notifytest::Received &r : host_.OfType(MEDIA_NTF_VIDEO_FRAMESIZE_CHANGE)) {
            n += notifytest::NtfWordAt(r.record, 8) == width &&
                 notifytest::NtfWordAt(r.record, 12) == height;
        }
        return n;
    };
    const uint32_t size = 640u | 360u << 16;
    ASSERT_EQ(
        ZevVideoSim_InjectMessage(ZEV_V_MSG_DECODE_SIZE_CHANGED, decoder, &size, sizeof(size)),
        ZEV_V_OK);
    EXPECT_EQ(sizes(640, 360), 1u);

    void *lib = dlopen("libZEV_SVC_Video.so", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto notifyFromZev =
        reinterpret_cast<void (*)(uint64_t, uint32_t, void *)>(dlsym(lib, "NotifyFromZev"));
    ASSERT_NE(notifyFromZev, nullptr);
    uint32_t rate = 384000;
    for (int i = 0; i < 2; ++i) {
        notifyFromZev(reinterpret_cast<uintptr_t>(handle_), ZEV_V_MSG_FLOWCTRL_REQ, &rate);
    }
    dlclose(lib);
    const std::vector<notifytest::Received> flow = host_.OfType(MEDIA_NTF_SEND_FLOWCTRL);
    ASSERT_EQ(flow.size(), 1u);
    EXPECT_EQ(flow[0].record.uiSessionId, session.Id());
    EXPECT_EQ(notifytest::NtfWordAt(flow[0].record, 8), 1u);  // video
    EXPECT_EQ(notifytest::NtfWordAt(flow[0].record, 12), rate);
    ASSERT_NO_FATAL_FAILURE(peer->Quit());

    notifytest::CheckRecords(host_.Got(),
                             [&](void *handle) { return handle == handle_ ? session.Id() : 0; });
}

// A call over the loopback: its first packets sent and received (type 1), the start of its
// playout (48), a new route (15) and a recording's start (16), and the engine's notifications of a device plug-in, howling, a microphone in
// use and the two mutes, each reaching the host as the notification of the event the audio
// service makes of it; every record is checked against its event by the tables' reader.
TEST_F(NotifyBuiltTest, EngineNotificationsAndACallsFirstPacketsReachTheHost)
{
    session_ = std::make_unique<NtfServiceSession>();
    NtfServiceSession &session = *session_;
    ASSERT_NO_FATAL_FAILURE(OpenAudio(session.Get(), "", 0, session.Get()));
    EXPECT_TRUE(host_.WaitType(MEDIA_NTF_AUDIO_FIRST_PACKET, 2, 5000));
    EXPECT_TRUE(host_.WaitType(MEDIA_NTF_AUDIO_PLAYOUT_START, 1, 5000));
    const struct {
        uint32_t engine, type;
    } rows[] = {{ZEV_AUDIO_DEV_PLUGIN_NOTIFY, MEDIA_NTF_DEVICE_STATUS_CHANGE},
                {ZEV_VQE_HOWL_UP_FLAG_NOTIFY, MEDIA_NTF_AUDIO_HOWL_STATUS},
                {ZEV_MIC_ALREADYUSE_NOTIFY, MEDIA_NTF_MIC_ALREADY_USE},
                {ZEV_SPK_MUTE_NOTIFY, MEDIA_NTF_SPK_MUTE_CHANGE},
                {ZEV_MIC_MUTE_NOTIFY, MEDIA_NTF_MIC_MUTE_CHANGE}};
    const uint32_t word = 1;
    for (const auto &row : rows) {
        ASSERT_EQ(ZevAudioSim_RaiseNotify(row.engine, &word, sizeof(word)), 0);
        EXPECT_TRUE(host_.WaitType(row.type, 1, 5000)) << row.engine;
    }
    // A new route comes back as the earpiece mode; a channel recording's start as type 16.
    ASSERT_EQ(audio_->SetRoute(1), 0);
    ASSERT_TRUE(host_.WaitType(MEDIA_NTF_AUDIO_EARPIECE_MODE, 1, 5000));
    EXPECT_EQ(host_.OfType(MEDIA_NTF_AUDIO_EARPIECE_MODE)[0].record.uiSessionId, 1u);
    tagMMARECORDPARAMS record{};
    snprintf(record.acFileName, sizeof(record.acFileName), "%s/rec.wav", dir_.Path().c_str());
    record.uiSwitch = kNtfBoth;
    snprintf(record.acCodecName, sizeof(record.acCodecName), "G722");
    record.uiSampleRate = 16000;
    ASSERT_EQ(audio_->StartRecord(audioHandle_, &record), 0);
    ASSERT_TRUE(host_.WaitType(MEDIA_NTF_AUDIO_RECORD_START, 1, 5000));
    EXPECT_EQ(host_.OfType(MEDIA_NTF_AUDIO_RECORD_START)[0].record.uiSessionId, session.Id());
    (void)audio_->StopRecord(audioHandle_);
    (void)audio_->SetRoute(0);

    const std::vector<notifytest::Received> first = host_.OfType(MEDIA_NTF_AUDIO_FIRST_PACKET);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].record.uiSessionId, session.Id());
    notifytest::CheckRecords(
        host_.Got(), [&](void *handle) { return handle == audioHandle_ ? session.Id() : 0; });
}

}  // namespace
