// Whether an IPv4 address belongs to a local interface that is up.
#include "osak_socket.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace {

// Only the first 16 interface records are examined, as on the device.
const int kMaxInterfaces = 16;

bool RecordHasAddress(const struct ifreq &stReq, uint32_t uiAddr)
{
    struct sockaddr_in stIn;
    memcpy(&stIn, &stReq.ifr_addr, sizeof(stIn));
    return stIn.sin_addr.s_addr == uiAddr;
}

}  // namespace

extern "C" {

NUV_OSAK_API int OSAK_IsLocalIp(uint32_t uiAddr)
{
    int iSock = socket(AF_INET, SOCK_DGRAM, 0);
    if (iSock < 0) {
        return 0;
    }
    struct ifreq astReq[kMaxInterfaces];
    memset(astReq, 0, sizeof(astReq));
    struct ifconf stConf;
    stConf.ifc_len = sizeof(astReq);
    stConf.ifc_req = astReq;
    int iFound = 0;
    if (ioctl(iSock, SIOCGIFCONF, &stConf) == 0) {
        int iCount = stConf.ifc_len / static_cast<int>(sizeof(struct ifreq));
        for (int i = iCount - 1; i >= 0; --i) {
            // The flags request answers in the union that also holds the address, so it is
            // asked on a copy that keeps the interface name.
            struct ifreq stFlags = astReq[i];
            if (ioctl(iSock, SIOCGIFFLAGS, &stFlags) != 0) {
                break;
            }
            if ((stFlags.ifr_flags & IFF_UP) != 0 && RecordHasAddress(astReq[i], uiAddr)) {
                iFound = 1;
                break;
            }
        }
    }
    close(iSock);
    return iFound;
}

NUV_OSAK_API int OSAK_IsLocalIp6(const void *pAddr)
{
    (void)pAddr;
    return 0;
}

}  // extern "C"
