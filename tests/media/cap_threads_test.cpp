// Negotiations keep no state: several threads comparing their own sets at once get what one
// thread gets alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "cap_fixtures.h"
#include "cap_full_set.h"
#include "media_cap.h"

namespace {

TEST(CapThreads, ParallelNegotiationsMatchASingleOne)
{
    constexpr int kThreads = 4;
    constexpr int kRuns = 50;
    auto remote = captest::NewCapSet(), local = captest::NewCapSet(),
         expected = captest::NewCapSet();
    captest::FillFullSet(*remote, 0);
    captest::FillFullSet(*local, 1);
    ASSERT_EQ(Media_CompCapSet(1, 1, remote.get(), local.get(), expected.get()), 0u);

    std::vector<std::unique_ptr<tagMEDIA_CAP_SET>> commons;
    for (int t = 0; t < kThreads; ++t) {
        commons.push_back(captest::NewCapSet());
    }
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRuns; ++i) {
                Media_CompCapSet(1, 1, remote.get(), local.get(), commons[t].get());
                if (std::memcmp(commons[t].get(), expected.get(), sizeof(tagMEDIA_CAP_SET)) != 0) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread &th : threads) {
        th.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
}

}  // namespace
