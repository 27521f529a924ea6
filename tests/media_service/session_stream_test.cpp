// A session's main video stream and its link to the adaptation strategy over the probe
// services: the journal of MMV calls shows what reached the video service, and a test callback
// placed in the video parameters receives what the host would.
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

using svcprobe::CallRecord;

void *const kVideoHandle = reinterpret_cast<void *>(static_cast<uintptr_t>(0x7B7B7B7B7B7BULL));

template <class T>
std::vector<uint8_t> Bytes(const T &value)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&value);
    return std::vector<uint8_t>(p, p + sizeof(value));
}

// What the test callback in the video parameters received.
struct Notified {
    std::mutex mutex;
    std::vector<_CallBackParams> records;
    std::vector<uint32_t> lengths;
    std::vector<void *> handles;
};
Notified g_notified;

int TestVideoCallback(void *hHandle, uint32_t uiEventId, void *, void *pData, uint32_t uiLen)
{
    std::lock_guard<std::mutex> lock(g_notified.mutex);
    _CallBackParams rec;
    memcpy(&rec, pData, sizeof(rec));
    EXPECT_EQ(rec.uiType, uiEventId);
    g_notified.records.push_back(rec);
    g_notified.lengths.push_back(uiLen);
    g_notified.handles.push_back(hHandle);
    return 0;
}

tagMEDIA_STREAM_PARAMS VideoStream(uint32_t strategyWord)
{
    tagMEDIA_STREAM_PARAMS p;
    memset(&p, 0, sizeof(p));
    p.enMediaType = MEDIA_CHANNEL_VIDEO;
    p.bPreview = strategyWord;
    p.bandwidth = 2000;
    p.stVideo.uiWidth = 1280;
    p.stVideo.uiHeight = 720;
    p.stVideo.uiFrameRate = 30;
    p.stVideo.uiSvcSwitch = 1;
    p.stVideo.uiSsrcSendStart = 0x100;
    p.stVideo.uiSsrcSendEnd = 0x1FF;
    p.stVideo.stRemoteAddr.enAddrType = 2;
    strcpy(p.stVideo.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.2");
    p.stVideo.stRemoteAddr.usRtpPort = 7000;
    return p;
}

class SessionStreamTest : public sessiontest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        StartBoth();
        std::lock_guard<std::mutex> lock(g_notified.mutex);
        g_notified.records.clear();
        g_notified.lengths.clear();
        g_notified.handles.clear();
    }
    void TearDown() override
    {
        for (uint32_t id : ids_) {
            svctest::Service()->GetSessionManager()->DeleteSession(id);
        }
        SessionTest::TearDown();
    }
    static void Prime()
    {
        svcprobe::Reset();
        svcprobe::SetOutput("MMVOpenChannel", 0, 0, Bytes(kVideoHandle));
        svcprobe::CopyRecord("MMVOpenStream", 1);
        svcprobe::CopyRecord("MMVEnableSrtpInfo", 1);
    }
    CMediaSession *NewSession(uint32_t *pId = nullptr)
    {
        CMediaSession *p = nullptr;
        ids_.push_back(svctest::Service()->GetSessionManager()->CreatSession(&p));
        if (pId != nullptr) {
            *pId = ids_.back();
        }
        CMediaTransAddr &local = p->GetVideoParamsPtr()->m_Trans.m_LocalAddr;
        local.m_strIp = "127.0.0.1";
        local.m_usRtpPort = 5100;
        Prime();
        return p;
    }
    // An open stream whose host callback is the test's.
    CMediaSession *OpenSession(uint32_t *pId = nullptr)
    {
        CMediaSession *s = NewSession(pId);
        tagMEDIA_STREAM_PARAMS p = VideoStream(0);
        EXPECT_EQ(s->OpenStream(&p), 0);
        // The open is posted to the video thread: its call must not land among a test's later
        // ones.
        EXPECT_TRUE(svcprobe::WaitCalls("MMVOpenStream", 1));
        s->GetVideoParamsPtr()->m_pfnCallBack = TestVideoCallback;
        return s;
    }
    static std::vector<_CallBackParams> Records()
    {
        std::lock_guard<std::mutex> lock(g_notified.mutex);
        return g_notified.records;
    }
    std::vector<uint32_t> ids_;
};

