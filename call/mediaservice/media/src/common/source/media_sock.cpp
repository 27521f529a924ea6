// The media socket table: plain sockets or the tunnel library, one entry per medium.

#include "media_sock.h"

#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

#include "media_log.h"
#include "osak_mem.h"

tagMediaSockEntry g_stMediaSockTable[MEDIA_SOCK_ENTRIES];

namespace {

constexpr const char *kTunnelLibrary = "libnuv_socket.so";
constexpr int kTunnelKindPxt = 1;
constexpr int kTunnelKindKwt = 3;

int PlainSelect(int iCount, void *pRead, void *pWrite, void *pError, struct timeval *pstTimeout)
{
    // The sets are 128 bytes: a larger count would let select read and write past them.
    if (iCount < 0 || iCount > MEDIA_SET_BITS) {
        errno = EINVAL;
        return -1;
    }
    return select(iCount, static_cast<fd_set *>(pRead), static_cast<fd_set *>(pWrite),
                  static_cast<fd_set *>(pError), pstTimeout);
}

int PlainLastError(int)
{
    return 0;
}

void FillPlain(tagMediaSockEntry *e)
{
    e->pfnSocket = socket;
    e->pfnClose = close;
    e->pfnBind = bind;
    e->pfnSelect = PlainSelect;
    e->pfnSendTo = sendto;
    e->pfnRecvFrom = recvfrom;
    e->pfnSetSockOpt = setsockopt;
    e->pfnGetLastError = PlainLastError;
}

template <typename F>
void Resolve(void *lib, const char *name, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(lib, name));
}

// The 22 entry points in the library's table order; false when any one is missing.
bool ResolveTunnel(tagMediaSockEntry *e)
{
    void *h = e->pLibHandle;
    Resolve(h, "nsocket_register_log_output", e->pfnRegisterLogOutput);
    Resolve(h, "nsocket_set_log_level", e->pfnSetLogLevel);
    Resolve(h, "nsocket_init", e->pfnInit);
    Resolve(h, "nsocket_uninit", e->pfnUninit);
    Resolve(h, "nsocket_socket", e->pfnTunnelSocket);
    Resolve(h, "nsocket_close", e->pfnClose);
    Resolve(h, "nsocket_bind", e->pfnBind);
    Resolve(h, "nsocket_select", e->pfnSelect);
    Resolve(h, "nsocket_sendto", e->pfnSendTo);
    Resolve(h, "nsocket_recvfrom", e->pfnRecvFrom);
    Resolve(h, "nsocket_setsockopt", e->pfnSetSockOpt);
    Resolve(h, "nsocket_getlasterror", e->pfnGetLastError);
    Resolve(h, "nsocket_fd_zero", e->pfnFdZero);
    Resolve(h, "nsocket_fd_set", e->pfnFdSet);
    Resolve(h, "nsocket_fd_clr", e->pfnFdClr);
    Resolve(h, "nsocket_fd_isset", e->pfnFdIsSet);
    Resolve(h, "nsocket_getsockname", e->pfnGetSockName);
    Resolve(h, "nsocket_pxt_start_sub_tunnel", e->pfnPxtStartSubTunnel);
    Resolve(h, "nsocket_pxt_stop_sub_tunnel", e->pfnPxtStopSubTunnel);
    Resolve(h, "nsocket_pxt_bind_tunnel", e->pfnPxtBindTunnel);
    Resolve(h, "nsocket_pxt_unbind_tunnel", e->pfnPxtUnbindTunnel);
    Resolve(h, "nsocket_pxt_get_tunnel_bufsize", e->pfnPxtGetTunnelBufSize);
    return e->pfnRegisterLogOutput != nullptr && e->pfnSetLogLevel != nullptr &&
           e->pfnInit != nullptr && e->pfnUninit != nullptr && e->pfnTunnelSocket != nullptr &&
           e->pfnClose != nullptr && e->pfnBind != nullptr && e->pfnSelect != nullptr &&
           e->pfnSendTo != nullptr && e->pfnRecvFrom != nullptr && e->pfnSetSockOpt != nullptr &&
           e->pfnGetLastError != nullptr && e->pfnFdZero != nullptr && e->pfnFdSet != nullptr &&
           e->pfnFdClr != nullptr && e->pfnFdIsSet != nullptr && e->pfnGetSockName != nullptr &&
           e->pfnPxtStartSubTunnel != nullptr && e->pfnPxtStopSubTunnel != nullptr &&
           e->pfnPxtBindTunnel != nullptr && e->pfnPxtUnbindTunnel != nullptr &&
           e->pfnPxtGetTunnelBufSize != nullptr;
}

bool IsTunnelType(unsigned int type)
{
    return type == MEDIA_SOCK_PXT || type == MEDIA_SOCK_KWT;
}

// The initialised entry of an index (0 or 1), or null.
tagMediaSockEntry *Ready(unsigned int index)
{
    if (index >= MEDIA_SOCK_ENTRIES || g_stMediaSockTable[index].iInited == 0) {
        return nullptr;
    }
    return &g_stMediaSockTable[index];
}

