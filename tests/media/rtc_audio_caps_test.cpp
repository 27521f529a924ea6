// The capability report of the RTC media layer's audio, read by a Python struct reader at the
// offsets of the report's field list; the lists belong to the caller (LeakSanitizer checks that
// they are all given back).
#include <cstdio>
#include <sstream>
#include <string>

#include "nuv_os_adapter.h"
#include "rtc_audio_fixture.h"
#include "zev_opus.h"

namespace {

using rtctest::RtcAudioTest;

std::string Hex(const void *data, size_t size)
{
    std::string out;
    char byte[3];
    for (size_t i = 0; i < size; ++i) {
        snprintf(byte, sizeof(byte), "%02x", static_cast<const unsigned char *>(data)[i]);
        out += byte;
    }
    return out;
}

// The engine's codecs, as it lists them itself.
std::string EngineCodecs()
{
    std::string out;
    int32_t count = 0;
    EXPECT_EQ(ZEV_GetNofCodecs(&count), 0);
    for (int32_t i = 0; i < count; ++i) {
        _ZEV_CODEC_PARAMS_STRU codec;
        _ZEV_ENCODE_MODE_STRU mode;
        EXPECT_EQ(ZEV_GetCodecInfor(i, &codec, &mode), 0);
        out += "codec " + std::string(codec.cCodecName) + " " + std::to_string(codec.iPayloadType) +
               "\n";
    }
    return out;
}

void Release(_AudioCapsInfo *info)
{
    OSAK_MemFreeD(info->stDeviceInfo.pstInput, __LINE__, __FILE__);
    OSAK_MemFreeD(info->stDeviceInfo.pstOutput, __LINE__, __FILE__);
    delete[] info->pstCodec;
}

TEST_F(RtcAudioTest, TheCapabilityReportHoldsTheEnginesVersionDevicesAndCodecs)
{
    Start();
    _AudioCapsInfo info;
    memset(&info, 0xA5, sizeof(info));
    ASSERT_EQ(CRTCAudio::RTCAudioGetAudioCaps(&info), 0);
    ASSERT_NE(info.stDeviceInfo.pstInput, nullptr);
    ASSERT_NE(info.stDeviceInfo.pstOutput, nullptr);
    ASSERT_NE(info.pstCodec, nullptr);

    char version[128] = {};
    ASSERT_EQ(ZEV_GetVersion(version, sizeof(version)), 0);
    std::ostringstream file;
    file << "pointer " << sizeof(void *) << "\nversion " << version << "\n"
         << EngineCodecs() << "record " << Hex(&info, sizeof(info)) << "\ninput "
         << Hex(info.stDeviceInfo.pstInput, sizeof(_DeviceInfo)) << "\noutput "
         << Hex(info.stDeviceInfo.pstOutput, sizeof(_DeviceInfo)) << "\ncodecs "
         << Hex(info.pstCodec, sizeof(_AudioCodecInfo) * info.uiCodecNum) << "\n";
    nuvtest::ScratchDir dir;
    nuvtest::WriteFile(dir / "caps.txt", file.str());
    int status = -1;
    std::string out = nuvtest::RunCommand(
        std::string(NUV_PYTHON3) + " " + NUV_SOURCE_DIR + "/tests/media/rtc_audio_caps.py " +
            RECORD_LAYOUT_DIR + " " + (dir / "caps.txt") + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    // The name of a device does not depend on its index.
    char name[16] = {};
    EXPECT_EQ(CRTCAudio::RTCAudioGetDeviceName(0x1000, 5, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "speaker");
    Release(&info);
}

// A codec the engine names "OPUS16K" is reported as "opus", though the streams' lookup, which
// is case-sensitive, does not take it for Opus. The engine here is started beforehand (as the
// audio service would) with that codec, and the layer shares it.
const _ZEV_CODEC_FUNCS_STRU *MediaOpus()
{
    const _ZEV_CODEC_FUNCS_STRU *table = nullptr;
    ZEV_OPUS_GetAddr(&table);
    return table;
}

void RenamedInfo(_ZEV_CODEC_INFO_STRU *info)
{
    MediaOpus()->pfnGetCodecInfo(info);
    snprintf(info->szCodecName, sizeof(info->szCodecName), "OPUS16K");
}

void RenamedOpus(const _ZEV_CODEC_FUNCS_STRU **out)
{
    static _ZEV_CODEC_FUNCS_STRU table = [] {
        _ZEV_CODEC_FUNCS_STRU t = *MediaOpus();
        t.pfnGetCodecInfo = RenamedInfo;
        return t;
    }();
    *out = &table;
}

TEST_F(RtcAudioTest, AnOpus16kCodecIsListedAsOpus)
{
    _ZEV_INITPARAMS_STRU record;
    memset(&record, 0, sizeof(record));
    record.uiVersion = 6;
    record.apfnCodec[1] = RenamedOpus;
    ASSERT_EQ(ZEV_Init(&record), 0);
    tagRTC_AUDIO_INITPARAMS params = rtctest::InitParams();
    ASSERT_EQ(CRTCAudio::RTCLoadAudio(&params), 0);
    ASSERT_EQ(CRTCAudio::s_bRTCAudioInited.load(), 3u);

    _AudioCapsInfo info;
    memset(&info, 0, sizeof(info));
    CRTCAudio::RTCAudioGetCodecsCaps(&info);
    ASSERT_EQ(info.uiCodecNum, 3u);
    EXPECT_STREQ(info.pstCodec[2].acCodecName, "opus");
    EXPECT_EQ(info.pstCodec[2].uiPayloadType, 112u);
    _ZEV_CODEC_PARAMS_STRU codec;
    _ZEV_ENCODE_MODE_STRU mode;
    EXPECT_EQ(GetDefaultDeCodecInfo("opus", &codec, &mode), 1);
    EXPECT_EQ(GetDefaultDeCodecInfo("PCMA", &codec, &mode), 0);
    EXPECT_EQ(codec.iPayloadType, 8);
    delete[] info.pstCodec;
}

}  // namespace
