// The statistics thread of a stream: its events once a second, their payloads read by an outside
// reader of the byte layouts (svc_rt_param.py) and held against the engine stand-in's counters
// while a peer at 127.0.0.2 feeds two down streams with losses, the quality levels and frame-size
// names, and the dot-data periods and their loss maxima.

#include <map>
#include <sstream>

#include "mmv_downstream.h"
#include "mmv_inspect.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "nuv_test_files.h"
#include "sv_far.h"

namespace {

using svtest::EventLog;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

using Fields = std::map<std::string, std::string>;

// The lines the outside reader prints for a payload, each as its fields.
std::vector<Fields> ReadPayload(uint32_t uiEvent, const std::vector<uint8_t> &data)
{
    nuvtest::ScratchDir dir;
    nuvtest::WriteFile(dir / "payload", std::string(data.begin(), data.end()));
    int status = -1;
    std::string out =
        nuvtest::RunCommand(std::string(NUV_PYTHON3) + " " SVC_VIDEO_TEST_DIR "/svc_rt_param.py " +
                                std::to_string(uiEvent) + " '" + (dir / "payload") + "'",
                            &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<Fields> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Fields f;
        std::istringstream words(line);
        std::string kv;
        while (words >> kv) {
            size_t eq = kv.find('=');
            f[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        lines.push_back(f);
    }
    return lines;
}

std::string N(uint64_t v)
{
    return std::to_string(v);
}

TEST(InspectTablesTest, QualityLevelsAndFrameSizeNames)
{
    const std::pair<uint32_t, uint32_t> levels[] = {{0, 5},  {2, 5},  {3, 4},  {8, 4},  {9, 3},
                                                    {15, 3}, {16, 2}, {25, 2}, {26, 1}, {50, 1},
                                                    {51, 0}, {75, 0}, {76, 3}, {80, 3}, {100, 3}};
    for (const auto &l : levels) {
        EXPECT_EQ(MmvNetQualityLevel(l.first), l.second) << l.first;
    }
    struct Name {
        uint32_t w;
        uint32_t h;
        const char *name;
    };
    const Name names[] = {{1280, 720, "720P"},   {320, 240, "QVGA"},    {1920, 1080, "1080P"},
                          {1920, 1088, "1080P"}, {960, 544, "960*544"}, {1234, 567, "1234*567"},
                          {70000, 10, ""},       {128, 96, "SQIF"},     {640, 360, "640*360"}};
    for (const Name &n : names) {
        char text[MMV_FRAME_SIZE_NAME_LEN];
        memset(text, 'x', sizeof(text));
        MmvFrameSizeName(n.w, n.h, text);
        EXPECT_STREQ(text, n.name) << n.w << "x" << n.h;
    }
}

constexpr uint32_t kFedDowns = 2;

// Events of one stream, with the engine's statistics of its first started up stream and of its
// first two down streams read in the callback the moment event 34 comes. The engine's per-second
// values change once a second and the peer sends right after a cycle's last event, so they do
// not move meanwhile.
struct Seen {
    std::chrono::steady_clock::time_point at;
    uint32_t uiEvent;
    std::vector<uint8_t> data;
    ZEV_V_ENCODER_STAT enc;
    uint32_t bEncTaken;
    ZEV_V_DECODER_SEND_STAT snd;
    uint32_t bDecTaken;
    ZEV_V_DECODER_RECV_STAT dec[kFedDowns];
    ZEV_V_DECODER_CHR_STAT decChr[kFedDowns];
};

class InspectRecorder {
public:
    static InspectRecorder &Get()
    {
        static InspectRecorder r;
        return r;
    }
    static int Callback(void *hMmv, uint32_t uiEvent, void *, void *pData, uint32_t uiLength)
    {
        Seen s{std::chrono::steady_clock::now(), uiEvent, {}, {}, 0, {}, 0, {}, {}};
        if (pData != nullptr) {
            const auto *p = static_cast<const uint8_t *>(pData);
            s.data.assign(p, p + uiLength);
        }
        auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
        if (uiEvent == MMV_SVC_RT_PARAM) {
            MmvLockHeld held(g_hSvcHanderLock);  // the worker's lock over the up streams
            for (const tagMMVUPSTREAM &up : pstMmv->astSvcUpStream) {
                if (up.bEncStart != 0 && s.bEncTaken == 0) {
                    s.bEncTaken =
                        ZEV_V_Encoder_GetStatistics(up.hEncChannel, &s.enc) == ZEV_V_OK &&
                        ZEV_V_Decoder_GetSendStatistics(up.hDecChannel, &s.snd) == ZEV_V_OK;
                }
            }
            MmvDownStreamLocked downs(pstMmv);
            s.bDecTaken = 1;
            for (uint32_t i = 0; i < kFedDowns; i++) {
                const tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[i];
                s.bDecTaken &=
                    down.bDecStart != 0 &&
                    ZEV_V_Decoder_GetRecvStatistics(down.hDecChannel, &s.dec[i]) == ZEV_V_OK &&
                    ZEV_V_Decoder_GetChrStatistics(down.hDecChannel, &s.decChr[i]) == ZEV_V_OK;
            }
        }
        InspectRecorder &r = Get();
        std::lock_guard<std::mutex> lock(r.mu_);
        r.seen_.push_back(s);
        return 0;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mu_);
        seen_.clear();
    }
    std::vector<Seen> Of(uint32_t uiEvent)
    {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<Seen> found;
        for (const Seen &s : seen_) {
            if (s.uiEvent == uiEvent) {
                found.push_back(s);
            }
        }
        return found;
    }
    size_t Count(uint32_t uiEvent)
    {
        std::lock_guard<std::mutex> lock(mu_);
        size_t n = 0;
        for (const Seen &s : seen_) {
            n += s.uiEvent == uiEvent ? 1 : 0;
        }
        return n;
    }
    std::vector<uint32_t> Order()
    {
        std::lock_guard<std::mutex> lock(mu_);
        std::vector<uint32_t> ids;
        for (const Seen &s : seen_) {
            ids.push_back(s.uiEvent);
        }
        return ids;
    }

private:
    std::mutex mu_;
    std::vector<Seen> seen_;
};

class InspectTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_EQ(MMVSetDotdataCollectDuration(0), 0u);
        InspectRecorder::Get().Clear();
    }
    void TearDown() override
    {
        MMVSetDotdataCollectDuration(0);
        ServiceTest::TearDown();
    }
};

