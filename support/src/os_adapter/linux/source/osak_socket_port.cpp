// Port usage read from the kernel's socket tables under /proc/net.
#include "osak_socket.h"

#include <cstdio>

namespace {

// One line per socket after a header line, in the kernel's fixed format:
//
//   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ...
//    0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 12345 ...
//
// Addresses are hex (8 digits for IPv4, 32 for IPv6), ports and state are hex. The address
// fields take at most 64 digits and the tail at most 512 characters, so the buffers below
// bound every conversion.
const char kTableLine[] =
    "%d: %64[0-9A-Fa-f]:%x %64[0-9A-Fa-f]:%x %x %lx:%lx %x:%lx %lx %d %d %ld %512s\n";
const int kTableFields = 15;
const int kLineMax = 8192;

struct TableLine {
    int iSlot;
    char acLocal[65];
    unsigned int uiLocalPort;
    char acRemote[65];
    unsigned int uiRemotePort;
    unsigned int uiState;
    unsigned long ulTxQueue;
    unsigned long ulRxQueue;
    unsigned int uiTimer;
    unsigned long ulExpiry;
    unsigned long ulRetransmits;
    int iUid;
    int iTimeout;
    long lInode;
    char acRest[513];
};

bool ParseTableLine(const char *pcLine, TableLine *pstOut)
{
    int iFields =
        sscanf(pcLine, kTableLine, &pstOut->iSlot, pstOut->acLocal, &pstOut->uiLocalPort,
               pstOut->acRemote, &pstOut->uiRemotePort, &pstOut->uiState, &pstOut->ulTxQueue,
               &pstOut->ulRxQueue, &pstOut->uiTimer, &pstOut->ulExpiry, &pstOut->ulRetransmits,
               &pstOut->iUid, &pstOut->iTimeout, &pstOut->lInode, pstOut->acRest);
    return iFields >= kTableFields;
}

// Table paths searched per protocol: the IPv4 table first, then the IPv6 one.
struct ProtocolTables {
    int iProtocol;
    const char *apcPaths[2];
};

const ProtocolTables kTables[] = {
    {OSAK_PORT_UDP, {"/proc/net/udp", "/proc/net/udp6"}},
    {OSAK_PORT_TCP, {"/proc/net/tcp", "/proc/net/tcp6"}},
};

}  // namespace

extern "C" {

NUV_OSAK_API int osakGet_Port_State(const char *pcTablePath, uint16_t usPort, int *piState)
{
    if (pcTablePath == nullptr) {
        return -1;
    }
    FILE *pstFile = fopen(pcTablePath, "r");
    if (pstFile == nullptr) {
        return -1;
    }
    char acLine[kLineMax];
    bool bHeader = true;
    int iRet = -1;
    TableLine stLine;
    while (fgets(acLine, sizeof(acLine), pstFile) != nullptr) {
        if (bHeader) {
            bHeader = false;
            continue;
        }
        if (!ParseTableLine(acLine, &stLine) || stLine.uiLocalPort != usPort) {
            continue;
        }
        printf("LocalPort=%d, usPort=%d, state=%d\r\n", static_cast<int>(stLine.uiLocalPort),
               static_cast<int>(usPort), static_cast<int>(stLine.uiState));
        if (piState != nullptr) {
            *piState = static_cast<int>(stLine.uiState);
        }
        iRet = 0;
        break;
    }
    fclose(pstFile);
    return iRet;
}

NUV_OSAK_API int OSAK_PortStat(uint16_t usPort, int iProtocol)
{
    if (usPort == 0) {
        return -1;
    }
    for (const ProtocolTables &stTables : kTables) {
        if (stTables.iProtocol != iProtocol) {
            continue;
        }
        int iState = 0;
        for (const char *pcPath : stTables.apcPaths) {
            if (osakGet_Port_State(pcPath, usPort, &iState) == 0) {
                return 1;
            }
        }
        return 0;
    }
    return -1;
}

}  // extern "C"
