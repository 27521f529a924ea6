// The request objects of the media API: every member's value at construction (each object
// built where garbage lay), their virtual tables' slot order, and their destruction with
// filled lists and long texts (the heap holds as much after a round as before it).

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "MediaAecParams.h"
#include "MediaLogSwitch.h"
#include "MediaMutiCastInfo.h"
#include "MediaRequest.h"
#include "MediaRequestAudio.h"
#include "MediaRequestVideo.h"
#include "record_test_util.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's count of the bytes the program holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
// Without a sanitizer the C library's figures miss a block that a freed one of its size came
// back as (its per-thread cache counts as held): the program's blocks from operator new are
// counted instead. The C++ library's array and nothrow forms come through these.
namespace {
std::atomic<long> g_lNewBlocks{0};
}  // namespace

void *operator new(size_t uiSize)
{
    void *p = malloc(uiSize != 0 ? uiSize : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    g_lNewBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void operator delete(void *p) noexcept
{
    if (p != nullptr) {
        g_lNewBlocks.fetch_sub(1, std::memory_order_relaxed);
        free(p);
    }
}

void operator delete(void *p, size_t) noexcept
{
    operator delete(p);
}
#endif

namespace {

using recordtest::DirtyConstructed;

std::string Text(const char *name, const std::string &value)
{
    return std::string(name) + "=\"" + value + "\"";
}
std::string Text(const char *name, float value)
{
    return std::string(name) + "=" + std::to_string(value);
}
std::string Text(const char *name, const void *value)
{
    return std::string(name) + (value == nullptr ? "=null" : "=set");
}
template <typename T>
typename std::enable_if<std::is_integral<T>::value, std::string>::type Text(const char *name,
                                                                            T value)
{
    return std::string(name) + "=" + std::to_string(static_cast<long long>(value));
}
template <typename T>
std::string Zero(const char *name, const T &record)
{
    T zero;
    memset(&zero, 0, sizeof(zero));
    return std::string(name) + (memcmp(&zero, &record, sizeof(T)) == 0 ? "=zero" : "=not zero");
}

std::string Join(const std::vector<std::string> &parts)
{
    std::string all;
    for (const std::string &p : parts) {
        all += (all.empty() ? "" : " ") + p;
    }
    return all;
}

// The members of one class, named and valued, in declaration order.
struct ConstructionRow {
    const char *cls;
    std::string (*members)();
    const char *expected;
};

#define MEMBERS(Class, ...)                                 \
    []() -> std::string {                                   \
        DirtyConstructed<Class> o;                          \
        return Join(std::vector<std::string>{__VA_ARGS__}); \
    }
#define M(member) Text(#member, o->member)

const ConstructionRow kConstruction[] = {
    {"CMediaParserVolume",
     MEMBERS(CMediaParserVolume, M(m_iResult), M(m_uiDeviceIndex), M(m_uiGetVolume), M(m_uiVolume),
             M(m_uiReserved)),
     "m_iResult=0 m_uiDeviceIndex=0 m_uiGetVolume=0 m_uiVolume=0 m_uiReserved=0"},
    {"CGetAudioCaps",
     MEMBERS(CGetAudioCaps, M(m_iResult), M(m_uiInGain), M(m_uiOutGain), M(m_uiSessionId),
             M(m_DeviceCapsList.m_uiInputNum), M(m_DeviceCapsList.m_uiOutputNum),
             M(m_DeviceCapsList.m_vecInput.size()), M(m_DeviceCapsList.m_vecOutput.size()),
             M(m_CodecCapsList.m_uiCodecNum), M(m_CodecCapsList.m_vecCodec.size()),
             M(m_strVersion)),
     "m_iResult=0 m_uiInGain=10 m_uiOutGain=10 m_uiSessionId=0 m_DeviceCapsList.m_uiInputNum=0 "
     "m_DeviceCapsList.m_uiOutputNum=0 m_DeviceCapsList.m_vecInput.size()=0 "
     "m_DeviceCapsList.m_vecOutput.size()=0 m_CodecCapsList.m_uiCodecNum=0 "
     "m_CodecCapsList.m_vecCodec.size()=0 m_strVersion=\"\""},
    {"CSetAudioCaps",
     MEMBERS(CSetAudioCaps, M(m_iResult), M(m_iCaptureIndex), M(m_strInFileName),
             M(m_iPlaybackIndex), M(m_iOptionAnc), M(m_iOptionAec), M(m_iOptionAgc),
             M(m_iOptionAlt), M(m_uiSessionId), M(m_iInGain), M(m_iOutGain), M(m_iDvi), M(m_iDvo),
             M(m_uiDvMask), M(m_bVadFlag), M(m_bVadSet)),
     "m_iResult=0 m_iCaptureIndex=-1 m_strInFileName=\"\" m_iPlaybackIndex=-1 m_iOptionAnc=-1 "
     "m_iOptionAec=-1 m_iOptionAgc=-1 m_iOptionAlt=-1 m_uiSessionId=0 m_iInGain=-1 m_iOutGain=-1 "
     "m_iDvi=-1 m_iDvo=-1 m_uiDvMask=0 m_bVadFlag=1 m_bVadSet=0"},
    {"CGetVideoCaps",
     MEMBERS(CGetVideoCaps, M(m_iResult), M(m_uiSessionId), M(m_DeviceCapsList.m_uiCaptureNum),
             M(m_DeviceCapsList.m_vecCapture.size()), M(m_CodecCapsList.m_usCodecNum),
             M(m_CodecCapsList.m_vecCodec.size()), M(m_uiReserved1), M(m_uiReserved2)),
     "m_iResult=0 m_uiSessionId=0 m_DeviceCapsList.m_uiCaptureNum=0 "
     "m_DeviceCapsList.m_vecCapture.size()=0 m_CodecCapsList.m_usCodecNum=0 "
     "m_CodecCapsList.m_vecCodec.size()=0 m_uiReserved1=0 m_uiReserved2=0"},
    {"CSetVideoCaps",
     MEMBERS(CSetVideoCaps, M(m_iResult), M(m_uiSessionId), M(m_iCaptureIndex),
             M(m_uiCaptureRotation), M(m_uiUniDeviceID), M(m_strPicFile),
             Zero("m_Params.m_stOsdParams", o->m_Params.m_stOsdParams),
             M(m_Params.m_Device.m_uiFlag), M(m_Params.m_LocalRender.m_uiParamMask),
             M(m_strCameraName), M(m_strCameraId)),
     "m_iResult=0 m_uiSessionId=0 m_iCaptureIndex=-1 m_uiCaptureRotation=0 m_uiUniDeviceID=0 "
     "m_strPicFile=\"\" m_Params.m_stOsdParams=zero m_Params.m_Device.m_uiFlag=0 "
     "m_Params.m_LocalRender.m_uiParamMask=0 m_strCameraName=\"\" m_strCameraId=\"\""},
    {"CStartAudioPreview",
     MEMBERS(CStartAudioPreview, M(m_iResult), M(m_uiPreviewId), M(m_Device.m_usCaptureIndex),
             M(m_Device.m_usPlaybackIndex), M(m_Device.m_Option.m_iOptionAnc),
             M(m_Device.m_Option.m_iOptionAec), M(m_Device.m_Option.m_iOptionAgc),
             M(m_Device.m_Option.m_iOptionAlt), M(m_Codec.m_strCodecName), M(m_Volume.m_usInGain),
             M(m_Volume.m_uiMuteOption)),
     "m_iResult=0 m_uiPreviewId=0 m_Device.m_usCaptureIndex=0 m_Device.m_usPlaybackIndex=0 "
     "m_Device.m_Option.m_iOptionAnc=0 m_Device.m_Option.m_iOptionAec=0 "
     "m_Device.m_Option.m_iOptionAgc=0 m_Device.m_Option.m_iOptionAlt=0 "
     "m_Codec.m_strCodecName=\"\" m_Volume.m_usInGain=10 m_Volume.m_uiMuteOption=0"},
    {"CStopAudioPreview", MEMBERS(CStopAudioPreview, M(m_iResult), M(m_uiPreviewId)),
     "m_iResult=0 m_uiPreviewId=0"},
    {"CStartVideoPreview",
     MEMBERS(CStartVideoPreview, M(m_iResult), M(m_uiPreviewId), M(m_iCaptureIndex),
             M(m_uiRotation), M(m_strPicFile), M(m_Params.m_Device.m_uiFlag)),
     "m_iResult=0 m_uiPreviewId=0 m_iCaptureIndex=0 m_uiRotation=0 m_strPicFile=\"\" "
     "m_Params.m_Device.m_uiFlag=0"},
    {"CStopVideoPreview", MEMBERS(CStopVideoPreview, M(m_iResult), M(m_uiPreviewId)),
     "m_iResult=0 m_uiPreviewId=0"},
    {"CStartPlayFile",
     MEMBERS(CStartPlayFile, M(m_iResult), M(m_Params.m_uiFileType), M(m_Params.m_strFileName)),
     "m_iResult=0 m_Params.m_uiFileType=0 m_Params.m_strFileName=\"\""},
    {"CStopPlayFile",
     MEMBERS(CStopPlayFile, M(m_iResult), M(m_Params.m_uiFileType), M(m_Params.m_strFileName)),
     "m_iResult=0 m_Params.m_uiFileType=0 m_Params.m_strFileName=\"\""},
    {"CStartRecord",
     MEMBERS(CStartRecord, M(m_iResult), M(m_uiSessionId), M(m_usRecordType), M(m_usCaptureIndex),
             M(m_strFileName), M(m_strCodecName), M(m_uiSampleFreq), M(m_uiBitRate),
             M(m_ulRecordFunc), M(m_uiConference), M(m_uiRecordUserWord), M(m_usFileSize)),
     "m_iResult=0 m_uiSessionId=0 m_usRecordType=0 m_usCaptureIndex=0 m_strFileName=\"\" "
     "m_strCodecName=\"\" m_uiSampleFreq=0 m_uiBitRate=0 m_ulRecordFunc=0 m_uiConference=0 "
     "m_uiRecordUserWord=0 m_usFileSize=100"},
    {"CStopRecord",
     MEMBERS(CStopRecord, M(m_iResult), M(m_uiSessionId), M(m_usRecordType), M(m_usCaptureIndex),
             M(m_uiConference)),
     "m_iResult=0 m_uiSessionId=0 m_usRecordType=0 m_usCaptureIndex=0 m_uiConference=0"},
    {"CReDial", MEMBERS(CReDial, M(m_iResult), M(m_uiSessionId), M(m_uiDigit), M(m_iMode)),
     "m_iResult=0 m_uiSessionId=0 m_uiDigit=0 m_iMode=0"},
    {"CSetPxtTunnel", MEMBERS(CSetPxtTunnel, M(m_iResult), M(m_uiAudioMode), M(m_uiVideoMode)),
     "m_iResult=0 m_uiAudioMode=0 m_uiVideoMode=0"},
    {"CSetAudioRoute", MEMBERS(CSetAudioRoute, M(m_iResult), M(m_uiRoute)),
     "m_iResult=0 m_uiRoute=0"},
    {"CGetDeviceStatus", MEMBERS(CGetDeviceStatus, M(m_uiStatus), M(m_iReserved)),
     "m_uiStatus=0 m_iReserved=-1"},
    {"CVideoControl",
     MEMBERS(CVideoControl, M(m_uiSessionId), M(m_uiOption), M(m_uiModule), M(m_bSync),
             M(m_iReserved)),
     "m_uiSessionId=0 m_uiOption=0 m_uiModule=0 m_bSync=0 m_iReserved=-1"},
    {"CGetDataOperation",
     MEMBERS(CGetDataOperation, M(m_iResult), M(m_uiSessionId), M(m_uiDirection), M(m_uiSwitch)),
     "m_iResult=0 m_uiSessionId=0 m_uiDirection=0 m_uiSwitch=0"},
    {"CMediaLogSwitch",
     MEMBERS(CMediaLogSwitch, M(m_uiMaxSizeKB), M(m_iPause), M(m_uiSwitch), M(m_uiFileCount),
             M(m_iLevel), M(m_strLogFile), M(m_strLogDir), M(m_iAudioLogLevel), M(m_iAudioMaxSize),
             M(m_iAudioTrace), M(m_iVideoLogLevel), M(m_iVideoMaxSize),
             Text("m_pfnLogOutput", reinterpret_cast<const void *>(o->m_pfnLogOutput)), M(m_iMode)),
     "m_uiMaxSizeKB=5120 m_iPause=-1 m_uiSwitch=0 m_uiFileCount=2 m_iLevel=-1 "
     "m_strLogFile=\"/log/nuv_call_mediaservice.log\" m_strLogDir=\"\" m_iAudioLogLevel=-1 "
     "m_iAudioMaxSize=5 m_iAudioTrace=0 m_iVideoLogLevel=-1 m_iVideoMaxSize=5 "
     "m_pfnLogOutput=null m_iMode=0"},
    {"CSessStatistic",
     MEMBERS(CSessStatistic, M(m_uiSessionId), M(m_uiLink4), M(m_uiLink5), M(m_uiLink6),
             M(m_uiLink7), M(m_uiReserved1), M(m_fMos), M(m_uiPacketsLost), M(m_uiLink0),
             M(m_uiLink1), M(m_uiLink2), M(m_uiLink3), M(m_uiPacketsLost2), M(m_uiBytesSent),
             M(m_uiBytesRecv), M(m_uiStat36), M(m_uiLink8), M(m_uiRecvRate), M(m_uiReserved2),
             M(m_strSendCodecName), M(m_strRecvCodecName), M(m_bSrtp), M(m_strRemoteIp)),
     "m_uiSessionId=0 m_uiLink4=0 m_uiLink5=0 m_uiLink6=0 m_uiLink7=0 m_uiReserved1=0 "
     "m_fMos=0.000000 m_uiPacketsLost=0 m_uiLink0=0 m_uiLink1=0 m_uiLink2=0 m_uiLink3=0 "
     "m_uiPacketsLost2=0 m_uiBytesSent=0 m_uiBytesRecv=0 m_uiStat36=0 m_uiLink8=0 "
     "m_uiRecvRate=0 m_uiReserved2=0 m_strSendCodecName=\"\" m_strRecvCodecName=\"\" m_bSrtp=0 "
     "m_strRemoteIp=\"\""},
    {"CSessVideoStatistic",
     MEMBERS(CSessVideoStatistic, M(m_uiSessionId), M(m_strEncCodecName), M(m_strDecCodecName),
             M(m_strSendFrameSize), M(m_strRecvFrameSize), M(m_uiSendFrameRate),
             M(m_uiRecvFrameRate), M(m_uiSendBitRate), M(m_uiRecvBitRate), M(m_strSendProfile),
             M(m_strRecvProfile), M(m_uiSendLossRate), M(m_uiSendDelay), M(m_uiSendJitter),
             M(m_ullChr1), M(m_uiRecvLossRate), M(m_uiRecvDelay), M(m_uiRecvJitter), M(m_ullChr2),
             M(m_ullChr3), M(m_bEncrypted), M(m_strRemoteIp)),
     "m_uiSessionId=0 m_strEncCodecName=\"\" m_strDecCodecName=\"\" m_strSendFrameSize=\"\" "
     "m_strRecvFrameSize=\"\" m_uiSendFrameRate=0 m_uiRecvFrameRate=0 m_uiSendBitRate=0 "
     "m_uiRecvBitRate=0 m_strSendProfile=\"\" m_strRecvProfile=\"\" m_uiSendLossRate=0 "
     "m_uiSendDelay=0 m_uiSendJitter=0 m_ullChr1=0 m_uiRecvLossRate=0 m_uiRecvDelay=0 "
     "m_uiRecvJitter=0 m_ullChr2=0 m_ullChr3=0 m_bEncrypted=0 m_strRemoteIp=\"\""},
    {"CMeidaAecParams",
     MEMBERS(CMeidaAecParams, M(m_ucCngMode), M(m_ucPureDelay), M(m_usNearAllPassEnergy),
             M(m_ucNearCleanSupEnergy), M(m_ucMode), M(m_ucSampleRate)),
     "m_ucCngMode=0 m_ucPureDelay=0 m_usNearAllPassEnergy=0 m_ucNearCleanSupEnergy=0 m_ucMode=0 "
     "m_ucSampleRate=0"},
    {"CMutiCastInfo",
     MEMBERS(CMutiCastInfo, M(m_IpAddr.m_uiAddrType), M(m_IpAddr.m_strIpAddr), M(m_strCodecName),
             M(m_uiPayloadType), M(m_usPacketTime), M(m_usClockRate)),
     "m_IpAddr.m_uiAddrType=2 m_IpAddr.m_strIpAddr=\"\" m_strCodecName=\"\" m_uiPayloadType=0 "
     "m_usPacketTime=0 m_usClockRate=0"},
    {"CGetDataCaps",
     MEMBERS(CGetDataCaps, M(m_iResult), M(m_uiSessionId), M(m_CodecCapsList.m_usCodecNum),
             M(m_CodecCapsList.m_vecCodec.size())),
     "m_iResult=0 m_uiSessionId=0 m_CodecCapsList.m_usCodecNum=0 "
     "m_CodecCapsList.m_vecCodec.size()=0"},
    {"CSetDataCaps",
     MEMBERS(CSetDataCaps, M(m_iResult), M(m_uiSessionId), M(m_iCaptureIndex),
             M(m_uiCaptureRotation), M(m_uiUniDeviceID), M(m_strPicFile), M(m_strCameraName),
             M(m_strCameraId)),
     "m_iResult=0 m_uiSessionId=0 m_iCaptureIndex=-1 m_uiCaptureRotation=0 m_uiUniDeviceID=0 "
     "m_strPicFile=\"\" m_strCameraName=\"\" m_strCameraId=\"\""},
};

#undef M
#undef MEMBERS

TEST(RequestObjects, ConstructionValues)
{
    for (const ConstructionRow &row : kConstruction) {
        EXPECT_EQ(row.members(), row.expected) << row.cls;
    }
}

// The vtable slot of a virtual member function, from its pointer-to-member representation
// (Itanium C++ ABI; ARM keeps the virtual flag in the adjustment word); -1 if not virtual.
template <typename C, typename F>
long Slot(F C::*pmf)
{
    struct Rep {
        uintptr_t ptr;
        ptrdiff_t adj;
    } rep;
    static_assert(sizeof(pmf) == sizeof(rep), "pointer to member");
    memcpy(&rep, &pmf, sizeof(rep));
#if defined(__arm__) || defined(__aarch64__)
    return (rep.adj & 1) != 0 ? static_cast<long>(rep.ptr / sizeof(void *)) : -1;
#else
    return (rep.ptr & 1) != 0 ? static_cast<long>((rep.ptr - 1) / sizeof(void *)) : -1;
#endif
}

// Two destructors, then Parse, Result and SetParams; the volume request has no virtual
// destructor, the log switch no Result.
TEST(RequestObjects, VirtualSlotOrder)
{
    const struct {
        const char *name;
        long slot;
        long expected;
    } slots[] = {
        {"CMediaParserVolume::Parse", Slot(&CMediaParserVolume::Parse), 0},
        {"CMediaParserVolume::Result", Slot(&CMediaParserVolume::Result), 1},
        {"CGetAudioCaps::Parse", Slot(&CGetAudioCaps::Parse), 2},
        {"CGetAudioCaps::Result", Slot(&CGetAudioCaps::Result), 3},
        {"CSetAudioCaps::Parse", Slot(&CSetAudioCaps::Parse), 2},
        {"CSetAudioCaps::Result", Slot(&CSetAudioCaps::Result), 3},
        {"CSetAudioCaps::SetParams", Slot(&CSetAudioCaps::SetParams), 4},
        {"CSetVideoCaps::Parse", Slot(&CSetVideoCaps::Parse), 2},
        {"CSetVideoCaps::SetParams", Slot(&CSetVideoCaps::SetParams), 4},
        {"CStartVideoPreview::SetParams", Slot(&CStartVideoPreview::SetParams), 4},
        {"CSetDataCaps::SetParams", Slot(&CSetDataCaps::SetParams), 4},
        {"CStartRecord::Result", Slot(&CStartRecord::Result), 3},
        {"CGetDeviceStatus::Parse", Slot(&CGetDeviceStatus::Parse), 2},
        {"CVideoControl::Result", Slot(&CVideoControl::Result), 3},
        {"CMediaLogSwitch::Parse", Slot(&CMediaLogSwitch::Parse), 2},
        {"CSystemInit::Result", Slot(&CSystemInit::Result), 3},
    };
    for (const auto &s : slots) {
        EXPECT_EQ(s.slot, s.expected) << s.name;
    }
    static_assert(!std::has_virtual_destructor<CMediaParserVolume>::value, "plain delete");
    static_assert(std::has_virtual_destructor<CSessStatistic>::value &&
                      std::has_virtual_destructor<CSessVideoStatistic>::value,
                  "statistics");
    static_assert(std::is_abstract<CMediaParserCommon>::value &&
                      std::is_abstract<CVibrate>::value && !std::is_abstract<CGetDataCaps>::value,
                  "declared-only requests");
}

TEST(RequestObjects, ParseAndResultTouchNothing)
{
    CSetAudioCaps req;
    EXPECT_EQ(req.Parse(nullptr), 0);
    req.Result(nullptr);
    CMediaParserVolume volume;
    EXPECT_EQ(volume.Parse(&volume), 0);
    CMediaLogSwitch logSwitch;
    EXPECT_EQ(logSwitch.Parse(nullptr), 0);
}

void RecordCallback() {}

// The record function is handed on as the conference record's pointer-sized callback: it
// must survive in the request whole, above 4 GiB too.
TEST(RequestObjects, RecordFunctionKeepsAWholePointer)
{
    CStartRecord req;
    req.m_ulRecordFunc = reinterpret_cast<uintptr_t>(&RecordCallback);
    EXPECT_EQ(reinterpret_cast<void (*)()>(req.m_ulRecordFunc), &RecordCallback);
    static_assert(sizeof(req.m_ulRecordFunc) == sizeof(_RECORD_PARAMS_EX::ulRecordFunc),
                  "the record's field");
    static_assert(sizeof(req.m_uiRecordUserWord) == sizeof(_RECORD_PARAMS_EX::uiRecordUserWord),
                  "the record's user word");
}

// What the program holds on the heap: the bytes by the sanitizer's count where one runs (its
// allocator replaces the C library's), else the blocks operator new handed out and not back.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return static_cast<size_t>(g_lNewBlocks.load());
#endif
}

// Every made class built on the heap, its lists and texts filled, and destroyed as the API
// destroys it (the volume request as a plain object).
void MakeAndDestroyEveryRequestFilled()
{
    const std::string longText(300, 'x');
    tagMMADEVICECAPS audioDevice = {};
    tagMMACODECCAPS audioCodec = {};
    tagMMVCAPTURECAPS camera = {};
    tagMMVCODECCAPS videoCodec = {};

    auto *audioCaps = new CGetAudioCaps;
    audioCaps->m_DeviceCapsList.AddDeviceCaps(kMediaAudioCapture, audioDevice);
    audioCaps->m_DeviceCapsList.AddDeviceCaps(kMediaAudioPlayback, audioDevice);
    audioCaps->m_CodecCapsList.AddCodecCaps(audioCodec);
    audioCaps->m_strVersion = longText;
    delete audioCaps;

    auto *videoCaps = new CGetVideoCaps;
    videoCaps->m_DeviceCapsList.AddDeviceCaps(camera);
    videoCaps->m_CodecCapsList.AddCodecCaps(videoCodec);
    delete videoCaps;

    auto *dataCaps = new CGetDataCaps;
    dataCaps->m_CodecCapsList.AddCodecCaps(videoCodec);
    delete dataCaps;

    auto *setVideo = new CSetVideoCaps;
    setVideo->m_strPicFile = setVideo->m_strCameraName = setVideo->m_strCameraId = longText;
    setVideo->m_Params.m_Device.m_strFileInName = longText;
    delete setVideo;

    auto *setAudio = new CSetAudioCaps;
    setAudio->m_strInFileName = longText;
    delete setAudio;

    auto *record = new CStartRecord;
    record->m_strFileName = record->m_strCodecName = longText;
    delete record;

    auto *play = new CStartPlayFile;
    play->m_Params.m_strFileName = play->m_Params.m_strCodecName = longText;
    delete play;

    auto *audioStat = new CSessStatistic;
    audioStat->m_strSendCodecName = audioStat->m_strRemoteIp = longText;
    delete audioStat;

    auto *videoStat = new CSessVideoStatistic;
    videoStat->m_strEncCodecName = videoStat->m_strRemoteIp = longText;
    delete videoStat;

    auto *preview = new CStartVideoPreview;
    preview->m_strPicFile = longText;
    delete preview;

    auto *logSwitch = new CMediaLogSwitch;
    logSwitch->m_strLogDir = longText;
    delete logSwitch;

    auto *muticast = new CMutiCastInfo;
    muticast->m_strCodecName = muticast->m_IpAddr.m_strIpAddr = longText;
    delete muticast;

    delete new CMediaParserVolume;
    delete new CStartAudioPreview;
    delete new CStopAudioPreview;
    delete new CStopVideoPreview;
    delete new CStopPlayFile;
    delete new CStopRecord;
    delete new CReDial;
    delete new CSetPxtTunnel;
    delete new CSetAudioRoute;
    delete new CGetDeviceStatus;
    delete new CVideoControl;
    delete new CGetDataOperation;
    delete new CMeidaAecParams;
    delete new CSetDataCaps;
}

// A round of them gives back every byte it took: measured around a second round, so that what
// the first one set up once for the process (a first use's static) does not count.
TEST(RequestObjects, DestroyedWithFilledListsLeaveNothing)
{
    MakeAndDestroyEveryRequestFilled();
    const size_t before = HeapInUse();
    MakeAndDestroyEveryRequestFilled();
    EXPECT_EQ(HeapInUse(), before);
}

}  // namespace
