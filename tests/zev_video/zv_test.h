#ifndef ZV_TEST_H_
#define ZV_TEST_H_

// Shared pieces of the video engine tests: an engine started per test, packet and message
// logs, and a sender-receiver pair wired through packet callbacks.

#include "zev_video.h"
#include "zev_video_sim.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace zvtest {

using Clock = std::chrono::steady_clock;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZEV_V_INIT_PARAMS p{};
        p.uiSetting = 95;
        ASSERT_EQ(ZEV_V_Engine_Init(&p), ZEV_V_OK);
    }
    void TearDown() override
    {
        EXPECT_EQ(ZEV_V_Engine_Exit(), ZEV_V_OK);
        ZevVideoSim_SetBandwidthCap(0);
        ZevVideoSim_SetFirstSequence(0x10000);
        ZevVideoSim_SetCameras(nullptr);
        ZevVideoSim_SetCodecList(nullptr, 0);
    }
};

inline uint32_t Le32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t Be32(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
inline uint16_t Be16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline void PutBe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The stamp of an engine picture, checked with zlib: bytes 4..7 hold the CRC-32 of the
// picture read with those four bytes as zero.
inline bool StampHolds(const uint8_t *pic, size_t len, uint32_t *number)
{
    if (len < 8) {
        return false;
    }
    std::vector<uint8_t> copy(pic, pic + len);
    memset(copy.data() + 4, 0, 4);
    uLong crc = crc32(0L, copy.data(), static_cast<uInt>(copy.size()));
    *number = Le32(pic);
    return static_cast<uint32_t>(crc) == Le32(pic + 4);
}

struct Packet {
    bool rtcp;
    std::vector<uint8_t> data;
    Clock::time_point at;
};

// Messages that reached a registration; user value = this log.
struct MsgLog {
    struct Entry {
        uint32_t id;
        uint32_t word;
        Clock::time_point at;
    };
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Entry> entries;
    std::vector<std::pair<uint32_t, ZEV_V_HANDLE>> regs;

    MsgLog() = default;
    MsgLog(const MsgLog &) = delete;
    MsgLog &operator=(const MsgLog &) = delete;
    // No message reaches the log once it is gone.
    ~MsgLog()
    {
        for (auto &r : regs) {
            ZEV_V_Engine_SetMsgCallback(User(), r.first, r.second, nullptr);
        }
    }
    int32_t Register(uint32_t id, ZEV_V_HANDLE object)
    {
        regs.emplace_back(id, object);
        return ZEV_V_Engine_SetMsgCallback(User(), id, object, Callback);
    }

    static void Callback(uint64_t user, uint32_t id, void *data)
    {
        auto *log = reinterpret_cast<MsgLog *>(static_cast<uintptr_t>(user));
        uint32_t word = 0;
        if (id != ZEV_V_MSG_CAMERA_CHANGED) {
            memcpy(&word, data, sizeof(word));
        }
        std::lock_guard<std::mutex> lock(log->mu);
        log->entries.push_back({id, word, Clock::now()});
        log->cv.notify_all();
    }
    uint64_t User() { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)); }
    std::vector<Entry> Of(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<Entry> out;
        for (auto &e : entries) {
            if (e.id == id) {
                out.push_back(e);
            }
        }
        return out;
    }
    bool WaitCount(uint32_t id, size_t n, int ms)
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            size_t c = 0;
            for (auto &e : entries) {
                c += e.id == id ? 1 : 0;
            }
            return c >= n;
        });
    }
};

// A sending side (media encoder `enc` with its RTCP decoder `rtcpDec`) and a receiving side
// (media decoder `dec`, feedback encoder `fb`, a render into `window`). The encoder's packets
// go to the decoder, the feedback encoder's to the RTCP decoder; `drop` may hold one back.
struct Link {
    ZEV_V_HANDLE enc = nullptr, rtcpDec = nullptr, dec = nullptr, fb = nullptr;
    ZEV_V_HANDLE render = nullptr;
    void *window = nullptr;
    std::mutex mu;
    std::vector<Packet> sent;      // from enc
    std::vector<Packet> feedback;  // from fb
    std::function<bool(const Packet &)> drop;

