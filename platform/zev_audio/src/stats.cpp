#include "stats.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zev {
namespace {

constexpr uint16_t kMaxDropout = 3000;
constexpr uint16_t kMaxMisorder = 100;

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

}  // namespace

void RestartStream(Channel &ch, uint32_t ssrc)
{
    ch.recv = RecvStream();
    ch.recv.bActive = true;
    ch.recv.uiSsrc = ssrc;
    ch.jitter.Reset();
    ch.playFifo.clear();
    ch.bBuffering = true;
}

namespace {

// RFC 3550 A.1 takes the second packet in sequence after a jump of kMaxDropout or more as the
// start of a new sequence and forgets the old one: a source restart, or an outage too long for
// its loss to be told from one. A source that kept sending through the outage also kept its
// timestamps running: when the jumping packet's timestamp lies where the old sequence's step puts
// it (up to a second beyond, for silence the sender did not send), the sequence goes on and the
// numbers in between count as lost.
bool SeqContinues(const Channel &ch, uint16_t usJump)
{
    const RecvStream &s = ch.recv;
    if (s.uiTsStep == 0) {
        return false;
    }
    const uint64_t want = static_cast<uint64_t>(usJump) * s.uiTsStep;
    const uint32_t moved = s.uiBadTs - s.uiMaxTs;  // timestamps wrap at 32 bits
    return moved >= want && moved - want <= ch.uiRecvClock;
}

void SeqRestart(Channel &ch, uint16_t seq, uint32_t ts)
{
    RecvStream &s = ch.recv;
    s.uiBaseSeq = seq;
    s.usMaxSeq = seq;
    s.uiMaxTs = ts;
    s.uiTsStep = 0;
    s.uiCycles = 0;
    s.uiExpectedPrior = 0;
    s.uiReceivedPrior = 0;
    s.uiReceived = 0;
    // Another timestamp base: the transit of the old sequence says nothing of this one.
    s.bHaveTransit = false;
    ch.jitter.Reset();
    ch.bBuffering = true;
}

// An in-order packet seq, udelta after the highest; a gap of more than one is a run of losses.
void SeqAdvance(Channel &ch, uint16_t seq, uint32_t ts, uint16_t udelta)
{
    RecvStream &s = ch.recv;
    if (seq < s.usMaxSeq) {
        s.uiCycles += 65536;
    }
    if (udelta > 1) {
        uint32_t run = udelta - 1u;
        ++ch.stats.auiLossBurst[std::min<uint32_t>(run, 11) - 1];
    } else {
        s.uiTsStep = ts - s.uiMaxTs;
    }
    s.usMaxSeq = seq;
    s.uiMaxTs = ts;
}

}  // namespace

