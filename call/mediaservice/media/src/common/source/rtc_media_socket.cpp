// The RTP/RTCP socket pairs of audio and video, and the change of a medium's local address
// while its media threads keep running.

#include "rtc_media_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "media_log.h"
#include "nuv_mask_keyword.h"
#include "osak_mem.h"
#include "osak_socket.h"
#include "osak_thread.h"
#include "rtc_call_gate.h"

tagRtcMediaSocket g_rtcAudioSocket = {-1, -1, {}, {}, {}, {}};
tagRtcMediaSocket g_rtcVideoSocket = {-1, -1, {}, {}, {}, {}};
std::atomic<uint8_t> g_isRtcAudioLocalIpUpdating{0};
std::atomic<uint8_t> g_isRtcVideoLocalIpUpdating{0};

namespace {

constexpr int kUpdatePauseMs = 50;
// Longest wait of an address change for the medium's calls in flight. The services' receive
// loops select for 5 ms and their sockets never block, so this is never reached in practice;
// when it is, the change is refused rather than closing a socket under a running call.
constexpr std::chrono::milliseconds kDrainBound(3000);

// One pair's changes at a time: create, close, clear and the address change each hold it, so
// that one cannot clear the updating flag another has set.
std::mutex g_audioPairMutex;
std::mutex g_videoPairMutex;

struct Medium {
    tagRtcMediaSocket *pair;
    std::mutex *change;
    std::atomic<uint8_t> *updating;
    EN_MEDIA_LOG_INDEX channel;
    const char *name;     // "audio" / "video" in the log texts
    const char *capName;  // "Audio" / "Video"
    int gate;             // rtcmedia::kMediumAudio or kMediumVideo
};

const Medium kAudio = {&g_rtcAudioSocket,     &g_audioPairMutex, &g_isRtcAudioLocalIpUpdating,
                       MEDIA_LOG_AUDIO,       "audio",           "Audio",
                       rtcmedia::kMediumAudio};
const Medium kVideo = {&g_rtcVideoSocket,     &g_videoPairMutex, &g_isRtcVideoLocalIpUpdating,
                       MEDIA_LOG_VIDEO,       "video",           "Video",
                       rtcmedia::kMediumVideo};

// The medium of a socket kind 0 to 3, or null.
const Medium *MediumOf(int kind)
{
    if (kind == RTC_MEDIA_AUDIO_RTP || kind == RTC_MEDIA_AUDIO_RTCP) {
        return &kAudio;
    }
    if (kind == RTC_MEDIA_VIDEO_RTP || kind == RTC_MEDIA_VIDEO_RTCP) {
        return &kVideo;
    }
    return nullptr;
}

// The medium of a pair operation, which names the pair by its RTP kind (0 or 2).
const Medium *PairOf(int kind)
{
    if (kind == RTC_MEDIA_AUDIO_RTP) {
        return &kAudio;
    }
    return kind == RTC_MEDIA_VIDEO_RTP ? &kVideo : nullptr;
}

bool IsRtcp(int kind)
{
    return kind == RTC_MEDIA_AUDIO_RTCP || kind == RTC_MEDIA_VIDEO_RTCP;
}

int SocketOf(const Medium &m, int kind)
{
    return IsRtcp(kind) ? m.pair->iRtcpSocket : m.pair->iRtpSocket;
}

// One socket call of a medium, counted for the address change.
class InFlight : public rtcmedia::CallScope {
public:
    explicit InFlight(const Medium &m) : CallScope(m.gate, *m.updating) {}
};

bool FdInSet(int fd)
{
    return fd >= 0 && fd < RTC_MEDIA_SET_BITS;
}

void MaskAddr(const char *addr, char (&out)[NUV_MASK_OUT_MIN])
{
    // What cannot be masked is logged empty: the output is zeroed on failure.
    (void)nuv_filter_ipaddr_str(addr, out, sizeof(out));
}

// Dotted decimal read whole (the conversion the sockets use reads "1.2.3.4 x" or "127.1" too),
// and not the all-ones address, which is what that conversion gives for a text it cannot read:
// a pair bound there receives nothing, and a send there is refused.
bool AddrUsable(const char *text)
{
    in_addr a;
    return text != nullptr && OSAK_Inet_Pton(AF_INET, text, &a) == 1 && a.s_addr != INADDR_NONE;
}

sockaddr_in MakeAddr(const char *text, uint16_t port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = OSAK_InetAddr(text);
    return a;
}

void CloseFd(int *fd)
{
    if (*fd != -1) {
        close(*fd);
        *fd = -1;
    }
}

void RtcMediaSetSocketForNoBlock(int fd)
{
    int one = 1;
    int ret = OSAK_IoctlSocket(fd, FIONBIO, &one);
    if (ret != 0) {
        MEDIA_LOG_ERR(MEDIA_LOG_AUDIO, "err>OSAK_IoctlSocket FIONBIO :ret(%d)", ret);
    }
}

// Opens one pair at a port; every line goes to the video channel, whatever the medium.
bool RtcMediaBindSocket(tagRtcMediaSocket *p, const char *addr, uint16_t port)
{
    p->stLocalRtp = MakeAddr(addr, port);
    p->stLocalRtcp = MakeAddr(addr, static_cast<uint16_t>(port + 1));
    p->iRtpSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (p->iRtpSocket == -1) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "err>create rtp socket err");
        return false;
    }
    int ret = bind(p->iRtpSocket, reinterpret_cast<const sockaddr *>(&p->stLocalRtp),
                   sizeof(p->stLocalRtp));
    if (ret < 0) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "err>bind rtp socket error:ret(%d)", ret);
        CloseFd(&p->iRtpSocket);
        return false;
    }
    RtcMediaSetSocketForNoBlock(p->iRtpSocket);
    p->iRtcpSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (p->iRtcpSocket == -1) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "err>create rtcp socket err");
        CloseFd(&p->iRtpSocket);
        return false;
    }
    ret = bind(p->iRtcpSocket, reinterpret_cast<const sockaddr *>(&p->stLocalRtcp),
               sizeof(p->stLocalRtcp));
    if (ret < 0) {
        MEDIA_LOG_ERR(MEDIA_LOG_VIDEO, "err>bind rtcp socket error:ret(%d)", ret);
        CloseFd(&p->iRtcpSocket);
        CloseFd(&p->iRtpSocket);
        return false;
    }
    RtcMediaSetSocketForNoBlock(p->iRtcpSocket);
    return true;
}

