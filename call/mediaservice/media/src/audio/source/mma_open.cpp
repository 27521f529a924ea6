// Channel open: the open parameters copied into the instance, the engine channel with its
// volume, voice processing, transport, codecs and redundancy, and the channel's threads.

#include <string.h>

#include <atomic>

#include "mma_channel.h"
#include "mma_codec.h"
#include "mma_error_ring.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "mma_text.h"
#include "rtc_media_socket.h"
#include "zev_codec_rate.h"

namespace {

// 1 while the open hands the redundancy payload type of an automatic redundancy to the engine.
std::atomic<uint32_t> g_bIsToUseRedPtValue{0};

constexpr int32_t kEng = -1;  // the engine's value stays

// Adaptation defaults by send sample rate: words 1 to 9 (word 6 always the engine's).
struct AdaptationRow {
    uint32_t uiSampleRate;
    int32_t aiWord[10];
};
constexpr AdaptationRow kAdaptationRows[] = {
    {16000, {kEng, 30000, 10000, 120000, kEng, kEng, kEng, 10, kEng, kEng}},
    {24000, {kEng, 31000, 22000, 160000, 1440, 480, kEng, 10, 950, 40}},
    {48000, {kEng, 64000, 32000, 280000, 2880, 960, kEng, 10, 950, 40}},
};

// The link table: words 1 to 3 of the adaptation record at 16 kHz and the Opus bit rate.
struct LinkRow {
    uint32_t uiLinkType;
    int32_t iMaxCodec;
    int32_t iMinCodec;
    int32_t iMaxIp;
    int32_t iOpusRate;
};
constexpr LinkRow kLinkRows[] = {
    {1, 30000, 10000, 120000, 30000},
    {2, 30000, 10000, 100000, 30000},
    {4, 10000, 7000, 25000, 10000},
    {5, 10000, 7000, 25000, 10000},
};

const LinkRow *LinkRowOf(uint32_t uiLinkType)
{
    for (const LinkRow &row : kLinkRows) {
        if (row.uiLinkType == uiLinkType) {
            return &row;
        }
    }
    return nullptr;
}

bool SideSelected(unsigned long ulSwitch, unsigned long ulSide)
{
    return (ulSwitch & ulSide) == ulSide;
}

// The name of a codec record, terminated.
void NameOf(const tagMMACODEC &codec, char (&out)[33])
{
    MMACopyText(out, codec.acCodecName, sizeof(codec.acCodecName));
}

void CopyAacLd(MmaAacLdBlock *pstOut, const tagMMACODEC &codec)
{
    pstOut->bFormatType = codec.bFormatType;
    pstOut->bMuxConfigPresent = codec.bMuxConfigPresent;
    memcpy(pstOut->aucStreamMuxConfig, codec.aucStreamMuxConfig, sizeof(codec.aucStreamMuxConfig));
    pstOut->ulStreamMuxConfig = codec.ulStreamMuxConfig;
    memcpy(pstOut->aucConfig2, codec.aucConfig2, sizeof(codec.aucConfig2));
    pstOut->ulConfig2 = codec.ulConfig2;
}

// The open's sample rate field (kHz) of an audio preview: Opus runs at 16, 24 or 48 kHz, the
// other codecs at their engine rate.
uint32_t PreviewSampleRate(const char *pszName, uint32_t uiRate)
{
    if (strcmp(pszName, "opus") == 0) {
        if (uiRate == 24 || uiRate == 24000) {
            return 24;
        }
        if (uiRate == 48 || uiRate == 48000) {
            return 48;
        }
        return 16;
    }
    return GetSampleRate(pszName) / 1000;
}

void CopySend(tagMMAINSTANCE *pstMma, const tagMMACODEC &codec, int32_t iEncNo, int32_t iVad)
{
    char name[33];
    NameOf(codec, name);
    pstMma->iEncNo.store(iEncNo);
    pstMma->uiEncPayloadType = codec.uiPayloadType & 0xFFu;
    pstMma->ui2833Pt = static_cast<int32_t>(codec.ui2833Pt);
    pstMma->uiEncPacketTime = codec.uiPacketTime;
    pstMma->iEncBitRate = static_cast<int32_t>(ZevBandwidthBitRate(codec.uiBandWidth));
    pstMma->uiEncChannels = codec.uiCodecParam;
    pstMma->uiEncCbr = codec.enBrMode;
    pstMma->uiEncLastParam = codec.bIsPositiveSeq;
    pstMma->iVadFlag = pstMma->uiEncPayloadType == 18 ? iVad : static_cast<int32_t>(codec.bVad);
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        pstMma->uiEncSampleRate = codec.uiSampleRate * 1000u;
        MMACopyText(pstMma->szEncCodecName, name, sizeof(name));
    }
    if (iEncNo == kMmaCodecAacLd) {
        CopyAacLd(&pstMma->stEncAacLd, codec);
    }
}

