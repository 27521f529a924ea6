#include "stats.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace zev {
namespace {

// A packet up to kMaxGap ahead of the highest is taken at once, the numbers between it lost; one
// up to kMaxMisorder behind came out of order. Farther either way it is a stray until a run of
// kMinSequential packets in sequence follows on from it while the old sequence has been quiet
// (RFC 3550 A.1 takes a run of two at once, and any gap below 3000 as loss: two forged packets
// ahead of a stream would then count as a loss of thousands and move its sequence). A source of
// another SSRC takes the stream over on the same terms.
constexpr uint16_t kMaxGap = 100;
constexpr uint16_t kMaxMisorder = 100;
constexpr uint32_t kMinSequential = 2;
constexpr uint64_t kQuietUs = 500000;
constexpr uint64_t kLossIntervalUs = 1000000;

uint8_t Percent(uint8_t fraction)
{
    return static_cast<uint8_t>((fraction * 100 + 128) / 256);
}

uint32_t TsToMs(uint32_t ts, uint32_t clock)
{
    return clock == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(ts) * 1000 / clock);
}

// Equipment impairment Ie and packet-loss robustness Bpl per codec (ITU-T G.113 appendix I
// values where it gives them; the codecs with loss concealment get its robustness).
struct Impairment {
    const char *name;
    double ie;
    double bpl;
};

const Impairment kImpairments[] = {
    {"PCMU", 0.0, 25.1},  {"PCMA", 0.0, 25.1}, {"G722", 0.0, 25.1},   {"G729", 11.0, 19.0},
    {"iLBC", 10.0, 32.0}, {"AMR", 5.0, 10.0},  {"AMR-WB", 0.0, 10.0}, {"opus", 0.0, 25.1},
};

Impairment ImpairmentOf(const char *name)
{
    for (const Impairment &i : kImpairments) {
        if (strcasecmp(i.name, name) == 0) {
            return i;
        }
    }
    return {name, 0.0, 25.1};
}

// Folds the sequence's counts into the channel's totals before it starts over.
void FoldTotals(Channel &ch)
{
    RecvStream &s = ch.recv;
    if (s.bSeqInit) {
        ch.totals.uiReceived += s.uiReceived;
        ch.totals.uiExpected += s.Expected();
    }
}

// A source heard again after the sequence of the first packet jumped: its timestamps ran on with
// the numbers (the old step times the jump, up to a second more for silence it did not send)
// when it kept sending through an outage.
bool SeqContinues(const Channel &ch, uint16_t usJump, uint32_t uiTs)
{
    const RecvStream &s = ch.recv;
    if (s.uiTsStep == 0) {
        return false;
    }
    const uint64_t want = static_cast<uint64_t>(usJump) * s.uiTsStep;
    const uint32_t moved = uiTs - s.uiMaxTs;  // timestamps wrap at 32 bits
    return moved >= want && moved - want <= StreamClock(ch);
}

void SeqStart(Channel &ch, uint16_t seq, uint32_t ts)
{
    RecvStream &s = ch.recv;
    s.bSeqInit = true;
    s.uiBaseSeq = seq;
    s.usMaxSeq = seq;
    s.uiMaxTs = ts;
    s.uiTsStep = 0;
    s.uiCycles = 0;
    s.uiExpectedPrior = 0;
    s.uiReceivedPrior = 0;
    s.uiReceived = 0;
    s.dJitter = 0.0;
    // Another timestamp base: the transit of the old sequence says nothing of this one.
    s.bHaveTransit = false;
}

void MoveMax(RecvStream &s, uint16_t seq, uint32_t ts)
{
    if (seq < s.usMaxSeq) {
        s.uiCycles += 65536;
    }
    s.usMaxSeq = seq;
    s.uiMaxTs = ts;
}

// An in-order packet seq, udelta after the highest; a gap of more than one is a run of losses.
void SeqAdvance(Channel &ch, uint16_t seq, uint32_t ts, uint16_t udelta)
{
    RecvStream &s = ch.recv;
    if (udelta > 1) {
        uint32_t run = udelta - 1u;
        ++ch.stats.auiLossBurst[std::min<uint32_t>(run, 11) - 1];
    } else {
        s.uiTsStep = ts - s.uiMaxTs;
        s.bValid = true;
    }
    MoveMax(s, seq, ts);
}

