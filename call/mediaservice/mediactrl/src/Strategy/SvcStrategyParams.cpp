/* The parameter store: channel bandwidth, P-frame type and the local SSRC range, kept for the
 * life of the process, and the replacement of a built-in resolution table. */

#include <string.h>

#include "SvcStrategyInternal.h"

namespace {

/* Only these four values are stored; the strategy type and the table fields never are. */
struct SvcStoredParams {
    uint32_t ulBandWidth = 4096; /* never 0 */
    uint32_t enPFrameType = STRATEGY_PFRAME_BIG_LITTLE;
    uint32_t ulSsrcStart = 0;
    uint32_t ulSsrcEnd = 0;
};
SvcStoredParams s_stStoredParams;

void StrategyParamsSetSvcResolutionTable(
    uint32_t enTableType, uint32_t ulTableSize,
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows)
{
    if (enTableType >= STRATEGY_TABLE_NUM) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "invalid table type!");
        return;
    }
    if (ulTableSize > SvcStrategyTableCapacity(enTableType)) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "size overflow!");
        return;
    }
    tagSTRATEGY_RESOLUTION_TABLE_CFG &stCfg = g_stSvcResolutionTableCfg[enTableType];
    /* The host may hand in rows of the table itself, so the ranges may overlap. Rows beyond
     * the new count keep their old contents but are no longer used. */
    memmove(stCfg.pstRows, pstRows, ulTableSize * sizeof(*pstRows));
    stCfg.ulRowNum = ulTableSize;
    MEDIASERVICE_LOG(E_LOG_INFO, "Config Svc Resolution table ok, size:%u", ulTableSize);
}

}  // namespace

uint32_t StrategyParamsSetParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstParams)
{
    if (pstParams == nullptr) {
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO,
                     "[stragyparams]bandwidth:%u, ssrc-start:%u, ssrc-end:%u, frametype:%u",
                     pstParams->ulBandWidth, pstParams->ulSsrcStart, pstParams->ulSsrcEnd,
                     pstParams->enPFrameType);
    if (pstParams->ulBandWidth != 0) {
        s_stStoredParams.ulBandWidth = pstParams->ulBandWidth;
    }
    s_stStoredParams.ulSsrcStart = pstParams->ulSsrcStart;
    s_stStoredParams.ulSsrcEnd = pstParams->ulSsrcEnd;
    s_stStoredParams.enPFrameType = pstParams->enPFrameType;
    if (pstParams->ulTableSize != 0 && pstParams->pstTableRows != nullptr) {
        StrategyParamsSetSvcResolutionTable(pstParams->enTableType, pstParams->ulTableSize,
                                            pstParams->pstTableRows);
    }
    return 0;
}

uint32_t StrategyParamsGetParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstParams)
{
    if (pstParams == nullptr) {
        return 1;
    }
    pstParams->ulBandWidth = s_stStoredParams.ulBandWidth;
    pstParams->enPFrameType = s_stStoredParams.enPFrameType;
    pstParams->ulSsrcStart = s_stStoredParams.ulSsrcStart;
    pstParams->ulSsrcEnd =
        s_stStoredParams.ulSsrcEnd != 0 ? s_stStoredParams.ulSsrcEnd : 0xFFFFFFFFu;
    uint32_t enTableType = pstParams->enTableType;
    if (enTableType < STRATEGY_TABLE_NUM) {
        const tagSTRATEGY_RESOLUTION_TABLE_CFG &stCfg = g_stSvcResolutionTableCfg[enTableType];
        /* The configuration is writable data; never hand out more rows than the storage has. */
        uint32_t ulCapacity = SvcStrategyTableCapacity(enTableType);
        pstParams->ulTableSize = stCfg.ulRowNum < ulCapacity ? stCfg.ulRowNum : ulCapacity;
        pstParams->pstTableRows = stCfg.pstRows;
    } else {
        pstParams->ulTableSize = 0;
        pstParams->pstTableRows = nullptr;
    }
    return 0;
}

bool SvcStrategyReadParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstParams)
{
    *pstParams = tagSTRATEGY_SET_CONFIG_PARAMS();
    return StrategyParamsGetParams(pstParams) == 0;
}
