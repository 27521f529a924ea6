// The engine end to end: camera or InputData pictures through an encoder, its packets into a
// decoder, the decoded pictures into a window; rate control, loss and key-frame recovery.

#include "zv_test.h"

#include "nuv_test_files.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace zvtest {
namespace {

class PathTest : public EngineTest {};

// Frame numbers seen by the decoder's output hook, with their stamp checked by zlib.
struct HookLog {
    std::mutex mu;
    std::vector<uint32_t> numbers;
    uint32_t badStamps = 0;
    static void Hook(uint64_t user, uint32_t id, const ZEV_V_HOOK_FRAME *f)
    {
        auto *log = reinterpret_cast<HookLog *>(static_cast<uintptr_t>(user));
        uint32_t n = 0;
        bool good = id == ZEV_V_HOOK_DECODER_OUTPUT && f->uiKind == ZEV_V_FORMAT_I420 &&
                    f->uiLength == f->uiWidth * f->uiHeight * 3 / 2 &&
                    StampHolds(f->pucData, f->uiLength, &n);
        std::lock_guard<std::mutex> lock(log->mu);
        log->numbers.push_back(n);
        log->badStamps += good ? 0 : 1;
    }
    uint64_t User() { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)); }
    ZEV_V_HANDLE object = nullptr;
    ~HookLog()
    {
        if (object != nullptr) {
            ZEV_V_DFX_SetHookCallback(object, nullptr, 0, ZEV_V_HOOK_DECODER_OUTPUT, nullptr);
        }
    }
};

ZEV_V_HANDLE CameraCapture(uint32_t index, uint32_t w, uint32_t h, uint32_t fps)
{
    ZEV_V_CAMERA_INFO cam;
    EXPECT_EQ(ZEV_V_Engine_EnumCamera(index, &cam), ZEV_V_OK);
    ZEV_V_HANDLE cap = nullptr;
    EXPECT_EQ(ZEV_V_Capture_Create(&cap, &cam, ZEV_V_CAMERA1_SURFACETEXTURE), ZEV_V_OK);
    ZEV_V_CAPTURE_PARAMS cp{w, h, fps, 0, 0};
    EXPECT_EQ(ZEV_V_Capture_SetParams(cap, &cp), ZEV_V_OK);
    return cap;
}

// A capture file of raw IPv4 (link type 101): RTP to port 5004, RTCP to port 5005.
void WritePcap(const std::string &path, const std::vector<Packet> &pkts)
{
    std::string out;
    auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char *>(&v), 2); };
    put32(0xA1B2C3D4);
    put16(2);
    put16(4);
    put32(0);
    put32(0);
    put32(65535);
    put32(101);
    const Clock::time_point t0 = pkts.empty() ? Clock::now() : pkts[0].at;
    for (const Packet &p : pkts) {
        const size_t ipLen = 28 + p.data.size();
        uint8_t ip[28] = {0x45,
                          0,
                          static_cast<uint8_t>(ipLen >> 8),
                          static_cast<uint8_t>(ipLen),
                          0,
                          0,
                          0x40,
                          0,
                          64,
                          17,
                          0,
                          0,
                          10,
                          0,
                          0,
                          1,
                          10,
                          0,
                          0,
                          2};
        uint32_t sum = 0;
        for (int i = 0; i < 20; i += 2) {
            sum += (ip[i] << 8) | ip[i + 1];
        }
        sum = (sum & 0xFFFF) + (sum >> 16);
        sum = ~sum & 0xFFFF;
        ip[10] = static_cast<uint8_t>(sum >> 8);
        ip[11] = static_cast<uint8_t>(sum);
        const uint16_t port = p.rtcp ? 5005 : 5004;
        const size_t udpLen = 8 + p.data.size();
        uint8_t *udp = ip + 20;
        udp[0] = static_cast<uint8_t>(port >> 8);
        udp[1] = static_cast<uint8_t>(port);
        udp[2] = udp[0];
        udp[3] = udp[1];
        udp[4] = static_cast<uint8_t>(udpLen >> 8);
        udp[5] = static_cast<uint8_t>(udpLen);
        udp[6] = udp[7] = 0;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(p.at - t0).count();
        put32(static_cast<uint32_t>(1700000000 + us / 1000000));
        put32(static_cast<uint32_t>(us % 1000000));
        put32(static_cast<uint32_t>(ipLen));
        put32(static_cast<uint32_t>(ipLen));
        out.append(reinterpret_cast<const char *>(ip), 28);
        out.append(reinterpret_cast<const char *>(p.data.data()), p.data.size());
    }
    nuvtest::WriteFile(path, out);
}