// A packet far from the sequence. False while it only proves the run it starts or continues; once
// the run is kMinSequential long and the old sequence has been quiet for kQuietUs, it becomes the
// sequence: the same one after an outage (the numbers between count as lost), else a new one.
bool TakeJump(Engine &e, Channel &ch, const RtpPacket &rtp)
{
    RecvStream &s = ch.recv;
    RecvStream::Run &r = s.jump;
    if (r.bActive && rtp.usSeq == r.usNext) {
        ++r.uiCount;
        ++r.usNext;
    } else {
        r = {true, rtp.usSeq, static_cast<uint16_t>(rtp.usSeq + 1), rtp.uiTimestamp, 1};
    }
    if (r.uiCount < kMinSequential || (!s.bRenamed && NowUs(e) - s.ulLastUs < kQuietUs)) {
        return false;
    }
    s.bRenamed = false;
    const uint16_t gap = static_cast<uint16_t>(r.usFirst - s.usMaxSeq);
    if (SeqContinues(ch, gap, r.uiFirstTs)) {
        SeqAdvance(ch, r.usFirst, r.uiFirstTs, gap);
    } else {
        FoldTotals(ch);
        SeqStart(ch, r.usFirst, r.uiFirstTs);
        RestartPlayout(e, ch, false);
        ++ch.stats.uiStreamRestarts;
        TapEvent(e, ch, "new_sequence", "\"seq\":" + std::to_string(r.usFirst));
    }
    // The run's earlier packets came, though playout did not take them.
    s.uiReceived += r.uiCount - 1;
    MoveMax(s, rtp.usSeq, rtp.uiTimestamp);
    s.bValid = true;
    return true;
}

}  // namespace

void RestartStream(Engine &e, Channel &ch, uint32_t ssrc)
{
    FoldTotals(ch);
    ch.recv = RecvStream();
    ch.recv.bActive = true;
    ch.recv.uiSsrc = ssrc;
    ch.candidates = SourceCandidates();
    RestartPlayout(e, ch, false);
    ++ch.stats.uiStreamRestarts;
    TapEvent(e, ch, "new_source", "\"ssrc\":" + std::to_string(ssrc));
}

bool TakeOverSource(Engine &e, Channel &ch, const RtpPacket &rtp)
{
    SourceCandidates &c = ch.candidates;
    SourceCandidates::Slot *slot = nullptr;
    for (SourceCandidates::Slot &s : c.slots) {
        if (s.uiCount != 0 && s.uiSsrc == rtp.uiSsrc) {
            slot = &s;
            break;
        }
        if (slot == nullptr || s.uiUsed < slot->uiUsed) {
            slot = &s;  // the oldest so far, if the source has none
        }
    }
    if (slot->uiCount != 0 && slot->uiSsrc == rtp.uiSsrc && slot->usNext == rtp.usSeq) {
        ++slot->uiCount;
    } else {
        slot->uiSsrc = rtp.uiSsrc;
        slot->uiCount = 1;
    }
    slot->usNext = static_cast<uint16_t>(rtp.usSeq + 1);
    slot->uiUsed = ++c.uiClock;
    if (slot->uiCount < kMinSequential ||
        (ch.recv.bValid && NowUs(e) - ch.recv.ulLastUs < kQuietUs)) {
        return false;
    }
    // The stream is the source's from its run's first packet: those before this one came,
    // though playout did not take them.
    const uint32_t run = slot->uiCount;
    RestartStream(e, ch, rtp.uiSsrc);
    SeqStart(ch, static_cast<uint16_t>(rtp.usSeq - (run - 1)), rtp.uiTimestamp);
    MoveMax(ch.recv, static_cast<uint16_t>(rtp.usSeq - 1), rtp.uiTimestamp);
    ch.recv.uiReceived = run - 1;
    ch.recv.bValid = true;
    return true;
}

