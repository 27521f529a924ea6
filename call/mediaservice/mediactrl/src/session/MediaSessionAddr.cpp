// The session's local addresses (socket pre-open per medium), the audio remote address, and the
// video tunnels of a data conference.
#include <string.h>

#include <string>

#include "MediaAudio.h"
#include "MediaPairLedger.h"
#include "MediaPreOpen.h"
#include "MediaServiceConfig.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"
#include "MediaVideo.h"

namespace {

constexpr uint32_t kIpV6 = 23;
constexpr uint32_t kChannelAudioRelay = 4;

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

// The record's text, read within its field.
std::string RecordText(const _MEDIA_NET_ADDR_S &stAddr)
{
    const char *pc = stAddr.unAddrIP.addrIpV6;
    return std::string(pc, strnlen(pc, sizeof(stAddr.unAddrIP.addrIpV6)));
}

void TakeRecordAddr(const _MEDIA_NET_ADDR_S &stAddr, const std::string &strText,
                    CMediaTransAddr *pAddr)
{
    pAddr->m_uiIpType = stAddr.enAddrType;
    pAddr->m_strIp = strText;
}

// A medium prepared before has a port: the ledger then answers where its pair is now.
CMediaPairLedger::Asked AskedOf(const CMediaTransAddr &rAddr)
{
    return rAddr.m_usRtpPort != 0 ? CMediaPairLedger::Asked::kAgain
                                  : CMediaPairLedger::Asked::kFirst;
}

// A prepared medium's pre-open refused or failed leaves its address where its pair still is:
// the services bind a pair that moves before they let the old one go.
void KeepWhereBound(CMediaPairLedger::Asked eAsked, const CMediaTransAddr &rKept,
                    CMediaTransAddr *pAddr)
{
    if (eAsked == CMediaPairLedger::Asked::kAgain) {
        pAddr->m_uiIpType = rKept.m_uiIpType;
        pAddr->m_strIp = rKept.m_strIp;
    }
}

// The bound address back into the record: at most 40 bytes for IPv6, 16 otherwise.
void AnswerAddr(const CMediaTransAddr &rAddr, _MEDIA_NET_ADDR_S *pstAddr)
{
    pstAddr->usRtpPort = rAddr.m_usRtpPort;
    pstAddr->usRtcpPort = rAddr.m_usRtcpPort;
    const size_t uiField = pstAddr->enAddrType == kIpV6 ? sizeof(pstAddr->unAddrIP.addrIpV6)
                                                        : sizeof(pstAddr->unAddrIP.addrIpV4);
    char *pc = pstAddr->unAddrIP.addrIpV6;
    memset(pc, 0, uiField);
    memcpy(pc, rAddr.m_strIp.data(),
           rAddr.m_strIp.size() < uiField ? rAddr.m_strIp.size() : uiField);
}

}  // namespace

