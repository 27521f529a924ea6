#ifndef MEDIA_SOCK_H_
#define MEDIA_SOCK_H_

#ifndef __cplusplus
#error "media_sock.h is a C++ header"
#endif

/* The media socket table: per medium, either the platform's plain socket calls or the entry
 * points of the tunnel socket library "libnuv_socket.so", loaded by file name. The wrappers
 * route every socket call of the services through the entry, so the same code runs in both
 * modes. */

#include <stddef.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

/* 0 audio, 1 video; 2 the data-conference stream of the video service, which shares the
 * video entry but has a tunnel channel of its own. */
enum EN_MEDIA_SOCK_INDEX : unsigned int {
    MEDIA_SOCK_AUDIO = 0,
    MEDIA_SOCK_VIDEO = 1,
    MEDIA_SOCK_DATA = 2,
};
#define MEDIA_SOCK_ENTRIES 2

/* 0 and 1 plain sockets, 2 PXT tunnel, 3 KWT tunnel. */
enum EN_MEDIA_SOCK_TYPE : unsigned int {
    MEDIA_SOCK_PLAIN = 0,
    MEDIA_SOCK_PLAIN_ALT = 1,
    MEDIA_SOCK_PXT = 2,
    MEDIA_SOCK_KWT = 3,
};

/* Tunnel channel of an index that none has (MediaPxtGetTosByIndex). */
#define MEDIA_PXT_CHANNEL_INVALID 5

/* A plain descriptor set: 1024 bits, bit d mod 32 of 32-bit word d / 32. A tunnel set is the
 * library's own and is only touched through its set functions. */
#define MEDIA_PLAIN_SET_BYTES 128
#define MEDIA_TUNNEL_SET_BYTES 132
#define MEDIA_SET_BITS 1024

/* The calling forms of the tunnel library's entry points, slot by slot. */
typedef void (*PFN_MEDIA_SOCK_LOG_SINK)(int iLevel, const char *pcText);
typedef int (*PFN_MEDIA_SOCK_REGLOG)(PFN_MEDIA_SOCK_LOG_SINK pfnSink);
typedef int (*PFN_MEDIA_SOCK_SETLOGLEVEL)(int iLevel);
typedef int (*PFN_MEDIA_SOCK_VOID)(void);
typedef int (*PFN_MEDIA_SOCK_SOCKET)(int iFamily, int iType, int iProtocol);
typedef int (*PFN_MEDIA_SOCK_TUNNEL_SOCKET)(int iFamily, int iType, int iProtocol, int *piTunnel);
typedef int (*PFN_MEDIA_SOCK_CLOSE)(int iSock);
typedef int (*PFN_MEDIA_SOCK_BIND)(int iSock, const struct sockaddr *pstAddr, socklen_t uiLen);
typedef int (*PFN_MEDIA_SOCK_SELECT)(int iCount, void *pRead, void *pWrite, void *pError,
                                     struct timeval *pstTimeout);
typedef ssize_t (*PFN_MEDIA_SOCK_SENDTO)(int iSock, const void *pData, size_t uiLen, int iFlags,
                                         const struct sockaddr *pstTo, socklen_t uiToLen);
typedef ssize_t (*PFN_MEDIA_SOCK_RECVFROM)(int iSock, void *pBuf, size_t uiSize, int iFlags,
                                           struct sockaddr *pstFrom, socklen_t *puiFromLen);
typedef int (*PFN_MEDIA_SOCK_SETSOCKOPT)(int iSock, int iLevel, int iOption, const void *pValue,
                                         socklen_t uiLen);
typedef int (*PFN_MEDIA_SOCK_LASTERROR)(int iValue);
typedef void (*PFN_MEDIA_SOCK_FD_ZERO)(void *pSet);
typedef void (*PFN_MEDIA_SOCK_FD_OP)(int iSock, void *pSet);
typedef int (*PFN_MEDIA_SOCK_FD_ISSET)(int iSock, void *pSet);
typedef int (*PFN_MEDIA_SOCK_GETSOCKNAME)(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen);
typedef int (*PFN_MEDIA_SOCK_CHANNEL_FD)(int iChannel, int iSock);
typedef int (*PFN_MEDIA_SOCK_CHANNEL)(int iChannel);

/* One entry of g_stMediaSockTable. A plain entry fills socket, close, bind, select, sendto,
 * recvfrom, setsockopt and the last error; a tunnel entry every slot but the plain socket. */