bool CountReceived(Engine &e, Channel &ch, const RtpPacket &rtp, uint32_t *pExt)
{
    RecvStream &s = ch.recv;
    const uint16_t seq = rtp.usSeq;
    if (!s.bSeqInit) {
        SeqStart(ch, seq, rtp.uiTimestamp);
    } else {
        const uint16_t udelta = static_cast<uint16_t>(seq - s.usMaxSeq);
        if (udelta != 0 && udelta <= kMaxGap) {
            SeqAdvance(ch, seq, rtp.uiTimestamp, udelta);
            s.bRenamed = false;
        } else if (udelta != 0 && (udelta < 65536 - kMaxMisorder || s.bRenamed)) {
            if (!TakeJump(e, ch, rtp)) {
                return false;
            }
        }
        // Otherwise a duplicate, or a packet from behind that came out of order: counted, and
        // the highest stays where it is.
    }
    s.jump.bActive = false;
    s.ulLastUs = NowUs(e);
    ++s.uiReceived;
    ch.stats.uiBytesReceived += static_cast<uint32_t>(rtp.payloadLen);
    // Extended number of this packet, relative to the highest seen (it may be reordered).
    int16_t diff = static_cast<int16_t>(seq - s.usMaxSeq);
    uint32_t ext = s.ExtendedMax() + static_cast<uint32_t>(static_cast<int32_t>(diff));
    // A packet from before the stream's first (whose number the extended ones start from) has
    // no place among them, and would wrap to the top of the range: received, and dropped as a
    // late one.
    if (diff < 0 && ext > s.ExtendedMax()) {
        return false;
    }
    // Interarrival jitter in timestamp units.
    int64_t arrival = static_cast<int64_t>(NowUs(e) * StreamClock(ch) / 1000000);
    int64_t transit = arrival - static_cast<int64_t>(rtp.uiTimestamp);
    if (s.bHaveTransit) {
        int64_t d = transit - s.llLastTransit;
        // Timestamps wrap at 32 bits.
        d = static_cast<int32_t>(static_cast<uint32_t>(d));
        if (d < 0) {
            d = -d;
        }
        s.dJitter += (static_cast<double>(d) - s.dJitter) / 16.0;
    }
    s.llLastTransit = transit;
    s.bHaveTransit = true;
    *pExt = ext;
    return true;
}

RecvCounts Counts(Engine &e, const Channel &ch)
{
    const RecvStream &s = ch.recv;
    RecvCounts c;
    c.uiReceived = ch.totals.uiReceived + s.uiReceived;
    c.uiExpected = ch.totals.uiExpected + (s.bSeqInit ? s.Expected() : 0);
    // While a source that was talking has gone quiet, the packets it would have sent in the
    // meantime are expected (but for the first half second, which delay may explain): loss and
    // MOS show an outage as it happens. Its packets, when they come again, tell how many there
    // were; a sender that only paused brings the count back. A report of the source after its
    // last packet that says it sends no more (a receiver report, RFC 3550 6.4, or a sender
    // report of no more packets than the stream's) means no outage.
    const uint64_t now = NowUs(e);
    const bool stopped = s.ulStoppedUs > s.ulLastUs;
    if (s.bSeqInit && ch.bListening && ch.playout.bTalking && !stopped &&
        now - s.ulLastUs > kQuietUs) {
        const uint64_t stepUs = s.uiTsStep != 0 && StreamClock(ch) != 0
                                    ? uint64_t{s.uiTsStep} * 1000000 / StreamClock(ch)
                                    : uint64_t(PacketMs(ch)) * 1000;
        if (stepUs != 0) {
            c.uiExpected += static_cast<uint32_t>((now - s.ulLastUs - kQuietUs) / stepUs);
        }
    }
    c.uiLost = c.uiExpected > c.uiReceived ? c.uiExpected - c.uiReceived : 0;
    return c;
}

