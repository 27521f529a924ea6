// The session's SRTP keys: storing the host's keys per medium and direction, the change flags,
// and switching SRTP on and off at the audio and video control objects.
#include <string.h>

#include "MediaAudio.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaVideo.h"

namespace {

constexpr uint32_t kCryptoSrtp = 2;
constexpr uint32_t kKeyMax = 64;
// Side params of CMediaSrtpInfo.
constexpr uint32_t kMkiLen = 0;
constexpr uint32_t kMkiValue = 1;
constexpr uint32_t kChanged = 2;

// The suites by m_uiSuite (1 and 2), as libsrtp 2 numbers cipher, authentication and
// security services, with the key length each takes: its master key and master salt (RFC 4568
// 6.2, RFC 3711 8.2: 16 and 14 bytes for AES-128 counter mode). Any other suite fills zeros.
struct SrtpSuite {
    uint32_t uiCipherType;
    uint32_t uiAuthType;
    uint32_t uiAuthKeyLen;
    uint32_t uiAuthTagLen;
    uint32_t uiSecServices;
    uint32_t uiKeyLen;
};
const SrtpSuite kSuites[] = {
    {0, 0, 0, 0, 0, 0},    /* none */
    {1, 3, 20, 10, 3, 30}, /* AES_CM_128_HMAC_SHA1_80 */
    {1, 3, 20, 4, 3, 30},  /* AES_CM_128_HMAC_SHA1_32 */
};

bool SuiteKnown(uint32_t uiSuite)
{
    return uiSuite == 1 || uiSuite == 2;
}

// Whether a key of uiKeyLen bytes is what the suite takes: another length would be read as
// another cipher (46 bytes as AES-256) or refused by the engine, and the media not go out.
bool KeyFitsSuite(uint32_t uiSuite, uint32_t uiKeyLen)
{
    return SuiteKnown(uiSuite) && uiKeyLen == kSuites[uiSuite].uiKeyLen;
}

template <class Rec>
void FillSuite(uint32_t uiSuite, Rec *pstSrtp)
{
    const SrtpSuite &s = kSuites[SuiteKnown(uiSuite) ? uiSuite : 0];
    pstSrtp->uiCipherType = s.uiCipherType;
    pstSrtp->uiAuthType = s.uiAuthType;
    pstSrtp->uiAuthKeyLen = s.uiAuthKeyLen;
    pstSrtp->uiAuthTagLen = s.uiAuthTagLen;
    pstSrtp->uiSecServices = s.uiSecServices;
}

// One side's stored copy.
struct SrtpSide {
    uint8_t *pucKey;
    uint32_t *puiKeyLen;
    uint32_t *puiParam;
};

SrtpSide LocalSide(CMediaSrtpInfo *pInfo)
{
    return {pInfo->m_aucSendKey, &pInfo->m_uiSendKeyLen, pInfo->m_auiSendParam};
}

SrtpSide RemoteSide(CMediaSrtpInfo *pInfo)
{
    return {pInfo->m_aucRecvKey, &pInfo->m_uiRecvKeyLen, pInfo->m_auiRecvParam};
}

bool SideDiffers(const _MEDIA_CRYPTO_PARAMS *pstCrypto, const SrtpSide &side)
{
    if (pstCrypto->uiMkiValue != side.puiParam[kMkiValue] ||
        pstCrypto->uiMkiLen != side.puiParam[kMkiLen] || pstCrypto->uiKeyLen != *side.puiKeyLen) {
        return true;
    }
    uint32_t uiLen = pstCrypto->uiKeyLen < kKeyMax ? pstCrypto->uiKeyLen : kKeyMax;
    return memcmp(pstCrypto->aucKey, side.pucKey, uiLen) != 0;
}

void CopySide(const _MEDIA_CRYPTO_PARAMS *pstCrypto, uint32_t uiKeyBytes, const SrtpSide &side)
{
    memcpy(side.pucKey, pstCrypto->aucKey, uiKeyBytes);
    *side.puiKeyLen = pstCrypto->uiKeyLen;
    side.puiParam[kMkiLen] = pstCrypto->uiMkiLen;
    side.puiParam[kMkiValue] = pstCrypto->uiMkiValue;
}

// The MKI fields: signed in the audio record, unsigned in the video one.
void SetMki(tagMMASRTPPARAMS *pstSrtp, uint32_t uiLen, uint32_t uiValue)
{
    pstSrtp->iMkiLen = static_cast<int32_t>(uiLen);
    pstSrtp->iMkiValue = static_cast<int32_t>(uiValue);
}

void SetMki(tagMMVSRTPPARAMS *pstSrtp, uint32_t uiLen, uint32_t uiValue)
{
    pstSrtp->uiMkiLen = uiLen;
    pstSrtp->uiMkiValue = uiValue;
}

// An engine record from one side's copy.
template <class Rec>
void FillFromSide(uint32_t uiSuite, const SrtpSide &side, Rec *pstSrtp)
{
    memset(pstSrtp, 0, sizeof(*pstSrtp));
    FillSuite(uiSuite, pstSrtp);
    pstSrtp->uiKeyLen = *side.puiKeyLen;
    memcpy(pstSrtp->aucKey, side.pucKey, *side.puiKeyLen < kKeyMax ? *side.puiKeyLen : kKeyMax);
    pstSrtp->bIsChanged = side.puiParam[kChanged];
    SetMki(pstSrtp, side.puiParam[kMkiLen], side.puiParam[kMkiValue]);
}

// Forgets one side's copy (the video switch-off).
void ForgetSide(const SrtpSide &side)
{
    explicit_bzero(side.pucKey, kKeyMax);
    *side.puiKeyLen = 0;
    side.puiParam[kMkiLen] = 0;
    side.puiParam[kMkiValue] = 0;
    side.puiParam[kChanged] = 0;
}

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

}  // namespace

