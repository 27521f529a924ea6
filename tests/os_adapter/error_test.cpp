#include "osak_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

TEST(LastError, IsPerThread)
{
    OSAK_SetLastErr(EAGAIN);
    EXPECT_EQ(OSAK_GetLastErr(), EAGAIN);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(OSAK_GetLastSocketErr(), EAGAIN);
    int other = -1;
    std::thread t([&] {
        OSAK_SetLastErr(ECONNRESET);
        other = OSAK_GetLastSocketErr();
    });
    t.join();
    EXPECT_EQ(other, ECONNRESET);
    EXPECT_EQ(OSAK_GetLastErr(), EAGAIN);
}

TEST(LastError, Texts)
{
    std::string expected = strerror(ENOENT);
    EXPECT_EQ(std::string(OSAK_StrError(ENOENT)), expected);

    char buf[128];
    EXPECT_EQ(OSAK_StrError_S(buf, sizeof(buf), ENOENT), 0);
    EXPECT_EQ(std::string(buf), expected);
    // A small buffer gets the start of the text, terminated.
    char small[6];
    memset(small, '#', sizeof(small));
    OSAK_StrError_S(small, sizeof(small), ENOENT);
    EXPECT_EQ(std::string(small), expected.substr(0, 5));
    EXPECT_EQ(OSAK_StrError_S(nullptr, 8, ENOENT), EINVAL);
    EXPECT_EQ(OSAK_StrError_S(buf, 0, ENOENT), EINVAL);
}
