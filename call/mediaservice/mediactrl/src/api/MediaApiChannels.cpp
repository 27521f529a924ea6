// The media API's channel and stream calls: forwarders to the service (frame: bare with the
// service gate, unless a function says otherwise) with the checks of the host's records the
// session would read beyond their fields, and of the addresses the sockets would be bound on or
// send to; each refusal is 3 (5 for an address type the sockets do not carry) before anything
// is copied.
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "MediaApiFrame.h"
#include "MediaApiRecords.h"
#include "MediaServiceImpl.h"
#include "nuv_media_api.h"
#include "osak_socket.h"
#include "rtc_media_socket.h"

namespace {

/* The key field of the crypto record. */
constexpr uint32_t kCryptoKeyMax = sizeof(_MEDIA_CRYPTO_PARAMS::aucKey);

CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

/* A refusal of a host record: its line and 3. */
int Refused(const char *pszWhy)
{
    MEDIAAPI_LOG(E_LOG_ERROR, "%s", pszWhy);
    return MEDIA_RET_NULL_PARAM;
}

/* What the layer does with an address of a host record: binds a pair on it (a pre-open),
 * sends to it (a far end), or stores it (the relay client's). */
enum class AddrUse { kBound, kSentTo, kStored };

/* An IPv4 text ends within its 16 bytes and is an address a socket can be bound on or send to. */
bool Ipv4TextUsable(const _MEDIA_NET_ADDR_S &rAddr)
{
    const char *pc = rAddr.unAddrIP.addrIpV4;
    return memchr(pc, '\0', sizeof(rAddr.unAddrIP.addrIpV4)) != nullptr &&
           RtcMediaAddrUsable(pc) != 0;
}

/* An address record by its use: 0, or a refusal with its line and nothing taken. The sockets
 * are IPv4 only: IPv6 is refused (5) where a pair would be bound on it or send to it, and
 * stored as it stands. A far end's record of another type has no text the session reads. The
 * relay client's empty text is no relay. */
int CheckAddr(const _MEDIA_NET_ADDR_S &rAddr, AddrUse eUse, const char *pszWhat)
{
    if (!MediaApiAddrTerminated(rAddr)) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s address text not terminated!", pszWhat);
        return MEDIA_RET_NULL_PARAM;
    }
    const bool bIpv6 = rAddr.enAddrType == MEDIA_ADDR_IPV6;
    if (bIpv6 && eUse != AddrUse::kStored) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s: IPv6 not supported, the sockets are IPv4", pszWhat);
        return MEDIA_RET_UNKNOWN_CMD;
    }
    if (rAddr.enAddrType != MEDIA_ADDR_IPV4) {
        if (eUse != AddrUse::kBound) {
            return MEDIA_RET_OK;
        }
        MEDIAAPI_LOG(E_LOG_ERROR, "%s: address type %u not supported", pszWhat, rAddr.enAddrType);
        return MEDIA_RET_UNKNOWN_CMD;
    }
    if (eUse == AddrUse::kStored && rAddr.unAddrIP.addrIpV4[0] == '\0') {
        return MEDIA_RET_OK;
    }
    if (!Ipv4TextUsable(rAddr)) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s: not an IPv4 address a socket can use", pszWhat);
        return MEDIA_RET_NULL_PARAM;
    }
    return MEDIA_RET_OK;
}

/* A channel record for the open and the update: null, its far end's and its relay client's
 * addresses. */
int CheckChanRecord(const tagMEDIA_CHAN_PARAMS *pstChan)
{
    if (pstChan == nullptr) {
        return Refused("pstChanParams is null!");
    }
    const int iFar = CheckAddr(pstChan->stAudio.stRemoteAddr, AddrUse::kSentTo, "stRemoteAddr");
    if (iFar != MEDIA_RET_OK) {
        return iFar;
    }
    return CheckAddr(pstChan->stAudio.stZOBQClientAddr, AddrUse::kStored, "stZOBQClientAddr");
}

