// The show-bitmap store: images and sizes handed in, read back, reused and released.

#include "sv_test.h"

namespace {

using svtest::VideoLogCapture;

std::vector<uint8_t> Image(uint32_t w, uint32_t h, uint8_t seed)
{
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < img.size(); i++) {
        img[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    return img;
}

struct Stored {
    uint32_t ret;
    uint32_t w;
    uint32_t h;
    std::vector<uint8_t> data;
};

Stored Get()
{
    Stored s{0, 0xFFFF, 0xFFFF, std::vector<uint8_t>(64 * 64 * 3, 0xEE)};
    s.ret = MDGetData(s.data.data(), &s.w, &s.h);
    s.data.resize(s.ret);
    return s;
}

class MdBitmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(MDInit(), 0);
        MDSetBitmap(nullptr, 0, 0, 0);
    }
    void TearDown() override { EXPECT_EQ(MDUninit(), 0); }
};

TEST_F(MdBitmapTest, ImageIsCopiedAndReadBack)
{
    std::vector<uint8_t> img = Image(16, 8, 3);
    MDSetBitmap(img.data(), static_cast<uint32_t>(img.size()), 16, 8);
    img[0] ^= 0xFF;  // the store holds its own copy
    Stored s = Get();
    EXPECT_EQ(s.ret, 16u * 8 * 3);
    EXPECT_EQ(s.w, 16u);
    EXPECT_EQ(s.h, 8u);
    img[0] ^= 0xFF;
    EXPECT_EQ(s.data, img);
    // A null buffer asks for the size only.
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_EQ(MDGetData(nullptr, &w, &h), 0u);
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 8u);
    EXPECT_EQ(MDGetData(s.data.data(), nullptr, &h), 0u);
}

TEST_F(MdBitmapTest, RefusedImagesKeepTheOldOne)
{
    std::vector<uint8_t> img = Image(8, 8, 1);
    MDSetBitmap(img.data(), static_cast<uint32_t>(img.size()), 8, 8);
    VideoLogCapture logs;
    std::vector<uint8_t> other = Image(8, 8, 9);
    struct Case {
        uint32_t len, w, h;
        const char *line;
    };
    for (const Case &c : {Case{8 * 8 * 3 - 1, 8, 8, "datalen too short"},
                          Case{8 * 8 * 3, 0, 8, "width or height wrong"},
                          Case{8 * 8 * 3, 8, 0, "width or height wrong"},
                          Case{8 * 8 * 3, 0xFFFFFFF8u, 8, "width or height wrong"}}) {
        logs.Clear();
        MDSetBitmap(other.data(), c.len, c.w, c.h);
        EXPECT_EQ(logs.Count(c.line), 1u) << logs.Dump();
        EXPECT_EQ(Get().data, img);
    }
    // A negative size without an image is refused too; the image stays.
    MDSetBitmap(nullptr, 0, 5, 0xFFFFFFFFu);
    EXPECT_EQ(Get().data, img);
}

TEST_F(MdBitmapTest, SameSizeReusesTheBuffer)
{
    VideoLogCapture logs;
    std::vector<uint8_t> a = Image(4, 4, 1);
    std::vector<uint8_t> b = Image(4, 4, 2);
    MDSetBitmap(a.data(), static_cast<uint32_t>(a.size()), 4, 4);
    MDSetBitmap(b.data(), static_cast<uint32_t>(b.size()), 4, 4);
    EXPECT_EQ(logs.Count("[MMD]SetShowBitmap:bitmap size changed"), 1u);
    EXPECT_EQ(logs.Count("[MMD]SetShowBitmap:bitmap size not changed"), 1u);
    EXPECT_EQ(Get().data, b);
    // A longer buffer for the same picture is a new allocation, copied whole.
    std::vector<uint8_t> longer = Image(4, 4, 3);
    longer.resize(longer.size() + 10, 0x77);
    MDSetBitmap(longer.data(), static_cast<uint32_t>(longer.size()), 4, 4);
    EXPECT_EQ(logs.Count("[MMD]SetShowBitmap:bitmap size changed"), 2u);
    longer.resize(4 * 4 * 3);
    EXPECT_EQ(Get().data, longer);
}

TEST_F(MdBitmapTest, SizeOnlyAndRelease)
{
    std::vector<uint8_t> img = Image(6, 2, 5);
    MDSetBitmap(img.data(), static_cast<uint32_t>(img.size()), 6, 2);
    VideoLogCapture logs;
    MDSetBitmap(nullptr, 0, 320, 240);
    Stored s = Get();
    EXPECT_EQ(s.ret, 0u);
    EXPECT_EQ(s.w, 320u);
    EXPECT_EQ(s.h, 240u);
    EXPECT_EQ(logs.Count("err>[MMD]inner buffer is null"), 1u);
    {
        MdStoreView view;
        EXPECT_EQ(view.Data(), nullptr);
        EXPECT_EQ(view.Size(), 0u);
    }
    // The release keeps the size; a later read starts the store again.
    MDSetBitmap(img.data(), static_cast<uint32_t>(img.size()), 6, 2);
    EXPECT_EQ(MDUninit(), 0);
    EXPECT_EQ(MDUninit(), 0);
    EXPECT_EQ(logs.Count("[MMD]MDUninit uninited already"), 1u);
    s = Get();
    EXPECT_EQ(s.ret, 0u);
    EXPECT_EQ(s.w, 6u);
    EXPECT_EQ(s.h, 2u);
    logs.Clear();
    EXPECT_EQ(MDInit(), 0);
    EXPECT_EQ(logs.Count("[MMD]MDInit inited already"), 1u);
}

}  // namespace
