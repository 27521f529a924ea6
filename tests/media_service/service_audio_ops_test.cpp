// The audio device, volume and processing operations of the service over the probe services:
// results and log lines of each, the calls made on the caller's thread or posted, the volumes
// kept in the template, the tunnel answers of both media, and the host's text buffers.
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "service_session_fixture.h"

namespace {

using mediatest::kErr;
using svcprobe::CallRecord;
using svcsession::ServiceSessionTest;

class ServiceAudioOpsTest : public ServiceSessionTest {
protected:
    void SetUp() override
    {
        ServiceSessionTest::SetUp();
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        volume_ = Svc()->GetAudioParamsPtr()->m_Volume;
        StartBoth();
    }
    void TearDown() override
    {
        {
            MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
            Svc()->GetAudioParamsPtr()->m_Volume = volume_;  // the volume setters change it
        }
        ServiceSessionTest::TearDown();
    }

    CMediaAudioVolume volume_;
};

// An operation, the service function it should reach ("" none) with the result that function
// gives, and the operation's result and error line ("" none).
struct AudioOpRow {
    const char *name;
    std::function<int()> call;
    const char *function;
    int64_t answer;
    int result;
    const char *error;
};

void ExpectAudioOpRows(const std::vector<AudioOpRow> &rows)
{
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    for (const AudioOpRow &r : rows) {
        svcprobe::Reset();
        if (r.function[0] != '\0') {
            svcprobe::SetResult(r.function, r.answer);
        }
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), r.result) << r.name;
        if (r.error[0] != '\0') {
            EXPECT_TRUE(log.Once(r.error, kErr)) << r.name;
        }
        if (r.function[0] != '\0') {
            std::vector<CallRecord> calls = svcprobe::CallsOf(r.function);
            ASSERT_EQ(calls.size(), 1u) << r.name;
            EXPECT_EQ(calls[0].tid, self) << r.name;  // direct: on the caller's thread
        }
    }
}

