// Audio control's direct calls against the probe services: every wrapper reaches its function on
// the caller's thread with the arguments and records it was given and returns the result as it
// came (or mapped), and without the library each gives its missing-function result; the device
// and codec lists, file play names, equalisers and the bounds added to the direct calls.
#include <cinttypes>
#include <future>

#include "MediaAecParams.h"
#include "MediaAudioCaps.h"
#include "MediaAudioEqConfig.h"
#include "MediaMutiCastInfo.h"
#include "MediaSharedParams.h"
#include "audio_ctl_fixture.h"

namespace {

using audioctl::A;
using audioctl::Arg;
using audioctl::AudioCtlTest;
using audioctl::Bytes;
using audioctl::kAny;
using audioctl::kHandle;
using audioctl::Pattern;
using mediatest::kErr;
using svcprobe::CallRecord;

// What the probe answers in the wrapper table: a failure, so that failure lines show.
constexpr int kFail = 7;

std::vector<uint8_t> Text(const char *text)
{
    return std::vector<uint8_t>(text, text + strlen(text) + 1);
}

// The values the wrappers are given, and the records they must become.
struct Inputs {
    Inputs()
    {
        source.m_uiAddrType = 2;
        source.m_strIpAddr = "239.255.255.2509";  // 16 characters: the 16th is cut
        source.m_usRtpPort = 5004;
        source.m_usRtcpPort = 5005;
        memset(&sourceRec, 0, sizeof(sourceRec));
        memcpy(sourceRec.acRemoteIp, "239.255.255.250", 15);
        sourceRec.usRemotePort = 5004;

        codec.m_strCodecName = "G722-sixteen-chars";
        codec.m_uiPayloadType = 9;
        codec.m_usPacketTime = 20;
        codec.m_usClockRate = 16000;
        memset(&codecRec, 0, sizeof(codecRec));
        memcpy(codecRec.acCodecName, "G722-sixteen-ch", 15);
        codecRec.uiPayloadType = 9;
        codecRec.uiPacketTime = 20;
        codecRec.uiSampleRate = 16000;

        for (CMediaPlayFileParams *p : {&play0, &play1}) {
            p->m_uiReserved1 = 11;
            p->m_uiPlayParam = 16000;
            p->m_iLoop = -1;
            p->m_uiFormat = 1;
            p->m_uiPlayMode = 1;
            p->m_fVolume = 0.75f;
            p->m_uiReserved2 = 12;
            p->m_strFileName = "/tmp/tone.wav";
            p->m_strCodecName = "G722";
            p->m_uiPlayHandle = 41;
        }
        play1.m_uiFileType = 1;
        memset(&confRec, 0, sizeof(confRec));
        confRec.uiReserved1 = 11;
        confRec.uiPlayParam = 16000;
        confRec.iLoop = -1;
        confRec.uiFormat = 1;
        confRec.uiPlayMode = 1;
        confRec.fVolume = 0.75f;
        confRec.uiReserved2 = 12;
        play0Rec = confRec;
        strcpy(play0Rec.acFileName, "/tmp/tone.wav");
        play1Rec = play0Rec;
        strcpy(play1Rec.acCodecName, "G722");

        eqUp.m_uiDirection = 1;
        eqUp.m_uiSecondWord = 0xA5;
        eqUp.m_astRate[2].iValue3 = -9;
        eqUp.m_astRate[1].astBand[9].sBandHalf2 = -300;
        eqDown = eqUp;
        eqDown.m_uiDirection = 2;
        memset(&eqRec, 0, sizeof(eqRec));
        eqRec.uiSecondWord = 0xA5;
        eqRec.stRate48k.iValue3 = -9;
        eqRec.stRate16k.asBandHalf2[9] = -300;
        eqGetUp.m_uiDirection = 1;
        eqGetDown.m_uiDirection = 2;

        aec.m_ucCngMode = 1;
        aec.m_ucPureDelay = 2;
        aec.m_usNearAllPassEnergy = 0x0304;
        aec.m_ucNearCleanSupEnergy = 5;
        aec.m_ucMode = 6;
        aec.m_ucSampleRate = 7;
        memset(&aecRec, 0, sizeof(aecRec));  // its padding byte too: the record is compared whole
        aecRec.ucCngMode = 1;
        aecRec.ucPureDelay = 2;
        aecRec.usNearAllPassEnergy = 0x0304;
        aecRec.ucNearCleanSupEnergy = 5;
        aecRec.ucMode = 6;
        aecRec.ucSampleRate = 7;
    }
    char text[8] = "tc";
    int number = 0;
    uint32_t count = 0, volume = 0, status = 0, mode = 0, route = 0, level = 0;
    float scale = 0;
    int mute = 0;
    char version[128] = {};
    char tcVersion[64] = {};
    CIpAddr source;
    tagMMATRANS sourceRec;
    CMutiCastInfo codec;
    tagMMAMUTICASTINFO codecRec;
    _SET_QOS_INFO qos = {1, 30, 3.5f, 5, 6, 70, 80};
    CMediaPlayFileParams play0, play1;
    tagMMAPLAYFILE play0Rec, play1Rec, confRec;
    CMediaEqConfig eqUp, eqDown, eqGetUp, eqGetDown;
    tagAUDIOEQCONFIG eqRec;
    CMeidaAecParams aec;
    tagMMAAECPARAMS aecRec;
    tagMedia_S_AUDIO_PKT_RED_NUM_PXT red = {3, 2};
    std::string addr;
    uint32_t port = 0;
    int routeOut = 0;
    CMediaAudioCodecCapsList codecs;
    CMediaAudioCodecCaps oneCodec;
    CMediaAudioDeviceCapsList devices;
};

// One wrapper: how it is called, the function it must reach with which arguments and records,
// and what it gives with the probe answering kFail and with the library not loaded.
struct Row {
    std::string method;
    std::string function;
    std::function<int()> call;
    std::vector<Arg> args;
    std::map<size_t, std::vector<uint8_t>> records;  // what pointer arguments point to
    int bound = kFail;
    int missing = 0;
    bool traced = false;
    std::vector<std::string> lines;  // each logged once when the probe fails
    std::function<void(const CallRecord &)> check;

