// Playout of a channel's received stream (playout.cpp): when to start, what to decode, conceal or
// fill next, how much delay to keep, how a backlog is caught up, and the clock the far end's
// timestamps run at.
#ifndef ZEV_AUDIO_PLAYOUT_H
#define ZEV_AUDIO_PLAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jitter.h"

namespace zev {

struct Engine;
struct Channel;

// The least delay playout keeps on a path it does not know yet; it grows with the jitter the
// arrivals show again and again. On a path whose far end's clock runs slow it is up to
// kSlowDelayMs, as the drift needs (time expansion needs decoded audio ahead of the tick); on one
// whose arrivals showed no such clock for a few seconds, what a packet on time waits for the tick
// that plays it (kCalmDelayMs, a tick, at most): a far end whose packets come just before the
// tick plays them in it, one whose packets come just after it keeps the tick.
constexpr uint32_t kDefaultDelayMs = 60;
constexpr uint32_t kSlowDelayMs = 40;
constexpr uint32_t kCalmDelayMs = 10;

// The newest N items, the oldest first, in a fixed array (receiving allocates nothing): pushing
// onto a full ring lets go of the oldest.
template <class T, size_t N>
class Ring {
public:
    size_t Size() const { return count_; }
    void Clear() { head_ = count_ = 0; }
    T &operator[](size_t i) { return items_[(head_ + i) % N]; }
    const T &operator[](size_t i) const { return items_[(head_ + i) % N]; }
    T &Newest() { return (*this)[count_ - 1]; }
    void DropOldest()
    {
        head_ = (head_ + 1) % N;
        --count_;
    }
    void Push(const T &item)
    {
        if (count_ == N) {
            DropOldest();
        }
        items_[(head_ + count_) % N] = item;
        ++count_;
    }

private:
    std::array<T, N> items_{};
    size_t head_ = 0, count_ = 0;
};

struct Playout {
    enum class State {
        kIdle,       // nothing decoded yet: the channel plays nothing
        kBuffering,  // waiting for the next packet to have waited its delay; the decoder fills
        kPlaying,    // taking packets in order from the jitter buffer's cursor
    };
    State state = State::kIdle;
    uint32_t uiPlayTs = 0;  // RTP time of the next sample the decoder gives (kPlaying)
    // The last frame decoded was speech: a gap after it is concealed, after a SID frame the
    // codec's comfort noise goes on.
    bool bTalking = true;
    uint32_t uiFilledPackets = 0;  // loss-path packets since buffering began
    uint32_t uiFilledFrames = 0;
    // Samples the decoder gave, played or dropped: the decoder tap's position of the next one,
    // which the tap log's playout events name.
    uint64_t ulTapped = 0;

    // The clock the far end's timestamps run at as its payloads show it: 0 while it is the
    // codec's (the channel's uiRecvClock). The last packet decoded (its step to the next one
    // tells a clock), the other clock the last steps told and how many in a row did.
    uint32_t uiClock = 0;
    struct Step {
        bool bHave = false;
        bool bSpeech = false;
        uint32_t uiSeq = 0;
        uint32_t uiTs = 0;
        uint32_t uiSamples = 0;
    } last;
    uint32_t uiClockSeen = 0;
    uint32_t uiClockVotes = 0;