TEST_F(InspectTest, OneUpStreamTwoDownStreamsOnceASecond)
{
    svtest::FarEnd far;
    void *h = nullptr;
    ASSERT_EQ(MMVOpenChannel(&h), 0u);
    // Dot-data every 3 cycles: event 38 on cycle 4 (cycles 1 to 4), then on 7 (5 to 7).
    constexpr uint32_t kDotPeriod = 3;
    ASSERT_EQ(MMVSetDotdataCollectDuration(kDotPeriod), 0u);
    tagMMVOPENPARAMS p = svtest::CameraStreamParams(far);
    p.pfnCallBack = InspectRecorder::Callback;
    p.stEncoder.usProfile = 66;
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(h);
    VideoLogCapture logs;
    tagMMVSVCRESOLUTIONTABLE t = svtest::UpTable({svtest::UpEntry(0, 0x101, 640, 360)}, 1);
    ASSERT_EQ(MMVUpdateSvcUpStream(h, &t), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] { return logs.Count("SVC UP STREAM PARAM(") == 1; }));
    constexpr uint32_t kDownSsrc0 = 0xD1;
    for (uint32_t i = 0; i < kFedDowns; i++) {
        tagMMVSVCRENDER r{nullptr, kDownSsrc0 + i, 320, 180, 0};
        ASSERT_LT(SVCCreateDownStream(pstMmv, &r), MMV_DOWN_STREAM_NONE);
    }
    ZEV_V_HANDLE decs[kFedDowns];
    {
        MmvDownStreamLocked downs(pstMmv);
        for (uint32_t i = 0; i < kFedDowns; i++) {
            decs[i] = pstMmv->astSvcDownStream[i].hDecChannel;
        }
    }
    // The peer's two streams, every frame a key frame so a loss costs the frames it touches
    // only; the first withholds every 20th packet, the second every 5th (a frame takes three
    // packets and is lost with the one before it too, so that still leaves whole frames).
    svtest::FarSources peer(far.Rtp(), far.LocalPort(), kFedDowns, kDownSsrc0, 1);
    peer.Withhold(0, 20);
    peer.Withhold(1, 5);
    // Right after each cycle's last event the peer sends 10 frames, and the test waits until
    // the decoders took them, so nothing arrives while the thread gathers or the callback reads.
    // Let the encoder run a full second, then take cycles until both down streams show losses.
    InspectRecorder &rec = InspectRecorder::Get();
    auto ready = [&](const Seen &c) {
        return c.bEncTaken != 0 && c.enc.uiFrameRate > 0 && c.bDecTaken != 0 &&
               c.dec[0].fLossRate >= 3 && c.dec[1].fLossRate >= 1 && c.dec[0].fFrameRate > 0;
    };
    size_t cycles = 0;
    uint32_t fed = 0;
    for (uint32_t round = 0; round < 15; round++) {
        ASSERT_TRUE(nuvtest::Eventually([&] { return rec.Count(MMV_NET_QUALITY) > cycles; }, 3000))
            << "cycle " << cycles;
        cycles = rec.Count(MMV_NET_QUALITY);
        if (cycles >= 6 && ready(rec.Of(MMV_SVC_RT_PARAM)[cycles - 1])) {
            break;
        }
        for (uint32_t f = 0; f < 10; f++) {
            peer.Feed();
        }
        fed += 10;
        for (uint32_t i = 0; i < kFedDowns; i++) {
            ASSERT_TRUE(nuvtest::Eventually([&] {
                ZEV_VIDEO_SIM_DECODER d{};
                return peer.Frames(i) == fed && ZevVideoSim_GetDecoder(decs[i], &d) == ZEV_V_OK &&
                       d.uiRtpPackets == peer.Sent(i);
            })) << i;
        }
    }
    // The cycle judged is the last whose three events all came.
    std::vector<Seen> rt = rec.Of(MMV_SVC_RT_PARAM);
    std::vector<Seen> net = rec.Of(MMV_NET_INFO);
    std::vector<Seen> quality = rec.Of(MMV_NET_QUALITY);
    ASSERT_GE(net.size(), cycles);
    ASSERT_GE(rt.size(), cycles);
    ASSERT_TRUE(ready(rt[cycles - 1])) << cycles;
    // Once a second after the first: never two within 0.8 s (the thread counts its ticks to the
    // second, which a loaded machine stretches and never shortens), and over the window from the
    // second to the last on average no more than 2 s apart (a count over the window, not each
    // gap: one late cycle on a loaded machine is no fault).
    for (size_t i = 2; i < rt.size(); i++) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(rt[i].at - rt[i - 1].at);
        EXPECT_GE(gap.count(), 800) << i;
    }
    if (rt.size() >= 3) {
        auto span = std::chrono::duration_cast<std::chrono::milliseconds>(rt.back().at - rt[1].at);
        EXPECT_LE(span.count(), 2000 * static_cast<long>(rt.size() - 2)) << rt.size() << " cycles";
    }
    // 34, 14, 13 in that order each cycle (the receive path's events come between).
    std::vector<uint32_t> order;
    for (uint32_t e : rec.Order()) {
        if (e == MMV_SVC_RT_PARAM || e == MMV_NET_INFO || e == MMV_NET_QUALITY) {
            order.push_back(e);
        }
    }
    for (size_t i = 0; i + 2 < order.size(); i += 3) {
        EXPECT_EQ(order[i], 34u);
        EXPECT_EQ(order[i + 1], 14u);
        EXPECT_EQ(order[i + 2], 13u);
    }

    const Seen &last = rt[cycles - 1];
    ASSERT_EQ(last.data.size(), 4800u);
    std::vector<Fields> slots = ReadPayload(34, last.data);
    ASSERT_EQ(slots.size(), 24u);
    const ZEV_V_ENCODER_STAT &enc = last.enc;
    // The 640x360 stream takes up-stream entry 3 and so slot 3.
    ASSERT_NE(pstMmv->astSvcUpStream[3].bEncStart, 0u);
    Fields &s0 = slots[0];
    Fields &s3 = slots[3];
    EXPECT_EQ(s3["sendW"], N(enc.uiWidth));
    EXPECT_EQ(s3["sendH"], N(enc.uiHeight));
    EXPECT_EQ(enc.uiWidth, 640u);
    EXPECT_EQ(s3["sendSize"], "640*360");
    EXPECT_EQ(s3["sendFps"], N(enc.uiFrameRate));
    EXPECT_EQ(s3["sendBps"], N(uint64_t{enc.uiBitRate} * 1000));
    EXPECT_EQ(s3["sendLost"], N(static_cast<uint32_t>(last.snd.fLossRate)));
    EXPECT_EQ(s3["sendDelay"], N(last.snd.uiDelay));
    EXPECT_EQ(s3["sendJitter"], N(last.snd.uiJitter));
    EXPECT_EQ(s3["sendProfile"], "BP");
    EXPECT_EQ(s3["sendProfileId"], "66");
    EXPECT_EQ(s3["recvProfile"], "BP");  // the RTCP decoder's, 66 preset
    EXPECT_EQ(s0["sendW"], "0");         // no up stream 0
    EXPECT_EQ(s0["sendProfileId"], "0");
    for (size_t i = 0; i < 24; i++) {
        Fields &f = slots[i];
        for (const char *zero : {"sendRes", "pad106", "recvRes", "recvProfileId", "pad142",
                                 "recvRes3", "res", "pad164", "chr0", "res2", "pad196"}) {
            EXPECT_EQ(f[zero], "0") << i << " " << zero;
        }
        if (i >= kFedDowns) {
            EXPECT_EQ(f["ssrc"], "0") << i;
            EXPECT_EQ(f["recvW"], "0") << i;
            EXPECT_EQ(f["recvSize"], "-") << i;
        }
    }
    // The fed down streams: the decoders' receive counters of that second, and their byte
    // totals.
    for (uint32_t i = 0; i < kFedDowns; i++) {
        SCOPED_TRACE(i);
        const ZEV_V_DECODER_RECV_STAT &st = last.dec[i];
        Fields &f = slots[i];
        EXPECT_EQ(f["ssrc"], N(kDownSsrc0 + i));
        EXPECT_EQ(st.uiWidth, 64u);
        EXPECT_EQ(f["recvW"], N(st.uiWidth));
        EXPECT_EQ(f["recvH"], N(st.uiHeight));
        EXPECT_EQ(f["recvSize"], "64*48");
        EXPECT_EQ(f["recvFps"], N(static_cast<uint32_t>(st.fFrameRate)));
        EXPECT_EQ(f["recvBps"], N(uint64_t{st.uiBitRate} * 1000));
        EXPECT_EQ(f["recvLost"], N(static_cast<uint32_t>(st.fLossRate)));
        EXPECT_EQ(f["recvDelay"], N(st.uiDelay));
        EXPECT_EQ(f["recvJitter"], N(st.uiJitter));
        EXPECT_EQ(f["chr1"], N(last.decChr[i].ullBytes));
        EXPECT_EQ(f["chr2"], N(last.decChr[i].ullFrameBytes));
        EXPECT_GT(last.decChr[i].ullBytes, 0u);
    }
    // Every 5th packet withheld loses more than every 20th.
    EXPECT_GT(last.dec[1].fLossRate, last.dec[0].fLossRate);

    // Event 14 repeats slot 0's six figures; 13 is the level of its receive loss, here below the
    // best level.
    std::vector<Fields> n = ReadPayload(14, net[cycles - 1].data);
    ASSERT_EQ(n.size(), 1u);
    for (const char *k :
         {"recvLost", "recvDelay", "recvJitter", "sendLost", "sendDelay", "sendJitter"}) {
        EXPECT_EQ(n[0][k], s0[k]) << k;
    }
    ASSERT_EQ(quality[cycles - 1].data.size(), 4u);
    uint32_t level = 0;
    memcpy(&level, quality[cycles - 1].data.data(), 4);
    EXPECT_EQ(level, MmvNetQualityLevel(static_cast<uint32_t>(last.dec[0].fLossRate)));
    EXPECT_LT(level, 5u);

    // Each event 38 holds, per fed down stream, the largest loss of the cycles it covers.
    size_t cycle = 0;
    size_t firstCovered = 1;
    uint32_t dots = 0;
    for (uint32_t e : rec.Order()) {
        if (e == MMV_SVC_RT_PARAM) {
            cycle++;
            continue;
        }
        if (e != MMV_VIDEO_DOTDATA_PROCESS || cycle + 1 > cycles) {
            continue;
        }
        const size_t dotCycle = cycle + 1;  // raised before the cycle's event 34
        EXPECT_EQ(dotCycle, dots == 0 ? kDotPeriod + 1 : firstCovered + kDotPeriod - 1);
        std::vector<Fields> lines = ReadPayload(38, rec.Of(MMV_VIDEO_DOTDATA_PROCESS)[dots].data);
        ASSERT_EQ(lines.size(), 1u + 4 + 24);
        for (uint32_t i = 0; i < kFedDowns; i++) {
            uint32_t most = 0;
            for (size_t c = firstCovered; c <= dotCycle; c++) {
                const Seen &at = rt[c - 1];
                if (at.bDecTaken != 0) {
                    most = std::max(most, static_cast<uint32_t>(at.dec[i].fLossRate));
                }
            }
            EXPECT_EQ(lines[5 + i]["lost"], N(most)) << "cycle " << dotCycle << " stream " << i;
            EXPECT_EQ(lines[5 + i]["ssrc"], N(kDownSsrc0 + i));
        }
        dots++;
        firstCovered = dotCycle + 1;
    }
    EXPECT_GE(dots, 1u);

    EXPECT_EQ(MMVCloseStream(h), 0u);
    EXPECT_EQ(MMVCloseChannel(h), 0u);
}

