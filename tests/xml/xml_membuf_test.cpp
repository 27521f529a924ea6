// Memory sessions, the growable buffer, the allocation layer and the hooks.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "xml_alloc_size.h"
#include "xml_test_util.h"

using namespace xmltest;

namespace {

std::vector<int32_t> BlockSizes(XML_HMEM h)
{
    std::vector<int32_t> sizes;
    for (auto *item = reinterpret_cast<XML_MEMITEM *>(h); item != nullptr; item = item->pstNext) {
        sizes.push_back(item->lActualSize);
    }
    return sizes;
}

bool InBlock(XML_HMEM h, int index, const void *p)
{
    auto *item = reinterpret_cast<XML_MEMITEM *>(h);
    for (int i = 0; i < index; i++) {
        item = item->pstNext;
    }
    auto *c = static_cast<const char *>(p);
    return c >= item->acBuf && c < item->acBuf + item->lActualSize;
}

}  // namespace

TEST(XmlSession, FirstFitAndBlockGrowth)
{
    XML_HMEM h = XML_MemSessionBegin(8192);
    ASSERT_NE(h, 0u);
    char *a = static_cast<char *>(XML_MemSpecialMalloc(h, 8000));
    char *b = static_cast<char *>(XML_MemSpecialMalloc(h, 300));
    EXPECT_TRUE(InBlock(h, 0, a));
    EXPECT_TRUE(InBlock(h, 1, b));
    // 192 bytes are left in the first block: a small piece is still served from there.
    char *c = static_cast<char *>(XML_MemSpecialMalloc(h, 100));
    EXPECT_EQ(c, a + 8000);
    EXPECT_EQ(BlockSizes(h), (std::vector<int32_t>{8192, 8192}));
    // One large piece gets the smallest doubling that holds it; later blocks keep that size.
    XML_MemSpecialMalloc(h, 20000);
    EXPECT_EQ(BlockSizes(h), (std::vector<int32_t>{8192, 8192, 32768}));
    XML_MemSpecialMalloc(h, 13000);
    EXPECT_EQ(BlockSizes(h), (std::vector<int32_t>{8192, 8192, 32768, 32768}));
    // Pieces are zero-filled and writable to their last byte.
    memset(a, 0x5A, 8000);
    EXPECT_EQ(XML_MemSessionEnd(h), 1);
}

TEST(XmlSession, Refusals)
{
    EXPECT_EQ(XML_MemSessionBegin(0), 0u);
    EXPECT_EQ(XML_MemSessionBegin(-1), 0u);
    EXPECT_EQ(XML_MemSpecialMalloc(0, 10), nullptr);
    XML_HMEM h = XML_MemSessionBegin(64);
    EXPECT_EQ(XML_MemSpecialMalloc(h, 0), nullptr);
    EXPECT_EQ(XML_MemSpecialMalloc(h, -5), nullptr);
    EXPECT_EQ(XML_MemSessionEnd(0), 0);
    EXPECT_EQ(XML_MemSessionEnd(h), 1);
}

TEST(XmlMembuf, GrowsBySteps)
{
    XML_S_MEMBUF b;
    XML_MembufInit(&b);
    EXPECT_EQ(b.ulSizeInc, 1024u);
    std::string big(1500, 'x');
    ASSERT_EQ(XML_MemBufAppendStr(&b, big.c_str()), 0u);
    EXPECT_EQ(b.ulCapacity, 1500u);  // the growth exceeded one step: exactly what is needed
    char one = 'y';
    ASSERT_EQ(XML_MemBufAppend(&b, &one), 0u);
    EXPECT_EQ(b.ulCapacity, 2524u);  // one step more
    EXPECT_EQ(b.ulLength, 1501u);
    EXPECT_EQ(std::string(b.pBuf), big + "y");
    XML_MembufDestroy(&b);
    EXPECT_EQ(b.pBuf, nullptr);
}

