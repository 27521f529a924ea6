// The session's conversions between the host's address and transport records and the
// parameters, the direction switch words, the coder-state words and the restart decision.
#include <string.h>

#include <string>

#include "MediaPreOpen.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "nuv_safe.h"

namespace {

constexpr uint32_t kIpV4 = 2;
constexpr uint32_t kIpV6 = 23;
constexpr uint32_t kRemoteChanged = 0x1; /* bit 0 of the modify masks */

// The address text of a host record, read within its field by the address type (16 bytes
// for IPv4 and anything else, 40 for IPv6): the host may leave out the terminator.
std::string AddrText(const _MEDIA_NET_ADDR_S &stAddr)
{
    if (stAddr.enAddrType == kIpV6) {
        const char *pcText = stAddr.unAddrIP.addrIpV6;
        return std::string(pcText, strnlen(pcText, sizeof(stAddr.unAddrIP.addrIpV6)));
    }
    const char *pcText = stAddr.unAddrIP.addrIpV4;
    return std::string(pcText, strnlen(pcText, sizeof(stAddr.unAddrIP.addrIpV4)));
}

bool Given(const void *p, const char *pszName)
{
    if (p == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s PTR is Null.", pszName);
        return false;
    }
    return true;
}

}  // namespace

bool MediaTransAddrUsable(const CMediaTransAddr &rAddr)
{
    return !rAddr.m_strIp.empty() && rAddr.m_strIp != "0.0.0.0" && rAddr.m_usRtpPort != 0;
}

uint32_t CMediaSession::CheckIpAddrParam(const _MEDIA_NET_ADDR_S *pstAddr)
{
    if (pstAddr == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstAddr NULL !");
        return 0;
    }
    if (pstAddr->enAddrType == kIpV4) {
        if (pstAddr->unAddrIP.addrIpV4[0] == '\0') {
            MEDIASERVICE_LOG(E_LOG_ERROR, "enAddrType: IPV4, unAddrIP.addrIpV4 NULL !");
            return 0;
        }
        return 1;
    }
    if (pstAddr->enAddrType == kIpV6) {
        if (pstAddr->unAddrIP.addrIpV6[0] == '\0') {
            MEDIASERVICE_LOG(E_LOG_ERROR, "enAddrType: IPV6, unAddrIP.addrIpV6 NULL !");
            return 0;
        }
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "enAddrType not support, enAddrType : %d",
                     static_cast<int>(pstAddr->enAddrType));
    return 0;
}

uint32_t CMediaSession::IsIpAddrChange(const CMediaTransAddr *pMediaTransAddr,
                                       const _MEDIA_NET_ADDR_S *pstAddr)
{
    if (pstAddr == nullptr || pMediaTransAddr == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstAddr : %p, pMediaTransAddr : %p !",
                         static_cast<const void *>(pstAddr),
                         static_cast<const void *>(pMediaTransAddr));
        return 0;
    }
    // Nothing stored yet.
    if (pMediaTransAddr->m_strIp.empty() && pMediaTransAddr->m_usRtpPort == 0) {
        return 0;
    }
    if ((pstAddr->enAddrType == kIpV4 || pstAddr->enAddrType == kIpV6) &&
        AddrText(*pstAddr) != pMediaTransAddr->m_strIp) {
        return 1;
    }
    return pstAddr->usRtpPort != pMediaTransAddr->m_usRtpPort ? 1 : 0;
}

void CMediaSession::ConverNetAddrToCMediaTransAddr(const _MEDIA_NET_ADDR_S *pstAddr,
                                                   CMediaTransAddr &rMediaTransAddr)
{
    if (!Given(pstAddr, "pstAddr")) {
        return;
    }
    if (pstAddr->enAddrType == kIpV4) {
        rMediaTransAddr.m_strIp = AddrText(*pstAddr);
    } else if (pstAddr->enAddrType == kIpV6) {
        rMediaTransAddr.m_strIp = AddrText(*pstAddr);
        rMediaTransAddr.m_uiAddrExt = pstAddr->uiAddrExt;
    } else {
        MEDIASERVICE_LOG(E_LOG_WARNING, "err>ip type not support, ipType: %d",
                         static_cast<int>(pstAddr->enAddrType));
        return;
    }
    rMediaTransAddr.m_uiIpType = pstAddr->enAddrType;
    rMediaTransAddr.m_usRtpPort = pstAddr->usRtpPort;
    rMediaTransAddr.m_usRtcpPort = pstAddr->usRtcpPort;
}

