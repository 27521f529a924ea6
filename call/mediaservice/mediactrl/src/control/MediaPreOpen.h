#ifndef MEDIA_PRE_OPEN_H_
#define MEDIA_PRE_OPEN_H_

/* What the audio and video pre-opens share: the fixed word of their records, the number of
 * ports they let the service try, the bound ports written back into the transport address,
 * and the address masked for their log lines. */

#include <stdint.h>
#include <string.h>

#include "MediaSharedParams.h"
#include "nuv_mask_keyword.h"

/* The fixed word of the pre-open records. */
constexpr uint32_t kPreOpenFixed = 127;

/* The ports of the address's range, or 20 when the range is empty or backwards. */
inline int32_t PreOpenPortCount(const CMediaTransAddr &rAddr)
{
    int32_t iRange = static_cast<int32_t>(rAddr.m_usPortRangeEnd) - rAddr.m_usPortRangeStart + 1;
    return iRange > 0 ? iRange : 20;
}

/* The RTP port the service bound, RTCP the one above, and the address text it used. */
template <size_t N>
void PreOpenWriteBack(CMediaTransAddr *pAddr, uint16_t usPort, const char (&acIp)[N])
{
    pAddr->m_usRtpPort = usPort;
    pAddr->m_usRtcpPort = static_cast<uint16_t>(usPort + 1);
    pAddr->m_strIp.assign(acIp, strnlen(acIp, N));
}

/* The address text masked for a log line (empty when it is no address). */
struct MaskedAddr {
    explicit MaskedAddr(const char *pszAddr)
    {
        (void)nuv_filter_ipaddr_str(pszAddr, ac, sizeof(ac));
    }
    char ac[NUV_MASK_OUT_MIN] = "";
};

#endif
