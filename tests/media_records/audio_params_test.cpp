// The audio parameter classes and the records they fill: defaults, option words, bounded
// text copies, and a record read back by a library built like the audio service.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MediaAudioParams.h"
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

#define OPEN_FIELD(member, value) RECORD_FIELD(tagMMAOPENPARAMS, member, value)

// Every field of an open record that a default CMediaAudioParams sets to something other
// than 0; the record starts in its initial state.
const std::vector<FieldValue> kDefaultOpenFields = {
    OPEN_FIELD(stEncoder.uiPacketTime, 20),
    OPEN_FIELD(stDecoder.uiPacketTime, 20),
    OPEN_FIELD(stEncoder.bVad, 1),
    OPEN_FIELD(stDecoder.bVad, 1),
    OPEN_FIELD(stEncoder.ui2833Pt, 255),
    OPEN_FIELD(stDecoder.ui2833Pt, 255),
    OPEN_FIELD(stEncoder.uiCodecParam, 1),
    OPEN_FIELD(stDecoder.uiCodecParam, 1),
    OPEN_FIELD(stEncoder.bFormatType, 1),
    OPEN_FIELD(stDecoder.bFormatType, 1),
    OPEN_FIELD(stEncoder.bMuxConfigPresent, 1),
    OPEN_FIELD(stDecoder.bMuxConfigPresent, 1),
    OPEN_FIELD(stVolume.uiMicGain, 10),
    OPEN_FIELD(stVolume.uiSpkGain, 10),
    OPEN_FIELD(stDevice.uiOption, 0x10001),
    OPEN_FIELD(ucRedundancyPT, 255),
    OPEN_FIELD(uiRtpTimeStampFormat, 1),
    OPEN_FIELD(stTrans.iQos, -1),
    OPEN_FIELD(uiReserved, 255),
};

// The default parameters, built where garbage lay, copied into a record in its initial
// state: the listed fields and zero everywhere else, the send SSRC range included.
TEST(AudioParams, DefaultsCopyIntoTheOpenRecord)
{
    DirtyConstructed<CMediaAudioParams> params;
    tagMMAOPENPARAMS record;
    InitMMAOpenParamsRecord(&record);
    params->Copy(&record, &*params);

    tagMMAOPENPARAMS expected;
    memset(&expected, 0, sizeof(expected));
    ApplyFields(&expected, kDefaultOpenFields);
    EXPECT_TRUE(SameRecord(expected, record, kDefaultOpenFields));
}

// The initial state that every record made here starts from.
TEST(AudioParams, InitialStateOfTheRecords)
{
    tagMMAOPENPARAMS record;
    memset(&record, 0x5A, sizeof(record));
    InitMMAOpenParamsRecord(&record);
    const std::vector<FieldValue> initial = {
        OPEN_FIELD(stEncoder.ui2833Pt, 255),   OPEN_FIELD(stDecoder.ui2833Pt, 255),
        OPEN_FIELD(stEncoder.uiCodecParam, 1), OPEN_FIELD(stDecoder.uiCodecParam, 1),
        OPEN_FIELD(stEncoder.bFormatType, 1),  OPEN_FIELD(stDecoder.bFormatType, 1),
        OPEN_FIELD(uiReserved, 255),           OPEN_FIELD(ucRedundancyPT, 255),
        OPEN_FIELD(uiRtpTimeStampFormat, 1),
    };
    tagMMAOPENPARAMS expected;
    memset(&expected, 0, sizeof(expected));
    ApplyFields(&expected, initial);
    EXPECT_TRUE(SameRecord(expected, record, initial));
}

struct DeviceOptionCase {
    int32_t anc, aec, agc, alt;
    uint32_t expected;
};

TEST(AudioParams, DeviceOptionWord)
{
    const DeviceOptionCase cases[] = {
        {0, 0, 0, 0, 0x10081},
        {3, 0, 0, 0, 0x10081 | 0x8 | 0x300},
        {0, 1, 0, 0, 0x10081 | 0x4},
        {0, 0, 7, 0, 0x10081 | 0x40},
        {0, 0, 0, 2, 0x10081 | 0x200000},
        {1, 1, 1, 1, 0x10081 | 0x4 | 0x8 | 0x40 | 0x100 | 0x100000},
    };
    for (const DeviceOptionCase &c : cases) {
        CMediaAudioDeviceOption option;
        option.m_iOptionAnc = c.anc;
        option.m_iOptionAec = c.aec;
        option.m_iOptionAgc = c.agc;
        option.m_iOptionAlt = c.alt;
        EXPECT_EQ(option.GetOption(), c.expected)
            << "anc " << c.anc << " aec " << c.aec << " agc " << c.agc << " alt " << c.alt;
    }
}

