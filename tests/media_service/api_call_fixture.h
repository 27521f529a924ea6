#ifndef API_CALL_FIXTURE_H_
#define API_CALL_FIXTURE_H_

// Calls made with MEDIA_ calls only over the build's audio service (and, with video_ set, the
// video service) and the engine stand-ins: the layer started with the stand-in's microphone and
// speaker files and an audio port range of its own, the sessions' media prepared on 127.0.0.1,
// and the far end of the audio service tests at 127.0.0.2.

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "MediaServiceConfig.h"
#include "api_fixture.h"
#include "nuv_test_files.h"
#include "service_call_fixture.h"
#include "session_audio_call.h"

namespace apicall {

class ApiCallTest : public apitest::ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        mic_ = dir_ / "mic.wav";
        speaker_ = dir_ / "speaker.wav";
        audiopeer::WriteWav(mic_, audiopeer::Tones(2000), 16000);
        audiopeer::UseStandInFiles(mic_, speaker_, dir_.Path());
        saved_ = *svctest::Service()->GetConfigPtr();
        ASSERT_NO_FATAL_FAILURE(StartLayer());
    }
    // MEDIA_Init, then the audio range of the test.
    void StartLayer()
    {
        const _MediaInit init = svctest::MakeInit(1, video_);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        _MediaConfig config;
        memset(&config, 0, sizeof(config));
        config.uiParamMask = 0x1;
        config.stAudioConfig.uiParamMask = 0x1;
        config.stAudioConfig.usStartPort = audiotest::FreeEvenPort();
        config.stAudioConfig.usEndPort =
            static_cast<uint16_t>(config.stAudioConfig.usStartPort + 39);
        range_ = config.stAudioConfig;
        ASSERT_EQ(MEDIA_Config(&config), MEDIA_RET_OK);
    }
    void TearDown() override
    {
        ApiTest::TearDown();
        svctest::Service()->SetConfig(&saved_);
        audiopeer::ForgetStandInFiles();
    }
    static int32_t Channel(uint32_t id)
    {
        void *handle = svctest::Service()->GetSessionById(id)->GetAudioHandle();
        uint32_t channel = 0;
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return svctest::Service()->GetAudioPtr()->GetChannel(handle, &channel) == 0 &&
                   static_cast<int32_t>(channel) >= 0;
        }));
        return static_cast<int32_t>(channel);
    }

    // Closes the session's audio channel (the deletion's post-close would end its sockets
    // under a receive thread still running) and deletes the session.
    static void CloseAndDelete(uint32_t id)
    {
        EXPECT_EQ(MEDIA_CloseChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
    }

    uint32_t video_ = 0;  // 1: the video service too
    nuvtest::ScratchDir dir_;
    std::string mic_, speaker_;
    _AudioConfig range_;
    CMediaServiceConfig saved_;
};

// Whether `ss -uan` lists a UDP socket bound to 127.0.0.1:port.
inline bool SocketListed(uint16_t port)
{
    std::string out;
    FILE *p = popen("ss -uan", "r");
    char line[512];
    while (p != nullptr && fgets(line, sizeof(line), p) != nullptr) {
        out += line;
    }
    if (p != nullptr) {
        pclose(p);
    }
    return out.find("127.0.0.1:" + std::to_string(port) + " ") != std::string::npos;
}

// The session's medium prepared on 127.0.0.1 with MEDIA_GetLocalAddr; port 0 when refused.
inline _MEDIA_NET_ADDR_S LocalAddr(uint32_t id, _MEDIA_CHANNEL_TYPE_E type = MEDIA_CHANNEL_AUDIO)
{
    _MEDIA_NET_ADDR_S local;
    memset(&local, 0, sizeof(local));
    local.enAddrType = 2;
    strcpy(local.unAddrIP.addrIpV4, "127.0.0.1");
    EXPECT_EQ(MEDIA_GetLocalAddr(id, type, &local), 0);
    return local;
}

}  // namespace apicall

#endif