TEST_F(ServiceAudioOpsTest, DeviceAndProcessingOperationsGiveTheAudioServicesAnswers)
{
    CMediaService *s = Svc();
    CMediaParserVolume vol;
    vol.m_uiDeviceIndex = 2;
    vol.m_uiVolume = 70;
    CSetAudioRoute route;
    route.m_uiRoute = 3;
    CGetDeviceStatus status;
    CStartPlayFile play;
    play.m_Params.m_strFileName = "/tmp/ring.wav";
    CStopPlayFile stop;
    ExpectAudioOpRows({
        {"GetSpeakerVolume", [&] { return s->GetSpeakerVolume(&vol); }, "MMAGetSpeakerVolume", 0, 0,
         ""},
        {"GetSpeakerVolume null", [&] { return s->GetSpeakerVolume(nullptr); }, "", 0, -1,
         "pMediaVolume is null"},
        // A failed device call still changes the template (checked below).
        {"SetSpeakerVolume", [&] { return s->SetSpeakerVolume(&vol); }, "MMASetSpeakerVolume", 5, 5,
         ""},
        {"SetMicroPhoneVolume", [&] { return s->SetMicroPhoneVolume(&vol); },
         "MMASetMicrophoneVolume", 0, 0, ""},
        {"SetMicroPhoneVolume null", [&] { return s->SetMicroPhoneVolume(nullptr); }, "", 0, -1,
         "pMediaVolume is null"},
        {"SetAudioRoute", [&] { return s->SetAudioRoute(&route); }, "MMASetRouting", 4, 4,
         "SetRoute failed: 3"},
        {"SetAudioRoute null", [&] { return s->SetAudioRoute(nullptr); }, "", 0, -1,
         "pSetAudioRoute is null!"},
        {"SetEnableAudioRoute", [&] { return s->SetEnableAudioRoute(1); }, "MMASetEnableAudioRoute",
         2, 2, "SetEnableAudioRoute failed: 1"},
        {"GetDeviceStatus", [&] { return s->GetDeviceStatus(&status); }, "MMAGetDeviveStatus", 7, 7,
         "GetDeviceStatus failed"},
        {"GetDeviceStatus null", [&] { return s->GetDeviceStatus(nullptr); }, "", 0, -1,
         "pGetDeviceStatus is null!"},
        {"StartPlayFile", [&] { return s->StartPlayFile(&play); }, "MMAPlayFile", 3, 3,
         "StartPlayFile fail"},
        {"StartPlayFile null", [&] { return s->StartPlayFile(nullptr); }, "", 0, -1,
         "pPlayFile is null!"},
        {"StopPlayFile", [&] { return s->StopPlayFile(&stop); }, "MMAPlayFile", 0, 0, ""},
        {"StopPlayFile null", [&] { return s->StopPlayFile(nullptr); }, "", 0, -1,
         "pStopPlayFile is null!"},
        {"SetSendEmptyAudioPktEnable", [&] { return s->SetSendEmptyAudioPktEnable(1); },
         "MMASetSendEmptyAudioPktEnable", 3, 3,
         "m_pAudio->SetSendEmptyAudioPktEnable failed, ret:3"},
        {"SetAudioEnableChipEncrypt", [&] { return s->SetAudioEnableChipEncrypt(1); },
         "MMAEnableChipEncrypt", 8, 8, "m_pAudio->SetAudioEnableChipEncrypt failed, ret:8"},
        {"SetPxtTunnel null", [&] { return s->SetPxtTunnel(nullptr); }, "", 0, -1,
         "pSetPxt is null!"},
    });
    EXPECT_EQ(status.m_uiStatus, 0u);  // written even though the service failed
    {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        EXPECT_EQ(s->GetAudioParamsPtr()->m_Volume.m_usSpkVolume, 70u);
        EXPECT_EQ(s->GetAudioParamsPtr()->m_Volume.m_usMicVolume, 70u);
    }

    // What the service writes reaches the request.
    svcprobe::Reset();
    svcprobe::SetOutput("MMAGetSpeakerVolume", 1, 0, {55, 0, 0, 0});
    svcprobe::SetOutput("MMAGetMicInputLevel", 0, 0, {12, 0, 0, 0});
    svcprobe::SetOutput("MMAGetMicrophoneVolume", 1, 0, {80, 0, 0, 0});
    svcprobe::SetOutput("MMAGetDeviveStatus", 0, 0, {3, 0, 0, 0});
    svcprobe::SetOutput("MMAPlayFile", 0, 0, {9, 0, 0, 0});
    ASSERT_EQ(s->GetSpeakerVolume(&vol), 0);
    EXPECT_EQ(vol.m_uiVolume, 55u);
    EXPECT_EQ(svcprobe::CallsOf("MMAGetSpeakerVolume").at(0).Arg<uint32_t>(0), 2u);
    for (uint32_t selector : {0u, 1u}) {
        vol.m_uiGetVolume = selector;
        ASSERT_EQ(s->GetMicroPhoneVolume(&vol), 0);
        EXPECT_EQ(vol.m_uiVolume, selector == 0 ? 12u : 80u);
    }
    ASSERT_EQ(s->GetDeviceStatus(&status), 0);
    EXPECT_EQ(status.m_uiStatus, 3u);
    ASSERT_EQ(s->StartPlayFile(&play), 0);
    EXPECT_EQ(play.m_Params.m_uiPlayHandle, 9u);
}

TEST_F(ServiceAudioOpsTest, TunnelAndMarkerPacketsNeedBothMediaToSucceed)
{
    CMediaService *s = Svc();
    CSetPxtTunnel pxt;
    pxt.m_uiAudioMode = 1;
    pxt.m_uiVideoMode = 2;
    // {audio answer, video answer, tunnel result, marker-packet result}: the first failure of
    // the marker packets is the result, the audio one first.
    const int64_t cases[][4] = {{0, 0, 0, 0}, {5, 0, -1, 5}, {0, 6, -1, 6}, {5, 6, -1, 5}};
    for (const auto &c : cases) {
        svcprobe::Reset();
        svcprobe::SetResult("MMAInitTunnel", c[0]);
        svcprobe::SetResult("MMVInitTunnel", c[1]);
        svcprobe::SetResult("MMASetEnableECPkt", c[0]);
        svcprobe::SetResult("MMVSetEnableECPkt", c[1]);
        EXPECT_EQ(s->SetPxtTunnel(&pxt), c[2]) << c[0] << " " << c[1];
        EXPECT_EQ(s->SetEnableSendECPkt(1), c[3]) << c[0] << " " << c[1];
        for (const char *f :
             {"MMAInitTunnel", "MMVInitTunnel", "MMASetEnableECPkt", "MMVSetEnableECPkt"}) {
            EXPECT_EQ(svcprobe::CallsOf(f).size(), 1u) << f;
        }
    }
}

