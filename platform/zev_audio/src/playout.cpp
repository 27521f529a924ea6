// Playout follows the sender's RTP time. A packet waits the target delay after its arrival before
// playout starts on it; then packets are taken in order, a missing one concealed in its place. When
// the buffer runs dry the decoder's loss path fills (concealment after speech, the codec's comfort
// noise after a SID frame) and the cursor stays where it was: the next packet to arrive starts
// playout again after its own wait, at its place, so that a talk spurt after silence is never late
// and a gap that ended while playout filled is passed over rather than concealed after the fact.
// While packets are held, a missing one is concealed and silence the sender did not send is
// filled in its place.
//
// The target follows the delay that the arrivals show again and again, not the worst one: packets
// that land together (a burst after a spike or a stall) count once. Audio older than the target
// when a burst lands is dropped whole, the speech after it plays at the usual delay. Otherwise the
// delay is kept at the target while the far end talks: an excess goes with silence, quiet
// packets and time compressed at the pitch, a shortfall comes back with silence and time
// expanded at the pitch, before the buffer runs dry. A packet lasts what its payload decodes to,
// up to what the far end's own packets can last, and the far end's clock is the one its payloads
// show.
#include "playout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "engine.h"
#include "timescale.h"

namespace zev {
namespace {

// The path's own delay is the least transit of the last two seconds' arrivals. The delay kept
// covers what 19 in 20 of the last landings needed beyond it, and a margin.
constexpr uint64_t kArrivalWindowUs = 2000000;
// A transit counts towards the least once an arrival next to it bears it out.
constexpr size_t kBorneOutNeighbours = 4;
constexpr uint64_t kBorneOutUs = 200000;
constexpr uint32_t kBorneOutMs = 100;
// More packets than a burst of loss takes (two to five) ahead of the newest.
constexpr uint32_t kJumpPackets = 16;
constexpr size_t kTargetPercentile = 95, kTailPercentile = 99;
// The target follows the newest landings (the landings kept reach further back, for the excess
// rule's floor).
constexpr size_t kTargetLandings = 128;
// A burst (kPeakPackets or more landing together) more than kPeakMs later than what 19 in 20
// landings need is a peak: what a spike or a stall leaves. One peak, or two, changes nothing;
// once three or more came within ten seconds, the delay kept covers the third highest of them:
// the delay that recurred.
constexpr uint32_t kPeakMs = 40;
constexpr uint32_t kPeakPackets = 3;
constexpr uint64_t kPeakWindowUs = 10000000;
// A backlog read in pieces (a receive thread that shares the processor) is one peak.
constexpr uint64_t kPeakMergeUs = 200000;
constexpr size_t kPeaksThatRecur = 3;
// The margin over what the landings need: half of that need and what 99 in 100 landings needed
// beyond it, at most 20 ms (a calm path needs none).
constexpr uint32_t kTargetMarginMs = 20;
// The path's own delay rising by kSlowRiseMs or more over kSlowSpanSeconds or more (a far end
// 0.05 % slow rises 2 ms in 4 s) keeps a slow far end's least delay for as long as the rise is
// held (SlowFarEnd).
constexpr uint64_t kLeastSampleUs = 1000000;
constexpr size_t kSlowSpanSeconds = 4;
constexpr uint32_t kSlowRiseMs = 2;
// A rise of kQuickRiseMs in kQuickSpanSeconds (a far end 0.5 % slow: 10 ms) shows it sooner.
constexpr size_t kQuickSpanSeconds = 2;
constexpr uint32_t kQuickRiseMs = 4;
// Either rise is at least an eighth of what 19 in 20 landings need (twice that in the short
// span): the least of arrivals that jitter wanders with their jitter.
constexpr uint32_t kJitterPerRise = 8;
constexpr uint64_t kSlowHoldUs = 10000000, kSlowHoldMostUs = 60000000;
// The least delay it keeps meanwhile: kSlowLeastMs (a packet and a tick) and what its rise a
// second comes to over kSlowRiseSeconds, at most kSlowDelayMs.
constexpr uint32_t kSlowLeastMs = 30;
constexpr uint32_t kSlowRiseSeconds = 5;
// A rise of more than kMostSlowRiseMs from one second to the next is no clock (one 2 % slow
// rises 20 ms a second).
constexpr uint32_t kMostSlowRiseMs = 20;
// After a peak a calm path keeps a tick for this long: the packet a burst leaves held then
// covers the next spike's first packet.
constexpr uint64_t kPeakCushionUs = 30000000;
constexpr uint32_t kMaxTargetMs = 1000;
constexpr uint32_t kMaxFillMs = 1000;
// After speech the loss path conceals this many packets on an empty buffer, then plays silence.
constexpr uint32_t kUnderrunConcealPackets = 3;
// A payload may last twice what the far end's own packets last (for a far end clocking half the
// codec's until its steps have shown it): the larger of its timestamp step and the length of its
// packets as they decode, the latter taken up to RFC 3551's 200 ms; while neither is known, 200
// ms.
constexpr uint32_t kRfcPacketMs = 200;
constexpr size_t kPacketSlack = 2;
// Two steps in a row that agree on another clock make it the stream's.
constexpr uint32_t kClockVotes = 2;
// What a burst leaves held beyond the target and a packet, when more than the target itself or
// this, is a backlog: the audio older than the target goes at once.
constexpr uint32_t kBacklogMs = 200;
// The most audio a stopping playout decodes ahead for the channel that carries its call on.
constexpr uint32_t kCarryAheadMs = 1000;
constexpr int kMaxCatchUpSteps = 256;
// A delay kept more than kExcessMs above the target (half the target, at least kShortMs, when
// that is less) at every tick of a window is more than the path
// needs: it goes (silence, quiet packets, time compressed) down to the target. One more than
// kShortMs below it all the window comes back (silence, time expanded) up to the target, before
// the buffer runs dry.
constexpr uint32_t kDrainWindowTicks = 20;
constexpr int32_t kExcessMs = 20, kShortMs = 10;
// The excess goes once it lasted this many windows (two seconds), down to no less than the most
// the landings of the last four seconds needed: heavy jitter late in its tail again and again is
// not run dry by a delay taken out between its late packets. A long tail's latest landings come
// a few seconds apart (under Pareto jitter of 20 ms, one in a hundred packets lands 100 ms late):
// a floor that forgot them after three seconds let the delay down between them (a 20 ms path
// concealed 2.0 % of its speech instead of 1.7 %).
constexpr uint32_t kExcessWindows = 10;
constexpr uint32_t kRecentNeedMs = 4000;
// A landing later than this holds no delay up: a call kept 300 ms or more behind its talker for
// the one packet in a hundred that comes later still pays more in its turns than it saves (a
// tail reaching to 600 ms had held the whole call at the highest target it reached, 323 ms; let
// down to 300 ms, it keeps 307 ms and conceals 3.8 % of its speech instead of 3.7). The target
// itself may still rise above it.
constexpr uint32_t kNeedHeldMostMs = 300;
// After the buffer ran dry inside a talk spurt, a packet this close to where playout stopped
// follows on.
constexpr uint32_t kDryRestartPackets = 3;
// Quiet: 20 dB below the speech level (or under the floor) while the excess is new (under the
// floor alone for what an unknown path's delay left), 10 dB below it after a second; after two
// seconds any packet, one in ten at most. Never two in a row.
constexpr float kQuietFloor = 30.0f;
constexpr float kQuietShare = 0.1f, kQuieterShare = 0.3f;
constexpr float kLevelDecay = 0.98f;  // per packet: -9 dB a second at 20 ms
constexpr uint32_t kQuieterWaitMs = 1000, kAnyWaitMs = 2000;
constexpr uint32_t kLoudDropSpacing = 10;
// Time is compressed or expanded by a pitch period (up to 15 ms) at most once every 60 ms played:
// at most a fifth faster or a quarter slower.
constexpr uint32_t kScaleEveryMs = 60;
// The longest pitch period a compression takes out: an excess less than it is left as it is.
constexpr uint32_t kLongestPeriodMs = 15;
// A cut of whole audio is cross-faded over 4 ms; a cut of a loud stretch where the two sides are
// most alike, its start up to 2 ms either way (a tone of 250 Hz or more keeps its phase).
constexpr uint32_t kCutFadeMs = 4;
constexpr uint32_t kCutSlackMs = 2;
// Inside talk (audio above the quiet floor) one cut in 100 ms of what is heard at most: cuts
// closer than that chop a word. A cut's seam may fall up to a fade and three slacks before its
// packet (the slack of its own match and what the cuts before took beyond theirs).
constexpr uint32_t kTalkCutSpacingMs = 100;
constexpr uint32_t kSeamLeadMs = kCutFadeMs + 3 * kCutSlackMs;

using Slot = JitterBuffer::Slot;

enum class Did { kNothing, kDecoded, kOther };

int32_t Rate(const Channel &ch)
{
    return ch.decoder->SampleRate();
}

// The decoder tap's position of the next sample the decoder gives.
std::string At(const Channel &ch)
{
    return "\"sample\":" + std::to_string(ch.playout.ulTapped);
}

uint32_t SamplesToTs(const Channel &ch, size_t n)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(n) * StreamClock(ch) /
                                 static_cast<uint64_t>(Rate(ch)));
}

