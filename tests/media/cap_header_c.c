/* The capability headers are C headers too: a C host includes them and sees the same layout
 * (their assertions run here under the C compiler of each target). */
#include "media_calc.h"
#include "media_cap.h"

unsigned int CapHeaderCSize(void)
{
    struct tagMEDIA_CAP_SET *pSet = 0;
    return (unsigned int)sizeof(*pSet);
}
