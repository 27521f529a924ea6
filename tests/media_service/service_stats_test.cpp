// The statistics the service hands the host, from records laid out as the audio and video
// services write them (events 11, 12, 22 and 34) and given to the session's saves, and the debug
// dump of sessions created and deleted while saves and dumps run on other threads.
#include <atomic>
#include <chrono>
#include <thread>

#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "mma_records.h"
#include "mmv_records.h"
#include "service_session_fixture.h"

namespace {

using mediatest::kErr;
using svcsession::ServiceSessionTest;

class ServiceStatsTest : public ServiceSessionTest {};

// The u32 at a byte offset of a record.
template <class T>
uint32_t WordAt(const T &rec, size_t offset)
{
    uint32_t w;
    memcpy(&w, reinterpret_cast<const uint8_t *>(&rec) + offset, sizeof(w));
    return w;
}

tagMMANETINFO NetInfo()
{
    tagMMANETINFO ni;
    memset(&ni, 0, sizeof(ni));
    for (uint32_t i = 0; i < 9; ++i) {
        ni.auiLink[i] = 1000 + i;
    }
    ni.uiRecvRate = 2000;
    ni.uiSendRate = 2001;
    ni.uiPacketsLost = 2002;
    ni.uiRecvPayloadType = 18;
    ni.uiRecvBitRate = 8;
    strcpy(ni.acSendCodecName, "G722");
    strcpy(ni.acRecvCodecName, "G729");
    ni.uiBytesSent = 3000;
    ni.uiBytesRecv = 3001;
    ni.uiStat36 = 3002;
    return ni;
}

TEST_F(ServiceStatsTest, AudioStatisticsHoldTheSavedNetInformationAndMos)
{
    const uint32_t id = NewSession();
    CMediaSession *s = Session(id);
    CMediaAudioParams *audio = s->GetAudioParamsPtr();
    audio->m_Encoder.m_strCodecName = "G722";
    audio->m_Trans.m_bSrtp = 1;
    audio->m_Trans.m_RemoteAddr.m_strIp = "127.0.0.2";
    const tagMMANETINFO ni = NetInfo();
    s->SessionSaveNetParam(&ni);
    const float mos = 4.25f;
    s->SessionSaveMosParam(&mos);

    CSessStatistic st;
    st.m_uiSessionId = id;
    ASSERT_EQ(Svc()->GetSessStatistic(&st), 0);
    // Each field holds the word of the net information that its name gives.
    const struct {
        const char *name;
        uint32_t value;
        size_t at;
    } rows[] = {
        {"m_uiLink0", st.m_uiLink0, 0},
        {"m_uiLink1", st.m_uiLink1, 4},
        {"m_uiLink2", st.m_uiLink2, 8},
        {"m_uiLink3", st.m_uiLink3, 12},
        {"m_uiLink4", st.m_uiLink4, 16},
        {"m_uiLink5", st.m_uiLink5, 20},
        {"m_uiLink6", st.m_uiLink6, 24},
        {"m_uiLink7", st.m_uiLink7, 28},
        {"m_uiLink8", st.m_uiLink8, 32},
        {"m_uiRecvRate", st.m_uiRecvRate, 36},
        {"m_uiPacketsLost", st.m_uiPacketsLost, 44},
        {"m_uiPacketsLost2", st.m_uiPacketsLost2, 44},
        {"m_uiBytesSent", st.m_uiBytesSent, 128},
        {"m_uiBytesRecv", st.m_uiBytesRecv, 132},
        {"m_uiStat36", st.m_uiStat36, 136},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(r.value, WordAt(ni, r.at)) << r.name;
    }
    EXPECT_EQ(st.m_uiReserved1, 0u);
    EXPECT_EQ(st.m_uiReserved2, 0u);
    EXPECT_EQ(st.m_fMos, 4.25f);
    EXPECT_EQ(st.m_strSendCodecName, "G722");
    EXPECT_EQ(st.m_strRecvCodecName, "G729");  // the receive payload type changed
    EXPECT_EQ(st.m_bSrtp, 1u);
    EXPECT_EQ(st.m_strRemoteIp, "127.0.0.2");

    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->GetSessStatistic(nullptr), -1);
    EXPECT_TRUE(log.Once("pSessStatis is null!", kErr));
    st.m_uiSessionId = 0x7FFFFFF0;
    EXPECT_EQ(Svc()->GetSessStatistic(&st), -1);
    EXPECT_TRUE(log.Once("pSsn is null!", kErr));
}

