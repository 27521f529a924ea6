// The strategy's records keep the field widths of the 32-bit build and widen only the fields
// that hold a pointer or a window handle. The headers assert the sizes; here they are compiled
// for 32-bit ARM too, as C and C++, when the cross compiler is installed.
#include <gtest/gtest.h>

#include <string>

#include "nuv_test_files.h"

extern "C" unsigned int StrategyHeaderCSize(void);

namespace {

TEST(StrategyLayout, HeaderAssertionsHoldOnArmhf)
{
    EXPECT_GT(StrategyHeaderCSize(), 0u);
    nuvtest::ExpectCompilesForArmhf(
        std::string(NUV_SOURCE_DIR) + "/call/mediaservice/mediactrl/include",
        std::string(NUV_SOURCE_DIR) + "/tests/media_strategy/strategy_header_c.c");
}

}  // namespace
