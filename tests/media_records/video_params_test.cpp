// The video parameter classes and the records they fill: defaults, the transport rules,
// the codec tables and their counts, texts, null arguments, and a record read back by a
// library built like the video service.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MediaVideoParams.h"
#include "media_log_capture.h"
#include "record_reader.h"
#include "record_test_util.h"

namespace {

using recordtest::ApplyFields;
using recordtest::Describe;
using recordtest::DirtyConstructed;
using recordtest::FieldText;
using recordtest::FieldValue;
using recordtest::HasLines;
using recordtest::Hex;
using recordtest::SameRecord;

#define VOPEN_FIELD(member, value) RECORD_FIELD(tagMMVOPENPARAMS, member, value)

constexpr unsigned char kUntouched = 0x5A;

// Every field of an open record that a default CMediaVideoParams sets to something other
// than 0, in a record the writer cleared.
const std::vector<FieldValue> kDefaultOpenFields = {
    VOPEN_FIELD(stEncoder.uiBitRate, 256),
    VOPEN_FIELD(stDecoder.uiBitRate, 256),
    VOPEN_FIELD(stEncoder.uiMinBitRate, 64),
    VOPEN_FIELD(stDecoder.uiMinBitRate, 64),
    VOPEN_FIELD(stEncoder.uiMaxBitRate, 1500),
    VOPEN_FIELD(stDecoder.uiMaxBitRate, 1500),
    VOPEN_FIELD(stEncoder.usFrameRate, 15),
    VOPEN_FIELD(stDecoder.usFrameRate, 15),
    VOPEN_FIELD(stEncoder.uiStreamOption, 1),
    VOPEN_FIELD(stDecoder.uiStreamOption, 1),
    VOPEN_FIELD(stEncoder.usProfile, 66),
    VOPEN_FIELD(stDecoder.usProfile, 66),
    VOPEN_FIELD(stEncoder.usKeyInterval, 10),
    VOPEN_FIELD(stDecoder.usKeyInterval, 10),
    VOPEN_FIELD(stTrans.uiMtu, 1500),
    VOPEN_FIELD(stTrans.uiIpType, 2),
    VOPEN_FIELD(stLocalRender.stShowRect.uiWidth, 640),
    VOPEN_FIELD(stLocalRender.stShowRect.uiHeight, 480),
    VOPEN_FIELD(stLocalRender.stSrcRect.uiWidth, 640),
    VOPEN_FIELD(stLocalRender.stSrcRect.uiHeight, 480),
    VOPEN_FIELD(uiVersion, 1),
};

// The default parameters, built where garbage lay: the listed fields, zero everywhere else
// (the session callback, its user value and the send SSRC range included), and the remote
// render as the writer prepared it.
TEST(VideoParams, DefaultsCopyIntoTheOpenRecord)
{
    DirtyConstructed<CMediaVideoParams> params;
    auto record = std::make_unique<tagMMVOPENPARAMS>();
    memset(record.get(), 0, sizeof(*record));
    memset(&record->stRemoteRender, kUntouched, sizeof(record->stRemoteRender));
    mediatest::LogCapture logs;
    params->Copy(record.get(), &*params);

    auto expected = std::make_unique<tagMMVOPENPARAMS>();
    memset(expected.get(), 0, sizeof(*expected));
    memset(&expected->stRemoteRender, kUntouched, sizeof(expected->stRemoteRender));
    ApplyFields(expected.get(), kDefaultOpenFields);
    EXPECT_TRUE(SameRecord(*expected, *record, kDefaultOpenFields));
    EXPECT_TRUE(logs.Once("CameraName is empty", mediatest::kInf));
}

struct TransCase {
    const char *what;
    uint32_t remoteIpType, useFir, usePli, useNack;
    uint32_t ipType, fir, pli, nack;
};

TEST(VideoParams, TransportRules)
{
    const TransCase cases[] = {
        {"IPv4", 2, 1, 1, 1, 2, 1, 1, 1},
        {"IPv6", 23, 0, 0, 0, 23, 0, 0, 0},
        {"unknown address type", 10, 0, 0, 0, 2, 0, 0, 0},
        {"FIR only when exactly 1", 2, 2, 2, 3, 2, 0, 2, 3},
    };
    for (const TransCase &c : cases) {
        CMediaVideoTrans trans;
        trans.m_LocalAddr.m_strIp = "198.51.100.1";
        trans.m_LocalAddr.m_usRtpPort = 40000;
        trans.m_LocalAddr.m_uiAddrExt = 5;
        trans.m_RemoteAddr.m_strIp = "198.51.100.2";
        trans.m_RemoteAddr.m_uiIpType = c.remoteIpType;
        trans.m_RemoteAddr.m_usRtpPort = 41000;
        trans.m_RemoteAddr.m_usRtcpPort = 41005;
        trans.m_RemoteAddr.m_uiAddrExt = 6;
        trans.m_bUseRtcpFir = c.useFir;
        trans.m_bUseRtcpPli = c.usePli;
        trans.m_bUseRtcpNack = c.useNack;
        trans.m_uiMtu = 1200;
        tagMMVTRANS record;
        memset(&record, 0, sizeof(record));
        trans.Copy(&record, &trans);
        EXPECT_EQ(record.uiIpType, c.ipType) << c.what;
        EXPECT_EQ(record.bUseRtcpFir, c.fir) << c.what;
        EXPECT_EQ(record.bUseRtcpPli, c.pli) << c.what;
        EXPECT_EQ(record.bSupportNack, c.nack) << c.what;
        EXPECT_EQ(FieldText(record.acLocalIp, sizeof(record.acLocalIp)), "198.51.100.1");
        EXPECT_EQ(FieldText(record.acRemoteIp, sizeof(record.acRemoteIp)), "198.51.100.2");
        EXPECT_EQ(record.usLocalPort, 40000u);
        EXPECT_EQ(record.usRemotePort, 41000u);
        EXPECT_EQ(record.usRemoteRtcpPort, 41005u);
        EXPECT_EQ(record.uiLocalAddrExt, 5u);
        EXPECT_EQ(record.uiRemoteAddrExt, 6u);
        EXPECT_EQ(record.uiMtu, 1200u);
    }
}

// Fills every table entry of a codec with values that tell entry and table apart.
void FillCodecTables(CMediaVideoCodec &codec)
{
    for (uint32_t i = 0; i < MMV_CODEC_PT_NUM; ++i) {
        codec.m_ausPt[i] = static_cast<uint16_t>(96 + i);
        codec.m_ausPtCodecType[i] = static_cast<uint16_t>(i % 3);
        codec.m_ausPtProfile[i] = static_cast<uint16_t>(66 + i);
        codec.m_auiPtParam1[i] = 1000 + i;
        codec.m_auiPtParam2[i] = 2000 + i;
        codec.m_auiPtParam3[i] = 3000 + i;
    }
    for (uint32_t i = 0; i < MMV_CODEC_TABLE1_NUM; ++i) {
        for (uint32_t w = 0; w < 4; ++w) {
            codec.m_astTable1[i].auiValue[w] = 100 * i + w;
        }
    }
    for (uint32_t i = 0; i < MMV_CODEC_TABLE2_NUM; ++i) {
        for (uint32_t w = 0; w < 8; ++w) {
            codec.m_astTable2[i].auiValue[w] = 1000 * i + w;
        }
    }
}

struct CountCase {
    uint16_t ptNum;
    uint32_t table1Num, table2Num;
    uint16_t ptCopied;
    uint32_t table1Copied, table2Copied;
    bool logged;
};

// The record is on the heap with nothing after it, so a copy that ran past the tables at
// its end would be caught.
TEST(VideoParams, CodecTablesFollowTheirCountsWithinTheirSizes)
{
    const CountCase cases[] = {
        {0, 0, 0, 0, 0, 0, false},   {18, 7, 4, 18, 7, 4, false}, {5, 2, 1, 5, 2, 1, false},
        {40, 9, 10, 18, 7, 4, true}, {19, 7, 4, 18, 7, 4, true},
    };
    for (const CountCase &c : cases) {
        CMediaVideoCodec codec;
        FillCodecTables(codec);
        codec.m_usPtNum = c.ptNum;
        codec.m_uiTable1Num = c.table1Num;
        codec.m_uiTable2Num = c.table2Num;
        auto record = std::make_unique<tagMMVCODEC>();
        memset(record.get(), 0, sizeof(*record));
        mediatest::LogCapture logs;
        codec.Copy(record.get(), &codec);

        EXPECT_EQ(record->usPtNum, c.ptCopied);
        EXPECT_EQ(record->uiTable1Num, c.table1Copied);
        EXPECT_EQ(record->uiTable2Num, c.table2Copied);
        for (uint32_t i = 0; i < MMV_CODEC_PT_NUM; ++i) {
            const bool copied = i < c.ptCopied;
            EXPECT_EQ(record->ausPt[i], copied ? codec.m_ausPt[i] : 0) << i;
            EXPECT_EQ(record->ausPtCodecType[i], copied ? codec.m_ausPtCodecType[i] : 0) << i;
            EXPECT_EQ(record->ausPtProfile[i], copied ? codec.m_ausPtProfile[i] : 0) << i;
            EXPECT_EQ(record->auiPtParam1[i], copied ? codec.m_auiPtParam1[i] : 0) << i;
            EXPECT_EQ(record->auiPtParam2[i], copied ? codec.m_auiPtParam2[i] : 0) << i;
            EXPECT_EQ(record->auiPtParam3[i], copied ? codec.m_auiPtParam3[i] : 0) << i;
        }
        for (uint32_t i = 0; i < MMV_CODEC_TABLE1_NUM; ++i) {
            for (uint32_t w = 0; w < 4; ++w) {
                EXPECT_EQ(record->astTable1[i].auiValue[w],
                          i < c.table1Copied ? codec.m_astTable1[i].auiValue[w] : 0);
            }
        }
        for (uint32_t i = 0; i < MMV_CODEC_TABLE2_NUM; ++i) {
            for (uint32_t w = 0; w < 6; ++w) {
                EXPECT_EQ(record->astTable2[i].auiValue[w],
                          i < c.table2Copied ? codec.m_astTable2[i].auiValue[w] : 0);
            }
        }
        EXPECT_EQ(logs.With("codec table counts cut").size(), c.logged ? 1u : 0u) << logs.Dump();
    }
}

TEST(VideoParams, CodecWordsAndTheEncryptedRate)
{
    const struct {
        uint32_t bandWidth, encrypted, bitRate;
        bool logged;
    } cases[] = {{256, 0, 256, false}, {768, 384, 384, true}};
    for (const auto &c : cases) {
        CMediaVideoCodec codec;
        codec.m_strCodecName = "H264";
        codec.m_uiPayloadType = 106;
        codec.m_uiBandWidth = c.bandWidth;
        codec.m_uiEncryptBandWidth = c.encrypted;
        codec.m_uiFrameRate = 0x1001E;  // only the low 16 bits reach the record
        codec.m_usLevel = 31;
        codec.m_uiPacketMode = 0x101;  // only the low byte reaches the record
        codec.m_uiExt5 = 55;
        codec.m_uiExt7 = 77;
        tagMMVCODEC record;
        memset(&record, 0, sizeof(record));
        mediatest::LogCapture logs;
        codec.Copy(&record, &codec);
        EXPECT_EQ(record.uiBitRate, c.bitRate);
        EXPECT_EQ(logs.With("Encypt data rate: ").size(), c.logged ? 1u : 0u);
        EXPECT_EQ(FieldText(record.acCodecName, sizeof(record.acCodecName)), "H264");
        EXPECT_EQ(record.uiPayloadType, 106u);
        EXPECT_EQ(record.usFrameRate, 30u);
        EXPECT_EQ(record.uiLevel, 31u);
        EXPECT_EQ(record.ucPacketMode, 1u);
        EXPECT_EQ(record.uiExt5, 55u);
        EXPECT_EQ(record.uiExt7, 77u);
        EXPECT_EQ(record.uiReserved2, 0u);
    }
}

TEST(VideoParams, CameraNameAndIdOnlyWithAName)
{
    for (const char *name : {"", "back"}) {
        CMediaVideoDevice device;
        device.m_uiFlag = 1;
        device.m_uiCaptureId = 1;
        device.m_strCameraName = name;
        device.m_strCameraId = "cam-1";
        device.m_strFileInName = "empty";
        tagMMVDEVICE record;
        memset(&record, 0, sizeof(record));
        strcpy(record.szCameraName, "prepared");
        strcpy(record.szCameraID, "prepared-id");
        mediatest::LogCapture logs;
        device.Copy(&record, &device);
        const bool named = *name != '\0';
        EXPECT_EQ(FieldText(record.szCameraName, sizeof(record.szCameraName)),
                  named ? "back" : "prepared");
        EXPECT_EQ(FieldText(record.szCameraID, sizeof(record.szCameraID)),
                  named ? "cam-1" : "prepared-id");
        EXPECT_EQ(FieldText(record.acFileInName, sizeof(record.acFileInName)), "empty");
        EXPECT_EQ(record.uiFlag, 1u);
        EXPECT_TRUE(named ? logs.Once("CameraName:back CameraId:cam-1", mediatest::kInf)
                          : logs.Once("CameraName is empty", mediatest::kInf));
    }
}

TEST(VideoParams, StartImageLongerThanItsFieldIsRefused)
{
    for (size_t length : {255u, 256u, 300u}) {
        CMediaVideoRender render;
        render.m_uiParamMask = 0x3F;
        render.m_strStartImage.assign(length, 's');
        render.m_uiDisplayType = 6;
        render.m_uiMirrorType = 2;
        render.m_uiRotateType = 90;
        render.m_uiOrientation = 3;
        auto record = std::make_unique<tagMMVRENDER>();
        memset(record.get(), 0, sizeof(*record));
        render.Copy(record.get(), &render);
        EXPECT_EQ(FieldText(record->acStartImage, sizeof(record->acStartImage)),
                  length < 256 ? render.m_strStartImage : std::string())
            << length;
        EXPECT_EQ(record->uiFlag, 0x3Fu);
        EXPECT_EQ(record->stSrcRect.uiHeight, 480u);
        EXPECT_EQ(record->uiDisplayType, 6u);
        EXPECT_EQ(record->uiMirrorType, 2u);
        EXPECT_EQ(record->uiRotateType, 90u);
        EXPECT_EQ(record->uiOrientation, 3u);
    }
}

TEST(VideoParams, NullArgumentsAreLoggedAndNothingIsWritten)
{
    CMediaVideoParams params;
    CMediaVideoSnapParams snap;
    CMediaVideoRecordParams rec;
    const struct {
        const char *line;
        std::function<void()> call;
    } cases[] = {
        {"pDest is NULL", [&] { params.m_LocalRender.m_ShowRect.Copy(nullptr, nullptr); }},
        {"pDest is NULL", [&] { params.m_LocalRender.Copy(nullptr, &params.m_LocalRender); }},
        {"pDest is NULL", [&] { params.m_Trans.Copy(nullptr, &params.m_Trans); }},
        {"pDest is NULL", [&] { params.Copy(nullptr, &params); }},
        {"pDest or pSrc is NULL", [&] { params.m_Device.Copy(nullptr, &params.m_Device); }},
        {"pDest or pSrc is NULL", [&] { params.m_Encoder.Copy(nullptr, &params.m_Encoder); }},
        {"pDest or pSrc is NULL", [&] { snap.Copy(nullptr, &snap); }},
        {"pDest or pSrc is NULL",
         [&] {
             tagMMVRECORDPARAMS r;
             rec.Copy(&r, nullptr);
         }},
        {"pSrc is NULL",
         [&] {
             tagMMVTRANS t;
             params.m_Trans.Copy(&t, nullptr);
         }},
    };
    for (const auto &c : cases) {
        mediatest::LogCapture logs;
        c.call();
        EXPECT_TRUE(logs.Once(c.line, mediatest::kErr)) << logs.Dump();
        EXPECT_EQ(logs.Get().size(), 1u) << logs.Dump();
    }
}

TEST(VideoParams, SnapshotAndRecordRequests)
{
    CMediaVideoSnapParams snap;
    snap.m_strPath = "/sdcard/snap.jpg";
    tagMMVSNAPPARAMS snapRecord;
    memset(&snapRecord, 0x5A, sizeof(snapRecord));
    snap.Copy(&snapRecord, &snap);
    EXPECT_EQ(snapRecord.pszPath, snap.m_strPath.c_str());  // the object's text, not a copy
    EXPECT_EQ(snapRecord.uiFormat, 2u);
    EXPECT_EQ(snapRecord.stRect.uiWidth, 0u);
    EXPECT_EQ(snapRecord.stRect.uiHeight, 0u);

    CMediaVideoRecordParams rec;
    rec.m_strPath = std::string(256, 'r');
    rec.m_strName = "call-1";
    rec.m_Rect2 = CMediaVideoRect(1, 2, 3, 4);
    tagMMVRECORDPARAMS recRecord;
    memset(&recRecord, 0, sizeof(recRecord));
    rec.Copy(&recRecord, &rec);
    EXPECT_EQ(FieldText(recRecord.acPath, sizeof(recRecord.acPath)), "");
    EXPECT_EQ(FieldText(recRecord.acName, sizeof(recRecord.acName)), "call-1");
    EXPECT_EQ(recRecord.uiRecordType, 2u);
    EXPECT_EQ(recRecord.uiRecordFlag, 1u);
    EXPECT_EQ(recRecord.uiRecordFormat, 2u);
    EXPECT_EQ(recRecord.stRect1.uiWidth, 0u);
    EXPECT_EQ(recRecord.stRect2.uiX, 1u);
    EXPECT_EQ(recRecord.stRect2.uiHeight, 4u);
    EXPECT_EQ(recRecord.uiReserved, 0u);
}

TEST(VideoParams, UnusedClassesKeepTheirDefaults)
{
    DirtyConstructed<CMediaVideoArsSwitch> ars;
    for (uint32_t v : ars->m_auiSwitch) {
        EXPECT_EQ(v, 0xFFFFu);
    }
    EXPECT_EQ(ars->m_uiValue, 0u);
    DirtyConstructed<CMediaRdcParams> rdc;
    EXPECT_EQ(rdc->m_uiValue1 + rdc->m_uiValue2 + rdc->m_Trans.m_uiValue1 +
                  rdc->m_Trans.m_uiValue2 + rdc->m_Trans.m_uiValue3,
              0u);
    EXPECT_EQ(rdc->m_Trans.m_LocalAddr.m_uiIpType, 2u);
    EXPECT_EQ(rdc->m_Trans.m_SrtpInfo.m_uiSuite, 0u);
}

int DummyVideoCallback(void *, uint32_t, void *, void *, uint32_t)
{
    return 0;
}

void DummyDataSource(const void *, const void *) {}

// A record filled by the classes and read by a library built like the video service (same
// header, separate object) shows the values the classes were given.
TEST(VideoParams, OpenRecordReadAcrossTheBoundary)
{
    int window = 0;
    int userData = 0;
    int sessionData = 0;
    auto p = std::make_unique<CMediaVideoParams>();
    p->m_Device.m_uiFlag = 16;
    p->m_Device.m_uiCaptureId = 2;
    p->m_Device.m_uiVideoOrient = 270;
    p->m_Device.m_uiDataParam = 9;
    p->m_Device.m_pfnDataCallBack = DummyDataSource;
    p->m_Device.m_strFileInName = "/sdcard/pic.bmp";
    p->m_Device.m_uiUniDeviceID = 77;
    p->m_Device.m_strCameraName = "front";
    p->m_Device.m_strCameraId = "1";
    p->m_Encoder.m_strCodecName = "H265";
    p->m_Encoder.m_uiPayloadType = 98;
    p->m_Encoder.m_usPtNum = 2;
    p->m_Encoder.m_ausPt[0] = 98;
    p->m_Encoder.m_ausPt[1] = 99;
    p->m_Encoder.m_ausPtCodecType[1] = 2;
    p->m_Encoder.m_auiPtParam3[1] = 33;
    p->m_Encoder.m_uiEncWidth = 1280;
    p->m_Encoder.m_uiEncHeight = 720;
    p->m_Encoder.m_uiBandWidth = 1024;
    p->m_Encoder.m_uiMinBitRate = 128;
    p->m_Encoder.m_uiMaxBitRate = 2048;
    p->m_Encoder.m_uiFrameRate = 30;
    p->m_Encoder.m_uiStreamOption = 3;
    p->m_Encoder.m_usKeyInterval = 50;
    p->m_Encoder.m_usProfile = 100;
    p->m_Encoder.m_usLevel = 40;
    p->m_Encoder.m_uiPacketMode = 1;
    p->m_Encoder.m_uiExt7 = 5;
    p->m_Encoder.m_uiTable1Num = 1;
    p->m_Encoder.m_astTable1[0] = {{1, 2, 3, 4}};
    p->m_Encoder.m_uiTable2Num = 1;
    p->m_Encoder.m_astTable2[0] = {{5, 6, 7, 8, 9, 10, 11, 12}};
    p->m_Decoder.m_strCodecName = "H264";
    p->m_Decoder.m_uiPayloadType = 106;
    p->m_Trans.m_LocalAddr.m_strIp = "fd00::1";
    p->m_Trans.m_LocalAddr.m_usRtpPort = 50000;
    p->m_Trans.m_LocalAddr.m_uiAddrExt = 1;
    p->m_Trans.m_RemoteAddr.m_strIp = "fd00::2";
    p->m_Trans.m_RemoteAddr.m_uiIpType = 23;
    p->m_Trans.m_RemoteAddr.m_usRtpPort = 50010;
    p->m_Trans.m_RemoteAddr.m_usRtcpPort = 50011;
    p->m_Trans.m_RemoteAddr.m_uiAddrExt = 2;
    p->m_Trans.m_bUseRtcpFir = 1;
    p->m_Trans.m_bEncrypted = 3;  // any non-zero word asks for SRTP
    p->m_Trans.m_bUseRtcpPli = 1;
    p->m_Trans.m_bUseRtcpNack = 1;
    p->m_Trans.m_uiMtu = 1300;
    p->m_LocalRender.m_uiParamMask = 0x13;
    p->m_LocalRender.m_hRender = &window;
    p->m_LocalRender.m_ShowRect = CMediaVideoRect(10, 20, 320, 180);
    p->m_LocalRender.m_strStartImage = "/sdcard/start.png";
    p->m_LocalRender.m_uiDisplayType = 2;
    p->m_LocalRender.m_uiMirrorType = 2;
    p->m_LocalRender.m_uiRotateType = 1;
    p->m_LocalRender.m_uiOrientation = 4;
    p->m_uiReserved1 = 0;
    p->m_pfnCallBack = DummyVideoCallback;
    p->m_pUserData = &userData;
    p->m_pfnSessionCallBack = DummyVideoCallback;
    p->m_pSessionUserData = &sessionData;
    p->m_uiBweSwitch1 = 1;
    p->m_uiBweSwitch2 = 0;
    p->m_bTmmbrEnabled = 1;
    p->m_uiRtpHdrExtId = 3;
    p->m_stOsdParams.bEnable = 1;
    p->m_stOsdParams.auiOsdParam[3] = 2;
    strcpy(p->m_stOsdParams.acOsdString, "room 5");
    p->m_stOsdParams.uiOsdSet = 1;
    p->m_uiKeepAliveInterval = 1;
    p->m_uiSsrcSendStart = 0x2000;
    p->m_uiSsrcSendEnd = 0x20FF;

    auto record = std::make_unique<tagMMVOPENPARAMS>();
    memset(record.get(), 0, sizeof(*record));
    mediatest::LogCapture logs;
    p->Copy(record.get(), p.get());
    const std::vector<std::string> expected = {
        "stDevice.uiFlag=16",
        "stDevice.uiCaptureId=2",
        "stDevice.uiVideoOrient=270",
        "stDevice.uiDataParam=9",
        "stDevice.pfnDataCallBack=" + Hex(reinterpret_cast<const void *>(&DummyDataSource)),
        "stDevice.acFileInName=/sdcard/pic.bmp",
        "stDevice.uiUniDeviceId=77",
        "stDevice.szCameraName=front",
        "stDevice.szCameraID=1",
        "stEncoder.acCodecName=H265",
        "stEncoder.uiPayloadType=98",
        "stEncoder.usPtNum=2",
        "stEncoder.ausPt=98,99,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
        "stEncoder.ausPtCodecType=0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
        "stEncoder.auiPtParam3=0,33,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
        "stEncoder.uiEncWidth=1280",
        "stEncoder.uiEncHeight=720",
        "stEncoder.uiBitRate=1024",
        "stEncoder.uiMinBitRate=128",
        "stEncoder.uiMaxBitRate=2048",
        "stEncoder.usFrameRate=30",
        "stEncoder.uiStreamOption=3",
        "stEncoder.usKeyInterval=50",
        "stEncoder.usProfile=100",
        "stEncoder.uiLevel=40",
        "stEncoder.ucPacketMode=1",
        "stEncoder.uiExt7=5",
        "stEncoder.uiTable1Num=1",
        "stEncoder.astTable1[0]=1,2,3,4",
        "stEncoder.uiTable2Num=1",
        "stEncoder.astTable2[0]=5,6,7,8,9,10",
        "stDecoder.acCodecName=H264",
        "stDecoder.uiPayloadType=106",
        "stTrans.uiIpType=23",
        "stTrans.acLocalIp=fd00::1",
        "stTrans.acRemoteIp=fd00::2",
        "stTrans.usLocalPort=50000",
        "stTrans.usRemotePort=50010",
        "stTrans.usRemoteRtcpPort=50011",
        "stTrans.uiLocalAddrExt=1",
        "stTrans.uiRemoteAddrExt=2",
        "stTrans.bUseRtcpFir=1",
        "stTrans.bSrtp=1",
        "stTrans.uiMtu=1300",
        "stTrans.bUseRtcpPli=1",
        "stTrans.bSupportNack=1",
        "stLocalRender.uiFlag=19",
        "stLocalRender.hRender=" + Hex(&window),
        "stLocalRender.stShowRect=10,20,320,180",
        "stLocalRender.stSrcRect=0,0,640,480",
        "stLocalRender.acStartImage=/sdcard/start.png",
        "stLocalRender.uiDisplayType=2",
        "stLocalRender.uiMirrorType=2",
        "stLocalRender.uiRotateType=1",
        "stLocalRender.uiOrientation=4",
        "stRemoteRender.hRender=0x0",
        "uiReserved1=0",
        "pfnCallBack=" + Hex(reinterpret_cast<const void *>(&DummyVideoCallback)),
        "pUserData=" + Hex(&userData),
        "pfnSessionCallBack=" + Hex(reinterpret_cast<const void *>(&DummyVideoCallback)),
        "pSessionUserData=" + Hex(&sessionData),
        "uiVersion=1",
        "uiBweSwitch1=1",
        "uiBweSwitch2=0",
        "bTmmbrEnabled=1",
        "uiRtpHdrExtId=3",
        "stOsdParams.bEnable=1",
        "stOsdParams.auiOsdParam=0,0,0,2,0",
        "stOsdParams.acOsdString=room 5",
        "stOsdParams.uiOsdSet=1",
        "uiKeepAliveInterval=1",
        "uiSsrcSendStart=8192",
        "uiSsrcSendEnd=8447",
    };
    EXPECT_TRUE(HasLines(Describe(ReadVideoOpenParams, record.get()), expected));
}

}  // namespace
