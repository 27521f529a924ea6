#ifndef MEDIA_PAIR_LEDGER_H_
#define MEDIA_PAIR_LEDGER_H_

// The sessions that use a medium's socket pair. The services keep one RTP/RTCP pair per medium
// for the whole process (audio, and video for the main and the data streams), shared by every
// channel, toward one far address: the process carries one call with media at a time. The
// ledger keeps another session from replacing, closing or readdressing the pair under a call:
//
//   - a session that pre-opens while another session's channel is open on the pair gets the
//     pair in use (its address and port), or a refusal when it asks for another local address;
//     otherwise its pre-open makes the pair, as the services do;
//   - a channel toward another far address than that of another session's open channel is
//     refused;
//   - the pair closes when the last session that took it lets go and no channel is open on it;
//     a session that never took it closes nothing.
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

class CMediaPairLedger {
public:
    explicit CMediaPairLedger(const char *pszMedium) : m_pszMedium(pszMedium) {}
    CMediaPairLedger(const CMediaPairLedger &) = delete;
    CMediaPairLedger &operator=(const CMediaPairLedger &) = delete;

    /* A session's pre-open on strLocal. pfnCreate makes the pair (the service's pre-open):
     * 0 and the port bound in *pusPort, else its failure. Called only when no other session has
     * a channel open on the pair; otherwise the pair in use is answered in *pusPort (0), or, for
     * another local address, refused (-1). */
    int PreOpen(uint32_t uiSession, const std::string &strLocal,
                const std::function<int(uint16_t *)> &pfnCreate, uint16_t *pusPort);

    /* A session's channel (one per medium and session) toward strFar:usFarPort: false, with an
     * error line, when another session's open channel goes elsewhere. */
    bool OpenChannel(uint32_t uiSession, const std::string &strFar, uint16_t usFarPort);
    void CloseChannel(uint32_t uiSession);

    /* The session lets the pair go; pfnClose (the service's post-close) runs when it was the
     * last session holding it and no channel is open on it. */
    void Release(uint32_t uiSession, const std::function<void()> &pfnClose);

    /* The session whose channel is open on the pair, 0 when none. */
    uint32_t ChannelOwner() const;

    /* The services are stopped: the pair is gone and no session holds it. */
    void Reset();

private:
    struct Channel {
        uint32_t uiSession;
        std::string strFar;
        uint16_t usFarPort;
    };
    const Channel *OtherChannel(uint32_t uiSession) const;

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

#endif