// The open posts the stream with the session's callbacks, registers with the strategy and
// sets the processor level; the close lets the tunnels go when no other session has video.
TEST_F(SessionStreamTest, StreamOpenAndClose)
{
    CMediaSession *s = NewSession();
    tagMEDIA_STREAM_PARAMS p = VideoStream(0);
    ASSERT_EQ(s->OpenStream(&p), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVOpenStream", 1));
    EXPECT_EQ(s->GetVideoHandle(), kVideoHandle);
    EXPECT_EQ(s->m_uiOpenedMediaMask, 2u);
    EXPECT_EQ(svcprobe::CallsOf("MMVSetCPULevel").size(), 1u);
    tagMMVOPENPARAMS sent = svcprobe::CallsOf("MMVOpenStream")[0].Copy<tagMMVOPENPARAMS>(1);
    EXPECT_EQ(sent.pfnCallBack, &CMediaService::OnVideoCallBack);
    EXPECT_EQ(sent.pUserData, s);
    EXPECT_EQ(sent.pfnSessionCallBack, &CMediaSession::MediaSessionProcessVideoCb);
    EXPECT_EQ(sent.pSessionUserData, s);
    EXPECT_EQ(s->GetVideoParamsPtr()->m_uiSsrcSendStart, 0x100u);
    EXPECT_EQ(s->GetVideoParamsPtr()->m_Encoder.m_uiEncWidth, 1280u);

    svcprobe::Reset();
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(s->GetVideoHandle(), nullptr);
    EXPECT_EQ(s->m_uiOpenedMediaMask, 0u);
    std::vector<CallRecord> binds = svcprobe::CallsOf("MMVPxtBindSubTunnel");
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].Arg<uint32_t>(0), 0u);
    EXPECT_EQ(binds[1].Arg<uint32_t>(0), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMVCloseStream").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMVCloseChannel").size(), 1u);
}

// Video preview alone opens without addresses; audio and video preview does not; a non-zero
// strategy word leaves the strategy and processor level alone; SRTP without a suite, or without a
// key for each side, is refused before anything is posted.
TEST_F(SessionStreamTest, OpensThatNeedNoAddressesAndOpensRefused)
{
    struct Case {
        const char *name;
        uint32_t previewType;
        bool clearLocal;
        bool srtpWithoutSuite;
        int result;
        bool sendKeyAlone;  // SRTP with a key for the send side only
    };
    const Case cases[] = {
        {"video preview, no addresses", 2, true, false, 0, false},
        {"audio and video preview, no addresses", 3, true, false, -1, false},
        {"SRTP without a suite", 0, false, true, -1, false},
        // As the video preview that opens above, with SRTP asked for.
        {"SRTP with the send side's key alone", 2, true, true, -1, true},
    };
    for (const Case &c : cases) {
        CMediaSession *s = NewSession();
        if (c.sendKeyAlone) {
            _MEDIA_CRYPTO_PARAMS send;
            memset(&send, 0, sizeof(send));
            send.enCryptoType = 2;
            send.uiCryptoSuite = 1;
            send.uiKeyLen = 30;
            ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_VIDEO, MEDIA_DIR_SEND, 0, &send), 0u);
        }
        if (c.clearLocal) {
            s->GetVideoParamsPtr()->m_Trans.m_LocalAddr = CMediaTransAddr();
        }
        s->m_uiPreviewType = c.previewType;
        tagMEDIA_STREAM_PARAMS p = VideoStream(1);
        p.bSrtp = c.srtpWithoutSuite ? 1 : 0;
        if (c.clearLocal) {
            memset(&p.stVideo.stRemoteAddr, 0, sizeof(p.stVideo.stRemoteAddr));
        }
        EXPECT_EQ(s->OpenStream(&p), c.result) << c.name;
        EXPECT_EQ(svcprobe::CallsOf("MMVOpenChannel").size(), c.result == 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(s->m_uiOpenedMediaMask, c.result == 0 ? 2u : 0u) << c.name;
        EXPECT_TRUE(svcprobe::CallsOf("MMVSetCPULevel").empty()) << c.name;
    }
}

