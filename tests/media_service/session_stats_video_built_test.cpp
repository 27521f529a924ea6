// A session's video statistics saves fed by the build's video service: the statistics thread's
// real-time records (once a second) taken from the service notify path to the session's save,
// as the service's dispatcher will, and read back from the host's real-time record; the audio
// rate taken off the far end's TMMBR before the up streams are split; a new local address for
// the open media. The audio service runs too.
#include <string.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MediaServiceNotify.h"
#include "g722_loopback_params.h"
#include "media_log_capture.h"
#include "session_audio_call.h"
#include "session_video_fixture.h"
#include "sv_rtcp_compounds.h"

namespace {

// Event 34 of the main video to the session the event names.
struct Relay {
    static void Notify(tagMediaserviceNtfStruct *n)
    {
        if (n->mediaType != 2 || n->eventId != MMV_SVC_RT_PARAM ||
            n->dataLen != sizeof(tagMMVSVCRTPARAM)) {
            return;
        }
        static_cast<CMediaSession *>(n->userData)->SessionSaveSvcVideoRTParam(n->eventData);
        std::lock_guard<std::mutex> lock(Mutex());
        memcpy(&Last(), n->eventData, sizeof(tagMMVSVCRTPARAM));
        ++Count();
    }
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static tagMMVSVCRTPARAM &Last()
    {
        static tagMMVSVCRTPARAM r;
        return r;
    }
    // No record yet.
    static void Reset()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        memset(&Last(), 0, sizeof(tagMMVSVCRTPARAM));
        Count() = 0;
    }
    static std::atomic<uint32_t> &Count()
    {
        static std::atomic<uint32_t> n{0};
        return n;
    }
};

// The far end sending back every RTP packet the session sends it, from its own socket.
class Mirror {
public:
    Mirror(int fd, uint16_t toPort)
        : fd_(fd), to_(transport_test::Loopback(toPort)), thread_([this] { Run(); })
    {
    }
    ~Mirror()
    {
        stop_ = true;
        thread_.join();
    }
    Mirror(const Mirror &) = delete;
    Mirror &operator=(const Mirror &) = delete;

private:
    void Run()
    {
        while (!stop_) {
            const std::string d = transport_test::RecvWithin(fd_, 20);
            if (!d.empty()) {
                (void)sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to_),
                             sizeof(to_));
            }
        }
    }
    int fd_;
    sockaddr_in to_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SessionVideoStatsTest : public sessionvideo::SessionVideoTest {
protected:
    SessionVideoStatsTest() { withAudio_ = true; }
    void SetUp() override
    {
        SessionVideoTest::SetUp();
        Relay::Reset();
        sessionvideo::Responses::Clear();
        svctest::Service()->SetNotifyCallback(&Relay::Notify);
    }
    // Two records after now: the save of at least one whole record is done.
    static bool TwoMore()
    {
        const uint32_t from = Relay::Count();
        return nuvtest::Eventually([from] { return Relay::Count() >= from + 2; });
    }
    // The newest record relayed.
    static tagMMVSVCRTPARAM LastRecord()
    {
        std::lock_guard<std::mutex> lock(Relay::Mutex());
        return Relay::Last();
    }
};