// Index 2, the data stream, rides on the video entry.
unsigned int EntryOf(unsigned int index)
{
    return index == MEDIA_SOCK_DATA ? MEDIA_SOCK_VIDEO : index;
}

int LoadAndMark(unsigned int index, unsigned int type)
{
    if (MediaSockLoadEntry(index, type) != 0) {
        MediaSockUnloadEntry(index);
        return -1;
    }
    g_stMediaSockTable[index].iInited = 1;
    return 0;
}

bool PlainFdInRange(int fd)
{
    return fd >= 0 && fd < MEDIA_SET_BITS;
}

}  // namespace

extern "C" {

int MediaSockLoadEntry(unsigned int uiIndex, unsigned int uiType)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES) {
        return -1;
    }
    tagMediaSockEntry *e = &g_stMediaSockTable[uiIndex];
    if (!IsTunnelType(uiType)) {
        FillPlain(e);
        e->uiType = MEDIA_SOCK_PLAIN;
        return 0;
    }
    e->pLibHandle = dlopen(kTunnelLibrary, RTLD_LAZY);
    if (e->pLibHandle == nullptr) {
        return -1;
    }
    if (!ResolveTunnel(e)) {
        return -1;
    }
    e->uiType = uiType;
    (void)e->pfnInit();
    return 0;
}

void MediaSockUnloadEntry(unsigned int uiIndex)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES) {
        return;
    }
    tagMediaSockEntry *e = &g_stMediaSockTable[uiIndex];
    if (e->pLibHandle != nullptr) {
        if (e->pfnUninit != nullptr) {
            (void)e->pfnUninit();
        }
        dlclose(e->pLibHandle);
    }
    memset(e, 0, sizeof(*e));
}

int MediaSockInit(unsigned int uiIndex, unsigned int uiType, const char *)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES) {
        return -1;
    }
    if (g_stMediaSockTable[uiIndex].iInited != 0) {
        return 0;
    }
    return LoadAndMark(uiIndex, uiType);
}

int MediaSockSetType(unsigned int uiIndex, unsigned int uiType)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES) {
        return -1;
    }
    MediaSockUnloadEntry(uiIndex);
    return LoadAndMark(uiIndex, uiType);
}

int MediaSockUnInit(unsigned int uiIndex)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES) {
        return -1;
    }
    if (g_stMediaSockTable[uiIndex].iInited != 0) {
        MediaSockUnloadEntry(uiIndex);
    }
    return 0;
}

int MediaIsInited(unsigned int uiIndex)
{
    return uiIndex < MEDIA_SOCK_ENTRIES ? g_stMediaSockTable[uiIndex].iInited : -1;
}

unsigned int MediaGetType(unsigned int uiIndex)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr ? e->uiType : MEDIA_SOCK_PLAIN;
}

int MediaSocket(unsigned int uiIndex, int iFamily, int iType, int iProtocol)
{
    if (uiIndex > MEDIA_SOCK_DATA) {
        return -1;
    }
    const tagMediaSockEntry *e = Ready(EntryOf(uiIndex));
    if (e == nullptr) {
        return -1;
    }
    if (e->uiType == MEDIA_SOCK_PXT) {
        int tunnel[2] = {kTunnelKindPxt, MediaPxtGetTosByIndex(uiIndex)};
        return e->pfnTunnelSocket(iFamily, iType, iProtocol, tunnel);
    }
    if (e->uiType == MEDIA_SOCK_KWT) {
        int tunnel[2] = {kTunnelKindKwt, 0};
        return e->pfnTunnelSocket(iFamily, iType, iProtocol, tunnel);
    }
    return e->pfnSocket(iFamily, iType, iProtocol);
}

int MediaCloseSock(unsigned int uiIndex, int iSock)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr ? e->pfnClose(iSock) : -1;
}

int MediaBind(unsigned int uiIndex, int iSock, const struct sockaddr *pstAddr, socklen_t uiLen)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr ? e->pfnBind(iSock, pstAddr, uiLen) : -1;
}

int MediaSelect(unsigned int uiIndex, int iCount, void *pRead, void *pWrite, void *pError,
                struct timeval *pstTimeout)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr ? e->pfnSelect(iCount, pRead, pWrite, pError, pstTimeout) : -1;
}

int MediaSendTo(unsigned int uiIndex, int iSock, const void *pData, size_t uiLen, int iFlags,
                const struct sockaddr *pstTo, socklen_t uiToLen)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr
               ? static_cast<int>(e->pfnSendTo(iSock, pData, uiLen, iFlags, pstTo, uiToLen))
               : -1;
}

int MediaRecvfrom(unsigned int uiIndex, int iSock, void *pBuf, size_t uiSize, int iFlags,
                  struct sockaddr *pstFrom, socklen_t *puiFromLen)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr
               ? static_cast<int>(e->pfnRecvFrom(iSock, pBuf, uiSize, iFlags, pstFrom, puiFromLen))
               : -1;
}