void CopyRecv(tagMMAINSTANCE *pstMma, const tagMMACODEC &codec, int32_t iDecNo, int32_t iVad)
{
    char name[33];
    NameOf(codec, name);
    pstMma->iDecNo = iDecNo;
    pstMma->uiDecPayloadType = codec.uiPayloadType & 0xFFu;
    pstMma->uiDec2833Pt = static_cast<int32_t>(codec.ui2833Pt);
    pstMma->uiDecPacketTime = codec.uiPacketTime;
    pstMma->iDecBitRate.store(static_cast<int32_t>(ZevBandwidthBitRate(codec.uiBandWidth)));
    pstMma->uiDecChannels = codec.uiCodecParam;
    pstMma->uiDecCbr = codec.enBrMode;
    pstMma->uiDecLastParam = codec.bIsPositiveSeq;
    pstMma->iDecVadFlag = pstMma->uiDecPayloadType == 18 ? iVad : static_cast<int32_t>(codec.bVad);
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        pstMma->uiDecSampleRate = codec.uiSampleRate * 1000u;
        MMACopyText(pstMma->szDecCodecName, name, sizeof(name));
    }
    if (iDecNo == kMmaCodecAacLd) {
        CopyAacLd(&pstMma->stDecAacLd, codec);
    }
}