int CheckStreamRecord(const tagMEDIA_STREAM_PARAMS *pstStream)
{
    if (pstStream == nullptr) {
        return Refused("pstStreamParams is null!");
    }
    if (pstStream->enMediaType == MEDIA_CHANNEL_AUDIO) {
        return CheckAddr(pstStream->stAudio.stRemoteAddr, AddrUse::kSentTo, "stRemoteAddr");
    }
    if (pstStream->enMediaType == MEDIA_CHANNEL_VIDEO) {
        // A preview sends to its own pair: the far end of its record is not used.
        const int iFar = CheckAddr(pstStream->stVideo.stRemoteAddr,
                                   pstStream->bPreview != 0 ? AddrUse::kStored : AddrUse::kSentTo,
                                   "stRemoteAddr");
        if (iFar != MEDIA_RET_OK) {
            return iFar;
        }
        if (pstStream->stVideo.usDecPtNum > MEDIA_DEC_PT_NUM) {
            MEDIAAPI_LOG(E_LOG_ERROR, "usDecPtNum %u above %u", pstStream->stVideo.usDecPtNum,
                         static_cast<unsigned>(MEDIA_DEC_PT_NUM));
            return MEDIA_RET_NULL_PARAM;
        }
    }
    return MEDIA_RET_OK;
}

/* The video tables of a multi-stream update (a null table is the service's to refuse). */
int CheckUpTable(const tagMEDIA_S_UP_STREAM_INFO *pstUp)
{
    if (pstUp == nullptr) {
        return MEDIA_RET_OK;
    }
    if (memchr(pstUp->acSeqNo, '\0', sizeof(pstUp->acSeqNo)) == nullptr) {
        return Refused("up stream sequence text not terminated!");
    }
    if (pstUp->ulNum > MEDIA_UP_STREAM_NUM) {
        MEDIAAPI_LOG(E_LOG_ERROR, "up stream count %u above %u", pstUp->ulNum,
                     static_cast<unsigned>(MEDIA_UP_STREAM_NUM));
        return MEDIA_RET_NULL_PARAM;
    }
    return MEDIA_RET_OK;
}

int CheckDownTable(const tagMEDIA_S_DOWN_STREAM_INFO *pstDown)
{
    if (pstDown != nullptr && pstDown->ulNum > STRATEGY_MAX_WND_NUM) {
        MEDIAAPI_LOG(E_LOG_ERROR, "down stream count %u above %u", pstDown->ulNum,
                     static_cast<unsigned>(STRATEGY_MAX_WND_NUM));
        return MEDIA_RET_NULL_PARAM;
    }
    return MEDIA_RET_OK;
}

int UpdateVideoStream(uint32_t uiSessionId, const tagMEDIA_S_SVC_STREAM &rSvc)
{
    if (rSvc.enDir == 0) {
        const auto *pstUp = static_cast<const tagMEDIA_S_UP_STREAM_INFO *>(rSvc.pStreamInfo);
        const int iCheck = CheckUpTable(pstUp);
        return iCheck != MEDIA_RET_OK ? iCheck
                                      : Service()->MediaServiceSetAllUpStream(uiSessionId, pstUp);
    }
    if (rSvc.enDir == 1) {
        auto *pstDown = static_cast<tagMEDIA_S_DOWN_STREAM_INFO *>(rSvc.pStreamInfo);
        const int iCheck = CheckDownTable(pstDown);
        return iCheck != MEDIA_RET_OK
                   ? iCheck
                   : Service()->MediaServiceSetAllDownStream(uiSessionId, pstDown);
    }
    MEDIAAPI_LOG(E_LOG_ERROR, "err video dir:%u", rSvc.enDir);
    return MEDIA_RET_OK;
}

}  // namespace

int MEDIA_GetLocalAddr(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                       _MEDIA_NET_ADDR_S *pstAddr)
{
    MEDIA_SERVICE_GATE();
    if (pstAddr == nullptr) {
        return Refused("pstAddr is null!");
    }
    const int iCheck = CheckAddr(*pstAddr, AddrUse::kBound, "pstAddr");
    return iCheck != MEDIA_RET_OK ? iCheck : Service()->GetLocalAddr(uiSessionId, enType, pstAddr);
}

