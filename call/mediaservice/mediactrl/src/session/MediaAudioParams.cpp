#include "MediaAudioParams.h"

#include <string.h>

#include "nuv_safe.h"

namespace {

/* The noise-reduction mode sits in bits 8-15 and the ALT value from bit 20 of the device
 * option word; the word always carries 0x10001 | 0x80. */
constexpr uint32_t kDeviceOptionBase = 0x10001u | 0x80u;
constexpr uint32_t kDeviceOptionAec = 0x4u;
constexpr uint32_t kDeviceOptionAnc = 0x8u;
constexpr uint32_t kDeviceOptionAgc = 0x40u;

}  // namespace

void InitMMADeviceRecord(tagMMADEVICE *pstDevice)
{
    memset(pstDevice, 0, sizeof(*pstDevice));
}

void InitMMACodecRecord(tagMMACODEC *pstCodec)
{
    memset(pstCodec, 0, sizeof(*pstCodec));
    pstCodec->ui2833Pt = 255;
    pstCodec->uiCodecParam = 1;
    pstCodec->bFormatType = 1;
}

void InitMMATransRecord(tagMMATRANS *pstTrans)
{
    memset(pstTrans, 0, sizeof(*pstTrans));
}

void InitMMAVolumeRecord(tagMMAVOLUME *pstVolume)
{
    memset(pstVolume, 0, sizeof(*pstVolume));
}

void InitMMAOpenParamsRecord(tagMMAOPENPARAMS *pstParams)
{
    memset(pstParams, 0, sizeof(*pstParams));
    InitMMADeviceRecord(&pstParams->stDevice);
    InitMMACodecRecord(&pstParams->stEncoder);
    InitMMACodecRecord(&pstParams->stDecoder);
    InitMMATransRecord(&pstParams->stTrans);
    InitMMAVolumeRecord(&pstParams->stVolume);
    pstParams->uiReserved = 255;
    pstParams->ucRedundancyPT = 255;
    pstParams->uiRtpTimeStampFormat = 1;
}

CMediaAudioDeviceOption::CMediaAudioDeviceOption()
    : m_iOptionAnc(0), m_iOptionAec(0), m_iOptionAgc(0), m_iOptionAlt(0)
{
}

uint32_t CMediaAudioDeviceOption::GetOption() const
{
    uint32_t uiOption = kDeviceOptionBase;
    if (m_iOptionAec != 0) {
        uiOption |= kDeviceOptionAec;
    }
    if (m_iOptionAnc != 0) {
        uiOption |= kDeviceOptionAnc;
    }
    if (m_iOptionAgc != 0) {
        uiOption |= kDeviceOptionAgc;
    }
    uiOption |= static_cast<uint32_t>(m_iOptionAnc) << 8;
    uiOption |= static_cast<uint32_t>(m_iOptionAlt) << 20;
    return uiOption;
}

CMediaAudioDevice::CMediaAudioDevice()
    : m_uiDeviceMask(0),
      m_uiInDeviceId(0),
      m_uiInReserved(0),
      m_uiOutDeviceId(0),
      m_uiOutReserved(0),
      m_uiOption(0x10001)
{
}

void CMediaAudioDevice::Copy(tagMMADEVICE *pDest, const CMediaAudioDevice *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        return;
    }
    pDest->ulDeviceMask = pSrc->m_uiDeviceMask;
    pDest->uiInDeviceId = pSrc->m_uiInDeviceId;
    (void)nuv_strcpy_s(pDest->szPlayFile, sizeof(pDest->szPlayFile), pSrc->m_strPlayFile.c_str());
    pDest->ulInReserved = pSrc->m_uiInReserved;
    pDest->uiOutDeviceId = pSrc->m_uiOutDeviceId;
    (void)nuv_strcpy_s(pDest->szRecordFile, sizeof(pDest->szRecordFile),
                       pSrc->m_strRecordFile.c_str());
    pDest->ulOutReserved = pSrc->m_uiOutReserved;
    pDest->uiOption = pSrc->m_uiOption;
}

CMediaAudioCodecOption::CMediaAudioCodecOption() : m_uiDvi(0), m_uiDvo(0), m_uiMuteParam(0) {}

uint32_t CMediaAudioCodecOption::GetOption() const
{
    uint32_t uiOption = 0;
    if (m_uiDvi != 0) {
        uiOption |= MMA_MUTE_MIC;
    }
    if (m_uiDvo != 0) {
        uiOption |= MMA_MUTE_SPK;
    }
    return uiOption;
}

CMediaAudioVolume::CMediaAudioVolume()
    : m_uiVolumeMask(0),
      m_usMicVolume(0),
      m_usSpkVolume(0),
      m_usInGain(10),
      m_usOutGain(10),
      m_uiMuteOption(0)
{
}