std::vector<std::vector<std::string>> Rows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        std::vector<std::string> f;
        size_t s = 0;
        for (;;) {
            size_t t = line.find(';', s);
            f.push_back(line.substr(s, t == std::string::npos ? t : t - s));
            if (t == std::string::npos) {
                break;
            }
            s = t + 1;
        }
        rows.push_back(f);
    }
    return rows;
}

TEST_F(PathTest, CameraPicturesReachTheWindowInOrderWithReportsOnTheWire)
{
    const uint32_t kSsrc = 0x1234ABCD;
    ZEV_V_HANDLE cap = CameraCapture(1, 640, 360, 15);
    Link link;
    ASSERT_NO_FATAL_FAILURE(link.Open(kSsrc, 500, 640, 360));
    HookLog hooks;
    hooks.object = link.dec;
    ASSERT_EQ(ZEV_V_DFX_SetHookCallback(link.dec, HookLog::Hook, hooks.User(),
                                        ZEV_V_HOOK_DECODER_OUTPUT, HookLog::Hook),
              ZEV_V_OK);
    MsgLog msgs;
    ASSERT_EQ(msgs.Register(ZEV_V_MSG_DECODE_SIZE_CHANGED, link.dec), ZEV_V_OK);
    ASSERT_EQ(msgs.Register(ZEV_V_MSG_BITRATE_REPORT, nullptr), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Capture_Start(cap), ZEV_V_OK);

    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(link.window, 48, 15000), ZEV_V_OK);
    ASSERT_TRUE(msgs.WaitCount(ZEV_V_MSG_BITRATE_REPORT, 2, 5000));

    // Pictures: every frame in order from the first, stamps good, in the window and the hook.
    ZEV_VIDEO_SIM_WINDOW win;
    std::vector<uint8_t> pic(640 * 360 * 3 / 2);
    ASSERT_EQ(ZevVideoSim_GetWindow(link.window, &win, pic.data(), pic.size()), ZEV_V_OK);
    EXPECT_EQ(win.uiCrcFailures, 0u);
    EXPECT_EQ(win.hSource, link.dec);
    EXPECT_EQ(win.uiPicWidth, 640u);
    EXPECT_EQ(win.uiPicHeight, 360u);
    uint32_t n = 0;
    EXPECT_TRUE(StampHolds(pic.data(), pic.size(), &n));
    {
        std::lock_guard<std::mutex> lock(hooks.mu);
        ASSERT_GE(hooks.numbers.size(), 48u);
        EXPECT_EQ(hooks.badStamps, 0u);
        for (size_t i = 0; i < hooks.numbers.size(); i++) {
            ASSERT_EQ(hooks.numbers[i], i);
        }
    }
    auto sizes = msgs.Of(ZEV_V_MSG_DECODE_SIZE_CHANGED);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].word, 640u | (360u << 16));
    {
        // Each report: the RTP kbit/s of the second before it, and a quarter more. The
        // second's edges are the engine's, so the packet log matches them only roughly.
        std::vector<Packet> sent = link.Sent();
        for (auto &e : msgs.Of(ZEV_V_MSG_BITRATE_REPORT)) {
            uint64_t bytes = 0;
            for (auto &p : sent) {
                if (!p.rtcp && p.at <= e.at && p.at > e.at - std::chrono::seconds(1)) {
                    bytes += p.data.size();
                }
            }
            const double want = bytes * 8 / 1000.0 * 1.25;
            EXPECT_NEAR(e.word, want, want * 0.25 + 20);
        }
    }

    // The estimate obeys the cap from the next report on.
    ZevVideoSim_SetBandwidthCap(123);
    size_t before = msgs.Of(ZEV_V_MSG_BITRATE_REPORT).size();
    ASSERT_TRUE(msgs.WaitCount(ZEV_V_MSG_BITRATE_REPORT, before + 2, 5000));
    EXPECT_EQ(msgs.Of(ZEV_V_MSG_BITRATE_REPORT).back().word, 123u);

    // On the wire, as tshark reads it.
    std::vector<Packet> sent = link.Sent();
    nuvtest::ScratchDir dir;
    WritePcap(dir / "video.pcap", sent);
    int status = 0;
    std::string rtp = nuvtest::RunCommand(
        "tshark -r " + (dir / "video.pcap") +
            " -d udp.port==5004,rtp -Y rtp -T fields -E separator=';' -e rtp.seq"
            " -e rtp.timestamp -e rtp.marker -e rtp.ssrc -e rtp.p_type 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << rtp;
    auto rows = Rows(rtp);
    ASSERT_GT(rows.size(), 48u * 3);
    std::vector<uint32_t> frameTimes;
    std::vector<uint8_t> rawMarkers;
    for (const Packet &p : sent) {
        if (!p.rtcp) {
            rawMarkers.push_back(p.data[1] >> 7);
        }
    }
    size_t i = 0;
    for (auto &r : rows) {
        ASSERT_EQ(r.size(), 5u) << rtp;
        EXPECT_EQ(std::stoul(r[3], nullptr, 16), kSsrc);
        EXPECT_EQ(r[4], "106");
        const bool marker = r[2] == "1" || r[2] == "True";
        ASSERT_LT(i, rawMarkers.size());
        EXPECT_EQ(marker, rawMarkers[i] == 1) << "packet " << i;
        const uint32_t ts = static_cast<uint32_t>(std::stoul(r[1]));
        if (marker) {
            frameTimes.push_back(ts);
        }
        i++;
    }
    // The marker closes each frame: the packet after a marker starts a new time.
    for (size_t k = 1; k < frameTimes.size(); k++) {
        EXPECT_EQ(frameTimes[k] - frameTimes[k - 1], 6000u) << "frame " << k;
    }
    std::string rtcp = nuvtest::RunCommand(
        "tshark -r " + (dir / "video.pcap") +
            " -d udp.port==5005,rtcp -Y rtcp -T fields -E separator=';' -e rtcp.pt"
            " -e rtcp.senderssrc -e rtcp.sdes.text -e _ws.malformed 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << rtcp;
    auto rrows = Rows(rtcp);
    const double secs = std::chrono::duration<double>(sent.back().at - sent.front().at).count();
    EXPECT_GE(rrows.size() + 1, static_cast<size_t>(secs));
    EXPECT_LE(rrows.size(), static_cast<size_t>(secs) + 1);
    for (auto &r : rrows) {
        ASSERT_EQ(r.size(), 4u) << rtcp;
        EXPECT_EQ(r[0], "200,202") << rtcp;
        EXPECT_EQ(std::stoul(r[1], nullptr, 16), kSsrc);
        EXPECT_EQ(r[2], "zev-video");
        EXPECT_EQ(r[3], "") << "malformed: " << rtcp;
    }
    std::string malformed = nuvtest::RunCommand(
        "tshark -r " + (dir / "video.pcap") +
            " -d udp.port==5004,rtp -d udp.port==5005,rtcp -Y _ws.malformed 2>/dev/null",
        &status);
    EXPECT_EQ(malformed, "");

    // Attribute 106 stops the reports; the pictures go on.
    uint32_t stop = 1;
    ASSERT_EQ(ZEV_V_Encoder_SetHighExtAttribute(link.enc, ZEV_V_ENCODER_STOP_SEND_RTCP, &stop,
                                                sizeof(stop)),
              ZEV_V_OK);
    const size_t mark = link.Sent().size();
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(link.window, win.uiFrames + 40, 15000), ZEV_V_OK);
    sent = link.Sent();
    for (size_t k = mark; k < sent.size(); k++) {
        EXPECT_FALSE(sent[k].rtcp) << "packet " << k;
    }
    EXPECT_EQ(ZEV_V_Capture_Stop(cap), ZEV_V_OK);
}