void CopyRest(tagMMAINSTANCE *pstMma, const tagMMAOPENPARAMS &p)
{
    pstMma->uiDeviceOption.store(p.stDevice.uiOption);
    pstMma->uiInDeviceId = p.stDevice.uiInDeviceId;
    pstMma->uiOutDeviceId = p.stDevice.uiOutDeviceId;
    pstMma->uiDeviceParam = static_cast<uint32_t>(p.stTrans.iQos);
    pstMma->bSendMki = 0;
    pstMma->bRecvMki = 0;
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        MMACopyText(pstMma->szLocalIp, p.stTrans.acLocalIp, sizeof(p.stTrans.acLocalIp));
        MMACopyText(pstMma->szRemoteIp, p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp));
        MMACopyText(pstMma->szThirdIp, p.stTrans.acExtIp, sizeof(p.stTrans.acExtIp));
        pstMma->usLocalPort = p.stTrans.usLocalPort;
        pstMma->usRemoteRtpPort = p.stTrans.usRemotePort;
        pstMma->usRemoteRtcpPort = p.stTrans.usRemoteRtcpPort;
        pstMma->usThirdPort = p.stTrans.usExtPort;
        pstMma->uiNegoOption = p.stTrans.uiTransParam2;
    }
    pstMma->uiRemoteGen.fetch_add(1);
    pstMma->ulRtpSendCount.store(0);
    pstMma->ulRtcpSendCount.store(0);
    pstMma->ulRtpSendErrCount.store(0);
    pstMma->bNetAte = p.uiNetAteSwitch;
    pstMma->ucRedundancyPT = p.ucRedundancyPT;
    pstMma->uiRedundantLevel = p.uiRedundantLevel;
    pstMma->bPxtTunnel.store(p.uiTunnelA);
    pstMma->bKwtTunnel.store(p.uiTunnelB);
    pstMma->uiParamAte = p.uiRtpTimeStampFormat;
    pstMma->uiKeepAlivePeriod.store(p.uiKeepAlivePeriod);
    pstMma->iMaxCodecBitrate = p.iMaxCodecBitrate;
    pstMma->iMinCodecBitrate = p.iMinCodecBitrate;
    pstMma->iMaxIPBitrate = p.iMaxIPBitrate;
    pstMma->iMaxFramerate = p.iMaxFramerate;
    pstMma->iMinFramerate = p.iMinFramerate;
    pstMma->iRedDepth = p.iRedDepth;
    pstMma->iMaxRedDepth = p.iMaxRedDepth;
    pstMma->iEnableThreshold = p.iEnableThreshold;
    pstMma->iLongSolvePercent = p.iLongSolvePercent;
    pstMma->uiSsrcSendStart.store(p.uiSsrcSendStart);
    pstMma->uiSsrcSendEnd = p.uiSsrcSendEnd;
    MMA_LOG_INFO(
        "netate params: iEnableThreshold:%d, iLongSolvePercent:%d, iMaxCodecBitrate:%d, "
        "iMinCodecBitrate:%d, iMaxIPBitrate:%d, iMaxFramerate:%d, iMinFramerate:%d, "
        "iRedDepth:%d, iMaxRedDepth:%d, bNetAte:%u, redPt:%u, redLevel:%u, tunnel:%u/%u, "
        "keepalive:%u, ssrc:%u/%u",
        p.iEnableThreshold, p.iLongSolvePercent, p.iMaxCodecBitrate, p.iMinCodecBitrate,
        p.iMaxIPBitrate, p.iMaxFramerate, p.iMinFramerate, p.iRedDepth, p.iMaxRedDepth,
        p.uiNetAteSwitch, p.ucRedundancyPT, p.uiRedundantLevel, p.uiTunnelA, p.uiTunnelB,
        p.uiKeepAlivePeriod, p.uiSsrcSendStart, p.uiSsrcSendEnd);
}

// Records and logs an engine call's failure; true when it succeeded.
bool EngineOk(int32_t iResult, const char *pszName)
{
    if (iResult != 0) {
        MMACallZevInterfaceError(iResult, pszName);
        MMA_LOG_ERR("err>%s fail,%d!", pszName, static_cast<int>(iResult));
        return false;
    }
    return true;
}

void ApplyVoiceProcessing(uint32_t uiOption)
{
    uint32_t nrMode = (uiOption >> 8) & 0xFFu;
    if ((uiOption & 0x8u) == 0 || nrMode > 4) {
        nrMode = 0;
    }
    (void)EngineOk(ZEV_SetNRStatus(static_cast<int32_t>(nrMode)), "ZEV_SetNRStatus");
    (void)EngineOk(ZEV_SetECStatus((uiOption & 0x4u) != 0 ? 1 : 0), "ZEV_SetECStatus");
    if (ZEV_SetAGCStatus((uiOption & 0x40u) != 0 ? 1 : 0) != 0) {
        MMACallZevInterfaceError(ZEV_GetLastError(), "ZEV_SetAGCStatus");
        MMA_LOG_ERR("ZEV_SetAGCStatus error");
    }
}

// A codec record for the engine: its description of the named codec with the channel's payload
// type, rate and bit rate, one channel and complexity 0.
struct MmaCodecSetup {
    char name[32];
    uint32_t rate;
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
};