// A session whose data video has no parameters.
class NoDataSession : public CMediaSession {
public:
    CMediaVideoParams *GetDataParamsPtr() override { return nullptr; }
};

tagMMVSVCRTENTRY RtEntry(uint32_t base)
{
    tagMMVSVCRTENTRY e;
    memset(&e, 0, sizeof(e));
    snprintf(e.acSendFramesize, sizeof(e.acSendFramesize), "%ux360", base);
    strcpy(e.acSendProfile, "HP");
    e.uiSendWidth = base + 1;
    e.uiSendHeight = base + 2;
    e.uiSendFramerate = base + 3;
    e.uiSendBitrate = base + 4;
    e.uiSendLost = base + 5;
    e.uiSendDelay = base + 6;
    e.uiSendJitter = base + 7;
    snprintf(e.acRecvFramesize, sizeof(e.acRecvFramesize), "%ux720", base);
    strcpy(e.acRecvProfile, "BP");
    e.uiRecvWidth = base + 11;
    e.uiRecvHeight = base + 12;
    e.uiRecvFramerate = base + 13;
    e.uiRecvBitrate = base + 14;
    e.uiRecvLost = base + 15;
    e.uiRecvDelay = base + 16;
    e.uiRecvJitter = base + 17;
    e.uiSsrc = base + 18;
    e.aullChr[0] = (uint64_t{base} << 40) + 1;
    e.aullChr[1] = (uint64_t{base} << 36) + 2;
    e.aullChr[2] = (uint64_t{base} << 33) + 3;
    return e;
}

TEST_F(ServiceStatsTest, VideoStatisticsHoldTheSavedRealTimeRecords)
{
    const uint32_t id = NewSession();
    CMediaSession *s = Session(id);
    CMediaVideoParams *video = s->GetVideoParamsPtr();
    video->m_Encoder.m_strCodecName = "H264";
    video->m_Decoder.m_strCodecName = "H265";
    video->m_Trans.m_bEncrypted = 1;
    video->m_Trans.m_RemoteAddr.m_strIp = "127.0.0.2";

    // Event 22: one stream.
    const tagMMVSVCRTENTRY e = RtEntry(640);
    s->SessionSaveVideoRTParam(&e);
    CSessVideoStatistic v;
    v.m_uiSessionId = id;
    ASSERT_EQ(Svc()->GetSessVideoStatistic(0, &v), 0);
    EXPECT_EQ(v.m_strEncCodecName, "H264");
    EXPECT_EQ(v.m_strDecCodecName, "H265");
    EXPECT_EQ(v.m_strSendFrameSize, "640x360");
    EXPECT_EQ(v.m_strRecvFrameSize, "640x720");
    EXPECT_EQ(v.m_uiSendFrameRate, e.uiSendFramerate);
    EXPECT_EQ(v.m_uiRecvFrameRate, e.uiRecvFramerate);
    EXPECT_EQ(v.m_uiSendBitRate, e.uiSendBitrate);
    EXPECT_EQ(v.m_uiRecvBitRate, e.uiRecvBitrate);
    EXPECT_EQ(v.m_strSendProfile, "HP");
    EXPECT_EQ(v.m_strRecvProfile, "BP");
    EXPECT_EQ(v.m_uiSendLossRate, e.uiSendLost);
    EXPECT_EQ(v.m_uiSendDelay, e.uiSendDelay);
    EXPECT_EQ(v.m_uiSendJitter, e.uiSendJitter);
    EXPECT_EQ(v.m_uiRecvLossRate, e.uiRecvLost);
    EXPECT_EQ(v.m_uiRecvDelay, e.uiRecvDelay);
    EXPECT_EQ(v.m_uiRecvJitter, e.uiRecvJitter);
    EXPECT_EQ(v.m_ullChr1, e.aullChr[0]);
    EXPECT_EQ(v.m_ullChr2, e.aullChr[1]);
    EXPECT_EQ(v.m_ullChr3, e.aullChr[2]);
    EXPECT_EQ(v.m_bEncrypted, 1u);
    EXPECT_EQ(v.m_strRemoteIp, "127.0.0.2");

    // The data flag without data parameters: 0, nothing copied.
    CMediaSession *own = new NoDataSession;
    const uint32_t noData = Svc()->CreatSession(&own);
    ids_.push_back(noData);
    CSessVideoStatistic d;
    d.m_uiSessionId = noData;
    d.m_strEncCodecName = "kept";
    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->GetSessVideoStatistic(1, &d), 0);
    EXPECT_EQ(d.m_strEncCodecName, "kept");
    EXPECT_EQ(log.With("GetStatisticInfo, get none params! bIsData = [1]").size(), 1u);
    d.m_uiSessionId = 0;
    EXPECT_EQ(Svc()->GetSessVideoStatistic(0, &d), -1);
    EXPECT_TRUE(log.Once("GetVideoStatistic fail, m_uiSsD is invalid!", kErr));
    d.m_uiSessionId = 0x7FFFFFF0;
    EXPECT_EQ(Svc()->GetSessVideoStatistic(0, &d), -1);
    EXPECT_TRUE(log.Once("pSsn is NULL!", kErr));
}

