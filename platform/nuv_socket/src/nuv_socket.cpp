// The tunnel socket library on plain sockets, with its PXT calls recorded.

#include "nuv_socket.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

#include <mutex>
#include <string>

namespace {

constexpr int kTunnelBufSize = 65536;

std::mutex g_journalLock;
std::string g_journal;
NSocketLogSink g_pfnLogSink = nullptr;
int g_iLogLevel = 0;

void Record(const char *fmt, int a = 0, int b = 0)
{
    char line[64];
    snprintf(line, sizeof(line), fmt, a, b);
    std::lock_guard<std::mutex> lock(g_journalLock);
    g_journal += line;
    g_journal += '\n';
}

bool InRange(int fd)
{
    return fd >= 0 && fd < NSOCKET_SETSIZE;
}

NSocketFdSet *AsSet(void *p)
{
    return static_cast<NSocketFdSet *>(p);
}

void ToPlatform(const void *from, fd_set *to, int count)
{
    FD_ZERO(to);
    if (from == nullptr) {
        return;
    }
    for (int fd = 0; fd < count; fd++) {
        if (nsocket_fd_isset(fd, const_cast<void *>(from)) != 0) {
            FD_SET(fd, to);
        }
    }
}

void FromPlatform(const fd_set *from, void *to, int count)
{
    if (to == nullptr) {
        return;
    }
    nsocket_fd_zero(to);
    for (int fd = 0; fd < count; fd++) {
        if (FD_ISSET(fd, from)) {
            nsocket_fd_set(fd, to);
        }
    }
}

}  // namespace

extern "C" {

NSOCKET_API int nsocket_register_log_output(NSocketLogSink pfnSink)
{
    g_pfnLogSink = pfnSink;
    return 0;
}

NSOCKET_API int nsocket_set_log_level(int iLevel)
{
    g_iLogLevel = iLevel;
    return 0;
}

NSOCKET_API int nsocket_init(void)
{
    Record("init");
    return 0;
}

NSOCKET_API int nsocket_uninit(void)
{
    Record("uninit");
    return 0;
}

NSOCKET_API int nsocket_socket(int iFamily, int iType, int iProtocol, int *piTunnel)
{
    if (piTunnel == nullptr) {
        errno = EINVAL;
        return -1;
    }
    Record("socket %d %d", piTunnel[0], piTunnel[1]);
    return socket(iFamily, iType, iProtocol);
}

NSOCKET_API int nsocket_close(int iSock)
{
    return close(iSock);
}

NSOCKET_API int nsocket_bind(int iSock, const struct sockaddr *pstAddr, socklen_t uiLen)
{
    return bind(iSock, pstAddr, uiLen);
}

NSOCKET_API int nsocket_select(int iCount, void *pRead, void *pWrite, void *pError,
                               struct timeval *pstTimeout)
{
    int count = iCount > NSOCKET_SETSIZE ? NSOCKET_SETSIZE : iCount;
    fd_set r;
    fd_set w;
    fd_set e;
    ToPlatform(pRead, &r, count);
    ToPlatform(pWrite, &w, count);
    ToPlatform(pError, &e, count);
    int ret = select(count, pRead != nullptr ? &r : nullptr, pWrite != nullptr ? &w : nullptr,
                     pError != nullptr ? &e : nullptr, pstTimeout);
    if (ret >= 0) {
        FromPlatform(&r, pRead, count);
        FromPlatform(&w, pWrite, count);
        FromPlatform(&e, pError, count);
    }
    return ret;
}

NSOCKET_API ssize_t nsocket_sendto(int iSock, const void *pData, size_t uiLen, int iFlags,
                                   const struct sockaddr *pstTo, socklen_t uiToLen)
{
    return sendto(iSock, pData, uiLen, iFlags, pstTo, uiToLen);
}

NSOCKET_API ssize_t nsocket_recvfrom(int iSock, void *pBuf, size_t uiSize, int iFlags,
                                     struct sockaddr *pstFrom, socklen_t *puiFromLen)
{
    return recvfrom(iSock, pBuf, uiSize, iFlags, pstFrom, puiFromLen);
}

NSOCKET_API int nsocket_setsockopt(int iSock, int iLevel, int iOption, const void *pValue,
                                   socklen_t uiLen)
{
    return setsockopt(iSock, iLevel, iOption, pValue, uiLen);
}

NSOCKET_API int nsocket_getlasterror(int)
{
    return errno;
}

NSOCKET_API void nsocket_fd_zero(void *pSet)
{
    if (pSet != nullptr) {
        memset(pSet, 0, sizeof(NSocketFdSet));
    }
}

NSOCKET_API void nsocket_fd_set(int iSock, void *pSet)
{
    if (pSet == nullptr || !InRange(iSock) || nsocket_fd_isset(iSock, pSet) != 0) {
        return;
    }
    AsSet(pSet)->auiBits[iSock / 32] |= 1u << (iSock % 32);
    AsSet(pSet)->uiCount++;
}

#ifndef NSOCKET_WITHOUT_FD_CLR
NSOCKET_API void nsocket_fd_clr(int iSock, void *pSet)
{
    if (pSet == nullptr || !InRange(iSock) || nsocket_fd_isset(iSock, pSet) == 0) {
        return;
    }
    AsSet(pSet)->auiBits[iSock / 32] &= ~(1u << (iSock % 32));
    AsSet(pSet)->uiCount--;
}
#endif

NSOCKET_API int nsocket_fd_isset(int iSock, void *pSet)
{
    if (pSet == nullptr || !InRange(iSock)) {
        return 0;
    }
    return (AsSet(pSet)->auiBits[iSock / 32] >> (iSock % 32)) & 1u;
}

NSOCKET_API int nsocket_getsockname(int iSock, struct sockaddr *pstAddr, socklen_t *puiLen)
{
    return getsockname(iSock, pstAddr, puiLen);
}

NSOCKET_API int nsocket_pxt_start_sub_tunnel(void)
{
    Record("pxt_start");
    return 0;
}

NSOCKET_API int nsocket_pxt_stop_sub_tunnel(void)
{
    Record("pxt_stop");
    return 0;
}

NSOCKET_API int nsocket_pxt_bind_tunnel(int iChannel, int iSock)
{
    Record("pxt_bind %d %d", iChannel, iSock);
    return 0;
}

NSOCKET_API int nsocket_pxt_unbind_tunnel(int iChannel)
{
    Record("pxt_unbind %d", iChannel);
    return 0;
}

NSOCKET_API int nsocket_pxt_get_tunnel_bufsize(int iChannel)
{
    Record("pxt_bufsize %d", iChannel);
    return kTunnelBufSize;
}

NSOCKET_API int nsocket_take_journal(char *pcOut, unsigned int uiSize)
{
    std::lock_guard<std::mutex> lock(g_journalLock);
    int len = static_cast<int>(g_journal.size());
    if (pcOut != nullptr && uiSize > 0) {
        size_t n = g_journal.size() < uiSize - 1 ? g_journal.size() : uiSize - 1;
        memcpy(pcOut, g_journal.data(), n);
        pcOut[n] = '\0';
    }
    g_journal.clear();
    return len;
}

}  // extern "C"
