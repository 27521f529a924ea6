#include "osak_mem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

TEST(Memory, MallocSizesAndFill)
{
    EXPECT_EQ(OSAK_MemMallocD(0, __LINE__, __FILE__), nullptr);
    EXPECT_EQ(OSAK_MemMallocS(0, 0xAB, __LINE__, __FILE__), nullptr);

    unsigned char *p = static_cast<unsigned char *>(OSAK_MemMallocS(8, 0x1FF, __LINE__, __FILE__));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p[i], 0xFF);
    }
    OSAK_MemFreeD(p, __LINE__, __FILE__);

    OSAK_MemFreeD(nullptr, __LINE__, __FILE__);
}

TEST(Memory, FreeSetNullClearsThePointer)
{
    char *p = static_cast<char *>(OSAK_MemMallocD(16, __LINE__, __FILE__));
    ASSERT_NE(p, nullptr);
    OSAK_MemFreeSetNullD(&p, __LINE__, __FILE__);
    EXPECT_EQ(p, nullptr);
    OSAK_MemFreeSetNullD(&p, __LINE__, __FILE__);  // a null block is fine
    EXPECT_EQ(p, nullptr);
    OSAK_MemFreeSetNullD(nullptr, __LINE__, __FILE__);
}

TEST(Memory, AlignedBlocksAndComparison)
{
    for (uint32_t align : {16u, 64u, 4096u}) {
        void *p = OSAK_MemAlignD(align, 100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
        OSAK_MemFreeD(p, __LINE__, __FILE__);
    }
    EXPECT_EQ(OSAK_MemCmp("abc", "abc", 3), 0);
    EXPECT_LT(OSAK_MemCmp("abc", "abd", 3), 0);
    EXPECT_GT(OSAK_MemCmp("b", "a", 1), 0);
    EXPECT_EQ(OSAK_MemCmp(nullptr, nullptr, 0), 0);
}
