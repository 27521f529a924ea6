// A session's QoS history: samples written word by word at their positions in the audio
// service's QoS sample, the end of abnormal periods, the whole-call and end-of-call figures, a
// differential check against qos_model.py, and a call longer than the history.
#include <string.h>

#include <fstream>
#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "nuv_test_files.h"
#include "session_fixture.h"

#ifndef QOS_MODEL_PY
#error "QOS_MODEL_PY names the QoS model script"
#endif

namespace {

constexpr size_t kWords = 49;
using Words = std::vector<uint32_t>;

uint32_t FloatBits(float f)
{
    uint32_t w;
    memcpy(&w, &f, sizeof(w));
    return w;
}

// One sample by word position: MOS 0, delay 1, loss 2, network loss 3, jitter 4, second loss
// figure 11; thresholds at 42 (MOS) to 46 (delay) and the abnormal-period length at 47.
struct Sample {
    float mos = 4.0f;
    uint32_t delay = 50, loss = 1, netLoss = 1, jitter = 10, rtpLoss = 1;
    uint32_t periodLength = 2;

    Words Encode() const
    {
        Words w(kWords, 0);
        w[0] = FloatBits(mos);
        w[1] = delay;
        w[2] = loss;
        w[3] = netLoss;
        w[4] = jitter;
        w[11] = rtpLoss;
        w[42] = FloatBits(3.0f);
        w[43] = 5;    // loss, also the second loss figure
        w[44] = 5;    // network loss
        w[45] = 30;   // jitter
        w[46] = 100;  // delay
        w[47] = periodLength;
        return w;
    }
};

struct Figures {
    float mos = 0;
    uint32_t lost = 0, netLost = 0, jitter = 0, delay = 0, rtpLost = 0, time = 0;
};

// An answer of SessionGetQosInfoParam.
struct Info {
    int ret;
    uint32_t notify;
    Figures f;
};

Info AskInfo(CMediaSession &s)
{
    Info i{};
    i.notify = 7;
    i.ret = s.SessionGetQosInfoParam(&i.notify, i.f.mos, i.f.lost, i.f.netLost, i.f.jitter,
                                     i.f.delay, i.f.rtpLost, i.f.time);
    return i;
}

void Save(CMediaSession &s, const Words &w)
{
    ASSERT_EQ(w.size(), kWords);
    s.SessionSaveQosInfoParam(w.data());
}

// The six figures of a sample as the series keep them.
Sample With(float mos, uint32_t delay, uint32_t loss, uint32_t jitter = 10, uint32_t rtp = 1,
            uint32_t net = 1)
{
    Sample s;
    s.mos = mos;
    s.delay = delay;
    s.loss = loss;
    s.jitter = jitter;
    s.rtpLoss = rtp;
    s.netLoss = net;
    return s;
}

class SessionQosTest : public sessiontest::SessionTest {
protected:
    std::unique_ptr<CMediaSession> session_{new CMediaSession};
};

// Thresholds MOS 3.0, loss 5, network loss 5, jitter 30, delay 100; period length 2.
TEST_F(SessionQosTest, AbnormalPeriodsEndInOneNotificationWithTheirAverages)
{
    struct Case {
        const char *name;
        std::vector<Sample> samples;
        uint32_t notify;                                                   // at the last sample
        Figures f;                                                         // at the last sample
        uint32_t mosCount, lostCount, netLostCount, delayCount, rtpCount;  // afterwards
    };
    const Case cases[] = {
        {"equal to a threshold is normal",
         {With(3.0f, 100, 5, 30, 5, 5), With(3.0f, 100, 5, 30, 5, 5), With(3.0f, 100, 5, 30, 5, 5)},
         0,
         {},
         0,
         0,
         0,
         0,
         0},
        {"loss abnormal for T samples, then normal",
         {With(4.0f, 50, 10), With(3.5f, 60, 13), With(4.0f, 50, 1)},
         1,
         {3.75f, 11, 1, 10, 55, 1, 10},
         0,
         0,
         0,
         0,
         0},
        {"loss abnormal for T-1 samples: none, and its counter restarts",
         {With(4.0f, 50, 1), With(4.0f, 50, 10), With(4.0f, 50, 1)},
         0,
         {},
         0,
         0,
         0,
         0,
         0},
        {"delay and loss end together: delay decides, five counters reset",
         {With(4.0f, 200, 1, 10, 1, 9), With(4.0f, 300, 10, 10, 1, 9),
          With(4.0f, 400, 20, 10, 1, 9), With(4.0f, 50, 1)},
         1,
         {4.0f, 10, 9, 10, 300, 1, 15},
         0,
         0,
         3,
         0,
         0},
        {"MOS still low: nothing, and it keeps counting",
         {With(2.0f, 50, 1), With(2.5f, 50, 1), With(2.0f, 50, 1)},
         0,
         {},
         3,
         0,
         0,
         0,
         0},
        {"MOS back to normal after T low samples",
         {With(2.0f, 50, 1), With(2.5f, 50, 1), With(4.0f, 50, 1)},
         1,
         {2.25f, 1, 1, 10, 50, 1, 10},
         0,
         0,
         0,
         0,
         0},
        {"the second loss figure is judged by the loss threshold",
         {With(4.0f, 50, 1, 10, 6), With(4.0f, 50, 1, 10, 8), With(4.0f, 50, 1, 10, 5)},
         1,
         {4.0f, 1, 1, 10, 50, 7, 10},
         0,
         0,
         0,
         0,
         0},
        {"network loss alone never notifies and keeps its counter",
         {With(4.0f, 50, 1, 10, 1, 9), With(4.0f, 50, 1, 10, 1, 9), With(4.0f, 50, 1)},
         0,
         {},
         0,
         0,
         2,
         0,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMediaSession> session(new CMediaSession);  // large: on the heap
        CMediaSession &s = *session;
        Info last{};
        for (size_t k = 0; k < c.samples.size(); ++k) {
            Save(s, c.samples[k].Encode());
            last = AskInfo(s);
            EXPECT_EQ(last.ret, k + 1 < 2 ? -1 : 0) << "sample " << k;
            if (k + 1 < c.samples.size()) {
                EXPECT_EQ(last.notify, 0u) << "sample " << k;
            }
        }
        EXPECT_EQ(last.notify, c.notify);
        EXPECT_FLOAT_EQ(last.f.mos, c.f.mos);
        EXPECT_EQ(last.f.lost, c.f.lost);
        EXPECT_EQ(last.f.netLost, c.f.netLost);
        EXPECT_EQ(last.f.jitter, c.f.jitter);
        EXPECT_EQ(last.f.delay, c.f.delay);
        EXPECT_EQ(last.f.rtpLost, c.f.rtpLost);
        EXPECT_EQ(last.f.time, c.f.time);
        EXPECT_EQ(s.m_uiMosAbnormalCount, c.mosCount);
        EXPECT_EQ(s.m_uiLostAbnormalCount, c.lostCount);
        EXPECT_EQ(s.m_uiNetLostAbnormalCount, c.netLostCount);
        EXPECT_EQ(s.m_uiDelayAbnormalCount, c.delayCount);
        EXPECT_EQ(s.m_uiRtpLostAbnormalCount, c.rtpCount);
    }
}

// Without a period length or with one above the samples there is nothing to report.
TEST_F(SessionQosTest, NoPeriodLengthOrTooFewSamplesAnswerMinusOne)
{
    Sample zero = With(2.0f, 500, 50);
    zero.periodLength = 0;
    Save(*session_, zero.Encode());
    EXPECT_EQ(AskInfo(*session_).ret, -1);
    Sample three = With(2.0f, 500, 50);
    three.periodLength = 3;
    Save(*session_, three.Encode());
    Info i = AskInfo(*session_);
    EXPECT_EQ(i.ret, -1);
    EXPECT_EQ(i.notify, 0u);
    session_->SessionSaveQosInfoParam(nullptr);  // ignored
    EXPECT_EQ(session_->m_ulQosNum, 2u);
}

constexpr float kFillFloat = -1.5f;
constexpr uint32_t kFill = 0xA5A5A5A5;

// The 19 end-of-call outputs, p18 as its 11 words; filled beforehand so outputs left alone
// show.
Words EndCall(CMediaSession &s)
{
    float p1 = kFillFloat, p11 = kFillFloat;
    uint32_t p[19];
    for (uint32_t &x : p) {
        x = kFill;
    }
    uint32_t block[11];
    for (uint32_t &x : block) {
        x = kFill;
    }
    s.SessionGetQosParamByEndcall(p1, p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p11,
                                  p[11], p[12], p[13], p[14], p[15], p[16], block, p[18]);
    Words out;
    for (size_t i = 0; i < 19; ++i) {
        if (i == 0 || i == 10) {
            out.push_back(FloatBits(i == 0 ? p1 : p11));
        } else if (i == 17) {
            out.insert(out.end(), block, block + 11);
        } else {
            out.push_back(p[i]);
        }
    }
    return out;
}

// Twelve samples: the whole-call averages cover 60 s; without a snapshot only p1 to p6 and
// p12 are written; a sample with word 30 set brings the snapshot and the peak of word 9.
TEST_F(SessionQosTest, EndOfCallFiguresComeFromAveragesAndTheSnapshot)
{
    for (uint32_t k = 0; k < 12; ++k) {
        Words w = With(3.5f, 40 + k, 2, 20, 3).Encode();
        w[9] = k == 4 ? 900 : k;
        Save(*session_, w);
    }
    float mos;
    uint32_t lost, net, jitter, delay, rtp, time;
    session_->SessionGetQosParam(mos, lost, net, jitter, delay, rtp, time);
    EXPECT_EQ(time, 60u);
    EXPECT_EQ(delay, 45u);  // 40..51, truncated
    Words e = EndCall(*session_);
    const Words before = e;
    EXPECT_EQ(e[0], FloatBits(3.5f));
    EXPECT_EQ(e[1], 2u);
    EXPECT_EQ(e[2], 1u);
    EXPECT_EQ(e[3], 20u);
    EXPECT_EQ(e[4], 45u);
    EXPECT_EQ(e[5], 60u);
    EXPECT_EQ(e[11], 3u);
    for (size_t i : {6, 7, 8, 9, 12, 13, 14, 15, 16}) {
        EXPECT_EQ(e[i], kFill) << "p" << i + 1;
    }
    EXPECT_EQ(e[10], FloatBits(kFillFloat));
    EXPECT_EQ(e.back(), kFill);  // p19

    Words w = With(3.5f, 40, 2, 20, 3).Encode();
    for (size_t i = 15; i <= 29; ++i) {
        w[i] = 1000 + i;
    }
    w[10] = FloatBits(2.75f);
    w[30] = 1;
    for (size_t i = 31; i <= 41; ++i) {
        w[i] = 2000 + i;
    }
    Save(*session_, w);
    e = EndCall(*session_);
    EXPECT_EQ(e[6], 1015u);  // p7 = snapshot word 0
    EXPECT_EQ(e[1], 1016u);  // p2 .. p5 = words 1 to 4
    EXPECT_EQ(e[4], 1019u);
    EXPECT_EQ(e[7], 1020u);  // p8 .. p10 = words 5 to 7
    EXPECT_EQ(e[9], 1022u);
    EXPECT_EQ(e[10], FloatBits(2.75f));
    EXPECT_EQ(e[11], 1024u);  // p12 .. p16 = words 10 to 14
    EXPECT_EQ(e[15], 1028u);
    EXPECT_EQ(e[16], 1u);     // p17 = the flag
    EXPECT_EQ(e[17], 2031u);  // p18 = the block
    EXPECT_EQ(e[27], 2041u);
    EXPECT_EQ(e[28], 900u);      // p19 = the peak
    EXPECT_EQ(e[5], 65u);        // p6 = 13 samples
    EXPECT_EQ(e[0], before[0]);  // p1 stays the whole-call MOS
}

// ---- Differential check with qos_model.py --------------------------------------------------

// A sequence's samples and the session's answers as one JSON line: after every sample the
// notification query, at the end the last-notification check and the 19 end-of-call outputs.
// A session's QoS state as at construction (cheaper than a new session per sequence).
void ClearQos(CMediaSession &s)
{
    s.m_ulQosNum = 0;
    s.m_uiQosPeak = 0;
    s.m_uiMosAbnormalCount = 0;
    s.m_uiLostAbnormalCount = 0;
    s.m_uiNetLostAbnormalCount = 0;
    s.m_uiJitterAbnormalCount = 0;
    s.m_uiDelayAbnormalCount = 0;
    s.m_uiRtpLostAbnormalCount = 0;
    memset(&s.m_stEndCallQos, 0, sizeof(s.m_stEndCallQos));
}

void Drive(CMediaSession *s, const std::vector<Words> &samples, std::ostream &out)
{
    ClearQos(*s);
    out << "{\"samples\":[";
    for (size_t k = 0; k < samples.size(); ++k) {
        out << (k ? ",[" : "[");
        for (size_t i = 0; i < kWords; ++i) {
            out << (i ? "," : "") << samples[k][i];
        }
        out << "]";
    }
    out << "],\"steps\":[";
    auto figures = [&out](const Figures &f) {
        out << FloatBits(f.mos) << "," << f.lost << "," << f.netLost << "," << f.jitter << ","
            << f.delay << "," << f.rtpLost << "," << f.time;
    };
    for (size_t k = 0; k < samples.size(); ++k) {
        s->SessionSaveQosInfoParam(samples[k].data());
        Info i = AskInfo(*s);
        out << (k ? ",[" : "[") << i.ret << "," << i.notify << ",";
        figures(i.f);
        out << "]";
    }
    Figures f;
    uint32_t need = 7;
    s->SessionCheckQosNotifyByEndcall(f.mos, f.lost, f.netLost, f.jitter, f.delay, f.rtpLost,
                                      f.time, &need);
    out << "],\"end\":[" << need << ",";
    figures(f);
    out << "],\"endcall\":[";
    Words e = EndCall(*s);
    for (size_t i = 0; i < e.size(); ++i) {
        out << (i ? "," : "") << e[i];
    }
    out << "]}\n";
}

// Figures near the thresholds, so that equal, above and below all occur; thresholds and the
// period length change now and then, as each sample carries its own.
class SampleSource {
public:
    explicit SampleSource(uint32_t seed) : rng_(seed) {}
    Words Next(uint32_t periodLength)
    {
        Words w(kWords, 0);
        w[0] = FloatBits(2.0f + 0.25f * Pick(9));  // 2.0 .. 4.0 around 3.0
        w[1] = 95 + Pick(11);
        w[2] = 3 + Pick(5);
        w[3] = 3 + Pick(5);
        w[4] = 28 + Pick(5);
        w[5] = Pick(100);
        w[9] = Pick(1000);
        w[10] = FloatBits(0.5f * Pick(10));
        w[11] = 3 + Pick(5);
        if (Pick(6) == 0) {  // an end-of-call snapshot
            for (size_t i = 15; i <= 41; ++i) {
                w[i] = static_cast<uint32_t>(rng_());
            }
            w[30] = 1 + Pick(3);
        }
        w[42] = FloatBits(Pick(10) == 0 ? 3.5f : 3.0f);
        w[43] = Pick(10) == 0 ? 6 : 5;
        w[44] = 5;
        w[45] = 30;
        w[46] = 100;
        w[47] = Pick(12) == 0 ? Pick(4) : periodLength;
        return w;
    }
    uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

private:
    std::mt19937 rng_;
};

// Runs the model over the file; its complaints are the failure message.
void ExpectModelAgrees(const std::string &path, uint32_t ring)
{
    int status = -1;
    std::string out =
        nuvtest::RunCommand(std::string(NUV_PYTHON3) + " " + QOS_MODEL_PY + " check " + path + " " +
                                std::to_string(ring) + " 2>&1",
                            &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
}

TEST_F(SessionQosTest, AThousandRandomSequencesAnswerAsTheModel)
{
    nuvtest::ScratchDir dir;
    const std::string path = dir.Path() + "/qos.jsonl";
    std::ofstream file(path);
    SampleSource source(20261215);
    std::unique_ptr<CMediaSession> s(new CMediaSession);
    for (int n = 0; n < 1000; ++n) {
        const uint32_t length = 1 + source.Pick(30);
        const uint32_t period = source.Pick(5);
        std::vector<Words> samples;
        for (uint32_t k = 0; k < length; ++k) {
            samples.push_back(source.Next(period));
        }
        Drive(s.get(), samples, file);
    }
    file.close();
    ExpectModelAgrees(path, MEDIA_QOS_HISTORY_NUM);
}

// A call longer than the history: the newest 65,535 samples stay, notifications go on across
// the wrap as the model with a ring gives, nothing is written past the series, and figures of
// 0xFFFFFFFF are summed without wrapping.
TEST_F(SessionQosTest, ALongCallKeepsTheNewestSamplesAsARing)
{
    constexpr uint32_t kSamples = 65600;
    std::vector<Words> samples;
    samples.reserve(kSamples);
    SampleSource source(7);
    for (uint32_t k = 0; k < kSamples; ++k) {
        Words w = source.Next(3);
        w[47] = 3;
        // Long abnormal stretches of delay across the wrap (65,535) and at the end.
        const bool bLate = k >= 65500 && k < 65560;
        w[1] = bLate || k % 1000 < 4 ? 500 : 50;
        w[2] = 0xFFFFFFFFu;  // loss always abnormal: its average must stay 0xFFFFFFFF
        w[30] = 0;           // no snapshot: the member after the series must stay empty
        samples.push_back(w);
    }
    nuvtest::ScratchDir dir;
    const std::string path = dir.Path() + "/qos_long.jsonl";
    {
        std::ofstream file(path);
        Drive(session_.get(), samples, file);
    }
    ExpectModelAgrees(path, MEDIA_QOS_HISTORY_NUM);

    CMediaSession &s = *session_;
    EXPECT_EQ(s.m_ulQosNum, kSamples);
    const tagMEDIA_END_CALL_QOS empty = {};
    EXPECT_EQ(memcmp(&empty, &s.m_stEndCallQos, sizeof(empty)), 0);
    Figures f;
    s.SessionGetQosParam(f.mos, f.lost, f.netLost, f.jitter, f.delay, f.rtpLost, f.time);
    EXPECT_EQ(f.lost, 0xFFFFFFFFu);
    EXPECT_EQ(f.time, 5u * MEDIA_QOS_HISTORY_NUM);
}

}  // namespace