void NoteLossInterval(Engine &e, Channel &ch)
{
    RecvTotals &t = ch.totals;
    const uint64_t now = NowUs(e);
    if (!ch.bListening || !ch.recv.bSeqInit || now < t.ulNextIntervalUs) {
        return;
    }
    t.ulNextIntervalUs = now + kLossIntervalUs;
    const RecvCounts c = Counts(e, ch);
    // A count that went back (a pause the projection had taken for an outage) is no loss.
    const int64_t expected = static_cast<int64_t>(c.uiExpected) - t.uiIntervalExpected;
    const int64_t received = static_cast<int64_t>(c.uiReceived) - t.uiIntervalReceived;
    t.uiIntervalExpected = c.uiExpected;
    t.uiIntervalReceived = c.uiReceived;
    uint8_t pct = 0;
    if (expected > 0 && expected > received) {
        pct = static_cast<uint8_t>((expected - received) * 100 / expected);
    }
    ch.stats.ucLossPercent = pct;
    ch.stats.ucMaxLossPercent = std::max(ch.stats.ucMaxLossPercent, pct);
    std::memmove(ch.stats.aucLossHistory, ch.stats.aucLossHistory + 1, 4);
    ch.stats.aucLossHistory[4] = pct;
}

bool MakeReportBlock(Engine &e, Channel &ch, ReportBlock *out)
{
    RecvStream &s = ch.recv;
    if (!s.bSeqInit || s.uiReceived == 0) {
        return false;
    }
    uint32_t expected = s.Expected();
    int32_t lost = static_cast<int32_t>(expected - s.uiReceived);
    uint32_t expectedInterval = expected - s.uiExpectedPrior;
    uint32_t receivedInterval = s.uiReceived - s.uiReceivedPrior;
    s.uiExpectedPrior = expected;
    s.uiReceivedPrior = s.uiReceived;
    int32_t lostInterval = static_cast<int32_t>(expectedInterval - receivedInterval);
    uint8_t fraction = 0;
    if (expectedInterval != 0 && lostInterval > 0) {
        fraction = static_cast<uint8_t>(
            std::min<uint32_t>(255, (static_cast<uint32_t>(lostInterval) << 8) / expectedInterval));
    }
    out->uiSsrc = s.uiSsrc;
    out->ucFractionLost = fraction;
    out->iCumulativeLost = lost;
    out->uiExtHighestSeq = s.ExtendedMax();
    out->uiJitter = static_cast<uint32_t>(s.dJitter);
    out->uiLsr = ch.remote.uiLsr;
    out->uiDlsr = 0;
    if (ch.remote.uiLsr != 0) {
        uint64_t waited = NowUs(e) - ch.remote.ulLsrArrivalUs;
        out->uiDlsr = static_cast<uint32_t>(waited * 65536 / 1000000);
    }
    _ZEV_RTCP_REPORT_STRU &r = ch.ourBlock;
    r.uiSsrc = out->uiSsrc;
    r.ucFractionLost = fraction;
    r.uiCumulativeLost = static_cast<uint32_t>(std::max(lost, 0));
    r.uiExtHighestSeq = out->uiExtHighestSeq;
    r.uiJitterMs = TsToMs(out->uiJitter, StreamClock(ch));
    r.uiLastSr = out->uiLsr;
    r.uiDelaySinceLastSr = out->uiDlsr;
    r.uiRoundTripMs = ch.uiRoundTripMs;
    ch.bHaveOurBlock = true;
    return true;
}

