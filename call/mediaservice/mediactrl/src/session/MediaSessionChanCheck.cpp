// What an audio channel record must be for the session to run it, checked before an open or an
// update takes anything of it: a refused request leaves the session's settings and its running
// channel as they were.
#include <stdio.h>
#include <string.h>

#include <string>

#include "MediaPairLedger.h"
#include "MediaPreOpen.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"

namespace {

constexpr uint32_t kRecordIpV4 = 2;
constexpr uint32_t kRecordIpV6 = 23;
constexpr uint32_t kTopPayloadType = 127;
constexpr uint32_t kFirstDynamicPayloadType = 96;
constexpr uint32_t kPreviewAsked = 2;
constexpr uint32_t kFarChangeBit = 0x1; /* bit 0 of the modify mask */
constexpr uint32_t kSwitchEncBits = 0x30000;
constexpr uint32_t kSwitchDecBits = 0x3;

// The far address a record names: its text (read within its field) and RTP port when it has
// one of the address types the session takes, else nothing (the session keeps the one it has).
bool FarGiven(const _MEDIA_NET_ADDR_S &rAddr, std::string *pstrText)
{
    const char *pc =
        rAddr.enAddrType == kRecordIpV6 ? rAddr.unAddrIP.addrIpV6 : rAddr.unAddrIP.addrIpV4;
    const size_t uiField = rAddr.enAddrType == kRecordIpV6 ? sizeof(rAddr.unAddrIP.addrIpV6)
                                                           : sizeof(rAddr.unAddrIP.addrIpV4);
    if ((rAddr.enAddrType != kRecordIpV4 && rAddr.enAddrType != kRecordIpV6) || pc[0] == '\0') {
        return false;
    }
    pstrText->assign(pc, strnlen(pc, uiField));
    return true;
}

// Redundancy on a payload type the audio or the telephone events have, where the engine is
// given that type: a dynamic one (96 to 127), or any for Opus, whose redundancy may follow the
// network. A type below 96 for another codec never reaches the engine (a host that leaves the
// field at zero sends PCMU's 0), and is left as it was.
bool RedundancyCollides(const tagMEDIA_AUDIO_CHAN_PARAMS &rAudio, uint32_t uiAudioPt)
{
    if (rAudio.bRedundancy == 0) {
        return false;
    }
    const uint32_t uiRedPt = rAudio.uiRedundancyPT & 0xFFu;
    if (uiRedPt < kFirstDynamicPayloadType && rAudio.enProtocolType != AUDIO_PROTOCOL_OPUS) {
        return false;
    }
    return uiRedPt == uiAudioPt || (rAudio.bUse2833 == 1 && uiRedPt == rAudio.ui2833PTValue);
}

}  // namespace

bool CMediaSession::AudioUpdateRestarts(const tagMEDIA_CHAN_PARAMS &rstChan)
{
    if (MediaHandleNow(m_pAudioHandle) == nullptr) {
        return false;
    }
    MediaLocker lock(m_Mutex);
    // A far end an open stored but did not reach (its open failed after taking the record) is
    // still marked in the modify mask: the next update applies it.
    if ((m_pAudioParams->m_uiReserved3 & kFarChangeBit) != 0) {
        return true;
    }
    std::string strFar;
    const CMediaTransAddr &rStored = m_pAudioParams->m_Trans.m_RemoteAddr;
    return FarGiven(rstChan.stAudio.stRemoteAddr, &strFar) &&
           (strFar != rStored.m_strIp ||
            rstChan.stAudio.stRemoteAddr.usRtpPort != rStored.m_usRtpPort);
}

bool CMediaSession::AudioChannelRefused(const tagMEDIA_CHAN_PARAMS &rstChan, const char *pszOp,
                                        bool bOpens)
{
    if (AudioCodecRefused(rstChan.stAudio, pszOp)) {
        return true;
    }
    const tagMEDIA_AUDIO_CHAN_PARAMS &rAudio = rstChan.stAudio;
    // The far end, local address and keys an open would run with: the record's where it gives
    // them, the session's otherwise.
    CMediaTransAddr stFar;
    CMediaTransAddr stLocal;
    CMediaSrtpInfo stKeys;
    {
        MediaLocker lock(m_Mutex);
        stFar = m_pAudioParams->m_Trans.m_RemoteAddr;
        stLocal = m_pAudioParams->m_Trans.m_LocalAddr;
        stKeys = m_pAudioParams->m_Trans.m_SrtpInfo;
    }
    const bool bFarGiven = FarGiven(rAudio.stRemoteAddr, &stFar.m_strIp);
    if (bFarGiven) {
        stFar.m_usRtpPort = rAudio.stRemoteAddr.usRtpPort;
    }
    uint32_t uiPt = rAudio.ulPayloadType;
    uint32_t uiRate = 0;
    std::string strName;
    GetAudioCodecName_Pt_SampleRate(rAudio.enProtocolType, &uiPt, &uiRate, strName);

    const uint32_t uiSides = MediaAudioDirSwitch(rstChan.enMediaDir);
    char acWhy[160] = "";
    if (uiSides == 0) {
        (void)snprintf(acWhy, sizeof(acWhy), "direction %u names no side", rstChan.enMediaDir);
    } else if (rAudio.bUse2833 == 1 && rAudio.ui2833PTValue > kTopPayloadType) {
        (void)snprintf(acWhy, sizeof(acWhy),
                       "telephone-event payload type %u: a payload type is 0 to 127",
                       rAudio.ui2833PTValue);
    } else if (rAudio.bUse2833 == 1 && rAudio.ui2833PTValue == uiPt) {
        // Every audio packet of that type would be read as an event, and ours sent as one.
        (void)snprintf(acWhy, sizeof(acWhy),
                       "telephone events on the audio's payload type %u: every packet would be "
                       "an event",
                       uiPt);
    } else if (RedundancyCollides(rAudio, uiPt)) {
        // The engine takes every packet of its redundancy type for redundancy: none would play,
        // or the events would be read from redundant audio.
        (void)snprintf(acWhy, sizeof(acWhy),
                       "redundancy on payload type %u, the audio's or the events'",
                       rAudio.uiRedundancyPT & 0xFFu);
    } else if ((bFarGiven || bOpens) && m_uiAudioPreviewState != kPreviewAsked &&
               !MediaTransAddrUsable(stFar)) {
        (void)snprintf(acWhy, sizeof(acWhy), "no far end to send to (%s:%u)",
                       MaskedAddr(stFar.m_strIp.c_str()).ac,
                       static_cast<uint32_t>(stFar.m_usRtpPort));
    } else if (bOpens && !MediaTransAddrUsable(stLocal)) {
        (void)snprintf(acWhy, sizeof(acWhy), "no local address: the audio is not pre-opened");
    } else if (bOpens && MediaSrtpLacksKeys(rstChan.bSrtp, stKeys,
                                            (uiSides & kSwitchEncBits) == kSwitchEncBits,
                                            (uiSides & kSwitchDecBits) == kSwitchDecBits)) {
        (void)snprintf(acWhy, sizeof(acWhy), "SRTP without keys");
    } else if (bOpens && m_uiAudioPreviewState != kPreviewAsked &&
               !MediaAudioPairLedger().MayOpenChannel(m_ulSessionId, stFar.m_strIp,
                                                      stFar.m_usRtpPort)) {
        (void)snprintf(acWhy, sizeof(acWhy), "the audio pair carries another call");
    } else {
        return false;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "%s refused: %s", pszOp, acWhy);
    return true;
}