TEST(XmlMembuf, InsertAssign)
{
    XML_S_MEMBUF b;
    XML_MembufInit(&b);
    ASSERT_EQ(XML_MemBufAssignStr(&b, "held"), 0u);
    EXPECT_EQ(XML_MemBufInsert(&b, "!", 1, b.ulLength), 0u);  // at the end: appends
    EXPECT_EQ(XML_MemBufInsert(&b, "x", 1, b.ulLength + 1), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(XML_MemBufInsert(&b, "ello w", 6, 1), 0u);
    EXPECT_STREQ(b.pBuf, "hello weld!");
    EXPECT_EQ(XML_MemBufInsert(&b, nullptr, 3, 0), 0u);
    EXPECT_EQ(XML_MemBufInsert(&b, "abc", 0, 0), 0u);
    EXPECT_STREQ(b.pBuf, "hello weld!");
    // A piece of the buffer inserted into itself while the block grows.
    for (int i = 0; i < 8; i++) {
        std::string expect = std::string(b.pBuf) + std::string(b.pBuf);
        ASSERT_EQ(XML_MemBufInsert(&b, b.pBuf, b.ulLength, b.ulLength), 0u);
        ASSERT_EQ(std::string(b.pBuf), expect);
    }
    ASSERT_EQ(XML_MemBufAssign(&b, b.pBuf + 6, 5), 0u);  // assigned from inside itself
    EXPECT_STREQ(b.pBuf, "weld!");
    EXPECT_EQ(XML_MemBufAssign(&b, nullptr, 0), 0u);  // NULL content empties the buffer
    EXPECT_EQ(b.pBuf, nullptr);
    EXPECT_EQ(XML_MemBufAssign(&b, "", 0), 0u);  // empty content, no block: stays empty
    EXPECT_EQ(b.ulLength, 0u);
    EXPECT_EQ(XML_MemBufAssign(nullptr, "x", 1), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(XML_MemBufInsert(nullptr, "x", 1, 0), WQX_E_ERR_XML_INVALID_ARG);
    XML_MembufDestroy(&b);
}

// Shrinking the block below the text used to keep the old length, and the next append wrote
// past the new, smaller block.
TEST(XmlMembuf, ShrinkingBelowTheTextKeepsTheRecordConsistent)
{
    XML_S_MEMBUF b;
    XML_MembufInit(&b);
    std::string text(5000, 'a');
    ASSERT_EQ(XML_MemBufAssignStr(&b, text.c_str()), 0u);
    ASSERT_EQ(XML_MembufSetSize(&b, 100), 0u);
    EXPECT_EQ(b.ulCapacity, 1124u);
    EXPECT_LE(b.ulLength, b.ulCapacity);
    EXPECT_EQ(strlen(b.pBuf), b.ulLength);
    for (int i = 0; i < 3000; i++) {
        ASSERT_EQ(XML_MemBufAppendStr(&b, "b"), 0u);
    }
    EXPECT_EQ(strlen(b.pBuf), b.ulLength);
    XML_MembufDestroy(&b);
}

// Allocation hooks that record every malloc request and refuse those above 8 MiB, as a heap
// that has no such block would.
class SizeRecordingHooks {
public:
    static constexpr unsigned long kLimit = 8ul << 20;
    SizeRecordingHooks()
    {
        Sizes().clear();
        WQX_XML_RegMemFunc(
            Malloc, [](unsigned long n, unsigned long s) { return calloc(n, s); },
            [](void *p) { free(p); }, nullptr);
    }
    ~SizeRecordingHooks()
    {
        WQX_XML_RegMemFunc([](unsigned long n) { return malloc(n); },
                           [](unsigned long n, unsigned long s) { return calloc(n, s); },
                           [](void *p) { free(p); }, nullptr);
    }
    static std::vector<uint64_t> &Sizes()
    {
        static std::vector<uint64_t> s_sizes;
        return s_sizes;
    }

private:
    static void *Malloc(unsigned long n)
    {
        Sizes().push_back(n);
        return n <= kLimit ? malloc(n) : nullptr;
    }
};

// A capacity of 0xFFFFFFFF needs 2^32 bytes with its NUL. On a 32-bit target that count does
// not fit the allocator's size type: it used to wrap to a request of 0 bytes, the record kept
// the capacity, and the next insert wrote past the block.
TEST(XmlMembuf, SizesAreAllocatedWholeOrRefusedNeverWrapped)
{
    struct Case {
        uint32_t size;
        bool fits;  // within the hooks' limit
    };
    const Case cases[] = {{0, true},
                          {100, true},
                          {5000, true},
                          {1u << 20, true},
                          {UINT32_MAX, false},
                          {UINT32_MAX - 1, false},
                          {0x80000000u, false},
                          {(8u << 20) - 1, true}};
    for (const Case &c : cases) {
        SizeRecordingHooks hooks;
        XML_S_MEMBUF b;
        XML_MembufInit(&b);
        ASSERT_EQ(XML_MemBufAssignStr(&b, "kept"), 0u);
        XML_S_MEMBUF before = b;
        SizeRecordingHooks::Sizes().clear();
        unsigned int rc = XML_MembufSetSize(&b, c.size);
        // Every request is a whole capacity and its NUL, at least the size asked for and at
        // most 2^32, or nothing at all where that count does not fit the allocator's size
        // type.
        for (uint64_t n : SizeRecordingHooks::Sizes()) {
            EXPECT_GE(n, uint64_t{c.size} + 1) << c.size;
            EXPECT_LE(n, uint64_t{1} << 32) << c.size;
        }
        if (!c.fits) {
            EXPECT_EQ(rc, WQX_E_ERR_XML_MALLOC_FAIL) << c.size;
            EXPECT_EQ(b.pBuf, before.pBuf);
            EXPECT_EQ(b.ulCapacity, before.ulCapacity);
            EXPECT_EQ(b.ulLength, before.ulLength);
        } else {
            ASSERT_EQ(rc, 0u) << c.size;
            if (!SizeRecordingHooks::Sizes().empty()) {
                // The record never claims more than the block it holds.
                EXPECT_EQ(uint64_t{b.ulCapacity} + 1, SizeRecordingHooks::Sizes().back());
            }
        }
        // Whatever happened, 4 KB more go in (ASan reports a write past the block).
        std::string more(4096, 'm');
        ASSERT_EQ(XML_MemBufInsert(&b, more.data(), 4096, b.ulLength), 0u) << c.size;
        EXPECT_LE(b.ulLength, b.ulCapacity);
        EXPECT_EQ(std::string(b.pBuf, b.ulLength), "kept" + more) << c.size;
        memset(b.pBuf, 'z', size_t{b.ulCapacity} + 1);
        XML_MembufDestroy(&b);
    }
}

// The byte-count rule in the allocator's size type of a 32-bit target, on every build.
TEST(XmlAllocSize, CountsThatDoNotFitTheSizeTypeAreRefused)
{
    struct Case {
        uint64_t bytes;
        bool fitsNarrow;
    };
    const Case cases[] = {{0, true},
                          {1, true},
                          {uint64_t{UINT32_MAX}, true},
                          {uint64_t{UINT32_MAX} + 1, false},  // capacity 0xFFFFFFFF and its NUL
                          {uint64_t{1} << 40, false},
                          {UINT64_MAX, false}};
    for (const Case &c : cases) {
        uint32_t narrow = 7;
        EXPECT_EQ(xmlAllocBytes(c.bytes, &narrow), c.fitsNarrow) << c.bytes;
        EXPECT_EQ(narrow, c.fitsNarrow ? static_cast<uint32_t>(c.bytes) : 7u) << c.bytes;
        unsigned long native = 7;
        bool fitsNative = c.bytes <= ULONG_MAX && c.bytes <= SIZE_MAX;
        EXPECT_EQ(xmlAllocBytes(c.bytes, &native), fitsNative) << c.bytes;
    }
    uint64_t bytes = 0;
    EXPECT_TRUE(xmlBytesOf(UINT32_MAX, 8, 1, &bytes));
    EXPECT_EQ(bytes, uint64_t{UINT32_MAX} * 8 + 1);
    EXPECT_FALSE(xmlBytesOf(uint64_t{1} << 62, 8, 0, &bytes));
    EXPECT_FALSE(xmlBytesOf(UINT64_MAX, 1, 1, &bytes));
}

TEST(XmlAlloc, StrdupAndFreeFollowTheDocument)
{
    {
        FailingHooks hooks;
        EXPECT_EQ(XML_Strdup(nullptr, ""), nullptr);
        EXPECT_EQ(FailingHooks::Calls(), 0);  // the empty string allocates nothing
        char *s = XML_Strdup(nullptr, "abc");
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, "abc");
        XML_Free(nullptr, s);
        EXPECT_EQ(FailingHooks::Live(), 0);
    }
    for (bool session : {false, true}) {
        NodeOwner doc = ParseNuv("<a><b/></a>", session);
        ASSERT_TRUE(doc);
        NODEPTR b = WQX_XML_GetNodeFirstChild(doc.get());
        FailingHooks hooks;
        char *s = XML_Strdup(b, "value");
        ASSERT_NE(s, nullptr);
        long held = FailingHooks::Live();
        XML_Free(b, s);
        // A heap document's string goes back to the heap; a session keeps its own.
        EXPECT_EQ(FailingHooks::Live(), session ? held : held - 1) << "session " << session;
    }
}

// With two top-level elements there is no document root; the session's memory must still
// never be handed to the free function (ASan reports it otherwise).
TEST(XmlAlloc, SessionDocumentWithoutRootNeverFreesSessionMemory)
{
    NodeOwner doc = ParseNuv("<a x='1'>t</a><b y='2'>u</b>", true);
    ASSERT_TRUE(doc);
    NODEPTR b = WQX_XML_GetNodeNextSibling(doc.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(WQX_XML_SetNode(b, "p", "renamed", "v2"), 0u);
    EXPECT_EQ(WQX_XML_SetNode(b, "", "", ""), 0u);
    EXPECT_EQ(WQX_XML_SetAttr(b, nullptr, "y", "3"),
              WQX_E_ERR_XML_INVALID_ARG);  // no root: not shared
    EXPECT_EQ(WQX_XML_RemoveAttr(b, nullptr, "y"), 0u);
    char *s = XML_Strdup(b, "x");
    XML_Free(b, s);
    int32_t v = 7;
    EXPECT_EQ(WQX_XML_SetNodeValueEx(b, WQX_XML_E_TYPE_INT, &v), 0u);
}

TEST(XmlHooks, RegistrationsRefuseMissingFunctions)
{
    auto m = [](unsigned long n) { return malloc(n); };
    auto c = [](unsigned long n, unsigned long s) { return calloc(n, s); };
    auto f = [](void *p) { free(p); };
    EXPECT_EQ(WQX_XML_RegMemFunc(nullptr, c, f, nullptr), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_RegMemFunc(m, nullptr, f, nullptr), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_RegMemFunc(m, c, nullptr, nullptr), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_RegMemFunc(m, c, f, nullptr), 0u);  // realloc is optional

    auto fo = [](const char *n, const char *md) -> void * { return fopen(n, md); };
    auto fs = [](void *s, int32_t o, int w) { return fseek(static_cast<FILE *>(s), o, w); };
    auto fc = [](void *s) { return fclose(static_cast<FILE *>(s)); };
    auto fr = [](void *b, uint32_t sz, uint32_t n, void *s) {
        return static_cast<uint32_t>(fread(b, sz, n, static_cast<FILE *>(s)));
    };
    auto ft = [](void *s) { return static_cast<int>(ftell(static_cast<FILE *>(s))); };
    EXPECT_EQ(WQX_XML_RegFileFunc(fo, fs, fc, fr, nullptr), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_RegFileFunc(nullptr, fs, fc, fr, ft), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_RegFileFunc(fo, fs, fc, fr, ft), 0u);
    EXPECT_EQ(WQX_XML_RegDebugFunc([](uint32_t, char *) {}), WQX_E_ERR_XML_NOT_FOUND);
}

// Every allocation of a parse, copy and write is refused in turn: each call reports the
// failure (or succeeds), nothing leaks and nothing crashes.
TEST(XmlHooks, EveryRefusedAllocationIsReportedAndLeaksNothing)
{
    const std::string text =
        "<?xml version='1.0'?><!-- c --><r xmlns:p='u' a='1' b='&amp;'><p:x k='v'>t&#xE9;xt</p:x>"
        "<y/><z><![CDATA[<c>]]></z><w a1='1' a2='2' a3='3' a4='4' a5='5' a6='6' a7='7' a8='8' "
        "a9='9'"
        " a10='10'/></r>";
    const unsigned int failures[] = {WQX_E_ERR_XML_MALLOC_FAIL, WQX_E_ERR_XML_PARSE_FAIL};
    for (bool session : {false, true}) {
        bool completed = false;
        for (long failAt = 0; failAt < 400 && !completed; failAt++) {
            FailingHooks hooks(failAt);
            NODEPTR root = nullptr;
            unsigned int rc =
                session ? WQX_XML_ParseEx(text.c_str(), &root) : WQX_XML_Parse(text.c_str(), &root);
            if (rc != 0) {
                EXPECT_TRUE(rc == failures[0] || rc == failures[1]) << rc;
                EXPECT_EQ(root, nullptr);
                EXPECT_EQ(FailingHooks::Live(), 0) << "parse, failAt " << failAt;
                continue;
            }
            NODEPTR copy = nullptr;
            rc = WQX_XML_CloneNode(root, &copy);
            EXPECT_TRUE(rc == 0 || rc == WQX_E_ERR_XML_MALLOC_FAIL) << rc;
            char *out = nullptr;
            unsigned int rcOut = WQX_XML_Transform(root, &out);
            EXPECT_TRUE(rcOut == 0 || rcOut == WQX_E_ERR_XML_MALLOC_FAIL) << rcOut;
            NODEPTR added = nullptr;
            unsigned int rcAdd = WQX_XML_CreateNodeEx(root->hMemBlock, WQX_XML_E_CONTENT_ELEMENT,
                                                      "p", "extra", "value", &added);
            if (rcAdd == 0) {
                WQX_XML_AppendChildNode(root, added);
                WQX_XML_AddAttr(added, nullptr, "k", "v");
            }
            completed = (rc == 0 && rcOut == 0 && rcAdd == 0);
            WQX_XML_FreeMem(out);
            WQX_XML_FreeNode(copy);
            WQX_XML_FreeNode(root);
            EXPECT_EQ(FailingHooks::Live(), 0) << "session " << session << ", failAt " << failAt;
        }
        EXPECT_TRUE(completed);
    }
}