size_t TsToSamples(const Channel &ch, uint32_t ts)
{
    return static_cast<size_t>(static_cast<uint64_t>(ts) * static_cast<uint64_t>(Rate(ch)) /
                               std::max(1u, StreamClock(ch)));
}

uint32_t MsToTs(const Channel &ch, uint32_t ms)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(ms) * StreamClock(ch) / 1000);
}

size_t MsToSamples(const Channel &ch, uint32_t ms)
{
    return static_cast<size_t>(ms) * static_cast<size_t>(Rate(ch)) / 1000;
}

uint32_t SamplesToMs(const Channel &ch, size_t n)
{
    return static_cast<uint32_t>(n * 1000 / static_cast<size_t>(Rate(ch)));
}

// The far end's packets as its payloads show them, or this side's until one has decoded.
size_t FarPacketSamples(const Channel &ch)
{
    return ch.playout.farPacketSamples != 0
               ? ch.playout.farPacketSamples
               : static_cast<size_t>(std::max(1, ch.decoder->PacketSize()));
}

uint32_t FarPacketTs(const Channel &ch)
{
    return SamplesToTs(ch, FarPacketSamples(ch));
}

uint32_t FarPacketMs(const Channel &ch)
{
    return std::max(1u, SamplesToMs(ch, FarPacketSamples(ch)));
}

uint32_t StepAt(const Channel &ch, uint32_t seq, uint32_t ts);

// What a packet held lasts: what its payload decodes to, or, when only its decoder knows that
// (Opus), the far end's packet, no longer than its timestamp step. A far end whose packets are
// shorter than this side's, none decoded yet, would otherwise count each as this side's length:
// the start would never have waited its target, and playout never begin.
size_t SlotSamples(const Channel &ch, const Slot &s)
{
    if (s.samples != 0) {
        return s.samples;
    }
    const uint32_t step = StepAt(ch, s.seq, s.ts);
    const size_t far = FarPacketSamples(ch);
    return step != 0 ? std::min(far, std::max<size_t>(1, TsToSamples(ch, step))) : far;
}

// A span of RTP time in ms; a negative one is 0.
uint32_t TsMs(const Channel &ch, int32_t ts)
{
    const uint32_t clock = StreamClock(ch);
    return ts <= 0 || clock == 0 ? 0
                                 : static_cast<uint32_t>(static_cast<uint64_t>(ts) * 1000 / clock);
}

// How far the tick running is behind its deadline, in ms: an engine that catches up on the ticks
// a stall made it miss runs them one after another at the present, and the speaker takes each
// one's audio in its own place. What those ticks still play is no backlog. Taken up to twice the
// longest delay playout keeps: an engine thread that never catches up moves the delay kept that
// much at most.
uint32_t BehindMs(const Engine &e)
{
    const uint64_t now = NowUs(e);
    return now > e.ulTickDueUs ? static_cast<uint32_t>(std::min<uint64_t>(
                                     (now - e.ulTickDueUs) / 1000, uint64_t{2} * kMaxTargetMs))
                               : 0;
}

// The delay playout keeps, jitter aside: how long after the earliest it could have come (the
// end of its packet, a far end's packet on from its RTP time, on the path's least transit of the
// last two seconds' arrivals, which there must be) the sample about to play plays, at the tick's
// deadline. The audio held moves with each packet's own lateness; this moves only when playout
// or the path does.
int32_t KeptMs(Engine &e, const Channel &ch)
{
    const Playout &p = ch.playout;
    const uint32_t clock = std::max(1u, StreamClock(ch));
    const auto now =
        static_cast<uint32_t>((NowUs(e) - uint64_t{BehindMs(e)} * 1000) * clock / 1000000);
    const uint32_t playing = p.uiPlayTs - SamplesToTs(ch, ch.playFifo.size());
    const auto kept = static_cast<int32_t>(now - p.uiLeastTransit - FarPacketTs(ch) - playing);
    return static_cast<int32_t>(static_cast<int64_t>(kept) * 1000 / clock);
}

void ResetWindow(Playout &p)
{
    p.iWindowMinMs = INT32_MAX;
    p.uiWindowTicks = 0;
}

// Nothing to take out or put back: the delay is measured anew.
void NoExcess(Playout &p)
{
    ResetWindow(p);
    p.uiExcessMs = p.uiShortMs = 0;
    p.ulExcessSinceUs = 0;
    p.bUnknownExcess = false;
}

void ForgetArrivals(Playout &p, bool landings)
{
    p.arrivals.Clear();
    // Transits on another time base say nothing of this one's clock: the floor is learned again.
    p.leastEachSecond.Clear();
    p.ulSlowSeenUs = 0;
    p.uiSlowRateUs = 0;
    p.uiFloorMs = kDefaultDelayMs;
    if (landings) {
        p.landings.Clear();
        p.peaks.Clear();
        p.bLandingIsPeak = false;
    }
}

// The samples of `samples` silence, for a codec whose loss path gives nothing.
void AppendSilence(Channel &ch, size_t before, size_t samples)
{
    ch.playFifo.resize(before);
    ch.playFifo.resize(before + std::max<size_t>(1, samples), 0);
}

// The loss path in the cursor's place for the time the missing packet stood for (RTP units).
void ConcealLost(Engine &e, Channel &ch, uint32_t stepTs)
{
    Playout &p = ch.playout;
    const uint32_t seq = ch.jitter.Cursor();
    const size_t before = ch.playFifo.size();
    const size_t want =
        TsToSamples(ch, std::clamp(stepTs, 1u, MsToTs(ch, kPacketSlack * kRfcPacketMs)));
    int32_t frames = 0;
    if (ch.decoder->Conceal(&ch.playFifo, &frames, want) != ZEV_OK ||
        ch.playFifo.size() == before) {
        AppendSilence(ch, before, want);
        frames = 0;
    }
    ch.stats.uiConcealedFrames += static_cast<uint32_t>(frames);
    p.uiPlayTs += SamplesToTs(ch, ch.playFifo.size() - before);
    ch.jitter.Advance();
    TapEvent(e, ch, "conceal",
             "\"seq\":" + std::to_string(seq & 0xFFFF) + ",\"frames\":" + std::to_string(frames) +
                 "," + At(ch));
}

// The loss path for one packet's time (this side's or the far end's, the shorter) with no packet
// taken: the buffer is dry, or the sender sent nothing for a while.
void Fill(Channel &ch)
{
    Playout &p = ch.playout;
    const size_t before = ch.playFifo.size();
    const size_t want =
        std::min(static_cast<size_t>(std::max(1, ch.decoder->PacketSize())), FarPacketSamples(ch));
    int32_t frames = 0;
    const bool decoder = !p.bTalking || p.uiFilledPackets < kUnderrunConcealPackets;
    if (decoder && ch.decoder->Conceal(&ch.playFifo, &frames, want) == ZEV_OK &&
        ch.playFifo.size() > before) {
        (p.bTalking ? ch.stats.uiConcealedFrames : ch.stats.uiComfortNoiseFrames) +=
            static_cast<uint32_t>(frames);
    } else {
        AppendSilence(ch, before, want);
        frames = 0;
    }
    ++p.uiFilledPackets;
    p.uiFilledFrames += static_cast<uint32_t>(frames);
    if (p.state == Playout::State::kPlaying) {
        p.uiPlayTs += SamplesToTs(ch, ch.playFifo.size() - before);
    }
}

// Silence the sender did not send, passed rather than filled while the delay is too long: at
// most `limitTs` of the `aheadTs` before the next packet.
void PassSilence(Engine &e, Channel &ch, uint32_t aheadTs, uint32_t limitTs)
{
    Playout &p = ch.playout;
    const uint32_t pass = std::min(aheadTs, limitTs);
    p.uiPlayTs += pass;
    const uint32_t ms = TsMs(ch, static_cast<int32_t>(pass));
    ch.stats.uiDrainedMs += ms;
    p.uiExcessMs -= std::min(p.uiExcessMs, ms);
    ResetWindow(p);  // the delay kept moved: the next window measures it anew
    TapEvent(e, ch, "silence_passed", "\"ms\":" + std::to_string(ms) + "," + At(ch));
}

// Silence the sender did not send, filled; while the delay is short of the target it is
// lengthened: the fill does not move the play position on.
void FillGap(Engine &e, Channel &ch)
{
    Playout &p = ch.playout;
    const size_t before = ch.playFifo.size();
    Fill(ch);
    if (p.uiShortMs == 0) {
        return;
    }
    const uint32_t ms = std::min(p.uiShortMs, SamplesToMs(ch, ch.playFifo.size() - before));
    p.uiPlayTs -= MsToTs(ch, ms);
    p.uiShortMs -= ms;
    ResetWindow(p);
    ch.stats.uiTimeExpandedMs += ms;
    TapEvent(e, ch, "silence_lengthened", "\"ms\":" + std::to_string(ms) + "," + At(ch));
}

bool Plausible(uint64_t hz, uint32_t codecClock)
{
    // The clocks a far end gets wrong: a half, a third, ... of the codec's, or a multiple.
    static const uint64_t kParts[] = {1, 2, 3, 4, 6};
    for (uint64_t m : kParts) {
        for (uint64_t k : kParts) {
            if (hz * k == uint64_t{codecClock} * m) {
                return true;
            }
        }
    }
    return false;
}