bool MediaSrtpLacksKeys(uint32_t bSrtp, const CMediaSrtpInfo &rInfo, bool bSend, bool bRecv)
{
    if (bSrtp == 0) {
        return false;
    }
    if (!SuiteKnown(rInfo.m_uiSuite)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "m_bSrtp is %u without a crypto suite", bSrtp);
        return true;
    }
    const char *pszSide = nullptr;
    if (bSend && !KeyFitsSuite(rInfo.m_uiSuite, rInfo.m_uiSendKeyLen)) {
        pszSide = "send";
    } else if (bRecv && !KeyFitsSuite(rInfo.m_uiSuite, rInfo.m_uiRecvKeyLen)) {
        pszSide = "receive";
    }
    if (pszSide == nullptr) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "m_bSrtp is %u without a %s key of crypto suite %u", bSrtp,
                     pszSide, rInfo.m_uiSuite);
    return true;
}

uint32_t CMediaSession::SetCryptoInfo(uint32_t enMediaType, uint32_t enDir, uint8_t ucUnused,
                                      const _MEDIA_CRYPTO_PARAMS *pstCrypto)
{
    if (enMediaType == MEDIA_CHANNEL_AUDIO) {
        SetAudioTransOption(static_cast<_MEDIA_DIRECTION_E>(enDir));
        return SetAudioCryptoInfo(enDir, ucUnused, pstCrypto);
    }
    if (enMediaType == MEDIA_CHANNEL_VIDEO) {
        SetVideoTransOption(static_cast<_MEDIA_DIRECTION_E>(enDir));
        return SetVideoCryptoInfo(enDir, ucUnused, pstCrypto);
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "enMediaType not support, enMediaType : %d",
                     static_cast<int>(enMediaType));
    return 1;
}

namespace {

// The host's record is taken only whole: SRTP, a known suite and a key of the length the
// suite takes.
bool CryptoAcceptable(const _MEDIA_CRYPTO_PARAMS *pstCrypto)
{
    if (pstCrypto == nullptr || pstCrypto->enCryptoType != kCryptoSrtp) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "unsupported crypto type !!!");
        return false;
    }
    if (!KeyFitsSuite(pstCrypto->uiCryptoSuite, pstCrypto->uiKeyLen)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "unsupported crypto suite %u or key length %u",
                         pstCrypto->uiCryptoSuite, pstCrypto->uiKeyLen);
        return false;
    }
    return true;
}

}  // namespace