    Row &Traced()
    {
        traced = true;
        return *this;
    }
    Row &Lines(std::vector<std::string> l)
    {
        lines = std::move(l);
        return *this;
    }
    Row &Record(size_t arg, std::vector<uint8_t> bytes)
    {
        records[arg] = std::move(bytes);
        return *this;
    }
    Row &Results(int b, int m)
    {
        bound = b;
        missing = m;
        return *this;
    }
};

Row R(std::string method, std::string function, std::function<int()> call, std::vector<Arg> args)
{
    Row r;
    r.method = std::move(method);
    r.function = std::move(function);
    r.call = std::move(call);
    r.args = std::move(args);
    return r;
}

std::vector<Row> Rows(Inputs &in)
{
    CAudio *a = svctest::Service()->GetAudioPtr();
    const uintptr_t func = reinterpret_cast<uintptr_t>(kHandle);
    char funcLine[64];
    snprintf(funcLine, sizeof(funcLine), "SetRecordFunc address = %" PRIxPTR, func);
    const char *none = nullptr;
    void *noPointer = nullptr;
    return {
        R("ConnectTC", "MMAConnectTC", [&in, a] { return a->ConnectTC(in.text, in.number); },
          {A(&in.text[0]), A(&in.number)}),
        R("DisConnectTC", "MMADisConnectTC", [=] { return a->DisConnectTC(); }, {}),
        R("SetEnableAudioEngine", "MMASetEnabeAudioEngine",
          [=] { return a->SetEnableAudioEngine(5); }, {}),
        R("OpenLog", "MMASetLog", [=] { return static_cast<int>(a->OpenLog(3, 2048)); },
          {A(3u), A(2048u)}),
        R("SetTrace", "MMATraceSample", [=] { return static_cast<int>(a->SetTrace(1, 9)); },
          {A(1u), A(9u)}),
        R("GetDeviceNum", "MMAGetNumDevices",
          [&in, a] { return a->GetDeviceNum(0x1000, in.count); }, {A(0x1000u), A(&in.count)}),
        R("PxtInitSubTunnel", "MMAPxtInitSubTunnel", [=] { return a->PxtInitSubTunnel(); }, {}),
        R("PxtUninitSubTunnel", "MMAPxtUninitSubTunnel", [=] { return a->PxtUninitSubTunnel(); },
          {}),
        R("PxtBindSubTunnel", "MMAPxtBindSubTunnel", [=] { return a->PxtBindSubTunnel(3); },
          {A(3u)}),
        R("StopRecord", "MMARecordFileEx", [=] { return a->StopRecord(uint16_t{0xBEEF}); },
          {A(uint16_t{0xBEEF}), A(none), A(none), A(0u), A(int32_t{0}), A(noPointer),
           A(noPointer)}),
        R("StartRecord", "MMARecordFileEx",
          [&in, a] {
              return a->StartRecord(0x1234, in.play0.m_strFileName.c_str(), "G722", 16000, -3);
          },
          {A(uint16_t{0x1234}), kAny, kAny, A(16000u), A(int32_t{-3}), A(noPointer), A(noPointer)})
            .Record(1, Text("/tmp/tone.wav"))
            .Record(2, Text("G722"))
            .Lines({"MMARecordFileEx error "}),
        R("GetSpeakerVolume", "MMAGetSpeakerVolume",
          [&in, a] { return a->GetSpeakerVolume(2, &in.volume); }, {A(2u), A(&in.volume)}),
        R("SetSpeakerVolume", "MMASetSpeakerVolume", [=] { return a->SetSpeakerVolume(1, 150); },
          {A(1u), A(150u)}),
        R("GetMicroPhoneVolume", "MMAGetMicrophoneVolume",
          [&in, a] { return a->GetMicroPhoneVolume(3, &in.volume); }, {A(3u), A(&in.volume)}),
        R("SetMicroPhoneVolume", "MMASetMicrophoneVolume",
          [=] { return a->SetMicroPhoneVolume(4, 77); }, {A(4u), A(77u)}),
        R("SetDeviceVolumeScale", "MMASetDeviceVolumeScale",
          [=] { return a->SetDeviceVolumeScale(2, 0.1f); }, {A(2u), A(0.1f)}),
        R("GetDeviceVolumeScale", "MMAGetDeviceVolumeScale",
          [&in, a] { return a->GetDeviceVolumeScale(1, &in.scale); }, {A(1u), A(&in.scale)}),
        R("SetTouseRedPtSwitch", "MMASetTouseRedPtValueSwitch",
          [=] { return a->SetTouseRedPtSwitch(21); }, {A(21u)}),
        R("EnableUpDownSpeed", "MMAEnableUpDownSpeed", [=] { return a->EnableUpDownSpeed(22); },
          {A(22u)}),
        R("SetNetworkType", "MMASetNetworkType", [=] { return a->SetNetworkType(23); }, {A(23u)}),
        R("SetNetAte", "MMASetNetAte", [=] { return a->SetNetAte(2); }, {A(2u)}),
        R("GetDeviceStautus", "MMAGetDeviveStatus",
          [&in, a] { return a->GetDeviceStautus(in.status); }, {A(&in.status)}),
        R("SetAudioPlayDelay", "MMASetAudioPlayDelay", [=] { return a->SetAudioPlayDelay(-40); },
          {A(int32_t{-40})}),
        R("GetAudioMode", "MMAGetAudioMode", [&in, a] { return a->GetAudioMode(in.mode); },
          {A(&in.mode)}),
        R("SetSpkDevMute", "MMASetSpkDevMute", [=] { return a->SetSpkDevMute(11); },
          {A(int32_t{11})}),
        R("SetMicDevMute", "MMASetMicDevMute", [=] { return a->SetMicDevMute(12); },
          {A(int32_t{12})}),
        R("SetWaveoutMute", "MMASetWaveoutMute", [=] { return a->SetWaveoutMute(13); },
          {A(int32_t{13})}),
        R("GetMicDevMute", "MMAGetMicDevMute", [&in, a] { return a->GetMicDevMute(&in.mute); },
          {A(&in.mute)}),
        R("GetSpkDevMute", "MMAGetSpkDevMute", [&in, a] { return a->GetSpkDevMute(&in.mute); },
          {A(&in.mute)}),
        R("GetWaveoutMute", "MMAGetWaveoutMute", [&in, a] { return a->GetWaveoutMute(&in.mute); },
          {A(&in.mute)}),
        R("GetVersion", "MMAGetVersion",
          [&in, a] { return a->GetVersion(in.version, 128, in.tcVersion, 64); },
          {A(&in.version[0]), A(128u), A(&in.tcVersion[0]), A(64u)}),
        R("GetTCLog", "MMAGetTCLog", [=] { return a->GetTCLog(); }, {}),
        R("CloseMutiCast", "MMACloseMutiCast", [=] { return a->CloseMutiCast(); }, {}),
        R("CreateRTPIndex", "MMAGetIndex", [=] { return a->CreateRTPIndex(1, 2, 3, 4); }, {}),
        R("SetRtpBandWidthLimitMode", "MMASetRtpBwLimitMode",
          [=] { return a->SetRtpBandWidthLimitMode(static_cast<_MEDIA_BWLIMITMODE_E>(-2)); },
          {A(0xFFFFFFFEu)}),
        R("SetLinkType", "MMASetLinkType", [=] { return a->SetLinkType(6); }, {A(6u)})
            .Lines({"SetLinkType LinkType = 6"}),
        R("SetAudioAnr", "MMASetAnr", [=] { return a->SetAudioAnr(0xABCD, 0xFFFF, 7); },
          {A(0xABCDu), A(uint16_t{0xFFFF}), A(uint16_t{7})})
            .Lines({"SetAudioAnr(abcd, 65535, 7)"}),
        R("SetH460Type", "MMASetH460Type", [=] { return a->SetH460Type(0xFE); }, {A(uint8_t{0xFE})})
            .Lines({"SetH460Type(254)"}),
        R("SetMultiplexMode", "MMASetMultiplexMode", [=] { return a->SetMultiplexMode(9); },
          {A(9u)})
            .Lines({"SetMultiplexMode(9)"}),
        R("RemoveMutiCast", "MMARemoveMutiCast", [&in, a] { return a->RemoveMutiCast(in.source); },
          {kAny})
            .Record(0, Bytes(in.sourceRec)),
        R("AddMutiCast", "MMAAddMutiCast", [&in, a] { return a->AddMutiCast(in.source); }, {kAny})
            .Record(0, Bytes(in.sourceRec)),
        R("SelectMutiCast", "MMASelectMutiCast",
          [&in, a] { return a->SelectMutiCast(in.source, 5); }, {kAny, A(5u)})
            .Record(0, Bytes(in.sourceRec)),
        R("SetMutiCastTimeout", "MMASetMutiCastTimeout",
          [&in, a] { return a->SetMutiCastTimeout(&in.source, 30); }, {kAny, A(30u)})
            .Record(0, Bytes(in.sourceRec)),
        R("SetMutiCastTimeout every source", "MMASetMutiCastTimeout",
          [=] { return a->SetMutiCastTimeout(nullptr, 31); },
          {A(static_cast<tagMMATRANS *>(nullptr)), A(31u)}),
        R("SetMutiCastCodec", "MMASetMutiCastCodec",
          [&in, a] { return a->SetMutiCastCodec(in.codec); }, {kAny})
            .Record(0, Bytes(in.codecRec)),
        R("OpenMutiCast", "MMAOpenMutiCast", [&in, a] { return a->OpenMutiCast(in.codec); }, {kAny})
            .Record(0, Bytes(in.codecRec))
            .Results(-1, 0)
            .Lines({"MMAOpenMutiCast fail"}),
        R("GetSpeakOutputLevel", "MMAGetSpeakerOutLevel",
          [&in, a] { return a->GetSpeakOutputLevel(9, &in.level); }, {A(&in.level)})
            .Traced()
            .Lines({"GetSpeakOutputLevel failed"}),
        R("GetMicroInputLevel", "MMAGetMicInputLevel",
          [&in, a] { return a->GetMicroInputLevel(9, &in.level); }, {A(&in.level)})
            .Traced()
            .Lines({"GetMicroInputLevel iIdx = 9", "GetMicroInputLevel failed"}),
        R("SetKwtOrPxtTunnel", "MMAInitTunnel", [=] { return a->SetKwtOrPxtTunnel(2); }, {})
            .Traced()
            .Lines({"set InitTunnel failed"}),
        R("SetRedLevel", "MMASetRedunLevel", [=] { return a->SetRedLevel(2); }, {A(2u)})
            .Traced()
            .Lines({"SetRedLevel level = 2", "SetRedLevel failed"}),
        R("SetNetInfoInterval", "MMASetNetInterval", [=] { return a->SetNetInfoInterval(15); },
          {A(15u)})
            .Traced()
            .Lines({"SetNetInfoInterval 15", "SetNetInfoInterval failed"}),
        R("SetAudioCloseWait", "MMASetCloseWait", [=] { return a->SetAudioCloseWait(250); },
          {A(250u)})
            .Traced()
            .Lines({"SetAudioCloseWait failed, errcode: 7"}),
        R("SetNetQosInfo", "MMASetQosInfo", [&in, a] { return a->SetNetQosInfo(&in.qos); },
          {A(&in.qos)})
            .Record(0, Bytes(in.qos))
            .Traced()
            .Lines({"SetNetQosInfo failed"}),
        R("SetRecordFunc", "MMASetRecordCallBack", [=] { return a->SetRecordFunc(func); },
          {A(func)})
            .Traced()
            .Lines({funcLine, "SetRecordFunc failed"}),
        R("SetRoute", "MMASetRouting", [=] { return a->SetRoute(-2); }, {A(0xFFFFFFFEu)})
            .Traced()
            .Lines({"CAudio::SetRoute, route: -2", "MMASetRouting failed, errcode: 7"}),
        R("SetEnableAudioRoute", "MMASetEnableAudioRoute",
          [=] { return a->SetEnableAudioRoute(1); }, {A(1u)})
            .Traced()
            .Lines({"CAudio::SetEnableAudioRoute, enable: 1",
                    "MMASetEnableAudioRoute failed, errcode: 7"}),
        R("GetInputRoute", "MMAGetInputRoute", [&in, a] { return a->GetInputRoute(in.route); },
          {A(&in.route)})
            .Traced(),
        R("GetOutputRoute", "MMAGetOutputRoute", [&in, a] { return a->GetOutputRoute(in.route); },
          {A(&in.route)})
            .Traced(),
        R("PauseFileConf", "MMAPausePlayFileConf", [=] { return a->PauseFileConf(4); }, {A(4u)})
            .Traced(),
        R("StopPlayFileConf", "MMAStopPlayFileConf", [=] { return a->StopPlayFileConf(); }, {})
            .Traced(),
        R("SetEnableAutoTest", "MMAEnableAutoTest", [=] { return a->SetEnableAutoTest(24); },
          {A(24u)})
            .Traced(),
        R("SetOpenSLESMode", "MMASetOpenSLESMode", [=] { return a->SetOpenSLESMode(3); }, {A(3u)})
            .Traced(),
        R("SetDotdataCollectDuration", "MMASetDotdataCollectDuration",
          [=] { return a->SetDotdataCollectDuration(60); }, {A(60u)})
            .Traced()
            .Lines({"SetDotdataCollectDuration failed, errcode: 7"}),
        R("SetAudioSendECPkt", "MMASetEnableECPkt", [=] { return a->SetAudioSendECPkt(25); },
          {A(25u)})
            .Traced(),
        R("SetSendEmptyAudioPktEnable", "MMASetSendEmptyAudioPktEnable",
          [=] { return a->SetSendEmptyAudioPktEnable(26); }, {A(26u)})
            .Traced(),
        R("SetAudioEnableChipEncrypt", "MMAEnableChipEncrypt",
          [=] { return a->SetAudioEnableChipEncrypt(27); }, {A(27u)})
            .Traced(),
        R("StartPlayFile", "MMAPlayFile", [&in, a] { return a->StartPlayFile(in.play0); },
          {A(&in.play0.m_uiPlayHandle), kAny})
            .Record(1, Bytes(in.play0Rec)),
        R("StartPlayFile of a codec file", "MMAPlayFileEx",
          [&in, a] { return a->StartPlayFile(in.play1); }, {A(&in.play1.m_uiPlayHandle), kAny})
            .Record(1, Bytes(in.play1Rec)),
        R("StopPlayFile", "MMAPlayFile", [&in, a] { return a->StopPlayFile(in.play0); },
          {A(&in.play0.m_uiPlayHandle), A(static_cast<tagMMAPLAYFILE *>(nullptr))})
            .Record(0, Bytes(41u))
            .Results(kFail, 1),
        R("StopPlayFile of a codec file", "MMAPlayFileEx",
          [&in, a] { return a->StopPlayFile(in.play1); },
          {A(&in.play1.m_uiPlayHandle), A(static_cast<tagMMAPLAYFILE *>(nullptr))})
            .Results(kFail, 1),
        R("PlayFileConf", "MMAPlayFileConf", [&in, a] { return a->PlayFileConf(in.play1); }, {kAny})
            .Record(0, Bytes(in.confRec))
            .Traced(),
        R("GetIPAddr", "MMAGetIPAddr", [&in, a] { return a->GetIPAddr(in.addr, in.port); },
          {kAny, kAny})
            .Results(-1, 0)
            .Lines({"MMAGetIPAddr fail"}),
        R("GetRoute", "MMAGetRouting", [&in, a] { return a->GetRoute(&in.routeOut); }, {kAny})
            .Traced()
            .Lines({"CAudio::GetRoute, route value: 0"}),
        R("SetEQParams up", "MMASetUpEqParams", [&in, a] { return a->SetEQParams(in.eqUp); },
          {kAny})
            .Record(0, Bytes(in.eqRec))
            .Results(kFail, 1)
            .Traced(),
        R("SetEQParams down", "MMASetDownEqParams", [&in, a] { return a->SetEQParams(in.eqDown); },
          {kAny})
            .Record(0, Bytes(in.eqRec))
            .Results(kFail, 1)
            .Traced(),
        R("GetEQParams up", "MMAGetUpEqParams", [&in, a] { return a->GetEQParams(in.eqGetUp); },
          {kAny})
            .Results(kFail, 1)
            .Traced(),
        R("GetEQParams down", "MMAGetDownEqParams",
          [&in, a] { return a->GetEQParams(in.eqGetDown); }, {kAny})
            .Results(kFail, 1)
            .Traced(),
        R("SetAECParams", "MMASetAecParams", [&in, a] { return a->SetAECParams(in.aec); }, {kAny})
            .Record(0, Bytes(in.aecRec))
            .Traced(),
        R("SetAudioPktRedNumInPxt", "MMASetAudioPktRedNumInPxt",
          [&in, a] { return a->SetAudioPktRedNumInPxt(&in.red); }, {kAny})
            .Record(0, Bytes(in.red))
            .Traced(),
        R("GetCodecsCaps", "MMAGetNumCodecs", [&in, a] { return a->GetCodecsCaps(in.codecs); },
          {kAny}),
        R("GetCodecCaps", "MMAGetNumCodecs", [&in, a] { return a->GetCodecCaps(8, in.oneCodec); },
          {kAny})
            .Results(-1, -1)
            .Lines({"MMAGetNumCodecs failed"}),
        R("GetDeviceCapsByType", "MMAGetNumDevices",
          [&in, a] { return a->GetDeviceCapsByType(1, in.devices); }, {A(1u), kAny})
            .Lines({"GetNumDevices failed:7"}),
    };
}

using AudioDirectTest = ctltest::FreshJournal<AudioCtlTest>;

TEST_F(AudioDirectTest, EachWrapperReachesItsFunctionOrGivesItsMissingResult)
{
    Inputs in;
    std::vector<Row> rows = Rows(in);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.method);
        svcprobe::Reset();
        svcprobe::SetResult(r.function, kFail);
        for (const auto &rec : r.records) {
            svcprobe::CopyRecord(r.function, rec.first, rec.second.size());
        }
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), r.bound);
        std::vector<CallRecord> calls = svcprobe::Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, r.function);
        EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
        ASSERT_EQ(calls[0].args.size(), r.args.size());
        for (size_t i = 0; i < r.args.size(); ++i) {
            if (r.args[i].has_value()) {
                EXPECT_EQ(calls[0].args[i], *r.args[i]) << "argument " << i;
            }
        }
        for (const auto &rec : r.records) {
            EXPECT_EQ(calls[0].copies.at(rec.first), rec.second) << "record of " << rec.first;
        }
        EXPECT_EQ(ctltest::EnteredOnce(log, r.method.substr(0, r.method.find(' '))), r.traced);
        for (const std::string &line : r.lines) {
            EXPECT_EQ(log.With(line).size(), 1u) << line << log.Dump();
        }
    }
    // StartRecord hands the service copies of its texts, not the caller's.
    svcprobe::Reset();
    const char *file = in.play0.m_strFileName.c_str();
    ASSERT_EQ(Audio()->StartRecord(1, file, "G722", 8000, 0), 0);
    EXPECT_NE(svcprobe::CallsOf("MMARecordFileEx").at(0).Arg<const char *>(1), file);

    ASSERT_EQ(MediaunLoadAudio(), 0);
    svcprobe::Reset();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.method);
        mediatest::LogCapture log;
        EXPECT_EQ(r.call(), r.missing);
        EXPECT_TRUE(log.Once("function: [" + r.function + "] not found", kErr));
    }
    EXPECT_TRUE(svcprobe::Calls().empty());
}

