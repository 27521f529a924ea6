// The auxiliary (data, screen-share) video through the media API over the probe services: no
// call gives it a port range and none opens its stream, so its pre-open and its control are
// refused, never answered as if they had bound or applied something.
#include <stdio.h>
#include <string.h>

#include "api_fixture.h"
#include "media_log_capture.h"

namespace apiaux {

using mediatest::kErr;

class ApiAuxVideoTest : public apitest::ApiTest {
protected:
    void TearDown() override
    {
        if (id_ != 0) {
            svctest::Service()->DeleteSession(id_);  // the stop leaves sessions
        }
        ApiTest::TearDown();
    }
    // Starts the layer with the main video's port range and makes a session.
    void StartWithSession()
    {
        const _MediaInit init = svctest::MakeInit(1, 1);
        ASSERT_EQ(MEDIA_Init(&init), MEDIA_RET_OK);
        ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
        _MediaConfig config;
        memset(&config, 0, sizeof(config));
        config.uiParamMask = MEDIA_CONFIG_VIDEO;
        config.stVideoConfig.uiParamMask = MEDIA_VIDEO_CONFIG_PORTS;
        config.stVideoConfig.usStartPort = 42000;
        config.stVideoConfig.usEndPort = 42999;
        ASSERT_EQ(MEDIA_Config(&config), MEDIA_RET_OK);
        ASSERT_EQ(MEDIA_CreateSession(&id_), MEDIA_RET_OK);
        svcprobe::Reset();
    }

    uint32_t id_ = 0;
};

_MEDIA_NET_ADDR_S Local(const char *text)
{
    _MEDIA_NET_ADDR_S a;
    memset(&a, 0, sizeof(a));
    a.enAddrType = MEDIA_ADDR_IPV4;
    snprintf(a.unAddrIP.addrIpV4, sizeof(a.unAddrIP.addrIpV4), "%s", text);
    return a;
}

TEST_F(ApiAuxVideoTest, APreOpenWithoutThePortRangeIsRefusedAndBindsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSession());
    mediatest::LogCapture log;
    _MEDIA_NET_ADDR_S data = Local("127.0.0.1");
    EXPECT_EQ(MEDIA_GetLocalAddr(id_, MEDIA_CHANNEL_DATA, &data), -1);
    EXPECT_EQ(data.usRtpPort, 0);
    EXPECT_EQ(data.usRtcpPort, 0);
    EXPECT_TRUE(log.Once("no auxiliary port range", kErr));
    EXPECT_TRUE(svcprobe::CallsOf("MMVPreOpen").empty());
    // Asked again it is refused again: the refusal left nothing behind that reads as bound.
    EXPECT_EQ(MEDIA_GetLocalAddr(id_, MEDIA_CHANNEL_DATA, &data), -1);
    EXPECT_EQ(data.usRtpPort, 0);
    // The main video, which has its range, is bound on it.
    _MEDIA_NET_ADDR_S video = Local("127.0.0.1");
    EXPECT_EQ(MEDIA_GetLocalAddr(id_, MEDIA_CHANNEL_VIDEO, &video), 0);
    EXPECT_EQ(video.usRtpPort, 42000);
    ASSERT_EQ(svcprobe::CallsOf("MMVPreOpen").size(), 1u);
}

TEST_F(ApiAuxVideoTest, TheSecondVideoControlNeedsADataStream)
{
    ASSERT_NO_FATAL_FAILURE(StartWithSession());
    tagMEDIA_S_VIDEO_CONTROL control;
    memset(&control, 0, sizeof(control));
    const struct {
        const char *what;
        uint32_t session;
        void *dataStream;
        int result;
        const char *line;  // its error line; null for none
    } rows[] = {
        {"unknown session", id_ + 1, nullptr, MEDIA_RET_FAIL, "pSession is null!"},
        {"no data stream", id_, nullptr, MEDIA_RET_FAIL, "has no data stream"},
        {"a data stream", id_, &control, MEDIA_RET_OK, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        svctest::Service()->GetSessionById(id_)->SetDataHandle(r.dataStream);
        control.uiSessionId = r.session;
        mediatest::LogCapture log;
        EXPECT_EQ(MEDIA_SecondVideoControl(&control), r.result);
        if (r.line != nullptr) {
            EXPECT_TRUE(log.Once(r.line, kErr));
            EXPECT_TRUE(log.Once("DataControl fail", kErr));
        } else {
            EXPECT_TRUE(log.With("DataControl fail").empty()) << log.Dump();
        }
    }
    svctest::Service()->GetSessionById(id_)->SetDataHandle(nullptr);
    // The control reaches no service function, with or without a stream.
    EXPECT_TRUE(svcprobe::Calls().empty());
}

}  // namespace apiaux