int MediaSetSockOpt(unsigned int uiIndex, int iSock, int iLevel, int iOption, const void *pValue,
                    socklen_t uiLen)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr ? e->pfnSetSockOpt(iSock, iLevel, iOption, pValue, uiLen) : -1;
}

int MediaSockError(unsigned int uiIndex, int iValue)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr ? e->pfnGetLastError(iValue) : 0;
}

int MediaGetSockName(unsigned int uiIndex, int iSock, struct sockaddr *pstAddr, socklen_t *puiLen)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    if (e == nullptr || !IsTunnelType(e->uiType)) {
        return -1;
    }
    MEDIA_LOG_INFO(MEDIA_LOG_VIDEO, "fPxtGetSockName");
    return e->pfnGetSockName(iSock, pstAddr, puiLen);
}

void *MediaAllocSets(unsigned int uiIndex)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES) {
        return nullptr;
    }
    uint32_t size =
        IsTunnelType(MediaGetType(uiIndex)) ? MEDIA_TUNNEL_SET_BYTES : MEDIA_PLAIN_SET_BYTES;
    return OSAK_MemMallocS(size, 0, __LINE__, __FILE__);
}

void MediaFdZero(unsigned int uiIndex, void *pSet)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES || pSet == nullptr) {
        return;
    }
    const tagMediaSockEntry *e = Ready(uiIndex);
    if (e != nullptr && IsTunnelType(e->uiType)) {
        e->pfnFdZero(pSet);
        return;
    }
    memset(pSet, 0, MEDIA_PLAIN_SET_BYTES);
}

void MediaFdSet(unsigned int uiIndex, void *pSet, int iSock)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES || pSet == nullptr) {
        return;
    }
    const tagMediaSockEntry *e = Ready(uiIndex);
    if (e != nullptr && IsTunnelType(e->uiType)) {
        e->pfnFdSet(iSock, pSet);
        return;
    }
    if (PlainFdInRange(iSock)) {
        static_cast<uint32_t *>(pSet)[iSock / 32] |= 1u << (iSock % 32);
    }
}

int MediaCheckSets(unsigned int uiIndex, int iSock, void *pSet)
{
    if (uiIndex >= MEDIA_SOCK_ENTRIES || pSet == nullptr) {
        return 0;
    }
    const tagMediaSockEntry *e = Ready(uiIndex);
    if (e != nullptr && IsTunnelType(e->uiType)) {
        return e->pfnFdIsSet(iSock, pSet) != 0 ? 1 : 0;
    }
    if (!PlainFdInRange(iSock)) {
        return 0;
    }
    return (static_cast<const uint32_t *>(pSet)[iSock / 32] >> (iSock % 32)) & 1u;
}

int MediaPxtGetTosByIndex(unsigned int uiIndex)
{
    static const int kChannel[] = {2, 3, 4};
    return uiIndex <= MEDIA_SOCK_DATA ? kChannel[uiIndex] : MEDIA_PXT_CHANNEL_INVALID;
}

int MediaPxtStartSubTunnel(unsigned int uiIndex)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr && e->pfnPxtStartSubTunnel != nullptr ? e->pfnPxtStartSubTunnel() : -1;
}

int MediaPxtStopSubTunnel(unsigned int uiIndex)
{
    const tagMediaSockEntry *e = Ready(uiIndex);
    return e != nullptr && e->pfnPxtStopSubTunnel != nullptr ? e->pfnPxtStopSubTunnel() : -1;
}

int MediaPxtBindTunnel(unsigned int uiIndex, int iSock)
{
    int channel = MediaPxtGetTosByIndex(uiIndex);
    if (channel == MEDIA_PXT_CHANNEL_INVALID) {
        return -1;
    }
    const tagMediaSockEntry *e = Ready(EntryOf(uiIndex));
    return e != nullptr && e->pfnPxtBindTunnel != nullptr ? e->pfnPxtBindTunnel(channel, iSock)
                                                          : -1;
}

int MediaPxtUnBindTunnel(unsigned int uiIndex)
{
    int channel = MediaPxtGetTosByIndex(uiIndex);
    if (channel == MEDIA_PXT_CHANNEL_INVALID) {
        return -1;
    }
    const tagMediaSockEntry *e = Ready(EntryOf(uiIndex));
    return e != nullptr && e->pfnPxtUnbindTunnel != nullptr ? e->pfnPxtUnbindTunnel(channel) : -1;
}

int MediaPxtGetTunnelBufSize(unsigned int uiIndex)
{
    int channel = MediaPxtGetTosByIndex(uiIndex);
    if (channel == MEDIA_PXT_CHANNEL_INVALID) {
        return 0;
    }
    const tagMediaSockEntry *e = Ready(EntryOf(uiIndex));
    return e != nullptr && e->pfnPxtGetTunnelBufSize != nullptr ? e->pfnPxtGetTunnelBufSize(channel)
                                                                : 0;
}

}  // extern "C"