TEST_F(ServiceStatsTest, MultiStreamStatisticsFillTheTwentyFourEntries)
{
    const uint32_t id = NewSession();
    CMediaSession *s = Session(id);
    CMediaVideoParams *video = s->GetVideoParamsPtr();
    video->m_Encoder.m_uiExt4 = 1;  // multi-stream on: event 34 is kept
    video->m_Encoder.m_strCodecName = "H264";
    video->m_Decoder.m_strCodecName = std::string(31, 'n');  // one past the field: not copied
    video->m_Trans.m_bEncrypted = 1;
    video->m_Trans.m_RemoteAddr.m_strIp = "127.0.0.2";
    auto *rec = new tagMMVSVCRTPARAM;
    for (uint32_t k = 0; k < MMV_SVC_DOWN_STREAM_NUM; ++k) {
        rec->astEntry[k] = RtEntry(100 * (k + 1));
    }
    // A frame size of 16 characters does not fit the host's 16 bytes.
    strcpy(rec->astEntry[5].acSendFramesize, "1920x1080-p60-hq");
    s->SessionSaveSvcVideoRTParam(rec);

    auto *stat = new _SessVideoStatistic;
    memset(stat, 0xEE, sizeof(*stat));
    ASSERT_EQ(Svc()->GetSessSvcVideoStatistic(id, stat), 0);
    for (uint32_t k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
        SCOPED_TRACE(k);
        const tagMMVSVCRTENTRY &e = rec->astEntry[k];
        const _SessVideoStatisticEntry &o = stat->astSvc[k];
        EXPECT_STREQ(o.acEncCodecName, "H264");
        EXPECT_STREQ(o.acDecCodecName, "");
        EXPECT_STREQ(o.acSendFrameSize, k == 5 ? "" : e.acSendFramesize);
        EXPECT_STREQ(o.acRecvFrameSize, e.acRecvFramesize);
        EXPECT_STREQ(o.acSendProfile, "HP");
        EXPECT_STREQ(o.acRecvProfile, "BP");
        const uint32_t pairs[][2] = {
            {o.uiSendWidth, e.uiSendWidth},
            {o.uiSendHeight, e.uiSendHeight},
            {o.uiSendFrameRate, e.uiSendFramerate},
            {o.uiSendBitRate, e.uiSendBitrate},
            {o.uiSendLossRate, e.uiSendLost},
            {o.uiSendDelay, e.uiSendDelay},
            {o.uiSendJitter, e.uiSendJitter},
            {o.uiRecvWidth, e.uiRecvWidth},
            {o.uiRecvHeight, e.uiRecvHeight},
            {o.uiRecvFrameRate, e.uiRecvFramerate},
            {o.uiRecvBitRate, e.uiRecvBitrate},
            {o.uiRecvLossRate, e.uiRecvLost},
            {o.uiRecvDelay, e.uiRecvDelay},
            {o.uiRecvJitter, e.uiRecvJitter},
            {o.uiSsrc, e.uiSsrc},
            {o.bEncrypted, 1},
        };
        for (size_t i = 0; i < sizeof(pairs) / sizeof(pairs[0]); ++i) {
            EXPECT_EQ(pairs[i][0], pairs[i][1]) << "pair " << i;
        }
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(o.aullChr[c], e.aullChr[c]) << c;
        }
    }
    EXPECT_STREQ(stat->acRemoteIp, "127.0.0.2");
    // Entries 0 and 1 and the auxiliary text are not this call's.
    EXPECT_EQ(static_cast<uint8_t>(stat->stMain.acEncCodecName[0]), 0xEE);
    EXPECT_EQ(static_cast<uint8_t>(stat->stData.acEncCodecName[0]), 0xEE);
    EXPECT_EQ(static_cast<uint8_t>(stat->acDataRemoteIp[0]), 0xEE);

    mediatest::LogCapture log;
    EXPECT_EQ(Svc()->GetSessSvcVideoStatistic(0, stat), -1);
    EXPECT_EQ(Svc()->GetSessSvcVideoStatistic(0x7FFFFFF0, stat), -1);
    EXPECT_EQ(Svc()->GetSessSvcVideoStatistic(id, nullptr), -1);
    EXPECT_TRUE(log.Once("GetVideoStatistic fail, m_uiSsD is invalid!", kErr));
    EXPECT_TRUE(log.Once("pSsn is NULL!", kErr));
    delete stat;
    delete rec;
}

