// One pass over the adapter's main services: the first thing to fail when the library is
// built or linked wrongly.
#include "nuv_os_adapter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void *AddOne(void *arg)
{
    int *value = static_cast<int *>(arg);
    ++*value;
    return value;
}

}  // namespace

TEST(CoreSmoke, MemoryLocksThreadsAndText)
{
    char *block = static_cast<char *>(OSAK_MemMallocS(8, 0x41, __LINE__, __FILE__));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[7], 'A');
    OSAK_MemFreeSetNullD(&block, __LINE__, __FILE__);
    EXPECT_EQ(block, nullptr);

    static OSAK_S_Mutex lock = OSAK_MUTEX_INITIALIZER;
    EXPECT_EQ(OSAK_MutexLock(&lock), 0);
    EXPECT_EQ(OSAK_MutexUnLock(&lock), 0);

    OSAK_S_Sem sem;
    ASSERT_EQ(OSAK_SemInit(&sem, 0, 1), 0);
    EXPECT_EQ(OSAK_SemWaitTimeOut(&sem, 10), 0);
    EXPECT_EQ(OSAK_SemDestroy(&sem), 0);

    int value = 1;
    pthread_t thread;
    ASSERT_EQ(OSAK_PthreadCreate(&thread, nullptr, AddOne, &value), 0);
    void *result = nullptr;
    ASSERT_EQ(OSAK_PthreadJoin(thread, &result), 0);
    EXPECT_EQ(result, &value);
    EXPECT_EQ(value, 2);

    char small[4];
    EXPECT_NE(nuv_strcpy_s(small, sizeof(small), "toolong"), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(nuv_sprintf_s(small, sizeof(small), "%d", 42), 2);
    EXPECT_STREQ(small, "42");

    wchar_t *wide = NUV_Utf8ToUnicodeW("\xC3\xA9");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide[0], 0xE9);
    EXPECT_EQ(wide[1], 0);
    NUV_StrMemFree(wide);
}