// A packet decoded right after the one before it, both speech: its timestamp step is the
// length of the one before at the far end's clock. Steps that agree on another clock than the
// stream's make it the stream's: from then on the timestamps are read at it.
void LearnClock(Engine &e, Channel &ch, const Slot &s, size_t samples)
{
    Playout &p = ch.playout;
    Playout::Step &last = p.last;
    const bool speech = ch.decoder->LastSpeech();
    if (last.bHave && last.bSpeech && speech && !s.marker && s.seq == last.uiSeq + 1 &&
        last.uiSamples > 0) {
        const uint64_t scaled = uint64_t{s.ts - last.uiTs} * static_cast<uint64_t>(Rate(ch));
        const uint64_t hz = scaled / last.uiSamples;
        if (scaled % last.uiSamples != 0 || hz == StreamClock(ch) ||
            !Plausible(hz, ch.uiRecvClock)) {
            p.uiClockVotes = 0;
        } else {
            if (hz != p.uiClockSeen) {
                p.uiClockSeen = static_cast<uint32_t>(hz);
                p.uiClockVotes = 0;
            }
            if (++p.uiClockVotes >= kClockVotes) {
                p.uiClock = hz == ch.uiRecvClock ? 0 : static_cast<uint32_t>(hz);
                p.uiClockVotes = 0;
                // Transits measured on the old clock say nothing on the new one.
                ForgetArrivals(p, true);
                ch.recv.bHaveTransit = false;
                TapEvent(e, ch, "stream_clock", "\"hz\":" + std::to_string(hz));
            }
        }
    }
    last = {true, speech, s.seq, s.ts, static_cast<uint32_t>(samples)};
}

// The far end's timestamp step at packet (seq, ts): to the next packet held, else from the one
// before (held, or the last one decoded); 0 when none is known. A step of a second or more is no
// packet's (silence the sender did not send, a new time base).
uint32_t StepAt(const Channel &ch, uint32_t seq, uint32_t ts)
{
    const auto packet = [&](int32_t d) { return d > 0 && TsMs(ch, d) < kMaxFillMs; };
    const Slot *next = ch.jitter.At(seq + 1);
    if (next != nullptr && next->media && packet(static_cast<int32_t>(next->ts - ts))) {
        return next->ts - ts;
    }
    const Slot *prev = ch.jitter.At(seq - 1);
    if (prev != nullptr && prev->media && packet(static_cast<int32_t>(ts - prev->ts))) {
        return ts - prev->ts;
    }
    const Playout::Step &last = ch.playout.last;
    if (last.bHave && seq == last.uiSeq + 1 && packet(static_cast<int32_t>(ts - last.uiTs))) {
        return ts - last.uiTs;
    }
    return 0;
}

// Whether packet seq comes after the run that taught the far end's packet length.
bool Learned(const Playout &p, uint32_t seq)
{
    return p.learnedSamples != 0 && static_cast<int32_t>(seq - p.uiLearnedSeq) >= 0;
}

// What packet seq is known to last at least, `far` as the far end's packets go: longer when it
// comes after the run that taught a longer length.
size_t KnownSamples(const Playout &p, uint32_t seq, size_t far)
{
    return Learned(p, seq) ? std::max(far, p.learnedSamples) : far;
}

// The most payload seq may decode to (see kPacketSlack) at a step of stepTs (0: unknown).
size_t MostSamples(const Channel &ch, uint32_t seq, uint32_t stepTs)
{
    const Playout &p = ch.playout;
    size_t far = KnownSamples(p, seq, std::min(p.farPacketSamples, MsToSamples(ch, kRfcPacketMs)));
    if (stepTs != 0) {
        far = std::max(far, TsToSamples(ch, stepTs));
    }
    return kPacketSlack * (far != 0 ? far : MsToSamples(ch, kRfcPacketMs));
}

Did Decode(Engine &e, Channel &ch, const Slot &s)
{
    Playout &p = ch.playout;
    const uint32_t step = StepAt(ch, s.seq, s.ts);
    const size_t before = ch.playFifo.size();
    int32_t frames = 0;
    const int32_t rc = ch.decoder->DecodePayload(s.data, static_cast<int32_t>(s.len), &ch.playFifo,
                                                 &frames, MostSamples(ch, s.seq, step));
    if (rc == ZEV_OK) {
        const size_t n = ch.playFifo.size() - before;
        ch.stats.uiDecodedFrames += static_cast<uint32_t>(frames);
        p.bTalking = ch.decoder->LastSpeech();
        p.uiFilledPackets = 0;
        LearnClock(e, ch, s, n);
        // A packet lasts what its payload decodes to, whatever its timestamps say.
        p.uiPlayTs = s.ts + SamplesToTs(ch, n);
        // The far end's packet length is the first packet's, then that of each one that kept to
        // its step: one longer than its step (within the slack) moves no bound.
        if (n != 0 && (p.farPacketSamples == 0 || (step != 0 && n <= TsToSamples(ch, step)))) {
            p.farPacketSamples = n;
        }
        // A shorter packet after the run that taught a length: the far end went back.
        if (Learned(p, s.seq) && n < p.learnedSamples) {
            p.learnedSamples = 0;
        }
        ch.jitter.Advance();
        return Did::kDecoded;
    }
    // A payload the decoder does not take (the wrong size for its frames, a malformed table of
    // contents) or one that would play longer than its packet can last is invalid: concealed
    // for the time it stood for. What the next packet is judged by stays.
    ch.playFifo.resize(before);
    ++ch.stats.uiRtpInvalid;
    TapEvent(e, ch, "decode_error",
             "\"seq\":" + std::to_string(s.seq & 0xFFFF) + ",\"reason\":\"" +
                 (rc == ZEV_ERR_BAD_VALUE ? "too_long" : "malformed") + "\"");
    p.uiPlayTs = s.ts;
    ConcealLost(e, ch, step != 0 ? step : FarPacketTs(ch));
    return Did::kOther;
}

// How far packet seq, its payload decoding to `samples` (0: unknown), reaches for its transit:
// its end, which it leaves at, as far as the far end's packets are known to last (a payload
// longer than they do, junk within the bound, would look early by what it holds beyond them).
size_t ReachSamples(const Channel &ch, uint32_t seq, size_t samples)
{
    const size_t known = KnownSamples(ch.playout, seq, ch.playout.farPacketSamples);
    return samples == 0 ? FarPacketSamples(ch) : known == 0 ? samples : std::min(samples, known);
}

// How much later than the path's own delay packet s came.
uint32_t LateMs(const Channel &ch, const Slot &s)
{
    const uint32_t clock = std::max(1u, StreamClock(ch));
    const auto arrived = static_cast<uint32_t>(s.arrivalUs * clock / 1000000);
    const uint32_t end = s.ts + SamplesToTs(ch, ReachSamples(ch, s.seq, s.samples));
    return TsMs(ch, static_cast<int32_t>(arrived - end - ch.playout.uiLeastTransit));
}

// Where playout (re)starts: the lowest packet held, unless more than the target's worth of
// audio (and a packet) lies from it to the newest one (a burst landed): then the first of those
// within it. Counted in what the packets' payloads hold, not in RTP time: a far end whose clock
// the payloads have not shown yet would otherwise move the start along with each new packet.
const Slot &StartOf(const Channel &ch, const Slot &low, uint32_t target)
{
    const JitterBuffer &jb = ch.jitter;
    const Slot &high = *jb.Highest();
    const Slot *start = &low;
    uint32_t kept = 0;
    // The ring holds the packets within its length of the newest one: no walk goes further.
    const uint32_t span = std::min<uint32_t>(high.seq - low.seq, kJitterSlots - 1);
    for (uint32_t back = 0; back <= span; ++back) {
        const Slot *s = jb.At(high.seq - back);
        if (s == nullptr || !s->media) {
            continue;
        }
        if (kept > target) {
            return *start;  // s and those below it reach too far back
        }
        kept += SamplesToMs(ch, SlotSamples(ch, *s));
        start = s;
    }
    return low;
}

// The audio held from packet `start` on, in ms of what the packets hold.
uint32_t HeldFromMs(const Channel &ch, const Slot &start)
{
    const JitterBuffer &jb = ch.jitter;
    const uint32_t high = jb.Highest()->seq;
    uint32_t ms = 0;
    const uint32_t span = std::min<uint32_t>(high - start.seq, kJitterSlots - 1);
    for (uint32_t back = 0; back <= span; ++back) {
        const Slot *s = jb.At(high - back);
        ms += s != nullptr && s->media ? SamplesToMs(ch, SlotSamples(ch, *s)) : 0;
    }
    return ms;
}

// Playout (re)starts on `start`, passing over whatever lies below it.
void Begin(Engine &e, Channel &ch, const Slot &low, const Slot &start)
{
    Playout &p = ch.playout;
    JitterBuffer &jb = ch.jitter;
    const uint32_t from = jb.HasCursor() ? jb.Cursor() : low.seq;
    const uint32_t skipped = start.seq > from ? start.seq - from : 0;
    jb.SkipTo(start.seq);
    p.uiPlayTs = start.ts;
    p.state = Playout::State::kPlaying;
    p.bDryInSpurt = false;
    NoExcess(p);
    TapEvent(e, ch, "playout_begins",
             "\"seq\":" + std::to_string(start.seq & 0xFFFF) +
                 ",\"skipped\":" + std::to_string(skipped) +
                 ",\"filled_packets\":" + std::to_string(p.uiFilledPackets) +
                 ",\"filled_frames\":" + std::to_string(p.uiFilledFrames) + "," + At(ch));
    p.uiFilledPackets = p.uiFilledFrames = 0;
}