    // Arrivals of the last two seconds (engine time, and transit: arrival on the stream's clock
    // less the RTP time of the packet's end, its last sample's, modulo 2^32): the least of them
    // is the path's own delay. A packet leaves when its last sample is made: measured at its
    // first, a far end's longer packets after a change of packet time looked late by the
    // difference.
    struct Arrival {
        uint64_t us;
        uint32_t transit;
        uint32_t waitUs;  // until the deadline of the next tick, which can play it first
    };
    Ring<Arrival, 256> arrivals;
    uint32_t uiLeastTransit = 0;  // the least of their transits (while there are any)
    // The delay beyond the path's own of the last landings, in ms: packets that land together
    // (a burst after a spike or a stall) are one landing, its delay their most. Four seconds'
    // worth of packets of 16 ms or longer: the target takes the newest 128, the excess rule's
    // floor the last four seconds'.
    Ring<uint16_t, 256> landings;
    uint64_t ulLastArrivalUs = 0;
    // Peaks of the last ten seconds, their engine time and delay: bursts that landed well
    // later than most landings need (a spike's or a stall's); when they come again and again,
    // the delay kept covers them.
    struct Peak {
        uint64_t us;
        uint16_t ms;
    };
    Ring<Peak, 16> peaks;
    // The packets of the newest landing that were late by more than a peak is: a burst is a
    // peak only when several of its packets were (a spike's or a stall's backlog); one late
    // straggler landing among packets on time is jitter.
    uint32_t uiLandingPackets = 0;
    bool bLandingIsPeak = false;  // the newest landing is the newest peak
    uint16_t uiBaseMs = 0;        // what 19 in 20 of the landings needed
    // Whether the buffer ran dry inside a talk spurt: the packet that follows on then plays
    // as soon as it is there.
    bool bDryInSpurt = false;
    uint32_t uiExcessWindows = 0;  // windows in a row whose least delay kept was over the target
    uint32_t uiTargetMs = kDefaultDelayMs;
    // The path's own delay (the least transit) once a second, the oldest first: one that rises
    // is a far end whose clock runs slow (or a path that grows slower), which the time expansion
    // must keep up with. While the last seconds showed none, the least delay is a calm path's.
    Ring<uint32_t, 8> leastEachSecond;
    uint64_t ulLeastSampledUs = 0;
    uint64_t ulSlowSeenUs = 0;  // when a rise was last seen (0: none)
    // Since when and from what transit it rose (while it is held), and how fast, in us a second.
    uint64_t ulSlowFromUs = 0;
    uint32_t uiSlowFromTransit = 0;
    uint32_t uiSlowRateUs = 0;
    uint32_t uiFloorMs = kDefaultDelayMs;

    // When the newest peak landed: a burst whose audio older than the target goes at once.
    uint64_t ulPeakUs = 0;

    // The far end's packets as its payloads show them: the samples the last one decoded gave (0
    // until one has).
    size_t farPacketSamples = 0;
    // The last payload refused as longer than the far end's packets, kept aside (one packet, its
    // payload copied): the next one in sequence that agrees with it (as long, its timestamp step
    // that length) makes that the far end's packet length (a far end that changed its packet
    // time), and the kept one goes into the buffer before it (bConfirmed, for the receive path
    // to hold). Any other next packet drops it for good: counted invalid then.
    struct Kept {
        Step step;  // step.bHave: a packet is kept
        bool bConfirmed = false;
        bool bMarker = false;
        uint64_t ulArrivalUs = 0;
        size_t len = 0;
        std::array<uint8_t, kMaxPayload> data{};
    } longer;
    // The length such a run taught, for its packets from uiLearnedSeq on (0: none), until a
    // shorter one after them plays.
    size_t learnedSamples = 0;
    uint32_t uiLearnedSeq = 0;

