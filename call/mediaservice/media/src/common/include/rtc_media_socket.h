#ifndef RTC_MEDIA_SOCKET_H_
#define RTC_MEDIA_SOCKET_H_

#ifndef __cplusplus
#error "rtc_media_socket.h is a C++ header"
#endif

/* The RTP/RTCP socket pair of each medium: plain UDP sockets on an even local port and the
 * port above it, addressed by socket kind. While a medium's local address is being changed its
 * send, receive, select and option calls answer 0 and touch no socket. Every change of a pair
 * (create, close, clear, remote address, local address) waits until none of those calls runs,
 * bounded, so that no media thread meets a descriptor closed under it. */

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>

/* Socket kinds; create, close, clear and the remote address take 0 (audio) or 2 (video). */
enum tagRtcMediaSockType : int {
    RTC_MEDIA_AUDIO_RTP = 0,
    RTC_MEDIA_AUDIO_RTCP = 1,
    RTC_MEDIA_VIDEO_RTP = 2,
    RTC_MEDIA_VIDEO_RTCP = 3,
};

/* Ports the create call tries: the given one and the next even ones, 20 ports in all. */
#define RTC_MEDIA_PORT_TRIES 20
/* Bytes of a descriptor set (1024 descriptor bits). */
#define RTC_MEDIA_SET_BYTES 128
#define RTC_MEDIA_SET_BITS 1024

typedef struct tagRtcMediaSocket {
    int iRtpSocket;  /* -1 when closed */
    int iRtcpSocket; /* -1 when closed */
    struct sockaddr_in stLocalRtp;
    struct sockaddr_in stLocalRtcp; /* same address, port + 1 */
    struct sockaddr_in stRemoteRtp;
    struct sockaddr_in stRemoteRtcp; /* same address, remote port + 1 */
} tagRtcMediaSocket;

extern tagRtcMediaSocket g_rtcAudioSocket;
extern tagRtcMediaSocket g_rtcVideoSocket;
/* 1 while the medium's local address is being changed. */
extern std::atomic<uint8_t> g_isRtcAudioLocalIpUpdating;
extern std::atomic<uint8_t> g_isRtcVideoLocalIpUpdating;

extern "C" {

/* Opens the pair on the first free even port of 20 from *pusPort and writes it back. A pair
 * open on the same address is closed first; one open on another address stays until the new
 * one is bound (first on its own port when that is one of the 20 and free there), so that a
 * create that fails leaves it as it was. The port-range argument is not used. 0 or -1 (also
 * for an address RtcMediaAddrUsable refuses). */
int RtcMediaCreateSocket(int iKind, const char *pcLocalAddr, int iPortRange,
                         unsigned short *pusPort);
/* Closes both sockets and forgets every address. */
void RtcMediaCloseSocket(int iKind);
/* Closes both sockets and forgets the local addresses; the remote ones stay. */
void RtcMediaClearLocalSocket(int iKind);
/* A text RtcMediaAddrUsable refuses leaves the remote addresses as they were. */
void RtcMediaSetRemoteAddr(int iKind, const char *pcAddr, unsigned short usPort);
/* 1 when the text is an IPv4 address a pair can be bound on or send to: dotted decimal read
 * whole, and not 255.255.255.255 (what OSAK_InetAddr answers for a text it cannot read); else 0. */
int RtcMediaAddrUsable(const char *pcAddr);

/* select over the medium's two sockets (kind 0 or 2): its result; 0 while updating; -1 for
 * kinds 1 and 3, a closed RTP socket or a descriptor beyond the set's 1024 bits. */
int RtcMediaSelect(int iKind, void *pRead, void *pWrite, void *pError, struct timeval *pstTimeout);
/* To the remote RTP (kinds 0, 2) or RTCP (1, 3) address: bytes sent; 0 while updating. */
int RtcMediaSendTo(int iKind, const void *pData, size_t uiLen);
int RtcMediaRecvfrom(int iKind, void *pBuf, size_t uiSize, struct sockaddr *pstFrom,
                     socklen_t *puiFromLen);
int RtcMediaSetSockOpt(int iKind, int iLevel, int iOption, const void *pValue, socklen_t uiLen);

/* A zero-filled 128-byte set (release with OSAK_MemFreeD). */
void *RtcMediaAllocSets(void);
void RtcMediaFdZero(void *pSet);
void RtcMediaFdSet(int iKind, void *pSet);
int RtcMediaCheckSets(int iKind, void *pSet);

/* Moves the medium's open pair to a new local address, on its port when that is free there
 * (else the first free even port of 20 from it), keeping the remote addresses. The new pair is
 * bound before the old one goes, once the medium's socket calls in flight are over (a bounded
 * wait): a move that fails (no pair, an address RtcMediaAddrUsable refuses or no socket binds
 * on) leaves the pair where it was. A pair already on that address stays as it is. 0 or -1. */
int RtcMediaUpdateAudioLocalAddr(const char *pcLocalAddr);
int RtcMediaUpdateVideoLocalAddr(const char *pcLocalAddr);

}  // extern "C"

#endif
