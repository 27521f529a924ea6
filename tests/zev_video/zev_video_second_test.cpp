// The once-a-second figures of the encoder's and decoder's statistics on a made-up clock: a
// stream of 1000 kbit/s at 15 frames a second counted over windows the tick closed on time and
// late, as a loaded machine's tick thread does. Nothing waits in real time.

#include "../../platform/zev_video/src/zv_second.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zvtest {
namespace {

using zv::SecondWindow;
using Ms = std::chrono::milliseconds;

// Feeds `ms` of the stream (a 8333-byte frame every 1/15 s; `ms` a whole number of frames)
// into the window from `from` on, then closes it with a tick at the end.
bool StreamFor(SecondWindow *w, SecondWindow::Time from, int ms)
{
    for (int frame = 0; frame < ms * 15 / 1000; ++frame) {
        w->AddFrame();
        w->AddBytes(1000000 / 8 / 15);
    }
    return w->Roll(from + Ms(ms));
}

// Each window's rates are per second of the time it lasted, whether the tick closing it came on
// time or late.
TEST(SecondWindowTest, RatesOverTheTimeTheWindowLasted)
{
    for (int ms : {1000, 1400, 2000, 3800}) {
        SCOPED_TRACE(ms);
        const SecondWindow::Time t0{};
        SecondWindow w(t0);
        ASSERT_TRUE(StreamFor(&w, t0, ms));
        EXPECT_NEAR(w.Kbps(), 1000, 10);
        EXPECT_EQ(std::lround(w.Fps()), 15);
    }
}

// A tick within the second changes nothing; the next window starts where the last one closed,
// and a restart keeps the last second's figures until a window closes again.
TEST(SecondWindowTest, WindowsFollowEachOther)
{
    const SecondWindow::Time t0{};
    SecondWindow w(t0);
    w.AddBytes(50000);
    w.AddFrame();
    EXPECT_FALSE(w.Roll(t0 + Ms(999)));
    EXPECT_EQ(w.Kbps(), 0u);
    ASSERT_TRUE(w.Roll(t0 + Ms(1000)));
    EXPECT_EQ(w.Kbps(), 400u);
    EXPECT_EQ(w.Fps(), 1.0);
    // The next window, from 1 s on, closed 1.25 s later: 256 kbit/s of it.
    w.AddBytes(40000);
    EXPECT_FALSE(w.Roll(t0 + Ms(1999)));
    ASSERT_TRUE(w.Roll(t0 + Ms(2250)));
    EXPECT_EQ(w.Kbps(), 256u);
    EXPECT_EQ(w.Fps(), 0.0);
    w.AddBytes(99999);
    w.Restart(t0 + Ms(3000));
    EXPECT_EQ(w.Kbps(), 256u);
    EXPECT_FALSE(w.Roll(t0 + Ms(3999)));
    ASSERT_TRUE(w.Roll(t0 + Ms(4000)));
    EXPECT_EQ(w.Kbps(), 0u);
}

}  // namespace
}  // namespace zvtest
