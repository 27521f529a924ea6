// Switching chip encryption on when the chip library cannot be had: this program runs once with
// no chip library on the search path and once with a build that lacks the decrypt function
// (CHIP_FAIL_LINE says which line the service must log, CHIP_SUITE names the suite). Either way: 1, no hook, nothing mapped,
// and the engine works on.
#include "audio_test_util.h"
#include "chip_util.h"

namespace audiotest {
namespace {

// CHIP_SUITE names the case: ChipAbsentTest or ChipNoDecryptTest.
using CHIP_SUITE = ServiceTest;

TEST_F(CHIP_SUITE, SwitchOnGivesOneAndLeavesNothing)
{
    for (int round = 0; round < 2; ++round) {
        LogSink::Get().Clear();
        EXPECT_EQ(MMAEnableChipEncrypt(1), 1u);
        EXPECT_EQ(LogSink::Get().Count(CHIP_FAIL_LINE), 1u) << LogSink::Get().Dump();
        EXPECT_EQ(LogSink::Get().Count("InitChipEncryptAPI fail !"), 1u);
        EXPECT_EQ(ChipHooks(), std::make_pair(0, 0));
        EXPECT_FALSE(ChipLibraryMapped());
    }
    // Off (any value but 1) is fine with nothing loaded.
    EXPECT_EQ(MMAEnableChipEncrypt(2), 0u);
    EXPECT_EQ(MMAEnableChipEncrypt(0), 0u);
    EXPECT_FALSE(ChipLibraryMapped());
}

}  // namespace
}  // namespace audiotest
