// Playout follows the sender's RTP time. A packet waits the target delay after its arrival before
// playout starts on it; then packets are taken in order, a missing one concealed in its place. When
// the buffer runs dry the decoder's loss path fills (concealment after speech, the codec's comfort
// noise after a SID frame) and the cursor stays where it was: the next packet to arrive starts
// playout again after its own wait, at its place, so that a talk spurt after silence is never late
// and a gap that ended while playout filled is passed over rather than concealed after the fact.
// While packets are held, a missing one is concealed and silence the sender did not send is
// filled in its place: the delay stays what it was.
// The target follows the spread of the last second's arrivals; audio held beyond it for a whole
// window is dropped a tick at a time until the delay is back.
#include "playout.h"

#include <algorithm>
#include <string>

#include "engine.h"

namespace zev {
namespace {

constexpr uint64_t kArrivalWindowUs = 1000000;
constexpr uint32_t kTargetMarginMs = 20;
constexpr uint32_t kMaxTargetMs = 1000;
constexpr uint32_t kMaxFillMs = 1000;
// After speech the loss path conceals this many packets on an empty buffer, then plays silence.
constexpr uint32_t kUnderrunConcealPackets = 3;
// Audio held beyond the target and this margin at every tick of a 200 ms window is more than the
// path needs.
constexpr uint32_t kDrainWindowTicks = 20;
constexpr uint32_t kDrainMarginMs = 20;

using Slot = JitterBuffer::Slot;

int32_t Rate(const Channel &ch)
{
    return ch.decoder->SampleRate();
}

// The decoder tap's position of the next sample the decoder gives.
std::string At(const Channel &ch)
{
    return "\"sample\":" + std::to_string(ch.playout.ulGiven + ch.playFifo.size());
}

uint32_t SamplesToTs(const Channel &ch, size_t n)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(n) * ch.uiRecvClock /
                                 static_cast<uint64_t>(Rate(ch)));
}

uint32_t PacketTs(const Channel &ch)
{
    return SamplesToTs(ch, static_cast<size_t>(ch.decoder->PacketSize()));
}

// A span of RTP time in ms; a negative one is 0.
uint32_t TsMs(const Channel &ch, int32_t ts)
{
    return ts <= 0 || ch.uiRecvClock == 0
               ? 0
               : static_cast<uint32_t>(static_cast<uint64_t>(ts) * 1000 / ch.uiRecvClock);
}

void ResetWindow(Playout &p)
{
    p.uiWindowMinMs = UINT32_MAX;
    p.uiWindowTicks = 0;
}

// The samples of one packet of silence, for a codec whose loss path gives nothing.
void AppendSilence(Channel &ch, size_t before)
{
    ch.playFifo.resize(before);
    ch.playFifo.resize(before + static_cast<size_t>(std::max(1, ch.decoder->PacketSize())), 0);
}

// The loss path in the cursor's place: the packet there is lost.
void ConcealLost(Engine &e, Channel &ch)
{
    Playout &p = ch.playout;
    const uint32_t seq = ch.jitter.Cursor();
    const std::string at = At(ch);
    const size_t before = ch.playFifo.size();
    int32_t frames = 0;
    if (ch.decoder->Conceal(&ch.playFifo, &frames) != ZEV_OK || ch.playFifo.size() == before) {
        AppendSilence(ch, before);
        frames = 0;
    }
    ch.stats.uiConcealedFrames += static_cast<uint32_t>(frames);
    p.uiPlayTs += SamplesToTs(ch, ch.playFifo.size() - before);
    ch.jitter.Advance();
    TapEvent(e, ch, "conceal",
             "\"seq\":" + std::to_string(seq & 0xFFFF) + ",\"frames\":" + std::to_string(frames) +
                 "," + at);
}

// The loss path with no packet taken: the buffer is dry, or the sender sent nothing for a while.
void Fill(Channel &ch)
{
    Playout &p = ch.playout;
    const size_t before = ch.playFifo.size();
    int32_t frames = 0;
    const bool decoder = !p.bTalking || p.uiFilledPackets < kUnderrunConcealPackets;
    if (decoder && ch.decoder->Conceal(&ch.playFifo, &frames) == ZEV_OK &&
        ch.playFifo.size() > before) {
        (p.bTalking ? ch.stats.uiConcealedFrames : ch.stats.uiComfortNoiseFrames) +=
            static_cast<uint32_t>(frames);
    } else {
        AppendSilence(ch, before);
        frames = 0;
    }
    ++p.uiFilledPackets;
    p.uiFilledFrames += static_cast<uint32_t>(frames);
    if (p.state == Playout::State::kPlaying) {
        p.uiPlayTs += SamplesToTs(ch, ch.playFifo.size() - before);
    }
}