// The session at index 1, held; empty when there is none.
CMediaSessionRef FirstSession()
{
    CMediaSessionManager *m = svctest::Service()->GetSessionManager();
    MediaLocker lock(m->m_Mutex);
    return m->AcquireSessionByPtr(m->GetSessionByIndex(1));
}

// Sessions come and go on two host threads while a service-like thread runs the saves on
// whatever session is first and another dumps it and reads its statistics, for a second.
TEST_F(ServiceStatsTest, SessionsComeAndGoBesideSavesAndDumps)
{
    std::atomic<bool> stop{false};
    auto host = [&] {
        while (!stop) {
            unsigned int id = 0;
            if (Svc()->CreateSession(id) == 0) {
                Svc()->DeleteSession(id);
            }
        }
    };
    std::thread saver([&] {
        const tagMMANETINFO ni = NetInfo();
        const float mos = 3.5f;
        const tagMMVSVCRTENTRY e = RtEntry(320);
        while (!stop) {
            if (CMediaSessionRef ref = FirstSession()) {
                ref->SessionSaveNetParam(&ni);
                ref->SessionSaveMosParam(&mos);
                ref->SessionSaveVideoRTParam(&e);
            }
        }
    });
    std::atomic<uint32_t> dumps{0};
    std::thread dumper([&] {
        std::vector<char> buf(16384);
        while (!stop) {
            unsigned int len = static_cast<unsigned int>(buf.size());
            (void)Svc()->ExecDebugCommand(DEBUG_CMD_MEDIA_CHAN_INFO, 0, nullptr, buf.data(), &len);
            EXPECT_EQ(strlen(buf.data()), len);
            CMediaSessionRef ref = FirstSession();
            const uint32_t id = ref ? ref->m_ulSessionId : 0;
            ref.Reset();
            CSessStatistic st;
            st.m_uiSessionId = id;
            (void)Svc()->GetSessStatistic(&st);
            CSessVideoStatistic v;
            v.m_uiSessionId = id;
            (void)Svc()->GetSessVideoStatistic(0, &v);
            ++dumps;
        }
    });
    std::thread a(host), b(host);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (std::thread *t : {&a, &b, &saver, &dumper}) {
        t->join();
    }
    EXPECT_GT(dumps.load(), 0u);
    EXPECT_TRUE(Svc()->GetSessionManager()->m_mapSession.empty());
}

}  // namespace