int CMediaSession::GetLocalAddr(uint32_t enMediaType, _MEDIA_NET_ADDR_S *pstAddr)
{
    MEDIASERVICE_TRACE("GetLocalAddr");
    CMediaService *pService = Service();
    if (pstAddr == nullptr || pService == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstAddr:%p, service:%p", static_cast<void *>(pstAddr),
                         static_cast<void *>(pService));
        return -1;
    }
    const std::string strText = RecordText(*pstAddr);
    if (strText.empty()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ipAddr empty, addrtype: %d",
                         static_cast<int>(pstAddr->enAddrType));
        return -1;
    }
    CMediaAudioTrans &rAudio = m_pAudioParams->m_Trans;
    const CMediaTransAddr *pBound = nullptr;
    switch (enMediaType) {
    case MEDIA_CHANNEL_AUDIO:
    case kChannelAudioRelay: {
        const bool bRelay = enMediaType == kChannelAudioRelay;
        if (bRelay && m_pAudioParams->m_bChannelOpened == 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "main audio channel had closed!");
            return -1;
        }
        CMediaTransAddr &rAddr = bRelay ? rAudio.m_LocalAddr2 : rAudio.m_LocalAddr;
        if (bRelay) {
            rAudio.m_bUseLocalAddr2 = 1;
            CMediaServiceConfig *pConfig = pService->GetConfigPtr();
            if (rAddr.m_usPortRangeStart == 0 && pConfig != nullptr) {
                rAddr.m_usPortRangeStart = pConfig->m_usAudioStartPort2;
                rAddr.m_usPortRangeEnd = pConfig->m_usAudioEndPort2;
            }
        }
        // Asked again, the ledger answers where the pair is now (another session, or this
        // one's address change, may have moved it), or moves this session's own pair.
        const CMediaPairLedger::Asked eAsked = AskedOf(rAddr);
        const CMediaTransAddr stKept = rAddr;
        CAudio *pAudio = pService->GetAudioPtr();
        m_pAudioParams->m_uiCallId = m_ulSessionId;
        m_pAudioParams->m_uiPreOpenParam = 0;
        TakeRecordAddr(*pstAddr, strText, &rAddr);
        // The service's pre-open binds the relay's address while the flag is set.
        const uint32_t bUseRelayKept = rAudio.m_bUseLocalAddr2;
        rAudio.m_bUseLocalAddr2 = bRelay ? 1 : 0;
        const int iPreOpen =
            PreOpenThroughLedger(MediaAudioPairLedger(), m_ulSessionId, pAudio, m_pAudioParams,
                                 rAddr, CMediaPairLedger::Sharing::kShared, eAsked);
        rAudio.m_bUseLocalAddr2 = bRelay ? 1 : bUseRelayKept;
        if (iPreOpen != 0) {
            KeepWhereBound(eAsked, stKept, &rAddr);
            MEDIASERVICE_LOG(E_LOG_ERROR,
                             bRelay ? "Preopen zobq audio failed" : "Preopen audio failed");
            return -1;
        }
        pBound = &rAddr;
        break;
    }
    case MEDIA_CHANNEL_VIDEO:
    case MEDIA_CHANNEL_DATA: {
        const bool bData = enMediaType == MEDIA_CHANNEL_DATA;
        CMediaVideoParams *pParams = bData ? m_pDataParams : m_pVideoParams;
        CMediaTransAddr &rAddr = pParams->m_Trans.m_LocalAddr;
        // No call gives the auxiliary video a port range: a pre-open without one binds nothing
        // and must not answer port 0 as if it had.
        if (bData && rAddr.m_usPortRangeStart == 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Preopen secondvideo failed: no auxiliary port range");
            return -1;
        }
        const CMediaPairLedger::Asked eAsked = AskedOf(rAddr);
        const CMediaTransAddr stKept = rAddr;
        CVideo *pVideo = bData ? pService->GetDataPtr() : pService->GetVideoPtr();
        pParams->m_uiStreamKind = bData ? 1 : 0;
        TakeRecordAddr(*pstAddr, strText, &rAddr);
        if (PreOpenThroughLedger(MediaVideoPairLedger(), m_ulSessionId, pVideo, pParams, rAddr,
                                 CMediaPairLedger::Sharing::kShared, eAsked) != 0) {
            KeepWhereBound(eAsked, stKept, &rAddr);
            MEDIASERVICE_LOG(E_LOG_ERROR,
                             bData ? "Preopen secondvideo failed" : "Preopen video failed");
            return -1;
        }
        pBound = &rAddr;
        break;
    }
    default:
        MEDIASERVICE_LOG(E_LOG_ERROR, "enMediaType not support, enMediaType : %d",
                         static_cast<int>(enMediaType));
        return -1;
    }
    AnswerAddr(*pBound, pstAddr);
    MEDIASERVICE_LOG(E_LOG_INFO, "mediaType: %d, rtpPort: %d", static_cast<int>(enMediaType),
                     static_cast<int>(pstAddr->usRtpPort));
    return 0;
}

int CMediaSession::SetAudioRemoteAddr()
{
    MEDIASERVICE_TRACE("SetAudioRemoteAddr");
    CAudio *pAudio = Service() != nullptr ? Service()->GetAudioPtr() : nullptr;
    if (pAudio == nullptr || MediaHandleNow(m_pAudioHandle) == nullptr ||
        m_pAudioParams == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "params is null,(%p, %p, %p)", static_cast<void *>(pAudio),
                         MediaHandleNow(m_pAudioHandle), static_cast<void *>(m_pAudioParams));
        return -1;
    }
    const CMediaTransAddr &rRemote = m_pAudioParams->m_Trans.m_RemoteAddr;
    CIpAddr addr;
    addr.m_uiAddrType = 2;
    addr.m_strIpAddr = rRemote.m_strIp;
    addr.m_usRtpPort = rRemote.m_usRtpPort;
    addr.m_usRtcpPort = rRemote.m_usRtcpPort;
    int iRet = pAudio->SetRemoteIpAddr(MediaHandleNow(m_pAudioHandle), addr);
    if (iRet != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "SetAudioRemoteAddr(%s, %d) fail",
                         MaskedAddr(rRemote.m_strIp.c_str()).ac, rRemote.m_usRtpPort);
    }
    return iRet;
}

int CMediaSession::SetPxtTunnelForDataconf(uint32_t enAction)
{
    MEDIASERVICE_TRACE("SetPxtTunnelForDataconf");
    CVideo *pVideo = Service() != nullptr ? Service()->GetVideoPtr() : nullptr;
    if (pVideo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pVideo is null");
        return -1;
    }
    // Per action, two binds: {socket set (0 main, 1 data video), tunnel code}, requester 1.
    struct Bind {
        uint32_t uiSet;
        int iCode;
    };
    static const Bind kBinds[4][2] = {
        {{0, 10}, {1, 1}},
        {{0, 4}, {1, 7}},
        {{0, 10}, {1, 1}},
        {{1, 0}, {0, 11}},
    };
    if (enAction >= 4) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "unmatched action:%d", static_cast<int>(enAction));
        return -1;
    }
    for (const Bind &bind : kBinds[enAction]) {
        (void)pVideo->PxtBindSubTunnel(bind.uiSet, bind.iCode, 1);
    }
    return 0;
}
