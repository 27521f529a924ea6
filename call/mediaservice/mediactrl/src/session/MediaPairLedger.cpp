// Which sessions use each medium's socket pair, and the pre-opens, channel opens and
// post-closes that the pair's users allow.
#include "MediaPairLedger.h"

#include <netinet/in.h>
#include <string.h>

#include <algorithm>

#include "MediaPreOpen.h"
#include "MediaServiceLog.h"
#include "osak_socket.h"

namespace {

// Constructed with the library, before any host call: they outlive every session.
CMediaPairLedger g_audioPairLedger("audio");
CMediaPairLedger g_videoPairLedger("video");

// Whether a UDP socket binds on the address text at the port, read as the services read it.
int BindOne(const std::string &strLocal, uint16_t usPort)
{
    const int iSock = OSAK_Socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (iSock < 0) {
        return -1;
    }
    sockaddr_in stAddr;
    memset(&stAddr, 0, sizeof(stAddr));
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(usPort);
    stAddr.sin_addr.s_addr = OSAK_InetAddr(strLocal.c_str());
    if (OSAK_Bind(iSock, reinterpret_cast<const sockaddr *>(&stAddr), sizeof(stAddr)) != 0) {
        (void)OSAK_CloseSocket(iSock);
        return -1;
    }
    return iSock;
}

// Whether the pair's two ports (RTP and the RTCP port above it) are free on the address: the
// services' move keeps the pair's port there, where the far end sends.
bool PairBindable(const std::string &strLocal, uint16_t usPort)
{
    const int iRtp = BindOne(strLocal, usPort);
    const int iRtcp = iRtp >= 0 ? BindOne(strLocal, static_cast<uint16_t>(usPort + 1)) : -1;
    for (int iSock : {iRtp, iRtcp}) {
        if (iSock >= 0) {
            (void)OSAK_CloseSocket(iSock);
        }
    }
    return iRtcp >= 0;
}

// Whether the machine still has the address: a socket binds there on a port of the system's
// choice.
bool AddressOnMachine(const std::string &strLocal)
{
    const int iSock = BindOne(strLocal, 0);
    if (iSock < 0) {
        return false;
    }
    (void)OSAK_CloseSocket(iSock);
    return true;
}

}  // namespace

CMediaPairLedger &MediaAudioPairLedger()
{
    return g_audioPairLedger;
}

CMediaPairLedger &MediaVideoPairLedger()
{
    return g_videoPairLedger;
}

const CMediaPairLedger::Channel *CMediaPairLedger::OtherChannel(uint32_t uiSession) const
{
    for (const Channel &c : m_vecChannels) {
        if (c.uiSession != uiSession) {
            return &c;
        }
    }
    return nullptr;
}

bool CMediaPairLedger::HasChannel(uint32_t uiSession) const
{
    return std::any_of(m_vecChannels.begin(), m_vecChannels.end(),
                       [uiSession](const Channel &c) { return c.uiSession == uiSession; });
}

bool CMediaPairLedger::MayMoveOwnPair(uint32_t uiSession, const std::string &strLocal,
                                      Asked eAsked) const
{
    // A pre-open anew would drop the far address under the running call: a call moves with the
    // host's address change, which keeps it. (The relay's first pre-open does move it.)
    if (eAsked == Asked::kAgain && HasChannel(uiSession)) {
        MEDIASERVICE_LOG(E_LOG_ERROR,
                         "%s pre-open of sessid[%u] on %s refused: its call runs on the %s pair "
                         "on %s port %u",
                         m_pszMedium, uiSession, MaskedAddr(strLocal.c_str()).ac, m_pszMedium,
                         MaskedAddr(m_strLocal.c_str()).ac, m_usPort);
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "%s pair of sessid[%u] moves from %s port %u to %s", m_pszMedium,
                     uiSession, MaskedAddr(m_strLocal.c_str()).ac, m_usPort,
                     MaskedAddr(strLocal.c_str()).ac);
    return true;
}

uint32_t CMediaPairLedger::OtherUser(uint32_t uiSession, bool *pbRunning) const
{
    if (const Channel *pRunning = OtherChannel(uiSession)) {
        *pbRunning = true;
        return pRunning->uiSession;
    }
    *pbRunning = false;
    for (uint32_t uiHolder : m_setHolders) {
        if (uiHolder != uiSession) {
            return uiHolder;
        }
    }
    return 0;
}

int CMediaPairLedger::PreOpen(uint32_t uiSession, const std::string &strLocal,
                              const std::function<int(uint16_t *)> &pfnCreate, uint16_t *pusPort,
                              Sharing eSharing, Asked eAsked)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    bool bRunning = false;
    if (const uint32_t uiUser = OtherUser(uiSession, &bRunning)) {
        // The services' pre-open would close the pair first: a call, also one on hold, would
        // resume on sockets that are gone or bound elsewhere.
        const char *pszCall = bRunning ? "running" : "held";
        if (eSharing == Sharing::kAlone || strLocal != m_strLocal) {
            MEDIASERVICE_LOG(E_LOG_ERROR,
                             "%s pre-open of sessid[%u] on %s refused: the %s pair carries "
                             "sessid[%u]'s %s call on %s port %u",
                             m_pszMedium, uiSession, MaskedAddr(strLocal.c_str()).ac, m_pszMedium,
                             uiUser, pszCall, MaskedAddr(m_strLocal.c_str()).ac, m_usPort);
            return -1;
        }
        // The pair stays as it is: the session is answered the port it already has.
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "%s pair in use by sessid[%u]'s %s call: sessid[%u] shares port %u",
                         m_pszMedium, uiUser, pszCall, uiSession, m_usPort);
        m_setHolders.insert(uiSession);
        *pusPort = m_usPort;
        return 0;
    }
    // The session's own pair, when it has one: asked again on its address, it is answered
    // there; elsewhere it moves, or stays and the pre-open is refused.
    const bool bOwnPair = !m_strLocal.empty() && m_setHolders.count(uiSession) != 0;
    if (bOwnPair && strLocal == m_strLocal && eAsked == Asked::kAgain) {
        *pusPort = m_usPort;
        return 0;
    }
    if (bOwnPair && strLocal != m_strLocal && !MayMoveOwnPair(uiSession, strLocal, eAsked)) {
        return -1;
    }
    // The services bind a pair that moves before they let the old one go: a failure leaves it
    // where it was.
    const int iRet = pfnCreate(pusPort);
    if (iRet != 0 || *pusPort == 0) {
        return iRet;  // a failure, or nothing bound (no port range)
    }
    m_strLocal = strLocal;
    m_usPort = *pusPort;
    m_setHolders.insert(uiSession);
    return 0;
}

