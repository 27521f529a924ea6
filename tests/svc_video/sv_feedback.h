#ifndef SV_FEEDBACK_H_
#define SV_FEEDBACK_H_
// The service's RTCP as the far end's sockets receive it, read with the compounds of
// sv_rtcp_compounds.h.

#include <gtest/gtest.h>

#include <vector>

#include "rtc_media_socket.h"
#include "sv_rtcp_compounds.h"
#include "sv_test.h"
#include "transport_test_util.h"

namespace svtest {

// Everything the far RTCP socket received before an end mark sent now from the video RTCP
// socket.
inline std::vector<Bytes> ArrivedRtcp(const FarEnd &far)
{
    static const Bytes kEnd = {'e', 'n', 'd', '!'};
    EXPECT_EQ(RtcMediaSendTo(RTC_MEDIA_VIDEO_RTCP, kEnd.data(), kEnd.size()), 4);
    std::vector<Bytes> got;
    for (;;) {
        Bytes b = FarEnd::Recv(far.Rtcp());
        if (b.empty() || b == kEnd) {
            EXPECT_FALSE(b.empty()) << "end mark lost";
            return got;
        }
        got.push_back(b);
    }
}

}  // namespace svtest

#endif
