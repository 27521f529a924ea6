// The MD5 block loop at the 32-bit length limit, in a program of its own: it hashes 4 GiB, which
// takes seconds uninstrumented and minutes under the sanitizers, so this program compiles the
// MD5 source without them. The guard page behind the input still catches a read past its end.

#include "commlib_md5.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "test_util.h"

namespace {

// One pending byte, then one update of 2^32 - 1 bytes: the block loop's index comes within 64
// of the 32-bit limit and must still stop at the end of the input. The input is one 64 MiB
// file of zeros in memory mapped 64 times end to end, its pages mapped up front (a page fault
// for each of the million pages took most of the test's time, and an anonymous mapping of
// 4 GiB held 4 GiB of memory where the kernel gives no shared zero page), with an inaccessible
// page right behind it, so a read past its end crashes. 2^32 zero bytes in all; the digest is
// Python's hashlib.md5.
TEST(Md5, AnUpdateReachingTheLengthLimitStopsAtItsEnd)
{
    if (sizeof(size_t) < 8) {
        GTEST_SKIP() << "needs a 64-bit address space";
    }
    const size_t kLen = 0xFFFFFFFFu;
    const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t kChunk = size_t{64} << 20;
    // kLen rounded up to the chunk (and the page): 4 GiB.
    const size_t kMapped = (kLen / kChunk + 1) * kChunk;
    // The whole range reserved inaccessible; the chunks then cover all of it but its last page.
    void *p = mmap(nullptr, kMapped + kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    auto *base = static_cast<uint8_t *>(p);
    const int zeros = memfd_create("md5_zeros", MFD_CLOEXEC);
    ASSERT_GE(zeros, 0);
    ASSERT_EQ(ftruncate(zeros, static_cast<off_t>(kChunk)), 0);
    for (size_t at = 0; at < kMapped; at += kChunk) {
        ASSERT_NE(
            mmap(base + at, kChunk, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, zeros, 0),
            MAP_FAILED);
    }
    close(zeros);
    const uint8_t *input = base + (kMapped - kLen);

    MD5_S_CTX ctx;
    OSAK_MD5_Init(&ctx);
    const uint8_t zero = 0;
    OSAK_MD5_Update(&ctx, &zero, 1);
    OSAK_MD5_Update(&ctx, input, static_cast<unsigned>(kLen));
    uint8_t digest[16];
    OSAK_MD5_Final(digest, &ctx);
    munmap(p, kMapped + kPage);
    EXPECT_EQ(commlib_test::Hex(digest, 16), "c9a5a6878d97b48cc965c1e41859f034");
}

}  // namespace