// Without the library the reads give what was prepared: the route -1, an empty address and
// port 0, an equaliser of zeros.
TEST_F(AudioDirectTest, UnboundReadsGiveThePreparedValues)
{
    ASSERT_EQ(MediaunLoadAudio(), 0);
    int route = 5;
    EXPECT_EQ(Audio()->GetRoute(&route), 0);
    EXPECT_EQ(route, -1);
    std::string addr = "stale";
    uint32_t port = 9;
    EXPECT_EQ(Audio()->GetIPAddr(addr, port), 0);
    EXPECT_EQ(addr, "");
    EXPECT_EQ(port, 0u);
    CMediaEqConfig eq;
    eq.m_uiDirection = 2;
    eq.m_uiSecondWord = 4;
    EXPECT_EQ(Audio()->GetEQParams(eq), 1);
    EXPECT_EQ(eq.m_uiDirection, 2u);
    EXPECT_EQ(eq.m_uiSecondWord, 0u);
}

// A failed read keeps what the caller had; the address comes back when the service has one.
TEST_F(AudioDirectTest, ReadsTakeTheServicesValuesOnlyOnSuccess)
{
    int route = 5;
    svcprobe::SetOutput("MMAGetRouting", 0, 0, Bytes(3u));
    svcprobe::SetResult("MMAGetRouting", 1);
    EXPECT_EQ(Audio()->GetRoute(&route), 1);
    EXPECT_EQ(route, 5);
    svcprobe::SetResult("MMAGetRouting", 0);
    EXPECT_EQ(Audio()->GetRoute(&route), 0);
    EXPECT_EQ(route, 3);
    EXPECT_EQ(Audio()->GetRoute(nullptr), -1);

    std::string addr = "stale";
    uint32_t port = 9;
    svcprobe::SetOutput("MMAGetIPAddr", 0, 0, Text("10.1.2.3"));
    svcprobe::SetOutput("MMAGetIPAddr", 1, 0, Bytes(uint16_t{6000}));
    svcprobe::SetResult("MMAGetIPAddr", 10);  // what the service answers: no address
    EXPECT_EQ(Audio()->GetIPAddr(addr, port), -1);
    EXPECT_EQ(addr, "stale");
    EXPECT_EQ(port, 9u);
    svcprobe::SetResult("MMAGetIPAddr", 0);
    EXPECT_EQ(Audio()->GetIPAddr(addr, port), 0);
    EXPECT_EQ(addr, "10.1.2.3");
    EXPECT_EQ(port, 6000u);
    // Sixteen characters without a terminator fill the buffer and no more is read.
    svcprobe::SetOutput("MMAGetIPAddr", 0, 0, std::vector<uint8_t>(16, '7'));
    EXPECT_EQ(Audio()->GetIPAddr(addr, port), 0);
    EXPECT_EQ(addr, std::string(16, '7'));
}