int MEDIA_SetCryptoInfo(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                        _MEDIA_DIRECTION_E enDir, unsigned char ucValue,
                        const _MEDIA_CRYPTO_PARAMS *pstCrypto)
{
    MEDIA_SERVICE_GATE();
    if (pstCrypto == nullptr) {
        return Refused("pstCryptoParams is null!");
    }
    if (static_cast<uint32_t>(enDir) > MEDIA_DIR_BOTH) {
        MEDIAAPI_LOG(E_LOG_ERROR, "crypto direction %u not supported",
                     static_cast<uint32_t>(enDir));
        return MEDIA_RET_NULL_PARAM;
    }
    if (pstCrypto->uiKeyLen > kCryptoKeyMax) {
        MEDIAAPI_LOG(E_LOG_ERROR, "crypto key length %u above %u", pstCrypto->uiKeyLen,
                     kCryptoKeyMax);
        return MEDIA_RET_NULL_PARAM;
    }
    return Service()->SetCryptoInfo(uiSessionId, enType, enDir, ucValue, pstCrypto);
}

int MEDIA_OpenChannel(uint32_t uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan)
{
    MEDIA_SERVICE_GATE();
    const int iCheck = CheckChanRecord(pstChan);
    return iCheck != MEDIA_RET_OK ? iCheck : Service()->OpenChannel(uiSessionId, pstChan);
}

int MEDIA_OpenStream(uint32_t uiSessionId, const tagMEDIA_STREAM_PARAMS *pstStream)
{
    MEDIA_SERVICE_GATE();
    const int iCheck = CheckStreamRecord(pstStream);
    return iCheck != MEDIA_RET_OK ? iCheck : Service()->OpenStream(uiSessionId, pstStream);
}

int MEDIA_CloseChannel(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType, _MEDIA_DIRECTION_E enDir)
{
    MEDIA_SERVICE_GATE();
    return Service()->CloseChannel(uiSessionId, enType, enDir);
}

int MEDIA_CloseStream(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType)
{
    MEDIA_SERVICE_GATE();
    return Service()->CloseStream(uiSessionId, enType);
}

int MEDIA_UpdateStream(uint32_t uiSessionId, const tagMEDIA_S_SVC_STREAM *pstSvc)
{
    MEDIA_SERVICE_GATE();
    if (pstSvc == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "MEDIA_UpdateStream pstMediaStream is null");
        return MEDIA_RET_NULL_PARAM;
    }
    if (pstSvc->enMediaType == MEDIA_CHANNEL_VIDEO) {
        return UpdateVideoStream(uiSessionId, *pstSvc);
    }
    if (pstSvc->enMediaType == MEDIA_CHANNEL_AUDIO) {
        return Service()->UpdateAudioStream(uiSessionId, pstSvc);
    }
    MEDIAAPI_LOG(E_LOG_ERROR, "err mediatype:%u", pstSvc->enMediaType);
    return MEDIA_RET_OK;
}

int MEDIA_StartChannel(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType, _MEDIA_DIRECTION_E enDir)
{
    MEDIA_SERVICE_GATE();
    return Service()->StartChannel(uiSessionId, enType, enDir);
}

int MEDIA_StopChannel(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType, _MEDIA_DIRECTION_E enDir)
{
    MEDIA_SERVICE_GATE();
    return MEDIA_StopChannelEx(uiSessionId, enType, enDir, 1);
}

int MEDIA_StopChannelEx(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                        _MEDIA_DIRECTION_E enDir, uint32_t uiValue)
{
    MEDIA_SERVICE_GATE();
    return Service()->StopChannel(uiSessionId, enType, enDir, uiValue);
}

