// Channel functions: create and delete, transport, start and stop, codecs and stored settings,
// statistics and reports.
#include "channel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "api_call.h"
#include "device_file.h"
#include "file_threads.h"
#include "stats.h"

namespace zev {
namespace {

uint32_t Random32()
{
    static std::mt19937 gen{std::random_device{}()};
    return static_cast<uint32_t>(gen());
}

CoderSettings SettingsOf(const _ZEV_CODEC_PARAMS_STRU &c, int32_t vad, int32_t payloadFormat)
{
    CoderSettings s;
    s.iSampleRate = c.iSampleFreq;
    s.iBitRate = c.iRate;
    s.iPacketSize = c.iPacketSize;
    s.iVad = vad;
    s.iPayloadFormat = payloadFormat;
    s.iComplexity = c.eComplexity;
    s.iFec = c.cFecFlag;
    s.iLossPercent = c.cLossPercent;
    return s;
}

int32_t CheckCodecRecord(const _ZEV_CODEC_PARAMS_STRU &c)
{
    if (c.iPayloadType < 0 || c.iPayloadType > 127 || c.iChannels > 1 || c.iPacketSize < 0 ||
        c.iSampleFreq < 0 || c.iRate < 0) {
        return ZEV_ERR_BAD_VALUE;
    }
    if (strnlen(c.cCodecName, sizeof(c.cCodecName)) == sizeof(c.cCodecName)) {
        return ZEV_ERR_BAD_VALUE;  // no terminator
    }
    return ZEV_OK;
}

// The same codec, rate and packet size: what a coder is made from. The FEC flag and the expected
// loss go to a running coder; a record that changes nothing else (a second open that re-keys or
// names the same codec again) leaves the coder, the jitter buffer and playout as they run.
bool SameCoder(const _ZEV_CODEC_PARAMS_STRU &a, const _ZEV_CODEC_PARAMS_STRU &b)
{
    return strncmp(a.cCodecName, b.cCodecName, sizeof(a.cCodecName)) == 0 &&
           a.iPayloadType == b.iPayloadType && a.iSampleFreq == b.iSampleFreq &&
           a.iChannels == b.iChannels && a.iRate == b.iRate && a.iPacketSize == b.iPacketSize &&
           a.eComplexity == b.eComplexity;
}

// `anew`: the coder is made again whatever the record (a setting the plug-in takes only when
// it is made changed).
int32_t BuildEncoder(Engine &e, Channel &ch, const _ZEV_CODEC_PARAMS_STRU &c,
                     const _ZEV_ENCODE_MODE_STRU &mode, bool anew = false)
{
    const CodecEntry *entry = e.codecs.Find(c.cCodecName);
    if (entry == nullptr) {
        return ZEV_ERR_NOT_SUPPORTED;
    }
    // A change of FEC alone goes to the running coder: the send stream runs on unbroken.
    if (!anew && ch.encoder && SameCoder(ch.stSendCodec, c) &&
        ch.stSendMode.iVadFlag == mode.iVadFlag && ch.stSendMode.iHpfFlag == mode.iHpfFlag &&
        ch.encoder->ApplyFec(SettingsOf(c, mode.iVadFlag, ch.iAmrEncFormat)) == ZEV_OK) {
        ch.stSendCodec = c;
        return ZEV_OK;
    }
    std::unique_ptr<Encoder> enc;
    int32_t rc = Encoder::Create(*entry, SettingsOf(c, mode.iVadFlag, ch.iAmrEncFormat), &enc);
    if (rc != ZEV_OK) {
        return rc;
    }
    ch.encoder = std::move(enc);
    ch.stSendCodec = c;
    ch.stSendMode = mode;
    ch.bHaveSendCodec = true;
    ch.sendFifo.clear();
    ch.micResampler.Reset();
    ch.uiSendClock = RtpClock(entry->name.c_str(), ch.encoder->SampleRate(), ch.iTsFormat);
    return ZEV_OK;
}

int32_t BuildDecoder(Engine &e, Channel &ch, const _ZEV_CODEC_PARAMS_STRU &c, bool anew = false)
{
    const CodecEntry *entry = e.codecs.Find(c.cCodecName);
    if (entry == nullptr) {
        return ZEV_ERR_NOT_SUPPORTED;
    }
    // As for the encoder: the jitter buffer and playout keep what they hold. The host named the
    // codec again all the same (a re-INVITE, a far end that moved): the far end may send from a
    // new SSRC or start a new sequence at once (below; RecvStream::bRenamed).
    if (!anew && ch.decoder && SameCoder(ch.stRecvCodec, c) &&
        ch.decoder->ApplyFec(SettingsOf(c, 0, ch.iAmrDecFormat)) == ZEV_OK) {
        ch.stRecvCodec = c;
        ch.recv.bValid = false;
        ch.recv.bRenamed = ch.recv.bSeqInit;
        return ZEV_OK;
    }
    std::unique_ptr<Decoder> dec;
    int32_t rc = Decoder::Create(*entry, SettingsOf(c, 0, ch.iAmrDecFormat), &dec);
    if (rc != ZEV_OK) {
        return rc;
    }
    ch.decoder = std::move(dec);
    ch.stRecvCodec = c;
    ch.bHaveRecvCodec = true;
    ch.uiRecvClock = RtpClock(entry->name.c_str(), ch.decoder->SampleRate(), ch.iTsFormat);
    ch.iLastForeignPt = -1;
    // A new codec is a renegotiation (a re-INVITE, a far end that moved), after which the far
    // end may send from a new SSRC at once: the next source with a run takes the stream over
    // without waiting for the old one to go quiet. Only the host sets a codec, so forged
    // packets cannot open this.
    ch.recv.bValid = false;
    RestartPlayout(e, ch, true);
    ch.spkResampler.Reset();
    return ZEV_OK;
}

// A channel going with a send transport leaves what its call had for the channel that carries
// it on (Handover).
void LeaveHandover(Engine &e, Channel &ch)
{
    if (ch.pfnSend == nullptr || (!ch.bHaveSendCodec && !ch.bHaveRecvCodec)) {
        return;
    }
    if (e.handovers.size() == kMostHandovers) {
        e.handovers.erase(e.handovers.begin());
    }
    Handover h;
    h.pfnSend = ch.pfnSend;
    h.bHaveSendCodec = ch.bHaveSendCodec;
    h.stSendCodec = ch.stSendCodec;
    h.bHaveRecvCodec = ch.bHaveRecvCodec;
    h.stRecvCodec = ch.stRecvCodec;
    h.ulAtUs = NowUs(e);
    h.srtp = ch.srtpSend.Surrender(h.ulAtUs);
    h.uiSsrc = ch.uiSsrc;
    h.usSeq = ch.usSeq;
    h.uiTimestamp = ch.uiTimestamp;
    h.uiSendClock = ch.uiSendClock;
    h.cname = ch.cname;
    h.uiHeardSsrc = ch.recv.bActive ? ch.recv.uiSsrc : 0;
    if (ch.bPlaying) {
        LayPlayoutAside(e, ch);
    }
    // The playout as it was before it stopped: what it learned of the path.
    h.playout = ch.playCarry.bHave ? ch.playCarry.playout : ch.playout;
    h.carry = std::move(ch.playCarry);
    e.handovers.push_back(std::move(h));
}

bool SameCodecs(bool bHaveA, const _ZEV_CODEC_PARAMS_STRU &a, bool bHaveB,
                const _ZEV_CODEC_PARAMS_STRU &b)
{
    return bHaveA == bHaveB && (!bHaveA || SameCoder(a, b));
}

// A channel that starts, before it sent or heard anything, with the send transport and the codecs
// of a call whose channel went within kHandoverUs carries that call on.
void TakeHandover(Engine &e, Channel &ch)
{
    if (ch.bHandoverLooked) {
        return;
    }
    ch.bHandoverLooked = true;
    const uint64_t now = NowUs(e);
    ExpireHandovers(e);
    auto &list = e.handovers;
    if (ch.stats.uiPacketsSent != 0 || ch.recv.bActive) {
        return;
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->pfnSend != ch.pfnSend ||
            !SameCodecs(it->bHaveSendCodec, it->stSendCodec, ch.bHaveSendCodec, ch.stSendCodec) ||
            !SameCodecs(it->bHaveRecvCodec, it->stRecvCodec, ch.bHaveRecvCodec, ch.stRecvCodec)) {
            continue;
        }
        Handover &h = *it;
        if (ch.srtpSend.TakeOver(std::move(h.srtp))) {
            ch.uiSsrc = h.uiSsrc;
            ch.cname = h.cname;
            ch.usSeq = h.usSeq;
            // Its timestamps ran on with the time between, as a sender's clock does.
            ch.uiTimestamp =
                h.uiTimestamp + static_cast<uint32_t>((now - h.ulAtUs) * h.uiSendClock / 1000000);
        }
        if (h.uiHeardSsrc != 0) {
            const uint64_t tapped = ch.playout.ulTapped;
            ch.playout = h.playout;
            // A path that needed no more than the least delay: the sender's first packet plays
            // at once instead of waiting that delay again after the restart's silence (the
            // playout benchmark's "moves" rows). A path with jitter waits its target as before.
            // Over a path whose jitter the least delay of an unknown path covers (a calm one
            // too), what the deleted channel's playout still held plays first and the sender's
            // stream goes on on its time base (what its arrivals showed of the path stays, until
            // its first packet here tells whether it is that sender's): the sender is heard on
            // over the move without a gap, at the delay it had (when the channel is made again
            // at once: later, that audio is stale).
            const uint32_t target = TargetDelayMs(ch);
            const bool carry = target <= kDefaultDelayMs && h.carry.bHave &&
                               PresentUs(e) - h.carry.ulAtUs <= kCarryUs;
            ch.playout.bStreamGoesOn = carry;
            RestartPlayout(e, ch, true);
            ch.playout.ulTapped = tapped;
            ch.playout.bGoOn = TargetDelayMs(ch) <= kDefaultDelayMs;
            ch.uiHandoverSsrc = h.uiHeardSsrc;
            if (carry) {
                TakePlayoutCarry(e, ch, std::move(h.carry));
            }
        }
        TapEvent(e, ch, "carries_on", "\"ssrc\":" + std::to_string(ch.uiSsrc));
        list.erase(std::next(it).base());
        return;
    }
}

}  // namespace