// Sets up one rate case on a link before the pictures flow.
struct RateCase {
    const char *name;
    uint32_t setKbps;
    uint32_t arsMaxKbps;  // 0: no adaptive-rate maximum
    uint64_t tmmbrBps;    // 0: no TMMBR
    uint32_t minKbps;
    uint32_t maxKbps;
};

// An RTPFB TMMBR (RFC 5104, 4.2.1) for `ssrc`: exponent and mantissa of the bit rate.
std::vector<uint8_t> Tmmbr(uint32_t sender, uint32_t ssrc, uint64_t bps)
{
    uint32_t exp = 0;
    while ((bps >> exp) > 0x1FFFF) {
        exp++;
    }
    std::vector<uint8_t> p(20);
    p[0] = 0x83;
    p[1] = 205;
    p[3] = 4;
    PutBe32(&p[4], sender);
    PutBe32(&p[12], ssrc);
    PutBe32(&p[16], (exp << 26) | (static_cast<uint32_t>(bps >> exp) << 9));
    return p;
}

// kbit/s of the coded frames whose RTP time is at least `fromSec` after the first frame.
double CodedKbps(const std::vector<Packet> &sent, double fromSec)
{
    auto frames = CodedFrames(sent);
    if (frames.empty()) {
        return 0;
    }
    const uint32_t t0 = frames[0].rtpTime;
    uint64_t bytes = 0;
    uint32_t first = 0, last = 0, count = 0;
    for (auto &f : frames) {
        if ((f.rtpTime - t0) / 90000.0 < fromSec) {
            continue;
        }
        if (count == 0) {
            first = f.rtpTime;
        }
        last = f.rtpTime;
        bytes += f.bytes;
        count++;
    }
    // Each frame covers one frame interval: count frames over the span they cover.
    const double span = count < 2 ? 1 : (last - first) / 90000.0 * count / (count - 1);
    return bytes * 8 / 1000.0 / span;
}