int MEDIA_IsChanSrtpInfoChanged(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                _MEDIA_DIRECTION_E enDir)
{
    // Not started is no answer: a host reads 2 as "changed" and 0 as "keys still in force".
    MediaServiceGate gate(__func__, __LINE__);
    if (!gate.Started()) {
        return MEDIA_SRTP_INFO_UNKNOWN;
    }
    // A medium or a direction the layer does not have is no question it can answer.
    if (static_cast<uint32_t>(enType) > MEDIA_CHANNEL_DATA ||
        static_cast<uint32_t>(enDir) > MEDIA_DIR_BOTH) {
        MEDIAAPI_LOG(E_LOG_ERROR, "IsChanSrtpInfoChanged: channel type %u or direction %u unknown",
                     static_cast<uint32_t>(enType), static_cast<uint32_t>(enDir));
        return MEDIA_SRTP_INFO_UNKNOWN;
    }
    return Service()->IsMediaChanSrtpInfoChanged(uiSessionId, enType, enDir);
}

int MEDIA_UpdateChannel(uint32_t uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan)
{
    MEDIA_SERVICE_GATE();
    const int iCheck = CheckChanRecord(pstChan);
    return iCheck != MEDIA_RET_OK ? iCheck : Service()->UpdateChannel(uiSessionId, pstChan);
}

int MEDIA_GetChannelInfo(uint32_t uiSessionId, tagMEDIA_CHAN_INFO *pstChanInfo)
{
    MEDIA_SERVICE_GATE();
    return Service()->GetChannelInfo(uiSessionId, pstChanInfo);
}

int MEDIA_GetRealTimeInfo(uint32_t uiSessionId, tagMEDIA_REALTIME_INFO *pstRealTimeInfo)
{
    MEDIA_SERVICE_GATE();
    return Service()->GetRealTimeInfo(uiSessionId, pstRealTimeInfo);
}

int MEDIA_GetRecvRtpNum(uint32_t uiSessionId, unsigned long *pulAudio, unsigned long *pulVideo)
{
    MEDIA_SERVICE_GATE();
    return Service()->GetRecvRtpNum(uiSessionId, pulAudio, pulVideo);
}

int MEDIA_UpdateLocalAddr(uint32_t uiSessionId, const char *pszAddr, int iLength)
{
    MEDIA_SERVICE_GATE();
    // length + 1 bytes are posted on: the text must end exactly there.
    if (pszAddr == nullptr || iLength < 0 ||
        strnlen(pszAddr, static_cast<size_t>(iLength) + 1) != static_cast<size_t>(iLength)) {
        return Refused("UpdateLocalAddr text does not end at its length!");
    }
    in6_addr stIpv6;
    if (OSAK_Inet_Pton(AF_INET6, pszAddr, &stIpv6) == 1) {
        MEDIAAPI_LOG(E_LOG_ERROR, "UpdateLocalAddr: IPv6 not supported, the sockets are IPv4");
        return MEDIA_RET_UNKNOWN_CMD;
    }
    if (RtcMediaAddrUsable(pszAddr) == 0) {
        return Refused("UpdateLocalAddr: not an IPv4 address a socket can be bound on");
    }
    if (Service()->UpdateLocalAddr(uiSessionId, pszAddr, iLength) != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "MEDIA_UpdateLocalAddr fail");
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

// Frame: traced-only with the service gate.
void MEDIA_ReleaseRender(uint32_t uiSessionId)
{
    MEDIA_TRACED_FRAME();
    MediaServiceGate mediaGate_(__func__, __LINE__);
    if (!mediaGate_.Started()) {
        return;
    }
    if (CMediaService *pService = Service()) {
        pService->ReleaseRender(uiSessionId);
    }
}

// Frame: check-and-release, silent.
int MEDIA_GetAudioCodec(uint32_t uiSessionId, uint32_t uiSize, char *pszCodec)
{
    MEDIA_CHECKED_FRAME(kMediaSilent);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    return Service()->GetAudioCodec(uiSessionId, uiSize, pszCodec);
}

// Frame: check-and-release, silent.
int MEDIA_GetCurIPAddr(uint32_t uiSessionId, uint32_t uiSize, char *pszLocal, char *pszRemote)
{
    MEDIA_CHECKED_FRAME(kMediaSilent);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    return Service()->GetCurIPAddr(uiSessionId, uiSize, pszLocal, pszRemote);
}