void Decode(Engine &e, Channel &ch, const Slot &s)
{
    Playout &p = ch.playout;
    const uint32_t seq = s.seq;
    const uint32_t ts = s.ts;
    const size_t before = ch.playFifo.size();
    int32_t frames = 0;
    if (ch.decoder->DecodePayload(s.data, static_cast<int32_t>(s.len), &ch.playFifo, &frames) ==
        ZEV_OK) {
        ch.stats.uiDecodedFrames += static_cast<uint32_t>(frames);
        p.bTalking = ch.decoder->LastSpeech();
        p.uiFilledPackets = 0;
        p.uiPlayTs = ts + SamplesToTs(ch, ch.playFifo.size() - before);
        ch.jitter.Advance();
        return;
    }
    // A payload the decoder does not take (the wrong size for its frames, a malformed table of
    // contents) is invalid: concealed as if lost.
    ch.playFifo.resize(before);
    ++ch.stats.uiRtpInvalid;
    TapEvent(e, ch, "decode_error", "\"seq\":" + std::to_string(seq & 0xFFFF));
    p.uiPlayTs = ts;
    ConcealLost(e, ch);
}

// Playout (re)starts on the lowest packet held, passing over whatever lies below it.
void Begin(Engine &e, Channel &ch, const Slot &low)
{
    Playout &p = ch.playout;
    JitterBuffer &jb = ch.jitter;
    const uint32_t skipped = jb.HasCursor() && low.seq > jb.Cursor() ? low.seq - jb.Cursor() : 0;
    jb.SkipTo(low.seq);
    p.uiPlayTs = low.ts;
    p.state = Playout::State::kPlaying;
    ResetWindow(p);
    TapEvent(e, ch, "playout_begins",
             "\"seq\":" + std::to_string(low.seq & 0xFFFF) +
                 ",\"skipped\":" + std::to_string(skipped) +
                 ",\"filled_packets\":" + std::to_string(p.uiFilledPackets) +
                 ",\"filled_frames\":" + std::to_string(p.uiFilledFrames) + "," + At(ch));
    p.uiFilledPackets = p.uiFilledFrames = 0;
}

// One step of playout: a packet decoded, concealed or passed, or one packet's time filled. False
// while there is nothing to play.
bool Step(Engine &e, Channel &ch)
{
    Playout &p = ch.playout;
    JitterBuffer &jb = ch.jitter;
    const uint32_t target = TargetDelayMs(ch);
    if (p.state != Playout::State::kPlaying) {
        const Slot *low = jb.Lowest();
        if (low != nullptr && NowUs(e) - low->arrivalUs >= uint64_t{target} * 1000) {
            Begin(e, ch, *low);
            return true;
        }
        if (p.state == Playout::State::kIdle) {
            return false;
        }
        Fill(ch);
        return true;
    }
    if (const Slot *s = jb.At(jb.Cursor())) {
        if (!s->media) {
            jb.Advance();
            return true;
        }
        // Silence the sender did not send (discontinuous transmission) is filled up to the
        // packet's time, so that the delay stays; a jump of more than a second is a new time
        // base, played at once.
        const int32_t ahead = static_cast<int32_t>(s->ts - p.uiPlayTs);
        if (ahead > static_cast<int32_t>(PacketTs(ch) / 2) && TsMs(ch, ahead) <= kMaxFillMs) {
            Fill(ch);
            return true;
        }
        Decode(e, ch, *s);
        return true;
    }
    if (const Slot *next = jb.Lowest()) {
        // Packets are missing before the next one held. While the time up to it holds more than
        // their share, they may still come (silence lies before the next talk spurt): filled.
        const uint32_t missing = next->seq - jb.Cursor();
        const int32_t room = static_cast<int32_t>(next->ts - p.uiPlayTs);
        if (room > static_cast<int32_t>(missing * PacketTs(ch) + PacketTs(ch) / 2) &&
            TsMs(ch, room) <= kMaxFillMs) {
            Fill(ch);
            return true;
        }
        ConcealLost(e, ch);
        return true;
    }
    if (p.bTalking) {
        ++ch.stats.uiUnderruns;
        TapEvent(e, ch, "playout_underrun", At(ch));
    }
    p.state = Playout::State::kBuffering;
    p.uiFilledPackets = p.uiFilledFrames = 0;
    ResetWindow(p);
    p.uiDrainMs = 0;
    Fill(ch);
    return true;
}