void ExpireHandovers(Engine &e)
{
    const uint64_t now = NowUs(e);
    auto &list = e.handovers;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Handover &h) { return now - h.ulAtUs > kHandoverUs; }),
               list.end());
    for (auto &kv : e.channels) {
        kv.second->srtpSend.Expire(now, kHandoverUs);
    }
}

void KeepKeystreamNew(Engine &e, Channel &ch)
{
    if (!ch.srtpSend.NeedsNewStream()) {
        return;
    }
    const uint32_t old = ch.uiSsrc;
    while (ch.uiSsrc == old) {
        ch.uiSsrc = Random32();
    }
    ch.srtpSend.NewStream();
    TapEvent(e, ch, "new_stream", "\"ssrc\":" + std::to_string(ch.uiSsrc));
}

}  // namespace zev

using namespace zev;

extern "C" {

int32_t ZEV_CreateChannel(int32_t *piChannel)
{
    ZEV_SIM_CHECK("ZEV_CreateChannel");
    if (piChannel == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (!e.bInitialised) {
        return Fail(ZEV_ERR_NOT_INIT);
    }
    int32_t id = 0;
    while (id < kMaxChannels && e.channels.count(id) != 0) {
        ++id;
    }
    if (id == kMaxChannels) {
        return Fail(ZEV_ERR_NO_RESOURCE);
    }
    auto ch = std::make_unique<Channel>();
    ch->id = id;
    ch->uiSsrc = Random32();
    ch->usSeq = static_cast<uint16_t>(Random32());
    ch->uiTimestamp = Random32();
    char cname[48];
    std::snprintf(cname, sizeof(cname), "zev-audio-%08x@localhost", ch->uiSsrc);
    ch->cname = cname;
    Channel &made = *ch;
    e.channels[id] = std::move(ch);
    TapEvent(e, made, "create");
    *piChannel = id;
    return Ok();
}

int32_t ZEV_DeleteChannel(int32_t iChannel)
{
    TapFiles taps;
    const int32_t ret =
        ChannelCall("ZEV_DeleteChannel", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
            TapEvent(e, ch, "delete");
            LeaveHandover(e, ch);
            taps = std::move(ch.taps);
            e.channels.erase(iChannel);
            return ZEV_OK;
        });
    // Outside the lock: the channel's taps are whole when its deletion returns, unless their
    // storage does not answer within the bound (then they are finished whenever it does).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFileWaitMs);
    DeviceFile::Finish(std::move(taps.encoderIn), until);
    DeviceFile::Finish(std::move(taps.decoderOut), until);
    DeviceFile::Finish(std::move(taps.played), until);
    DeviceFile::Finish(std::move(taps.events), until);
    return ret;
}

int32_t ZEV_SetSendTransport(int32_t iChannel, ZEV_PFN_SEND_TRANSPORT pfnSend, void *pContext)
{
    return ChannelCall("ZEV_SetSendTransport", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        ch.pfnSend = pfnSend;
        ch.pSendContext = pContext;
        return ZEV_OK;
    });
}