bool CountReceived(Engine &e, Channel &ch, const RtpPacket &rtp, uint32_t *pExt)
{
    RecvStream &s = ch.recv;
    uint16_t seq = rtp.usSeq;
    if (!s.bSeqInit) {
        s.bSeqInit = true;
        s.uiBaseSeq = seq;
        s.usMaxSeq = seq;
        s.uiMaxTs = rtp.uiTimestamp;
    } else {
        uint16_t udelta = static_cast<uint16_t>(seq - s.usMaxSeq);
        if (udelta != 0 && udelta < kMaxDropout) {
            SeqAdvance(ch, seq, rtp.uiTimestamp, udelta);
        } else if (udelta != 0 && udelta <= 65535 - kMaxMisorder) {
            if (seq != s.uiBadSeq) {
                // One packet far off proves nothing (a stray, a corrupt header): held until the
                // next one follows it in sequence.
                s.uiBadSeq = static_cast<uint16_t>(seq + 1);
                s.uiBadTs = rtp.uiTimestamp;
                return false;
            }
            s.uiBadSeq = 65536 + 1;
            if (SeqContinues(ch, static_cast<uint16_t>(udelta - 1))) {
                // The packet held on probation came too: counted, though not played.
                SeqAdvance(ch, static_cast<uint16_t>(seq - 1), s.uiBadTs,
                           static_cast<uint16_t>(udelta - 1));
                ++s.uiReceived;
                SeqAdvance(ch, seq, rtp.uiTimestamp, 1);
            } else {
                SeqRestart(ch, seq, rtp.uiTimestamp);
            }
        }
    }
    ++s.uiReceived;
    s.uiBytes += static_cast<uint32_t>(rtp.payloadLen);
    // Extended number of this packet, relative to the highest seen (it may be reordered).
    int16_t diff = static_cast<int16_t>(seq - s.usMaxSeq);
    uint32_t ext = s.ExtendedMax() + static_cast<uint32_t>(static_cast<int32_t>(diff));
    // Interarrival jitter in timestamp units.
    int64_t arrival = static_cast<int64_t>(NowUs(e) * ch.uiRecvClock / 1000000);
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

bool MakeReportBlock(Engine &e, Channel &ch, ReportBlock *out)
{
    RecvStream &s = ch.recv;
    if (!s.bActive || s.uiReceived == 0) {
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
    r.uiJitterMs = TsToMs(out->uiJitter, ch.uiRecvClock);
    r.uiLastSr = out->uiLsr;
    r.uiDelaySinceLastSr = out->uiDlsr;
    r.uiRoundTripMs = ch.uiRoundTripMs;
    ch.bHaveOurBlock = true;
    uint8_t pct = Percent(fraction);
    ch.stats.ucLossPercent = pct;
    ch.stats.ucMaxLossPercent = std::max(ch.stats.ucMaxLossPercent, pct);
    std::memmove(ch.stats.aucLossHistory, ch.stats.aucLossHistory + 1, 4);
    ch.stats.aucLossHistory[4] = pct;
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
    RecvStream &r = ch.recv;
    s.uiLocalSsrc = ch.uiSsrc;
    s.uiRemoteSsrc = r.uiSsrc;
    s.uiPacketsReceived = r.uiReceived;
    s.uiBytesReceived = r.uiBytes;
    uint32_t expected = r.bActive && r.uiReceived > 0 ? r.Expected() : 0;
    s.uiPacketsExpected = expected;
    s.uiPacketsLost = expected > r.uiReceived ? expected - r.uiReceived : 0;
    s.ucCumLossPercent =
        expected == 0
            ? 0
            : static_cast<uint8_t>(static_cast<uint64_t>(s.uiPacketsLost) * 100 / expected);
    s.uiJitterTs = static_cast<uint32_t>(r.dJitter);
    s.uiJitterMs = TsToMs(s.uiJitterTs, ch.uiRecvClock);
    s.usMaxJitterMs = static_cast<uint16_t>(
        std::max<uint32_t>(s.usMaxJitterMs, std::min<uint32_t>(s.uiJitterMs, 65535)));
    s.uiRoundTripMs = ch.uiRoundTripMs;
    int32_t packetMs = 20;
    if (ch.decoder && ch.decoder->SampleRate() > 0 && ch.decoder->PacketSize() > 0) {
        packetMs = ch.decoder->PacketSize() * 1000 / ch.decoder->SampleRate();
        uint32_t buffered = ch.jitter.Span() * static_cast<uint32_t>(packetMs) +
                            static_cast<uint32_t>(ch.playFifo.size() * 1000 /
                                                  static_cast<size_t>(ch.decoder->SampleRate()));
        s.usBufferDelayMs = static_cast<uint16_t>(std::min<uint32_t>(buffered, 65535));
        s.uiPeakBufferDelayMs = std::max(s.uiPeakBufferDelayMs, buffered);
    }
    s.usTargetDelayMs = 60;
    if (ch.iJitterMode == 1 && ch.stJitter.uiMinJitterBuf != 0 && ch.stJitter.uiMaxJitterBuf != 0) {
        uint32_t lo = std::min(ch.stJitter.uiMinJitterBuf, ch.stJitter.uiMaxJitterBuf);
        uint32_t hi = std::max(ch.stJitter.uiMinJitterBuf, ch.stJitter.uiMaxJitterBuf);
        s.usTargetDelayMs =
            static_cast<uint16_t>(std::clamp<uint32_t>(60, lo, std::min(hi, 5000u)));
    }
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
    (void)e;
    *out = s;
}

}  // namespace zev