bool CMediaPairLedger::ChannelRefused(uint32_t uiSession, const std::string &strFar,
                                      uint16_t usFarPort) const
{
    const Channel *pRunning = OtherChannel(uiSession);
    if (pRunning == nullptr || (pRunning->strFar == strFar && pRunning->usFarPort == usFarPort)) {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR,
                     "%s channel of sessid[%u] to %s:%u refused: the %s pair carries "
                     "sessid[%u]'s call to %s:%u",
                     m_pszMedium, uiSession, MaskedAddr(strFar.c_str()).ac, usFarPort, m_pszMedium,
                     pRunning->uiSession, MaskedAddr(pRunning->strFar.c_str()).ac,
                     pRunning->usFarPort);
    return true;
}

bool CMediaPairLedger::MayOpenChannel(uint32_t uiSession, const std::string &strFar,
                                      uint16_t usFarPort) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !ChannelRefused(uiSession, strFar, usFarPort);
}

bool CMediaPairLedger::OpenChannel(uint32_t uiSession, const std::string &strFar,
                                   uint16_t usFarPort)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (ChannelRefused(uiSession, strFar, usFarPort)) {
        return false;
    }
    auto own = std::find_if(m_vecChannels.begin(), m_vecChannels.end(),
                            [uiSession](const Channel &c) { return c.uiSession == uiSession; });
    if (own != m_vecChannels.end()) {
        own->strFar = strFar;
        own->usFarPort = usFarPort;
    } else {
        m_vecChannels.push_back({uiSession, strFar, usFarPort});
    }
    return true;
}

void CMediaPairLedger::CloseChannel(uint32_t uiSession)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_vecChannels.erase(
        std::remove_if(m_vecChannels.begin(), m_vecChannels.end(),
                       [uiSession](const Channel &c) { return c.uiSession == uiSession; }),
        m_vecChannels.end());
}

void CMediaPairLedger::Release(uint32_t uiSession, const std::function<void()> &pfnClose)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_setHolders.erase(uiSession) == 0) {
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] holds no %s pair: nothing to close", uiSession,
                         m_pszMedium);
        return;
    }
    if (!m_setHolders.empty() || !m_vecChannels.empty()) {
        MEDIASERVICE_LOG(E_LOG_INFO, "%s pair kept: %u sessions hold it, %u channels use it",
                         m_pszMedium, static_cast<uint32_t>(m_setHolders.size()),
                         static_cast<uint32_t>(m_vecChannels.size()));
        return;
    }
    m_strLocal.clear();
    m_usPort = 0;
    pfnClose();
}

bool CMediaPairLedger::MayReaddress(uint32_t uiSession, const std::string &strLocal) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_strLocal.empty()) {
        return true;
    }
    // The pair's own address: nothing moves, but the host asks because its network changed,
    // and an address the machine has lost carries no call: answered as a move that cannot be
    // made (the pair's own sockets hold its ports there, so another port is tried).
    if (strLocal == m_strLocal) {
        if (AddressOnMachine(strLocal)) {
            return true;
        }
        MEDIASERVICE_LOG(E_LOG_ERROR,
                         "%s pair of sessid[%u] not moved: its address %s is no longer on this "
                         "machine",
                         m_pszMedium, uiSession, MaskedAddr(strLocal.c_str()).ac);
        return false;
    }
    if (PairBindable(strLocal, m_usPort)) {
        return true;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR,
                     "%s pair of sessid[%u] not moved to %s: its ports %u and %u do not bind "
                     "there; it stays on %s",
                     m_pszMedium, uiSession, MaskedAddr(strLocal.c_str()).ac, m_usPort,
                     static_cast<uint32_t>(static_cast<uint16_t>(m_usPort + 1)),
                     MaskedAddr(m_strLocal.c_str()).ac);
    return false;
}

int CMediaPairLedger::Readdress(uint32_t uiSession, const std::string &strLocal,
                                const std::function<int()> &pfnPost)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int iRet = pfnPost();
    if (iRet != 0 || m_strLocal.empty()) {
        return iRet;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, "%s pair moved by sessid[%u] from %s to %s, port %u", m_pszMedium,
                     uiSession, MaskedAddr(m_strLocal.c_str()).ac, MaskedAddr(strLocal.c_str()).ac,
                     m_usPort);
    m_strLocal = strLocal;
    return 0;
}

void CMediaPairLedger::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_strLocal.clear();
    m_usPort = 0;
    m_setHolders.clear();
    m_vecChannels.clear();
}