// A capture query that fails does not fail the list: it holds the playback devices the
// service named; a device that fails is skipped and not counted.
TEST_F(AudioDirectTest, DeviceListsKeepWhatTheServiceGave)
{
    CMediaAudioDeviceCapsList list;
    tagMMADEVICECAPS stale;
    memset(&stale, 0, sizeof(stale));
    list.AddDeviceCaps(1, stale);
    list.m_uiInputNum = 4;
    svcprobe::SetResults("MMAGetNumDevices", {4, 0});
    svcprobe::SetOutput("MMAGetNumDevices", 1, 0, Bytes(3u));
    svcprobe::SetResults("MMAGetDeviceCaps", {0, 1, 0});
    svcprobe::SetOutput("MMAGetDeviceCaps", 2, 0, Text("speaker"));
    mediatest::LogCapture log;
    EXPECT_EQ(Audio()->GetDeviceCaps(list), 0);
    EXPECT_TRUE(list.m_vecInput.empty());
    EXPECT_EQ(list.m_uiInputNum, 0u);
    ASSERT_EQ(list.m_vecOutput.size(), 2u);
    EXPECT_EQ(list.m_uiOutputNum, 2u);
    for (const auto &d : list.m_vecOutput) {
        EXPECT_EQ(d->m_strDeviceName, "speaker");
        EXPECT_EQ(d->m_uiDeviceIndex, 0u);
    }
    std::vector<CallRecord> caps = svcprobe::CallsOf("MMAGetDeviceCaps");
    ASSERT_EQ(caps.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(caps[i].Arg<uint32_t>(0), 0x1000u);
        EXPECT_EQ(caps[i].Arg<uint32_t>(1), i);
    }
    EXPECT_TRUE(log.Once("GetNumDevices failed:4", kErr));
    EXPECT_TRUE(log.Once("GetDeviceCapsById input device failed:4", kErr));
    EXPECT_TRUE(log.Once("Get audio device caps failed", kErr));

    // A failing playback query is the list's result.
    svcprobe::SetResults("MMAGetNumDevices", {0, 6});
    EXPECT_EQ(Audio()->GetDeviceCaps(list), 6);
    EXPECT_TRUE(log.Once("GetDeviceCapsById output device failed:6", kErr));
    EXPECT_EQ(list.m_vecInput.size(), 3u);  // the capture side still counts its three
    EXPECT_TRUE(list.m_vecOutput.empty());
}