int32_t TakeRtcp(Engine &e, Channel &ch, const uint8_t *data, size_t len)
{
    RtcpCompound c;
    if (!ParseRtcp(data, len, &c)) {
        ++ch.stats.uiRtcpInvalid;
        return ZEV_ERR_BAD_PACKET;
    }
    ++ch.stats.uiRtcpReceived;
    uint64_t now = NowUs(e);
    // A source that sends nothing more: a receiver report, or a sender report that counts no
    // packet beyond those the stream expects.
    RecvStream &s = ch.recv;
    if (s.bSeqInit && c.uiSenderSsrc == s.uiSsrc &&
        (!c.bHasSr || c.sr.uiPacketCount <= s.Expected())) {
        s.ulStoppedUs = now;
    }
    if (c.bHasSr) {
        RemoteReports &r = ch.remote;
        r.bHaveSr = true;
        r.uiLsr = static_cast<uint32_t>(c.sr.ulNtp >> 16);
        r.ulLsrArrivalUs = now;
        r.sr = _ZEV_RTCP_REPORT_STRU{};
        r.sr.uiSsrc = c.uiSenderSsrc;
        r.sr.uiCumulativeLost = c.sr.uiPacketCount;
        r.sr.uiExtHighestSeq = c.sr.uiOctetCount;
        r.sr.uiLastSr = r.uiLsr;
        r.sr.uiDelaySinceLastSr = 0;
    }
    for (const ReportBlock &b : c.blocks) {
        if (b.uiSsrc != ch.uiSsrc) {
            continue;
        }
        _ZEV_RTCP_REPORT_STRU &r = ch.remote.block;
        ch.remote.bHaveBlock = true;
        r.uiSsrc = b.uiSsrc;
        r.ucFractionLost = b.ucFractionLost;
        r.uiCumulativeLost = static_cast<uint32_t>(std::max(b.iCumulativeLost, 0));
        r.uiExtHighestSeq = b.uiExtHighestSeq;
        r.uiJitterMs = TsToMs(b.uiJitter, ch.uiSendClock);
        r.uiLastSr = b.uiLsr;
        r.uiDelaySinceLastSr = b.uiDlsr;
        if (b.uiLsr != 0) {
            // RFC 3550 6.4.1: round trip = arrival - LSR - DLSR, in 1/65536 s.
            uint32_t arrival = static_cast<uint32_t>(NtpNow(e) >> 16);
            int32_t rtt = static_cast<int32_t>(arrival - b.uiLsr - b.uiDlsr);
            if (rtt >= 0) {
                ch.uiRoundTripMs = static_cast<uint32_t>(static_cast<int64_t>(rtt) * 1000 / 65536);
                ch.stats.uiMaxRoundTripMs = std::max(ch.stats.uiMaxRoundTripMs, ch.uiRoundTripMs);
            }
        }
        r.uiRoundTripMs = ch.uiRoundTripMs;
        uint8_t pct = Percent(b.ucFractionLost);
        ch.stats.ucRemoteLossPercent = pct;
        ch.stats.ucRemoteMaxLossPercent = std::max(ch.stats.ucRemoteMaxLossPercent, pct);
        ch.stats.uiRemoteJitterMs = r.uiJitterMs;
        if (ch.stats.uiPacketsSent != 0) {
            uint64_t cum = static_cast<uint64_t>(r.uiCumulativeLost) * 100 / ch.stats.uiPacketsSent;
            ch.stats.ucRemoteCumLossPercent = static_cast<uint8_t>(std::min<uint64_t>(cum, 100));
        }
    }
    return ZEV_OK;
}

void UpdateTimers(Engine &e, Channel &ch)
{
    (void)e;
    if (ch.bSending) {
        ch.ulSendMs += kTickMs;
    }
    if (ch.bListening) {
        ch.ulRecvMs += kTickMs;
    }
}

float Mos(const Channel &ch, double lossPercent, double oneWayDelayMs)
{
    const char *name = ch.bHaveRecvCodec ? ch.stRecvCodec.cCodecName : ch.stSendCodec.cCodecName;
    Impairment imp = ImpairmentOf(name);
    double d = oneWayDelayMs;
    double id = 0.024 * d + (d > 177.3 ? 0.11 * (d - 177.3) : 0.0);
    double ppl = std::clamp(lossPercent, 0.0, 100.0);
    double ieEff = imp.ie + (95.0 - imp.ie) * ppl / (ppl + imp.bpl);
    double r = std::clamp(93.2 - id - ieEff, 0.0, 100.0);
    double mos = 1.0 + 0.035 * r + r * (r - 60.0) * (100.0 - r) * 7e-6;
    return static_cast<float>(std::clamp(mos, 1.0, 4.5));
}

