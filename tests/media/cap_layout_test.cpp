// The capability records hold no pointer, so their layout is the same on every target; the
// header's assertions pin it. Here the header is compiled for 32-bit ARM too, as C and C++,
// when the cross compiler is installed.
#include <gtest/gtest.h>

#include <string>

#include "nuv_test_files.h"

namespace {

TEST(CapLayout, HeaderAssertionsHoldOnArmhf)
{
    nuvtest::ExpectCompilesForArmhf(
        std::string(NUV_SOURCE_DIR) + "/call/mediaservice/mediactrl/include",
        std::string(NUV_SOURCE_DIR) + "/tests/media/cap_header_c.c");
}

// The media API header likewise: its log records hold a pointer, so its assertions pin the
// armhf layout (280 bytes) beside the 64-bit one. It takes the audio service's records header.
TEST(MediaApiLayout, HeaderAssertionsHoldOnArmhf)
{
    nuvtest::ExpectCompilesForArmhf(
        std::string(NUV_SOURCE_DIR) + "/call/mediaservice/mediactrl/include",
        std::string(NUV_SOURCE_DIR) + "/tests/media/media_api_header_c.c",
        std::string(NUV_SOURCE_DIR) + "/call/mediaservice/media/src/audio/include");
}

}  // namespace