TEST_F(ServiceAudioOpsTest, SessionOperationsUseTheSessionsAudioHandle)
{
    CMediaService *s = Svc();
    const uint32_t unknown = 4242;
    const uint32_t id = NewSession();
    CReDial redial;
    redial.m_uiDigit = 5;
    redial.m_iMode = 1;

    // Unknown session, then a session without an audio channel.
    redial.m_uiSessionId = unknown;
    ExpectAudioOpRows({
        {"SetConfMute unknown", [&] { return s->SetConfMute(unknown, 1); }, "", 0, -1,
         "pSsn is null"},
        {"SetConfMute no channel", [&] { return s->SetConfMute(id, 1); }, "", 0, -1,
         "handle is null"},
        {"ReDial null", [&] { return s->ReDial(nullptr); }, "", 0, -1, "NULL == pReDial !"},
        {"ReDial unknown", [&] { return s->ReDial(&redial); }, "", 0, -1, "---ReDial, no ssn!"},
        {"SetAudioDownANR unknown", [&] { return s->SetAudioDownANR(unknown, 1); }, "", 0, -1,
         "uiSessionID invalid!"},
        {"ShareBGM unknown", [&] { return s->ShareBGM(unknown, 1); }, "", 0, -1,
         "uiSessionID invalid!"},
    });
    EXPECT_EQ(redial.m_iResult, 6);
    redial.m_iResult = 0;
    redial.m_uiSessionId = id;
    {
        mediatest::LogCapture log;
        EXPECT_EQ(s->ReDial(&redial), -1);
        EXPECT_TRUE(log.Once("err: handle : (nil), m_pAudio : 0x", kErr));
        EXPECT_EQ(redial.m_iResult, 0);
    }

    // With a channel the calls are posted to the audio thread with its handle.
    int handle = 0;
    Session(id)->SetAudioHandle(&handle);
    svcprobe::Reset();
    EXPECT_EQ(s->SetConfMute(id, 1), 0);
    EXPECT_EQ(s->ReDial(&redial), 0);
    EXPECT_EQ(s->SetAudioDownANR(id, 1), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMASetConfMute", 1));
    ASSERT_TRUE(svcprobe::WaitCalls("MMATriggerDTMF", 1));
    for (const char *f : {"MMASetConfMute", "MMATriggerDTMF"}) {
        CallRecord c = svcprobe::CallsOf(f).at(0);
        EXPECT_EQ(c.Arg<void *>(0), &handle) << f;
        EXPECT_NE(c.tid, static_cast<pid_t>(syscall(SYS_gettid))) << f;
    }
    EXPECT_EQ(svcprobe::CallsOf("MMATriggerDTMF").at(0).Arg<uint32_t>(1), 5u);
}

TEST_F(ServiceAudioOpsTest, CodecAndAddressTextsFitTheHostsBufferOrFail)
{
    CMediaService *s = Svc();
    const uint32_t id = NewSession();
    CMediaAudioParams *audio = Session(id)->GetAudioParamsPtr();
    ASSERT_NE(audio, nullptr);
    audio->m_Encoder.m_strCodecName = "PCMU";
    audio->m_Trans.m_LocalAddr.m_strIp = "10.1.2.3";
    audio->m_Trans.m_RemoteAddr.m_strIp = "192.168.100.200";

    char codec[8];
    char local[32];
    char remote[32];
    {
        mediatest::LogCapture log;
        EXPECT_EQ(s->GetAudioCodec(id, 8, nullptr), -1);
        EXPECT_TRUE(log.Once("The param is NULL", kErr));
        EXPECT_EQ(s->GetCurIPAddr(id, 32, local, nullptr), -1);
        EXPECT_EQ(s->GetAudioCodec(4242, 8, codec), -1);
        EXPECT_EQ(s->GetCurIPAddr(4242, 32, local, remote), -1);
        EXPECT_EQ(log.With("The Session is not founded").size(), 2u);
    }
    ASSERT_EQ(s->GetAudioCodec(id, 8, codec), 0);
    EXPECT_STREQ(codec, "PCMU");
    ASSERT_EQ(s->GetCurIPAddr(id, 32, local, remote), 0);
    EXPECT_STREQ(local, "10.1.2.3");
    EXPECT_STREQ(remote, "192.168.100.200");

    // A text that does not fit fails, leaves the buffer empty and writes nothing past it.
    memset(codec, 'x', sizeof(codec));
    EXPECT_EQ(s->GetAudioCodec(id, 4, codec), -1);
    EXPECT_EQ(codec[0], '\0');
    EXPECT_EQ(std::string(codec + 4, 4), "xxxx");
    // The local address fits 12 bytes, the remote one does not.
    EXPECT_EQ(s->GetCurIPAddr(id, 12, local, remote), -1);
    EXPECT_STREQ(local, "10.1.2.3");
    EXPECT_STREQ(remote, "");
}

}  // namespace