bool Produce(Engine &e, Channel &ch, size_t need)
{
    while (ch.playFifo.size() < need) {
        if (!Step(e, ch)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int32_t PacketMs(const Channel &ch)
{
    if (ch.decoder && ch.decoder->SampleRate() > 0 && ch.decoder->PacketSize() > 0) {
        return std::max<int32_t>(1, ch.decoder->PacketSize() * 1000 / ch.decoder->SampleRate());
    }
    return 20;
}

uint32_t TargetDelayMs(const Channel &ch)
{
    uint32_t lo = kDefaultDelayMs, hi = kMaxTargetMs;
    if (ch.iJitterMode == 1 && ch.stJitter.uiMinJitterBuf != 0 && ch.stJitter.uiMaxJitterBuf != 0) {
        const uint32_t a = std::min(ch.stJitter.uiMinJitterBuf, 5000u);
        const uint32_t b = std::min(ch.stJitter.uiMaxJitterBuf, 5000u);
        lo = std::min(a, b);
        hi = std::max(a, b);
    }
    return std::clamp(ch.playout.uiTargetMs, lo, hi);
}

uint32_t BufferedMs(const Channel &ch)
{
    if (!ch.decoder || ch.decoder->SampleRate() <= 0) {
        return 0;
    }
    uint64_t ms = ch.playFifo.size() * 1000 / static_cast<size_t>(Rate(ch));
    const JitterBuffer &jb = ch.jitter;
    if (const Slot *high = jb.Highest()) {
        const uint32_t from =
            ch.playout.state == Playout::State::kPlaying ? ch.playout.uiPlayTs : jb.Lowest()->ts;
        ms += TsMs(ch, static_cast<int32_t>(high->ts + PacketTs(ch) - from));
    }
    return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
}

void NoteArrival(Engine &e, Channel &ch, uint32_t ts)
{
    Playout &p = ch.playout;
    const uint64_t now = NowUs(e);
    const uint32_t arrival = static_cast<uint32_t>(now * ch.uiRecvClock / 1000000);
    while (p.uiArrivalCount > 0 && now - p.arrivals[p.uiArrivalHead].us > kArrivalWindowUs) {
        p.uiArrivalHead = (p.uiArrivalHead + 1) % p.arrivals.size();
        --p.uiArrivalCount;
    }
    if (p.uiArrivalCount == p.arrivals.size()) {
        p.uiArrivalHead = (p.uiArrivalHead + 1) % p.arrivals.size();
        --p.uiArrivalCount;
    }
    const uint32_t transit = arrival - ts;
    p.arrivals[(p.uiArrivalHead + p.uiArrivalCount) % p.arrivals.size()] = {now, transit};
    ++p.uiArrivalCount;
    // Transits wrap with the RTP clock: each is taken relative to the newest.
    int32_t least = 0, most = 0;
    for (size_t i = 0; i < p.uiArrivalCount; ++i) {
        const int32_t d = static_cast<int32_t>(
            p.arrivals[(p.uiArrivalHead + i) % p.arrivals.size()].transit - transit);
        least = std::min(least, d);
        most = std::max(most, d);
    }
    const uint64_t spread = static_cast<uint64_t>(static_cast<int64_t>(most) - least);
    p.uiTargetMs = static_cast<uint32_t>(std::min<uint64_t>(
        spread * 1000 / std::max(1u, ch.uiRecvClock) + kTargetMarginMs, kMaxTargetMs));
}

void RestartPlayout(Channel &ch, bool fresh)
{
    Playout &p = ch.playout;
    ch.jitter.Reset();
    p.uiArrivalHead = p.uiArrivalCount = 0;
    if (fresh || p.state == Playout::State::kIdle) {
        p.state = Playout::State::kIdle;
        p.bTalking = true;
        ch.playFifo.clear();
    } else {
        p.state = Playout::State::kBuffering;
    }
    p.uiFilledPackets = p.uiFilledFrames = 0;
    ResetWindow(p);
    p.uiDrainMs = 0;
}

bool PlayoutTick(Engine &e, Channel &ch, size_t need, size_t *pDropped)
{
    Playout &p = ch.playout;
    *pDropped = 0;
    if (!Produce(e, ch, need)) {
        return false;
    }
    if (p.state != Playout::State::kPlaying) {
        ResetWindow(p);
        p.uiDrainMs = 0;
        return true;
    }
    const uint32_t tickMs = static_cast<uint32_t>(need * 1000 / static_cast<size_t>(Rate(ch)));
    const uint32_t held = BufferedMs(ch);
    p.uiWindowMinMs = std::min(p.uiWindowMinMs, held > tickMs ? held - tickMs : 0);
    if (++p.uiWindowTicks >= kDrainWindowTicks) {
        // The least held is about the delay kept plus a packet: what lies beyond the target and
        // a margin goes, the margin stays.
        const uint32_t target = TargetDelayMs(ch);
        if (p.uiWindowMinMs > target + 2 * kDrainMarginMs) {
            p.uiDrainMs = p.uiWindowMinMs - target - kDrainMarginMs;
        }
        ResetWindow(p);
    }
    if (p.uiDrainMs >= tickMs && tickMs > 0 && Produce(e, ch, 2 * need) &&
        p.state == Playout::State::kPlaying) {
        // This tick's audio is dropped and the next one played: the delay is a tick shorter.
        *pDropped = need;
        p.uiDrainMs -= tickMs;
        ch.stats.uiDrainedMs += tickMs;
        TapEvent(
            e, ch, "drain",
            "\"samples\":" + std::to_string(need) + ",\"sample\":" + std::to_string(p.ulGiven));
    }
    return true;
}

}  // namespace zev
