/* The host records' header is a C header too: a C host includes it, and its layout assertions
 * run here under the C compiler (for armhf in the cross build). */
#include "media_service_types.h"
