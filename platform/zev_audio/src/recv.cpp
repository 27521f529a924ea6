// Received packets: RTP to the jitter buffer of the channel's receive codec, RTCP to the
// reports. Every length is checked before it is read.
#include <string>

#include "engine.h"
#include "rtp.h"
#include "stats.h"

namespace zev {
namespace {

// The largest datagram the engine takes; longer input is refused before it is looked at.
constexpr int32_t kMaxDatagram = 65535;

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
    if (static_cast<int32_t>(rtp.ucPayloadType) == ch.iDtmfPt) {
        TakeDtmfEvent(e, ch, rtp.uiTimestamp, rtp.pPayload, rtp.payloadLen);
        return ZEV_OK;
    }
    if (static_cast<int32_t>(rtp.ucPayloadType) == ch.iRedPt) {
        ++ch.stats.uiPacketsDiscarded;
        return ZEV_OK;
    }
    if (!ch.bHaveRecvCodec || rtp.ucPayloadType != ch.stRecvCodec.iPayloadType) {
        // Another payload type: tell the service once per change, so that it can switch the
        // receive codec; until then the packets are not decoded.
        ++ch.stats.uiForeignPtPackets;
        ++ch.stats.uiPacketsDiscarded;
        if (rtp.ucPayloadType != ch.iLastForeignPt) {
            ch.iLastForeignPt = rtp.ucPayloadType;
            ++ch.stats.uiPtSwitches;
            uint32_t word = static_cast<uint32_t>(ch.id) << 16 | rtp.ucPayloadType;
            QueueNotify(e, ZEV_RECV_PT_CHANGE_NOTIFY, &word, sizeof(word));
            TapEvent(e, ch, "notify", "\"type\":29,\"pt\":" + std::to_string(rtp.ucPayloadType));
        }
        return ZEV_OK;
    }
    ch.iLastForeignPt = -1;
    if (!ch.recv.bActive || ch.recv.uiSsrc != rtp.uiSsrc) {
        RestartStream(ch, rtp.uiSsrc);
        TapEvent(e, ch, "new_source", "\"ssrc\":" + std::to_string(rtp.uiSsrc));
    }
    // The chip's decryption comes after SRTP, on the payload alone.
    if (HookRegistered(false)) {
        if (DecryptPayload(e, rtp.pPayload, rtp.payloadLen, &ch.hookBuf) != ZEV_OK) {
            ++ch.stats.uiCryptoHookRefused;
            return ZEV_ERR_CRYPTO;
        }
        rtp.pPayload = ch.hookBuf.data();
        rtp.payloadLen = ch.hookBuf.size();
    }
    uint32_t ext = 0;
    if (!CountReceived(e, ch, rtp, &ext)) {
        ++ch.stats.uiPacketsDiscarded;
        return ZEV_OK;
    }
    switch (ch.jitter.Insert(ext, rtp.pPayload, rtp.payloadLen)) {
    case JitterBuffer::Put::kStored:
        break;
    case JitterBuffer::Put::kResync:
        ch.bBuffering = true;
        ch.playFifo.clear();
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
    const uint8_t *data = static_cast<const uint8_t *>(pData);
    size_t len = static_cast<size_t>(iLength);
    int32_t rc = Unprotect(e, *ch, iKind == ZEV_PACK_RTCP, &data, &len);
    if (rc == ZEV_OK) {
        rc = iKind == ZEV_PACK_RTP ? TakeRtp(e, *ch, data, len) : TakeRtcp(e, *ch, data, len);
    }
    return rc == ZEV_OK ? Ok() : Fail(rc);
}