TEST_F(PathTest, RateFollowsTheLeastOfSetRateArsMaximumAndTmmbr)
{
    const RateCase cases[] = {
        {"set 500", 500, 0, 0, 450, 550},
        {"ARS maximum 200", 1000, 200, 0, 0, 220},
        {"TMMBR 150", 500, 0, 150000, 0, 165},
    };
    ZEV_V_HANDLE cap = CameraCapture(1, 640, 360, 15);
    std::vector<std::unique_ptr<Link>> links;
    uint32_t ssrc = 0x5000;
    for (const RateCase &c : cases) {
        links.push_back(std::make_unique<Link>());
        ASSERT_NO_FATAL_FAILURE(links.back()->Open(++ssrc, c.setKbps, 640, 360));
        if (c.arsMaxKbps != 0) {
            ZEV_V_ARS_PARAMS ars{1, 1, 1, 1, 0, c.arsMaxKbps, 64, 30, 5};
            ASSERT_EQ(ZEV_V_Encoder_SetArsParams(links.back()->enc, 1, &ars), ZEV_V_OK);
        }
        ASSERT_EQ(ZEV_V_Capture_Connect(cap, links.back()->enc), ZEV_V_OK);
    }
    ASSERT_EQ(ZEV_V_Capture_Start(cap), ZEV_V_OK);
    // The TMMBR arrives through the connected RTCP decoder once pictures flow.
    ASSERT_EQ(ZevVideoSim_WaitWindowFrames(links[2]->window, 5, 10000), ZEV_V_OK);
    const Clock::time_point tmmbrAt = Clock::now();
    auto t = Tmmbr(0x0FEEDBAC, ssrc, cases[2].tmmbrBps);
    ASSERT_EQ(ZEV_V_Decoder_InputPacket(links[2]->rtcpDec, t.data(), t.size(), 1), ZEV_V_OK);
    for (auto &l : links) {
        ASSERT_EQ(ZevVideoSim_WaitWindowFrames(l->window, 5 + 60, 15000), ZEV_V_OK);
    }
    ASSERT_EQ(ZEV_V_Capture_Stop(cap), ZEV_V_OK);
    for (size_t k = 0; k < links.size(); k++) {
        SCOPED_TRACE(cases[k].name);
        std::vector<Packet> sent = links[k]->Sent();
        double kbps;
        if (cases[k].tmmbrBps != 0) {
            // Frames that left at least a second after the TMMBR.
            std::vector<Packet> later;
            for (auto &p : sent) {
                if (p.at >= tmmbrAt + std::chrono::seconds(1)) {
                    later.push_back(p);
                }
            }
            ASSERT_FALSE(later.empty());
            while (!later.empty() && (later[0].rtcp || CodedFrames({later[0]}).empty())) {
                later.erase(later.begin());  // start at a frame boundary
            }
            kbps = CodedKbps(later, 0);
        } else {
            kbps = CodedKbps(sent, 0);
        }
        EXPECT_GE(kbps, cases[k].minKbps);
        EXPECT_LE(kbps, cases[k].maxKbps);
        ZEV_VIDEO_SIM_ENCODER st;
        ASSERT_EQ(ZevVideoSim_GetEncoder(links[k]->enc, &st), ZEV_V_OK);
        EXPECT_EQ(st.uiTmmbrBps, cases[k].tmmbrBps);
    }
}