float ChannelMos(Engine &e, Channel &ch)
{
    _ZEV_CHANNEL_STATISTICS_STRU s;
    FillStatistics(e, ch, &s);
    return ch.fMos;
}

void FillStatistics(Engine &e, Channel &ch, _ZEV_CHANNEL_STATISTICS_STRU *out)
{
    _ZEV_CHANNEL_STATISTICS_STRU &s = ch.stats;
    const RecvStream &r = ch.recv;
    s.uiLocalSsrc = ch.uiSsrc;
    s.uiRemoteSsrc = r.uiSsrc;
    const RecvCounts counts = Counts(e, ch);
    s.uiPacketsReceived = counts.uiReceived;
    s.uiPacketsExpected = counts.uiExpected;
    s.uiPacketsLost = counts.uiLost;
    const uint32_t expected = counts.uiExpected;
    s.ucCumLossPercent =
        expected == 0
            ? 0
            : static_cast<uint8_t>(static_cast<uint64_t>(s.uiPacketsLost) * 100 / expected);
    s.uiJitterTs = static_cast<uint32_t>(r.dJitter);
    s.uiJitterMs = TsToMs(s.uiJitterTs, StreamClock(ch));
    s.usMaxJitterMs = static_cast<uint16_t>(
        std::max<uint32_t>(s.usMaxJitterMs, std::min<uint32_t>(s.uiJitterMs, 65535)));
    s.uiRoundTripMs = ch.uiRoundTripMs;
    const int32_t packetMs = PacketMs(ch);
    const uint32_t buffered = BufferedMs(ch);
    s.usBufferDelayMs = static_cast<uint16_t>(std::min<uint32_t>(buffered, 65535));
    s.uiPeakBufferDelayMs = std::max(s.uiPeakBufferDelayMs, buffered);
    s.usTargetDelayMs = static_cast<uint16_t>(TargetDelayMs(ch));
    if (ch.bHaveSendCodec) {
        s.uiSendBitRate =
            static_cast<uint32_t>(ch.encoder ? ch.encoder->BitRate() : ch.stSendCodec.iRate);
        s.uiSendSampleRate = static_cast<uint32_t>(ch.encoder ? ch.encoder->SampleRate() : 0);
        s.uiSendPayloadType = static_cast<uint32_t>(ch.stSendCodec.iPayloadType);
        s.uiSendPacketMs =
            ch.encoder
                ? static_cast<uint32_t>(ch.encoder->PacketSize() * 1000 / ch.encoder->SampleRate())
                : 0;
        std::memcpy(s.szSendCodec, ch.stSendCodec.cCodecName, sizeof(ch.stSendCodec.cCodecName));
    }
    if (ch.bHaveRecvCodec) {
        s.uiRecvBitRate = static_cast<uint32_t>(ch.stRecvCodec.iRate);
        s.uiRecvSampleRate = static_cast<uint32_t>(ch.decoder ? ch.decoder->SampleRate() : 0);
        s.uiRecvPayloadType = static_cast<uint32_t>(ch.stRecvCodec.iPayloadType);
        s.uiRecvPacketMs = static_cast<uint32_t>(packetMs);
        std::memcpy(s.szRecvCodec, ch.stRecvCodec.cCodecName, sizeof(s.szRecvCodec) - 1);
    }
    // One-way delay: half the round trip, the buffer and one packet of packetisation.
    double delay = ch.uiRoundTripMs / 2.0 + s.usBufferDelayMs + packetMs;
    double loss = expected == 0 ? 0.0 : 100.0 * s.uiPacketsLost / expected;
    float mos = Mos(ch, loss, delay);
    ch.fMos = mos;
    s.ucMosX10 = static_cast<uint8_t>(std::lround(mos * 10.0f));
    s.ucMosLevel = mos > 4.0f ? 5 : mos > 3.6f ? 4 : mos > 3.1f ? 3 : mos > 2.6f ? 2 : 1;
    s.uiSendMs = static_cast<uint32_t>(ch.ulSendMs);
    s.uiRecvMs = static_cast<uint32_t>(ch.ulRecvMs);
    *out = s;
}

}  // namespace zev
