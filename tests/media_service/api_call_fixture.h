#ifndef API_CALL_FIXTURE_H_
#define API_CALL_FIXTURE_H_

// Calls made with MEDIA_ calls only over the build's audio service (and, with video_ set, the
// video service) and the engine stand-ins: the layer started with the stand-in's microphone and
// speaker files and an audio port range of its own, the sessions' media prepared on 127.0.0.1,
// and the far end of the audio service tests at 127.0.0.2.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "MediaServiceConfig.h"
#include "api_fixture.h"
#include "nuv_test_files.h"
#include "service_call_fixture.h"
#include "session_audio_call.h"
#include "socket_util.h"
#include "transport_test_util.h"
#include "zev_video_sim.h"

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
    static int32_t Channel(uint32_t id) { return svctest::AudioChannelOf(id); }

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

// The layer with both services: the video range of the test, and a camera stream from a
// session to a far end's socket at 127.0.0.2 (sink_), the local preview in window_.
class ApiVideoTest : public ApiCallTest {
protected:
    ApiVideoTest() { video_ = 1; }
    void TearDown() override
    {
        ApiCallTest::TearDown();
        if (window_ != nullptr) {
            ZevVideoSim_DestroyWindow(window_);
        }
        if (sink_ >= 0) {
            close(sink_);
        }
    }
    // The video port range, the far end's socket above it and the preview window (without the
    // layer), once.
    void VideoEnds()
    {
        if (sink_ >= 0) {
            return;
        }
        // A block free on 127.0.0.1 may still be taken on 127.0.0.2 by a test running beside
        // this one: the next block then, a few times at most.
        auto from = static_cast<uint16_t>(30000 + getpid() % 600 * 20);
        for (int tries = 0; tries < 16 && sink_ < 0; ++tries) {
            videoStart_ = transport_test::FreeEvenBlock(from, 20);
            ASSERT_NE(videoStart_, 0) << "no free block of video ports from " << from;
            farPort_ = transport_test::FreeEvenBlock(static_cast<uint16_t>(videoStart_ + 20), 2);
            ASSERT_NE(farPort_, 0) << "no free far-end port above " << videoStart_;
            sink_ = audiotest::Bind("127.0.0.2", farPort_);
            from = static_cast<uint16_t>(farPort_ + 2);
        }
        ASSERT_GE(sink_, 0);
        window_ = ZevVideoSim_CreateWindow(640, 360);
    }
    // The layer's video port range, its ends made first.
    void VideoRange()
    {
        ASSERT_NO_FATAL_FAILURE(VideoEnds());
        _VideoCaps ports;
        memset(&ports, 0, sizeof(ports));
        ports.uiParamMask = 0x2;
        ports.stVideoTrans.uiParamMask = 0x1;
        ports.stVideoTrans.usStartPort = videoStart_;
        ports.stVideoTrans.usEndPort = static_cast<uint16_t>(videoStart_ + 19);
        ASSERT_EQ(MEDIA_SetVideoCaps(&ports), 0);
    }
    // The session's camera iCamera, previewed in window_.
    static int Camera(uint32_t id, int32_t iCamera, void *window)
    {
        _VideoCaps camera;
        memset(&camera, 0, sizeof(camera));
        camera.uiSessionId = id;
        camera.uiParamMask = 0x1;
        camera.stVideoDevice.uiParamMask = 0x1 | 0x10;
        camera.stVideoDevice.iCaptureIdx = iCamera;
        camera.stVideoDevice.stLocalRender.uiParamMask = 0x1;
        camera.stVideoDevice.stLocalRender.pRender = window;
        return MEDIA_SetVideoCaps(&camera);
    }
    // A session with its video prepared on 127.0.0.1 and its camera chosen.
    void VideoSession(uint32_t *pId)
    {
        ASSERT_EQ(MEDIA_CreateSession(pId), 0);
        ASSERT_NE(LocalAddrOf(*pId, MEDIA_CHANNEL_VIDEO), 0);
        ASSERT_EQ(Camera(*pId, 0, window_), 0);
    }
    // An H.264 640x360 stream to 127.0.0.2:farPort, with SRTP when bSrtp, and its far end's
    // watch request for its first SSRC taken.
    static void OpenStreamTo(uint32_t id, uint16_t farPort, uint32_t bSrtp)
    {
        tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(farPort, kFirstSsrc);
        stream.bSrtp = bSrtp;
        ASSERT_EQ(MEDIA_OpenStream(id, &stream), 0);
        ASSERT_NO_FATAL_FAILURE(Watch(id));
    }
    // The far end's request to watch the stream at its first SSRC, 640x360; the layer answers it
    // (notification 116) on the calling thread.
    static void Watch(uint32_t id)
    {
        tagMEDIA_S_UP_STREAM_INFO watch;
        memset(&watch, 0, sizeof(watch));
        watch.ulNum = 1;
        watch.astRow[0] = {kFirstSsrc, 360, 640, 800, 0};
        tagMEDIA_S_SVC_STREAM up = {0, MEDIA_CHANNEL_VIDEO, &watch};
        ASSERT_EQ(MEDIA_UpdateStream(id, &up), 0);
    }
    // The same toward the far end's socket.
    void OpenStream(uint32_t id, uint32_t bSrtp) { OpenStreamTo(id, farPort_, bSrtp); }
    // A multi-stream H.264 stream to addr:port (the video service tests' peer program), its far
    // end's watch request for its first SSRC taken.
    static void OpenSvcStreamTo(uint32_t id, const char *addr, uint16_t port)
    {
        tagMEDIA_STREAM_PARAMS stream = svccall::H264StreamTo(port, kFirstSsrc);
        strcpy(stream.stVideo.stRemoteAddr.unAddrIP.addrIpV4, addr);
        stream.stVideo.uiSvcSwitch = 1;
        ASSERT_EQ(MEDIA_OpenStream(id, &stream), 0);
        ASSERT_NO_FATAL_FAILURE(Watch(id));
    }
    // Whether RTP reaches the socket sink, from the layer's port `from` when it is not 0 (each
    // call drains what is there).
    static bool Receives(int sink, uint16_t from = 0)
    {
        return nuvtest::Eventually([&] {
            uint8_t buf[2048];
            sockaddr_in source = {};
            socklen_t len = sizeof(source);
            return recvfrom(sink, buf, sizeof(buf), MSG_DONTWAIT,
                            reinterpret_cast<sockaddr *>(&source), &len) > 12 &&
                   (from == 0 || ntohs(source.sin_port) == from);
        });
    }
    bool SinkReceives() const { return Receives(sink_); }
    // Reads away what waits at the socket sink.
    static void DrainSink(int sink)
    {
        uint8_t buf[2048];
        while (recv(sink, buf, sizeof(buf), MSG_DONTWAIT) >= 0) {
        }
    }
    static uint16_t LocalAddrOf(uint32_t id, _MEDIA_CHANNEL_TYPE_E type);

    static constexpr uint32_t kFirstSsrc = 0x0A000100;
    void *window_ = nullptr;
    int sink_ = -1;
    uint16_t videoStart_ = 0;
    uint16_t farPort_ = 0;
};

// A 4-byte datagram to 127.0.0.2:port (a far end's RTP port) from a socket of the test's: once
// it is in, so is everything the layer sent there before it.
inline void MarkFarEnd(uint16_t port)
{
    const int fd = audiotest::Bind("127.0.0.1", 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(0x7F000002);
    const uint8_t mark[4] = {'m', 'a', 'r', 'k'};
    EXPECT_EQ(
        sendto(fd, mark, sizeof(mark), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)), 4);
    close(fd);
}

// Whether `ss -uan` lists a UDP socket bound to ip:port.
inline bool SocketListed(uint16_t port, const char *ip = "127.0.0.1")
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
    return out.find(std::string(ip) + ":" + std::to_string(port) + " ") != std::string::npos;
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

inline uint16_t ApiVideoTest::LocalAddrOf(uint32_t id, _MEDIA_CHANNEL_TYPE_E type)
{
    return LocalAddr(id, type).usRtpPort;
}

}  // namespace apicall

#endif
