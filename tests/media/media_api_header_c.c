/* The media API header is a C header too: a C host includes it and sees the same layout (its
 * assertions run here under the C compiler of each target). */
#include "nuv_media_api.h"

unsigned int MediaApiHeaderCSize(void)
{
    return (unsigned int)sizeof(tagMEDIA_LOG_SET);
}