// MMAGetCodecCaps fills its record with codec i: payload type pts[i], name "codec<i>"; the
// calls answer `results` in turn, and a failing call writes nothing.
void ServeCodecs(const std::vector<uint32_t> &pts, const std::vector<int64_t> &results)
{
    svcprobe::SetOutput("MMAGetNumCodecs", 0, 0, Bytes(static_cast<uint32_t>(pts.size())));
    svcprobe::SetResults("MMAGetCodecCaps", results);
    svcprobe::OnCall("MMAGetCodecCaps", [pts, results] {
        CallRecord c = svcprobe::CallsOf("MMAGetCodecCaps").back();
        uint32_t i = c.Arg<uint32_t>(0);
        auto *rec = c.Arg<tagMMACODECCAPS *>(1);
        if (i >= pts.size() || results.at(i) != 0) {
            return;
        }
        snprintf(rec->acCodecName, sizeof(rec->acCodecName), "codec%u", i);
        rec->uiPayloadType = pts[i];
        rec->uiPacketTime = 20 + i;
    });
}

std::vector<std::string> Names(const CMediaAudioCodecCapsList &list)
{
    std::vector<std::string> names;
    for (const auto &c : list.m_vecCodec) {
        names.push_back(c->m_strCodecName);
    }
    return names;
}

