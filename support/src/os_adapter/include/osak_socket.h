#ifndef OSAK_SOCKET_H_
#define OSAK_SOCKET_H_

/* Sockets, addresses, descriptor sets and port state. The wrappers refuse null pointers
 * before calling the system and otherwise pass the system's result through; the socket
 * error number is read with OSAK_GetLastSocketErr. */

#include <netdb.h>
#include <stdint.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Descriptor set of 128 bytes: 1024 bits in 16 unsigned 64-bit words; descriptor d is
 * bit d mod 64 of word d / 64. On little-endian machines this is bit for bit the
 * platform's fd_set, so OSAK_Select hands it to select() as it is. Descriptors outside
 * 0..1023 have no bit: setting or clearing one does nothing and testing one gives 0. */
#define OSAK_FD_SETSIZE 1024
typedef struct tagOSAK_S_FdSet {
    uint64_t aulBits[OSAK_FD_SETSIZE / 64];
} OSAK_S_FdSet;

/* Protocols of OSAK_PortStat. */
#define OSAK_PORT_UDP 1
#define OSAK_PORT_TCP 2

NUV_OSAK_API int OSAK_InitSocket(void);
NUV_OSAK_API void OSAK_DInitSocket(void);
NUV_OSAK_API int OSAK_Socket(int iFamily, int iType, int iProtocol);
NUV_OSAK_API int OSAK_Connect(int iSock, const struct sockaddr *pstAddr, socklen_t uiLen);
/* IPv4 address and port in host byte order. */
NUV_OSAK_API int OSAK_ConnectAdd(int iSock, uint32_t uiAddr, uint16_t usPort);
/* Family 2: pAddr holds a u32 IPv4 address in host order; otherwise 16 IPv6 bytes. */
NUV_OSAK_API int OSAK_ConnectAdd6(int iSock, int iFamily, const void *pAddr, uint16_t usPort);
NUV_OSAK_API int NUV_Socket_Get_AF_INET6(void);
NUV_OSAK_API int OSAK_Bind(int iSock, const struct sockaddr *pstAddr, socklen_t uiLen);
NUV_OSAK_API int OSAK_Listen(int iSock, int iBacklog);
NUV_OSAK_API int OSAK_Accept(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen);
NUV_OSAK_API ssize_t OSAK_Send(int iSock, const void *pBuf, size_t uiLen, int iFlags);
NUV_OSAK_API ssize_t OSAK_Recv(int iSock, void *pBuf, size_t uiLen, int iFlags);
NUV_OSAK_API ssize_t OSAK_Sendto(int iSock, const void *pBuf, size_t uiLen, int iFlags,
                                 const struct sockaddr *pstTo, socklen_t uiToLen);
NUV_OSAK_API ssize_t OSAK_Recvfrom(int iSock, void *pBuf, size_t uiLen, int iFlags,
                                   struct sockaddr *pstFrom, socklen_t *puiFromLen);
/* A count above 1024 is treated as 1024: the sets hold no more bits than that. */
NUV_OSAK_API int OSAK_Select(int iCount, OSAK_S_FdSet *pstRead, OSAK_S_FdSet *pstWrite,
                             OSAK_S_FdSet *pstError, struct timeval *pstTimeout);
NUV_OSAK_API int OSAK_GetSockName(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen);
NUV_OSAK_API int OSAK_GetPeerName(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen);
NUV_OSAK_API int OSAK_GetSockOpt(int iSock, int iLevel, int iOption, void *pValue,
                                 socklen_t *puiLen);
NUV_OSAK_API int OSAK_SetSockOpt(int iSock, int iLevel, int iOption, const void *pValue,
                                 socklen_t uiLen);
NUV_OSAK_API int OSAK_IoctlSocket(int iSock, unsigned long ulRequest, void *pArg);
NUV_OSAK_API int OSAK_CloseSocket(int iSock);
NUV_OSAK_API int nuv_set_socketport_no_inherit(int iSock);

/* Addresses and names. (<netdb.h> of a strict ISO C build without a POSIX feature level leaves
 * struct addrinfo undeclared: named here, it stays one type for those who have it.) */
struct addrinfo;
NUV_OSAK_API uint32_t OSAK_InetAddr(const char *pcText);
NUV_OSAK_API char *OSAK_InetNtoa(uint32_t uiAddr);
NUV_OSAK_API int OSAK_Inet_Pton(int iFamily, const char *pcText, void *pAddr);
NUV_OSAK_API const char *OSAK_Inet_Ntop(int iFamily, const void *pAddr, char *pcBuf,
                                        socklen_t uiSize);
NUV_OSAK_API int OSAK_TestIpType(const char *pcText);
NUV_OSAK_API int OSAK_GetHostName(char *pcBuf, size_t uiSize);
NUV_OSAK_API struct hostent *OSAK_GetHostByName(const char *pcName);
NUV_OSAK_API int OSAK_GetHostByName_S(const char *pcName, struct hostent *pstResult, char *pcWork,
                                      size_t uiWorkLen, struct hostent **ppstResult, int *piError);
NUV_OSAK_API int OSAK_GetAddrInfo(const char *pcHost, const char *pcService,
                                  const struct addrinfo *pstHints, struct addrinfo **ppstResult);
NUV_OSAK_API void OSAK_FreeAddrInfo(struct addrinfo *pstList);
NUV_OSAK_API void osakAddrInfoSwapNameAndAddr(struct addrinfo *pstList);

/* Descriptor sets, interfaces and ports. */
NUV_OSAK_API void OSAK_FD_SET(int iFd, OSAK_S_FdSet *pstSet);
NUV_OSAK_API void OSAK_FD_CLR(int iFd, OSAK_S_FdSet *pstSet);
NUV_OSAK_API int OSAK_FD_ISSET(int iFd, const OSAK_S_FdSet *pstSet);
NUV_OSAK_API OSAK_S_FdSet *OSAK_FD_ZERO(OSAK_S_FdSet *pstSet);
/* IPv4 address in network byte order. */
NUV_OSAK_API int OSAK_IsLocalIp(uint32_t uiAddr);
NUV_OSAK_API int OSAK_IsLocalIp6(const void *pAddr);
/* 1 when a socket of the protocol (OSAK_PORT_UDP, OSAK_PORT_TCP) has the port as its local
 * port, 0 when none does, -1 for port 0 or another protocol. */
NUV_OSAK_API int OSAK_PortStat(uint16_t usPort, int iProtocol);
NUV_OSAK_API int osakGet_Port_State(const char *pcTablePath, uint16_t usPort, int *piState);

#ifdef __cplusplus
}
#endif

#endif