struct MuteOptionCase {
    uint32_t dvi, dvo, muteParam, expected;
};

TEST(AudioParams, MuteOptionWord)
{
    const MuteOptionCase cases[] = {
        {0, 0, 0, 0}, {1, 0, 0, 0x1}, {0, 1, 0, 0x10000}, {5, 7, 0, 0x10001}, {0, 0, 9, 0},
    };
    for (const MuteOptionCase &c : cases) {
        CMediaAudioCodecOption option;
        option.m_uiDvi = c.dvi;
        option.m_uiDvo = c.dvo;
        option.m_uiMuteParam = c.muteParam;
        EXPECT_EQ(option.GetOption(), c.expected)
            << "dvi " << c.dvi << " dvo " << c.dvo << " mute " << c.muteParam;
    }
}

// A text that fills its array (and its terminator would not fit) is refused: the field is
// empty, nothing beside it changes, the other fields are filled.
TEST(AudioParams, PlayFileLongerThanItsFieldIsRefused)
{
    for (size_t length : {255u, 256u, 300u}) {
        CMediaAudioDevice device;
        device.m_uiDeviceMask = 0x2002;
        device.m_uiInDeviceId = 3;
        device.m_strPlayFile.assign(length, 'p');
        device.m_uiInReserved = 0x11223344;
        device.m_uiOutDeviceId = 4;
        device.m_strRecordFile = "call.wav";
        device.m_uiOutReserved = 77;
        device.m_uiOption = 0x10081;
        auto record = std::make_unique<tagMMADEVICE>();
        InitMMADeviceRecord(record.get());
        device.Copy(record.get(), &device);

        const std::string stored = FieldText(record->szPlayFile, sizeof(record->szPlayFile));
        EXPECT_EQ(stored, length < 256 ? device.m_strPlayFile : std::string()) << length;
        EXPECT_EQ(record->ulDeviceMask, 0x2002u);
        EXPECT_EQ(record->uiInDeviceId, 3u);
        EXPECT_EQ(record->ulInReserved, 0x11223344u);
        EXPECT_EQ(record->uiOutDeviceId, 4u);
        EXPECT_EQ(FieldText(record->szRecordFile, sizeof(record->szRecordFile)), "call.wav");
        EXPECT_EQ(record->ulOutReserved, 77u);
        EXPECT_EQ(record->uiOption, 0x10081u);
    }
}

TEST(AudioParams, AddressLongerThanItsFieldIsRefused)
{
    for (size_t length : {39u, 40u, 50u}) {
        CMediaAudioTrans trans;
        trans.m_LocalAddr.m_strIp.assign(length, '1');
        trans.m_LocalAddr.m_uiAddrExt = 9;
        trans.m_LocalAddr.m_usRtpPort = 20000;
        trans.m_RemoteAddr.m_strIp = "192.0.2.7";
        trans.m_RemoteAddr.m_usRtpPort = 30000;
        trans.m_RemoteAddr.m_usRtcpPort = 30001;
        auto record = std::make_unique<tagMMATRANS>();
        memset(record.get(), 0x5A, sizeof(*record));
        trans.Copy(record.get(), &trans);

        const std::string stored = FieldText(record->acLocalIp, sizeof(record->acLocalIp));
        EXPECT_EQ(stored, length < 40 ? trans.m_LocalAddr.m_strIp : std::string()) << length;
        EXPECT_EQ(record->ulLocalAddrExt, 9u);
        EXPECT_EQ(record->usLocalPort, 20000u);
        EXPECT_EQ(FieldText(record->acRemoteIp, sizeof(record->acRemoteIp)), "192.0.2.7");
        EXPECT_EQ(record->usRemotePort, 30000u);
        EXPECT_EQ(record->usRemoteRtcpPort, 30001u);
        // The address arrays are cleared first, so none keeps what the record held.
        EXPECT_EQ(FieldText(record->acExtIp, sizeof(record->acExtIp)), "");
        EXPECT_EQ(record->acRemoteIp[sizeof(record->acRemoteIp) - 1], 0);
    }
}

// The QoS word is 16 bits in the transport and sign-extended into the record.
TEST(AudioParams, QosWordIsSignExtended)
{
    const struct {
        int16_t qos;
        int32_t expected;
    } cases[] = {{-1, -1}, {-32768, -32768}, {46, 46}, {32767, 32767}};
    for (const auto &c : cases) {
        CMediaAudioTrans trans;
        trans.m_sQos = c.qos;
        tagMMATRANS record;
        InitMMATransRecord(&record);
        trans.Copy(&record, &trans);
        EXPECT_EQ(record.iQos, c.expected) << c.qos;
    }
}