void CMediaSession::ConverCMediaTransAddrToNetAddr(const CMediaTransAddr &rMediaTransAddr,
                                                   _MEDIA_NET_ADDR_S *pstAddr)
{
    if (!Given(pstAddr, "pstAddr")) {
        return;
    }
    // A text longer than its field leaves the field empty (the bounded copy).
    const char *pszText = rMediaTransAddr.m_strIp.c_str();
    if (rMediaTransAddr.m_uiIpType == kIpV4) {
        (void)nuv_strcpy_s(pstAddr->unAddrIP.addrIpV4, sizeof(pstAddr->unAddrIP.addrIpV4), pszText);
    } else if (rMediaTransAddr.m_uiIpType == kIpV6) {
        (void)nuv_strcpy_s(pstAddr->unAddrIP.addrIpV6, sizeof(pstAddr->unAddrIP.addrIpV6), pszText);
        pstAddr->uiAddrExt = rMediaTransAddr.m_uiAddrExt;
    } else {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ip type not support, ipType: %d",
                         static_cast<int>(rMediaTransAddr.m_uiIpType));
        return;
    }
    pstAddr->enAddrType = rMediaTransAddr.m_uiIpType;
    pstAddr->usRtpPort = rMediaTransAddr.m_usRtpPort;
}

void CMediaSession::ConvertAudioDirectionToSwitch(uint32_t enDir, uint32_t &uiSwitch)
{
    uiSwitch = MediaAudioDirSwitch(enDir);
}

void CMediaSession::ConvertAudioStreamDirectionToSwitch(uint32_t enDir, uint32_t &uiSwitch)
{
    switch (enDir) {
    case MEDIA_STREAM_DIR_UP:
        uiSwitch = 0x30000;
        break;
    case MEDIA_STREAM_DIR_DOWN:
        uiSwitch = 0x3;
        break;
    default:
        uiSwitch = 0;
        break;
    }
}

void CMediaSession::CopyAudioTransParams(const tagMEDIA_CHAN_PARAMS *pstChan,
                                         CMediaAudioTrans *pTrans)
{
    if (!Given(pstChan, "pstChan") || !Given(pTrans, "pTrans")) {
        return;
    }
    pTrans->m_bSrtp = pstChan->bSrtp;
    pTrans->m_bSecs = pstChan->bSecs;
    const _MEDIA_NET_ADDR_S &stRemote = pstChan->stAudio.stRemoteAddr;
    if (CheckIpAddrParam(&stRemote) != 0) {
        if (IsIpAddrChange(&pTrans->m_RemoteAddr, &stRemote) != 0) {
            m_pAudioParams->m_uiReserved3 |= kRemoteChanged;
        }
        ConverNetAddrToCMediaTransAddr(&stRemote, pTrans->m_RemoteAddr);
    }
    // A host without a UDP audio relay leaves its client address zero, of no address type:
    // there is nothing to take, and nothing to warn about.
    const _MEDIA_NET_ADDR_S &stClient = pstChan->stAudio.stZOBQClientAddr;
    if (stClient.enAddrType != 0) {
        ConverNetAddrToCMediaTransAddr(&stClient, pTrans->m_ExtAddr);
    }
    // The relay client's address is masked like every address in the log.
    MEDIASERVICE_LOG(E_LOG_INFO, "stZOBQClientAddr:%s, rtp:%u, rtcp:%u",
                     MaskedAddr(AddrText(stClient).c_str()).ac,
                     static_cast<uint32_t>(stClient.usRtpPort),
                     static_cast<uint32_t>(stClient.usRtcpPort));
}

