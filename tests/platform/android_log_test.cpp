#include <android/log.h>

#include <gtest/gtest.h>

#include <string>

TEST(AndroidLog, WritesPriorityTagAndText)
{
    testing::internal::CaptureStderr();
    __android_log_print(ANDROID_LOG_WARN, "Tag", "value %d", 42);
    __android_log_write(ANDROID_LOG_ERROR, "Other", "plain");
    __android_log_write(99, nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "W/Tag: value 42\nE/Other: plain\n?/: \n");
}