// An instance with an engine encoder only on up stream 1, and the statistics thread on it.
class InspectInstanceTest : public InspectTest {
protected:
    void TearDown() override
    {
        MmvStopStreamThreads(inst_.Get());
        if (enc_ != nullptr) {
            ZEV_V_Encoder_Delete(enc_);
        }
        InspectTest::TearDown();
    }
    ListedInstance inst_;
    ZEV_V_HANDLE enc_ = nullptr;
};

TEST_F(InspectInstanceTest, DotDataPeriodsAndPackedUpStreams)
{
    ASSERT_EQ(ZEV_V_Encoder_Create(&enc_, 0, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
    inst_->pfnCallBack = InspectRecorder::Callback;
    inst_->uiUpStreamNum = 2;
    tagMMVUPSTREAM &up1 = inst_->astSvcUpStream[1];
    MmvUpSsrcSet(&up1, 0x222);
    up1.uiSendRoc = 7;
    up1.hEncChannel = enc_;
    up1.bEncStart = 1;
    ASSERT_EQ(MMVSetDotdataCollectDuration(3), 0u);
    MmvStartNetThread(inst_.Get());
    // With duration 3: event 38 on cycles 4 and 7.
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return InspectRecorder::Get().Of(MMV_SVC_RT_PARAM).size() >= 7; }, 15000));
    MmvStopStreamThreads(inst_.Get());
    std::vector<uint32_t> order = InspectRecorder::Get().Order();
    std::vector<size_t> cyclesWith38;
    size_t cycle = 0;
    for (uint32_t e : order) {
        if (e == MMV_VIDEO_DOTDATA_PROCESS) {
            cyclesWith38.push_back(cycle + 1);  // raised before the cycle's event 34
        }
        cycle += e == MMV_SVC_RT_PARAM ? 1 : 0;
    }
    ASSERT_GE(cyclesWith38.size(), 2u);
    EXPECT_EQ(cyclesWith38[0], 4u);
    EXPECT_EQ(cyclesWith38[1], 7u);

    std::vector<Seen> dot = InspectRecorder::Get().Of(MMV_VIDEO_DOTDATA_PROCESS);
    ASSERT_EQ(dot[0].data.size(), 7832u);
    std::vector<Fields> lines = ReadPayload(38, dot[0].data);
    ASSERT_EQ(lines.size(), 1u + 4 + 24);
    EXPECT_EQ(lines[0]["upNum"], "2");
    EXPECT_EQ(lines[0]["downNum"], "0");
    // Up stream 1 fills the first entry; the others stay zero.
    EXPECT_EQ(lines[1]["ssrc"], N(0x222));
    EXPECT_EQ(lines[1]["roc"], "7");
    for (size_t k = 2; k <= 4; k++) {
        EXPECT_EQ(lines[k]["ssrc"], "0") << k;
        EXPECT_EQ(lines[k]["kbps"], "0") << k;
    }
    std::vector<Seen> rt = InspectRecorder::Get().Of(MMV_SVC_RT_PARAM);
    std::vector<Fields> slots = ReadPayload(34, rt.back().data);
    EXPECT_EQ(slots[0]["sendProfileId"], "0");  // up stream 0 has no encoder
    EXPECT_EQ(slots[1]["sendProfileId"], "66");
}

TEST_F(InspectInstanceTest, WithoutACallbackTheThreadEndsAtOnce)
{
    VideoLogCapture logs;
    MmvStartNetThread(inst_.Get());
    ASSERT_NE(inst_->hNetThread, 0u);
    ASSERT_TRUE(
        nuvtest::Eventually([&] { return logs.Count("err>input error:pfnCallback") == 1; }));
    const auto t0 = std::chrono::steady_clock::now();
    MmvStopStreamThreads(inst_.Get());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_EQ(logs.Count("hNetThread closed! Ret:0"), 1u);
}

}  // namespace
