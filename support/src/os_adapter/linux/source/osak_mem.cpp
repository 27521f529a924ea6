// Heap blocks for every library of the system.
#include "osak_mem.h"

#include "nuv_safe.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

extern "C" void *OSAK_MemMallocD(uint32_t uiSize, uint32_t, const char *)
{
    if (uiSize == 0) {
        return nullptr;
    }
    return malloc(uiSize);
}

extern "C" void *OSAK_MemMallocS(uint32_t uiSize, uint32_t uiFill, uint32_t uiLine,
                                 const char *pcFile)
{
    void *p = OSAK_MemMallocD(uiSize, uiLine, pcFile);
    if (p != nullptr) {
        (void)nuv_memset_s(p, uiSize, static_cast<int>(uiFill & 0xFFu), uiSize);
    }
    return p;
}

extern "C" void OSAK_MemFreeD(void *pBlock, uint32_t, const char *)
{
    free(pBlock);
}

extern "C" void OSAK_MemFreeSetNullD(void *ppBlock, uint32_t, const char *)
{
    if (ppBlock == nullptr) {
        return;
    }
    void **pp = static_cast<void **>(ppBlock);
    free(*pp);
    *pp = nullptr;
}

extern "C" void *OSAK_MemAlignD(uint32_t uiAlign, uint32_t uiSize)
{
    return memalign(uiAlign, uiSize);
}

extern "C" int OSAK_MemCmp(const void *pA, const void *pB, uint32_t uiLen)
{
    if (uiLen == 0) {
        return 0;
    }
    return memcmp(pA, pB, uiLen);
}
