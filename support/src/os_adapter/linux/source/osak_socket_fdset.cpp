// Descriptor sets kept by the adapter itself, and select over them.
#include "osak_socket.h"

#include <sys/select.h>

// The set is handed to select() unchanged, so it must be the platform's fd_set bit for bit:
// 1024 bits, descriptor d at byte d / 8, bit d % 8 (little-endian words of any width).
static_assert(sizeof(OSAK_S_FdSet) == 128, "descriptor set is 128 bytes");
static_assert(sizeof(fd_set) == sizeof(OSAK_S_FdSet), "fd_set must have 1024 bits");
static_assert(FD_SETSIZE == OSAK_FD_SETSIZE, "fd_set must have 1024 bits");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "bit layout assumes little-endian");

namespace {

// A descriptor outside the set has no bit; callers that got one from a process with many
// open files must not corrupt the memory behind their set.
bool InSet(int iFd)
{
    return iFd >= 0 && iFd < OSAK_FD_SETSIZE;
}

uint64_t Mask(int iFd)
{
    return uint64_t{1} << (static_cast<unsigned>(iFd) % 64U);
}

}  // namespace

extern "C" {

NUV_OSAK_API void OSAK_FD_SET(int iFd, OSAK_S_FdSet *pstSet)
{
    if (pstSet == nullptr || !InSet(iFd)) {
        return;
    }
    pstSet->aulBits[iFd / 64] |= Mask(iFd);
}

NUV_OSAK_API void OSAK_FD_CLR(int iFd, OSAK_S_FdSet *pstSet)
{
    if (pstSet == nullptr || !InSet(iFd)) {
        return;
    }
    pstSet->aulBits[iFd / 64] &= ~Mask(iFd);
}

NUV_OSAK_API int OSAK_FD_ISSET(int iFd, const OSAK_S_FdSet *pstSet)
{
    if (pstSet == nullptr || !InSet(iFd)) {
        return 0;
    }
    return (pstSet->aulBits[iFd / 64] & Mask(iFd)) != 0 ? 1 : 0;
}

NUV_OSAK_API OSAK_S_FdSet *OSAK_FD_ZERO(OSAK_S_FdSet *pstSet)
{
    if (pstSet == nullptr) {
        return nullptr;
    }
    for (uint64_t &ulWord : pstSet->aulBits) {
        ulWord = 0;
    }
    return pstSet;
}

NUV_OSAK_API int OSAK_Select(int iCount, OSAK_S_FdSet *pstRead, OSAK_S_FdSet *pstWrite,
                             OSAK_S_FdSet *pstError, struct timeval *pstTimeout)
{
    // The kernel reads and writes back count bits of every set; beyond 1024 that would be
    // memory past the caller's 128 bytes.
    if (iCount > OSAK_FD_SETSIZE) {
        iCount = OSAK_FD_SETSIZE;
    }
    return select(iCount, reinterpret_cast<fd_set *>(pstRead), reinterpret_cast<fd_set *>(pstWrite),
                  reinterpret_cast<fd_set *>(pstError), pstTimeout);
}

}  // extern "C"
