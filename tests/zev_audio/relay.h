// A network of the tests' own on the engine's hand-driven clock: packets handed to it with the
// time they are due at a channel, and handed on to the channel when the test's clock reaches that
// time (earliest first; packets due at the same time in the order they came). Between two engine
// channels it is the sender's transport, and a rule the test gives decides when each RTP packet
// arrives, if ever.
#ifndef TESTS_ZEV_AUDIO_RELAY_H
#define TESTS_ZEV_AUDIO_RELAY_H

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "engine_fixture.h"

namespace zevtest {

class Relay {
public:
    explicit Relay(int32_t to) : to_(to) {}

    // When an RTP packet sent at sentMs (the index-th the relay carried) reaches the channel, or
    // -1 when it never does; whether an RTCP compound sent then passes (at once).
    std::function<int64_t(int64_t sentMs, uint32_t index)> due = [](int64_t sentMs, uint32_t) {
        return sentMs;
    };
    std::function<bool(int64_t sentMs)> rtcpPasses = [](int64_t) { return true; };

    static void Transport(void *ctx, int32_t, const void *data, int32_t len,
                          _ZEV_PACK_TYPE_ENUM kind)
    {
        Relay *r = static_cast<Relay *>(ctx);
        const uint8_t *p = static_cast<const uint8_t *>(data);
        std::vector<uint8_t> bytes(p, p + len);
        if (kind == ZEV_PACK_RTCP) {
            if (r->rtcpPasses(r->nowMs_)) {
                r->Queue(r->nowMs_, std::move(bytes), kind);
            }
            return;
        }
        r->sent.push_back(bytes);
        const int64_t at = r->due(r->nowMs_, r->index_++);
        if (at >= 0) {
            r->Queue(at, std::move(bytes), kind);
        }
    }

    // A packet due at a time, for the relay's channel or (`to`) another one of the engine.
    void Queue(int64_t atMs, std::vector<uint8_t> bytes, _ZEV_PACK_TYPE_ENUM kind, int32_t to = -1)
    {
        queue_.emplace(atMs, Item{std::move(bytes), kind, to < 0 ? to_ : to});
    }

    // One engine tick, then what is due by its end. The tick sleeps to its deadline, 10 ms
    // after the one before, unless a stall left the engine past it: then it runs at once.
    void Tick()
    {
        nowMs_ = std::max(nowMs_, dueMs_);
        dueMs_ += 10;
        ASSERT_EQ(ZevAudioSim_Step(1), 0);
        if (!CatchingUp() || !readLate_) {
            Deliver();
        }
    }
    // Time passes with no tick (ZevAudioSim_Stall): the process is held off the processor, or
    // a tick it catches up on takes that long.
    void Pass(int64_t ms)
    {
        ASSERT_EQ(ZevAudioSim_Stall(static_cast<int32_t>(ms)), 0);
        nowMs_ += ms;
    }
    // The receiving process is held off the processor for ms: the engine then runs the ticks
    // it missed one after another. What came meanwhile waited in the socket: its receive thread
    // reads it as soon as it runs again, before the missed ticks, or with `readLate` after them
    // (or as the test hands it on, Deliver).
    void Stall(int64_t ms, bool readLate)
    {
        ASSERT_NO_FATAL_FAILURE(Pass(ms));
        readLate_ = readLate;
        if (!readLate) {
            Deliver();
        }
    }
    // Whether the engine still has ticks to catch up on.
    bool CatchingUp() const { return dueMs_ <= nowMs_; }
    // Hands the channel what is due by now, at most `most` packets.
    void Deliver(size_t most = SIZE_MAX)
    {
        for (size_t n = 0; n < most && !queue_.empty() && queue_.begin()->first <= nowMs_; ++n) {
            const Item &i = queue_.begin()->second;
            ASSERT_EQ(ZEV_PacketRecvEX(i.to, i.bytes.data(), static_cast<int32_t>(i.bytes.size()),
                                       i.kind),
                      0);
            ++delivered[i.kind];
            queue_.erase(queue_.begin());
        }
    }
    // Ticks as a receive thread of its own sees them: each packet is handed on at the time it is
    // due (the engine's clock moved on to it), before the tick due at or after it.
    void TicksTakingEachAtItsArrival(int n, const std::function<void()> &each = nullptr)
    {
        for (int k = 0; k < n && !::testing::Test::HasFatalFailure(); ++k) {
            while (!queue_.empty() && queue_.begin()->first <= dueMs_) {
                if (queue_.begin()->first > nowMs_) {
                    ASSERT_NO_FATAL_FAILURE(Pass(queue_.begin()->first - nowMs_));
                }
                Deliver(1);
            }
            Tick();
            if (each) {
                each();
            }
        }
    }
    void Ticks(int n, const std::function<void()> &each = nullptr)
    {
        for (int k = 0; k < n && !::testing::Test::HasFatalFailure(); ++k) {
            Tick();
            if (each) {
                each();
            }
        }
    }
    int64_t NowMs() const { return nowMs_; }

    std::vector<std::vector<uint8_t>> sent;  // every RTP packet handed to the relay
    uint32_t delivered[2] = {0, 0};          // by kind

private:
    struct Item {
        std::vector<uint8_t> bytes;
        _ZEV_PACK_TYPE_ENUM kind;
        int32_t to;
    };
    int32_t to_;
    int64_t nowMs_ = 0;   // the engine's clock
    int64_t dueMs_ = 10;  // the next tick's deadline
    bool readLate_ = false;
    uint32_t index_ = 0;
    std::multimap<int64_t, Item> queue_;
};

// An RTP packet as a far end sends it.
inline std::vector<uint8_t> RtpPacket(uint8_t pt, bool marker, uint16_t seq, uint32_t ts,
                                      uint32_t ssrc, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> p(12);
    p[0] = 0x80;
    p[1] = static_cast<uint8_t>(pt | (marker ? 0x80 : 0));
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
        p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

}  // namespace zevtest

#endif
