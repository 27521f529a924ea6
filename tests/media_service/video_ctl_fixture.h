#ifndef VIDEO_CTL_FIXTURE_H_
#define VIDEO_CTL_FIXTURE_H_

// Video control against the probe service libraries: the service started with video, the hook
// that records every post, and the video thread's id. Both video objects live as long as the
// library: each test ends with their keep-alive threads stopped and their settings put back.

#include "ctl_post_log.h"
#include "service_fixture.h"

namespace videoctl {

using ctltest::kHandle;
using ctltest::PostLog;

// ---- The strategy's multi-stream records and the video service's records they must become.

// A layer set over a pattern (every byte set, unused entries and items included) with n entries
// of m items each.
inline tagMEDIA_S_SVC_RESOLUTION_TABLE HostUpTable(uint32_t n, uint32_t m)
{
    auto t = ctltest::Pattern<tagMEDIA_S_SVC_RESOLUTION_TABLE>(3);
    t.ulNum = n;
    for (tagSTRATEGY_UP_STREAM_ITEM &e : t.astStream) {
        e.ulRowNum = m;
    }
    return t;
}

// The host's fields of the first n entries and their first m items, by name; the rest zero.
inline tagMMVSVCRESOLUTIONTABLE ServiceUpTable(const tagMEDIA_S_SVC_RESOLUTION_TABLE &h, uint32_t n,
                                               uint32_t m)
{
    tagMMVSVCRESOLUTIONTABLE t;
    memset(&t, 0, sizeof(t));
    t.uiSsrcStart = h.ulSsrcStart;
    t.uiSsrcEnd = h.ulSsrcEnd;
    t.uiNum = n;
    for (uint32_t i = 0; i < n; ++i) {
        const tagSTRATEGY_UP_STREAM_ITEM &f = h.astStream[i];
        tagMMVSVCSTREAMENTRY &e = t.astStream[i];
        e = {f.enResolutionType, f.ulSsrc,         f.usHeight, f.usWidth,
             f.usBandWidth,      f.usMaxFrameRate, m,          {}};
        for (uint32_t j = 0; j < m; ++j) {
            const tagSTRATEGY_UP_STREAM_ROW &r = f.astRow[j];
            e.astCfg[j] = {r.usHeight,       r.usWidth,      r.usMinFrameRate,
                           r.usMaxFrameRate, r.usMaxBitRate, r.usMinBitRate};
        }
    }
    return t;
}

inline tagMEDIA_S_SVC_TMMBR_TABLE HostTmmbr(uint32_t n)
{
    auto t = ctltest::Pattern<tagMEDIA_S_SVC_TMMBR_TABLE>(4);
    t.ulNum = n;
    return t;
}

inline tagMMVSVCTMMBRTABLE ServiceTmmbr(const tagMEDIA_S_SVC_TMMBR_TABLE &h, uint32_t n)
{
    tagMMVSVCTMMBRTABLE t;
    memset(&t, 0, sizeof(t));
    t.uiNum = n;
    for (uint32_t i = 0; i < n; ++i) {
        t.astPair[i] = {h.astItem[i].ulSsrc, h.astItem[i].ulBandWidth};
    }
    return t;
}

// A window above 32 bits on 64-bit builds: the whole handle must travel.
inline const uintptr_t kWindow = static_cast<uintptr_t>(0x1111222233334444ull);

inline tagMEDIA_S_SVC_WIN_INFO Win(uint32_t ssrc, uintptr_t window, uint32_t w, uint32_t h,
                                   uint32_t sharp)
{
    return tagMEDIA_S_SVC_WIN_INFO{ssrc, window, w, h, sharp, 0xEEEEEEEE};
}

inline tagMMVSVCRENDER Render(uintptr_t window, uint32_t ssrc, uint32_t w, uint32_t h,
                              uint32_t attr)
{
    return tagMMVSVCRENDER{reinterpret_cast<void *>(window), ssrc, w, h, attr};
}

// The keep-alive thread's name as the kernel keeps it.
constexpr char kKeepAliveName[] = "vidEmptySendThr";

class VideoCtlTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_EQ(Start(svctest::MakeInit(0, 1)), 0u);
        // The start's last step runs on the video thread. Its call is recorded on entry: the
        // drain waits until it has returned, so that no call into the library is under way
        // when a test unbinds it.
        ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
        videoTid_ = svcprobe::CallsOf("MMVEnableNetAte").at(0).tid;
        ASSERT_TRUE(DrainVideo());
        svcprobe::Reset();
        CVideo::SetVideoITMSGCallback(&PostLog::Hook);
        PostLog::Get().Clear();
    }
    void TearDown() override
    {
        for (CVideo *video : {Main(), Data()}) {
            video->vidStopRTPKeepAliveThread();
            video->SetKeepAliveInterval(0);
            video->m_uiCloseBoundMs = 15000;
        }
        ServiceTest::TearDown();
    }
    static CVideo *Main() { return svctest::Service()->GetVideoPtr(); }
    static CVideo *Data() { return svctest::Service()->GetDataPtr(); }
    // Everything posted to the video thread before has run to its end once this returns: a
    // channel close waits for its handler, which calls no service function.
    static bool DrainVideo()
    {
        void *handle = kHandle;
        return Data()->Close(&handle, 0) == 0;
    }

    pid_t videoTid_ = 0;
};

}  // namespace videoctl

#endif