// Tries the even offsets below `count` from *port (16-bit sums) for the pair record p; writes
// the bound port back.
bool RtcMediaCreateSocketProcess(const Medium &m, tagRtcMediaSocket *p, const char *addr, int count,
                                 unsigned short *port)
{
    p->iRtpSocket = -1;
    p->iRtcpSocket = -1;
    uint16_t tried = *port;
    for (int offset = 0; offset < count; offset += 2) {
        tried = static_cast<uint16_t>(*port + offset);
        if (RtcMediaBindSocket(p, addr, tried)) {
            *port = tried;
            MEDIA_LOG_INFO(m.channel, "rtp socket create ok, rtp port: %u", tried);
            return true;
        }
    }
    MEDIA_LOG_ERR(m.channel, "rtp socket create fail, rtp port: %u", tried);
    return false;
}

void ClosePair(tagRtcMediaSocket *p, bool keepRemote)
{
    CloseFd(&p->iRtpSocket);
    CloseFd(&p->iRtcpSocket);
    memset(&p->stLocalRtp, 0, sizeof(p->stLocalRtp));
    memset(&p->stLocalRtcp, 0, sizeof(p->stLocalRtcp));
    if (!keepRemote) {
        memset(&p->stRemoteRtp, 0, sizeof(p->stRemoteRtp));
        memset(&p->stRemoteRtcp, 0, sizeof(p->stRemoteRtcp));
    }
}

// Runs a change of the pair (its descriptors and addresses) once no socket call of its medium
// runs: a send, receive or select of a media thread never meets a descriptor closed under it,
// perhaps reused meanwhile for another socket. Calls that come during the change answer as
// during an address change. One change of a pair at a time.
template <class Change>
auto ChangePair(const Medium &m, Change change)
{
    std::lock_guard<std::mutex> lock(*m.change);
    m.updating->store(1);
    if (!rtcmedia::WaitNoCalls(m.gate, kDrainBound)) {
        MEDIA_LOG_ERR(m.channel, "%s socket calls still running after %d ms: changed under them",
                      m.name, static_cast<int>(kDrainBound.count()));
    }
    auto result = change();
    m.updating->store(0);
    return result;
}

void LogClosed(const Medium &m, bool keepRemote)
{
    if (keepRemote) {
        MEDIA_LOG_INFO(m.channel, "clear %s local socket", m.name);
    } else {
        MEDIA_LOG_INFO(m.channel, "close %s socket", m.name);
    }
}

