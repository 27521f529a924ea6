// A session's statistics saves fed by the build's audio service: a G.722 channel run by the
// test with a channel callback of its own, the far end (spandsp's G.722) on 127.0.0.2
// withholding every 20th packet. Each event record goes to the session's save; the host's
// real-time record is read back by realtime_reader.py.
#include <string.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "audio_peer.h"
#include "zev_audio_sim.h"
#include "g722_loopback_params.h"
#include "nuv_test_files.h"
#include "session_fixture.h"
#include "socket_util.h"
#include "transport_test_util.h"

#ifndef REALTIME_READER_PY
#error "REALTIME_READER_PY names the real-time record reader"
#endif

namespace {

constexpr uint32_t kBoth = 0x30003;

// The channel callback: every record to the session's save, and the last of each kept.
struct Relay {
    CMediaSession *session = nullptr;
    std::mutex mutex;
    std::map<uint32_t, std::vector<uint8_t>> last;
    std::atomic<uint32_t> count[72] = {};

    static int Callback(void *, uint32_t id, void *user, void *data, uint32_t len)
    {
        Relay *r = static_cast<Relay *>(user);
        if (data == nullptr || id >= 72) {
            return 0;
        }
        {
            std::lock_guard<std::mutex> lock(r->mutex);
            const uint8_t *p = static_cast<const uint8_t *>(data);
            r->last[id].assign(p, p + len);
        }
        switch (id) {
        case MMA_NET_INFO:
            r->session->SessionSaveNetParam(data);
            break;
        case MMA_MOS:
            r->session->SessionSaveMosParam(data);
            break;
        case MMA_CODEC_INFO:
            r->session->SessionSaveCodecParam(data);
            break;
        case MMA_QOS_INFO:
            r->session->SessionSaveQosInfoParam(data);
            break;
        default:
            break;
        }
        ++r->count[id];
        return 0;
    }
    std::vector<uint8_t> Last(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return last[id];
    }
};

class SessionStatsBuiltTest : public sessiontest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(1, 1)), 0u);
        audio_ = svctest::Service()->GetAudioPtr();
        session_ = Create(&id_);
        relay_.session = session_;
    }
    void TearDown() override
    {
        if (handle_ != nullptr) {
            EXPECT_EQ(audio_->Close(&handle_, kBoth), 0);
            EXPECT_EQ(audio_->CloseAudioHandle(&handle_), 0);
            session_->SetAudioHandle(nullptr);
        }
        Manager().DeleteSession(id_);
        peer_.reset();
        SessionTest::TearDown();
    }
    // The session's G.722 channel to the far end, both directions started, the far end sending
    // `ms` of tones and withholding every 20th packet.
    void Call(int ms)
    {
        CMediaAudioParams *params = session_->GetAudioParamsPtr();
        mediatest::SetG722Loopback(params);
        ASSERT_EQ(audio_->PreOpen(params), 0);
        const uint16_t local = params->m_Trans.m_LocalAddr.m_usRtpPort;
        for (uint16_t p = static_cast<uint16_t>(local + 2); p < local + 42; p += 2) {
            peer_.reset(new audiopeer::Peer("127.0.0.2", p));
            if (peer_->Ok()) {
                params->m_Trans.m_RemoteAddr.m_strIp = "127.0.0.2";
                params->m_Trans.m_RemoteAddr.m_usRtpPort = p;
                params->m_Trans.m_RemoteAddr.m_usRtcpPort = static_cast<uint16_t>(p + 1);
                break;
            }
        }
        ASSERT_TRUE(peer_->Ok());
        peer_->Target("127.0.0.1", local);
        params->m_pfnCallback = &Relay::Callback;
        params->m_pUserData = &relay_;
        ASSERT_EQ(audio_->OpenAudioHandle(&handle_), 0);
        session_->SetAudioHandle(handle_);
        ASSERT_EQ(audio_->Open(&handle_, params, kBoth), 0);
        ASSERT_EQ(audio_->Start(handle_, kBoth, nullptr), 0);
        peer_->Withhold(20);
        peer_->SendG722(audiopeer::Tones(ms), 9, 0x77);
    }
    CAudio *audio_ = nullptr;
    CMediaSession *session_ = nullptr;
    uint32_t id_ = 0;
    void *handle_ = nullptr;
    Relay relay_;
    std::unique_ptr<audiopeer::Peer> peer_;
};

