#ifndef MMA_TEXT_H_
#define MMA_TEXT_H_

// Texts of outside records: copied bounded and terminated, and addresses masked for the log.

#include <stddef.h>
#include <string.h>

#include "nuv_mask_keyword.h"

// Copies at most inMax characters of `in` (fewer when it ends sooner) into `out`, cut to fit
// and terminated. `in` need not be terminated within inMax.
template <size_t N>
void MMACopyText(char (&out)[N], const char *in, size_t inMax)
{
    size_t n = strnlen(in, inMax);
    if (n >= N) {
        n = N - 1;
    }
    memcpy(out, in, n);
    out[n] = '\0';
}

// The address masked for a log line; empty when it is no address (or null).
inline void MMAMaskAddr(const char *addr, char (&out)[NUV_MASK_OUT_MIN])
{
    out[0] = '\0';
    (void)nuv_filter_ipaddr_str(addr, out, sizeof(out));
}

#endif