int32_t ZEV_EnableRTCP(int32_t iChannel, int32_t iEnable)
{
    return ChannelCall("ZEV_EnableRTCP", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        ch.bRtcp = iEnable != 0;
        ch.ulNextRtcpUs = 0;
        return ZEV_OK;
    });
}

int32_t ZEV_StartListen(int32_t iChannel)
{
    return ChannelCall("ZEV_StartListen", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (!ch.bListening) {
            TakeHandover(e, ch);
            ch.bListening = true;
            TapEvent(e, ch, "start_listen");
        }
        return ZEV_OK;
    });
}

int32_t ZEV_StopListen(int32_t iChannel)
{
    return ChannelCall("ZEV_StopListen", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (ch.bListening) {
            ch.bListening = false;
            TapEvent(e, ch, "stop_listen");
        }
        return ZEV_OK;
    });
}

int32_t ZEV_StartPlayout(int32_t iChannel)
{
    return ChannelCall("ZEV_StartPlayout", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (!ch.bHaveRecvCodec) {
            return ZEV_ERR_STATE;
        }
        if (!ch.bPlaying) {
            ch.bPlaying = true;
            ch.playCarry = {};
            TapEvent(e, ch, "start_playout");
        }
        return ZEV_OK;
    });
}

int32_t ZEV_StopPlayout(int32_t iChannel)
{
    return ChannelCall("ZEV_StopPlayout", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (ch.bPlaying) {
            ch.bPlaying = false;
            LayPlayoutAside(e, ch);  // for a channel that carries the call on
            RestartPlayout(e, ch, true);
            TapEvent(e, ch, "stop_playout");
        }
        return ZEV_OK;
    });
}