// One step of playout: a packet decoded, concealed or passed, or one packet's time filled.
Did Step(Engine &e, Channel &ch)
{
    Playout &p = ch.playout;
    JitterBuffer &jb = ch.jitter;
    const uint32_t target = TargetDelayMs(ch);
    if (p.state != Playout::State::kPlaying) {
        if (const Slot *low = jb.Lowest()) {
            if (p.bGoOn) {
                p.bGoOn = false;
                Begin(e, ch, *low, *low);
                return Did::kOther;
            }
            // After the buffer ran dry inside a talk spurt, a late packet that follows on plays
            // as soon as it is there: the delay grows by the time it was late, no more (a wait
            // of the whole target would pass over what came meanwhile). A backlog (a spike's, a
            // stall's: far later than the target, or more than the target held) starts below.
            // The far end's first longer packet, kept aside until the next one confirmed it,
            // starts playout again as soon as both are there: decoded whole (the decoder goes on
            // from it to the next one as on a clean call), it plays only the whole ticks of it
            // that the next one's wait leaves, so that the delay is no more than starting on the
            // next would keep.
            const Slot *next = jb.At(low->seq + 1);
            if (p.bDryInSpurt && jb.HasCursor() && p.learnedSamples != 0 &&
                low->seq == p.uiLearnedSeq && low->seq - jb.Cursor() < kDryRestartPackets &&
                next != nullptr && next->media) {
                const uint64_t due = next->arrivalUs + uint64_t{target} * 1000;
                const uint64_t now = NowUs(e);
                const uint32_t keepMs = due > now ? static_cast<uint32_t>((due - now) / 1000) : 0;
                const size_t all = SlotSamples(ch, *low);
                p.headDrop = all - std::min(all, MsToSamples(ch, keepMs - keepMs % kTickMs));
                Begin(e, ch, *low, *low);
                return Did::kOther;
            }
            if (p.bDryInSpurt && jb.HasCursor() && !low->marker &&
                low->seq - jb.Cursor() < kDryRestartPackets && p.arrivals.Size() > 0 &&
                LateMs(ch, *low) > FarPacketMs(ch) / 2 && LateMs(ch, *low) <= 2 * target &&
                HeldFromMs(ch, *low) <= target + SamplesToMs(ch, SlotSamples(ch, *low))) {
                Begin(e, ch, *low, *low);
                return Did::kOther;
            }
            // The newest packet alone is never all the start keeps: a target shorter than a
            // packet would move the start on to each packet as it came, and never begin. One
            // shorter than a tick (a calm path whose packets come before the tick) is waited
            // within the tick the newest came in: it starts alone. A packet as long as a run
            // just taught it (the far end's first longer one, kept aside until the next
            // confirmed it) is that long, not a burst behind the newest.
            const uint32_t packetMs =
                std::max(FarPacketMs(ch), SamplesToMs(ch, KnownSamples(p, low->seq, 0)));
            const uint32_t keep = target < kTickMs ? target : std::max(target, packetMs);
            const Slot &start = StartOf(ch, *low, keep);
            // It starts once it waited the target, the first packet of a talk spurt after one
            // that played (its marker, or after the codec's silence) the target beyond the
            // path's own delay: its wait less the time it came late, so that the spurt plays at
            // the delay the one before it had, not at its first packet's jitter on top. Or once
            // more than the target's worth lies beyond it (a burst: one long packet is no
            // burst).
            const bool spurt =
                p.state == Playout::State::kBuffering && (start.marker || !p.bTalking);
            const uint64_t late =
                spurt && p.arrivals.Size() > 0 ? uint64_t{LateMs(ch, start)} * 1000 : 0;
            if (NowUs(e) - start.arrivalUs + late >= uint64_t{target} * 1000 ||
                HeldFromMs(ch, start) > target + SamplesToMs(ch, SlotSamples(ch, start))) {
                Begin(e, ch, *low, start);
                return Did::kOther;
            }
        }
        if (p.state == Playout::State::kIdle) {
            return Did::kNothing;
        }
        Fill(ch);
        return Did::kOther;
    }
    if (const Slot *s = jb.At(jb.Cursor())) {
        if (!s->media) {
            jb.Advance();
            return Did::kOther;
        }
        // Silence the sender did not send (discontinuous transmission) is filled up to the
        // packet's time, so that the delay stays (passed instead while the delay is too long,
        // lengthened while it is short); a jump of more than a second is a new time base, played
        // at once. A talking far end's next packet in sequence (no marker) follows on at once:
        // a step longer than its payload is a clock its payloads have not shown yet.
        const int32_t ahead = static_cast<int32_t>(s->ts - p.uiPlayTs);
        const bool follows = p.bTalking && !s->marker && p.last.bHave && s->seq == p.last.uiSeq + 1;
        if (!follows && ahead > static_cast<int32_t>(FarPacketTs(ch) / 2) &&
            TsMs(ch, ahead) <= kMaxFillMs) {
            const uint32_t limit =
                p.bCatchingUp ? p.uiCatchUpTs - p.uiPlayTs : MsToTs(ch, p.uiExcessMs);
            if (limit > 0) {
                PassSilence(e, ch, static_cast<uint32_t>(ahead), limit);
            } else {
                FillGap(e, ch);
            }
            return Did::kOther;
        }
        return Decode(e, ch, *s);
    }
    if (const Slot *next = jb.Lowest()) {
        // Packets are missing before the next one held. While the time up to it holds more than
        // their share, they may still come (silence lies before the next talk spurt): filled.
        const uint32_t missing = next->seq - jb.Cursor();
        const uint32_t far = FarPacketTs(ch);
        const int32_t room = static_cast<int32_t>(next->ts - p.uiPlayTs);
        if (room > static_cast<int32_t>(missing * far + far / 2) && TsMs(ch, room) <= kMaxFillMs) {
            Fill(ch);
            return Did::kOther;
        }
        ConcealLost(e, ch, room > 0 ? static_cast<uint32_t>(room) / missing : far);
        return Did::kOther;
    }
    if (p.bTalking) {
        ++ch.stats.uiUnderruns;
        TapEvent(e, ch, "playout_underrun", At(ch));
    }
    p.bDryInSpurt = p.bTalking;
    p.state = Playout::State::kBuffering;
    p.uiFilledPackets = p.uiFilledFrames = 0;
    NoExcess(p);
    Fill(ch);
    return Did::kOther;
}

// A step whose samples go to the decoder's tap as they are made.
Did TappedStep(Engine &e, Channel &ch)
{
    Playout &p = ch.playout;
    // The head of the packet a start passes over within it (as it passes over packets whole):
    // decoded by the step after that start, never played.
    const size_t head = p.state == Playout::State::kPlaying ? std::exchange(p.headDrop, 0) : 0;
    const size_t before = ch.playFifo.size();
    const Did did = Step(e, ch);
    const size_t n = ch.playFifo.size() - before;
    if (n > 0) {
        TapDecoded(e, ch, ch.playFifo.data() + before, n);
        p.ulTapped += n;
    }
    if (did == Did::kDecoded && head > 0) {
        const size_t cut = std::min(head, n);
        const auto at = ch.playFifo.begin() + static_cast<std::ptrdiff_t>(before);
        ch.playFifo.erase(at, at + static_cast<std::ptrdiff_t>(cut));
        TapEvent(
            e, ch, "drain",
            "\"samples\":" + std::to_string(cut) + ",\"sample\":" + std::to_string(p.ulTapped - n));
    }
    return did;
}

// Where the audio before a cut is most like the last kCutFadeMs of the audio cut (the decoder's
// next samples go on from those): pcm[at, at + fade) against pcm[tail, tail + fade), `at` from lo
// to hi, the nearest to `want` of the best. Normalised correlation in doubles: a loud signal
// cannot overflow it.
size_t CutMatch(const std::vector<int16_t> &pcm, size_t want, size_t lo, size_t hi, size_t tail,
                size_t fade)
{
    const int16_t *y = pcm.data() + tail;
    double yy = 0;
    for (size_t i = 0; i < fade; ++i) {
        yy += static_cast<double>(y[i]) * y[i];
    }
    size_t best = want;
    double bestScore = -2;
    for (size_t d = 0; d <= std::max(want - lo, hi - want); ++d) {
        for (const size_t at : {want - std::min(want, d), want + d}) {
            if (at < lo || at > hi || (d != 0 && at == want)) {
                continue;
            }
            const int16_t *x = pcm.data() + at;
            double xy = 0, xx = 0;
            for (size_t i = 0; i < fade; ++i) {
                xy += static_cast<double>(x[i]) * y[i];
                xx += static_cast<double>(x[i]) * x[i];
            }
            const double score = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
            if (score > bestScore) {
                bestScore = score;
                best = at;
            }
        }
    }
    return best;
}

float Rms(const int16_t *pcm, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += static_cast<double>(pcm[i]) * pcm[i];
    }
    return n == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