// False when the engine has no description of the codec (logged); the record is filled anyway.
bool FillCodecRecord(MmaCodecSetup *pstSetup, uint32_t uiPayloadType, int32_t iBitRate)
{
    _ZEV_CODEC_PARAMS_STRU &codec = pstSetup->codec;
    memset(&codec, 0, sizeof(codec));
    memset(&pstSetup->mode, 0, sizeof(pstSetup->mode));
    pstSetup->name[sizeof(pstSetup->name) - 1] = '\0';
    bool found = GetDefaultCodecInfo(pstSetup->name, &codec, &pstSetup->mode) == 0;
    if (!found) {
        MMA_LOG_ERR("err>GetDefaultCodecInfo[%s] Get Info failed!", pstSetup->name);
    }
    memset(codec.cCodecName, 0, sizeof(codec.cCodecName));
    memcpy(codec.cCodecName, pstSetup->name, strnlen(pstSetup->name, 30));
    codec.iPayloadType = static_cast<int32_t>(uiPayloadType);
    codec.iSampleFreq = static_cast<int32_t>(pstSetup->rate);
    codec.iChannels = 1;
    codec.iRate = iBitRate;
    codec.eComplexity = 0;
    return found;
}

}  // namespace

uint32_t MMAGetUseRedPtValue()
{
    return g_bIsToUseRedPtValue.load();
}

void MMASetUseRedPtValue(uint32_t uiValue)
{
    g_bIsToUseRedPtValue.store(uiValue);
}

int32_t MMALinkOpusRate(uint32_t uiLinkType)
{
    const LinkRow *row = LinkRowOf(uiLinkType);
    return row == nullptr ? 0 : row->iOpusRate;
}

void MMAAdaptationDefaults(uint32_t uiSampleRate, uint32_t uiLinkType, uint32_t uiPacketTime,
                           _ZEV_NETATE_PARAMS_STRU *pstParams)
{
    int32_t *words = &pstParams->iEnable;
    for (const AdaptationRow &row : kAdaptationRows) {
        if (row.uiSampleRate != uiSampleRate) {
            continue;
        }
        for (int i = 1; i < 10; ++i) {
            if (row.aiWord[i] != kEng) {
                words[i] = row.aiWord[i];
            }
        }
    }
    const LinkRow *link = LinkRowOf(uiLinkType);
    if (uiSampleRate == 16000 && link != nullptr) {
        pstParams->iMaxCodecBitrate = link->iMaxCodec;
        pstParams->iMinCodecBitrate = link->iMinCodec;
        pstParams->iMaxIPBitrate = link->iMaxIp;
        pstParams->iMinFramerate = static_cast<int32_t>(uiPacketTime * 16u);
    }
}

uint32_t MMARedundancyType(int32_t iEncNo, int32_t iNetAte, uint32_t bNetAte, uint8_t ucRedPt,
                           uint32_t uiParamAte)
{
    bool opus = iEncNo == kMmaCodecOpus;
    if (opus && (iNetAte == 1 || (iNetAte == 2 && bNetAte != 0))) {
        return kMmaRedAuto;
    }
    if (ucRedPt >= 96 && ucRedPt <= 127) {
        return kMmaRedFixed;
    }
    if (opus && iNetAte == 2 && uiParamAte == 0) {
        return kMmaRedAuto;
    }
    return kMmaRedNone;
}