int32_t ZEV_StartSend(int32_t iChannel)
{
    return ChannelCall("ZEV_StartSend", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (!ch.bHaveSendCodec) {
            return ZEV_ERR_STATE;
        }
        if (!ch.bSending) {
            TakeHandover(e, ch);
            ch.bSending = true;
            ch.bMarkerNext = true;
            ch.sendFifo.clear();
            TapEvent(e, ch, "start_send");
        }
        return ZEV_OK;
    });
}

int32_t ZEV_StopSend(int32_t iChannel)
{
    return ChannelCall("ZEV_StopSend", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (ch.bSending) {
            ch.bSending = false;
            ch.sendFifo.clear();
            TapEvent(e, ch, "stop_send");
        }
        return ZEV_OK;
    });
}

int32_t ZEV_SetJitterBufParams(int32_t iChannel, int32_t iMode,
                               const _ZEV_JITTER_BUF_PARAMS_STRU *pstParams)
{
    if (iMode != 0 && iMode != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    if (iMode == 1 && pstParams == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_SetJitterBufParams", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        ch.iJitterMode = iMode;
        ch.stJitter = pstParams != nullptr ? *pstParams : _ZEV_JITTER_BUF_PARAMS_STRU{};
        return ZEV_OK;
    });
}

int32_t ZEV_SetSendCodec(int32_t iChannel, const _ZEV_CODEC_PARAMS_STRU *pstCodec,
                         const _ZEV_ENCODE_MODE_STRU *pstMode)
{
    if (pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    int32_t rc = CheckCodecRecord(*pstCodec);
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    return ChannelCall("ZEV_SetSendCodec", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        _ZEV_ENCODE_MODE_STRU mode = pstMode != nullptr ? *pstMode : _ZEV_ENCODE_MODE_STRU{};
        rc = BuildEncoder(e, ch, *pstCodec, mode);
        if (rc != ZEV_OK) {
            return rc;
        }
        TapEvent(e, ch, "send_codec",
                 std::string("\"codec\":\"") + pstCodec->cCodecName +
                     "\",\"pt\":" + std::to_string(pstCodec->iPayloadType));
        return ZEV_OK;
    });
}

