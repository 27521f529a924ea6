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
    if (static_cast<int32_t>(rtp.ucPayloadType) == ch.iDtmfPt ||
        static_cast<int32_t>(rtp.ucPayloadType) == ch.iRedPt) {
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
    uint32_t ext = CountReceived(e, ch, rtp);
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
    int32_t rc = iKind == ZEV_PACK_RTP ? TakeRtp(e, *ch, data, len) : TakeRtcp(e, *ch, data, len);
    return rc == ZEV_OK ? Ok() : Fail(rc);
}