uint32_t CMediaSession::CopyAudioTransParamsEx(const tagMEDIA_STREAM_PARAMS *pstStream,
                                               CMediaAudioTrans *pTrans)
{
    if (!Given(pstStream, "pstStream") || !Given(pTrans, "pTrans")) {
        return 0;
    }
    pTrans->m_bSrtp = pstStream->bSrtp;
    const _MEDIA_NET_ADDR_S &stRemote = pstStream->stAudio.stRemoteAddr;
    if (CheckIpAddrParam(&stRemote) == 0) {
        return 0;
    }
    if (IsIpAddrChange(&pTrans->m_RemoteAddr, &stRemote) != 0) {
        m_pAudioParams->m_uiReserved3 |= kRemoteChanged;
    }
    ConverNetAddrToCMediaTransAddr(&stRemote, pTrans->m_RemoteAddr);
    return 1;
}

uint32_t CMediaSession::CopyVideoTransParams(const tagMEDIA_STREAM_PARAMS *pstStream,
                                             CMediaVideoParams *pVideoParams)
{
    if (!Given(pstStream, "pstStream") || !Given(pVideoParams, "pVideoParams")) {
        return 0;
    }
    CMediaVideoTrans &rTrans = pVideoParams->m_Trans;
    rTrans.m_bEncrypted = pstStream->bSrtp;
    MEDIASERVICE_LOG(E_LOG_INFO, "m_bUseRtcpFir : %u m_bUseRtcpPli : %u, m_bUseRtcpNack : %u",
                     rTrans.m_bUseRtcpFir, rTrans.m_bUseRtcpPli, rTrans.m_bUseRtcpNack);
    const _MEDIA_NET_ADDR_S &stRemote = pstStream->stVideo.stRemoteAddr;
    if (CheckIpAddrParam(&stRemote) == 0) {
        return 0;
    }
    if (IsIpAddrChange(&rTrans.m_RemoteAddr, &stRemote) != 0) {
        pVideoParams->m_uiAddrChanged |= kRemoteChanged;
    }
    ConverNetAddrToCMediaTransAddr(&stRemote, rTrans.m_RemoteAddr);
    return 1;
}

void CMediaSession::SetAudioCoderState(uint32_t enChanDir, uint32_t uiValue,
                                       CMediaAudioParams *pAudioParams)
{
    if (pAudioParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudioParams NULL !");
        return;
    }
    if (enChanDir == MEDIA_DIR_RECV || enChanDir == MEDIA_DIR_BOTH) {
        pAudioParams->m_uiReserved2 = uiValue;
    }
    if (enChanDir == MEDIA_DIR_SEND || enChanDir == MEDIA_DIR_BOTH) {
        pAudioParams->m_uiReserved1 = uiValue;
    }
}

void CMediaSession::SetAudioCoderStateEx(uint32_t enStreamDir, uint32_t uiValue,
                                         CMediaAudioParams *pAudioParams)
{
    MEDIASERVICE_LOG(E_LOG_INFO, "enMediaDir=%d", static_cast<int>(enStreamDir));
    if (pAudioParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pAudioParams NULL !");
        return;
    }
    // As the channel's directions by number: 0 word B, 1 word A.
    if (enStreamDir == MEDIA_STREAM_DIR_UP) {
        pAudioParams->m_uiReserved2 = uiValue;
    } else if (enStreamDir == MEDIA_STREAM_DIR_DOWN) {
        pAudioParams->m_uiReserved1 = uiValue;
    }
}

uint32_t CMediaSession::IsNeedRestartChannel(const tagMEDIA_CHAN_PARAMS *pstChan)
{
    if (!Given(pstChan, "pstChan")) {
        return 0;
    }
    switch (pstChan->enMediaType) {
    case MEDIA_CHANNEL_AUDIO:
        MEDIASERVICE_LOG(E_LOG_DEBUG, "Audio restart channel always !");
        return 1;
    case MEDIA_CHANNEL_VIDEO:
        return IsNeedRestartVideoChannel(pstChan);
    case MEDIA_CHANNEL_DATA:
        return IsNeedRestartSecondVideoChannel(pstChan);
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "MediaType not support, enMediaType : %d",
                         static_cast<int>(pstChan->enMediaType));
        return 0;
    }
}

uint32_t CMediaSession::IsNeedRestartVideoChannel(const tagMEDIA_CHAN_PARAMS *)
{
    return 0;
}

uint32_t CMediaSession::IsNeedRestartSecondVideoChannel(const tagMEDIA_CHAN_PARAMS *)
{
    return 0;
}