    static int FromEncoder(uint64_t user, int rtcp, const uint8_t *p, uint32_t n)
    {
        auto *l = reinterpret_cast<Link *>(static_cast<uintptr_t>(user));
        Packet pkt{rtcp != 0, std::vector<uint8_t>(p, p + n), Clock::now()};
        bool dropIt;
        {
            std::lock_guard<std::mutex> lock(l->mu);
            l->sent.push_back(pkt);
            dropIt = l->drop && l->drop(pkt);
        }
        if (!dropIt) {
            ZEV_V_Decoder_InputPacket(l->dec, p, n, rtcp != 0 ? 1 : 0);
        }
        return 0;
    }
    static int FromFeedback(uint64_t user, int rtcp, const uint8_t *p, uint32_t n)
    {
        auto *l = reinterpret_cast<Link *>(static_cast<uintptr_t>(user));
        {
            std::lock_guard<std::mutex> lock(l->mu);
            l->feedback.push_back({rtcp != 0, std::vector<uint8_t>(p, p + n), Clock::now()});
        }
        ZEV_V_Decoder_InputPacket(l->rtcpDec, p, n, 1);
        return 0;
    }
    uint64_t User() { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)); }

    // Everything created, set and started; the encoder is not connected to a capture yet.
    void Open(uint32_t ssrc, uint32_t kbps, uint32_t width, uint32_t height)
    {
        ASSERT_EQ(ZEV_V_Decoder_Create(&rtcpDec, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Decoder_Create(&dec, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_Create(&fb, 1, ZEV_V_ROLE_RTCP), ZEV_V_OK);
        ZEV_V_LOCAL_SSRC fs{0, ssrc, 0x0FEEDBAC};
        ASSERT_EQ(ZEV_V_Encoder_SetLocalSSRC(fb, &fs), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_SetPktCallBack(fb, FromFeedback, User(), nullptr), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_Connect(fb, dec), ZEV_V_OK);
        window = ZevVideoSim_CreateWindow(width, height);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(ZEV_V_Render_Create(&render, window, 0), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Render_AddStream(render, dec), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Render_Start(render), ZEV_V_OK);
        for (ZEV_V_HANDLE d : {dec, rtcpDec}) {
            ASSERT_EQ(ZEV_V_Decoder_Start(d), ZEV_V_OK);
        }
        ASSERT_EQ(ZEV_V_Encoder_Start(fb), ZEV_V_OK);
        OpenSender(ssrc, kbps, width, height);
    }
    // A new media encoder `enc` into the decoder, connected to the RTCP decoder and started.
    void OpenSender(uint32_t ssrc, uint32_t kbps, uint32_t width, uint32_t height)
    {
        ASSERT_EQ(ZEV_V_Encoder_Create(&enc, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
        ZEV_V_ENCODER_PARAMS ep{};
        ep.uiPayloadType = 106;
        ep.uiWidth = width;
        ep.uiHeight = height;
        ep.uiBitRate = kbps;
        ep.uiKeyInterval = 0xFFFFFFFFu;
        ASSERT_EQ(ZEV_V_Encoder_SetParams(enc, &ep), ZEV_V_OK);
        ZEV_V_LOCAL_SSRC s{0, ssrc, ssrc};
        ASSERT_EQ(ZEV_V_Encoder_SetLocalSSRC(enc, &s), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_SetPktCallBack(enc, FromEncoder, User(), FromEncoder), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_Connect(enc, rtcpDec), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Encoder_Start(enc), ZEV_V_OK);
    }
    ~Link()
    {
        // No callback into this object after it is gone.
        for (ZEV_V_HANDLE e : {enc, fb}) {
            if (e != nullptr) {
                ZEV_V_Encoder_Stop(e);
            }
        }
        if (window != nullptr) {
            ZevVideoSim_DestroyWindow(window);
        }
    }
    std::vector<Packet> Sent()
    {
        std::lock_guard<std::mutex> lock(mu);
        return sent;
    }
    std::vector<Packet> Feedback()
    {
        std::lock_guard<std::mutex> lock(mu);
        return feedback;
    }
};

// An InputData capture (started) with the given default-picture size.
inline ZEV_V_HANDLE InputCapture(uint32_t width, uint32_t height, uint32_t fps)
{
    ZEV_V_HANDLE cap = nullptr;
    EXPECT_EQ(ZEV_V_Capture_Create(&cap, nullptr, ZEV_V_CAMERA1_SURFACETEXTURE), ZEV_V_OK);
    ZEV_V_CAPTURE_PARAMS cp{width, height, fps, 0, 0};
    EXPECT_EQ(ZEV_V_Capture_SetParams(cap, &cp), ZEV_V_OK);
    EXPECT_EQ(ZEV_V_Capture_Start(cap), ZEV_V_OK);
    return cap;
}

// One default picture (the all-zero frame record) into the capture.
inline int32_t Feed(ZEV_V_HANDLE cap)
{
    ZEV_V_FRAME zero{};
    return ZEV_V_Capture_InputData(cap, &zero);
}

// The coded frames of a packet log: (frame number, bytes, key, RTP time), in order.
struct CodedFrame {
    uint32_t number;
    size_t bytes;
    bool key;
    uint32_t rtpTime;
};
inline std::vector<CodedFrame> CodedFrames(const std::vector<Packet> &pkts)
{
    std::vector<CodedFrame> out;
    std::vector<uint8_t> cur;
    for (const Packet &p : pkts) {
        if (p.rtcp) {
            continue;
        }
        const uint8_t *d = p.data.data();
        size_t hdr = 12 + 4 * (d[0] & 0x0F);
        if (d[0] & 0x10) {
            hdr += 4 + 4 * Be16(d + hdr + 2);
        }
        cur.insert(cur.end(), d + hdr, d + p.data.size());
        if (d[1] & 0x80) {
            out.push_back({Be32(cur.data() + 4), cur.size(), (cur[12] & 1) != 0, Be32(d + 4)});
            cur.clear();
        }
    }
    return out;
}

}  // namespace zvtest

#endif
