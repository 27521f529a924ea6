// The BMP reader and the picture feeder, held against ImageMagick (which writes the pictures and
// reads their pixels back as B, G, R rows) and against files written field by field with
// Python's struct.

#include <zlib.h>

#include "nuv_test_files.h"
#include "nuv_test_host_files.h"
#include "sv_test.h"

namespace {

using svtest::CaptureRig;
using svtest::ListedInstance;
using svtest::ServiceTest;
using svtest::VideoLogCapture;

// Debian's ImageMagick; a stand-in of the machine may shadow "convert" on the path.
const char kConvert[] = "/usr/bin/convert";

std::string Shell(const std::string &cmd)
{
    int status = -1;
    std::string out = nuvtest::RunCommand(cmd, &status);
    EXPECT_EQ(status, 0) << cmd;
    return out;
}

// A deterministic 24-bit picture in the given ImageMagick BMP flavour ("BMP3" or "BMP").
std::string Convert(const nuvtest::ScratchDir &dir, const std::string &name, uint32_t w, uint32_t h,
                    const char *flavour)
{
    std::string path = dir / name;
    Shell(std::string(kConvert) + " -size " + std::to_string(w) + "x" + std::to_string(h) +
          " -seed 7 plasma:fractal -alpha off -type truecolor " + flavour + ":'" + path + "'");
    return path;
}

std::string ConvertBgr(const std::string &path)
{
    return Shell(std::string(kConvert) + " '" + path + "' bgr:-");
}

std::string PyBmp(const nuvtest::ScratchDir &dir, const std::string &name, uint32_t w, uint32_t h,
                  int bits, const std::string &options = "")
{
    std::string path = dir / name;
    Shell(std::string(NUV_PYTHON3) + " " SVC_VIDEO_TEST_DIR "/bmp_write.py '" + path + "' " +
          std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(bits) + " " + options);
    return path;
}

uint32_t FileWord(const std::string &bytes, size_t offset)
{
    uint32_t v = 0;
    memcpy(&v, bytes.data() + offset, 4);
    return v;
}

std::string Read(const std::string &path, tagVIDEOBMPINFO *info, int *ret)
{
    std::string out(static_cast<size_t>(1920) * 1200 * 3, '\0');
    *ret = VideoBmpReader(path.c_str(), reinterpret_cast<uint8_t *>(&out[0]),
                          static_cast<uint32_t>(out.size()), info);
    out.resize(static_cast<size_t>(info->uiWidth) * info->uiHeight * 3);
    return out;
}

TEST(VideoBmpReaderTest, PixelsEqualImageMagicksRows)
{
    nuvtest::ScratchDir dir;
    struct Case {
        const char *flavour;
        uint32_t w, h;
    };
    for (const Case &c :
         {Case{"BMP3", 640, 480}, Case{"BMP", 640, 480}, Case{"BMP3", 33, 7}, Case{"BMP", 35, 9}}) {
        SCOPED_TRACE(std::string(c.flavour) + " " + std::to_string(c.w));
        std::string path = Convert(dir, "pic.bmp", c.w, c.h, c.flavour);
        std::string file = nuvtest::ReadFile(path);
        ASSERT_GT(file.size(), 54u);
        uint32_t offBits = FileWord(file, 10);
        if (std::string(c.flavour) == "BMP3") {
            EXPECT_EQ(offBits, 54u);
        } else {
            EXPECT_TRUE(offBits == 122u || offBits == 138u) << offBits;
        }
        EXPECT_EQ(file[28], 24);
        tagVIDEOBMPINFO info{};
        int ret = -1;
        std::string pixels = Read(path, &info, &ret);
        ASSERT_EQ(ret, 0);
        EXPECT_EQ(info.uiWidth, c.w);
        EXPECT_EQ(info.uiHeight, c.h);
        EXPECT_EQ(info.uiBitCount, 24u);
        EXPECT_TRUE(pixels == ConvertBgr(path));
    }
}

TEST(VideoBmpReaderTest, StructWrittenFilesWithPaddingAndGap)
{
    nuvtest::ScratchDir dir;
    for (const char *options : {"", "--gap 11", "--gap 84"}) {
        SCOPED_TRACE(options);
        std::string path = PyBmp(dir, "odd.bmp", 33, 5, 24,
                                 std::string(options) + " --bgr '" + (dir / "odd.bgr") + "'");
        tagVIDEOBMPINFO info{};
        int ret = -1;
        std::string pixels = Read(path, &info, &ret);
        ASSERT_EQ(ret, 0);
        EXPECT_TRUE(pixels == nuvtest::ReadFile(dir / "odd.bgr"));
    }
    // The header alone.
    tagVIDEOBMPINFO info{};
    std::string path = PyBmp(dir, "q.bmp", 17, 3, 24);
    EXPECT_EQ(VideoBmpReader(path.c_str(), nullptr, 0, &info), 0);
    EXPECT_EQ(info.uiWidth, 17u);
    EXPECT_EQ(info.uiHeight, 3u);
}

TEST(VideoBmpReaderTest, RefusedFiles)
{
    nuvtest::ScratchDir dir;
    VideoLogCapture logs;
    std::string good = nuvtest::ReadFile(PyBmp(dir, "g.bmp", 16, 16, 24));
    auto write = [&](const std::string &name, const std::string &bytes) {
        nuvtest::WriteFile(dir / name, bytes);
        return dir / name;
    };
    std::string lowOffset = good;
    lowOffset[10] = 40;  // bfOffBits inside the headers
    std::string cut = good.substr(0, good.size() - 1);
    struct Case {
        std::string name;
        std::string path;
        const char *line;
    };
    const Case cases[] = {
        {"16 bit", PyBmp(dir, "b16.bmp", 32, 32, 16), "err>some param not ok"},
        {"32 bit", PyBmp(dir, "b32.bmp", 32, 32, 32), "err>some param not ok"},
        {"top-down", PyBmp(dir, "td.bmp", 32, 32, 24, "--top-down"), "err>some param not ok"},
        {"too wide", PyBmp(dir, "wide.bmp", 1921, 1, 24), "err>some param not ok"},
        {"56 bytes", write("56.bmp", good.substr(0, 56)),
         "err>file too short:56 <= sizeof(BITMAPFILEHEADER)(16) + sizeof(BITMAPINFOHEADER)(40)"},
        {"57 bytes", write("57.bmp", good.substr(0, 57)), "err>file too short:57 < minsize("},
        {"offset inside the headers", write("low.bmp", lowOffset), "inside the headers"},
        {"one byte short", write("cut.bmp", cut), "err>file too short:"},
        {"missing", dir / "none.bmp", "err>open file err"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logs.Clear();
        tagVIDEOBMPINFO info{};
        uint8_t out[16 * 16 * 3];
        EXPECT_EQ(VideoBmpReader(c.path.c_str(), out, sizeof(out), &info), -1);
        EXPECT_EQ(logs.Count(c.line), 1u) << logs.Dump();
    }
    tagVIDEOBMPINFO info{};
    EXPECT_EQ(VideoBmpReader(nullptr, nullptr, 0, &info), -1);
    EXPECT_EQ(VideoBmpReader(cases[0].path.c_str(), nullptr, 0, nullptr), -1);
}

// A picture capture fed from a file, as the stream open makes it.
class PictureFeedTest : public ServiceTest {
protected:
    void TearDown() override
    {
        rig_.Down();
        ServiceTest::TearDown();
    }
    // Opens and starts a picture capture of the file and waits for its first picture.
    void Feed(const std::string &path)
    {
        tagMMVDEVICE device{};
        device.uiFlag = MMV_DEVICE_PICTURE;
        snprintf(device.acFileInName, sizeof(device.acFileInName), "%s", path.c_str());
        inst_->stLclShowRect.uiWidth = 160;
        inst_->stLclShowRect.uiHeight = 120;
        VideoOpenDevice(inst_.Get(), &device);
        ASSERT_EQ(inst_->enCaptureType, static_cast<uint32_t>(MMV_CAPTURE_PICTURE));
        ASSERT_EQ(rig_.Open(), 1u);
        ASSERT_EQ(rig_.Start(), 1u);
    }
    ZEV_VIDEO_SIM_INPUT LastInput(std::string *data)
    {
        ZEV_VIDEO_SIM_INPUT in{};
        data->assign(static_cast<size_t>(1920) * 1200 * 3, '\0');
        EXPECT_EQ(
            ZevVideoSim_GetLastInput(inst_->hCapture, &in, reinterpret_cast<uint8_t *>(&(*data)[0]),
                                     static_cast<uint32_t>(data->size())),
            ZEV_V_OK);
        data->resize(in.uiLength);
        return in;
    }

    nuvtest::ScratchDir dir_;
    ListedInstance inst_;
    CaptureRig rig_{inst_.Get()};
};

TEST_F(PictureFeedTest, PictureIsFedAsImageMagicksRows)
{
    for (const char *flavour : {"BMP3", "BMP"}) {
        SCOPED_TRACE(flavour);
        std::string path = Convert(dir_, std::string(flavour) + ".bmp", 640, 480, flavour);
        ASSERT_NO_FATAL_FAILURE(Feed(path));
        ASSERT_TRUE(nuvtest::Eventually([&] { return rig_.Inputs() >= 1; }));
        std::string data;
        ZEV_VIDEO_SIM_INPUT in = LastInput(&data);
        EXPECT_EQ(in.uiFormat, static_cast<uint32_t>(ZEV_V_FORMAT_RGB24));
        EXPECT_EQ(in.uiWidth, 640u);
        EXPECT_EQ(in.uiHeight, 480u);
        EXPECT_EQ(in.uiLength, 921600u);
        std::string bgr = ConvertBgr(path);
        uLong crc =
            crc32(0L, reinterpret_cast<const Bytef *>(bgr.data()), static_cast<uInt>(bgr.size()));
        EXPECT_EQ(in.uiCrc, static_cast<uint32_t>(crc));
        // The next device is another file: the first capture goes.
        inst_->ulStartSwitch &= ~MMV_SWITCH_CAPTURE;
        StopCapture(inst_.Get());
    }
}

TEST_F(PictureFeedTest, WidthOffTheGridEndsTheFeeder)
{
    VideoLogCapture logs;
    ASSERT_NO_FATAL_FAILURE(Feed(Convert(dir_, "w650.bmp", 650, 480, "BMP3")));
    ASSERT_TRUE(nuvtest::Eventually(
        [&] { return logs.Count("err>bmp width or height error:650x480") == 1; }));
    EXPECT_EQ(rig_.Inputs(), 0u);
}

TEST_F(PictureFeedTest, UnreadableFilesFeedTheBlackDefault)
{
    struct Case {
        int bits;
        const char *options;
    };
    for (const Case &c : {Case{16, ""}, Case{32, ""}, Case{24, "--top-down"}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + c.options);
        ASSERT_NO_FATAL_FAILURE(Feed(PyBmp(dir_, "x.bmp", 64, 64, c.bits, c.options)));
        ASSERT_TRUE(nuvtest::Eventually([&] { return rig_.Inputs() >= 1; }));
        std::string data;
        ZEV_VIDEO_SIM_INPUT in = LastInput(&data);
        // The local show size 160 x 120, its height rounded up to 128.
        EXPECT_EQ(in.uiFormat, static_cast<uint32_t>(ZEV_V_FORMAT_I420));
        EXPECT_EQ(in.uiWidth, 160u);
        EXPECT_EQ(in.uiHeight, 128u);
        ASSERT_EQ(data.size(), 160u * 128 * 3 / 2);
        const size_t luma = 160u * 128;
        EXPECT_EQ(data.substr(0, luma), std::string(luma, '\0'));
        EXPECT_EQ(data.substr(luma), std::string(luma / 2, '\x80'));
        // A different file next time round.
        rig_.Down();
        inst_->acCaptureFile[0] = '\0';
    }
}

}  // namespace

// A picture file of every kind a host may name: only the good one is read, and none holds up
// the feeder thread that reads it (nor the capture's stop, which joins that thread).
TEST(VideoBmpReaderTest, EveryKindOfHostFile)
{
    nuvtest::ScratchDir dir;
    nuvtest::HostFileKinds kinds(dir, PyBmp(dir, "pic.bmp", 16, 16, 24));
    for (const nuvtest::HostFileKinds::Kind &kind : kinds.All()) {
        SCOPED_TRACE(kind.what);
        for (bool pixels : {false, true}) {
            nuvtest::CallOnThread &read = kinds.Run([&kind, pixels] {
                tagVIDEOBMPINFO info{};
                std::string out(16 * 16 * 3, '\0');
                return VideoBmpReader(kind.path.c_str(),
                                      pixels ? reinterpret_cast<uint8_t *>(&out[0]) : nullptr,
                                      pixels ? static_cast<uint32_t>(out.size()) : 0, &info);
            });
            ASSERT_TRUE(read.Wait(nuvtest::kBoundMs));
            EXPECT_EQ(read.Result(), kind.taken ? 0 : -1);
        }
    }
}
