#ifndef STRATEGY_H_
#define STRATEGY_H_

#ifndef __cplusplus
#error "strategy.h is a C++ header"
#endif

/* The facade through which a media session or an RTC media object reaches the process-wide
 * adaptation strategy (svc_strategy.h). Every facade works on the same state; the facade has
 * no data of its own.
 *
 * Lifetime: the first facade starts the strategy and the last one to go ends it, so one
 * owner's facade going away does not stop adaptation for the others. A callback registered
 * through a facade is withdrawn when that facade is destroyed, so it never reaches an owner
 * that is gone.
 *
 * Every operation, construction and destruction included, holds one process-wide recursive
 * lock; the callback runs under it, on the caller's thread, and may call the facade again. */

#include <stdint.h>

#include "svc_strategy.h"
#include "zev_media_export.h"

class ZEV_MEDIA_API Strategy {
public:
    Strategy();
    /* A copy is one more facade. */
    Strategy(const Strategy &);
    ~Strategy();
    /* Facades are interchangeable: assignment changes nothing. */
    Strategy &operator=(const Strategy &) { return *this; }

    /* Stores the parameters (and replaces a table when asked). */
    uint32_t StrategySetParams(tagSTRATEGY_SET_CONFIG_PARAMS *pstStrategyParams);
    /* The active resolution table, rates for the stored P-frame type. */
    uint32_t StrategyGetParams(tagSTRATEGY_GET_CONFIG_PARAMS *pstStrategyParams);
    /* The strategy type: always 0 (SVC). */
    uint32_t StrategyGetStragyType();
    /* The remote watch requests. */
    uint32_t StrategySetAllUpStream(tagSTRATEGY_S_UP_STREAM_INFO *pstSvcReqTable);
    /* The wanted down-stream windows. */
    uint32_t StrategySetAllDownStream(tagSTRATEGY_DOWND_STREAM_WND_TBL *pstSvcDownStream);
    /* The send bandwidth the peer granted (its TMMBR), kbit/s. */
    uint32_t StrategySetAllUpStreamBitrate(uint32_t ulBitrate);
    /* The bandwidth available for receiving, kbit/s. */
    uint32_t StrategySetAllDownStreamBitrate(uint32_t ulBitrate);
    /* The one callback; the last registration wins. */
    uint32_t Strategy_RegisterCallBack(void *pObj, STRATEGY_PFN_CALLBACK pfnCallBack);
    /* The screen-share status (switches the share item's CPU adaptation on). */
    uint32_t StrategyUpdateShareStatus(void *pShareStatus);
};

#endif