// A call to a far end that sends the session's packets back, shown in a window watching its
// first up stream: the statistics thread's records reach the session once a second. With the
// multi-stream switch off the slots keep what they held; on, the sending and the receiving slot
// show the traffic (frame rate, bit rate, bytes), every slot is the last record's and the
// host's 24 slots agree with it.
TEST_F(SessionVideoStatsTest, RealTimeRecordsFillTheSlotsOnlyInMultiStreamMode)
{
    for (uint32_t svc : {0u, 1u}) {
        SCOPED_TRACE(svc);
        uint32_t id = 0;
        Relay::Reset();
        CMediaSession *s = NewSession(&id);
        tagMEDIA_STREAM_PARAMS req = Request();
        req.stVideo.uiSvcSwitch = svc;
        uint8_t(&slots)[MMV_SVC_DOWN_STREAM_NUM][192] = s->GetVideoParamsPtr()->m_aucSvcStatistic;
        memset(slots, 0xAB, sizeof(slots));
        Mirror mirror(rtp_, s->GetVideoParamsPtr()->m_Trans.m_LocalAddr.m_usRtpPort);
        ASSERT_EQ(s->OpenStream(&req), 0);
        const tagMEDIA_S_UP_STREAM_INFO watch = sessionvideo::WatchRows(1);
        ASSERT_EQ(s->MediaSessionSetAllUpStream(&watch), 0u);
        tagMEDIA_S_DOWN_STREAM_INFO windows = Windows(window2_, videostream::kSsrcStart);
        ASSERT_EQ(s->MediaSessionSetAllDownStream(&windows), 0u);
        if (svc == 0) {
            ASSERT_TRUE(TwoMore());
            EXPECT_EQ(slots[23][0], 0xAB);
            EXPECT_EQ(slots[0][191], 0xAB);
        } else {
            // A record whose sending and receiving slot both carry a second of traffic.
            size_t sent = 0;
            size_t got = 0;
            auto traffic = [&](const tagMMVSVCRTPARAM &r) {
                sent = got = MEDIA_SVC_STREAM_NUM;
                for (size_t k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
                    const tagMMVSVCRTENTRY &e = r.astEntry[k];
                    if (e.uiSendWidth == 640 && e.uiSendFramerate != 0 && e.uiSendBitrate != 0) {
                        sent = k;
                    }
                    if (e.uiSsrc == videostream::kSsrcStart && e.uiRecvFramerate != 0 &&
                        e.uiRecvBitrate != 0 && e.aullChr[1] != 0) {
                        got = k;
                    }
                }
                return sent < MEDIA_SVC_STREAM_NUM && got < MEDIA_SVC_STREAM_NUM;
            };
            ASSERT_TRUE(nuvtest::Eventually([&] { return traffic(LastRecord()); }));
            // The query and the last record, once no record came in between.
            tagMEDIA_REALTIME_INFO info;
            tagMMVSVCRTPARAM last;
            EXPECT_TRUE(nuvtest::Eventually([&] {
                const uint32_t before = Relay::Count();
                memset(&info, 0xEE, sizeof(info));
                s->GetRealTimeInfo(&info);
                last = LastRecord();
                return Relay::Count() == before && traffic(last);
            }));
            for (size_t k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
                const tagMMVSVCRTENTRY &e = last.astEntry[k];
                const tagMEDIA_REALTIME_SLOT &send = info.stVideoSend.astSlot[k];
                const tagMEDIA_REALTIME_SLOT &recv = info.stVideoRecv.astSlot[k];
                EXPECT_EQ(send.uiWidth, e.uiSendWidth) << k;
                EXPECT_EQ(send.uiFrameRate, e.uiSendFramerate) << k;
                EXPECT_EQ(send.uiBitRate, e.uiSendBitrate) << k;
                EXPECT_EQ(send.uiReserved1, 0u) << k;
                EXPECT_EQ(recv.uiSsrc, e.uiSsrc) << k;
                EXPECT_EQ(recv.uiFrameRate, e.uiRecvFramerate) << k;
                EXPECT_EQ(recv.uiBitRate, e.uiRecvBitrate) << k;
                EXPECT_EQ(recv.uiLossRate, e.uiRecvLost) << k;
                EXPECT_EQ(recv.uiReserved2, e.uiReserved2) << k;
            }
            EXPECT_NE(info.stVideoSend.astSlot[sent].uiFrameRate, 0u);
            EXPECT_NE(info.stVideoSend.astSlot[sent].uiBitRate, 0u);
            EXPECT_EQ(info.stVideoRecv.astSlot[got].uiSsrc, videostream::kSsrcStart);
            EXPECT_NE(info.stVideoRecv.astSlot[got].uiFrameRate, 0u);
            EXPECT_NE(info.stVideoRecv.astSlot[got].uiBitRate, 0u);
        }
        ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
        svctest::Service()->GetSessionManager()->DeleteSession(id);
    }
}