// The samples from `from` on leave the fifo unplayed, their seam cross-faded: the audio before
// the cut fades over kCutFadeMs into the cut's last kCutFadeMs, from where the two are most
// alike within kCutSlackMs of the cut's own start (a steady sound keeps its phase; the cut is
// that much longer or shorter), none of the first `keep` samples touched (this tick's). The tap
// log names the samples that went. Returns how many.
size_t DropFrom(Engine &e, Channel &ch, size_t from, size_t keep, uint32_t slackMs)
{
    std::vector<int16_t> &x = ch.playFifo;
    const size_t end = x.size(), fade = MsToSamples(ch, kCutFadeMs);
    const size_t slack = MsToSamples(ch, slackMs);
    if (end == from) {
        return 0;
    }
    const bool talk = Rms(x.data() + from, end - from) > kQuietFloor;
    size_t at = from;  // samples [at, at + n) go
    size_t n = end - from;
    if (n >= 2 * fade + slack) {
        const size_t tail = end - fade;
        const size_t least = std::min(keep, from);
        // Where the cut takes its packets whole, less what the cuts before took beyond theirs.
        Playout &p = ch.playout;
        const int64_t whole = static_cast<int64_t>(from) - static_cast<int64_t>(fade);
        const auto want = static_cast<size_t>(std::clamp<int64_t>(
            whole + p.iCutBeyond, static_cast<int64_t>(least), static_cast<int64_t>(tail - fade)));
        const size_t lo = std::max(want - std::min(want, slack), least);
        const size_t hi = std::min(want + slack, tail - fade);
        at = CutMatch(x, want, lo, hi, tail, fade);
        for (size_t i = 0; i < fade; ++i) {
            const double w = static_cast<double>(i + 1) / static_cast<double>(fade);
            x[at + i] = static_cast<int16_t>(std::lround((1 - w) * x[at + i] + w * x[tail + i]));
        }
        n = tail - at;
        x.resize(at + fade);
        const auto bound = static_cast<int64_t>(2 * slack);
        p.iCutBeyond = static_cast<int32_t>(std::clamp<int64_t>(
            p.iCutBeyond + static_cast<int64_t>(n) - static_cast<int64_t>(end - from), -bound,
            bound));
    } else {
        x.resize(from);
    }
    if (talk) {
        ch.playout.bTalkCut = true;
        ch.playout.ulTalkCutAt = ch.playout.ulPlayed + at;
    }
    // What is left ends where the decoder's next samples begin, but the seam lies in it:
    // scaling starts after it.
    ch.playout.scaleFrom = x.size();
    ch.stats.uiDrainedMs += SamplesToMs(ch, n);
    TapEvent(e, ch, "drain",
             "\"samples\":" + std::to_string(n) +
                 ",\"sample\":" + std::to_string(ch.playout.ulTapped - (end - at)));
    return n;
}

// The first fifo sample a cut inside talk may start at: from there on, what is heard since the
// last such cut holds its 100 ms (0 when there was none).
size_t TalkCutFrom(const Channel &ch)
{
    const Playout &p = ch.playout;
    if (!p.bTalkCut) {
        return 0;
    }
    const uint64_t at = p.ulTalkCutAt + MsToSamples(ch, kTalkCutSpacingMs + kSeamLeadMs);
    return at > p.ulPlayed ? static_cast<size_t>(at - p.ulPlayed) : 0;
}

// A packet just decoded (its samples from `from` on) goes unplayed when the delay is too long
// and it is quiet: a pause between words, or, the longer the excess waits, a softer stretch.
void DropWhenQuiet(Engine &e, Channel &ch, size_t from)
{
    Playout &p = ch.playout;
    const size_t n = ch.playFifo.size() - from;
    const float rms = Rms(ch.playFifo.data() + from, n);
    p.fLevel = std::max(rms, p.fLevel * kLevelDecay);
    ++p.uiSinceDrop;
    const auto ms = static_cast<uint32_t>(n * 1000 / static_cast<size_t>(Rate(ch)));
    if (p.uiExcessMs == 0 || p.uiExcessMs * 2 < ms) {
        p.uiExcessPackets = 0;
        return;
    }
    const uint32_t waited = ++p.uiExcessPackets * ms;
    const float share = waited < kQuieterWaitMs ? (p.bUnknownExcess ? 0.0f : kQuietShare)
                        : waited < kAnyWaitMs   ? kQuieterShare
                                                : 1.0f;
    const bool quiet = rms <= std::max(kQuietFloor, p.fLevel * share);
    // A cut is one packet at most: the packet before a dropped one plays, and the audio before
    // the packet holds the seam's fade (else the cut would be shorter than its packet).
    const bool room = from >= MsToSamples(ch, kCutFadeMs + kCutSlackMs);
    // Silent packets (a pause) go as they come; one of talk only 100 ms after the last such cut.
    const bool spaced = rms <= kQuietFloor || from >= TalkCutFrom(ch);
    if (!quiet || !room || !spaced || p.uiSinceDrop < 2 ||
        (share >= 1.0f && p.uiSinceDrop < kLoudDropSpacing)) {
        return;
    }
    // An excess less than a pitch period is not worth a loud packet: compression keeps up, and
    // the wait for a loud cut starts again.
    if (share >= 1.0f && p.uiExcessMs < kLongestPeriodMs &&
        rms > std::max(kQuietFloor, p.fLevel * kQuieterShare)) {
        p.uiExcessPackets = 0;
        return;
    }
    // A whole packet, though the excess may be less: the delay then ends up to half a packet
    // below the target. A quiet one's seam is faded where it falls (the delay as a plain cut
    // leaves it), a loud one's where its sides match.
    DropFrom(e, ch, from, 0, share >= 1.0f ? kCutSlackMs : 0);
    p.uiExcessMs -= std::min(p.uiExcessMs, ms);
    ResetWindow(p);
    p.uiSinceDrop = 0;
}

// Whether the path's own delay rose lately: a far end whose clock runs slow. A rise is held
// kSlowHoldUs, or for a drift so slow that it takes longer, twice the time it takes to rise a
// tick (a far end 0.05 % slow whose packets are read on the ticks rises 10 ms every 20 s), at
// most kSlowHoldMostUs.
bool SlowFarEnd(const Playout &p, uint64_t now)
{
    const uint64_t tickUs = uint64_t{kTickMs} * 1000;
    const uint64_t hold = p.uiSlowRateUs == 0 ? kSlowHoldUs
                                              : std::clamp(2 * tickUs * 1000000 / p.uiSlowRateUs,
                                                           kSlowHoldUs, kSlowHoldMostUs);
    return p.ulSlowSeenUs != 0 && now - p.ulSlowSeenUs < hold;
}

// Keeps the newest of the samples a tick plays for the time expansion to look back into.
void KeepPlayed(Playout &p, const int16_t *x, size_t n)
{
    constexpr size_t kKept = Playout::kPlayedKept;
    if (n >= kKept) {
        std::copy(x + n - kKept, x + n, p.played.begin());
        p.playedLen = kKept;
        return;
    }
    const size_t keep = std::min(p.playedLen, kKept - n);
    std::copy(p.played.begin() + static_cast<std::ptrdiff_t>(p.playedLen - keep),
              p.played.begin() + static_cast<std::ptrdiff_t>(p.playedLen), p.played.begin());
    std::copy(x, x + n, p.played.begin() + static_cast<std::ptrdiff_t>(keep));
    p.playedLen = keep + n;
}

// Steps playout until the fifo holds `want` samples; with `ahead` only while the cursor's packet
// is held, so that decoding ahead never runs the buffer dry.
bool Produce(Engine &e, Channel &ch, size_t want, bool ahead)
{
    while (ch.playFifo.size() < want) {
        if (ahead && (ch.playout.state != Playout::State::kPlaying ||
                      ch.jitter.At(ch.jitter.Cursor()) == nullptr)) {
            return false;
        }
        const size_t before = ch.playFifo.size();
        const Did did = TappedStep(e, ch);
        if (did == Did::kNothing) {
            return false;
        }
        if (did == Did::kDecoded) {
            DropWhenQuiet(e, ch, before);
        }
    }
    return true;
}