TEST_F(SessionStreamTest, SrtpKeysReachBothSidesAndGoWithTheClose)
{
    CMediaSession *s = NewSession();
    _MEDIA_CRYPTO_PARAMS key;
    memset(&key, 0, sizeof(key));
    key.enCryptoType = 2;
    key.uiCryptoSuite = 1;
    key.uiKeyLen = 30;
    for (uint32_t i = 0; i < 30; ++i) {
        key.aucKey[i] = static_cast<uint8_t>(0xA0 + i);
    }
    ASSERT_EQ(s->SetCryptoInfo(MEDIA_CHANNEL_VIDEO, MEDIA_DIR_BOTH, 0, &key), 0u);
    tagMEDIA_STREAM_PARAMS p = VideoStream(1);
    p.bSrtp = 1;
    ASSERT_EQ(s->OpenStream(&p), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableSrtpInfo", 2));
    for (const CallRecord &c : svcprobe::CallsOf("MMVEnableSrtpInfo")) {
        tagMMVSRTPPARAMS r = c.Copy<tagMMVSRTPPARAMS>(1);
        EXPECT_EQ(r.uiAuthTagLen, 10u);
        EXPECT_EQ(r.uiKeyLen, 30u);
        EXPECT_EQ(memcmp(r.aucKey, key.aucKey, 30), 0);
    }
    EXPECT_EQ(s->GetVideoParamsPtr()->m_bVideoSrtpCryptoEnabled, 1u);
    svcprobe::Reset();
    ASSERT_EQ(s->CloseStream(MEDIA_CHANNEL_VIDEO), 0);
    EXPECT_EQ(svcprobe::CallsOf("MMVDisableSrtpSend").size(), 1u);
    EXPECT_EQ(svcprobe::CallsOf("MMVDisableSrtpRecv").size(), 1u);
    // SRTP goes off after the stream's close: nothing leaves or is taken in clear meanwhile.
    std::vector<std::string> order;
    for (const std::string &n : svcprobe::Names()) {
        if (n == "MMVCloseStream" || n.rfind("MMVDisableSrtp", 0) == 0) {
            order.push_back(n);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"MMVCloseStream", "MMVDisableSrtpSend",
                                               "MMVDisableSrtpRecv"}));
}

// A 3-row watch request reaches the strategy as 20-byte rows; its answer comes back to the
// host as notification 116 with the session id of the video handle, three rows and zeros.
TEST_F(SessionStreamTest, WatchRequestAnswersWithNotification116)
{
    uint32_t id = 0;
    CMediaSession *s = OpenSession(&id);
    tagMEDIA_S_UP_STREAM_INFO req;
    memset(&req, 0, sizeof(req));
    memset(req.acSeqNo, 'q', sizeof(req.acSeqNo));  // no NUL: 131 characters are taken
    req.ulNum = 3;
    const uint16_t sizes[3][2] = {{1280, 720}, {640, 360}, {320, 180}};
    for (uint32_t i = 0; i < 3; ++i) {
        req.astRow[i] = {0x100 + i, sizes[i][1], sizes[i][0], 0, 0};
    }
    ASSERT_EQ(s->MediaSessionSetAllUpStream(&req), 0u);
    std::vector<_CallBackParams> recs = Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].uiType, 116u);
    EXPECT_EQ(recs[0].uiSessionId, id);
    tagMEDIA_S_UP_STREAM_INFO answer;
    memcpy(&answer, recs[0].aucPayload, sizeof(answer));
    EXPECT_EQ(answer.ulNum, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answer.astRow[i].ulSsrc, 0x100 + i);  // what is sent is the strategy's choice
    }
    EXPECT_EQ(strnlen(answer.acSeqNo, sizeof(answer.acSeqNo)), 127u);  // the strategy keeps 127
    const std::vector<uint8_t> after(
        recs[0].aucPayload + offsetof(tagMEDIA_S_UP_STREAM_INFO, astRow[3]),
        recs[0].aucPayload + sizeof(recs[0].aucPayload));
    EXPECT_EQ(after, std::vector<uint8_t>(after.size(), 0));
    EXPECT_TRUE(svcprobe::WaitCalls("MMVUpdateSvcUpStream", 1));  // posted

    req.ulNum = 17;
    EXPECT_EQ(s->MediaSessionSetAllUpStream(&req), 1u);
    EXPECT_EQ(Records().size(), 1u);
}

