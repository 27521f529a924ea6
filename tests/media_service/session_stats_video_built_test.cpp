// A session's video statistics saves fed by the build's video service: the statistics thread's
// real-time records (once a second) taken from the service notify path to the session's save,
// as the service's dispatcher will, and read back from the host's real-time record.
#include <string.h>

#include <atomic>
#include <functional>
#include <mutex>

#include <string>

#include "MediaServiceNotify.h"
#include "media_log_capture.h"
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
    static std::atomic<uint32_t> &Count()
    {
        static std::atomic<uint32_t> n{0};
        return n;
    }
};

class SessionVideoStatsTest : public sessionvideo::SessionVideoTest {
protected:
    void SetUp() override
    {
        SessionVideoTest::SetUp();
        Relay::Count() = 0;
        svctest::Service()->SetNotifyCallback(&Relay::Notify);
    }
    // Two records after now: the save of at least one whole record is done.
    static bool TwoMore()
    {
        const uint32_t from = Relay::Count();
        return nuvtest::Eventually([from] { return Relay::Count() >= from + 2; });
    }
};

// The statistics thread's records reach the session once a second. With the multi-stream
// switch off the slots keep what they held; on, every slot is the last record's and the host's
// 24 slots agree with it.
TEST_F(SessionVideoStatsTest, RealTimeRecordsFillTheSlotsOnlyInMultiStreamMode)
{
    for (uint32_t svc : {0u, 1u}) {
        SCOPED_TRACE(svc);
        uint32_t id = 0;
        CMediaSession *s = NewSession(&id);
        tagMEDIA_STREAM_PARAMS req = Request();
        req.stVideo.uiSvcSwitch = svc;
        uint8_t(&slots)[MMV_SVC_DOWN_STREAM_NUM][192] = s->GetVideoParamsPtr()->m_aucSvcStatistic;
        memset(slots, 0xAB, sizeof(slots));
        ASSERT_EQ(s->OpenStream(&req), 0);
        ASSERT_TRUE(TwoMore());
        if (svc == 0) {
            EXPECT_EQ(slots[23][0], 0xAB);
            EXPECT_EQ(slots[0][191], 0xAB);
        } else {
            // The query and the last record, once no record came in between.
            tagMEDIA_REALTIME_INFO info;
            tagMMVSVCRTPARAM last;
            EXPECT_TRUE(nuvtest::Eventually([&] {
                const uint32_t before = Relay::Count();
                memset(&info, 0xEE, sizeof(info));
                s->GetRealTimeInfo(&info);
                std::lock_guard<std::mutex> lock(Relay::Mutex());
                last = Relay::Last();
                return Relay::Count() == before;
            }));
            for (size_t k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
                const tagMMVSVCRTENTRY &e = last.astEntry[k];
                const tagMEDIA_REALTIME_SLOT &send = info.stVideoSend.astSlot[k];
                const tagMEDIA_REALTIME_SLOT &recv = info.stVideoRecv.astSlot[k];
                EXPECT_EQ(send.uiWidth, e.uiSendWidth) << k;
                EXPECT_EQ(send.uiBitRate, e.uiSendBitrate) << k;
                EXPECT_EQ(send.uiReserved1, 0u) << k;
                EXPECT_EQ(recv.uiSsrc, e.uiSsrc) << k;
                EXPECT_EQ(recv.uiFrameRate, e.uiRecvFramerate) << k;
                EXPECT_EQ(recv.uiLossRate, e.uiRecvLost) << k;
                EXPECT_EQ(recv.uiReserved2, e.uiReserved2) << k;
            }
        }
        ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
        svctest::Service()->GetSessionManager()->DeleteSession(id);
    }
}

// The audio figures limit the video: the measured audio rate less the audio encoder's is taken
// off each TMMBR the far end sends, before the session hands it to the strategy.
TEST_F(SessionVideoStatsTest, TheAudioRateComesOffEachReceivedTmmbr)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    tagMEDIA_STREAM_PARAMS req = Request();
    ASSERT_EQ(s->OpenStream(&req), 0);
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
    uint32_t unlimited = 0;
    ASSERT_TRUE(sendUntil([&] { return (unlimited = granted()) != 0; }));

    s->GetAudioParamsPtr()->m_Encoder.m_uiBitRate = 24;
    std::vector<uint32_t> net(35, 0);
    net[10] = 100;  // measured audio rate: the limit is 76
    s->SessionSaveNetParam(net.data());
    uint32_t limited = unlimited;
    EXPECT_TRUE(sendUntil([&] { return (limited = granted()) != unlimited; }));
    EXPECT_EQ(unlimited - limited, 76u) << unlimited << " then " << limited;
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
}

// A new local address with only the video open: the video's sockets move to it (seen with
// ss), and no audio handle is asked for.
TEST_F(SessionVideoStatsTest, ANewLocalAddressMovesTheOpenVideo)
{
    uint32_t id = 0;
    CMediaSession *s = NewSession(&id);
    tagMEDIA_STREAM_PARAMS req = Request();
    ASSERT_EQ(s->OpenStream(&req), 0);
    const std::string bound =
        "127.0.0.3:" + std::to_string(s->GetVideoParamsPtr()->m_Trans.m_LocalAddr.m_usRtpPort) +
        " ";
    auto sockets = [] { return nuvtest::RunCommand("ss -uanH"); };
    ASSERT_EQ(sockets().find(bound), std::string::npos);
    const char addr[] = "127.0.0.3";
    EXPECT_EQ(s->UpdateLocalAddr(addr, static_cast<int>(sizeof(addr) - 1)), 0);
    EXPECT_TRUE(nuvtest::Eventually([&] { return sockets().find(bound) != std::string::npos; }))
        << sockets();
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
}

}  // namespace