int32_t ZEV_SetRecvPayloadType(int32_t iChannel, const _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    if (pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    int32_t rc = CheckCodecRecord(*pstCodec);
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    return ChannelCall("ZEV_SetRecvPayloadType", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        rc = BuildDecoder(e, ch, *pstCodec);
        if (rc != ZEV_OK) {
            return rc;
        }
        TapEvent(e, ch, "payload_type",
                 std::string("\"codec\":\"") + pstCodec->cCodecName +
                     "\",\"pt\":" + std::to_string(pstCodec->iPayloadType));
        return ZEV_OK;
    });
}

int32_t ZEV_GetRecvCodec(int32_t iChannel, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    if (pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_GetRecvCodec", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        if (!ch.bHaveRecvCodec) {
            return ZEV_ERR_STATE;
        }
        *pstCodec = ch.stRecvCodec;
        return ZEV_OK;
    });
}

int32_t ZEV_SetDTMFPayloadType(int32_t iChannel, int32_t iPayloadType)
{
    if (iPayloadType < -1 || iPayloadType > 127) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    return ChannelCall("ZEV_SetDTMFPayloadType", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        ch.iDtmfPt = iPayloadType;
        return ZEV_OK;
    });
}

int32_t ZEV_SetRedundancyPT(int32_t iChannel, int32_t iPayloadType)
{
    if (iPayloadType < 0 || iPayloadType > 127) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    return ChannelCall("ZEV_SetRedundancyPT", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        ch.iRedPt = iPayloadType;
        return ZEV_OK;
    });
}

int32_t ZEV_GetNetATEParams(int32_t iChannel, _ZEV_NETATE_PARAMS_STRU *pstParams)
{
    if (pstParams == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_GetNetATEParams", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        *pstParams = ch.stNetAte;
        return ZEV_OK;
    });
}

int32_t ZEV_SetNetATEParams(int32_t iChannel, const _ZEV_NETATE_PARAMS_STRU *pstParams)
{
    if (pstParams == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_SetNetATEParams", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        ch.stNetAte = *pstParams;
        return ZEV_OK;
    });
}