TEST(AudioParams, NullDestinationIsIgnoredSilently)
{
    mediatest::LogCapture logs;
    CMediaAudioParams params;
    params.Copy(nullptr, &params);
    params.m_Device.Copy(nullptr, &params.m_Device);
    params.m_Encoder.Copy(nullptr, &params.m_Encoder);
    params.m_Trans.Copy(nullptr, &params.m_Trans);
    params.m_Volume.Copy(nullptr, &params.m_Volume);
    EXPECT_TRUE(logs.Get().empty()) << logs.Dump();
}

int DummyAudioCallback(void *, uint32_t, void *, void *, uint32_t)
{
    return 0;
}

// A record filled by the classes and read by a library built like the audio service (same
// header, separate object) shows the values the classes were given.
TEST(AudioParams, OpenRecordReadAcrossTheBoundary)
{
    int userData = 0;
    int preOpen = 0;
    int preOpenAlt = 0;
    CMediaAudioParams p;
    p.m_Device.m_uiDeviceMask = 0x80001003;
    p.m_Device.m_uiInDeviceId = 2;
    p.m_Device.m_strPlayFile = "hold.wav";
    p.m_Device.m_uiInReserved = 5;
    p.m_Device.m_uiOutDeviceId = 6;
    p.m_Device.m_strRecordFile = "rec.wav";
    p.m_Device.m_uiOutReserved = 7;
    p.m_Device.m_uiOption = 0x1108D;
    p.m_Encoder.m_strCodecName = "opus";
    p.m_Encoder.m_uiPt = 111;
    p.m_Encoder.m_uiSampleRate = 48;
    p.m_Encoder.m_uiBitRate = 32;
    p.m_Encoder.m_uiPacketTime = 40;
    p.m_Encoder.m_bVad = 0;
    p.m_Encoder.m_ui2833Pt = 101;
    p.m_Encoder.m_enBrMode = 2;
    p.m_Encoder.m_uiCodecParam = 9;
    p.m_Encoder.m_bFormatType = 0;
    p.m_Encoder.m_bMuxConfigPresent = 0;
    p.m_Encoder.m_aucStreamMuxConfig[0] = 0xAB;
    p.m_Encoder.m_ulStreamMuxConfig = 12;
    p.m_Encoder.m_aucConfig2[3] = 0xCD;
    p.m_Encoder.m_ulConfig2 = 13;
    p.m_Encoder.m_bIsPositiveSeq = 1;
    p.m_Decoder.m_strCodecName = "PCMA";
    p.m_Decoder.m_uiPt = 8;
    p.m_Decoder.m_uiSampleRate = 8;
    p.m_Trans.m_bSrtp = 2;  // any non-zero word asks for SRTP
    p.m_Trans.m_LocalAddr.m_strIp = "10.0.0.2";
    p.m_Trans.m_LocalAddr.m_uiAddrExt = 21;
    p.m_Trans.m_LocalAddr.m_usRtpPort = 10000;
    p.m_Trans.m_RemoteAddr.m_strIp = "10.0.0.3";
    p.m_Trans.m_RemoteAddr.m_uiAddrExt = 22;
    p.m_Trans.m_RemoteAddr.m_usRtpPort = 10002;
    p.m_Trans.m_RemoteAddr.m_usRtcpPort = 10003;
    p.m_Trans.m_ExtAddr.m_strIp = "10.0.0.9";
    p.m_Trans.m_ExtAddr.m_uiAddrExt = 23;
    p.m_Trans.m_ExtAddr.m_usRtpPort = 10010;
    p.m_Trans.m_sQos = 184;
    p.m_Trans.m_uiTransParam2 = 0x18000000;
    p.m_Volume.m_uiVolumeMask = 0x80003003;
    p.m_Volume.m_usMicVolume = 70;
    p.m_Volume.m_usSpkVolume = 80;
    p.m_Volume.m_usInGain = 20;
    p.m_Volume.m_usOutGain = 30;
    p.m_Volume.m_uiMuteOption = 0x10000;
    p.m_hPreOpenMma = &preOpen;
    p.m_hPreOpenMmaAlt = &preOpenAlt;
    p.m_pfnCallback = DummyAudioCallback;
    p.m_pUserData = &userData;
    p.m_uiCallId = 4242;
    p.m_uiNetAteSwitch = 1;
    p.m_ucRedundancyPT = 120;
    p.m_uiRedundantLevel = 2;
    p.m_uiTunnelA = 1;
    p.m_uiTunnelB = 0;
    p.m_iMaxCodecBitrate = 64000;
    p.m_iMinCodecBitrate = -1;
    p.m_iMaxIPBitrate = 80000;
    p.m_iMaxFramerate = 50;
    p.m_iMinFramerate = 25;
    p.m_iRedDepth = 2;
    p.m_iMaxRedDepth = 3;
    p.m_iEnableThreshold = 10;
    p.m_iLongSolvePercent = 40;
    p.m_uiRtpTimeStampFormat = 0;
    p.m_uiKeepAlivePeriod = 15;
    p.m_uiSsrcSendStart = 0x1000;
    p.m_uiSsrcSendEnd = 0x10FF;

    tagMMAOPENPARAMS record;
    InitMMAOpenParamsRecord(&record);
    p.Copy(&record, &p);
    const std::vector<std::string> expected = {
        "stDevice.ulDeviceMask=2147487747",
        "stDevice.uiInDeviceId=2",
        "stDevice.szPlayFile=hold.wav",
        "stDevice.ulInReserved=5",
        "stDevice.uiOutDeviceId=6",
        "stDevice.szRecordFile=rec.wav",
        "stDevice.ulOutReserved=7",
        "stDevice.ulClockRate=0",
        "stDevice.uiOption=69773",
        "stEncoder.acCodecName=opus",
        "stEncoder.uiPayloadType=111",
        "stEncoder.bVad=0",
        "stEncoder.uiSampleRate=48",
        "stEncoder.uiBandWidth=32",
        "stEncoder.uiPacketTime=40",
        "stEncoder.ui2833Pt=101",
        "stEncoder.uiCodecParam=9",
        "stEncoder.enBrMode=2",
        "stEncoder.bFormatType=0",
        "stEncoder.bMuxConfigPresent=0",
        "stEncoder.aucStreamMuxConfig=171,0,0,0",
        "stEncoder.ulStreamMuxConfig=12",
        "stEncoder.aucConfig2=0,0,0,205",
        "stEncoder.ulConfig2=13",
        "stEncoder.bIsPositiveSeq=1",
        "stDecoder.acCodecName=PCMA",
        "stDecoder.uiPayloadType=8",
        "stDecoder.uiSampleRate=8",
        "stDecoder.uiPacketTime=20",
        "stTrans.bSrtp=1",
        "stTrans.acLocalIp=10.0.0.2",
        "stTrans.ulLocalAddrExt=21",
        "stTrans.usLocalPort=10000",
        "stTrans.acRemoteIp=10.0.0.3",
        "stTrans.ulRemoteAddrExt=22",
        "stTrans.usRemotePort=10002",
        "stTrans.usRemoteRtcpPort=10003",
        "stTrans.acExtIp=10.0.0.9",
        "stTrans.ulExtAddrExt=23",
        "stTrans.usExtPort=10010",
        "stTrans.iQos=184",
        "stTrans.uiTransParam2=402653184",
        "stVolume.ulVolumeMask=2147495939",
        "stVolume.uiMicVolume=70",
        "stVolume.uiSpkVolume=80",
        "stVolume.uiMicGain=20",
        "stVolume.uiSpkGain=30",
        "stVolume.ulMuteOption=65536",
        "hPreOpenMma=" + Hex(&preOpen),
        "hPreOpenMmaAlt=" + Hex(&preOpenAlt),
        "uiReserved=255",
        "uiCallId=4242",
        "uiNetAteSwitch=1",
        "ucRedundancyPT=120",
        "uiRedundantLevel=2",
        "uiTunnelA=1",
        "uiTunnelB=0",
        "iMaxCodecBitrate=64000",
        "iMinCodecBitrate=-1",
        "iMaxIPBitrate=80000",
        "iMaxFramerate=50",
        "iMinFramerate=25",
        "iRedDepth=2",
        "iMaxRedDepth=3",
        "iEnableThreshold=10",
        "iLongSolvePercent=40",
        "uiRtpTimeStampFormat=0",
        "uiKeepAlivePeriod=15",
        "pfnCallback=" + Hex(reinterpret_cast<const void *>(&DummyAudioCallback)),
        "pUserData=" + Hex(&userData),
        "uiSsrcSendStart=4096",
        "uiSsrcSendEnd=4351",
    };
    EXPECT_TRUE(HasLines(Describe(ReadAudioOpenParams, &record), expected));
}

// The classes that nothing fills are built with every member 0.
TEST(AudioParams, UnusedClassesStartAtZero)
{
    DirtyConstructed<CMediaAudioDevices> devices;
    DirtyConstructed<CMediaAudioCodecs> codecs;
    EXPECT_EQ(devices->m_usValue + devices->m_uiValue1 + devices->m_uiValue2 + devices->m_uiValue3,
              0u);
    EXPECT_EQ(codecs->m_usValue + codecs->m_uiValue1 + codecs->m_uiValue2 + codecs->m_uiValue3, 0u);
}

}  // namespace