// The audio figures limit the video: the measured audio rate less the audio encoder's is taken
// off each TMMBR the far end sends, before the session hands it to the strategy, which splits
// what is left over the up streams of the watch request and caps their encoders to it.
TEST_F(SessionVideoStatsTest, TheAudioRateComesOffEachReceivedTmmbrBeforeTheUpStreamsSplit)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    tagMEDIA_STREAM_PARAMS req = Request();
    ASSERT_EQ(s->OpenStream(&req), 0);
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(window_, 3, 10000), ZEV_V_OK);
    s->GetVideoParamsPtr()->m_pfnCallBack = sessionvideo::Responses::HostVideoCallback;
    const tagMEDIA_S_UP_STREAM_INFO watch = sessionvideo::WatchRows(3);
    ASSERT_EQ(s->MediaSessionSetAllUpStream(&watch), 0u);
    mediatest::LogCapture log;
    const uint16_t port = s->GetVideoParamsPtr()->m_Trans.m_LocalAddr.m_usRtcpPort;
    const uint32_t far = videostream::kFar;
    const transport_test::Bytes tmmbr =
        svtest::Cat({svtest::Report(201, far, {videostream::kSsrcStart}),
                     svtest::Feedback(3, far, {{videostream::kSsrcStart, 900}})});
    // The bandwidth of the newest granted TMMBR the session logged; 0 for none.
    auto granted = [&] {
        uint32_t last = 0;
        for (const mediatest::LogLine &l : log.With("eventid:31, bandwidth:")) {
            last = static_cast<uint32_t>(std::stoul(l.text.substr(l.text.find("bandwidth:") + 10)));
        }
        return last;
    };
    // The strategy's own splits of 900 and of 900 less the limit to come, its answers each.
    auto splitOf = [&](uint32_t bandwidth) {
        const size_t before = sessionvideo::Responses::Count();
        s->MediaSessionSetAllUpStreamBitrate(bandwidth);
        EXPECT_EQ(sessionvideo::Responses::Count(), before + 1) << bandwidth;
        const tagMEDIA_S_UP_STREAM_INFO answer = sessionvideo::Responses::Last();
        uint32_t total = 0;
        for (uint32_t i = 0; i < answer.ulNum; ++i) {
            total += answer.astRow[i].usBandWidth;
        }
        EXPECT_LE(total, bandwidth);
        return answer;
    };
    const tagMEDIA_S_UP_STREAM_INFO left = splitOf(900 - 76);
    const tagMEDIA_S_UP_STREAM_INFO whole = splitOf(900);
    ASSERT_NE(memcmp(&left, &whole, sizeof(left)), 0);
    // Sends the TMMBR again at each look until `done`.
    auto sendUntil = [&](const std::function<bool()> &done) {
        return nuvtest::Eventually([&] {
            if (done()) {
                return true;
            }
            sockaddr_in to = transport_test::Loopback(port);
            EXPECT_EQ(sendto(rtcp_, tmmbr.data(), tmmbr.size(), 0,
                             reinterpret_cast<sockaddr *>(&to), sizeof(to)),
                      static_cast<ssize_t>(tmmbr.size()));
            return false;
        });
    };
    ASSERT_TRUE(sendUntil([&] { return granted() != 0; }));
    EXPECT_EQ(granted(), 900u);
    EXPECT_TRUE(nuvtest::Eventually([&] { return sessionvideo::EncodersFollow(whole, true); }));

    s->GetAudioParamsPtr()->m_Encoder.m_uiBitRate = 24;
    std::vector<uint32_t> net(35, 0);
    net[10] = 100;  // measured audio rate: the limit is 76
    s->SessionSaveNetParam(net.data());
    EXPECT_TRUE(sendUntil([&] {
        const tagMEDIA_S_UP_STREAM_INFO last = sessionvideo::Responses::Last();
        return granted() != 900 && memcmp(&last, &left, sizeof(last)) == 0;
    }));
    EXPECT_EQ(granted(), 900u - 76u);
    EXPECT_TRUE(nuvtest::Eventually([&] { return sessionvideo::EncodersFollow(left, true); }));
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
}

// A new local address moves the media the session has open (seen with ss): the video's sockets
// and, while its channel is open, the audio's. With only the video open no audio handle is
// asked for and the pre-opened audio pair stays where it is.
TEST_F(SessionVideoStatsTest, ANewLocalAddressMovesTheOpenMedia)
{
    for (bool audioOpen : {false, true}) {
        SCOPED_TRACE(audioOpen);
        uint32_t id = 0;
        CMediaSession *s = NewSession(&id);
        mediatest::SetG722Loopback(s->GetAudioParamsPtr());
        const uint16_t audioPort = sessioncall::PreOpenAudio(s);
        ASSERT_NE(audioPort, 0);
        if (audioOpen) {
            tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(farPort_);
            chan.bSrtp = 0;
            ASSERT_EQ(s->OpenAudioChannel(&chan), 0);
        }
        tagMEDIA_STREAM_PARAMS req = Request();
        ASSERT_EQ(s->OpenStream(&req), 0);
        const uint16_t videoPort = s->GetVideoParamsPtr()->m_Trans.m_LocalAddr.m_usRtpPort;
        auto bound = [](const char *ip, uint16_t port) {
            return nuvtest::RunCommand("ss -uanH")
                       .find(std::string(ip) + ":" + std::to_string(port) + " ") !=
                   std::string::npos;
        };
        ASSERT_FALSE(bound("127.0.0.3", videoPort));
        ASSERT_TRUE(bound("127.0.0.1", audioPort));
        const char addr[] = "127.0.0.3";
        EXPECT_EQ(s->UpdateLocalAddr(addr, static_cast<int>(sizeof(addr) - 1)), 0);
        // The new pair is bound before the old one goes: the old goes once the receive side
        // has let it go.
        EXPECT_TRUE(nuvtest::Eventually([&] {
            return bound("127.0.0.3", videoPort) && bound("127.0.0.3", audioPort) == audioOpen &&
                   bound("127.0.0.1", audioPort) == !audioOpen;
        })) << nuvtest::RunCommand("ss -uanH");
        if (audioOpen) {
            ASSERT_EQ(s->CloseAudioChannel(MEDIA_DIR_BOTH), 0);
        }
        ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
        svctest::Service()->GetSessionManager()->DeleteSession(id);
    }
}

}  // namespace
