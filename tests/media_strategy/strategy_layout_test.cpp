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
    int found = -1;
    nuvtest::RunCommand("command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1", &found);
    if (found != 0) {
        GTEST_SKIP() << "no arm-linux-gnueabihf-g++";
    }
    const std::string include =
        std::string(NUV_SOURCE_DIR) + "/call/mediaservice/mediactrl/include";
    const std::string source =
        std::string(NUV_SOURCE_DIR) + "/tests/media_strategy/strategy_header_c.c";
    for (const char *language : {"c", "c++"}) {
        std::string cmd = "arm-linux-gnueabihf-g++ -fsyntax-only -Wall -Wextra -x " +
                          std::string(language) + " -I'" + include + "' '" + source + "' 2>&1";
        int status = -1;
        std::string out = nuvtest::RunCommand(cmd, &status);
        EXPECT_EQ(status, 0) << cmd << "\n" << out;
    }
}

}  // namespace