TEST_F(PathTest, LostPacketDropsTheFrameAsksForAKeyFrameAndRecoversOnIt)
{
    const uint32_t kSsrc = 0xCAFE0001;
    ZEV_V_HANDLE cap = InputCapture(640, 360, 15);
    Link link;
    ASSERT_NO_FATAL_FAILURE(link.Open(kSsrc, 500, 640, 360));
    MsgLog msgs;
    for (uint32_t id : {ZEV_V_MSG_IDR_REQUEST, ZEV_V_MSG_IDR_RECIEVE}) {
        ASSERT_EQ(msgs.Register(id, link.dec), ZEV_V_OK);
    }
    // Hold back the second packet of frame 5.
    uint32_t frame = 0, inFrame = 0;
    link.drop = [&](const Packet &p) {
        if (p.rtcp) {
            return false;
        }
        bool drop = frame == 5 && inFrame == 1;
        inFrame++;
        if (p.data[1] & 0x80) {
            frame++;
            inFrame = 0;
        }
        return drop;
    };
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
    // Frame 6's packets come after the gap: the decoder holds them for the one missing, and
    // takes it as lost once they have waited the reorder window.
    for (int k = 0; k < 7; k++) {
        ASSERT_EQ(Feed(cap), ZEV_V_OK);
    }
    ZEV_VIDEO_SIM_DECODER dec;
    ASSERT_EQ(ZevVideoSim_GetDecoder(link.dec, &dec), ZEV_V_OK);
    EXPECT_EQ(dec.uiLostPackets, 0u) << "before the window ran out";
    ASSERT_TRUE(msgs.WaitCount(ZEV_V_MSG_IDR_REQUEST, 1, 2000));
    for (int k = 0; k < 5; k++) {
        ASSERT_EQ(Feed(cap), ZEV_V_OK);
    }
    auto frames = CodedFrames(link.Sent());
    ASSERT_EQ(frames.size(), 12u);
    ASSERT_GT(frames[5].bytes, 2000u);  // frame 5 has more than one packet
    EXPECT_TRUE(frames[0].key);
    EXPECT_FALSE(frames[5].key);
    EXPECT_FALSE(frames[6].key) << "sent before the loss was known";
    EXPECT_TRUE(frames[7].key) << "the key frame that answers the request";

    ASSERT_EQ(ZevVideoSim_GetDecoder(link.dec, &dec), ZEV_V_OK);
    EXPECT_EQ(dec.uiLostPackets, 1u);
    EXPECT_EQ(dec.uiFrames, 10u) << "frames 5 and 6 not shown";
    ZEV_VIDEO_SIM_WINDOW win;
    ASSERT_EQ(ZevVideoSim_GetWindow(link.window, &win, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(win.uiFrames, 10u);
    EXPECT_EQ(win.uiLastFrameNumber, 11u);
    EXPECT_EQ(win.uiCrcFailures, 0u);

    // A FIR (PSFB, format 4) for the stream left through the feedback encoder.
    int firs = 0;
    for (auto &p : link.Feedback()) {
        size_t pos = 0;
        while (pos + 4 <= p.data.size()) {
            const uint8_t *d = p.data.data() + pos;
            size_t len = 4 * (Be16(d + 2) + 1);
            if (d[1] == 206 && (d[0] & 0x1F) == 4) {
                ASSERT_GE(len, 20u);
                EXPECT_EQ(Be32(d + 12), kSsrc);
                firs++;
            }
            pos += len;
        }
    }
    EXPECT_EQ(firs, 1);
    auto requests = msgs.Of(ZEV_V_MSG_IDR_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].word, kSsrc);
    EXPECT_EQ(msgs.Of(ZEV_V_MSG_IDR_RECIEVE).size(), 1u);
}

// RTP that is not the decoder's media (a keep-alive with the stream's SSRC and sequence number
// 0, padding alone, a payload type it was not given) is ignored between the frames of the
// stream: no loss, no new numbering, every picture shown. The test control finds the decoder by
// the SSRC of its stream once it took media.
TEST_F(PathTest, RtpThatIsNotTheDecodersMediaLeavesTheStreamAlone)
{
    const uint32_t kSsrc = 0xCAFE0002;
    ZEV_V_HANDLE cap = InputCapture(320, 240, 15);
    Link link;
    ASSERT_NO_FATAL_FAILURE(link.Open(kSsrc, 300, 320, 240));
    // The encoder sends 106; the later record of another type does not take 106 away.
    for (uint32_t pt : {106u, 98u}) {
        ZEV_V_DECODER_PARAMS dp{0, 2, 2000, pt, 320, 240, 0, 0, 0, 1, 1, 30};
        ASSERT_EQ(ZEV_V_Decoder_SetParams(link.dec, &dp), ZEV_V_OK);
    }
    // Far from 0, a stray sequence number 0 would read as a jump ahead.
    uint16_t next = 0xC000;
    ASSERT_EQ(ZEV_V_Encoder_SetHighExtAttribute(link.enc, ZEV_V_ENCODER_RTP_SEQ_EXT, &next, 2),
              ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
    ZEV_V_HANDLE found = nullptr;
    EXPECT_EQ(ZevVideoSim_FindDecoder(kSsrc, &found), ZEV_V_ERR_HANDLE);
    EXPECT_EQ(ZevVideoSim_FindDecoder(kSsrc, nullptr), ZEV_V_ERR_PARAM);

    using Bytes = std::vector<uint8_t>;
    auto rtp = [&](uint8_t first, uint8_t second, size_t payload) {
        Bytes p = {first, second, 0, 0, 0, 0, 0, 0};
        p.resize(12);
        PutBe32(&p[8], kSsrc);
        p.resize(12 + payload, 0x5A);
        if ((first & 0x20) != 0) {
            p.back() = static_cast<uint8_t>(payload);
        }
        return p;
    };
    const struct {
        const char *what;
        Bytes pkt;
    } cases[] = {
        {"keep-alive", rtp(0x80, 0x78, 0)},
        {"empty with the stream's type and a marker", rtp(0x80, 0x80 | 106, 0)},
        {"padding alone", rtp(0xA0, 106, 4)},
        {"keep-alive type with a payload", rtp(0x80, 0x80 | 120, 40)},
        {"a type never given", rtp(0x80, 0x80 | 97, 40)},
    };
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZEV_V_Decoder_InputPacket(link.dec, c.pkt.data(),
                                            static_cast<uint32_t>(c.pkt.size()), 0),
                  ZEV_V_OK);
        ASSERT_EQ(Feed(cap), ZEV_V_OK);
    }
    const uint32_t pictures = static_cast<uint32_t>(std::size(cases)) + 1;
    ASSERT_EQ(CodedFrames(link.Sent()).size(), pictures);
    uint32_t mediaPackets = 0;
    for (const Packet &p : link.Sent()) {
        mediaPackets += p.rtcp ? 0 : 1;
    }
    ZEV_VIDEO_SIM_DECODER dec;
    ASSERT_EQ(ZevVideoSim_GetDecoder(link.dec, &dec), ZEV_V_OK);
    EXPECT_EQ(dec.uiIgnoredPackets, std::size(cases));
    EXPECT_EQ(dec.uiRtpPackets, mediaPackets);
    EXPECT_EQ(dec.uiLostPackets, 0u);
    EXPECT_EQ(dec.uiDroppedFrames, 0u);
    EXPECT_EQ(dec.uiBadPackets, 0u);
    EXPECT_EQ(dec.uiRemoteSsrc, kSsrc);
    EXPECT_EQ(ZevVideoSim_FindDecoder(kSsrc, &found), ZEV_V_OK);
    EXPECT_EQ(found, link.dec);
    ZEV_VIDEO_SIM_WINDOW win;
    ASSERT_EQ(ZevVideoSim_GetWindow(link.window, &win, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(win.uiFrames, pictures);
    EXPECT_EQ(win.uiLastFrameNumber, pictures - 1);
    ZEV_V_DECODER_RECV_STAT rs;
    ASSERT_EQ(ZEV_V_Decoder_GetRecvStatistics(link.dec, &rs), ZEV_V_OK);
    EXPECT_EQ(rs.uiKeyRequests, 0u);
}

// The up stream goes and comes back on the same SSRC from a new encoder whose numbering starts
// far from where the old one stopped: the decoder takes the new sender up from its first
// packet, while one stray or repeated packet after that changes nothing.
TEST_F(PathTest, ASenderStartingOverOnTheSameSsrcIsTakenUpWhereverItsNumberingStarts)
{
    const uint32_t kSsrc = 0xCAFE0003;
    const struct {
        const char *what;
        int32_t jump;  // from the number the old sender would have sent next
    } cases[] = {
        {"far ahead", 20000},
        {"behind", -1000},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZEV_V_HANDLE cap = InputCapture(320, 240, 15);
        Link link;
        ASSERT_NO_FATAL_FAILURE(link.Open(kSsrc, 300, 320, 240));
        ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
        for (int i = 0; i < 3; i++) {
            ASSERT_EQ(Feed(cap), ZEV_V_OK);
        }
        ZEV_VIDEO_SIM_ENCODER old;
        ASSERT_EQ(ZevVideoSim_GetEncoder(link.enc, &old), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_Stop(link.enc), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_Delete(link.enc), ZEV_V_OK);
        ASSERT_EQ(ZevVideoSim_SetFirstSequence((old.uiNextSeq + c.jump) & 0xFFFF), ZEV_V_OK);
        ASSERT_NO_FATAL_FAILURE(link.OpenSender(kSsrc, 300, 320, 240));
        ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
        for (int i = 0; i < 4; i++) {
            ASSERT_EQ(Feed(cap), ZEV_V_OK);
        }
        // The new sender's last packet again, and a stray far from its numbering.
        std::vector<uint8_t> last;
        for (const Packet &p : link.Sent()) {
            last = p.rtcp ? last : p.data;
        }
        std::vector<uint8_t> stray = last;
        stray[2] ^= 0x80;
        for (const std::vector<uint8_t> &p : {last, stray}) {
            EXPECT_EQ(
                ZEV_V_Decoder_InputPacket(link.dec, p.data(), static_cast<uint32_t>(p.size()), 0),
                ZEV_V_OK);
        }
        for (int i = 0; i < 2; i++) {
            ASSERT_EQ(Feed(cap), ZEV_V_OK);
        }

        auto frames = CodedFrames(link.Sent());
        ASSERT_EQ(frames.size(), 9u);
        ZEV_VIDEO_SIM_WINDOW win;
        ASSERT_EQ(ZevVideoSim_GetWindow(link.window, &win, nullptr, 0), ZEV_V_OK);
        EXPECT_EQ(win.uiFrames, frames.size());
        EXPECT_EQ(win.uiLastFrameNumber, frames.back().number);
        EXPECT_EQ(win.uiCrcFailures, 0u);
        ZEV_VIDEO_SIM_DECODER dec;
        ASSERT_EQ(ZevVideoSim_GetDecoder(link.dec, &dec), ZEV_V_OK);
        EXPECT_EQ(dec.uiRestarts, 1u);
        EXPECT_EQ(dec.uiLostPackets, 0u);
        EXPECT_EQ(dec.uiDroppedFrames, 0u);
        EXPECT_EQ(dec.uiBadFrames, 0u);
        ZEV_V_DECODER_RECV_STAT rs;
        ASSERT_EQ(ZEV_V_Decoder_GetRecvStatistics(link.dec, &rs), ZEV_V_OK);
        EXPECT_EQ(rs.uiKeyRequests, 0u);
    }
}

TEST_F(PathTest, AssignedTmmbrCapsTheConnectedEncoder)
{
    ZEV_V_HANDLE cap = InputCapture(320, 240, 10);
    Link link;
    ASSERT_NO_FATAL_FAILURE(link.Open(0x777, 800, 320, 240));
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_SetAssignedTMMBR(link.rtcpDec, 300), ZEV_V_OK);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    ASSERT_EQ(ZEV_V_Decoder_SetAssignedTMMBR(link.rtcpDec, 0), ZEV_V_OK);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    auto frames = CodedFrames(link.Sent());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].bytes, 800000u / 8 / 10);
    EXPECT_EQ(frames[1].bytes, 300u * 1024 / 8 / 10);
    EXPECT_EQ(frames[2].bytes, 800000u / 8 / 10);
    // Without a connected encoder there is nothing to cap.
    ZEV_V_HANDLE lone = nullptr;
    ASSERT_EQ(ZEV_V_Decoder_Create(&lone, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Decoder_SetAssignedTMMBR(lone, 100), ZEV_V_ERR_STATE);
}