// Every index gives an entry: a failed one repeats what the index before left; only the last
// index's result is returned.
TEST_F(AudioDirectTest, CodecListHasAnEntryForEveryIndex)
{
    CMediaAudioCodecCapsList list;
    ServeCodecs({0, 8, 9}, {0, 5, 0});
    EXPECT_EQ(Audio()->GetCodecsCaps(list), 0);
    EXPECT_EQ(list.m_uiCodecNum, 3u);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"codec0", "codec0", "codec2"}));
    EXPECT_EQ(list.m_vecCodec[1]->m_uiPacketTime, 20u);

    svcprobe::Reset();
    ServeCodecs({0, 8, 9}, {0, 0, 5});
    EXPECT_EQ(Audio()->GetCodecsCaps(list), 5);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"codec0", "codec1", "codec1"}));

    // No codecs: an empty list and 0.
    svcprobe::Reset();
    ServeCodecs({}, {0});
    EXPECT_EQ(Audio()->GetCodecsCaps(list), 0);
    EXPECT_EQ(list.m_uiCodecNum, 0u);
    EXPECT_TRUE(list.m_vecCodec.empty());
    EXPECT_TRUE(svcprobe::CallsOf("MMAGetCodecCaps").empty());
}

TEST_F(AudioDirectTest, CodecCapsFindsTheCodecByPayloadType)
{
    CMediaAudioCodecCaps caps;
    ServeCodecs({0, 8, 9}, {0, 0, 0});
    EXPECT_EQ(Audio()->GetCodecCaps(9, caps), 0);
    EXPECT_EQ(caps.m_strCodecName, "codec2");
    EXPECT_EQ(caps.m_uiPacketTime, 22u);
    EXPECT_EQ(Audio()->GetCodecCaps(18, caps), -1);
    EXPECT_EQ(caps.m_strCodecName, "codec2");

    // A codec whose query fails is never found.
    svcprobe::Reset();
    ServeCodecs({0, 8, 9}, {0, 5, 0});
    mediatest::LogCapture log;
    EXPECT_EQ(Audio()->GetCodecCaps(8, caps), -1);
    EXPECT_TRUE(log.Once("MMAGetCodecCaps failed", kErr));
    EXPECT_EQ(svcprobe::CallsOf("MMAGetCodecCaps").size(), 3u);
}