uint32_t CMediaSession::SetAudioCryptoInfo(uint32_t enDir, uint8_t,
                                           const _MEDIA_CRYPTO_PARAMS *pstCrypto)
{
    if (!CryptoAcceptable(pstCrypto)) {
        return 1;
    }
    CMediaAudioTrans &rTrans = m_pAudioParams->m_Trans;
    rTrans.m_bSrtp = 1;
    MEDIASERVICE_LOG(E_LOG_DEBUG, "SetAudioCryptoInfo:");
    CopySrtpCryptoInfo(pstCrypto, enDir, MEDIA_CHANNEL_AUDIO, &rTrans.m_SrtpInfo);
    rTrans.m_uiReserved2 = 0;
    return 0;
}

uint32_t CMediaSession::SetVideoCryptoInfo(uint32_t enDir, uint8_t,
                                           const _MEDIA_CRYPTO_PARAMS *pstCrypto)
{
    if (!CryptoAcceptable(pstCrypto)) {
        return 1;
    }
    m_pVideoParams->m_Trans.m_bEncrypted = 1;
    MEDIASERVICE_LOG(E_LOG_DEBUG, "SetVideoCryptoInfo:");
    CopySrtpCryptoInfo(pstCrypto, enDir, MEDIA_CHANNEL_VIDEO, &m_pVideoParams->m_Trans.m_SrtpInfo);
    m_pVideoParams->m_bVideoSrtpCryptoEnabled = 0;
    return 0;
}

void CMediaSession::CopySrtpCryptoInfo(const _MEDIA_CRYPTO_PARAMS *pstCrypto, uint32_t enDir,
                                       uint32_t enMediaType, CMediaSrtpInfo *pInfo)
{
    uint32_t uiEnabled = 0;
    if (enMediaType == MEDIA_CHANNEL_AUDIO) {
        uiEnabled = m_pAudioParams->m_Trans.m_uiReserved2;
    } else if (enMediaType == MEDIA_CHANNEL_VIDEO) {
        uiEnabled = m_pVideoParams->m_bVideoSrtpCryptoEnabled;
    } else if (enMediaType == MEDIA_CHANNEL_DATA) {
        uiEnabled = m_pDataParams->m_bVideoSrtpCryptoEnabled;
    }
    SrtpSide local = LocalSide(pInfo);
    SrtpSide remote = RemoteSide(pInfo);
    if (enDir == MEDIA_DIR_RECV || enDir == MEDIA_DIR_SEND) {
        const bool bRecv = enDir == MEDIA_DIR_RECV;
        const SrtpSide &side = bRecv ? remote : local;
        uint32_t uiChanged = IsSrtpCryptoInfoChange(pstCrypto, enDir, pInfo);
        if (IsNeedToUpdCryptoFlag(uiChanged, uiEnabled) != 0) {
            side.puiParam[kChanged] = uiChanged;
        }
        MEDIASERVICE_LOG(
            E_LOG_DEBUG,
            bRecv ? "m_bRemoteCryptoInfoChanged is %u " : "m_bLocalCryptoInfoChanged is %u ",
            side.puiParam[kChanged]);
        CopySide(pstCrypto, bRecv ? pstCrypto->uiKeyLen : kKeyMax, side);
    } else if (enDir == MEDIA_DIR_BOTH) {
        // Each side's answer against its own copy: one key for both directions changes only
        // the side whose key it is not.
        for (uint32_t enSide :
             {static_cast<uint32_t>(MEDIA_DIR_RECV), static_cast<uint32_t>(MEDIA_DIR_SEND)}) {
            const SrtpSide &side = enSide == MEDIA_DIR_RECV ? remote : local;
            uint32_t uiChanged = IsSrtpCryptoInfoChange(pstCrypto, enSide, pInfo);
            if (IsNeedToUpdCryptoFlag(uiChanged, uiEnabled) != 0) {
                side.puiParam[kChanged] = uiChanged;
            }
        }
        MEDIASERVICE_LOG(E_LOG_DEBUG, "CryptoInfoChanged is %u ", local.puiParam[kChanged]);
        CopySide(pstCrypto, kKeyMax, remote);
        CopySide(pstCrypto, kKeyMax, local);
    }
    pInfo->m_uiSuite = pstCrypto->uiCryptoSuite;
}

