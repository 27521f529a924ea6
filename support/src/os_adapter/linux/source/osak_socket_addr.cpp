// Address conversion and name lookup wrappers.
#include "osak_socket.h"

#include "osak_text_arg.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

extern "C" {

NUV_OSAK_API uint32_t OSAK_InetAddr(const char *pcText)
{
    if (pcText == nullptr) {
        return 0;
    }
    return inet_addr(pcText);
}

NUV_OSAK_API char *OSAK_InetNtoa(uint32_t uiAddr)
{
    struct in_addr stAddr;
    stAddr.s_addr = uiAddr;
    return inet_ntoa(stAddr);
}

NUV_OSAK_API int OSAK_Inet_Pton(int iFamily, const char *pcText, void *pAddr)
{
    if (pcText == nullptr || pAddr == nullptr) {
        return 0;
    }
    return inet_pton(iFamily, pcText, pAddr);
}

NUV_OSAK_API const char *OSAK_Inet_Ntop(int iFamily, const void *pAddr, char *pcBuf,
                                        socklen_t uiSize)
{
    if (pAddr == nullptr || pcBuf == nullptr) {
        return nullptr;
    }
    return inet_ntop(iFamily, pAddr, pcBuf, uiSize);
}

NUV_OSAK_API int OSAK_TestIpType(const char *pcText)
{
    if (pcText == nullptr) {
        return -1;
    }
    unsigned char aucAddr[sizeof(struct in6_addr)];
    if (inet_pton(AF_INET, pcText, aucAddr) == 1) {
        return AF_INET;
    }
    if (inet_pton(AF_INET6, pcText, aucAddr) == 1) {
        return AF_INET6;
    }
    return -1;
}

NUV_OSAK_API int OSAK_GetHostName(char *pcBuf, size_t uiSize)
{
    if (pcBuf == nullptr) {
        return -1;
    }
    return gethostname(pcBuf, uiSize);
}

NUV_OSAK_API struct hostent *OSAK_GetHostByName(const char *pcName)
{
    if (osak::IsNullOrEmpty(pcName)) {
        return nullptr;
    }
    return gethostbyname(pcName);
}

NUV_OSAK_API int OSAK_GetHostByName_S(const char *pcName, struct hostent *pstResult, char *pcWork,
                                      size_t uiWorkLen, struct hostent **ppstResult, int *piError)
{
    if (osak::IsNullOrEmpty(pcName) || pstResult == nullptr || pcWork == nullptr) {
        return -1;
    }
    return gethostbyname_r(pcName, pstResult, pcWork, uiWorkLen, ppstResult, piError);
}

NUV_OSAK_API int OSAK_GetAddrInfo(const char *pcHost, const char *pcService,
                                  const struct addrinfo *pstHints, struct addrinfo **ppstResult)
{
    if (ppstResult == nullptr) {
        return -1;
    }
    *ppstResult = nullptr;
    int iRet = getaddrinfo(pcHost, pcService, pstHints, ppstResult);
    // Callers test the list, so a failure that produced none is always -1.
    return *ppstResult != nullptr ? iRet : -1;
}

NUV_OSAK_API void OSAK_FreeAddrInfo(struct addrinfo *pstList)
{
    if (pstList != nullptr) {
        freeaddrinfo(pstList);
    }
}

NUV_OSAK_API void osakAddrInfoSwapNameAndAddr(struct addrinfo *pstList)
{
    // Kept for callers built against platforms whose resolver swapped the two fields; this
    // one does not, so there is nothing to swap.
    (void)pstList;
}

}  // extern "C"
