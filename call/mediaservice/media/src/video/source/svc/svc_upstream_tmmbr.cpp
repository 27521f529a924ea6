// Bit rates granted to the up streams by the far end: each goes to the RTCP decoder of the up
// stream with its SSRC, and the engine caps the paired encoder to it.

#include "mmv_service.h"
#include "mmv_upstream.h"

void SVCSetUpStreamTmmbr(tagMMVINSTANCE *pstMmv, const tagMMVSVCTMMBRTABLE *pstTable)
{
    uint32_t pairs =
        pstTable->uiNum < MMV_SVC_TMMBR_PAIR_NUM ? pstTable->uiNum : MMV_SVC_TMMBR_PAIR_NUM;
    MMV_TRACE_INFO("UPPER SVC TMMBR TABLE(%d)", pstTable->uiNum);
    for (uint32_t p = 0; p < pairs; p++) {
        MMV_TRACE_INFO("%d %d %dBR", p, pstTable->astPair[p].uiSsrc,
                       pstTable->astPair[p].uiBitRate);
    }
    MMV_TRACE_INFO("FIND IN SVC UPSTREAM");
    for (uint32_t p = 0; p < pairs; p++) {
        const tagMMVSVCTMMBRPAIR &pair = pstTable->astPair[p];
        for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM && pair.uiSsrc != 0; i++) {
            const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
            if (up.uiSsrc != pair.uiSsrc) {
                continue;
            }
            MMV_TRACE_INFO("index(%d) ssrc(%d) %dBR ->>> index(%d) ssrc(%d) dec(%p)", p,
                           pair.uiSsrc, pair.uiBitRate, i, up.uiSsrc, up.hDecChannel);
            int32_t ret = ZEV_V_Decoder_SetAssignedTMMBR(up.hDecChannel, pair.uiBitRate);
            if (ret != ZEV_V_OK) {
                MMV_ZEV_ERR("err>ZEV_V_Decoder_SetAssignedTMMBR ret(%d)", ret);
                continue;
            }
            MMV_LOG_INFO("ZEV_V_Decoder_SetAssignedTMMBR ok index(%d) ssrc(%d)", p, pair.uiSsrc);
        }
    }
}
