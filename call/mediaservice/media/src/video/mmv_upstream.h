#ifndef MMV_UPSTREAM_H_
#define MMV_UPSTREAM_H_

/* The SVC up streams of an instance: lookup by SSRC, and the SSRC words that the packet send
 * and RTCP receive threads read while the command-queue worker changes them. */

#include <stdint.h>

#include "mmv_instance.h"

/* The up stream's SSRC word. The worker writes it under g_hSvcHanderLock; the send and receive
 * threads read it without that lock, so both sides go through these. */
static inline uint32_t MmvUpSsrcGet(const tagMMVUPSTREAM *pstUp)
{
    return __atomic_load_n(&pstUp->uiSsrc, __ATOMIC_ACQUIRE);
}
static inline void MmvUpSsrcSet(tagMMVUPSTREAM *pstUp, uint32_t uiSsrc)
{
    __atomic_store_n(&pstUp->uiSsrc, uiSsrc, __ATOMIC_RELEASE);
}

/* The first up-stream entry, in index order, whose SSRC (host order) is uiSsrc: 0 and its index
 * in *puiIndex, else 1 with *puiIndex untouched. An SSRC of 0 marks free entries and is never
 * found. A null instance or out index gives 1. */
uint32_t SVCFindUpStreamIndex(const tagMMVINSTANCE *pstMmv, uint32_t uiSsrc, uint32_t *puiIndex);

#endif
