// Received packets: RTP to the jitter buffer of the channel's receive codec, RTCP to the
// reports. Every length is checked before it is read.
#include <algorithm>
#include <string>

#include "engine.h"
#include "rtp.h"
#include "stats.h"

namespace zev {
namespace {

// The largest datagram the engine takes; longer input is refused before it is looked at.
constexpr int32_t kMaxDatagram = 65535;

// Puts a packet of the stream into the jitter buffer: media for the decoder, or the place of a
// packet without audio for it, which playout passes over.
void Hold(Engine &e, Channel &ch, const RtpPacket &rtp, uint32_t ext, bool media,
          uint32_t samples = 0, uint64_t arrivalUs = 0)
{
    uint32_t dropped = 0;
    const JitterBuffer::Put put = ch.jitter.Insert(
        ext, rtp.uiTimestamp, rtp.bMarker, media, arrivalUs != 0 ? arrivalUs : NowUs(e),
        media ? rtp.pPayload : nullptr, media ? rtp.payloadLen : 0, samples, &dropped);
    // Pushed out by a packet a whole ring ahead: later than the buffer can hold (while playout
    // stops, the buffer only keeps the newest).
    if (ch.bPlaying) {
        ch.stats.uiTooLatePackets += dropped;
        ch.stats.uiPacketsDiscarded += dropped;
    }
    if (!media) {
        return;  // counted where it was recognised
    }
    switch (put) {
    case JitterBuffer::Put::kStored:
        break;
    case JitterBuffer::Put::kLate:
        ++ch.stats.uiLatePackets;
        ++ch.stats.uiPacketsDiscarded;
        break;
    case JitterBuffer::Put::kDuplicate:
        ++ch.stats.uiDuplicatePackets;
        ++ch.stats.uiPacketsDiscarded;
        break;
    case JitterBuffer::Put::kTooLong:
        ++ch.stats.uiTooLatePackets;
        ++ch.stats.uiPacketsDiscarded;
        break;
    }
}

// A packet of the stream laid aside before (its own number, RTP time, marker and payload) goes
// into the buffer at its own arrival, the header otherwise this one's.
void HoldAside(Engine &e, Channel &ch, const RtpPacket &rtp, uint32_t ext, bool marker, uint32_t ts,
               const uint8_t *payload, size_t len, uint32_t samples, uint64_t arrivalUs)
{
    RtpPacket aside = rtp;
    aside.bMarker = marker;
    aside.uiTimestamp = ts;
    aside.pPayload = payload;
    aside.payloadLen = len;
    Hold(e, ch, aside, ext, true, samples, arrivalUs);
}

// The packets a channel carrying a call on took from the playout of the one before it, numbered
// from this packet of the stream (of the source that one heard, extended number ext), each at its
// own arrival. One older than the stream's first number has no place.
void HoldCarried(Engine &e, Channel &ch, const RtpPacket &rtp, uint32_t ext)
{
    for (const PlayoutCarry::Packet &k : ch.playCarry.packets) {
        const auto diff = static_cast<int16_t>(k.usSeq - rtp.usSeq);
        const uint32_t at = ext + static_cast<uint32_t>(static_cast<int32_t>(diff));
        if (diff == 0 || (diff < 0 && at > ext)) {
            continue;
        }
        HoldAside(e, ch, rtp, at, k.bMarker, k.uiTs, k.payload.data(), k.payload.size(),
                  k.uiSamples, k.ulArrivalUs);
    }
    ch.playCarry.packets.clear();
}

int32_t TakeRtp(Engine &e, Channel &ch, const uint8_t *data, size_t len)
{
    RtpPacket rtp;
    if (!ParseRtp(data, len, &rtp)) {
        ++ch.stats.uiRtpInvalid;
        return ZEV_ERR_BAD_PACKET;
    }
    if (!ch.bListening) {
        ++ch.stats.uiPacketsDiscarded;
        return ZEV_ERR_STATE;
    }
    // RFC 3550 A.1 source validation: the first source is the stream's at once; another one takes
    // it over with a run of packets in sequence, once the stream's own has gone quiet when that
    // had a run itself; until then its packets touch nothing.
    if (!ch.recv.bActive) {
        if (ch.uiHandoverSsrc != 0 && ch.uiHandoverSsrc != rtp.uiSsrc) {
            // Another sender than the call heard before the channel's restart: the delay that
            // call's path needed says nothing of it.
            const uint64_t tapped = ch.playout.ulTapped;
            ch.playout = Playout();
            ch.playout.ulTapped = tapped;
            ch.playCarry = {};
        }
        ch.uiHandoverSsrc = 0;
        RestartStream(e, ch, rtp.uiSsrc);
        ch.playout.bStreamGoesOn = false;
    } else if (ch.recv.uiSsrc != rtp.uiSsrc && !TakeOverSource(e, ch, rtp)) {
        ++ch.stats.uiForeignSsrcPackets;
        ++ch.stats.uiPacketsDiscarded;
        return ZEV_OK;
    }
    const int32_t pt = rtp.ucPayloadType;
    const bool media = pt != ch.iDtmfPt && pt != ch.iRedPt && ch.bHaveRecvCodec &&
                       pt == ch.stRecvCodec.iPayloadType;
    // The chip's decryption comes after SRTP, on the audio payload alone.
    if (media && HookRegistered(false)) {
        if (DecryptPayload(e, rtp.pPayload, rtp.payloadLen, &ch.hookBuf) != ZEV_OK) {
            ++ch.stats.uiCryptoHookRefused;
            return ZEV_ERR_CRYPTO;
        }
        rtp.pPayload = ch.hookBuf.data();
        rtp.payloadLen = ch.hookBuf.size();
    }
    // Every packet of the source is one of its sequence, whatever it carries: one the decoder
    // does not take is received (and discarded), never lost.
    uint32_t ext = 0;
    if (!CountReceived(e, ch, rtp, &ext)) {
        ++ch.stats.uiPacketsDiscarded;
        return ZEV_OK;
    }
    if (pt == ch.iDtmfPt) {
        TakeDtmfEvent(e, ch, rtp.uiTimestamp, rtp.pPayload, rtp.payloadLen);
        Hold(e, ch, rtp, ext, false);
        return ZEV_OK;
    }
    if (!media) {
        ++ch.stats.uiPacketsDiscarded;
        Hold(e, ch, rtp, ext, false);
        if (pt == ch.iRedPt) {
            return ZEV_OK;
        }
        // Another payload type: tell the service once per change, so that it can switch the
        // receive codec; until then the packets are not decoded.
        ++ch.stats.uiForeignPtPackets;
        if (pt != ch.iLastForeignPt) {
            ch.iLastForeignPt = pt;
            ++ch.stats.uiPtSwitches;
            uint32_t word = static_cast<uint32_t>(ch.id) << 16 | rtp.ucPayloadType;
            QueueNotify(e, ZEV_RECV_PT_CHANGE_NOTIFY, &word, sizeof(word));
            TapEvent(e, ch, "notify", "\"type\":29,\"pt\":" + std::to_string(pt));
        }
        return ZEV_OK;
    }
    ch.iLastForeignPt = -1;
    // A packet without a payload (a keep-alive) counts in its sequence and does nothing else.
    // One whose payload the decoder would refuse, or that would last longer than the far end's
    // packets can, is counted invalid and takes no place: the timing, the delay and the buffer
    // stay as the stream's own packets made them, and a packet of the stream that comes with the
    // same number plays. (One longer than the buffer's slot is the buffer's to refuse.)
    if (rtp.payloadLen == 0) {
        return ZEV_OK;
    }
    uint32_t samples = 0;
    if (rtp.payloadLen <= kMaxPayload && !AdmitPayload(e, ch, ext, rtp.uiTimestamp, rtp.bMarker,
                                                       rtp.pPayload, rtp.payloadLen, &samples)) {
        return ZEV_OK;
    }
    // The longer packet kept aside before this one, which this one confirmed, plays first (when
    // still in time), at its own arrival: its lateness, judged by nothing when it came, is not
    // judged now either.
    if (Playout::Kept &k = ch.playout.longer; k.bConfirmed) {
        HoldAside(e, ch, rtp, k.step.uiSeq, k.bMarker, k.step.uiTs, k.data.data(), k.len,
                  k.step.uiSamples, k.ulArrivalUs);
        k.step.bHave = k.bConfirmed = false;
    }
    if (!ch.playCarry.packets.empty()) {
        HoldCarried(e, ch, rtp, ext);
    }
    NoteArrival(e, ch, ext, rtp.uiTimestamp, samples);
    Hold(e, ch, rtp, ext, true, samples);
    return ZEV_OK;
}

// SRTP or SRTCP removed in the channel's own buffer; *data and *len then describe the plain
// packet. Failures are counted, logged to the tap and dropped.
int32_t Unprotect(Engine &e, Channel &ch, bool rtcp, const uint8_t **data, size_t *len)
{
    if (ch.srtpRecv.Blocked()) {
        ch.srtpRecv.CountBlocked();
        ++ch.stats.uiPacketsDiscarded;
        return ZEV_ERR_CRYPTO;
    }
    if (!ch.srtpRecv.On()) {
        return ZEV_OK;
    }
    ch.cryptBuf.assign(*data, *data + *len);
    int n = static_cast<int>(*len);
    srtp_err_status_t st = ch.srtpRecv.Unprotect(ch.cryptBuf.data(), &n, rtcp);
    if (st != srtp_err_status_ok) {
        const char *what = "srtp_error";
        if (st == srtp_err_status_auth_fail) {
            ++ch.stats.uiSrtpAuthFailures;
            what = "srtp_auth_failure";
        } else if (st == srtp_err_status_bad_mki) {
            ++ch.stats.uiSrtpMkiMismatches;
            what = "srtp_mki_mismatch";
        } else {
            ++ch.stats.uiPacketsDiscarded;
        }
        TapEvent(e, ch, what,
                 std::string("\"rtcp\":") + (rtcp ? "1" : "0") +
                     ",\"status\":" + std::to_string(static_cast<int>(st)));
        return ZEV_ERR_CRYPTO;
    }
    ++ch.stats.uiSrtpUnprotected;
    *data = ch.cryptBuf.data();
    *len = static_cast<size_t>(n);
    return ZEV_OK;
}

}  // namespace
}  // namespace zev

