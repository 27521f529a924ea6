// Setup and removal of single up streams by direct calls on a listed instance: the engine records
// of the encoder, held against an outside reader of their layouts (upstream_records.py); the
// adaptive-rate fold; the removal's steps when the engine refuses one.

#include <memory>
#include <sstream>

#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "zev_svc_srtp.h"
#include "nuv_test_files.h"
#include "sv_test.h"

namespace {

using svtest::ListedInstance;
using svtest::ServiceTest;

std::string Hex(const void *pv, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    const auto *p = static_cast<const uint8_t *>(pv);
    for (size_t i = 0; i < n; i++) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

// Item k of a generated configuration: distinct values in every field.
tagMMVSVCCFGITEM Item(uint32_t k)
{
    tagMMVSVCCFGITEM c{};
    c.usHeight = static_cast<uint16_t>(90 + 10 * k);
    c.usWidth = static_cast<uint16_t>(160 + 20 * k);
    c.usMinFrameRate = static_cast<uint16_t>(5 + k);
    c.usMaxFrameRate = static_cast<uint16_t>(15 + k);
    c.usMaxDataRate = static_cast<uint16_t>(256 + 64 * k);
    c.usMinDataRate = static_cast<uint16_t>(64 + 8 * k);
    return c;
}

struct RecordCase {
    const char *name;
    uint16_t width, height, bandwidth;
    uint32_t items;
    uint32_t tunnel, flag, h264, harqId, hard, packetMode, pnum;
};

// The case as the oracle reads it.
std::string Json(const RecordCase &c, uint32_t fps, uint32_t pt, uint32_t key, uint32_t mtu)
{
    std::ostringstream o;
    o << "{\"width\":" << c.width << ",\"height\":" << c.height << ",\"fps\":" << fps
      << ",\"bandwidth\":" << c.bandwidth << ",\"pt\":" << pt << ",\"key\":" << key
      << ",\"mtu\":" << mtu << ",\"tunnel\":" << c.tunnel << ",\"flag\":" << c.flag
      << ",\"h264\":" << c.h264 << ",\"harq_id\":" << c.harqId << ",\"hard\":" << c.hard
      << ",\"packet_mode\":" << c.packetMode << ",\"pnum\":" << c.pnum << ",\"items\":[";
    for (uint32_t k = 0; k < c.items; k++) {
        tagMMVSVCCFGITEM i = Item(k);
        o << (k ? "," : "") << "[" << i.usHeight << "," << i.usWidth << "," << i.usMinFrameRate
          << "," << i.usMaxFrameRate << "," << i.usMaxDataRate << "," << i.usMinDataRate << "]";
    }
    o << "]}";
    return o.str();
}

std::vector<std::string> Oracle(const std::string &json)
{
    int status = -1;
    std::string out = nuvtest::RunCommand(
        std::string(NUV_PYTHON3) + " " SVC_VIDEO_TEST_DIR "/upstream_records.py '" + json + "'",
        &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    return lines;
}

// Fills entry k of the instance as the add pass does, with one item: the entry to set up.
tagMMVUPSTREAM &FillEntry(tagMMVINSTANCE *pstMmv, uint32_t k, uint32_t w, uint32_t h, uint32_t ssrc)
{
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[k];
    up.uiWidth = w;
    up.uiHeight = h;
    up.stResolution.uiCfgNum = 1;
    up.stResolution.astCfg[0] = Item(0);
    MmvUpSsrcSet(&up, ssrc);
    return up;
}

// Removes every up stream of the instance as a channel close does.
void RemoveAll(tagMMVINSTANCE *pstMmv)
{
    MmvLockHeld held(g_hSvcHanderLock);
    MmvRemoveAllUpStreams(pstMmv);
}

using SvcUpStreamSetupTest = ServiceTest;

TEST_F(SvcUpStreamSetupTest, EncoderRecordsMatchTheLayoutReader)
{
    const RecordCase cases[] = {
        // name                   w     h    bw    items tun flag 264 harq hard pm  P
        {"three items 720p soft", 1280, 720, 1200, 3, 0, 0, 1, 0, 0, 1, 3},
        {"nine items give seven", 1280, 720, 1200, 9, 0, 0, 1, 0, 1, 1, 2},
        {"160x90 on hardware", 160, 90, 128, 1, 0, 0, 1, 0, 1, 1, 2},
        {"bandwidth 2000", 640, 360, 2000, 2, 0, 0, 1, 0, 0, 0, 3},
        {"bandwidth 2000 tunnel", 640, 360, 2000, 2, 1, 0, 1, 0, 0, 2, 3},
        {"packet mode 5", 640, 360, 800, 2, 0, 0, 1, 0, 0, 5, 3},
        {"HARQ id with H.264", 640, 360, 800, 2, 0, 0, 1, 3, 0, 1, 3},
        {"HARQ id with H.263", 640, 360, 800, 2, 0, 0, 0, 3, 0, 1, 3},
        {"HARQ id 15 is no id", 640, 360, 800, 2, 0, 0, 1, 15, 0, 1, 3},
        {"param flag with H.264", 640, 360, 800, 2, 0, 1, 1, 0, 0, 1, 3},
        {"param flag with H.263", 640, 360, 800, 2, 0, 1, 0, 0, 0, 1, 3},
    };
    // One run of the reader for all cases: three records each.
    std::string all = "[";
    for (const RecordCase &c : cases) {
        all += (all.size() > 1 ? "," : "") + Json(c, 25, 106, 45, 1180);
    }
    std::vector<std::string> lines = Oracle(all + "]");
    ASSERT_EQ(lines.size(), 3 * (sizeof(cases) / sizeof(cases[0])));
    const uint32_t kSsrc = 0x11223344;
    for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); n++) {
        const RecordCase &c = cases[n];
        SCOPED_TRACE(c.name);
        ListedInstance inst;
        inst->uiEncPayloadType = 106;
        inst->uiKeyInterval = 45;
        inst->uiMtu = 1180;
        inst->uiArsSwitch2 = c.tunnel;
        inst->bEncParamFlag = c.flag;
        inst->enEncCodecType = c.h264 ? MMV_CODEC_H264 : MMV_CODEC_H263;
        inst->uiRtpHdrExtId = c.harqId;
        inst->ucPacketMode = static_cast<uint8_t>(c.packetMode);
        inst->uiFirRespInterval = 700;
        tagMMVUPSTREAM &up = inst->astSvcUpStream[2];
        up.uiWidth = c.width;
        up.uiHeight = c.height;
        up.uiFrameRate = 25;
        up.bHardEncoder = c.hard;
        up.uiScalePNum = c.pnum;
        up.stResolution.usWidth = c.width;
        up.stResolution.usHeight = c.height;
        up.stResolution.usBandWidth = c.bandwidth;
        up.stResolution.uiCfgNum = c.items;
        for (uint32_t k = 0; k < c.items && k < MMV_SVC_CFG_ITEM_NUM; k++) {
            up.stResolution.astCfg[k] = Item(k);
        }
        MmvUpSsrcSet(&up, kSsrc);
        {
            MmvLockHeld held(g_hSvcHanderLock);
            ASSERT_EQ(SVCAddUpStream(inst.Get(), 2), 1u);
        }
        const std::string *want = &lines[3 * n];
        ZEV_VIDEO_SIM_ENCODER enc{};
        ASSERT_EQ(ZevVideoSim_GetEncoder(up.hEncChannel, &enc), ZEV_V_OK);
        EXPECT_EQ(Hex(&enc.stParams, sizeof(enc.stParams)), want[0]);
        EXPECT_EQ(Hex(&enc.stQuality, sizeof(enc.stQuality)), want[1]);
        EXPECT_EQ(Hex(&enc.stH264, sizeof(enc.stH264)), want[2]);
        EXPECT_EQ(enc.uiHarqId, c.h264 && c.harqId >= 1 && c.harqId <= 14 ? c.harqId : 0u);
        // The fixed records and the pairing.
        EXPECT_EQ(enc.stFec.fRedundancy, 5.0f);
        EXPECT_EQ(enc.stFec.bEnable, 1u);
        EXPECT_EQ(Hex(&enc.stPreProcess, 12), Hex(std::vector<uint32_t>{0, 0, 2}.data(), 12));
        EXPECT_EQ(Hex(&enc.stChr, 12), Hex(std::vector<uint32_t>{33, 5, 18}.data(), 12));
        EXPECT_EQ(enc.stRtcp.uiRtcpMode, 1u);
        EXPECT_EQ(enc.stRtcp.bEnableTmmbr, 1u);
        EXPECT_EQ(enc.stSsrc.uiMediaSsrc, kSsrc);
        EXPECT_EQ(enc.stSsrc.uiSenderSsrc, kSsrc);
        EXPECT_EQ(enc.uiArq, 1000u);
        EXPECT_EQ(enc.uiFirResponseInterval, 700u);
        EXPECT_EQ(enc.bEnableArs, 1u);
        EXPECT_EQ(enc.hDecoder, up.hDecChannel);
        EXPECT_EQ(enc.bStarted, 1u);
        ZEV_VIDEO_SIM_DECODER dec{};
        ASSERT_EQ(ZevVideoSim_GetDecoder(up.hDecChannel, &dec), ZEV_V_OK);
        EXPECT_EQ(dec.uiRole, static_cast<uint32_t>(ZEV_V_ROLE_RTCP));
        EXPECT_EQ(dec.uiArq, 500u);
        EXPECT_EQ(dec.bStarted, 1u);
        EXPECT_EQ(up.bEncStart + up.bDecStart + up.bConnected, 3u);
        EXPECT_EQ(up.bCaptureConnected, 0u);  // no capture
        EXPECT_EQ(inst->ulChannelOpened & MMV_SWITCH_SVC_UP_STREAM, MMV_SWITCH_SVC_UP_STREAM);
        RemoveAll(inst.Get());
        EXPECT_EQ(svtest::EngineObjects(), 0u);
    }
}

TEST_F(SvcUpStreamSetupTest, SetupStopsAtTheStepsThatMatter)
{
    struct Case {
        const char *fail;
        uint32_t result;
        bool encoder, decoder, started;
    };
    const Case cases[] = {
        {"ZEV_V_Encoder_Create", 0, false, false, false},
        {"ZEV_V_Encoder_SetPktCallBack", 0, true, false, false},
        {"ZEV_V_Encoder_SetParams", 0, true, false, false},
        {"ZEV_V_Encoder_SetQulityModeParams", 0, true, false, false},
        {"ZEV_V_Encoder_SetFecParams", 0, true, false, false},
        {"ZEV_V_Decoder_Create", 0, true, false, false},
        {"ZEV_V_Encoder_SetLocalSSRC", 0, true, true, false},
        // Reported and passed over.
        {"ZEV_V_Encoder_SetH264Params", 1, true, true, true},
        {"ZEV_V_Encoder_SetArsParams", 1, true, true, true},
        {"ZEV_V_Encoder_SetRtcpParams", 1, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail);
        ListedInstance inst;
        tagMMVUPSTREAM &up = FillEntry(inst.Get(), 0, 640, 360, 0x5000);
        ZevVideoSim_FailNext(c.fail, -7);
        {
            MmvLockHeld held(g_hSvcHanderLock);
            EXPECT_EQ(SVCAddUpStream(inst.Get(), 0), c.result);
        }
        ZevVideoSim_FailNext(c.fail, 0);
        EXPECT_EQ(up.hEncChannel != nullptr, c.encoder);
        EXPECT_EQ(up.hDecChannel != nullptr, c.decoder);
        EXPECT_EQ(up.bEncStart == 1, c.started);
        // What a stopped setup made stays in the entry until a removal takes it.
        RemoveAll(inst.Get());
        EXPECT_EQ(svtest::EngineObjects(), 0u);
    }
}

TEST_F(SvcUpStreamSetupTest, ArsFoldsTheRowsInUse)
{
    auto row = [](uint16_t minFps, uint16_t maxFps, uint16_t minKbps, uint16_t maxKbps) {
        tagMMVSVCCFGITEM c{};
        c.usMinFrameRate = minFps;
        c.usMaxFrameRate = maxFps;
        c.usMinDataRate = minKbps;
        c.usMaxDataRate = maxKbps;
        return c;
    };
    struct Case {
        const char *name;
        uint32_t cfgNum;
        std::vector<tagMMVSVCCFGITEM> rows;
        uint32_t minKbps, maxKbps, minFps, maxFps;
    };
    std::vector<tagMMVSVCCFGITEM> sixteen(16, row(10, 20, 100, 200));
    sixteen[15] = row(2, 60, 30, 3000);  // the last row there is room for
    const Case cases[] = {
        {"one row", 1, {row(15, 30, 128, 512)}, 128, 512, 15, 30},
        {"two rows", 2, {row(15, 30, 128, 512), row(7, 15, 64, 256)}, 64, 512, 7, 30},
        {"count 0 reads row 0", 0, {row(15, 30, 128, 512), row(7, 15, 64, 256)}, 128, 512, 15, 30},
        {"count 1 reads row 0", 1, {row(15, 30, 128, 512), row(7, 60, 64, 900)}, 128, 512, 15, 30},
        {"count 17 reads 16 rows", 17, sixteen, 30, 3000, 2, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListedInstance inst;
        tagMMVUPSTREAM &up = inst->astSvcUpStream[1];
        ASSERT_EQ(ZEV_V_Encoder_Create(&up.hEncChannel, 1, ZEV_V_ROLE_MEDIA), ZEV_V_OK);
        up.stResolution.uiCfgNum = c.cfgNum;
        for (size_t k = 0; k < c.rows.size(); k++) {
            up.stResolution.astCfg[k] = c.rows[k];
        }
        EXPECT_EQ(EncoderSetArsParams(inst.Get(), 1), 0u);
        ZEV_VIDEO_SIM_ENCODER enc{};
        ASSERT_EQ(ZevVideoSim_GetEncoder(up.hEncChannel, &enc), ZEV_V_OK);
        const uint32_t want[9] = {1, 1, 1, 1, 0, c.maxKbps, c.minKbps, c.maxFps, c.minFps};
        EXPECT_EQ(Hex(&enc.stArs, sizeof(enc.stArs)), Hex(want, sizeof(want)));
        EXPECT_EQ(enc.bEnableArs, 1u);
        ZevVideoSim_FailNext("ZEV_V_Encoder_SetArsParams", -3);
        EXPECT_EQ(EncoderSetArsParams(inst.Get(), 1), 1u);
        EXPECT_EQ(ZEV_V_Encoder_Delete(up.hEncChannel), ZEV_V_OK);
    }
    // A null instance calls nothing: an armed failure is still waiting afterwards.
    ZevVideoSim_FailNext("ZEV_V_Encoder_SetArsParams", -3);
    EXPECT_EQ(EncoderSetArsParams(nullptr, 0), 4u);
    EXPECT_EQ(ZEV_V_Encoder_SetArsParams(nullptr, 1, nullptr), -3);
}

TEST_F(SvcUpStreamSetupTest, RemovalGoesOnPastARefusedStep)
{
    struct Case {
        const char *fail;
        uint32_t bDecStart, bEncStart, bConnected, bCaptureConnected;
        bool encoderLeft, decoderLeft;  // the refused delete leaves the engine object
    };
    const Case cases[] = {
        {"ZEV_V_Decoder_Stop", 1, 0, 0, 0, false, false},
        {"ZEV_V_Encoder_Stop", 0, 0, 0, 0, false, false},
        {"ZEV_V_Encoder_Disconnect", 0, 0, 1, 0, false, false},
        {"ZEV_V_Capture_Disconnect", 0, 0, 0, 1, false, false},
        {"ZEV_V_Encoder_Delete", 0, 0, 0, 0, true, false},
        {"ZEV_V_Decoder_Delete", 0, 0, 0, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fail);
        ListedInstance inst;
        ASSERT_EQ(ZEV_V_Capture_Create(&inst->hCapture, nullptr, 0), ZEV_V_OK);
        tagMMVUPSTREAM &up = FillEntry(inst.Get(), 3, 320, 180, 0x6000);
        MmvLockHeld held(g_hSvcHanderLock);
        ASSERT_EQ(SVCAddUpStream(inst.Get(), 3), 1u);
        ASSERT_EQ(up.bCaptureConnected, 1u);
        ZEV_V_HANDLE enc = up.hEncChannel;
        ZEV_V_HANDLE dec = up.hDecChannel;
        ZevVideoSim_FailNext(c.fail, -5);
        SVCDelUpStream(inst.Get(), 3);
        ZevVideoSim_FailNext(c.fail, 0);
        EXPECT_EQ(up.bDecStart, c.bDecStart);
        EXPECT_EQ(up.bEncStart, c.bEncStart);
        EXPECT_EQ(up.bConnected, c.bConnected);
        EXPECT_EQ(up.bCaptureConnected, c.bCaptureConnected);
        EXPECT_EQ(up.hEncChannel, nullptr);
        EXPECT_EQ(up.hDecChannel, nullptr);
        EXPECT_EQ(MmvUpSsrcGet(&up), 0x6000u);  // left for the caller
        ZEV_VIDEO_SIM_ENCODER e{};
        ZEV_VIDEO_SIM_DECODER d{};
        EXPECT_EQ(ZevVideoSim_GetEncoder(enc, &e) == ZEV_V_OK, c.encoderLeft);
        EXPECT_EQ(ZevVideoSim_GetDecoder(dec, &d) == ZEV_V_OK, c.decoderLeft);
        if (c.encoderLeft) {
            ZEV_V_Encoder_Delete(enc);
        }
        if (c.decoderLeft) {
            ZEV_V_Decoder_Delete(dec);
        }
        ZEV_V_Capture_Delete(inst->hCapture);
        EXPECT_EQ(svtest::EngineObjects(), 0u);
    }
}

TEST_F(SvcUpStreamSetupTest, CaptureTakesTheLargestFrameRateOfTheTable)
{
    ListedInstance inst;
    ASSERT_EQ(ZEV_V_Capture_Create(&inst->hCapture, nullptr, 0), ZEV_V_OK);
    tagMMVSVCRESOLUTIONTABLE t{};
    t.uiNum = 6;  // all six read: the clamp to four is the reconciliation's
    const uint16_t rates[6] = {15, 20, 10, 12, 8, 25};
    for (uint32_t i = 0; i < 6; i++) {
        t.astStream[i].usFrameRate = rates[i];
    }
    svtest::VideoLogCapture logs;
    SVCSetCaptureParam(inst.Get(), &t);
    EXPECT_EQ(svtest::CaptureState(inst->hCapture).stParams.uiFrameRate, 25u);
    EXPECT_EQ(logs.Count("ZEV_V_Capture_SetParams ok, uiMaxFrameRate =25"), 1u);
    SVCSetCaptureParam(inst.Get(), &t);
    EXPECT_EQ(logs.Count("same frame rate, no need to set."), 1u);
    t.uiNum = 0;
    SVCSetCaptureParam(inst.Get(), &t);
    EXPECT_EQ(logs.Count("uiMaxFrameRate==0."), 1u);
    SVCSetCaptureParam(inst.Get(), nullptr);
    tagMMVINSTANCE unlisted{};
    SVCSetCaptureParam(&unlisted, &t);
    EXPECT_EQ(logs.Count("input param is null."), 2u);
    EXPECT_EQ(ZEV_V_Capture_Delete(inst->hCapture), ZEV_V_OK);
}

// A re-made encoder of an SSRC that has sent goes on from the sequence number after the last one
// its SRTP context protected, across 0xFFFF to 0.
TEST_F(SvcUpStreamSetupTest, SrtpSendingContinuesTheSequence)
{
    struct Case {
        uint16_t lastSent;
        uint16_t first;  // first sequence number of the new encoder
    };
    const Case cases[] = {{0x1233, 0x1234}, {0xFFFF, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastSent);
        ListedInstance inst;
        inst->enCaptureType = MMV_CAPTURE_CAMERA;
        uint8_t key[30];
        for (uint32_t i = 0; i < 30; i++) {
            key[i] = static_cast<uint8_t>(7 * i + 1);
        }
        tagMMVSRTPPARAMS srtp = svtest::HostSrtpParams(key);
        ASSERT_EQ(MMVEnableSrtpInfo(inst.Get(), &srtp, 1), 0u);
        const uint32_t kSsrc = 0x0A0B0C0D;
        std::vector<uint8_t> pkt(200, 0x33);
        const uint8_t head[12] = {0x80,
                                  96,
                                  static_cast<uint8_t>(c.lastSent >> 8),
                                  static_cast<uint8_t>(c.lastSent),
                                  0,
                                  0,
                                  0,
                                  9,
                                  0x0A,
                                  0x0B,
                                  0x0C,
                                  0x0D};
        memcpy(pkt.data(), head, sizeof(head));
        int len = 120;
        ASSERT_EQ(ZEV_SrtpProtectById(ZEV_SrtpGetSend(kSsrc), pkt.data(), &len), 0);
        ASSERT_EQ(ZEV_V_Capture_Create(&inst->hCapture, nullptr, 0), ZEV_V_OK);
        ASSERT_EQ(ZEV_V_Capture_Start(inst->hCapture), ZEV_V_OK);
        tagMMVUPSTREAM &up = FillEntry(inst.Get(), 1, 320, 180, kSsrc);
        {
            MmvLockHeld held(g_hSvcHanderLock);
            ASSERT_EQ(SVCAddUpStream(inst.Get(), 1), 1u);
        }
        const ZEV_V_FRAME picture{};  // the default picture
        ASSERT_EQ(ZEV_V_Capture_InputData(inst->hCapture, &picture), ZEV_V_OK);
        ZEV_VIDEO_SIM_ENCODER enc{};
        ASSERT_TRUE(nuvtest::Eventually([&] {
            ZevVideoSim_GetEncoder(up.hEncChannel, &enc);
            return enc.uiFrames >= 1;
        }));
        // The frame's packets were numbered from the first one on.
        EXPECT_EQ(static_cast<uint16_t>(enc.uiNextSeq - enc.uiRtpPackets), c.first);
        RemoveAll(inst.Get());
        ZEV_V_Capture_Delete(inst->hCapture);
        EXPECT_EQ(MMVDisableSrtpSend(inst.Get()), 0u);
        EXPECT_EQ(svtest::EngineObjects(), 0u);
    }
}

}  // namespace
