// The statistics thread of a stream: its events once a second, their payloads read by an outside
// reader of the byte layouts (svc_rt_param.py) and held against the engine stand-in's counters,
// the quality levels and frame-size names, and the dot-data periods.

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
                                                    {51, 0}, {75, 0}, {80, 0}, {100, 0}};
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

// Events of one stream, with the engine's statistics of its first started up stream read in the
// callback the moment event 34 comes (the engine's per-second values cannot move meanwhile).
struct Seen {
    std::chrono::steady_clock::time_point at;
    uint32_t uiEvent;
    std::vector<uint8_t> data;
    ZEV_V_ENCODER_STAT enc;
    uint32_t bEncTaken;
    ZEV_V_DECODER_SEND_STAT snd;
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
        Seen s{std::chrono::steady_clock::now(), uiEvent, {}, {}, 0, {}};
        if (pData != nullptr) {
            const auto *p = static_cast<const uint8_t *>(pData);
            s.data.assign(p, p + uiLength);
        }
        auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
        MmvLockHeld held(g_hSvcHanderLock);  // the worker's lock over the up streams
        for (const tagMMVUPSTREAM &up : pstMmv->astSvcUpStream) {
            if (uiEvent == MMV_SVC_RT_PARAM && up.bEncStart != 0 && s.bEncTaken == 0) {
                s.bEncTaken = ZEV_V_Encoder_GetStatistics(up.hEncChannel, &s.enc) == ZEV_V_OK &&
                              ZEV_V_Decoder_GetSendStatistics(up.hDecChannel, &s.snd) == ZEV_V_OK;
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
    tagMMVOPENPARAMS p = svtest::CameraStreamParams(far);
    p.pfnCallBack = InspectRecorder::Callback;
    p.stEncoder.usProfile = 66;
    ASSERT_EQ(MMVOpenStream(h, &p), 0u);
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(h);
    VideoLogCapture logs;
    tagMMVSVCRESOLUTIONTABLE t = svtest::UpTable({svtest::UpEntry(0, 0x101, 640, 360)}, 1);
    ASSERT_EQ(MMVUpdateSvcUpStream(h, &t), 0u);
    ASSERT_TRUE(nuvtest::Eventually([&] { return logs.Count("SVC UP STREAM PARAM(") == 1; }));
    for (uint32_t ssrc : {0xD1u, 0xD2u}) {
        tagMMVSVCRENDER r{nullptr, ssrc, 320, 180, 0};
        ASSERT_LT(SVCCreateDownStream(pstMmv, &r), MMV_DOWN_STREAM_NONE);
    }
    // Let the encoder run a full second, then take four cycles.
    ASSERT_TRUE(nuvtest::Eventually(
        [&] {
            std::vector<Seen> rt = InspectRecorder::Get().Of(MMV_SVC_RT_PARAM);
            return rt.size() >= 6 && rt.back().bEncTaken != 0 && rt.back().enc.uiFrameRate > 0;
        },
        15000))
        << InspectRecorder::Get().Of(MMV_SVC_RT_PARAM).size();
    std::vector<Seen> rt = InspectRecorder::Get().Of(MMV_SVC_RT_PARAM);
    std::vector<Seen> net = InspectRecorder::Get().Of(MMV_NET_INFO);
    std::vector<Seen> quality = InspectRecorder::Get().Of(MMV_NET_QUALITY);
    // Once a second: 0.8 to 1.5 s apart after the first.
    for (size_t i = 2; i < rt.size(); i++) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(rt[i].at - rt[i - 1].at);
        EXPECT_GE(gap.count(), 800) << i;
        EXPECT_LE(gap.count(), 1500) << i;
    }
    // 34, 14, 13 in that order each cycle.
    std::vector<uint32_t> order = InspectRecorder::Get().Order();
    for (size_t i = 0; i + 2 < order.size(); i += 3) {
        EXPECT_EQ(order[i], 34u);
        EXPECT_EQ(order[i + 1], 14u);
        EXPECT_EQ(order[i + 2], 13u);
    }

    const Seen &last = rt.back();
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
    EXPECT_EQ(s0["ssrc"], N(0xD1));
    EXPECT_EQ(slots[1]["ssrc"], N(0xD2));
    EXPECT_EQ(s0["sendW"], "0");  // no up stream 0
    EXPECT_EQ(s0["sendProfileId"], "0");
    for (size_t i = 0; i < 24; i++) {
        Fields &f = slots[i];
        for (const char *zero : {"sendRes", "pad106", "recvRes", "recvProfileId", "pad142",
                                 "recvRes3", "res", "pad164", "chr0", "res2", "pad196"}) {
            EXPECT_EQ(f[zero], "0") << i << " " << zero;
        }
        if (i >= 2) {
            EXPECT_EQ(f["ssrc"], "0") << i;
            EXPECT_EQ(f["recvW"], "0") << i;
            EXPECT_EQ(f["recvSize"], "-") << i;
        }
    }
    // The down streams' decoders run with nothing received: the engine's zeros, with the
    // decoded size of nothing named "0*0".
    for (size_t i = 0; i < 2; i++) {
        ZEV_V_DECODER_RECV_STAT st{};
        ASSERT_EQ(ZEV_V_Decoder_GetRecvStatistics(pstMmv->astSvcDownStream[i].hDecChannel, &st),
                  ZEV_V_OK);
        EXPECT_EQ(slots[i]["recvW"], N(st.uiWidth));
        EXPECT_EQ(slots[i]["recvBps"], N(uint64_t{st.uiBitRate} * 1000));
        EXPECT_EQ(slots[i]["recvFps"], N(static_cast<uint32_t>(st.fFrameRate)));
        EXPECT_EQ(slots[i]["recvJitter"], N(st.uiJitter));
    }

    // Event 14 repeats slot 0's six figures; 13 is the level of its receive loss.
    std::vector<Fields> n = ReadPayload(14, net.back().data);
    ASSERT_EQ(n.size(), 1u);
    for (const char *k :
         {"recvLost", "recvDelay", "recvJitter", "sendLost", "sendDelay", "sendJitter"}) {
        EXPECT_EQ(n[0][k], s0[k]) << k;
    }
    ASSERT_EQ(quality.back().data.size(), 4u);
    uint32_t level = 0;
    memcpy(&level, quality.back().data.data(), 4);
    EXPECT_EQ(level, MmvNetQualityLevel(static_cast<uint32_t>(std::stoul(s0["recvLost"]))));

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