uint32_t CMediaSession::IsSrtpCryptoInfoChange(const _MEDIA_CRYPTO_PARAMS *pstCrypto,
                                               uint32_t enDir, const CMediaSrtpInfo *pInfo)
{
    if (pstCrypto->uiCryptoSuite != pInfo->m_uiSuite) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "CryptoSuiteType from [%d] to [%d]! so return true!",
                         static_cast<int>(pInfo->m_uiSuite),
                         static_cast<int>(pstCrypto->uiCryptoSuite));
        return 1;
    }
    CMediaSrtpInfo *pMutable = const_cast<CMediaSrtpInfo *>(pInfo);
    switch (enDir) {
    case MEDIA_DIR_RECV:
        return SideDiffers(pstCrypto, RemoteSide(pMutable)) ? 1 : 0;
    case MEDIA_DIR_SEND:
        return SideDiffers(pstCrypto, LocalSide(pMutable)) ? 1 : 0;
    case MEDIA_DIR_BOTH:
        // Each side against its own copy.
        return SideDiffers(pstCrypto, RemoteSide(pMutable)) ||
                       SideDiffers(pstCrypto, LocalSide(pMutable))
                   ? 1
                   : 0;
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "the mediadir[%d] is not support! return true!",
                         static_cast<int>(enDir));
        return 1;
    }
}

uint32_t CMediaSession::IsNeedToUpdCryptoFlag(uint32_t uiChanged, uint32_t bIsCryptoEnabled)
{
    if (uiChanged != 0 || bIsCryptoEnabled != 0) {
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "bIsCryptoEnabled is %u do not need to upd flag",
                     bIsCryptoEnabled);
    return 0;
}

uint32_t CMediaSession::IsMediaChanSrtpInfoChanged(uint32_t enMediaType, uint32_t enDir)
{
    CMediaSrtpInfo *pInfo = nullptr;
    if (enMediaType == MEDIA_CHANNEL_AUDIO) {
        pInfo = &m_pAudioParams->m_Trans.m_SrtpInfo;
    } else if (enMediaType == MEDIA_CHANNEL_VIDEO) {
        pInfo = &m_pVideoParams->m_Trans.m_SrtpInfo;
    } else if (enMediaType == MEDIA_CHANNEL_DATA) {
        pInfo = &m_pDataParams->m_Trans.m_SrtpInfo;
    }
    uint32_t uiChange = 0;
    if (pInfo != nullptr && enDir == MEDIA_DIR_RECV) {
        uiChange = pInfo->m_auiRecvParam[kChanged];
    } else if (pInfo != nullptr && enDir == MEDIA_DIR_SEND) {
        uiChange = pInfo->m_auiSendParam[kChanged];
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "enMediaType:%d, enMediaDir:%d, bChange:%u",
                     static_cast<int>(enMediaType), static_cast<int>(enDir), uiChange);
    return uiChange;
}

void CMediaSession::getAudioSrtpParamsSuite(tagMMASRTPPARAMS *pstSrtp)
{
    FillSuite(m_pAudioParams->m_Trans.m_SrtpInfo.m_uiSuite, pstSrtp);
}

void CMediaSession::GetVideoSrtpParamsSuite(tagMMVSRTPPARAMS *pstSrtp)
{
    FillSuite(m_pVideoParams->m_Trans.m_SrtpInfo.m_uiSuite, pstSrtp);
}