namespace {

// Compare, merge, post for audio capabilities: what each target keeps and what reaches the
// audio service, from which thread.
TEST_F(ServiceAudioOpsTest, AudioCapsMergeIntoTheTargetThenPostWhatChanged)
{
    CMediaService *s = Svc();
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    EXPECT_EQ(s->SetAudioCaps(nullptr), -1);
    EXPECT_EQ(s->SetDataCaps(nullptr), 0);

    // An unknown session: 6, nothing merged or posted.
    CSetAudioCaps unknown;
    unknown.m_uiSessionId = 4242;
    unknown.m_iCaptureIndex = 2;
    svcprobe::Reset();
    EXPECT_EQ(s->SetAudioCaps(&unknown), 6);

    // A session without a channel: the device change goes service-wide, the volume is only
    // stored.
    const uint32_t early = NewSession();
    CSetAudioCaps caps;
    caps.m_uiSessionId = early;
    caps.m_iCaptureIndex = 2;
    caps.m_iInGain = 15;
    svcprobe::SetResult("MMAModifyDevice", 0);
    EXPECT_EQ(s->SetAudioCaps(&caps), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMAModifyDevice", 1));
    EXPECT_EQ(svcprobe::CallsOf("MMAModifyDevice").at(0).Arg<void *>(0), nullptr);
    CMediaAudioParams *params = Session(early)->GetAudioParamsPtr();
    EXPECT_EQ(params->m_Device.m_uiInDeviceId, 2u);
    EXPECT_EQ(params->m_Volume.m_usInGain, 15u);

    // With a channel both go to it.
    int handle = 0;
    Session(early)->SetAudioHandle(&handle);
    EXPECT_EQ(s->SetAudioCaps(&caps), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMAModifyDevice", 2));
    ASSERT_TRUE(svcprobe::WaitCalls("MMAModifyVolume", 1));
    EXPECT_EQ(svcprobe::CallsOf("MMAModifyDevice").at(1).Arg<void *>(0), &handle);
    EXPECT_EQ(svcprobe::CallsOf("MMAModifyVolume").at(0).Arg<void *>(0), &handle);
    EXPECT_TRUE(svcprobe::CallsOf("MMASetGlobalMute").empty());

    // Session 0, a mute and a gain: the template changes and the device-wide mute runs at once on
    // this thread; its failure is the result. Only sessions created later see the template.
    CSetAudioCaps common;
    common.m_iDvi = 1;
    common.m_iInGain = 25;
    for (int64_t answer : {0, 3}) {
        svcprobe::Reset();
        svcprobe::SetResult("MMASetGlobalMute", answer);
        EXPECT_EQ(s->SetAudioCaps(&common), answer == 0 ? 0 : -1);
        std::vector<CallRecord> mutes = svcprobe::CallsOf("MMASetGlobalMute");
        ASSERT_EQ(mutes.size(), 1u);
        EXPECT_EQ(mutes[0].tid, self);
        EXPECT_EQ(mutes[0].Arg<uint32_t>(0), 1u);
        EXPECT_TRUE(svcprobe::CallsOf("MMAModifyDevice").empty());
    }
    EXPECT_EQ(Session(early)->GetAudioParamsPtr()->m_Volume.m_usInGain, 15u);
    EXPECT_EQ(Session(NewSession())->GetAudioParamsPtr()->m_Volume.m_usInGain, 25u);
}

}  // namespace