void ClosePairOf(int kind, bool keepRemote)
{
    const Medium *m = PairOf(kind);
    if (m == nullptr) {
        return;
    }
    ChangePair(*m, [&] {
        ClosePair(m->pair, keepRemote);
        return 0;
    });
    LogClosed(*m, keepRemote);
}

void LogCreated(const Medium &m, const char *addr, const tagRtcMediaSocket &p)
{
    char masked[NUV_MASK_OUT_MIN];
    MaskAddr(addr, masked);
    MEDIA_LOG_INFO(m.channel, "create %s socket ok, local addr:%s, rtp:%d, rtcp:%d", m.name, masked,
                   p.iRtpSocket, p.iRtcpSocket);
}

// Opens the (closed) pair on the first free even port of 20 from *port: 0 or -1.
int CreatePair(const Medium &m, const char *addr, unsigned short *port)
{
    if (!RtcMediaCreateSocketProcess(m, m.pair, addr, RTC_MEDIA_PORT_TRIES, port)) {
        MEDIA_LOG_ERR(m.channel, "create %s socket fail", m.name);
        return -1;
    }
    LogCreated(m, addr, *m.pair);
    return 0;
}

// Binds a pair on addr beside the one in use, which it leaves as it is: on the port `first`
// when that is free there, else on the first free even port of 20 from *port (written back).
// The new record keeps the remote addresses of the pair in use.
bool BindBeside(const Medium &m, const char *addr, uint16_t first, unsigned short *port,
                tagRtcMediaSocket *fresh)
{
    *fresh = *m.pair;
    fresh->iRtpSocket = -1;
    fresh->iRtcpSocket = -1;
    if (first != 0 && first != *port && RtcMediaBindSocket(fresh, addr, first)) {
        *port = first;
    } else if (!RtcMediaCreateSocketProcess(m, fresh, addr, RTC_MEDIA_PORT_TRIES, port)) {
        MEDIA_LOG_ERR(m.channel, "create %s socket fail: the pair stays where it is", m.name);
        return false;
    }
    LogCreated(m, addr, *fresh);
    return true;
}

// The pair bound beside takes the place of the one in use, whose sockets close. Runs once no
// socket call of the medium runs.
void TakeFresh(const Medium &m, const tagRtcMediaSocket &fresh)
{
    CloseFd(&m.pair->iRtpSocket);
    CloseFd(&m.pair->iRtcpSocket);
    *m.pair = fresh;
}

bool SameLocalAddr(const Medium &m, const char *addr)
{
    return m.pair->stLocalRtp.sin_addr.s_addr == OSAK_InetAddr(addr);
}

// Moves the medium's open pair to addr, keeping its port when that is free there and its remote
// addresses. The new pair is bound before the old one goes: a move that cannot be made leaves
// the pair as it was, and the call on it. A move to where the pair is already bound changes
// nothing. 0 or -1.
int MoveLocalAddr(const Medium &m, const char *addr)
{
    if (!AddrUsable(addr)) {
        MEDIA_LOG_ERR(m.channel, "%s pair not moved: not an address a socket can be bound on",
                      m.name);
        return -1;
    }
    if (m.pair->iRtpSocket == -1) {
        MEDIA_LOG_ERR(m.channel, "%s pair not moved: it is not open", m.name);
        return -1;
    }
    unsigned short port = ntohs(m.pair->stLocalRtp.sin_port);
    if (&m == &kAudio) {
        MEDIA_LOG_INFO(m.channel, "audioLocalPort:%d", port);
    } else {
        MEDIA_LOG_INFO(m.channel, "old videoLocalPort:%d", port);
    }
    if (SameLocalAddr(m, addr)) {
        MEDIA_LOG_INFO(m.channel, "%s pair already bound there, port %u", m.name, port);
        return 0;
    }
    tagRtcMediaSocket fresh;
    if (!BindBeside(m, addr, port, &port, &fresh)) {
        return -1;
    }
    // The calls in flight finish on the old sockets; those that come meanwhile answer 0.
    m.updating->store(1);
    OSAK_SleepMs(kUpdatePauseMs);
    int ret = -1;
    if (rtcmedia::WaitNoCalls(m.gate, kDrainBound)) {
        TakeFresh(m, fresh);
        MEDIA_LOG_INFO(m.channel, "RtcMediaUpdate%sLocalAddr ok, new port:%u", m.capName, port);
        ret = 0;
    } else {
        CloseFd(&fresh.iRtpSocket);
        CloseFd(&fresh.iRtcpSocket);
    }
    m.updating->store(0);
    return ret;
}