// The strategy's messages as it sends them: the HD encoder count answered in place, the camera
// switch as notification 117, types 7 and up ignored; the granted bandwidth of event 31 goes
// to the up streams.
TEST_F(SessionStreamTest, StrategyMessagesAndBandwidthEvents)
{
    uint32_t id = 0;
    CMediaSession *s = OpenSession(&id);
    svcprobe::SetOutput("MMVGetHdEncoderMaxCount", 0, 0, Bytes(uint32_t{3}));
    uint32_t count = 0;
    tagSTRATEGY_CB_MSG_INFO msg{0, 0, &count};
    CMediaSession::MediaSessionStrategyCbProcess(s, 2, &msg);
    EXPECT_EQ(count, 3u);

    uint32_t camera = 0x55;
    msg.pvData = &camera;
    CMediaSession::MediaSessionStrategyCbProcess(s, 4, &msg);
    svcprobe::Reset();
    CMediaSession::MediaSessionStrategyCbProcess(s, 7, &msg);
    EXPECT_TRUE(svcprobe::Calls().empty());
    std::vector<_CallBackParams> recs = Records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].uiType, 117u);
    EXPECT_EQ(recs[0].uiSessionId, id);
    uint32_t word0 = 0;
    memcpy(&word0, recs[0].aucPayload, 4);
    EXPECT_EQ(word0, 0x55u);

    // Up streams first, then a grant.
    tagMEDIA_S_UP_STREAM_INFO req;
    memset(&req, 0, sizeof(req));
    req.ulNum = 1;
    req.astRow[0] = {0x100, 720, 1280, 0, 0};
    ASSERT_EQ(s->MediaSessionSetAllUpStream(&req), 0u);
    svcprobe::Reset();
    const uint32_t event31[3] = {800, 0, 0};
    EXPECT_EQ(CMediaSession::MediaSessionProcessVideoCb(kVideoHandle, 31, s,
                                                        const_cast<uint32_t *>(event31), 12),
              0);
    EXPECT_TRUE(svcprobe::WaitCalls("MMVUpdateSvcBitRate", 1));
}

// A session deleted with its stream open: the strategy's and the video service's callbacks
// for it find no session and touch nothing.
TEST_F(SessionStreamTest, CallbacksForADeletedSessionFindNothing)
{
    uint32_t id = 0;
    CMediaSession *s = OpenSession(&id);
    svctest::Service()->GetSessionManager()->DeleteSession(id);
    ids_.clear();
    uint32_t camera = 1;
    tagSTRATEGY_CB_MSG_INFO msg{0, 0, &camera};
    CMediaSession::MediaSessionStrategyCbProcess(s, 4, &msg);
    const uint32_t event31[3] = {800, 0, 0};
    CMediaSession::MediaSessionProcessVideoCb(kVideoHandle, 31, s, const_cast<uint32_t *>(event31),
                                              12);
    EXPECT_TRUE(Records().empty());
}

}  // namespace