// A codec query that answers at once and counts its calls: a walk of 65,535 codecs through
// the journal would take seconds.
std::atomic<uint32_t> g_codecQueries{0};
uint32_t CountCodecQuery(uint32_t, tagMMACODECCAPS *)
{
    ++g_codecQueries;
    return 0;
}

// A count the 16-bit codec index cannot reach ends after 65,535 codecs, with the list's count
// equal to its entries.
TEST_F(AudioDirectTest, CodecWalksEndAt65535)
{
    svcprobe::SetOutput("MMAGetNumCodecs", 0, 0, Bytes(70000u));
    pfnMMAGetCodecCaps = &CountCodecQuery;
    g_codecQueries = 0;
    mediatest::LogCapture log;
    CMediaAudioCodecCapsList list;
    EXPECT_EQ(Audio()->GetCodecsCaps(list), 0);
    EXPECT_EQ(list.m_uiCodecNum, 65535u);
    EXPECT_EQ(list.m_vecCodec.size(), 65535u);
    EXPECT_EQ(g_codecQueries.load(), 65535u);
    CMediaAudioCodecCaps caps;
    EXPECT_EQ(Audio()->GetCodecCaps(96, caps), -1);
    EXPECT_EQ(g_codecQueries.load(), 2u * 65535u);
    EXPECT_EQ(log.With("codec count 70000 above 65535").size(), 2u);
}

