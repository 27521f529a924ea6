// What each media library exports of the transport code it carries: the masking functions in
// all three, the RTP stamp, RTCP and SRTP names in the media and video libraries, nothing else of
// the transport.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "nuv_test_files.h"
#include "transport_test_util.h"

namespace {

std::set<std::string> Exports(const std::string &lib)
{
    int status = -1;
    std::string out = nuvtest::RunCommand(
        "nm -D --defined-only --format=posix '" + lib + "' | cut -d' ' -f1", &status);
    EXPECT_EQ(status, 0) << lib;
    std::set<std::string> names;
    for (const std::string &n : transport_test::SplitText(out, '\n')) {
        if (!n.empty()) {
            names.insert(n);
        }
    }
    return names;
}

// Names of the transport code that stay inside each library.
const char *const kHidden[] = {
    "MediaSockInit",        "MediaSocket",    "MediaLogSwitch",   "MediaLogGetHandle",
    "RtcMediaCreateSocket", "RtcMediaSendTo", "g_rtcAudioSocket", "g_stMediaSockTable",
    "ByteStreamSwap",       "getRandom",      "MVntohl",          "assignUWord32ToBuf",
    "saveTmmbrInfo",        "buildRR",        "buildSDES",        "buildTMMBR",
    "buildTMMBN",           "srtpGetSend",    "srtpGetRecv",      "srtpInsertMki",
    "srtpStripMki",         "RtcpFciBitrate", "RtcpEncodeFci",    "g_stSrtpGlobalVar",
};

// The RTCP and SRTP names of the media and video libraries.
const char *const kVideoZev[] = {
    "ZEV_ParseRtcpToSingleStream",
    "ZEV_ParseRtcpToSingleStreamForKX47",
    "ZEV_ParseSRPacket",
    "ZEV_ParseRRPacket",
    "ZEV_ParseSDESPacket",
    "ZEV_ParseBYEPacket",
    "ZEV_ParseAPPPacket",
    "ZEV_ParseFBPacket",
    "ZEV_ParsePSFBPacket",
    "ZEV_ParseARQPacket",
    "ZEV_ComposeOneTrackRtcp",
    "ZEV_ComposeSRPacket",
    "ZEV_ComposeRRPacket",
    "ZEV_ComposeSDESPacket",
    "ZEV_ComposeBYEPacket",
    "ZEV_ComposeAPPPacket",
    "ZEV_ComposeFBPacket",
    "ZEV_ComposePSFBPacket",
    "ZEV_ComposeARQPacket",
    "ZEV_ComposeTMMBRStream",
    "ZEV_ComposeTMMBNStream",
    "ZEV_SvcSrtpInit",
    "ZEV_SvcSrtpUninit",
    "ZEV_SvcSrtpLockInit",
    "ZEV_SvcSrtpLockUninit",
    "ZEV_EnableSvcSrtp",
    "ZEV_DisableSvcSrtp",
    "ZEV_SrtpGetSend",
    "ZEV_SrtpGetRecv",
    "ZEV_SrtpProtectById",
    "ZEV_SrtpUnprotectById",
    "ZEV_SrtpProtectRtcp",
    "ZEV_SrtpUnprotectRtcp",
    "ZEV_SrtpGetLastSendSn",
    "ZEV_GetSrtpStreamRoc",
    "ZEV_SetSrtpStreamRoc",
    "ZEV_SrtpReinitSendSession",
    "ZEV_SrtpResetRecvStat",
    "ZEV_SrtpPrintRecvStat",
    "ZEV_SrtpCalcRocValue",
    "ZEV_ProcessRtpHeader",
};

TEST(TransportExportsTest, EachLibraryExportsItsTransportNames)
{
    struct Lib {
        const char *path;
        bool stamp;  // the RTP stamp, RTCP and SRTP
    };
    for (Lib lib :
         {Lib{ZEV_MEDIA_LIB, true}, Lib{ZEV_SVC_VIDEO_LIB, true}, Lib{ZEV_SVC_AUDIO_LIB, false}}) {
        std::set<std::string> names = Exports(lib.path);
        for (const char *n :
             {"nuv_filter_setIP_str", "nuv_filter_ipaddr_str", "nuv_replace_ipaddr_str"}) {
            EXPECT_EQ(names.count(n), 1u) << lib.path << " " << n;
        }
        for (const char *n : kVideoZev) {
            EXPECT_EQ(names.count(n), lib.stamp ? 1u : 0u) << lib.path << " " << n;
        }
        for (const char *n : kHidden) {
            EXPECT_EQ(names.count(n), 0u) << lib.path << " " << n;
        }
        for (const std::string &n : names) {
            EXPECT_EQ(n.find("MediaMutex"), std::string::npos) << lib.path << " " << n;
            EXPECT_EQ(n.find("MediaLocker"), std::string::npos) << lib.path << " " << n;
        }
    }
}

}  // namespace