void MMASetupRedundancy(tagMMAINSTANCE *pstMma)
{
    int32_t channel = pstMma->iChannel.load();
    uint32_t type = MMARedundancyType(pstMma->iEncNo.load(), MMAGetNetAte(), pstMma->bNetAte,
                                      pstMma->ucRedundancyPT, pstMma->uiParamAte);
    _ZEV_NETATE_PARAMS_STRU params;
    memset(&params, 0, sizeof(params));
    if (type == kMmaRedFixed) {
        MMA_LOG_INFO("enableRedundantPacket MMA_UNAUTO_REDUNDANT");
        if (EngineOk(ZEV_SetRedundancyPT(channel, pstMma->ucRedundancyPT), "ZEV_SetRedundancyPT")) {
            bool tunnel = pstMma->bPxtTunnel.load() == 1 || pstMma->bKwtTunnel.load() == 1;
            params.iRedDepth = tunnel ? 0 : static_cast<int32_t>(pstMma->uiRedundantLevel);
            (void)EngineOk(ZEV_SetNetATEParams(channel, &params), "ZEV_SetNetATEParams");
        }
    } else if (type == kMmaRedAuto) {
        MMA_LOG_INFO("enableRedundantPacket MMA_AUTO_REDUNDANT");
        bool ok = true;
        if (MMAGetUseRedPtValue() != 0) {
            ok = EngineOk(ZEV_SetRedundancyPT(channel, pstMma->ucRedundancyPT),
                          "ZEV_SetRedundancyPT");
        }
        if (ok && !EngineOk(ZEV_GetNetATEParams(channel, &params), "ZEV_GetNetATEParams")) {
            MMA_LOG_ERR("---ZEV_GetNetATEParams Failed!");
            ok = false;
        }
        if (ok) {
            params.iEnable = 1;
            if (pstMma->iMaxCodecBitrate != 0 || pstMma->iMinCodecBitrate != 0 ||
                pstMma->iMaxFramerate != 0 || pstMma->iMinFramerate != 0) {
                params.iMaxCodecBitrate = pstMma->iMaxCodecBitrate;
                params.iMinCodecBitrate = pstMma->iMinCodecBitrate;
                params.iMaxIPBitrate = pstMma->iMaxIPBitrate;
                params.iMaxFramerate = pstMma->iMaxFramerate;
                params.iMinFramerate = pstMma->iMinFramerate;
                params.iRedDepth = pstMma->iRedDepth;
                params.iMaxRedDepth = pstMma->iMaxRedDepth;
                params.iLongSolvePercent = pstMma->iLongSolvePercent;
                params.iEnableThreshold = pstMma->iEnableThreshold;
            } else {
                uint32_t rate;
                {
                    std::lock_guard<std::mutex> lock(pstMma->mu);
                    rate = pstMma->uiEncSampleRate;
                }
                MMAAdaptationDefaults(rate, g_uiLinkType.load(), pstMma->uiEncPacketTime, &params);
            }
            (void)EngineOk(ZEV_SetNetATEParams(channel, &params), "ZEV_SetNetATEParams");
        }
    } else if (pstMma->uiRedundantType != kMmaRedNone) {
        MMA_LOG_INFO("disableRedundantPacket");
        (void)EngineOk(ZEV_SetNetATEParams(channel, &params), "ZEV_SetNetATEParams");
    }
    pstMma->uiRedundantType = type;
}

uint32_t ConfigEncoderCodec(tagMMAINSTANCE *pstMma)
{
    MmaCodecSetup setup;
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        memcpy(setup.name, pstMma->szEncCodecName, sizeof(setup.name));
        setup.rate = pstMma->uiEncSampleRate;
    }
    // Without the engine's description the send codec is still set from what the open gave.
    (void)FillCodecRecord(&setup, pstMma->uiEncPayloadType, pstMma->iEncBitRate);
    _ZEV_CODEC_PARAMS_STRU &codec = setup.codec;
    _ZEV_ENCODE_MODE_STRU &mode = setup.mode;
    const char *name = setup.name;
    uint32_t rate = setup.rate;
    const bool fec = pstMma->cFecFlag.load() == kMmaFecOn;
    codec.cFecFlag = static_cast<int8_t>(fec ? kMmaFecOn : kMmaFecOff);
    if (fec) {
        codec.cLossPercent = kMmaFecLossPercent;  // Opus codes no FEC for a loss of 0
    }
    int32_t channel = pstMma->iChannel.load();
    int32_t encNo = pstMma->iEncNo.load();
    ConfigAMRFormat(encNo, pstMma->uiEncPacketTime, rate, channel, &codec);
    if (pstMma->uiEncPayloadType == 18) {
        mode.iVadFlag = pstMma->iVadFlag;
        MMA_LOG_INFO("G729 annexb : %d", static_cast<int>(pstMma->iVadFlag));
    }
    if (encNo == kMmaCodecOpus) {
        (void)EngineOk(ZEV_SetRTPTimeStampFormat(channel, 0), "ZEV_SetRTPTimeStampFormat");
    }
    uint32_t link = g_uiLinkType.load();
    if (strcmp(name, "opus") == 0 && rate == 16000 && (link == 4 || link == 5)) {
        codec.iRate = MMALinkOpusRate(link);
    }
    int32_t ret = ZEV_SetSendCodec(channel, &codec, &mode);
    MMACallZevInterfaceError(ret, "ZEV_SetSendCodec");
    if (ret != 0) {
        // The send side cannot run as the open asked (a first open's send side does not start;
        // a running one keeps its old codec): the channel's host hears it now, with its
        // session, not only from the process-wide record of failed engine calls.
        MMARaiseChannelEvent(pstMma, MMA_ERROR_START_SEND_ERROR, nullptr, 0);
    }
    MMA_LOG_INFO("ZEV_SetSendCodec(%s, pt %d, %d Hz, %d bit/s, %d samples) ret(%d)",
                 codec.cCodecName, codec.iPayloadType, codec.iSampleFreq, codec.iRate,
                 codec.iPacketSize, static_cast<int>(ret));
    pstMma->uiEncChannels = 1;
    return 1;
}