int32_t ZEV_SetRTPTimeStampFormat(int32_t iChannel, int32_t iFormat)
{
    if (iFormat != 0 && iFormat != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    return ChannelCall(
        "ZEV_SetRTPTimeStampFormat", iChannel, [&](Engine &, Channel &ch) -> int32_t {
            ch.iTsFormat = iFormat;
            if (ch.encoder) {
                ch.uiSendClock =
                    RtpClock(ch.stSendCodec.cCodecName, ch.encoder->SampleRate(), iFormat);
            }
            if (ch.decoder) {
                ch.uiRecvClock =
                    RtpClock(ch.stRecvCodec.cCodecName, ch.decoder->SampleRate(), iFormat);
            }
            return ZEV_OK;
        });
}

int32_t ZEV_SetAMR_enc_format(int32_t iChannel, int32_t iFormat)
{
    if (iFormat != 0 && iFormat != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    return ChannelCall("ZEV_SetAMR_enc_format", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        const bool changed = ch.iAmrEncFormat != iFormat;
        ch.iAmrEncFormat = iFormat;
        if (ch.bHaveSendCodec && changed) {
            // The plug-in takes its payload format at initialisation: set the coder up again.
            _ZEV_CODEC_PARAMS_STRU c = ch.stSendCodec;
            _ZEV_ENCODE_MODE_STRU m = ch.stSendMode;
            int32_t rc = BuildEncoder(e, ch, c, m, true);
            if (rc != ZEV_OK) {
                return rc;
            }
        }
        return ZEV_OK;
    });
}

int32_t ZEV_SetAMR_dec_format(int32_t iChannel, int32_t iFormat)
{
    if (iFormat != 0 && iFormat != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    return ChannelCall("ZEV_SetAMR_dec_format", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        const bool changed = ch.iAmrDecFormat != iFormat;
        ch.iAmrDecFormat = iFormat;
        if (ch.bHaveRecvCodec && changed) {
            _ZEV_CODEC_PARAMS_STRU c = ch.stRecvCodec;
            int32_t rc = BuildDecoder(e, ch, c, true);
            if (rc != ZEV_OK) {
                return rc;
            }
        }
        return ZEV_OK;
    });
}

int32_t ZEV_GetChannelStatistics(int32_t iChannel, _ZEV_CHANNEL_STATISTICS_STRU *pstStats)
{
    if (pstStats == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_GetChannelStatistics", iChannel,
                       [&](Engine &e, Channel &ch) -> int32_t {
                           FillStatistics(e, ch, pstStats);
                           return ZEV_OK;
                       });
}

int32_t ZEV_GetRemoteRtcpReports(int32_t iChannel, _ZEV_RTCP_REPORT_STRU *pstReport1,
                                 _ZEV_RTCP_REPORT_STRU *pstReport2,
                                 _ZEV_RTCP_REPORT_STRU *pstReport3)
{
    return ChannelCall(
        "ZEV_GetRemoteRtcpReports", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
            if (pstReport1 != nullptr) {
                *pstReport1 = ch.remote.bHaveBlock ? ch.remote.block : _ZEV_RTCP_REPORT_STRU{};
            }
            if (pstReport2 != nullptr) {
                *pstReport2 = _ZEV_RTCP_REPORT_STRU{};
                if (ch.remote.bHaveSr) {
                    *pstReport2 = ch.remote.sr;
                    pstReport2->uiDelaySinceLastSr =
                        static_cast<uint32_t>((NowUs(e) - ch.remote.ulLsrArrivalUs) / 1000);
                }
            }
            if (pstReport3 != nullptr) {
                *pstReport3 = ch.bHaveOurBlock ? ch.ourBlock : _ZEV_RTCP_REPORT_STRU{};
            }
            return ZEV_OK;
        });
}

int32_t ZEV_GetVQMResult(int32_t iChannel, float *pfMos)
{
    if (pfMos == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_GetVQMResult", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        *pfMos = ChannelMos(e, ch);
        return ZEV_OK;
    });
}
}  // extern "C"
