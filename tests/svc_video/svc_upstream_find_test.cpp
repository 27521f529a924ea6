// Lookup of an up stream by its SSRC.

#include <memory>

#include "mmv_upstream.h"
#include "sv_test.h"

namespace {

TEST(SvcUpStreamFindTest, FirstEntryHoldingTheSsrcInIndexOrder)
{
    auto mmv = std::make_unique<tagMMVINSTANCE>();
    const uint32_t ssrcs[MMV_MAX_SVC_UP_STREAM_NUM] = {0, 0x1111, 0x2222, 0x1111};
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        MmvUpSsrcSet(&mmv->astSvcUpStream[i], ssrcs[i]);
    }
    struct Case {
        uint32_t ssrc;
        uint32_t result;
        uint32_t index;  // 99: left untouched
    };
    const Case cases[] = {
        {0x1111, 0, 1},       // the first of two equal entries
        {0x2222, 0, 2},       //
        {0x3333, 1, 99},      // no entry
        {0, 1, 99},           // free entries are not streams
        {0x11110000, 1, 99},  // byte order is the caller's
    };
    for (const Case &c : cases) {
        uint32_t index = 99;
        EXPECT_EQ(VideoFindUpStreamBySsrc(mmv.get(), c.ssrc, &index), c.result) << c.ssrc;
        EXPECT_EQ(index, c.index) << c.ssrc;
    }
    uint32_t index = 99;
    EXPECT_EQ(VideoFindUpStreamBySsrc(nullptr, 0x1111, &index), 1u);
    EXPECT_EQ(VideoFindUpStreamBySsrc(mmv.get(), 0x1111, nullptr), 1u);
    EXPECT_EQ(index, 99u);
}

}  // namespace