// Within a one-second call the codec record reaches the session: its name is stored.
TEST_F(SessionStatsBuiltTest, TheCodecEventStoresTheName)
{
    ASSERT_NO_FATAL_FAILURE(Call(1000));
    ASSERT_TRUE(nuvtest::Eventually([&] { return relay_.count[MMA_CODEC_INFO] > 0; }));
    EXPECT_EQ(session_->m_strAudioCodecName, "G722");
}

// Net information, MOS and QoS samples come once per MOS interval (5 s at least): the host's
// real-time record holds the last net information's words and MOS at the offsets of its
// table, and the lost packets are those the far end withheld. The far end stops sending after
// a second and says so with a receiver report half a second later: it is there, its silence is
// no outage.
TEST_F(SessionStatsBuiltTest, NetInformationMosAndQosReachTheRealTimeRecord)
{
    _SET_QOS_INFO qos;
    memset(&qos, 0, sizeof(qos));
    qos.bNotifyQos = 1;
    qos.uiQosTime = 5;
    qos.fMosVal = 3.0f;
    qos.uiLostVal = 5;
    qos.uiNetLostVal = 5;
    qos.uiJitterVal = 100;
    qos.uiDelayVal = 400;
    ASSERT_EQ(audio_->SetNetQosInfo(&qos), 0);
    ASSERT_NO_FATAL_FAILURE(Call(1000));
    ASSERT_EQ(peer_->Withheld(), 2u);
    ASSERT_EQ(ZevAudioSim_WaitTicks(55, 5000), 0);
    peer_->SendReceiverReport(0x77, 0);
    const uint32_t before = relay_.count[MMA_NET_INFO];
    ASSERT_TRUE(nuvtest::Eventually(
        [&] {
            return relay_.count[MMA_NET_INFO] > before && relay_.count[MMA_MOS] > 0 &&
                   relay_.count[MMA_QOS_INFO] > 0;
        },
        15000));
    EXPECT_GE(session_->m_ulQosNum, 1u);

    // Read right after an event, well inside the next interval.
    const uint32_t seenNet = relay_.count[MMA_NET_INFO];
    const uint32_t seenMos = relay_.count[MMA_MOS];
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return relay_.count[MMA_NET_INFO] > seenNet && relay_.count[MMA_MOS] > seenMos; },
        15000));
    std::vector<uint8_t> net = relay_.Last(MMA_NET_INFO);
    std::vector<uint8_t> mos = relay_.Last(MMA_MOS);
    ASSERT_EQ(net.size(), 140u);
    ASSERT_EQ(mos.size(), 4u);
    tagMEDIA_REALTIME_INFO info;
    memset(&info, 0, sizeof(info));
    ASSERT_EQ(session_->GetRealTimeInfo(&info), 0);

    nuvtest::ScratchDir dir;
    const std::string path = dir.Path() + "/realtime.bin";
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char *>(&info), sizeof(info));
    }
    int status = -1;
    std::istringstream lines(nuvtest::RunCommand(
        std::string(NUV_PYTHON3) + " " + REALTIME_READER_PY + " " + path, &status));
    ASSERT_EQ(status, 0);
    uint32_t mosWord;
    memcpy(&mosWord, mos.data(), sizeof(mosWord));
    size_t fields = 0;
    for (std::string entry, name; lines >> entry >> name;) {
        uint32_t value = 0;
        lines >> value;
        ++fields;
        if (name == "mos") {
            EXPECT_EQ(value, mosWord) << entry;
            continue;
        }
        const size_t offset = std::stoul(name.substr(2));
        uint32_t word;
        memcpy(&word, net.data() + offset, sizeof(word));
        EXPECT_EQ(value, word) << entry << " " << name;
    }
    EXPECT_EQ(fields, 13u);
    uint32_t lost;
    memcpy(&lost, net.data() + 44, sizeof(lost));
    EXPECT_EQ(lost, peer_->Withheld());
}

}  // namespace
