#ifndef OSAK_MEM_H_
#define OSAK_MEM_H_

/* Heap blocks. The line and file arguments name the caller's source position; they are
 * accepted for diagnostics and not used. Blocks come from the system allocator, so a block of
 * either allocation function may be given back with OSAK_MemFreeD or free(). */

#include <stdint.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size 0 gives null without allocating; else the block (not cleared), or null. */
NUV_OSAK_API void *OSAK_MemMallocD(uint32_t uiSize, uint32_t uiLine, const char *pcFile);
/* As OSAK_MemMallocD, with every byte set to the low byte of uiFill. */
NUV_OSAK_API void *OSAK_MemMallocS(uint32_t uiSize, uint32_t uiFill, uint32_t uiLine,
                                   const char *pcFile);
/* Releases a block; null does nothing. */
NUV_OSAK_API void OSAK_MemFreeD(void *pBlock, uint32_t uiLine, const char *pcFile);
/* ppBlock is the address of a block pointer (any T **): releases the block and stores null
 * through it. A null address does nothing. */
NUV_OSAK_API void OSAK_MemFreeSetNullD(void *ppBlock, uint32_t uiLine, const char *pcFile);
/* Aligned block (alignment a power of two); release with OSAK_MemFreeD. */
NUV_OSAK_API void *OSAK_MemAlignD(uint32_t uiAlign, uint32_t uiSize);
NUV_OSAK_API int OSAK_MemCmp(const void *pA, const void *pB, uint32_t uiLen);

#ifdef __cplusplus
}
#endif

#endif
