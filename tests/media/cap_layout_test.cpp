// The capability records hold no pointer, so their layout is the same on every target; the
// header's assertions pin it. Here the header is compiled for 32-bit ARM too, as C and C++,
// when the cross compiler is installed.
#include <gtest/gtest.h>

#include <string>

#include "nuv_test_files.h"

namespace {

TEST(CapLayout, HeaderAssertionsHoldOnArmhf)
{
    int found = -1;
    nuvtest::RunCommand("command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1", &found);
    if (found != 0) {
        GTEST_SKIP() << "no arm-linux-gnueabihf-g++";
    }
    const std::string include =
        std::string(NUV_SOURCE_DIR) + "/call/mediaservice/mediactrl/include";
    const std::string source = std::string(NUV_SOURCE_DIR) + "/tests/media/cap_header_c.c";
    const char *languages[] = {"c", "c++"};
    for (const char *language : languages) {
        std::string cmd = "arm-linux-gnueabihf-g++ -fsyntax-only -Wall -Wextra -x " +
                          std::string(language) + " -I'" + include + "' '" + source + "' 2>&1";
        int status = -1;
        std::string out = nuvtest::RunCommand(cmd, &status);
        EXPECT_EQ(status, 0) << cmd << "\n" << out;
    }
}

}  // namespace