TEST_F(PathTest, HeaderExtensionAndNextSequenceNumberAttributes)
{
    ZEV_V_HANDLE cap = InputCapture(320, 240, 15);
    Link link;
    ASSERT_NO_FATAL_FAILURE(link.Open(0x4242, 500, 320, 240));
    ASSERT_EQ(ZEV_V_Capture_Connect(cap, link.enc), ZEV_V_OK);
    uint8_t id = 3;
    ASSERT_EQ(ZEV_V_Encoder_SetHighExtAttribute(link.enc, ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID, &id, 1),
              ZEV_V_OK);
    uint16_t next = 0xFFFE;
    ASSERT_EQ(ZEV_V_Encoder_SetHighExtAttribute(link.enc, ZEV_V_ENCODER_RTP_SEQ_EXT, &next, 2),
              ZEV_V_OK);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    ASSERT_EQ(Feed(cap), ZEV_V_OK);
    std::vector<Packet> sent = link.Sent();
    ASSERT_GE(sent.size(), 4u);
    uint16_t seq = 0xFFFE;
    for (auto &p : sent) {
        const uint8_t *d = p.data.data();
        EXPECT_EQ(Be16(d + 2), seq++);
        ASSERT_TRUE(d[0] & 0x10) << "extension bit";
        EXPECT_EQ(Be16(d + 12), 0xBEDEu);
        const uint8_t element = d[16];
        EXPECT_EQ(element >> 4, 3);
        EXPECT_GE((element & 0x0F) + 1, 11) << "data bytes of the element";
        EXPECT_LE(17u + (element & 0x0F) + 1, 16u + 4u * Be16(d + 14));
    }
    ZEV_VIDEO_SIM_WINDOW win;
    ASSERT_EQ(ZevVideoSim_GetWindow(link.window, &win, nullptr, 0), ZEV_V_OK);
    EXPECT_EQ(win.uiFrames, 2u) << "the decoder reads packets with the extension";
}

