// The RTC video capture's picture reader, held against ImageMagick (which writes the pictures
// and reads their pixels back as B, G, R rows) and against files written field by field with
// Python's struct.
#include "rtc_video_fixture.h"

namespace {

using rtcvtest::ConvertBgr;
using rtcvtest::PyBmp;

uint32_t FileWord(const std::string &bytes, size_t offset)
{
    uint32_t v = 0;
    memcpy(&v, bytes.data() + offset, 4);
    return v;
}

class RtcVideoBmpTest : public ::testing::Test {
protected:
    // The reader's pixels, into a destination of exactly the picture's size.
    std::string Read(const std::string &path, tagCAPTURE_BMP_INFO *info, int32_t *ret)
    {
        *ret = capture_.VideoBmpReader(path.c_str(), nullptr, 0, info);
        if (*ret != 0) {
            return "";
        }
        std::string out(static_cast<size_t>(info->uiWidth) * info->uiHeight * 3, '\0');
        *ret = capture_.VideoBmpReader(path.c_str(), reinterpret_cast<uint8_t *>(&out[0]),
                                       static_cast<uint32_t>(out.size()), info);
        return out;
    }
    std::string Write(const std::string &name, const std::string &bytes)
    {
        nuvtest::WriteFile(dir_ / name, bytes);
        return dir_ / name;
    }

    nuvtest::ScratchDir dir_;
    CRTCVideoCapture capture_;
    mediatest::LogCapture log_;
};

TEST_F(RtcVideoBmpTest, AcceptedFilesGiveTheWritersRowsTopDown)
{
    struct Case {
        std::string name;
        std::string path;
        std::string bgr;  // the writer's rows, top first
        uint32_t offBits;
    };
    std::vector<Case> cases;
    for (const char *flavour : {"BMP3", "BMP"}) {
        for (uint32_t w : {112u, 97u}) {
            std::string name = std::string(flavour) + "_" + std::to_string(w);
            std::string path = rtcvtest::Convert(dir_, name + ".bmp", w, 96, flavour);
            cases.push_back(
                {name, path, ConvertBgr(path), std::string(flavour) == "BMP" ? 138u : 54u});
        }
    }
    for (uint32_t w : {2u, 97u}) {
        std::string bgr = dir_ / "py.bgr";
        std::string path = PyBmp(dir_, "py" + std::to_string(w) + ".bmp", w, w == 2 ? 2 : 96, 24,
                                 "--bgr '" + bgr + "'");
        cases.push_back({"struct " + std::to_string(w), path, nuvtest::ReadFile(bgr), 54u});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = nuvtest::ReadFile(c.path);
        ASSERT_GT(file.size(), 54u);
        EXPECT_EQ(FileWord(file, 10), c.offBits);
        tagCAPTURE_BMP_INFO info{};
        int32_t ret = -1;
        std::string pixels = Read(c.path, &info, &ret);
        ASSERT_EQ(ret, 0);
        EXPECT_EQ(info.uiBitCount, 24u);
        EXPECT_EQ(pixels.size(), c.bgr.size());
        EXPECT_TRUE(pixels == c.bgr);
    }
    // A 2x2 picture has 70 bytes: rows of 6 bytes padded to 8.
    EXPECT_EQ(nuvtest::ReadFile(dir_ / "py2.bmp").size(), 70u);
}

TEST_F(RtcVideoBmpTest, ProbeAndShortDestinationCopyNothing)
{
    std::string path = PyBmp(dir_, "p.bmp", 112, 96, 24);
    std::string out(112 * 96 * 3, '\x77');
    const std::string before = out;
    tagCAPTURE_BMP_INFO info{};
    // The probe: info filled, nothing copied.
    EXPECT_EQ(capture_.VideoBmpReader(path.c_str(), reinterpret_cast<uint8_t *>(&out[0]), 0, &info),
              0);
    EXPECT_EQ(info.uiWidth, 112u);
    EXPECT_EQ(info.uiHeight, 96u);
    // One byte short: accepted, nothing copied.
    EXPECT_EQ(capture_.VideoBmpReader(path.c_str(), reinterpret_cast<uint8_t *>(&out[0]),
                                      static_cast<uint32_t>(out.size() - 1), &info),
              0);
    EXPECT_TRUE(out == before);
    // The in-memory row reversal follows the same rule.
    const uint8_t rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t dst[12] = {};
    capture_.ReverseRGB888(dst, 11, rows, 2, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(dst), 12), std::string(12, '\0'));
    capture_.ReverseRGB888(dst, 12, rows, 2, 2);
    const uint8_t want[12] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(memcmp(dst, want, 12), 0);
}

TEST_F(RtcVideoBmpTest, RefusedFiles)
{
    const std::string good = nuvtest::ReadFile(PyBmp(dir_, "g.bmp", 2, 2, 24));
    ASSERT_EQ(good.size(), 70u);
    std::string lowOffset = good;
    lowOffset[10] = 40;  // bfOffBits inside the headers
    std::string palette = dir_ / "pal.bmp";
    rtcvtest::Shell(std::string(rtcvtest::kConvert) +
                    " -size 16x16 -seed 7 plasma:fractal -colors 16 -type palette BMP3:'" +
                    palette + "'");
    struct Case {
        std::string name;
        std::string path;
        const char *line;
        bool infoFilled;  // width, height and bit count passed before the refusal
    };
    const Case cases[] = {
        {"8-bit palette", palette, "err>some param not ok", false},
        {"32 bit", PyBmp(dir_, "b32.bmp", 32, 32, 32), "err>some param not ok", false},
        {"top-down", PyBmp(dir_, "td.bmp", 32, 32, 24, "--top-down"), "err>some param not ok",
         false},
        {"56 bytes", Write("56.bmp", good.substr(0, 56)),
         "err>file too short:56 <= sizeof(BITMAPFILEHEADER)(16) + sizeof(BITMAPINFOHEADER)(40)",
         false},
        {"57 bytes", Write("57.bmp", good.substr(0, 57)),
         "err>file too short:57 < minsize(70)(bmpheader(54) + bmpsize(16)", true},
        {"66 bytes, rows unpadded", Write("66.bmp", good.substr(0, 66)),
         "err>file too short:66 < minsize(70)", true},
        {"one byte short", Write("cut.bmp", good.substr(0, 69)), "err>file too short:69", true},
        {"offset inside the headers", Write("low.bmp", lowOffset), "inside the headers", false},
        {"missing", dir_ / "none.bmp", "err>open file err", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        tagCAPTURE_BMP_INFO info{};
        uint8_t out[32 * 32 * 4] = {};
        EXPECT_EQ(capture_.VideoBmpReader(c.path.c_str(), out, sizeof(out), &info), -1);
        EXPECT_TRUE(log_.Once(c.line, 3));
        EXPECT_EQ(info.uiWidth != 0, c.infoFilled);
        if (c.infoFilled) {
            EXPECT_EQ(info.uiHeight, 2u);
            EXPECT_EQ(info.uiBitCount, 24u);
        }
        EXPECT_EQ(out[0], 0);
    }
    tagCAPTURE_BMP_INFO info{};
    EXPECT_EQ(capture_.VideoBmpReader(nullptr, nullptr, 0, &info), -1);
    EXPECT_EQ(capture_.VideoBmpReader(cases[1].path.c_str(), nullptr, 0, nullptr), -1);
}

}  // namespace
