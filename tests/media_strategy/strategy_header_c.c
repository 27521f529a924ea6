/* The strategy's headers are C headers too: a C host includes them and sees the same layout
 * (their assertions run here under the C compiler, and for 32-bit ARM in the layout test). */
#include "svc_cpu_control.h"
#include "svc_strategy.h"

unsigned int StrategyHeaderCSize(void)
{
    tagSTRATEGY_SET_CONFIG_PARAMS *pstParams = 0;
    CPUINFO_T *pstInfo = 0;
    return (unsigned int)(sizeof(*pstParams) + sizeof(*pstInfo));
}
