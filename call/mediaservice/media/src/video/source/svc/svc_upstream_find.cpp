#include "mmv_upstream.h"

uint32_t VideoFindUpStreamBySsrc(const tagMMVINSTANCE *pstMmv, uint32_t uiSsrc, uint32_t *puiIndex)
{
    if (pstMmv == nullptr || puiIndex == nullptr || uiSsrc == 0) {
        return 1;
    }
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        if (MmvUpSsrcGet(&pstMmv->astSvcUpStream[i]) == uiSsrc) {
            *puiIndex = i;
            return 0;
        }
    }
    return 1;
}