// While the delay is off the target, the decoded audio not yet scaled (decoded ahead from the
// packets held when there is too little of it) is compressed or expanded by a pitch period, once
// every kScaleEveryMs played at most: a quiet stretch whatever it holds, speech where its periods
// are alike. The tap log names the samples scaled and what was played in their place.
void ScaleTowardsTarget(Engine &e, Channel &ch)
{
    Playout &p = ch.playout;
    if (p.state != Playout::State::kPlaying || (p.uiExcessMs == 0 && p.uiShortMs == 0) ||
        p.sinceScale < MsToSamples(ch, kScaleEveryMs)) {
        return;
    }
    std::vector<int16_t> &fifo = ch.playFifo;
    const size_t window = MsToSamples(ch, kScaleWindowMs);
    const bool shorten = p.uiExcessMs > 0;
    // For a far end whose clock runs slow, expansion looks back into the audio played as well:
    // what is decoded ahead need hold only the period its seam fades over.
    const bool lookBack = !shorten && SlowFarEnd(p, NowUs(e));
    if (!Produce(e, ch, p.scaleFrom + window, true) && (!lookBack || fifo.size() <= p.scaleFrom)) {
        return;
    }
    const size_t from = p.scaleFrom, in = fifo.size() - from;
    const uint64_t first = p.ulTapped - in;
    // Quiet enough to scale whatever it holds: for an excess, only silence (soft talk is talk,
    // compressed at its pitch or cut whole at most once in 100 ms); for a shortfall, a stretch
    // 20 dB below the speech level too.
    const float rms = Rms(fifo.data() + from, in);
    const bool quiet =
        rms <= (shorten ? kQuietFloor : std::max(kQuietFloor, p.fLevel * kQuietShare));
    // Speech is compressed once the excess has lasted a second: silence and quiet packets first.
    // A period takes up to 15 ms out: a smaller excess stays (a period would take the delay
    // below what the arrivals need).
    if (shorten && (p.uiExcessMs < kLongestPeriodMs ||
                    (!quiet && NowUs(e) - p.ulExcessSinceUs < uint64_t{kQuieterWaitMs} * 1000))) {
        return;
    }
    size_t changed = 0;
    if (shorten) {
        changed = CompressAtPitch(&fifo, from, Rate(ch), quiet);
    } else {
        const size_t kept = lookBack ? std::min(p.playedLen, window) : 0;
        const auto played = p.played.begin() + static_cast<std::ptrdiff_t>(p.playedLen);
        fifo.insert(fifo.begin(), played - static_cast<std::ptrdiff_t>(kept), played);
        changed = ExpandAtPitch(&fifo, 0, Rate(ch), quiet, kept + from);
        fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    if (changed == 0) {
        return;
    }
    const uint32_t ms = SamplesToMs(ch, changed);
    uint32_t &left = shorten ? p.uiExcessMs : p.uiShortMs;
    left -= std::min(left, ms);
    ResetWindow(p);
    (shorten ? ch.stats.uiTimeCompressedMs : ch.stats.uiTimeExpandedMs) += ms;
    TapEvent(e, ch, "time_scale",
             "\"samples\":" + std::to_string(in) + ",\"played\":" +
                 std::to_string(fifo.size() - from) + ",\"sample\":" + std::to_string(first));
    p.scaleFrom = fifo.size();
    p.sinceScale = 0;
}

// A burst landed: the audio from the cursor up to `ms` on is decoded (the decoder goes on from
// it, as on a clean call) and dropped, whole packets, in one piece; the first `keep` samples
// held play.
void CatchUp(Engine &e, Channel &ch, uint32_t ms, size_t keep)
{
    Playout &p = ch.playout;
    // The cut is one of talk: what plays first keeps its 100 ms after the last one.
    Produce(e, ch, TalkCutFrom(ch), true);
    const uint32_t cut = p.uiPlayTs + MsToTs(ch, ms);
    const size_t from = ch.playFifo.size();
    p.bCatchingUp = true;
    p.uiCatchUpTs = cut;
    for (int i = 0; i < kMaxCatchUpSteps && p.state == Playout::State::kPlaying &&
                    static_cast<int32_t>(cut - p.uiPlayTs) > 0;
         ++i) {
        if (TappedStep(e, ch) == Did::kNothing) {
            break;
        }
    }
    p.bCatchingUp = false;
    DropFrom(e, ch, from, keep, kCutSlackMs);
    p.uiSinceDrop = 0;
}

// Whether arrival i's transit is borne out by one of the arrivals next to it: one that came
// within kBorneOutUs of it with a transit at most kBorneOutMs above. A genuine packet's
// neighbours came as it did; a forged or broken timestamp stands alone.
bool BorneOut(const Playout &p, size_t i, uint32_t clock)
{
    const Playout::Arrival &a = p.arrivals[i];
    const auto most = static_cast<int32_t>(uint64_t{kBorneOutMs} * clock / 1000);
    const size_t n = p.arrivals.Size();
    for (size_t j = i > kBorneOutNeighbours ? i - kBorneOutNeighbours : 0;
         j < std::min(n, i + kBorneOutNeighbours + 1); ++j) {
        const Playout::Arrival &b = p.arrivals[j];
        const uint64_t apart = a.us > b.us ? a.us - b.us : b.us - a.us;
        const auto above = static_cast<int32_t>(b.transit - a.transit);
        if (j != i && apart <= kBorneOutUs && above >= 0 && above <= most) {
            return true;
        }
    }
    return false;
}

// The least transit of the arrivals held, relative to `transit` (0 while none is borne out):
// no single arrival sets it, nor any number of forged ones that each stand alone.
int32_t LeastTransit(const Playout &p, uint32_t transit, uint32_t clock)
{
    int32_t least = INT32_MAX;
    for (size_t i = 0; i < p.arrivals.Size(); ++i) {
        const auto rel = static_cast<int32_t>(p.arrivals[i].transit - transit);
        if (rel < least && BorneOut(p, i, clock)) {
            least = rel;
        }
    }
    return least == INT32_MAX ? 0 : least;
}

// The newest landing (`ms` late so far) is a peak when it is a burst more than kPeakMs later
// than what 19 in 20 landings need (`base`).
void NotePeak(Playout &p, uint64_t now, uint16_t ms, uint16_t base)
{
    while (p.peaks.Size() > 0 && now - p.peaks[0].us > kPeakWindowUs) {
        p.peaks.DropOldest();
    }
    Playout::Peak *newest = p.peaks.Size() > 0 ? &p.peaks.Newest() : nullptr;
    if (p.bLandingIsPeak && newest != nullptr) {
        newest->ms = std::max(newest->ms, ms);
        return;
    }
    if (p.uiLandingPackets < kPeakPackets || ms <= base + kPeakMs) {
        return;
    }
    p.bLandingIsPeak = true;
    if (newest != nullptr && now - newest->us < kPeakMergeUs) {
        *newest = {now, std::max(newest->ms, ms)};
        return;
    }
    p.peaks.Push({now, ms});
}

// The delay that peaks of the last ten seconds reached at least three times (0 when fewer
// came).
uint16_t RecurringPeakMs(const Playout &p)
{
    if (p.peaks.Size() < kPeaksThatRecur) {
        return 0;
    }
    std::array<uint16_t, 16> ms{};
    for (size_t i = 0; i < p.peaks.Size(); ++i) {
        ms[i] = p.peaks[i].ms;
    }
    std::nth_element(ms.begin(), ms.begin() + (kPeaksThatRecur - 1),
                     ms.begin() + static_cast<std::ptrdiff_t>(p.peaks.Size()), std::greater<>());
    return ms[kPeaksThatRecur - 1];
}

// The most the landings of the last kRecentNeedMs needed, up to kNeedHeldMostMs.
uint16_t RecentNeedMs(const Channel &ch)
{
    const Playout &p = ch.playout;
    const size_t n = std::min<size_t>(p.landings.Size(), kRecentNeedMs / FarPacketMs(ch) + 1);
    uint16_t most = 0;
    for (size_t i = p.landings.Size() - n; i < p.landings.Size(); ++i) {
        most = std::max(most, p.landings[i]);
    }
    return std::min(most, static_cast<uint16_t>(kNeedHeldMostMs));
}

// After a tick's audio (its first `need` samples) is ready: a burst's backlog goes at once; the
// least delay kept over each window sets the excess to take out and the shortfall to put back.
void KeepDelay(Engine &e, Channel &ch, size_t need)
{
    Playout &p = ch.playout;
    if (p.state != Playout::State::kPlaying || p.arrivals.Size() == 0) {
        NoExcess(p);
        return;
    }
    const uint32_t target = TargetDelayMs(ch);
    const uint32_t packet = FarPacketMs(ch);
    // The ticks behind their deadlines play what came meanwhile in their own places: a
    // receiving process held off the processor that read its socket first loses nothing.
    const uint32_t behind = BehindMs(e);
    const uint32_t buffered = BufferedMs(ch);
    const uint32_t held = buffered - std::min(buffered, behind);
    // A burst that just landed brought audio older than the target: it goes at once.
    if (p.ulPeakUs != 0 && NowUs(e) - p.ulPeakUs <= kPeakMergeUs &&
        held > target + packet + std::max(target, kBacklogMs)) {
        CatchUp(e, ch, held - target - packet, need);
        NoExcess(p);
        return;
    }
    p.iWindowMinMs = std::min(p.iWindowMinMs, KeptMs(e, ch));
    if (++p.uiWindowTicks >= kDrainWindowTicks) {
        const int32_t least = p.iWindowMinMs, t = static_cast<int32_t>(target);
        // Audio goes only once the delay kept stayed over the target for a while, and never
        // below what the latest arrivals needed: they say what the next ones will.
        // Over a low target (a calm path) a smaller excess counts: half the target, at least
        // kShortMs.
        const int32_t over = std::clamp(t / 2, kShortMs, kExcessMs);
        p.uiExcessWindows = least > t + over ? p.uiExcessWindows + 1 : 0;
        const int32_t recentNeed = static_cast<int32_t>(RecentNeedMs(ch));
        // A quiet packet goes whole though the excess may be up to half a packet less: the
        // target and the latest arrivals' need are kept clear of that.
        const int32_t floor =
            std::max(t, recentNeed) +
            static_cast<int32_t>(std::min(packet / 2, static_cast<uint32_t>(kExcessMs)));
        p.uiExcessMs = p.uiExcessWindows >= kExcessWindows && least > floor
                           ? static_cast<uint32_t>(least - floor)
                           : 0;
        if (p.uiExcessMs == 0) {
            p.ulExcessSinceUs = 0;
            p.bUnknownExcess = false;
        } else if (p.ulExcessSinceUs == 0) {
            p.ulExcessSinceUs = NowUs(e);
        }
        p.uiShortMs = least < t - kShortMs ? static_cast<uint32_t>(t - least) : 0;
        ResetWindow(p);
    }
}

// How long a packet arriving now waits for the tick that can play it first: to the deadline of
// the one after the last tick's (none once the engine is behind its ticks).
uint32_t TickWaitUs(const Engine &e)
{
    const uint64_t next = e.ulTickDueUs + uint64_t{kTickMs} * 1000;
    const uint64_t now = NowUs(e);
    return next > now ? static_cast<uint32_t>(std::min<uint64_t>(next - now, kTickMs * 1000)) : 0;
}

// The least delay of a calm path, in whole ms (a tick at most): what a packet on time waits
// after its arrival for the tick that plays it on the path's own phase. The arrivals held within
// a tick of the path's own delay show it: their lateness and wait for their next tick, added,
// is where on the ticks their audio plays at the earliest; less the latest of them, the wait
// that reaches it. Packets that come just before the tick play in it; those a receive thread
// hands over just after it keep the tick; later arrivals are the landings' to cover. Arrivals
// that jitter within the tick, which the landings (in whole ms) do not show, keep the tick, and
// so does a path for kPeakCushionUs after a peak.
uint32_t CalmDelayMs(const Playout &p, uint64_t now, uint32_t clock)
{
    if (p.ulPeakUs != 0 && now - p.ulPeakUs < kPeakCushionUs) {
        return kCalmDelayMs;
    }
    int64_t reach = 0, latest = 0;
    for (size_t i = 0; i < p.arrivals.Size(); ++i) {
        const Playout::Arrival &a = p.arrivals[i];
        const int64_t late =
            int64_t{static_cast<int32_t>(a.transit - p.uiLeastTransit)} * 1000000 / clock;
        if (late >= 0 && late < int64_t{kTickMs} * 1000) {
            reach = std::max(reach, late + a.waitUs);
            latest = std::max(latest, late);
        }
    }
    if (latest >= 1000) {
        return kCalmDelayMs;  // jitter within the tick: the landings, in ms, do not show it
    }
    return static_cast<uint32_t>(
        std::min<int64_t>(kCalmDelayMs, (std::max<int64_t>(0, reach - latest) + 999) / 1000));
}

// The least delay for a far end whose clock runs slow: a drift of a few ms a second (0.5 %)
// needs kSlowDelayMs, a slower one less: a packet and a tick (read on the ticks, its packets
// rise a tick at a time) and what it rises in a few seconds.
uint32_t SlowDelayMs(const Playout &p)
{
    return std::min<uint32_t>(kSlowDelayMs,
                              kSlowLeastMs + kSlowRiseSeconds * p.uiSlowRateUs / 1000);
}

// Once a second the path's own delay is sampled; one that rose by kSlowRiseMs over
// kSlowSpanSeconds or more (or by kQuickRiseMs over kQuickSpanSeconds) is a far end whose clock
// runs slow. The least delay comes down to a calm path's once kSlowSpanSeconds of samples showed
// none for as long as a rise is held: a far end slow by 0.5 % needs kSlowDelayMs for its time
// expansion, one slower by less what its drift needs.
void LearnFloor(Playout &p, uint64_t now, uint32_t clock)
{
    Ring<uint32_t, 8> &least = p.leastEachSecond;
    if (least.Size() == 0 || now - p.ulLeastSampledUs >= kLeastSampleUs) {
        least.Push(p.uiLeastTransit);
        p.ulLeastSampledUs = now;
        const uint32_t newest = least.Newest();
        // A slow clock rises a little every second; a step of more in one (a spike held the
        // packets, the far end lengthened its packets) is none.
        uint64_t steepest = 0;
        for (size_t i = 0; i + 1 < least.Size(); ++i) {
            const auto step = static_cast<int32_t>(least[i + 1] - least[i]);
            steepest = std::max<uint64_t>(steepest, step > 0 ? static_cast<uint64_t>(step) : 0);
        }
        for (size_t i = 0; i + kQuickSpanSeconds < least.Size(); ++i) {
            const auto rise = static_cast<int32_t>(newest - least[i]);
            // The least of jittery arrivals wanders the more, the more they jitter.
            const uint32_t most =
                i + kSlowSpanSeconds < least.Size()
                    ? std::max<uint32_t>(kSlowRiseMs, p.uiBaseMs / kJitterPerRise)
                    : std::max<uint32_t>(kQuickRiseMs, 2 * p.uiBaseMs / kJitterPerRise);
            if (rise > 0 &&
                uint64_t{static_cast<uint32_t>(rise)} * 1000 >= uint64_t{most} * clock &&
                steepest * 1000 <= uint64_t{kMostSlowRiseMs} * clock) {
                if (!SlowFarEnd(p, now)) {
                    // The rise began with the oldest sample that shows it.
                    p.ulSlowFromUs = now - (least.Size() - 1 - i) * kLeastSampleUs;
                    p.uiSlowFromTransit = least[i];
                }
                p.ulSlowSeenUs = now;
            }
        }
        // How fast it rose since it began: a far end slightly slow, its arrivals read on ticks,
        // rises a tick now and then.
        if (SlowFarEnd(p, now)) {
            const auto rise = static_cast<int32_t>(newest - p.uiSlowFromTransit);
            const uint64_t riseUs =
                rise > 0 ? uint64_t{static_cast<uint32_t>(rise)} * 1000000 / clock : 0;
            p.uiSlowRateUs = static_cast<uint32_t>(std::min<uint64_t>(
                riseUs * 1000000 / std::max(now - p.ulSlowFromUs, kLeastSampleUs), UINT32_MAX));
        }
    }
    const bool known = least.Size() > kSlowSpanSeconds;
    const bool slow = SlowFarEnd(p, now);
    const uint32_t floor = slow    ? SlowDelayMs(p)
                           : known ? CalmDelayMs(p, now, clock)
                                   : kDefaultDelayMs;
    // The delay held while the path was unknown was the unknown path's, not the landings':
    // once the path is learned calm (its own delay no higher than at the start), an excess over
    // its target goes at the next window.
    if (p.uiFloorMs == kDefaultDelayMs && !slow && known &&
        static_cast<int32_t>(least.Newest() - least[0]) <= 0) {
        p.uiExcessWindows = std::max(p.uiExcessWindows, kExcessWindows - 1);
        p.bUnknownExcess = true;
    }
    p.uiFloorMs = floor;
}

}  // namespace