TEST_F(PathTest, SnapshotIsACompleteBmpOfThePicture)
{
    ZEV_V_HANDLE cap = CameraCapture(0, 322, 240, 15);  // rows of 966 bytes need padding
    const size_t stride = (322 * 3 + 3) & ~3u;
    const size_t size = 54 + stride * 240;
    std::vector<uint8_t> buf(size);
    ZEV_V_SNAPSHOT snap{ZEV_V_FORMAT_BMP, 0, 0, buf.data(), static_cast<uint32_t>(size - 1)};
    EXPECT_EQ(ZEV_V_Capture_GetSnapshot(cap, &snap), ZEV_V_ERR_SHORT_BUFFER);
    EXPECT_EQ(snap.uiLength, size);
    snap.uiLength = static_cast<uint32_t>(size);
    ASSERT_EQ(ZEV_V_Capture_GetSnapshot(cap, &snap), ZEV_V_OK);
    EXPECT_EQ(snap.uiWidth, 322u);
    EXPECT_EQ(snap.uiHeight, 240u);
    EXPECT_EQ(snap.uiLength, size);
    nuvtest::ScratchDir dir;
    nuvtest::WriteFile(dir / "snap.bmp", std::string(buf.begin(), buf.end()));
    // Our own reader: the headers, then pixels against the picture of frame 0 (luma and
    // chroma ramps, BT.601 studio range), away from the stamp in the first row.
    const std::string script = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
magic, size, _, _, off = struct.unpack_from('<2sIHHI', data, 0)
hsize, w, h, planes, bits, comp, isize = struct.unpack_from('<IiiHHII', data, 14)
assert magic == b'BM' and size == len(data) and off == 54 and hsize == 40, (magic, size, off)
assert planes == 1 and bits == 24 and comp == 0 and w == 322 and h == 240, (w, h, bits)
stride = (w * 3 + 3) & ~3
assert isize == stride * h and size == 54 + stride * h
clip = lambda v: max(0, min(255, v))
bad = 0
for (x, y) in [(10, 1), (321, 1), (0, 239), (200, 120), (57, 33)]:
    Y = (x + y) & 255
    U = (x // 2 + 2 * (y // 2) + 64) & 255
    V = (x // 2 + 3 * (y // 2) + 128) & 255
    c, d, e = Y - 16, U - 128, V - 128
    want = (clip((298*c + 516*d + 128) >> 8), clip((298*c - 100*d - 208*e + 128) >> 8),
            clip((298*c + 409*e + 128) >> 8))
    p = 54 + (h - 1 - y) * stride + 3 * x
    got = tuple(data[p:p + 3])
    if got != want:
        print('pixel', x, y, got, want)
        bad += 1
pad = [data[54 + r * stride + 3 * w + k] for r in range(h) for k in range(stride - 3 * w)]
assert all(v == 0 for v in pad)
print('ok' if bad == 0 else 'bad')
)PY";
    nuvtest::WriteFile(dir / "read_bmp.py", script);
    int status = 0;
    std::string out = nuvtest::RunCommand(
        std::string(NUV_PYTHON3) + " " + (dir / "read_bmp.py") + " " + (dir / "snap.bmp") + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "ok\n");

    // A capture without a camera has nothing to show before its first picture.
    ZEV_V_HANDLE input = InputCapture(160, 120, 15);
    EXPECT_EQ(ZEV_V_Capture_GetSnapshot(input, &snap), ZEV_V_ERR_STATE);
    ASSERT_EQ(Feed(input), ZEV_V_OK);
    snap.uiLength = static_cast<uint32_t>(size);
    ASSERT_EQ(ZEV_V_Capture_GetSnapshot(input, &snap), ZEV_V_OK);
    EXPECT_EQ(snap.uiWidth, 160u);
    EXPECT_EQ(snap.uiLength, 54u + 480 * 120);
}

}  // namespace
}  // namespace zvtest