uint32_t ConfigDecoderCodec(tagMMAINSTANCE *pstMma)
{
    MmaCodecSetup setup;
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        memcpy(setup.name, pstMma->szDecCodecName, sizeof(setup.name));
        setup.rate = pstMma->uiDecSampleRate;
    }
    if (!FillCodecRecord(&setup, pstMma->uiDecPayloadType, pstMma->iDecBitRate.load())) {
        return 0;
    }
    _ZEV_CODEC_PARAMS_STRU &codec = setup.codec;
    uint32_t rate = setup.rate;
    int32_t channel = pstMma->iChannel.load();
    ConfigAMRFormat(pstMma->iDecNo, pstMma->uiDecPacketTime, rate, channel, &codec);
    // The decoder's one-packet FEC delay (Opus only).
    codec.cFecFlag = pstMma->iDecNo == kMmaCodecOpus && pstMma->cFecFlag.load() != kMmaFecOff;
    int32_t ret = ZEV_SetRecvPayloadType(channel, &codec);
    if (ret != 0) {
        MMA_LOG_ERR("err ZEV_SetRecvPayloadType:%d", static_cast<int>(ret));
        MMACallZevInterfaceError(ret, "ZEV_SetRecvPayloadType");
        MMARaiseChannelEvent(pstMma, MMA_ERROR_START_RECV_ERROR, nullptr, 0);
    }
    pstMma->uiDecChannels = 1;
    return 1;
}

