#ifndef API_CALL_LEGS_H_
#define API_CALL_LEGS_H_

// Calls of sessions of the layer, each to a far end of its own (the audio service tests' peer
// with its own libsrtp2 sessions), made with MEDIA_ calls only: a call started with SRTP both
// ways, whether it flows both ways, and marks that tell what reached a far end before them.

#include <string.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "api_call_fixture.h"

namespace apicall {

// A call of a session of the layer to a far end of its own, with SRTP both ways.
struct Call {
    uint32_t id = 0;
    uint16_t localPort = 0;
    uint16_t farPort = 0;
    std::unique_ptr<audiopeer::Peer> far;
    int32_t channel = -1;
};

// Authenticated RTP the far end received.
inline size_t Authenticated(audiopeer::Peer &far)
{
    size_t n = 0;
    for (const audiopeer::Arrival &a : far.Arrivals()) {
        n += !a.bRtcp && !a.clear.empty() ? 1 : 0;
    }
    return n;
}

// The calls' helpers over a fixture of the layer: ApiCallTest (audio alone) or ApiVideoTest (both
// services).
template <class Base>
class CallLegsOf : public Base {
protected:
    // Keys of the two directions and the G.722 channel toward the far end, opened and started.
    static void OpenAndStart(Call *c, uint8_t seed)
    {
        ASSERT_NO_FATAL_FAILURE(OpenAndStartQuiet(c, seed));
        const size_t before = Authenticated(*c->far);
        ASSERT_TRUE(
            nuvtest::Eventually([&] { return Authenticated(*c->far) >= before + 3; }, 5000));
    }
    // The same without waiting for the call's packets.
    static void OpenAndStartQuiet(Call *c, uint8_t seed)
    {
        const audiopeer::SrtpSetup out = audiopeer::KeyOf(seed, 10, 0);
        const audiopeer::SrtpSetup in = audiopeer::KeyOf(static_cast<uint8_t>(seed + 1), 10, 0);
        const _MEDIA_CRYPTO_PARAMS sendKey = sessioncall::HostKey(out);
        const _MEDIA_CRYPTO_PARAMS recvKey = sessioncall::HostKey(in);
        ASSERT_EQ(MEDIA_SetCryptoInfo(c->id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0);
        ASSERT_EQ(MEDIA_SetCryptoInfo(c->id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0);
        ASSERT_TRUE(c->far->UnprotectRecv(out));
        ASSERT_TRUE(c->far->ProtectSend(in, 0x1000u + seed));
        const tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(c->farPort);
        ASSERT_EQ(MEDIA_OpenChannel(c->id, &chan), 0);
        c->channel = Base::Channel(c->id);
        ASSERT_EQ(MEDIA_StartChannel(c->id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
    }
    // A session with its audio prepared on 127.0.0.1 and a far end at 127.0.0.2 for it.
    static void PrepareCall(Call *c)
    {
        ASSERT_EQ(MEDIA_CreateSession(&c->id), 0);
        c->localPort = LocalAddr(c->id).usRtpPort;
        ASSERT_NE(c->localPort, 0);
        c->far = sessioncall::FarEnd(c->localPort, &c->farPort);
        ASSERT_TRUE(c->far);
    }
    // A session with its audio prepared and its call to a far end at 127.0.0.2 running.
    static void StartCall(Call *c, uint8_t seed)
    {
        ASSERT_NO_FATAL_FAILURE(PrepareCall(c));
        ASSERT_NO_FATAL_FAILURE(OpenAndStart(c, seed));
    }
};

using CallLegTest = CallLegsOf<ApiCallTest>;

// The call's audio goes both ways now: three more authenticated packets reach its far end, and
// three of five the far end sends reach the engine's channel.
inline void ExpectFlows(Call &c, const char *after)
{
    SCOPED_TRACE(after);
    const size_t out = Authenticated(*c.far);
    EXPECT_TRUE(nuvtest::Eventually([&] { return Authenticated(*c.far) >= out + 3; }, 3000))
        << "nothing more reached the far end";
    const uint32_t in = sessioncall::Stats(c.channel).uiPacketsReceived;
    (void)c.far->SendG722(audiopeer::Tones(100), 9, 0x1000u);
    EXPECT_TRUE(nuvtest::Eventually(
        [&] { return sessioncall::Stats(c.channel).uiPacketsReceived >= in + 3; }, 3000))
        << "the far end's packets did not reach the channel";
}

// A far end at 127.0.0.3 that no call of the layer should reach.
inline std::unique_ptr<audiopeer::Peer> Elsewhere(uint16_t near, uint16_t *port)
{
    for (uint16_t p = static_cast<uint16_t>(near + 100); p < near + 200; p += 2) {
        std::unique_ptr<audiopeer::Peer> peer(new audiopeer::Peer("127.0.0.3", p));
        if (peer->Ok()) {
            *port = p;
            return peer;
        }
    }
    return nullptr;
}

inline tagMEDIA_CHAN_PARAMS PlainG722To(const char *ip, uint16_t port)
{
    tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(port);
    chan.bSrtp = 0;
    strcpy(chan.stAudio.stRemoteAddr.unAddrIP.addrIpV4, ip);
    return chan;
}

// The far end's mark has come: what the layer sent before it is in.
inline void Mark(audiopeer::Peer &far, uint16_t farPort)
{
    const size_t before = far.Arrivals().size();
    ASSERT_NO_FATAL_FAILURE(MarkFarEnd(farPort));
    ASSERT_TRUE(nuvtest::Eventually([&] { return far.Arrivals().size() > before; }));
}

// Nothing of the call reaches its far end any more: everything sent before the first mark is
// in once that mark is, and nothing comes between it and a second one.
inline void ExpectSilent(audiopeer::Peer &far, uint16_t farPort)
{
    ASSERT_NO_FATAL_FAILURE(Mark(far, farPort));
    const size_t settled = far.Arrivals().size();
    ASSERT_NO_FATAL_FAILURE(Mark(far, farPort));
    EXPECT_EQ(far.Arrivals().size(), settled + 1) << "the far end still receives";
}

// Two threads that reach Arrive leave it together (each waits at most 5 s for the other), so
// that their calls meet.
class StartLine {
public:
    void Arrive()
    {
        ++ready_;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ready_.load() < 2 && std::chrono::steady_clock::now() < end) {
            std::this_thread::yield();
        }
    }

private:
    std::atomic<int> ready_{0};
};

}  // namespace apicall

#endif