int32_t PacketMs(const Channel &ch)
{
    if (ch.decoder && ch.decoder->SampleRate() > 0 && ch.decoder->PacketSize() > 0) {
        return std::max<int32_t>(1, ch.decoder->PacketSize() * 1000 / ch.decoder->SampleRate());
    }
    return 20;
}

uint32_t StreamClock(const Channel &ch)
{
    return ch.playout.uiClock != 0 ? ch.playout.uiClock : ch.uiRecvClock;
}

uint32_t TargetDelayMs(const Channel &ch)
{
    uint32_t lo = ch.playout.uiFloorMs, hi = kMaxTargetMs;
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
        ms += TsMs(ch,
                   static_cast<int32_t>(high->ts + SamplesToTs(ch, SlotSamples(ch, *high)) - from));
    }
    return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
}

// A payload kept aside as longer than the far end's packets that nothing confirmed: refused for
// good, counted invalid now.
void DropLonger(Engine &e, Channel &ch)
{
    Playout::Kept &k = ch.playout.longer;
    if (!k.step.bHave) {
        return;
    }
    k.step.bHave = false;
    k.bConfirmed = false;
    ++ch.stats.uiRtpInvalid;
    TapEvent(e, ch, "decode_error",
             "\"seq\":" + std::to_string(k.step.uiSeq & 0xFFFF) + ",\"reason\":\"too_long\"");
}

bool AdmitPayload(Engine &e, Channel &ch, uint32_t extSeq, uint32_t ts, bool marker,
                  const uint8_t *payload, size_t len, uint32_t *pSamples)
{
    Playout &p = ch.playout;
    size_t samples = 0;
    const int32_t rc = ch.decoder->Measure(payload, static_cast<int32_t>(len), &samples);
    const char *refused = rc != ZEV_OK                                                ? "malformed"
                          : samples > MostSamples(ch, extSeq, StepAt(ch, extSeq, ts)) ? "too_long"
                                                                                      : nullptr;
    // A longer packet is kept aside; the next one, in sequence after it and agreeing with it (as
    // long, a step of that length), says the far end's packets are that long now, and both play.
    Playout::Kept &k = p.longer;
    const bool agrees = k.step.bHave && rc == ZEV_OK && extSeq == k.step.uiSeq + 1 &&
                        samples == k.step.uiSamples &&
                        ts - k.step.uiTs == SamplesToTs(ch, k.step.uiSamples);
    if (agrees) {
        p.learnedSamples = samples;
        p.uiLearnedSeq = k.step.uiSeq;
        k.bConfirmed = true;
        TapEvent(e, ch, "far_packet",
                 "\"samples\":" + std::to_string(samples) +
                     ",\"from_seq\":" + std::to_string(k.step.uiSeq & 0xFFFF));
        *pSamples = static_cast<uint32_t>(samples);
        return true;
    }
    DropLonger(e, ch);
    if (refused != nullptr && rc == ZEV_OK && samples <= MsToSamples(ch, kRfcPacketMs) &&
        len <= k.data.size()) {
        k.step = {true, false, extSeq, ts, static_cast<uint32_t>(samples)};
        k.bMarker = marker;
        k.ulArrivalUs = NowUs(e);
        k.len = len;
        std::copy(payload, payload + len, k.data.begin());
        TapEvent(e, ch, "longer_kept", "\"seq\":" + std::to_string(extSeq & 0xFFFF));
        return false;
    }
    if (refused == nullptr) {
        *pSamples = static_cast<uint32_t>(samples);
        return true;
    }
    ++ch.stats.uiRtpInvalid;
    TapEvent(e, ch, "decode_error",
             "\"seq\":" + std::to_string(extSeq & 0xFFFF) + ",\"reason\":\"" + refused + "\"");
    return false;
}