extern "C" {

uint32_t MMAOpen(void *hMma, tagMMAOPENPARAMS *pstParams, unsigned long ulSwitch)
{
    MMA_LOG_INFO("MMAOpen(%p,%p) ulSwitch(%08lx) ", hMma, static_cast<void *>(pstParams), ulSwitch);
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (hMma == nullptr || pstParams == nullptr) {
        MMA_LOG_ERR("params is null");
        return MMA_ERR_PARAM;
    }
    if (CheckInstance(hMma) == 0) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    tagMMAINSTANCE *pstMma = static_cast<tagMMAINSTANCE *>(hMma);
    tagMMAOPENPARAMS &p = *pstParams;
    bool send = SideSelected(ulSwitch, MMA_SWITCH_SEND);
    bool recv = SideSelected(ulSwitch, MMA_SWITCH_RECV);
    char encName[33];
    char decName[33];
    NameOf(p.stEncoder, encName);
    NameOf(p.stDecoder, decName);
    MMA_LOG_INFO("device(in ID:%d,out ID:%d,clockrate:%d,option:%x)",
                 static_cast<int>(p.stDevice.uiInDeviceId),
                 static_cast<int>(p.stDevice.uiOutDeviceId),
                 static_cast<int>(p.stDevice.ulClockRate), p.stDevice.uiOption);
    if (send) {
        MMA_LOG_INFO("encoder(%s, pt %u, %u kHz, %u kbit/s, %u ms, 2833 pt %u)", encName,
                     p.stEncoder.uiPayloadType, p.stEncoder.uiSampleRate, p.stEncoder.uiBandWidth,
                     p.stEncoder.uiPacketTime, p.stEncoder.ui2833Pt);
    }
    if (recv) {
        MMA_LOG_INFO("decoder(%s, pt %u, %u kHz, %u kbit/s, %u ms)", decName,
                     p.stDecoder.uiPayloadType, p.stDecoder.uiSampleRate, p.stDecoder.uiBandWidth,
                     p.stDecoder.uiPacketTime);
    }
    char localIp[41];
    char remoteIp[41];
    MMACopyText(localIp, p.stTrans.acLocalIp, sizeof(p.stTrans.acLocalIp));
    MMACopyText(remoteIp, p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp));
    char maskedLocal[NUV_MASK_OUT_MIN];
    char maskedRemote[NUV_MASK_OUT_MIN];
    MMAMaskAddr(localIp, maskedLocal);
    MMAMaskAddr(remoteIp, maskedRemote);
    MMA_LOG_INFO("trans(local %s:%u, remote %s:%u/%u)", maskedLocal, p.stTrans.usLocalPort,
                 maskedRemote, p.stTrans.usRemotePort, p.stTrans.usRemoteRtcpPort);

    MmaCodecNumbers numbers = {kMmaCodecNone, kMmaCodecNone, 1};
    uint32_t ret = MMA_OK;
    if (send) {
        ret = AudioGetCodec(&p.stEncoder, &numbers, MMA_SWITCH_SEND);
        if (ret != MMA_OK) {
            MMA_LOG_ERR("find encodercodec fail!");
        }
    }
    if (ret == MMA_OK && recv) {
        ret = AudioGetCodec(&p.stDecoder, &numbers, MMA_SWITCH_RECV);
        if (ret != MMA_OK) {
            MMA_LOG_ERR("find decodercodec fail!");
        }
    }
    if (ret != MMA_OK) {
        MMA_LOG_ERR(" findcodec error");
        return ret;
    }
    MMA_LOG_INFO("iEncNo is [%d] iDecNo is [%d]", numbers.iEncNo, numbers.iDecNo);

    if (strcmp(localIp, remoteIp) == 0 && p.stTrans.usLocalPort == p.stTrans.usRemotePort) {
        MMA_LOG_INFO("audio preview");
        uint32_t rate = PreviewSampleRate(encName, p.stEncoder.uiSampleRate);
        MMA_LOG_INFO("change uiSampleRate from %u to %u", p.stEncoder.uiSampleRate, rate);
        p.stEncoder.uiSampleRate = rate;
    }

    pstMma->bOpened = 1;
    {
        std::lock_guard<std::mutex> lock(pstMma->mu);
        pstMma->pfnCallback = p.pfnCallback;
        pstMma->pUserData = p.pUserData;
    }
    pstMma->uiCallId = p.uiCallId;
    pstMma->uiMicGain = p.stVolume.uiMicGain;
    pstMma->uiSpkGain = p.stVolume.uiSpkGain;
    pstMma->ulVolumeOption.store(p.stVolume.ulMuteOption);
    if (send) {
        CopySend(pstMma, p.stEncoder, numbers.iEncNo, numbers.iVad);
    }
    if (recv) {
        CopyRecv(pstMma, p.stDecoder, numbers.iDecNo, numbers.iVad);
    }
    CopyRest(pstMma, p);
    if (recv) {
        pstMma->bRecvSrtpAsked = p.stTrans.bSrtp != 0 ? 1 : 0;
        bool recvOn = pstMma->bSrtpRecvOn != 0;
        pstMma->bSrtpRecvPending.store(pstMma->bRecvSrtpAsked != 0 && !recvOn ? 1 : 0);
    }

    RtcMediaSetRemoteAddr(RTC_MEDIA_AUDIO_RTP, remoteIp, p.stTrans.usRemotePort);
    MMA_LOG_INFO("MMA open SetRemoteAddr remoteip %s, remoteport %d success", maskedRemote,
                 static_cast<int>(p.stTrans.usRemotePort));

    const bool reopened = pstMma->iChannel.load() != -1;
    if (!reopened) {
        int32_t channel = -1;
        int32_t created = ZEV_CreateChannel(&channel);
        if (created != 0) {
            MMACallZevInterfaceError(created, "ZEV_CreateChannel");
            MMA_LOG_ERR("ZEV_CreateChannel err");
            return MMA_FAIL;
        }
        pstMma->iChannel.store(channel);
    }
    int32_t channel = pstMma->iChannel.load();
    float outGain = 1.0f;
    if (ZEV_GetChannelOutputVolumeScale(channel, &outGain) != 0) {
        outGain = 1.0f;
    }
    pstMma->fOutGain = outGain;
    if ((pstMma->ulVolumeOption.load() & kMmaMicMuted) != 0) {
        (void)EngineOk(ZEV_SetChannelMute(channel, 1), "ZEV_SetChannelMute");
    }
    // Only a payload type can name the telephone events; 255 and the like mean none. A channel
    // opened again without them has them switched off (-1): the type an earlier open gave them
    // may be this open's audio, every packet of which the engine would take for an event.
    if (send && pstMma->ui2833Pt >= 0 && pstMma->ui2833Pt <= 127) {
        (void)EngineOk(ZEV_SetDTMFPayloadType(channel, pstMma->ui2833Pt), "ZEV_SetDTMFPayloadType");
    } else if (send && reopened) {
        (void)EngineOk(ZEV_SetDTMFPayloadType(channel, kMmaNoDtmfPt), "ZEV_SetDTMFPayloadType");
    }
    ApplyVoiceProcessing(pstMma->uiDeviceOption.load());
    if (send && pstMma->uiMicGain != 0) {
        if (pstMma->uiMicGain > 100) {
            pstMma->uiMicGain = 100;
        }
        (void)EngineOk(ZEV_SetChannelInputVolumeScale(channel, pstMma->uiMicGain / 10.0f),
                       "ZEV_SetChannelInputVolumeScale");
    }
    if (recv && pstMma->uiSpkGain != 0) {
        if (pstMma->uiSpkGain > 100) {
            pstMma->uiSpkGain = 100;
        }
        (void)EngineOk(ZEV_SetChannelOutputVolumeScale(channel, pstMma->uiSpkGain / 10.0f),
                       "ZEV_SetChannelOutputVolumeScale");
    }
    (void)EngineOk(ZEV_SetSendTransport(channel, AudioEncoderSendProc, pstMma),
                   "ZEV_SetSendTransport");

    MMA_LOG_INFO("pstMma->iChannel (%d) ulState(%08lx)", static_cast<int>(channel),
                 static_cast<unsigned long>(pstMma->ulState.load()));
    if (send) {
        if (ConfigEncoderCodec(pstMma) == 0) {
            MMA_LOG_ERR("err ConfigEncoderCodec()");
        }
        MMASetupRedundancy(pstMma);
    }
    if (recv) {
        MMA_LOG_INFO("AudioSetAllDecParams decNums(%d)", static_cast<int>(pstMma->uiDecCapsNum));
        if (ConfigDecoderCodec(pstMma) == 0) {
            MMA_LOG_ERR("err>ConfigDecoderCodec()");
        }
    }
    (void)EngineOk(ZEV_EnableRTCP(channel, 1), "ZEV_EnableRTCP");
    MMAStartChannelThreads(pstMma);
    MMA_LOG_INFO("%p, create thread recv:[%d], inspect:[%d]", hMma, pstMma->bRecvThreadOn ? 1 : 0,
                 pstMma->bInspectThreadOn ? 1 : 0);
    return MMA_OK;
}

}  // extern "C"