bool CMediaSession::setAudioSrtpParams()
{
    MEDIASERVICE_TRACE("setAudioSrtpParams");
    CAudio *pAudio = Service() != nullptr ? Service()->GetAudioPtr() : nullptr;
    if (pAudio == nullptr || m_pAudioParams == nullptr ||
        MediaHandleNow(m_pAudioHandle) == nullptr) {
        MEDIASERVICE_LOG(
            E_LOG_ERROR,
            "pAudio(%p) or m_pAudioParams(%p) or MediaHandleNow(m_pAudioHandle)(%p) is NULL",
            static_cast<void *>(pAudio), static_cast<void *>(m_pAudioParams),
            MediaHandleNow(m_pAudioHandle));
        return false;
    }
    CMediaAudioTrans &rTrans = m_pAudioParams->m_Trans;
    if (!SuiteKnown(rTrans.m_SrtpInfo.m_uiSuite)) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, "transfer protocol is RTP/SAVP");
    tagMMASRTPPARAMS stSrtp;
    if ((m_uiAudioTransOption & 0x30000u) == 0x30000u && rTrans.m_bSrtp != 0) {
        FillFromSide(rTrans.m_SrtpInfo.m_uiSuite, LocalSide(&rTrans.m_SrtpInfo), &stSrtp);
        (void)pAudio->SetSrtpSend(MediaHandleNow(m_pAudioHandle), &stSrtp);
        explicit_bzero(&stSrtp, sizeof(stSrtp));
        m_pAudioParams->m_bSrtpSendEnabled = 1;
        MEDIASERVICE_LOG(E_LOG_INFO, "Audio strp send enable !");
    }
    if ((m_uiAudioTransOption & 0x3u) == 0x3u && rTrans.m_bSrtp != 0) {
        FillFromSide(rTrans.m_SrtpInfo.m_uiSuite, RemoteSide(&rTrans.m_SrtpInfo), &stSrtp);
        (void)pAudio->SetSrtpRecv(MediaHandleNow(m_pAudioHandle), &stSrtp);
        explicit_bzero(&stSrtp, sizeof(stSrtp));
        m_pAudioParams->m_bSrtpRecvEnabled = 1;
        MEDIASERVICE_LOG(E_LOG_INFO, "Audio strp recv enable !");
    }
    return true;
}

namespace {

// The main (bSilde 0) or data (1) video: its control object, handle word, parameters, option
// and the name in its log lines.
struct VideoSide {
    CVideo *pVideo;
    void *pHandle;
    CMediaVideoParams *pParams;
    uint32_t uiOption;
    const char *pszName;

    bool Ready() const
    {
        if (pVideo != nullptr && pHandle != nullptr && pParams != nullptr) {
            return true;
        }
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo(%p) or pVideoHandle(%p) or pVideoParams(%p) is NULL",
                         static_cast<void *>(pVideo), pHandle, static_cast<void *>(pParams));
        return false;
    }
};

VideoSide VideoSideOf(CMediaSession &rSession, uint32_t bSilde)
{
    const bool bMain = bSilde == 0;
    CMediaService *pService = Service();
    CVideo *pVideo = nullptr;
    if (pService != nullptr) {
        pVideo = bMain ? pService->GetVideoPtr() : pService->GetDataPtr();
    }
    return {
        pVideo,
        bMain ? MediaHandleNow(rSession.m_pVideoHandle) : MediaHandleNow(rSession.m_pDataHandle),
        bMain ? rSession.m_pVideoParams : rSession.m_pDataParams,
        bMain ? rSession.m_uiVideoTransOption : rSession.m_uiDataTransOption,
        bMain ? "Video" : "Data"};
}

}  // namespace