int UpdateLocalAddr(const Medium &m, const char *addr)
{
    if (addr == nullptr) {
        return -1;
    }
    char masked[NUV_MASK_OUT_MIN];
    MaskAddr(addr, masked);
    if (&m == &kAudio) {
        MEDIA_LOG_INFO(m.channel, "RtcMediaUpdateAudioLocalAddr enter, localaddr:%s", masked);
    } else {
        MEDIA_LOG_INFO(m.channel, "RtcMediaUpdateVideoLocalAddr enter, localaddr:%s", masked);
    }
    int ret = -1;
    {
        std::lock_guard<std::mutex> lock(*m.change);
        ret = MoveLocalAddr(m, addr);
    }
    if (ret != 0) {
        MEDIA_LOG_ERR(m.channel, "err: update %s local addr fail ", m.name);
    }
    return ret;
}

}  // namespace

extern "C" {

int RtcMediaCreateSocket(int iKind, const char *pcLocalAddr, int, unsigned short *pusPort)
{
    const Medium *m = PairOf(iKind);
    if (m == nullptr || pcLocalAddr == nullptr || pusPort == nullptr) {
        return -1;
    }
    if (!AddrUsable(pcLocalAddr)) {
        MEDIA_LOG_ERR(m->channel, "create %s socket fail: not an address a socket can be bound on",
                      m->name);
        return -1;
    }
    return ChangePair(*m, [&] {
        if (m->pair->iRtpSocket == -1) {
            return CreatePair(*m, pcLocalAddr, pusPort);
        }
        if (SameLocalAddr(*m, pcLocalAddr)) {
            // The pair in use holds the ports the new one may need.
            MEDIA_LOG_WARN(m->channel, "%s socket not close, close it before create !", m->name);
            ClosePair(m->pair, false);
            LogClosed(*m, false);
            return CreatePair(*m, pcLocalAddr, pusPort);
        }
        // Another address: the new pair first, and only then the old one goes; a create that
        // fails leaves the pair as it was. Of the ports the search may take, the one in use
        // comes first (a pair that moves keeps its port where the far end sends).
        MEDIA_LOG_INFO(m->channel, "%s socket open on another address: the new one first", m->name);
        const uint16_t inUse = ntohs(m->pair->stLocalRtp.sin_port);
        const uint16_t offset = static_cast<uint16_t>(inUse - *pusPort);
        const uint16_t first = offset % 2 == 0 && offset < RTC_MEDIA_PORT_TRIES ? inUse : 0;
        tagRtcMediaSocket fresh;
        if (!BindBeside(*m, pcLocalAddr, first, pusPort, &fresh)) {
            return -1;
        }
        memset(&fresh.stRemoteRtp, 0, sizeof(fresh.stRemoteRtp));
        memset(&fresh.stRemoteRtcp, 0, sizeof(fresh.stRemoteRtcp));
        TakeFresh(*m, fresh);
        LogClosed(*m, false);
        return 0;
    });
}

void RtcMediaCloseSocket(int iKind)
{
    ClosePairOf(iKind, false);
}

void RtcMediaClearLocalSocket(int iKind)
{
    ClosePairOf(iKind, true);
}

void RtcMediaSetRemoteAddr(int iKind, const char *pcAddr, unsigned short usPort)
{
    const Medium *m = PairOf(iKind);
    if (m == nullptr) {
        return;
    }
    char masked[NUV_MASK_OUT_MIN];
    MaskAddr(pcAddr, masked);
    if (!AddrUsable(pcAddr)) {
        MEDIA_LOG_ERR(m->channel, "%s SetRemoteAddr(%s,%d) refused: not an address to send to",
                      m->capName, masked, usPort);
        return;
    }
    // Sends read the addresses: they change between two sends, never during one.
    ChangePair(*m, [&] {
        m->pair->stRemoteRtp = MakeAddr(pcAddr, usPort);
        m->pair->stRemoteRtcp = MakeAddr(pcAddr, static_cast<uint16_t>(usPort + 1));
        return 0;
    });
    MEDIA_LOG_INFO(m->channel, "%s SetRemoteAddr(%s,%d) success", m->capName, masked, usPort);
}

int RtcMediaSelect(int iKind, void *pRead, void *pWrite, void *pError, struct timeval *pstTimeout)
{
    const Medium *m = MediumOf(iKind);
    if (m == nullptr) {
        return -1;
    }
    InFlight call(*m);
    if (call.Updating()) {
        return 0;
    }
    if (IsRtcp(iKind)) {
        return -1;
    }
    int rtp = m->pair->iRtpSocket;
    int rtcp = m->pair->iRtcpSocket;
    if (rtp == -1) {
        MEDIA_LOG_ERR(m->channel, "%s rtpSocket invalid", m->name);
        return -1;
    }
    int top = rtp > rtcp ? rtp : rtcp;
    if (top >= RTC_MEDIA_SET_BITS) {
        // The sets have no bit for it: select would read and write past them.
        errno = EINVAL;
        return -1;
    }
    return select(top + 1, static_cast<fd_set *>(pRead), static_cast<fd_set *>(pWrite),
                  static_cast<fd_set *>(pError), pstTimeout);
}

int RtcMediaSendTo(int iKind, const void *pData, size_t uiLen)
{
    const Medium *m = MediumOf(iKind);
    if (m == nullptr) {
        return -1;
    }
    InFlight call(*m);
    if (call.Updating()) {
        MEDIA_LOG_INFO(m->channel, "%sLocalIpUpdating", m->capName);
        return 0;
    }
    const sockaddr_in *to = IsRtcp(iKind) ? &m->pair->stRemoteRtcp : &m->pair->stRemoteRtp;
    return static_cast<int>(sendto(SocketOf(*m, iKind), pData, uiLen, 0,
                                   reinterpret_cast<const sockaddr *>(to), sizeof(*to)));
}

int RtcMediaRecvfrom(int iKind, void *pBuf, size_t uiSize, struct sockaddr *pstFrom,
                     socklen_t *puiFromLen)
{
    const Medium *m = MediumOf(iKind);
    if (m == nullptr) {
        return -1;
    }
    InFlight call(*m);
    if (call.Updating()) {
        MEDIA_LOG_INFO(m->channel, "%sLocalIpUpdating", m->capName);
        return 0;
    }
    int fd = SocketOf(*m, iKind);
    if (fd == -1) {
        return -1;
    }
    return static_cast<int>(recvfrom(fd, pBuf, uiSize, 0, pstFrom, puiFromLen));
}

int RtcMediaSetSockOpt(int iKind, int iLevel, int iOption, const void *pValue, socklen_t uiLen)
{
    const Medium *m = MediumOf(iKind);
    if (m == nullptr) {
        return -1;
    }
    InFlight call(*m);
    if (call.Updating()) {
        return 0;
    }
    int fd = SocketOf(*m, iKind);
    return fd == -1 ? -1 : setsockopt(fd, iLevel, iOption, pValue, uiLen);
}

void *RtcMediaAllocSets(void)
{
    return OSAK_MemMallocS(RTC_MEDIA_SET_BYTES, 0, __LINE__, __FILE__);
}

void RtcMediaFdZero(void *pSet)
{
    if (pSet != nullptr) {
        memset(pSet, 0, RTC_MEDIA_SET_BYTES);
    }
}

void RtcMediaFdSet(int iKind, void *pSet)
{
    const Medium *m = MediumOf(iKind);
    if (m == nullptr || pSet == nullptr) {
        return;
    }
    InFlight call(*m);
    if (call.Updating()) {
        return;
    }
    int fd = SocketOf(*m, iKind);
    if (FdInSet(fd)) {
        static_cast<uint32_t *>(pSet)[fd / 32] |= 1u << (fd % 32);
    }
}

int RtcMediaCheckSets(int iKind, void *pSet)
{
    const Medium *m = MediumOf(iKind);
    if (m == nullptr || pSet == nullptr) {
        return 0;
    }
    InFlight call(*m);
    if (call.Updating()) {
        return 0;
    }
    int fd = SocketOf(*m, iKind);
    if (!FdInSet(fd)) {
        return 0;
    }
    return (static_cast<const uint32_t *>(pSet)[fd / 32] >> (fd % 32)) & 1u;
}

int RtcMediaAddrUsable(const char *pcAddr)
{
    return AddrUsable(pcAddr) ? 1 : 0;
}

int RtcMediaUpdateAudioLocalAddr(const char *pcLocalAddr)
{
    return UpdateLocalAddr(kAudio, pcLocalAddr);
}

int RtcMediaUpdateVideoLocalAddr(const char *pcLocalAddr)
{
    return UpdateLocalAddr(kVideo, pcLocalAddr);
}

}  // extern "C"
