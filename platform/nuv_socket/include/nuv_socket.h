#ifndef NUV_SOCKET_H_
#define NUV_SOCKET_H_

/* Stand-in of the tunnel socket library libnuv_socket.so: the BSD socket calls behind the
 * nsocket_ names, over plain sockets of this machine, and the PXT sub-tunnel calls, which do
 * no tunnelling here and are recorded in a journal for tests. */

#include <stddef.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#define NSOCKET_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* The library's descriptor set: 1024 descriptor bits, then the number of descriptors set. */
#define NSOCKET_SETSIZE 1024
typedef struct tagNSocketFdSet {
    unsigned int auiBits[NSOCKET_SETSIZE / 32];
    unsigned int uiCount;
} NSocketFdSet;

/* Tunnel kinds of nsocket_socket's fourth argument {kind, channel}. */
#define NSOCKET_TUNNEL_PXT 1
#define NSOCKET_TUNNEL_KWT 3

typedef void (*NSocketLogSink)(int iLevel, const char *pcText);

NSOCKET_API int nsocket_register_log_output(NSocketLogSink pfnSink);
NSOCKET_API int nsocket_set_log_level(int iLevel);
NSOCKET_API int nsocket_init(void);
NSOCKET_API int nsocket_uninit(void);
/* piTunnel points at {tunnel kind, channel}; a null pointer gives -1. */
NSOCKET_API int nsocket_socket(int iFamily, int iType, int iProtocol, int *piTunnel);
NSOCKET_API int nsocket_close(int iSock);
NSOCKET_API int nsocket_bind(int iSock, const struct sockaddr *pstAddr, socklen_t uiLen);
/* Sets are NSocketFdSet records (or null); counts above 1024 are taken as 1024. */
NSOCKET_API int nsocket_select(int iCount, void *pRead, void *pWrite, void *pError,
                               struct timeval *pstTimeout);
NSOCKET_API ssize_t nsocket_sendto(int iSock, const void *pData, size_t uiLen, int iFlags,
                                   const struct sockaddr *pstTo, socklen_t uiToLen);
NSOCKET_API ssize_t nsocket_recvfrom(int iSock, void *pBuf, size_t uiSize, int iFlags,
                                     struct sockaddr *pstFrom, socklen_t *puiFromLen);
NSOCKET_API int nsocket_setsockopt(int iSock, int iLevel, int iOption, const void *pValue,
                                   socklen_t uiLen);
/* The calling thread's last socket error number. */
NSOCKET_API int nsocket_getlasterror(int iValue);
NSOCKET_API void nsocket_fd_zero(void *pSet);
NSOCKET_API void nsocket_fd_set(int iSock, void *pSet);
NSOCKET_API void nsocket_fd_clr(int iSock, void *pSet);
NSOCKET_API int nsocket_fd_isset(int iSock, void *pSet);
NSOCKET_API int nsocket_getsockname(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen);
NSOCKET_API int nsocket_pxt_start_sub_tunnel(void);
NSOCKET_API int nsocket_pxt_stop_sub_tunnel(void);
NSOCKET_API int nsocket_pxt_bind_tunnel(int iChannel, int iSock);
NSOCKET_API int nsocket_pxt_unbind_tunnel(int iChannel);
/* Buffer size of a tunnel channel in bytes. */
NSOCKET_API int nsocket_pxt_get_tunnel_bufsize(int iChannel);

/* Not part of the device library: hands over the journal, one line per recorded call
 * ("init", "uninit", "socket <kind> <channel>", "pxt_start", "pxt_stop",
 * "pxt_bind <channel> <descriptor>", "pxt_unbind <channel>", "pxt_bufsize <channel>"), and
 * empties it. Returns the journal's length; at most uiSize - 1 bytes and a terminator are
 * written. */
NSOCKET_API int nsocket_take_journal(char *pcOut, unsigned int uiSize);

#ifdef __cplusplus
}
#endif

#endif