uint32_t CMediaSession::SetVideoSrtpParams(uint32_t bSilde)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "SetVideoSrtpParams bSilde %u uiTransOption is %u", bSilde,
                     bSilde == 0 ? m_uiVideoTransOption : m_uiDataTransOption);
    VideoSide v = VideoSideOf(*this, bSilde);
    if (!v.Ready()) {
        return 0;
    }
    CMediaSrtpInfo &rInfo = v.pParams->m_Trans.m_SrtpInfo;
    if (!SuiteKnown(rInfo.m_uiSuite)) {
        return 0;
    }
    const uint32_t bSrtp = v.pParams->m_Trans.m_bEncrypted;
    tagMMVSRTPPARAMS stSrtp;
    if ((v.uiOption & 1u) != 0 && bSrtp != 0) {
        FillFromSide(rInfo.m_uiSuite, LocalSide(&rInfo), &stSrtp);
        (void)v.pVideo->SetSrtpSend(v.pHandle, &stSrtp);
        explicit_bzero(&stSrtp, sizeof(stSrtp));
        v.pParams->m_bSrtpSendEnabled = 1;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s strp send enable !", v.pszName);
    }
    if ((v.uiOption & 2u) != 0 && bSrtp != 0) {
        FillFromSide(rInfo.m_uiSuite, RemoteSide(&rInfo), &stSrtp);
        (void)v.pVideo->SetSrtpRecv(v.pHandle, &stSrtp);
        explicit_bzero(&stSrtp, sizeof(stSrtp));
        v.pParams->m_bSrtpRecvEnabled = 1;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s strp recv enable !", v.pszName);
    }
    return 1;
}

uint32_t CMediaSession::AudioSrtpSidesOn(uint32_t uiSwitch) const
{
    uint32_t uiSides = 0;
    if ((uiSwitch == 0x30000u || uiSwitch == 0x30003u) && m_pAudioParams->m_bSrtpSendEnabled == 1) {
        uiSides |= 0x30000u;
    }
    if ((uiSwitch == 0x3u || uiSwitch == 0x30003u) && m_pAudioParams->m_bSrtpRecvEnabled == 1) {
        uiSides |= 0x3u;
    }
    return uiSides;
}

void CMediaSession::DisableAudioSrtp(uint32_t uiSwitch)
{
    CAudio *pAudio = Service() != nullptr ? Service()->GetAudioPtr() : nullptr;
    if (pAudio == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudio:%p", static_cast<void *>(pAudio));
        return;
    }
    const uint32_t uiSides = AudioSrtpSidesOn(uiSwitch);
    if ((uiSides & 0x30000u) != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Audio strp send disable !");
        (void)pAudio->SetRtpSend(MediaHandleNow(m_pAudioHandle));
        m_pAudioParams->m_bSrtpSendEnabled = 0;
    }
    if ((uiSides & 0x3u) != 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "Audio strp recv disable !");
        (void)pAudio->SetRtpRecv(MediaHandleNow(m_pAudioHandle));
        m_pAudioParams->m_bSrtpRecvEnabled = 0;
    }
}

uint32_t CMediaSession::ClearVideoSrtpParams(uint32_t bSilde)
{
    VideoSide v = VideoSideOf(*this, bSilde);
    if (!v.Ready()) {
        return 0;
    }
    CMediaSrtpInfo &rInfo = v.pParams->m_Trans.m_SrtpInfo;
    if ((v.uiOption & 1u) != 0 && v.pParams->m_bSrtpSendEnabled == 1) {
        ForgetSide(LocalSide(&rInfo));
        (void)v.pVideo->SetRtpSend(v.pHandle);
        v.pParams->m_bSrtpSendEnabled = 0;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s strp send disable !", v.pszName);
    }
    if ((v.uiOption & 2u) != 0 && v.pParams->m_bSrtpRecvEnabled == 1) {
        ForgetSide(RemoteSide(&rInfo));
        (void)v.pVideo->SetRtpRecv(v.pHandle);
        v.pParams->m_bSrtpRecvEnabled = 0;
        MEDIASERVICE_LOG(E_LOG_INFO, "%s strp recv disable !", v.pszName);
    }
    if (v.pParams->m_bSrtpSendEnabled == 0 && v.pParams->m_bSrtpRecvEnabled == 0) {
        rInfo.m_uiSuite = 0;
    }
    return 1;
}
