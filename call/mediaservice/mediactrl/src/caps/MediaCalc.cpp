#include "media_calc.h"

uint32_t MEDIA_Divider(uint32_t a, uint32_t b)
{
    if (b == 0) {
        return 0;
    }
    /* Twice the remainder can exceed 32 bits when the remainder is 2^31 or more (a large a
     * over a larger b), so it is doubled in 64 bits. */
    uint64_t twiceRest = 2ull * (a % b);
    return a / b + static_cast<uint32_t>(twiceRest / b);
}

uint32_t MEDIA_CalcH264FrameRate(uint32_t uiMaxMBPS, uint32_t uiMaxFS)
{
    return MEDIA_Divider(uiMaxMBPS, uiMaxFS) & 0xFFu;
}
