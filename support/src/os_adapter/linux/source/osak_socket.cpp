// BSD socket wrappers: null pointers are refused with the value each call documents,
// everything else is the system's own result.
#include "osak_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

extern "C" {

NUV_OSAK_API int OSAK_InitSocket(void)
{
    // Nothing to set up on this platform; 1 tells the caller the stack is ready.
    return 1;
}

NUV_OSAK_API void OSAK_DInitSocket(void) {}

NUV_OSAK_API int OSAK_Socket(int iFamily, int iType, int iProtocol)
{
    return socket(iFamily, iType, iProtocol);
}

NUV_OSAK_API int OSAK_Connect(int iSock, const struct sockaddr *pstAddr, socklen_t uiLen)
{
    if (pstAddr == nullptr) {
        return -1;
    }
    return connect(iSock, pstAddr, uiLen);
}

NUV_OSAK_API int OSAK_ConnectAdd(int iSock, uint32_t uiAddr, uint16_t usPort)
{
    struct sockaddr_in stAddr;
    memset(&stAddr, 0, sizeof(stAddr));
    stAddr.sin_family = AF_INET;
    stAddr.sin_port = htons(usPort);
    stAddr.sin_addr.s_addr = htonl(uiAddr);
    return connect(iSock, reinterpret_cast<const struct sockaddr *>(&stAddr), sizeof(stAddr));
}

NUV_OSAK_API int OSAK_ConnectAdd6(int iSock, int iFamily, const void *pAddr, uint16_t usPort)
{
    if (pAddr == nullptr) {
        return -1;
    }
    if (iFamily == AF_INET) {
        uint32_t uiAddr;
        memcpy(&uiAddr, pAddr, sizeof(uiAddr));
        return OSAK_ConnectAdd(iSock, uiAddr, usPort);
    }
    struct sockaddr_in6 stAddr;
    memset(&stAddr, 0, sizeof(stAddr));  // flow information and scope stay 0
    stAddr.sin6_family = AF_INET6;
    stAddr.sin6_port = htons(usPort);
    memcpy(&stAddr.sin6_addr, pAddr, sizeof(stAddr.sin6_addr));
    return connect(iSock, reinterpret_cast<const struct sockaddr *>(&stAddr), sizeof(stAddr));
}

NUV_OSAK_API int NUV_Socket_Get_AF_INET6(void)
{
    return AF_INET6;
}

NUV_OSAK_API int OSAK_Bind(int iSock, const struct sockaddr *pstAddr, socklen_t uiLen)
{
    if (pstAddr == nullptr) {
        return -1;
    }
    return bind(iSock, pstAddr, uiLen);
}

NUV_OSAK_API int OSAK_Listen(int iSock, int iBacklog)
{
    return listen(iSock, iBacklog);
}

NUV_OSAK_API int OSAK_Accept(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen)
{
    return accept(iSock, pstAddr, puiLen);
}

NUV_OSAK_API ssize_t OSAK_Send(int iSock, const void *pBuf, size_t uiLen, int iFlags)
{
    if (pBuf == nullptr) {
        return -1;
    }
    return send(iSock, pBuf, uiLen, iFlags);
}

NUV_OSAK_API ssize_t OSAK_Recv(int iSock, void *pBuf, size_t uiLen, int iFlags)
{
    if (pBuf == nullptr) {
        return -1;
    }
    return recv(iSock, pBuf, uiLen, iFlags);
}

NUV_OSAK_API ssize_t OSAK_Sendto(int iSock, const void *pBuf, size_t uiLen, int iFlags,
                                 const struct sockaddr *pstTo, socklen_t uiToLen)
{
    if (pBuf == nullptr) {
        return 0;
    }
    return sendto(iSock, pBuf, uiLen, iFlags, pstTo, uiToLen);
}

NUV_OSAK_API ssize_t OSAK_Recvfrom(int iSock, void *pBuf, size_t uiLen, int iFlags,
                                   struct sockaddr *pstFrom, socklen_t *puiFromLen)
{
    if (pBuf == nullptr) {
        return 0;
    }
    return recvfrom(iSock, pBuf, uiLen, iFlags, pstFrom, puiFromLen);
}

NUV_OSAK_API int OSAK_GetSockName(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen)
{
    if (pstAddr == nullptr || puiLen == nullptr) {
        return -1;
    }
    return getsockname(iSock, pstAddr, puiLen);
}

NUV_OSAK_API int OSAK_GetPeerName(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen)
{
    if (pstAddr == nullptr || puiLen == nullptr) {
        return -1;
    }
    return getpeername(iSock, pstAddr, puiLen);
}

NUV_OSAK_API int OSAK_GetSockOpt(int iSock, int iLevel, int iOption, void *pValue,
                                 socklen_t *puiLen)
{
    if (pValue == nullptr || puiLen == nullptr) {
        return -1;
    }
    return getsockopt(iSock, iLevel, iOption, pValue, puiLen);
}

NUV_OSAK_API int OSAK_SetSockOpt(int iSock, int iLevel, int iOption, const void *pValue,
                                 socklen_t uiLen)
{
    if (pValue == nullptr) {
        return -1;
    }
    return setsockopt(iSock, iLevel, iOption, pValue, uiLen);
}

NUV_OSAK_API int OSAK_IoctlSocket(int iSock, unsigned long ulRequest, void *pArg)
{
    return ioctl(iSock, ulRequest, pArg);
}

NUV_OSAK_API int OSAK_CloseSocket(int iSock)
{
    return close(iSock);
}

NUV_OSAK_API int nuv_set_socketport_no_inherit(int iSock)
{
    // Keeps media sockets out of processes that the host starts with exec.
    int iFlags = fcntl(iSock, F_GETFD);
    return fcntl(iSock, F_SETFD, iFlags | FD_CLOEXEC);
}

}  // extern "C"