    // Keeping the delay at the target: the least delay kept over the current window, the audio
    // still to take out and to put back, the packets decoded while the excess waited, and the
    // speech level that tells a quiet packet.
    int32_t iWindowMinMs = INT32_MAX;
    uint32_t uiWindowTicks = 0;
    uint32_t uiExcessMs = 0;
    uint64_t ulExcessSinceUs = 0;  // engine time the excess was first seen (0: none)
    // The excess is what the unknown path's least delay left over a path just learned calm: no
    // hurry, its first second takes silent packets only (a soft word's end is talk).
    bool bUnknownExcess = false;
    uint32_t uiShortMs = 0;
    uint32_t uiExcessPackets = 0;
    uint32_t uiSinceDrop = 0;
    // What the cuts so far took beyond their packets (less: below), in samples.
    int32_t iCutBeyond = 0;
    // Samples the ticks played, and where (in those) the seam of the last cut of audio above
    // the quiet floor lies: cuts inside talk are spaced.
    uint64_t ulPlayed = 0;
    uint64_t ulTalkCutAt = 0;
    bool bTalkCut = false;
    float fLevel = 0.0f;
    // Time scaling: playFifo from scaleFrom on holds the decoder's newest samples as it gave
    // them (the tap's last ones, in order), which a scaling may change; the samples played since
    // the last scaling.
    size_t scaleFrom = 0;
    size_t sinceScale = 0;
    // Samples at the head of the packet a start begins on that it passes over (they came too
    // late), dropped when the next step decodes it.
    size_t headDrop = 0;
    // The first packet plays as soon as it is there, without waiting the target (a call carried
    // on from a channel made again: the Handover sets it).
    bool bGoOn = false;
    // The stream of a call carried on goes on on its time base: a restart keeps what its
    // arrivals showed of the path (until its first packet here, which is the sender's).
    bool bStreamGoesOn = false;
    // The newest samples played (up to kPlayedKept, the oldest first): time expansion finds the
    // period in them and in what is decoded ahead, so that it needs little audio ahead of the
    // tick.
    static constexpr size_t kPlayedKept = 1440;  // 30 ms at 48000 Hz
    std::array<int16_t, kPlayedKept> played{};
    size_t playedLen = 0;
    // While a backlog is dropped (up to RTP time uiCatchUpTs), silence in it is passed, not
    // filled.
    bool bCatchingUp = false;
    uint32_t uiCatchUpTs = 0;
};

// What a stopped playout still held, laid aside for a channel made again for the same call (a
// Handover): the playout as it stopped (what it learned of the path), the samples decoded and
// not played (with those of the packets after them, decoded ahead up to the first one missing),
// and the packets held beyond those.
struct PlayoutCarry {
    bool bHave = false;
    uint64_t ulAtUs = 0;  // when it was laid aside (the present, not the last tick's time)
    Playout playout;
    struct Packet {
        uint16_t usSeq = 0;
        uint32_t uiTs = 0;
        bool bMarker = false;
        uint64_t ulArrivalUs = 0;
        uint32_t uiSamples = 0;
        std::vector<uint8_t> payload;
    };
    std::vector<int16_t> pcm;
    std::vector<Packet> packets;
};

// Whether a received payload (packet extSeq, RTP time ts) may take its place in the buffer: one
// the decoder would refuse, or one that would last longer than the far end's own packets can, is
// counted invalid (statistic 276) and refused; a longer one within RFC 3551's 200 ms is kept
// aside until the next packet tells (Playout::longer). *pSamples gets what it decodes to (0:
// unknown).
bool AdmitPayload(Engine &e, Channel &ch, uint32_t extSeq, uint32_t ts, bool marker,
                  const uint8_t *payload, size_t len, uint32_t *pSamples);
// Packet extSeq of the stream's audio arrived with RTP time ts, its payload decoding to
// `samples` (0: unknown): the delays of the arrivals set the delay playout keeps.
void NoteArrival(Engine &e, Channel &ch, uint32_t extSeq, uint32_t ts, uint32_t samples);
// The stream starts over (another source, a new sequence, another decoder): nothing held is
// played; with `fresh` the decoder is new and playout waits for its first packet.
void RestartPlayout(Engine &e, Channel &ch, bool fresh);
// What a playout laid aside is played by a channel made again within this time: later, it is
// stale.
constexpr uint64_t kCarryUs = 200000;
// Before a playout stops: what it still holds goes to ch.playCarry.
void LayPlayoutAside(Engine &e, Channel &ch);
// A channel that carries a call on plays what the one before it laid aside: its samples first
// (now), its packets once the stream's first packet numbers them (HoldCarried).
void TakePlayoutCarry(Engine &e, Channel &ch, PlayoutCarry &&carry);
// Makes the channel's next tick of audio (need samples at the decoder's rate) the first in
// ch.playFifo; false while it has nothing to play.
bool PlayoutTick(Engine &e, Channel &ch, size_t need);
// The delay playout aims at, and the audio it holds (buffer and decoded samples), in ms.
uint32_t TargetDelayMs(const Channel &ch);
uint32_t BufferedMs(const Channel &ch);
// The decoder's packet time (20 ms without a decoder).
int32_t PacketMs(const Channel &ch);
// The clock of the received stream's timestamps: the codec's, or the one its payloads showed.
uint32_t StreamClock(const Channel &ch);

}  // namespace zev

#endif
