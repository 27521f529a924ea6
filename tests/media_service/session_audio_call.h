#ifndef SESSION_AUDIO_CALL_H_
#define SESSION_AUDIO_CALL_H_

// What the tests of a session's audio call to the far end of the audio service tests share: the
// engine channel's state and statistics, the session's pre-opened port, the far end on 127.0.0.2 near the session's port, the
// host's keys from the far end's, and the G.722 channel request to the far end.

#include <string.h>

#include <memory>

#include "MediaSessionImpl.h"
#include "call_leg.h"
#include "zev_audio_sim.h"

namespace sessioncall {

inline ZEV_SIM_CHANNEL_STATE ChannelState(int32_t channel)
{
    ZEV_SIM_CHANNEL_STATE s;
    memset(&s, 0, sizeof(s));
    (void)ZevAudioSim_GetChannelState(channel, &s);
    return s;
}

inline _ZEV_CHANNEL_STATISTICS_STRU Stats(int32_t channel)
{
    _ZEV_CHANNEL_STATISTICS_STRU s;
    memset(&s, 0, sizeof(s));
    EXPECT_EQ(ZEV_GetChannelStatistics(channel, &s), 0);
    return s;
}

// The session's audio pre-opened on 127.0.0.1: its RTP port, 0 when refused.
inline uint16_t PreOpenAudio(CMediaSession *s)
{
    _MEDIA_NET_ADDR_S local;
    memset(&local, 0, sizeof(local));
    local.enAddrType = 2;
    strcpy(local.unAddrIP.addrIpV4, "127.0.0.1");
    return s->GetLocalAddr(MEDIA_CHANNEL_AUDIO, &local) == 0 ? local.usRtpPort : 0;
}

// The far end on the first free pair of 127.0.0.2 above the session's RTP port, sending there;
// null when none could be bound.
inline std::unique_ptr<audiopeer::Peer> FarEnd(uint16_t localPort, uint16_t *pPeerPort)
{
    for (uint16_t p = static_cast<uint16_t>(localPort + 2); p < localPort + 42; p += 2) {
        std::unique_ptr<audiopeer::Peer> peer(new audiopeer::Peer("127.0.0.2", p));
        if (peer->Ok()) {
            *pPeerPort = p;
            peer->Target("127.0.0.1", localPort);
            return peer;
        }
    }
    return nullptr;
}

// The host's keys as it hands them over, from a key the far end also uses.
inline _MEDIA_CRYPTO_PARAMS HostKey(const audiopeer::SrtpSetup &setup)
{
    _MEDIA_CRYPTO_PARAMS key;
    memset(&key, 0, sizeof(key));
    key.enCryptoType = 2;
    key.uiCryptoSuite = setup.uiTagLen == 10 ? 1 : 2;
    memcpy(key.aucKey, setup.aucKey, sizeof(setup.aucKey));
    key.uiKeyLen = sizeof(setup.aucKey);
    key.uiMkiLen = setup.uiMkiLen;
    key.uiMkiValue = setup.ucMkiValue;
    return key;
}

// G.722 (payload type 9, 20 ms) both ways with SRTP to the far end's port.
inline tagMEDIA_CHAN_PARAMS SrtpG722To(uint16_t peerPort)
{
    tagMEDIA_CHAN_PARAMS chan;
    memset(&chan, 0, sizeof(chan));
    chan.enMediaDir = MEDIA_DIR_BOTH;
    chan.bSrtp = 1;
    chan.bandwidth = 64;
    chan.stAudio.enProtocolType = AUDIO_PROTOCOL_G722;
    chan.stAudio.ulPayloadType = 9;
    chan.stAudio.ulPacketTime = 20;
    chan.stAudio.ulSampleRate = 16;
    chan.stAudio.stRemoteAddr.enAddrType = 2;
    strcpy(chan.stAudio.stRemoteAddr.unAddrIP.addrIpV4, "127.0.0.2");
    chan.stAudio.stRemoteAddr.usRtpPort = peerPort;
    chan.stAudio.stRemoteAddr.usRtcpPort = static_cast<uint16_t>(peerPort + 1);
    return chan;
}

}  // namespace sessioncall

#endif
