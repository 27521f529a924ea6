#ifndef RTC_VIDEO_FIXTURE_H_
#define RTC_VIDEO_FIXTURE_H_

// The RTC media layer's video over the video engine stand-in (read through zev_video_sim.h):
// each test starts the engine, with the cameras it sets, and ends it (which deletes whatever
// the test left). Pictures come from ImageMagick and tests/svc_video/bmp_write.py; zlib's
// crc32 checks what the engine was given.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "media_log_capture.h"
#include "nuv_test_files.h"
#include "rtc_media.h"
#include "zev_video_sim.h"

namespace rtcvtest {

// Debian's ImageMagick; a stand-in of the machine may shadow "convert" on the path.
constexpr char kConvert[] = "/usr/bin/convert";

inline std::string Shell(const std::string &cmd)
{
    int status = -1;
    std::string out = nuvtest::RunCommand(cmd, &status);
    EXPECT_EQ(status, 0) << cmd;
    return out;
}

// A deterministic 24-bit picture in an ImageMagick BMP flavour ("BMP3" or "BMP", the latter
// with a V5 header).
inline std::string Convert(const nuvtest::ScratchDir &dir, const std::string &name, uint32_t w,
                           uint32_t h, const char *flavour)
{
    std::string path = dir / name;
    Shell(std::string(kConvert) + " -size " + std::to_string(w) + "x" + std::to_string(h) +
          " -seed 7 plasma:fractal -alpha off -type truecolor " + flavour + ":'" + path + "'");
    return path;
}

// The picture's rows top to bottom as B, G, R bytes, as ImageMagick reads them.
inline std::string ConvertBgr(const std::string &path)
{
    return Shell(std::string(kConvert) + " '" + path + "' bgr:-");
}

// A file written field by field with Python's struct (see bmp_write.py for the options).
inline std::string PyBmp(const nuvtest::ScratchDir &dir, const std::string &name, uint32_t w,
                         uint32_t h, int bits, const std::string &options = "")
{
    std::string path = dir / name;
    Shell(std::string(NUV_PYTHON3) + " " BMP_WRITE_PY " '" + path + "' " + std::to_string(w) + " " +
          std::to_string(h) + " " + std::to_string(bits) + " " + options);
    return path;
}

inline uint32_t Crc32(const std::string &bytes)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Arms the stand-in's failure of the next call of each function named; TearDown disarms them.
class RtcVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZEV_V_INIT_PARAMS init{};
        ASSERT_EQ(ZEV_V_Engine_Init(&init), ZEV_V_OK);
    }
    void TearDown() override
    {
        for (const std::string &name : armed_) {
            ZevVideoSim_FailNext(name.c_str(), 0);
        }
        ZevVideoSim_SetPartialAnswer("ZEV_V_Capture_GetParams", 0);
        ZEV_V_Engine_Exit();
        ZevVideoSim_SetCameras(nullptr);
    }
    void FailNext(const std::string &name, int32_t code = ZEV_V_ERR_STATE)
    {
        armed_.push_back(name);
        ZevVideoSim_FailNext(name.c_str(), code);
    }
    static ZEV_VIDEO_SIM_CAPTURE CaptureState(ZEV_V_HANDLE h)
    {
        ZEV_VIDEO_SIM_CAPTURE s{};
        EXPECT_EQ(ZevVideoSim_GetCapture(h, &s), ZEV_V_OK);
        return s;
    }
    static ZEV_VIDEO_SIM_WINDOW WindowState(void *w)
    {
        ZEV_VIDEO_SIM_WINDOW s{};
        EXPECT_EQ(ZevVideoSim_GetWindow(w, &s, nullptr, 0), ZEV_V_OK);
        return s;
    }

    mediatest::LogCapture log_;

private:
    std::vector<std::string> armed_;
};

}  // namespace rtcvtest

#endif