void CMediaAudioVolume::Copy(tagMMAVOLUME *pDest, const CMediaAudioVolume *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        return;
    }
    pDest->ulVolumeMask = pSrc->m_uiVolumeMask;
    pDest->uiMicVolume = pSrc->m_usMicVolume;
    pDest->uiSpkVolume = pSrc->m_usSpkVolume;
    pDest->uiMicGain = pSrc->m_usInGain;
    pDest->uiSpkGain = pSrc->m_usOutGain;
    pDest->ulMuteOption = pSrc->m_uiMuteOption;
}

CMediaAudioCodec::CMediaAudioCodec()
    : m_enCodecType(0),
      m_uiPt(0),
      m_uiSampleRate(0),
      m_uiBitRate(0),
      m_uiPacketTime(20),
      m_bVad(1),
      m_bUse2833(0),
      m_bIsPositiveSeq(0),
      m_ui2833Pt(255),
      m_enBrMode(0),
      m_uiCodecParam(1),
      m_bFormatType(1),
      m_bMuxConfigPresent(1),
      m_ulStreamMuxConfig(0),
      m_ulConfig2(0),
      m_uiReserved(0),
      m_uiNetFlag(0)
{
    memset(m_aucStreamMuxConfig, 0, sizeof(m_aucStreamMuxConfig));
    memset(m_aucConfig2, 0, sizeof(m_aucConfig2));
}

void CMediaAudioCodec::Copy(tagMMACODEC *pDest, const CMediaAudioCodec *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        return;
    }
    (void)nuv_strcpy_s(pDest->acCodecName, sizeof(pDest->acCodecName),
                       pSrc->m_strCodecName.c_str());
    pDest->uiPayloadType = pSrc->m_uiPt;
    pDest->bVad = pSrc->m_bVad;
    pDest->uiSampleRate = pSrc->m_uiSampleRate;
    pDest->uiBandWidth = pSrc->m_uiBitRate;
    pDest->uiPacketTime = pSrc->m_uiPacketTime;
    pDest->ui2833Pt = pSrc->m_ui2833Pt;
    pDest->uiCodecParam = pSrc->m_uiCodecParam;
    pDest->enBrMode = static_cast<uint32_t>(pSrc->m_enBrMode);
    pDest->bFormatType = pSrc->m_bFormatType;
    pDest->bMuxConfigPresent = pSrc->m_bMuxConfigPresent;
    memcpy(pDest->aucStreamMuxConfig, pSrc->m_aucStreamMuxConfig,
           sizeof(pDest->aucStreamMuxConfig));
    pDest->ulStreamMuxConfig = pSrc->m_ulStreamMuxConfig;
    memcpy(pDest->aucConfig2, pSrc->m_aucConfig2, sizeof(pDest->aucConfig2));
    pDest->ulConfig2 = pSrc->m_ulConfig2;
    pDest->bIsPositiveSeq = pSrc->m_bIsPositiveSeq;
}

CMediaAudioTrans::CMediaAudioTrans()
    : m_uiReserved(0),
      m_bUseLocalAddr2(0),
      m_sQos(-1),
      m_uiTransParam2(0),
      m_bSrtp(0),
      m_bSecs(0),
      m_uiReserved2(0)
{
}

void CMediaAudioTrans::Copy(tagMMATRANS *pDest, const CMediaAudioTrans *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        return;
    }
    memset(pDest->acLocalIp, 0, sizeof(pDest->acLocalIp));
    memset(pDest->acRemoteIp, 0, sizeof(pDest->acRemoteIp));
    memset(pDest->acExtIp, 0, sizeof(pDest->acExtIp));

    pDest->bSrtp = pSrc->m_bSrtp != 0 ? 1 : 0;
    (void)nuv_strcpy_s(pDest->acLocalIp, sizeof(pDest->acLocalIp),
                       pSrc->m_LocalAddr.m_strIp.c_str());
    pDest->ulLocalAddrExt = pSrc->m_LocalAddr.m_uiAddrExt;
    pDest->usLocalPort = pSrc->m_LocalAddr.m_usRtpPort;
    (void)nuv_strcpy_s(pDest->acRemoteIp, sizeof(pDest->acRemoteIp),
                       pSrc->m_RemoteAddr.m_strIp.c_str());
    pDest->ulRemoteAddrExt = pSrc->m_RemoteAddr.m_uiAddrExt;
    pDest->usRemotePort = pSrc->m_RemoteAddr.m_usRtpPort;
    pDest->usRemoteRtcpPort = pSrc->m_RemoteAddr.m_usRtcpPort;
    (void)nuv_strcpy_s(pDest->acExtIp, sizeof(pDest->acExtIp), pSrc->m_ExtAddr.m_strIp.c_str());
    pDest->ulExtAddrExt = pSrc->m_ExtAddr.m_uiAddrExt;
    pDest->usExtPort = pSrc->m_ExtAddr.m_usRtpPort;
    pDest->iQos = pSrc->m_sQos; /* sign-extended: "none" stays -1 */
    pDest->uiTransParam2 = pSrc->m_uiTransParam2;
}