// Names that do not fit their fields, or are empty, are left out with a warning; the play
// still goes to the service.
TEST_F(AudioDirectTest, PlayFileNamesOutsideTheirFieldsAreLeftEmpty)
{
    const std::string k255(255, 'f');
    const std::string k31(31, 'c');
    struct Case {
        uint32_t type;
        std::string file, codec;
        const char *function;
        std::string fileField, codecField;
        std::vector<std::string> warnings;
    } const cases[] = {
        {0, "", "G722", "MMAPlayFile", "", "", {"file name:"}},
        {0, k255, "", "MMAPlayFile", k255, "", {}},
        {0, k255 + "f", "", "MMAPlayFile", "", "", {"file name:" + k255 + "f"}},
        {2, "/a.pcm", k31, "MMAPlayFileEx", "/a.pcm", k31, {}},
        {2, "/a.pcm", k31 + "c", "MMAPlayFileEx", "/a.pcm", "", {"Codec Name:" + k31 + "c"}},
        {2, "", "", "MMAPlayFileEx", "", "", {"file name:", "Codec Name:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.size());
        svcprobe::Reset();
        svcprobe::SetResult(c.function, 4);
        svcprobe::CopyRecord(c.function, 1, sizeof(tagMMAPLAYFILE));
        CMediaPlayFileParams params;
        params.m_uiFileType = c.type;
        params.m_strFileName = c.file;
        params.m_strCodecName = c.codec;
        mediatest::LogCapture log;
        EXPECT_EQ(Audio()->StartPlayFile(params), 4);
        std::vector<CallRecord> calls = svcprobe::CallsOf(c.function);
        ASSERT_EQ(calls.size(), 1u);
        tagMMAPLAYFILE rec = calls[0].Copy<tagMMAPLAYFILE>(1);
        EXPECT_EQ(std::string(rec.acFileName, strnlen(rec.acFileName, 256)), c.fileField);
        EXPECT_EQ(std::string(rec.acCodecName, strnlen(rec.acCodecName, 32)), c.codecField);
        size_t warned = 0;
        for (const mediatest::LogLine &l : log.Get()) {
            warned += l.level == mediatest::kWar;
        }
        EXPECT_EQ(warned, c.warnings.size()) << log.Dump();
        for (const std::string &w : c.warnings) {
            EXPECT_TRUE(log.Once(w, mediatest::kWar));
        }
    }
}

// A direction the equalisers do not have gives 1 without a call; a read copies the service's
// record into the values (direction kept), and a failed one leaves them zero.
TEST_F(AudioDirectTest, EqualiserDirectionsAndReads)
{
    CMediaEqConfig eq;
    eq.m_uiDirection = 3;
    eq.m_uiSecondWord = 8;
    eq.m_astRate[0].iValue1 = 9;
    eq.m_astRate[2].astBand[4].uiBandWord = 10;
    mediatest::LogCapture log;
    EXPECT_EQ(Audio()->SetEQParams(eq), 1);
    EXPECT_EQ(Audio()->GetEQParams(eq), 1);
    EXPECT_TRUE(svcprobe::Calls().empty());
    EXPECT_TRUE(log.With("not found").empty());
    CMediaEqConfig zero;
    zero.m_uiDirection = 3;
    EXPECT_EQ(Bytes(eq.m_astRate), Bytes(zero.m_astRate));
    EXPECT_EQ(eq.m_uiSecondWord, 0u);
    EXPECT_EQ(eq.m_uiDirection, 3u);

    const tagAUDIOEQCONFIG served = Pattern<tagAUDIOEQCONFIG>(1);
    svcprobe::SetOutput("MMAGetDownEqParams", 0, 0, Bytes(served));
    eq.m_uiDirection = 2;
    EXPECT_EQ(Audio()->GetEQParams(eq), 0);
    CMediaEqConfig want;
    want.copyConfig(&served);
    EXPECT_EQ(Bytes(eq.m_astRate), Bytes(want.m_astRate));
    EXPECT_EQ(eq.m_uiSecondWord, served.uiSecondWord);
    EXPECT_EQ(eq.m_uiDirection, 2u);
}

// A missing packet repeat record is refused before anything reaches the service.
TEST_F(AudioDirectTest, ANullPacketRepeatRecordIsRefused)
{
    mediatest::LogCapture log;
    EXPECT_EQ(Audio()->SetAudioPktRedNumInPxt(nullptr), -1);
    EXPECT_TRUE(log.Once("pstRedNum PTR is Null.", kErr));
    EXPECT_EQ(Audio()->StartRecord(1, nullptr, "G722", 8000, 0), -1);
    EXPECT_EQ(Audio()->StartRecord(1, "/tmp/r.wav", nullptr, 8000, 0), -1);
    EXPECT_TRUE(svcprobe::Calls().empty());
}

// The stored close wait lengthens Close's bound; a wait near the top of the range holds the
// bound there instead of wrapping it short.
TEST_F(AudioDirectTest, TheCloseWaitLengthensTheCloseBound)
{
    Audio()->m_uiCloseBoundMs = 100;
    EXPECT_EQ(Audio()->SetAudioCloseWait(150), 0);
    svcprobe::Hold("MMAClose");
    mediatest::LogCapture log;
    void *handle = kHandle;
    EXPECT_EQ(Audio()->Close(&handle, 3), -1);
    EXPECT_TRUE(log.Once("wait for close timeout (250 ms)", kErr));

    EXPECT_EQ(Audio()->SetAudioCloseWait(-1), 0);
    EXPECT_EQ(svcprobe::CallsOf("MMASetCloseWait").back().Arg<uint32_t>(0), 0xFFFFFFFFu);
    std::future<int> closed =
        std::async(std::launch::async, [&handle] { return Audio()->Close(&handle, 3); });
    // A wrapped bound would be 99 ms. (The audio thread is still held in the first close.)
    EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    svcprobe::Release("MMAClose");
    EXPECT_EQ(closed.get(), 0);
}

}  // namespace