void NoteArrival(Engine &e, Channel &ch, uint32_t extSeq, uint32_t ts, uint32_t samples)
{
    Playout &p = ch.playout;
    // A packet far ahead of the sequence so far (a forged or broken one, numbered ahead of the
    // stream) lands on its own: its lateness says nothing of the path. A late packet of the
    // path comes behind the newest, or next to it.
    const Slot *high = ch.jitter.Highest();
    const bool jump = (high != nullptr || p.last.bHave) &&
                      static_cast<int32_t>(extSeq - (high != nullptr ? high->seq : p.last.uiSeq)) >
                          static_cast<int32_t>(kJumpPackets);
    const uint64_t now = NowUs(e);
    const uint32_t clock = std::max(1u, StreamClock(ch));
    while (p.arrivals.Size() > 0 && now - p.arrivals[0].us > kArrivalWindowUs) {
        p.arrivals.DropOldest();
    }
    const uint32_t end = ts + SamplesToTs(ch, ReachSamples(ch, extSeq, samples));
    const uint32_t transit = static_cast<uint32_t>(now * clock / 1000000) - end;
    p.arrivals.Push({now, transit, TickWaitUs(e)});
    // Transits wrap with the RTP clock: each is taken relative to this one. The least is the
    // path's own delay; this packet came that much later.
    const int32_t least = LeastTransit(p, transit, clock);
    p.uiLeastTransit = transit + static_cast<uint32_t>(least);
    const auto late = static_cast<uint16_t>(
        jump ? 0
             : std::min<uint64_t>(
                   static_cast<uint64_t>(std::max<int64_t>(0, -static_cast<int64_t>(least))) *
                       1000 / clock,
                   UINT16_MAX));
    // Packets that land within half a packet of each other are one landing. So are the pieces
    // of a backlog read a few at a time (a receive thread that shares the processor, or waits
    // for the engine's lock while it catches up after a stall): packets that land within 200 ms
    // of a peak's, later than the landings need but no later than the peak. Counted one by one,
    // a few such pieces would make the delay kept the backlog's for seconds.
    const uint64_t together = static_cast<uint64_t>(FarPacketMs(ch)) * 1000 / 2;
    const bool piece = p.bLandingIsPeak && now - p.ulLastArrivalUs < kPeakMergeUs &&
                       late > p.uiBaseMs + kPeakMs && late <= p.landings.Newest();
    const uint32_t peakLate = late > p.uiBaseMs + kPeakMs ? 1 : 0;
    if (p.landings.Size() > 0 && (now - p.ulLastArrivalUs < together || piece)) {
        p.landings.Newest() = std::max(p.landings.Newest(), late);
        p.uiLandingPackets += peakLate;
    } else {
        p.landings.Push(late);
        p.uiLandingPackets = peakLate;
        p.bLandingIsPeak = false;
    }
    p.ulLastArrivalUs = now;
    const size_t n = std::min(p.landings.Size(), kTargetLandings);
    std::array<uint16_t, kTargetLandings> sorted{};
    for (size_t i = 0; i < n; ++i) {
        sorted[i] = p.landings[p.landings.Size() - n + i];
    }
    const size_t k = (n - 1) * kTargetPercentile / 100;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k),
                     sorted.begin() + static_cast<std::ptrdiff_t>(n));
    const uint16_t base = sorted[k];
    p.uiBaseMs = base;
    NotePeak(p, now, p.landings.Newest(), base);
    if (p.bLandingIsPeak) {
        p.ulPeakUs = now;
    }
    // How far the landings' tail reaches beyond that: 99 in 100 against 19 in 20. Jitter with
    // a bound (a queue that never holds more than so much) needs little margin over its 19 in
    // 20; one with a long tail needs the full margin.
    const size_t k99 = (n - 1) * kTailPercentile / 100;
    std::nth_element(sorted.begin() + static_cast<std::ptrdiff_t>(k),
                     sorted.begin() + static_cast<std::ptrdiff_t>(k99),
                     sorted.begin() + static_cast<std::ptrdiff_t>(n));
    const uint32_t tail = sorted[k99] - base;
    const uint32_t need = std::max(base, RecurringPeakMs(p));
    p.uiTargetMs =
        std::min<uint32_t>(need + std::min({kTargetMarginMs, need / 2, tail}), kMaxTargetMs);
    LearnFloor(p, now, clock);
}

void LayPlayoutAside(Engine &e, Channel &ch)
{
    PlayoutCarry &c = ch.playCarry;
    c = {};
    if (!ch.decoder || ch.decoder->SampleRate() <= 0) {
        return;
    }
    c.bHave = true;
    c.ulAtUs = PresentUs(e);
    // The packets after the samples decoded, in order up to the first one missing, as this
    // playout would have played them.
    if (ch.playout.state == Playout::State::kPlaying) {
        Produce(e, ch, ch.playFifo.size() + MsToSamples(ch, kCarryAheadMs), true);
    }
    c.pcm = ch.playFifo;  // the stop's drain still names them in the tap log
    c.playout = ch.playout;
    c.playout.longer = {};  // a packet kept aside is this channel's to judge (and count)
    const JitterBuffer &jb = ch.jitter;
    const Slot *low = jb.Lowest();
    if (low == nullptr) {
        return;
    }
    const uint32_t span = std::min<uint32_t>(jb.Highest()->seq - low->seq, kJitterSlots - 1);
    for (uint32_t i = 0; i <= span; ++i) {
        const Slot *s = jb.At(low->seq + i);
        if (s != nullptr && s->media) {
            c.packets.push_back({static_cast<uint16_t>(s->seq), s->ts, s->marker, s->arrivalUs,
                                 s->samples, std::vector<uint8_t>(s->data, s->data + s->len)});
        }
    }
}

void TakePlayoutCarry(Engine &e, Channel &ch, PlayoutCarry &&carry)
{
    if (carry.pcm.empty() && carry.packets.empty()) {
        return;
    }
    TapEvent(e, ch, "carried",
             "\"samples\":" + std::to_string(carry.pcm.size()) +
                 ",\"packets\":" + std::to_string(carry.packets.size()));
    TapDecoded(e, ch, carry.pcm.data(), carry.pcm.size());
    ch.playout.ulTapped += carry.pcm.size();
    ch.playFifo = std::move(carry.pcm);
    ch.playCarry.pcm.clear();
    ch.playCarry.packets = std::move(carry.packets);
    // Its samples play on while the first packet starts the stream; after them the decoder
    // fills, as the one before would have.
    if (!ch.playFifo.empty()) {
        ch.playout.state = Playout::State::kBuffering;
    }
}

void RestartPlayout(Engine &e, Channel &ch, bool fresh)
{
    Playout &p = ch.playout;
    ch.jitter.Reset();
    // Another time base (and perhaps another far end): its clock is the codec's until its
    // payloads show otherwise, and the old transits say nothing of it. The path's jitter stays.
    if (!p.bStreamGoesOn) {
        ForgetArrivals(p, false);
        p.uiClock = 0;
        p.uiClockVotes = 0;
    }
    p.last = {};
    p.farPacketSamples = 0;
    DropLonger(e, ch);
    p.learnedSamples = 0;
    if (fresh || p.state == Playout::State::kIdle) {
        p.state = Playout::State::kIdle;
        p.bTalking = true;
        if (!ch.playFifo.empty()) {
            // Decoded, never played.
            TapEvent(e, ch, "drain",
                     "\"samples\":" + std::to_string(ch.playFifo.size()) +
                         ",\"sample\":" + std::to_string(p.ulTapped - ch.playFifo.size()));
        }
        ch.playFifo.clear();
        p.scaleFrom = 0;
        p.playedLen = 0;
    } else {
        p.state = Playout::State::kBuffering;
    }
    p.uiFilledPackets = p.uiFilledFrames = 0;
    p.bDryInSpurt = false;
    p.headDrop = 0;
    NoExcess(p);
}

bool PlayoutTick(Engine &e, Channel &ch, size_t need)
{
    Playout &p = ch.playout;
    ScaleTowardsTarget(e, ch);
    if (!Produce(e, ch, need, false)) {
        return false;
    }
    KeepDelay(e, ch, need);
    // The tick plays the first `need` samples of the fifo.
    KeepPlayed(p, ch.playFifo.data(), need);
    p.scaleFrom -= std::min(p.scaleFrom, need);
    p.sinceScale += need;
    p.ulPlayed += need;
    return true;
}

}  // namespace zev