CMediaAudioRTInfo::CMediaAudioRTInfo()
{
    memset(m_auiValue, 0, sizeof(m_auiValue));
}

CMediaAudioParams::CMediaAudioParams()
    : m_uiReserved1(0),
      m_uiReserved2(0),
      m_bEncoderOpen(0),
      m_bDecoderOpen(0),
      m_bSrtpSendEnabled(0),
      m_bSrtpRecvEnabled(0),
      m_hPreOpenMma(nullptr),
      m_hPreOpenMmaAlt(nullptr),
      m_pfnCallback(nullptr),
      m_pUserData(nullptr),
      m_uiCallId(0),
      m_uiPreOpenParam(0),
      m_uiReserved3(0),
      m_uiNetAteSwitch(0),
      m_ucRedundancyPT(255),
      m_uiRedundantLevel(0),
      m_bChannelOpened(0),
      m_uiTunnelA(0),
      m_uiTunnelB(0),
      m_uiRtpTimeStampFormat(1),
      m_uiKeepAlivePeriod(0),
      m_iMaxCodecBitrate(0),
      m_iMinCodecBitrate(0),
      m_iMaxIPBitrate(0),
      m_iMaxFramerate(0),
      m_iMinFramerate(0),
      m_iRedDepth(0),
      m_iMaxRedDepth(0),
      m_iEnableThreshold(0),
      m_iLongSolvePercent(0),
      /* Copied into every open record; a session that opens before it has stream
       * parameters must not send an arbitrary SSRC range. */
      m_uiSsrcSendStart(0),
      m_uiSsrcSendEnd(0),
      m_iHostVad(-1)
{
}

void CMediaAudioParams::Copy(tagMMAOPENPARAMS *pDest, const CMediaAudioParams *pSrc) const
{
    if (pDest == nullptr || pSrc == nullptr) {
        return;
    }
    pDest->hPreOpenMma = pSrc->m_hPreOpenMma;
    pDest->hPreOpenMmaAlt = pSrc->m_hPreOpenMmaAlt;
    pDest->uiCallId = pSrc->m_uiCallId;
    pDest->uiNetAteSwitch = pSrc->m_uiNetAteSwitch;
    pDest->ucRedundancyPT = pSrc->m_ucRedundancyPT;
    pDest->uiRedundantLevel = pSrc->m_uiRedundantLevel;
    pDest->uiTunnelA = pSrc->m_uiTunnelA;
    pDest->uiTunnelB = pSrc->m_uiTunnelB;
    pDest->iMaxCodecBitrate = pSrc->m_iMaxCodecBitrate;
    pDest->iMinCodecBitrate = pSrc->m_iMinCodecBitrate;
    pDest->iMaxIPBitrate = pSrc->m_iMaxIPBitrate;
    pDest->iMaxFramerate = pSrc->m_iMaxFramerate;
    pDest->iMinFramerate = pSrc->m_iMinFramerate;
    pDest->iRedDepth = pSrc->m_iRedDepth;
    pDest->iMaxRedDepth = pSrc->m_iMaxRedDepth;
    pDest->iEnableThreshold = pSrc->m_iEnableThreshold;
    pDest->iLongSolvePercent = pSrc->m_iLongSolvePercent;
    pDest->uiRtpTimeStampFormat = pSrc->m_uiRtpTimeStampFormat;
    pDest->uiKeepAlivePeriod = pSrc->m_uiKeepAlivePeriod;
    pDest->pfnCallback = pSrc->m_pfnCallback;
    pDest->pUserData = pSrc->m_pUserData;
    pDest->uiSsrcSendStart = pSrc->m_uiSsrcSendStart;
    pDest->uiSsrcSendEnd = pSrc->m_uiSsrcSendEnd;

    pSrc->m_Encoder.Copy(&pDest->stEncoder, &pSrc->m_Encoder);
    pSrc->m_Decoder.Copy(&pDest->stDecoder, &pSrc->m_Decoder);
    pSrc->m_Device.Copy(&pDest->stDevice, &pSrc->m_Device);
    pSrc->m_Trans.Copy(&pDest->stTrans, &pSrc->m_Trans);
    pSrc->m_Volume.Copy(&pDest->stVolume, &pSrc->m_Volume);
}

CMediaAudioDevices::CMediaAudioDevices() : m_usValue(0), m_uiValue1(0), m_uiValue2(0), m_uiValue3(0)
{
}

CMediaAudioCodecs::CMediaAudioCodecs() : m_usValue(0), m_uiValue1(0), m_uiValue2(0), m_uiValue3(0)
{
}