using namespace zev;

extern "C" int32_t ZEV_PacketRecvEX(int32_t iChannel, const void *pData, int32_t iLength,
                                    int32_t iKind)
{
    ZEV_SIM_CHECK("ZEV_PacketRecvEX");
    if (pData == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    if (iLength <= 0 || iLength > kMaxDatagram ||
        (iKind != ZEV_PACK_RTP && iKind != ZEV_PACK_RTCP)) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (!e.bInitialised) {
        return Fail(ZEV_ERR_NOT_INIT);
    }
    Channel *ch = FindChannel(e, iChannel);
    if (ch == nullptr) {
        return Fail(ZEV_ERR_BAD_CHANNEL);
    }
    // A packet is stamped when it is taken, not at the last tick: a process held off the
    // processor reads what waited in its socket before its engine thread has run again, and the
    // time of the tick before the stall would make that backlog look early and every packet
    // after it late by the stall's length (the delay kept then grew by it for seconds).
    e.ulClockUs = std::max(e.ulClockUs, PresentUs(e));
    const uint8_t *data = static_cast<const uint8_t *>(pData);
    size_t len = static_cast<size_t>(iLength);
    int32_t rc = Unprotect(e, *ch, iKind == ZEV_PACK_RTCP, &data, &len);
    if (rc == ZEV_OK) {
        rc = iKind == ZEV_PACK_RTP ? TakeRtp(e, *ch, data, len) : TakeRtcp(e, *ch, data, len);
    }
    return rc == ZEV_OK ? Ok() : Fail(rc);
}