typedef struct tagMediaSockEntry {
    unsigned int uiType; /* 0 plain (also when loaded as type 1), 2 or 3 tunnel */
    int iInited;
    void *pLibHandle; /* the tunnel library; null for a plain entry */
    PFN_MEDIA_SOCK_REGLOG pfnRegisterLogOutput;
    PFN_MEDIA_SOCK_SETLOGLEVEL pfnSetLogLevel;
    PFN_MEDIA_SOCK_VOID pfnInit;
    PFN_MEDIA_SOCK_VOID pfnUninit;
    PFN_MEDIA_SOCK_SOCKET pfnSocket;
    PFN_MEDIA_SOCK_TUNNEL_SOCKET pfnTunnelSocket;
    PFN_MEDIA_SOCK_CLOSE pfnClose;
    PFN_MEDIA_SOCK_BIND pfnBind;
    PFN_MEDIA_SOCK_SELECT pfnSelect;
    PFN_MEDIA_SOCK_SENDTO pfnSendTo;
    PFN_MEDIA_SOCK_RECVFROM pfnRecvFrom;
    PFN_MEDIA_SOCK_SETSOCKOPT pfnSetSockOpt;
    PFN_MEDIA_SOCK_LASTERROR pfnGetLastError;
    PFN_MEDIA_SOCK_FD_ZERO pfnFdZero;
    PFN_MEDIA_SOCK_FD_OP pfnFdSet;
    PFN_MEDIA_SOCK_FD_OP pfnFdClr;
    PFN_MEDIA_SOCK_FD_ISSET pfnFdIsSet;
    PFN_MEDIA_SOCK_GETSOCKNAME pfnGetSockName;
    PFN_MEDIA_SOCK_VOID pfnPxtStartSubTunnel;
    PFN_MEDIA_SOCK_VOID pfnPxtStopSubTunnel;
    PFN_MEDIA_SOCK_CHANNEL_FD pfnPxtBindTunnel;
    PFN_MEDIA_SOCK_CHANNEL pfnPxtUnbindTunnel;
    PFN_MEDIA_SOCK_CHANNEL pfnPxtGetTunnelBufSize;
} tagMediaSockEntry;

extern tagMediaSockEntry g_stMediaSockTable[MEDIA_SOCK_ENTRIES];

extern "C" {

/* Entry management (index 0 or 1). */
int MediaSockInit(unsigned int uiIndex, unsigned int uiType, const char *pcText);
int MediaSockSetType(unsigned int uiIndex, unsigned int uiType);
int MediaSockUnInit(unsigned int uiIndex);
int MediaIsInited(unsigned int uiIndex);
unsigned int MediaGetType(unsigned int uiIndex);
int MediaSockLoadEntry(unsigned int uiIndex, unsigned int uiType);
void MediaSockUnloadEntry(unsigned int uiIndex);

/* Socket calls through the entry; -1 for an index above 1 or an entry not initialised. */
int MediaSocket(unsigned int uiIndex, int iFamily, int iType, int iProtocol);
int MediaCloseSock(unsigned int uiIndex, int iSock);
int MediaBind(unsigned int uiIndex, int iSock, const struct sockaddr *pstAddr, socklen_t uiLen);
/* A plain entry refuses counts outside 0..1024: the sets hold no more bits. */
int MediaSelect(unsigned int uiIndex, int iCount, void *pRead, void *pWrite, void *pError,
                struct timeval *pstTimeout);
int MediaSendTo(unsigned int uiIndex, int iSock, const void *pData, size_t uiLen, int iFlags,
                const struct sockaddr *pstTo, socklen_t uiToLen);
int MediaRecvfrom(unsigned int uiIndex, int iSock, void *pBuf, size_t uiSize, int iFlags,
                  struct sockaddr *pstFrom, socklen_t *puiFromLen);
int MediaSetSockOpt(unsigned int uiIndex, int iSock, int iLevel, int iOption, const void *pValue,
                    socklen_t uiLen);
int MediaSockError(unsigned int uiIndex, int iValue);
int MediaGetSockName(unsigned int uiIndex, int iSock, struct sockaddr *pstAddr, socklen_t *puiLen);

/* Descriptor sets: a zero-filled block of 132 bytes for a tunnel entry, else 128 (release with
 * OSAK_MemFreeD). Descriptors outside 0..1023 have no bit in a plain set and are ignored. */
void *MediaAllocSets(unsigned int uiIndex);
void MediaFdZero(unsigned int uiIndex, void *pSet);
void MediaFdSet(unsigned int uiIndex, void *pSet, int iSock);
int MediaCheckSets(unsigned int uiIndex, int iSock, void *pSet);

/* The PXT tunnel (index 0, 1 or 2 where a channel is involved). */
int MediaPxtStartSubTunnel(unsigned int uiIndex);
int MediaPxtStopSubTunnel(unsigned int uiIndex);
int MediaPxtBindTunnel(unsigned int uiIndex, int iSock);
int MediaPxtUnBindTunnel(unsigned int uiIndex);
int MediaPxtGetTunnelBufSize(unsigned int uiIndex);
int MediaPxtGetTosByIndex(unsigned int uiIndex);

}  // extern "C"

#endif
