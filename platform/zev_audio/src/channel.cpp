// Channel functions: create and delete, transport, start and stop, codecs and stored settings,
// statistics and reports.
#include "channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine.h"
#include "stats.h"

namespace zev {
namespace {

uint32_t Random32()
{
    static std::mt19937 gen{std::random_device{}()};
    return static_cast<uint32_t>(gen());
}

// Takes the lock and finds the channel, or fails with the reason.
class ChannelCall {
public:
    explicit ChannelCall(int32_t iChannel) : e_(E()), lock_(e_.mu)
    {
        if (!e_.bInitialised) {
            rc_ = ZEV_ERR_NOT_INIT;
            return;
        }
        ch_ = FindChannel(e_, iChannel);
        if (ch_ == nullptr) {
            rc_ = ZEV_ERR_BAD_CHANNEL;
        }
    }
    bool Failed() const { return rc_ != ZEV_OK; }
    int32_t Code() const { return rc_; }
    Engine &engine() { return e_; }
    Channel &ch() { return *ch_; }

private:
    Engine &e_;
    std::lock_guard<std::mutex> lock_;
    Channel *ch_ = nullptr;
    int32_t rc_ = ZEV_OK;
};

#define ZEV_CHANNEL_CALL(call, name, iChannel) \
    ZEV_SIM_CHECK(name);                       \
    ChannelCall call(iChannel);                \
    if (call.Failed()) {                       \
        return Fail(call.Code());              \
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

int32_t BuildEncoder(Engine &e, Channel &ch, const _ZEV_CODEC_PARAMS_STRU &c,
                     const _ZEV_ENCODE_MODE_STRU &mode)
{
    const CodecEntry *entry = e.codecs.Find(c.cCodecName);
    if (entry == nullptr) {
        return ZEV_ERR_NOT_SUPPORTED;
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

int32_t BuildDecoder(Engine &e, Channel &ch, const _ZEV_CODEC_PARAMS_STRU &c)
{
    const CodecEntry *entry = e.codecs.Find(c.cCodecName);
    if (entry == nullptr) {
        return ZEV_ERR_NOT_SUPPORTED;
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
    ch.jitter.Reset();
    ch.playFifo.clear();
    ch.spkResampler.Reset();
    ch.bBuffering = true;
    return ZEV_OK;
}

}  // namespace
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
    ZEV_CHANNEL_CALL(call, "ZEV_DeleteChannel", iChannel);
    Channel &ch = call.ch();
    TapEvent(call.engine(), ch, "delete");
    call.engine().channels.erase(iChannel);
    return Ok();
}

int32_t ZEV_SetSendTransport(int32_t iChannel, ZEV_PFN_SEND_TRANSPORT pfnSend, void *pContext)
{
    ZEV_CHANNEL_CALL(call, "ZEV_SetSendTransport", iChannel);
    call.ch().pfnSend = pfnSend;
    call.ch().pSendContext = pContext;
    return Ok();
}

int32_t ZEV_EnableRTCP(int32_t iChannel, int32_t iEnable)
{
    ZEV_CHANNEL_CALL(call, "ZEV_EnableRTCP", iChannel);
    call.ch().bRtcp = iEnable != 0;
    call.ch().ulNextRtcpUs = 0;
    return Ok();
}

int32_t ZEV_StartListen(int32_t iChannel)
{
    ZEV_CHANNEL_CALL(call, "ZEV_StartListen", iChannel);
    if (!call.ch().bListening) {
        call.ch().bListening = true;
        TapEvent(call.engine(), call.ch(), "start_listen");
    }
    return Ok();
}

int32_t ZEV_StopListen(int32_t iChannel)
{
    ZEV_CHANNEL_CALL(call, "ZEV_StopListen", iChannel);
    if (call.ch().bListening) {
        call.ch().bListening = false;
        TapEvent(call.engine(), call.ch(), "stop_listen");
    }
    return Ok();
}

int32_t ZEV_StartPlayout(int32_t iChannel)
{
    ZEV_CHANNEL_CALL(call, "ZEV_StartPlayout", iChannel);
    Channel &ch = call.ch();
    if (!ch.bHaveRecvCodec) {
        return Fail(ZEV_ERR_STATE);
    }
    if (!ch.bPlaying) {
        ch.bPlaying = true;
        ch.bBuffering = true;
        TapEvent(call.engine(), ch, "start_playout");
    }
    return Ok();
}

int32_t ZEV_StopPlayout(int32_t iChannel)
{
    ZEV_CHANNEL_CALL(call, "ZEV_StopPlayout", iChannel);
    Channel &ch = call.ch();
    if (ch.bPlaying) {
        ch.bPlaying = false;
        ch.playFifo.clear();
        ch.bBuffering = true;
        TapEvent(call.engine(), ch, "stop_playout");
    }
    return Ok();
}

int32_t ZEV_StartSend(int32_t iChannel)
{
    ZEV_CHANNEL_CALL(call, "ZEV_StartSend", iChannel);
    Channel &ch = call.ch();
    if (!ch.bHaveSendCodec) {
        return Fail(ZEV_ERR_STATE);
    }
    if (!ch.bSending) {
        ch.bSending = true;
        ch.bMarkerNext = true;
        ch.sendFifo.clear();
        TapEvent(call.engine(), ch, "start_send");
    }
    return Ok();
}

int32_t ZEV_StopSend(int32_t iChannel)
{
    ZEV_CHANNEL_CALL(call, "ZEV_StopSend", iChannel);
    Channel &ch = call.ch();
    if (ch.bSending) {
        ch.bSending = false;
        ch.sendFifo.clear();
        TapEvent(call.engine(), ch, "stop_send");
    }
    return Ok();
}

int32_t ZEV_SetJitterBufParams(int32_t iChannel, int32_t iMode,
                               const _ZEV_JITTER_BUF_PARAMS_STRU *pstParams)
{
    ZEV_SIM_CHECK("ZEV_SetJitterBufParams");
    if (iMode != 0 && iMode != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    if (iMode == 1 && pstParams == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    call.ch().iJitterMode = iMode;
    call.ch().stJitter = pstParams != nullptr ? *pstParams : _ZEV_JITTER_BUF_PARAMS_STRU{};
    return Ok();
}

int32_t ZEV_SetSendCodec(int32_t iChannel, const _ZEV_CODEC_PARAMS_STRU *pstCodec,
                         const _ZEV_ENCODE_MODE_STRU *pstMode)
{
    ZEV_SIM_CHECK("ZEV_SetSendCodec");
    if (pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    int32_t rc = CheckCodecRecord(*pstCodec);
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    _ZEV_ENCODE_MODE_STRU mode = pstMode != nullptr ? *pstMode : _ZEV_ENCODE_MODE_STRU{};
    rc = BuildEncoder(call.engine(), call.ch(), *pstCodec, mode);
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    TapEvent(call.engine(), call.ch(), "send_codec",
             std::string("\"codec\":\"") + pstCodec->cCodecName +
                 "\",\"pt\":" + std::to_string(pstCodec->iPayloadType));
    return Ok();
}

int32_t ZEV_SetRecvPayloadType(int32_t iChannel, const _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    ZEV_SIM_CHECK("ZEV_SetRecvPayloadType");
    if (pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    int32_t rc = CheckCodecRecord(*pstCodec);
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    rc = BuildDecoder(call.engine(), call.ch(), *pstCodec);
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    TapEvent(call.engine(), call.ch(), "payload_type",
             std::string("\"codec\":\"") + pstCodec->cCodecName +
                 "\",\"pt\":" + std::to_string(pstCodec->iPayloadType));
    return Ok();
}

int32_t ZEV_GetRecvCodec(int32_t iChannel, _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    ZEV_SIM_CHECK("ZEV_GetRecvCodec");
    if (pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    if (!call.ch().bHaveRecvCodec) {
        return Fail(ZEV_ERR_STATE);
    }
    *pstCodec = call.ch().stRecvCodec;
    return Ok();
}

int32_t ZEV_SetDTMFPayloadType(int32_t iChannel, int32_t iPayloadType)
{
    ZEV_SIM_CHECK("ZEV_SetDTMFPayloadType");
    if (iPayloadType < 0 || iPayloadType > 127) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    call.ch().iDtmfPt = iPayloadType;
    return Ok();
}

int32_t ZEV_SetRedundancyPT(int32_t iChannel, int32_t iPayloadType)
{
    ZEV_SIM_CHECK("ZEV_SetRedundancyPT");
    if (iPayloadType < 0 || iPayloadType > 127) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    call.ch().iRedPt = iPayloadType;
    return Ok();
}

int32_t ZEV_GetNetATEParams(int32_t iChannel, _ZEV_NETATE_PARAMS_STRU *pstParams)
{
    ZEV_SIM_CHECK("ZEV_GetNetATEParams");
    if (pstParams == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    *pstParams = call.ch().stNetAte;
    return Ok();
}

int32_t ZEV_SetNetATEParams(int32_t iChannel, const _ZEV_NETATE_PARAMS_STRU *pstParams)
{
    ZEV_SIM_CHECK("ZEV_SetNetATEParams");
    if (pstParams == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    call.ch().stNetAte = *pstParams;
    return Ok();
}

int32_t ZEV_SetRTPTimeStampFormat(int32_t iChannel, int32_t iFormat)
{
    ZEV_SIM_CHECK("ZEV_SetRTPTimeStampFormat");
    if (iFormat != 0 && iFormat != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    Channel &ch = call.ch();
    ch.iTsFormat = iFormat;
    if (ch.encoder) {
        ch.uiSendClock = RtpClock(ch.stSendCodec.cCodecName, ch.encoder->SampleRate(), iFormat);
    }
    if (ch.decoder) {
        ch.uiRecvClock = RtpClock(ch.stRecvCodec.cCodecName, ch.decoder->SampleRate(), iFormat);
    }
    return Ok();
}

int32_t ZEV_SetAMR_enc_format(int32_t iChannel, int32_t iFormat)
{
    ZEV_SIM_CHECK("ZEV_SetAMR_enc_format");
    if (iFormat != 0 && iFormat != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    Channel &ch = call.ch();
    ch.iAmrEncFormat = iFormat;
    if (ch.bHaveSendCodec) {
        // The plug-in takes its payload format at initialisation: set the coder up again.
        _ZEV_CODEC_PARAMS_STRU c = ch.stSendCodec;
        _ZEV_ENCODE_MODE_STRU m = ch.stSendMode;
        int32_t rc = BuildEncoder(call.engine(), ch, c, m);
        if (rc != ZEV_OK) {
            return Fail(rc);
        }
    }
    return Ok();
}

int32_t ZEV_SetAMR_dec_format(int32_t iChannel, int32_t iFormat)
{
    ZEV_SIM_CHECK("ZEV_SetAMR_dec_format");
    if (iFormat != 0 && iFormat != 1) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    Channel &ch = call.ch();
    ch.iAmrDecFormat = iFormat;
    if (ch.bHaveRecvCodec) {
        _ZEV_CODEC_PARAMS_STRU c = ch.stRecvCodec;
        int32_t rc = BuildDecoder(call.engine(), ch, c);
        if (rc != ZEV_OK) {
            return Fail(rc);
        }
    }
    return Ok();
}

int32_t ZEV_GetChannelStatistics(int32_t iChannel, _ZEV_CHANNEL_STATISTICS_STRU *pstStats)
{
    ZEV_SIM_CHECK("ZEV_GetChannelStatistics");
    if (pstStats == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    FillStatistics(call.engine(), call.ch(), pstStats);
    return Ok();
}

int32_t ZEV_GetRemoteRtcpReports(int32_t iChannel, _ZEV_RTCP_REPORT_STRU *pstReport1,
                                 _ZEV_RTCP_REPORT_STRU *pstReport2,
                                 _ZEV_RTCP_REPORT_STRU *pstReport3)
{
    ZEV_CHANNEL_CALL(call, "ZEV_GetRemoteRtcpReports", iChannel);
    Channel &ch = call.ch();
    if (pstReport1 != nullptr) {
        *pstReport1 = ch.remote.bHaveBlock ? ch.remote.block : _ZEV_RTCP_REPORT_STRU{};
    }
    if (pstReport2 != nullptr) {
        *pstReport2 = _ZEV_RTCP_REPORT_STRU{};
        if (ch.remote.bHaveSr) {
            *pstReport2 = ch.remote.sr;
            pstReport2->uiDelaySinceLastSr =
                static_cast<uint32_t>((NowUs(call.engine()) - ch.remote.ulLsrArrivalUs) / 1000);
        }
    }
    if (pstReport3 != nullptr) {
        *pstReport3 = ch.bHaveOurBlock ? ch.ourBlock : _ZEV_RTCP_REPORT_STRU{};
    }
    return Ok();
}

int32_t ZEV_GetVQMResult(int32_t iChannel, float *pfMos)
{
    ZEV_SIM_CHECK("ZEV_GetVQMResult");
    if (pfMos == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    ChannelCall call(iChannel);
    if (call.Failed()) {
        return Fail(call.Code());
    }
    *pfMos = ChannelMos(call.engine(), call.ch());
    return Ok();
}

}  // extern "C"
