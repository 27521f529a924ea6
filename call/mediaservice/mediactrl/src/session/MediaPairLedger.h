#ifndef MEDIA_PAIR_LEDGER_H_
#define MEDIA_PAIR_LEDGER_H_

// The sessions that use a medium's socket pair. The services keep one RTP/RTCP pair per medium
// for the whole process (audio, and video for the main and the data streams), shared by every
// channel, toward one far address: the process carries one call with media at a time. The
// ledger keeps another session from replacing, closing or readdressing the pair under a call,
// running or held (its channel closed, its session alive):
//
//   - a session that pre-opens while another session holds the pair (took it by a pre-open) or
//     has a channel open on it gets the pair in use (its address and port), or a refusal when it
//     asks for another local address or must have the pair to itself (the audio preview);
//     otherwise its pre-open makes the pair, as the services do. A refused pre-open never
//     reaches the services, whose pre-open closes the pair before it binds anew (also when the
//     bind then fails);
//   - a session that asks again for a medium it prepared is answered where the pair is now: on
//     that address, the pair's port; on another one its own pair moves there (a pre-open anew)
//     when no other session uses it and its own channel is not open, and is refused otherwise,
//     so that no session is answered an address where nothing is bound. The services bind the
//     moved pair before they let the old one go: a move to an address this machine cannot bind
//     leaves the pair where it was;
//   - a channel toward another far address than that of another session's open channel is
//     refused;
//   - the pair closes when the last session that took it lets go and no channel is open on it;
//     a session that never took it closes nothing;
//   - the pair a call moves to another local address (the host's address change) moves only
//     when its two ports are free there (the far end sends to them), and is recorded there as
//     the rebind is handed to the services, so that no pre-open after it is judged against the
//     address the pair leaves.
//
// Every decision and the service call it leads to run under the ledger's lock, so that two
// host threads cannot interleave a check and the change it allows. The service calls made under
// it return without waiting on any other lock of the layer.

#include <stdint.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "MediaSharedParams.h"

class CMediaPairLedger {
public:
    explicit CMediaPairLedger(const char *pszMedium) : m_pszMedium(pszMedium) {}
    CMediaPairLedger(const CMediaPairLedger &) = delete;
    CMediaPairLedger &operator=(const CMediaPairLedger &) = delete;

    /* Whether a pre-open may share the pair with the sessions using it: a call's may (it is
     * answered the pair in use), the audio preview's may not (it sends to itself). */
    enum class Sharing { kShared, kAlone };

    /* Whether the session prepared this medium before (its address record holds a port). */
    enum class Asked { kFirst, kAgain };

    /* A session's pre-open on strLocal. pfnCreate makes the pair (the service's pre-open):
     * 0 and the port bound in *pusPort, else its failure. Called only when no other session
     * holds the pair or has a channel open on it; otherwise the pair in use is answered in
     * *pusPort (0), or, for another local address or eSharing kAlone, refused (-1) with a line
     * naming the session that holds it. Asked again (eAsked kAgain) by a session that holds the
     * pair: on the pair's address its port is answered without a service call; on another
     * address the pair moves only as described above. */
    int PreOpen(uint32_t uiSession, const std::string &strLocal,
                const std::function<int(uint16_t *)> &pfnCreate, uint16_t *pusPort,
                Sharing eSharing = Sharing::kShared, Asked eAsked = Asked::kFirst);

    /* A session's channel (one per medium and session) toward strFar:usFarPort: false, with an
     * error line, when another session's open channel goes elsewhere. */
    bool OpenChannel(uint32_t uiSession, const std::string &strFar, uint16_t usFarPort);
    /* Whether OpenChannel would take that channel, asked before a request takes anything: the
     * same answer and line, nothing recorded. */
    bool MayOpenChannel(uint32_t uiSession, const std::string &strFar, uint16_t usFarPort) const;
    void CloseChannel(uint32_t uiSession);

    /* The session lets the pair go; pfnClose (the service's post-close) runs when it was the
     * last session holding it and no channel is open on it. */
    void Release(uint32_t uiSession, const std::function<void()> &pfnClose);

    /* Whether a session's call may move the pair to strLocal: true when the ledger made no
     * pair, the pair is there already and the machine still has that address, or its two ports
     * bind there; false with a line. */
    bool MayReaddress(uint32_t uiSession, const std::string &strLocal) const;

    /* A session's call moves the pair to strLocal: pfnPost hands the services' rebind (which
     * keeps the port) to the medium's thread, 0 when handed. From then on the sessions'
     * pre-opens are judged against strLocal, also before the rebind has run. Nothing is recorded
     * when the post fails or the ledger made no pair. */
    int Readdress(uint32_t uiSession, const std::string &strLocal,
                  const std::function<int()> &pfnPost);

    /* The services are stopped: the pair is gone and no session holds it. */
    void Reset();

private:
    struct Channel {
        uint32_t uiSession;
        std::string strFar;
        uint16_t usFarPort;
    };
    const Channel *OtherChannel(uint32_t uiSession) const;
    bool HasChannel(uint32_t uiSession) const;
    /* True, with its line, when another session's open channel goes elsewhere. */
    bool ChannelRefused(uint32_t uiSession, const std::string &strFar, uint16_t usFarPort) const;
    /* The session's own pair (it alone uses it) moves to strLocal: false, with a line, when the
     * move is refused and the pair stays where it is. */
    bool MayMoveOwnPair(uint32_t uiSession, const std::string &strLocal, Asked eAsked) const;
    /* A session other than uiSession that holds the pair or has a channel on it, 0 when none;
     * *pbRunning tells whether its channel is open. */
    uint32_t OtherUser(uint32_t uiSession, bool *pbRunning) const;

    const char *m_pszMedium;
    mutable std::mutex m_Mutex;
    std::string m_strLocal;  // where the pair is bound; empty when the ledger made none
    uint16_t m_usPort = 0;
    std::set<uint32_t> m_setHolders;
    std::vector<Channel> m_vecChannels;
};

/* The ledgers of the audio pair and of the video pair. */
CMediaPairLedger &MediaAudioPairLedger();
CMediaPairLedger &MediaVideoPairLedger();

/* A session's pre-open of rAddr through the medium's ledger: the control object's pre-open
 * (CAudio or CVideo) makes the pair and writes the port bound into rAddr, or the pair another
 * session uses is answered there. 0, or -1 when refused or failed. */
template <class Control, class Params>
int PreOpenThroughLedger(CMediaPairLedger &rLedger, uint32_t uiSession, Control *pControl,
                         Params *pParams, CMediaTransAddr &rAddr,
                         CMediaPairLedger::Sharing eSharing = CMediaPairLedger::Sharing::kShared,
                         CMediaPairLedger::Asked eAsked = CMediaPairLedger::Asked::kFirst)
{
    if (pControl == nullptr) {
        return -1;
    }
    uint16_t usPort = 0;
    const int iRet = rLedger.PreOpen(
        uiSession, rAddr.m_strIp,
        [&](uint16_t *pusPort) {
            if (pControl->PreOpen(pParams) != 0) {
                return -1;
            }
            *pusPort = rAddr.m_usRtpPort;
            return 0;
        },
        &usPort, eSharing, eAsked);
    if (iRet != 0) {
        return -1;  // the pair, and the ports recorded for it, stay as they were
    }
    rAddr.m_usRtpPort = usPort;
    rAddr.m_usRtcpPort = static_cast<uint16_t>(usPort + 1);
    return 0;
}

#endif
