// What libZEV_SVC_Video.so exports of its life cycle, events, small entries and command queue,
// and of its capture: the show-bitmap store and the remote zoom entries.

#include <map>

#include "nuv_test_files.h"
#include "sv_test.h"

namespace {

// name -> nm type letter
std::map<std::string, std::string> Exports()
{
    int status = -1;
    std::string out = nuvtest::RunCommand(
        "nm -D --defined-only --format=posix '" ZEV_SVC_VIDEO_LIB "' | cut -d' ' -f1,2", &status);
    EXPECT_EQ(status, 0);
    std::map<std::string, std::string> names;
    std::istringstream lines(out);
    std::string name;
    std::string type;
    while (lines >> name >> type) {
        names[name] = type;
    }
    return names;
}

TEST(SvcVideoExportsTest, LifeCycleEventsAndSmallEntries)
{
    std::map<std::string, std::string> names = Exports();
    for (const char *fn : {"MMVInit",
                           "MMVExit",
                           "MMVEnableNetAte",
                           "MMVSetLog",
                           "MMVUpdateZevLogParams",
                           "MMVUpdateLogParams",
                           "MMVZevAutoTestLogSwitch",
                           "MMVGetRecvRtpNum",
                           "MMVSetRecvRtpNum",
                           "MMVRecordStreamProc",
                           "CheckInstance",
                           "MMVCallZevInterfaceError",
                           "NotifyFromZev",
                           "VideoNotifySVCThreadExit",
                           "ReProcessDotdataStatistic",
                           "MMVSetCallback",
                           "MMVSetExRenderCallBack",
                           "MMVSetSVCFrameCallBack",
                           "MMVSetModifyARSMaxBR",
                           "MMVGetProfileStr",
                           "MMVRecord",
                           "MMVRecordPause",
                           "MMVRecordEx",
                           "MMVDoZevNotify",
                           "MMVSetDetachThreadCallback",
                           "MMVSetDotdataCollectDuration",
                           "MMVSetEnableECPkt",
                           "NuvMediaVideoCallbackInit",
                           "NuvMediaVideoCallbackUninit"}) {
        EXPECT_EQ(names[fn], "T") << fn;
    }
    EXPECT_EQ(names["g_stVideoQueueCB"], "B");
    // The service's own helpers stay inside.
    for (const auto &kv : names) {
        EXPECT_EQ(kv.first.find("VideoQueueInit"), std::string::npos) << kv.first;
        EXPECT_EQ(kv.first.find("MmvList"), std::string::npos) << kv.first;
        EXPECT_EQ(kv.first.find("g_pstMmvList"), std::string::npos) << kv.first;
        EXPECT_EQ(kv.first.find("g_hSvc"), std::string::npos) << kv.first;
    }
}

TEST(SvcVideoExportsTest, BitmapStoreAndZoomEntries)
{
    std::map<std::string, std::string> names = Exports();
    for (const char *fn : {"MDInit", "MDSetBitmap", "MDGetData", "MDUninit",
                           "MMVCtrlVideoRmtRender", "MMVCtrlDataRmtRender"}) {
        EXPECT_EQ(names[fn], "T") << fn;
    }
    // The capture and render steps run inside the service only.
    for (const char *fn : {"OpenCapture", "StartCapture", "StopCapture", "CloseCapture",
                           "OpenLocalRender", "CaptureSetParams", "GetCaptureCapability",
                           "VideoBmpReader", "MMVActiveCapture", "CallbackLocalFrame"}) {
        EXPECT_EQ(names.count(fn), 0u) << fn;
    }
}

TEST(SvcVideoExportsTest, StreamsSocketsTunnelsAndSrtp)
{
    std::map<std::string, std::string> names = Exports();
    for (const char *fn :
         {"MMVOpenChannel", "MMVOpenStream", "MMVCloseStream", "MMVCloseChannel", "MMVPreOpen",
          "MMVPostClose", "MMVPxtInitSubTunnel", "MMVPxtUninitSubTunnel", "MMVPxtBindSubTunnel",
          "MMVSendEmptyPacket", "MMVInitTunnel", "mmvEmptySendThreadProcess", "MMVEnableSrtpInfo",
          "MMVDisableSrtpSend", "MMVDisableSrtpRecv", "mmvEnableSvcSrtp", "mmvDisableSvcSrtp"}) {
        EXPECT_EQ(names[fn], "T") << fn;
    }
    // The stream's threads and steps stay inside.
    for (const char *fn :
         {"VideoDecoderRecvThread", "VideoInspectThread", "SvcRtcpSendThreadProcess",
          "VideoQueueDeal", "SetOtherSocketParam", "mmvStartRTPKeepAliveThread"}) {
        for (const auto &kv : names) {
            EXPECT_EQ(kv.first.find(fn), std::string::npos) << kv.first;
        }
    }
}

// ---- Camera snapshots and the Java bridge ----------------------------------------------------

TEST(SvcVideoExportsTest, SnapshotsAndJavaBridge)
{
    std::map<std::string, std::string> names = Exports();
    for (const char *fn : {"mmvTakePicInit",
                           "mmvTakePic",
                           "mmvTakePicCapReopen",
                           "mmvSavePicture",
                           "mmvTakePicRestore",
                           "mmvTakePicReportResult",
                           "mmvTakePicSetErrInfo",
                           "Java_nuvsdk_Nuvmedia_SetAndroidObjectsForVideo",
                           "Java_zentaclient_sdk_Nuvmedia_SetAndroidObjectsForVideo",
                           "Java_nuvsdk_Nuvmedia_SetShowBitmap",
                           "Java_zentaclient_sdk_Nuvmedia_SetShowBitmap",
                           "Java_nuvsdk_Nuvmedia_ControlVideoRemoteRender",
                           "Java_nuvsdk_Nuvmedia_ControlDataRemoteRender",
                           "SetAndroidObjectsForVideo",
                           "SetShowBitmap",
                           "NuvMediaVideoCallbackInit",
                           "NuvMediaVideoCallbackUninit",
                           "NuvMediaSetChangeVideoCodec",
                           "NuvMediaChangeVideoCodec",
                           "NuvMediaChangeDataCodec",
                           "NuvMediaAttachCurrentThread",
                           "NuvMediaDetachCurrentThread"}) {
        EXPECT_EQ(names[fn], "T") << fn;
    }
    // The shared step of the two codec changes and the bridge's state stay inside; the library
    // does not bring the Java VM along.
    for (const char *fn : {"NuvMediaChangeCodec", "g_context", "g_JavaVM_video"}) {
        EXPECT_EQ(names.count(fn), 0u) << fn;
    }
    int status = -1;
    std::string needed =
        nuvtest::RunCommand("readelf -d '" ZEV_SVC_VIDEO_LIB "' | grep NEEDED", &status);
    EXPECT_EQ(needed.find("libjvm"), std::string::npos) << needed;
}

TEST(SvcVideoExportsTest, ChangesQueriesAndDeviceWideSettings)
{
    std::map<std::string, std::string> names = Exports();
    for (const char *fn : {"MMVModifyDevice",
                           "MMVModifyRender",
                           "MMVSvcSetRmtRenderParam",
                           "MMVGetCodecsCount",
                           "MMVGetCodecCaps",
                           "MMVGetCaptureCount",
                           "MMVGetCaptureCaps",
                           "MMVGetCaptureCapsCount",
                           "MMVEnumCaptureCaps",
                           "MMVSetBackgrounded",
                           "MMVLogSwitch",
                           "MMVEnableAutoTest",
                           "MMVSetDotdataCollectDuration",
                           "MMVSetEnableECPkt",
                           "MMVGetHdEncoderMaxCount",
                           "MMVSetAppState",
                           "MMVSetEncoderMaxCap",
                           "MMVSetFaceBeauty",
                           "MMVSetCPULevel",
                           "MMVSetAndroidObjectsForVideo",
                           "MMVUpdateLocalAddr"}) {
        EXPECT_EQ(names[fn], "T") << fn;
    }
    for (const char *fn : {"DelWindowInUse", "MMVGetDeviceIDFromName", "g_bMmvLocalAddrUpdating",
                           "MmvFrameSizeName", "MmvNetQualityLevel"}) {
        EXPECT_EQ(names.count(fn), 0u) << fn;
    }
}

}  // namespace

namespace {

TEST(SvcVideoExportsTest, SvcRemoteRenders)
{
    std::map<std::string, std::string> names = Exports();
    for (const char *fn :
         {"MMVSetAllSvcRemoteRenders", "MMVAddSvcRemoteRender", "MMVUpdateSvcRemoteRender",
          "MMVRemoveSvcRemoteRender", "MMVSvcModifyOritation", "MMVSvcSendDownStreamTmmbr"}) {
        EXPECT_EQ(names[fn], "T") << fn;
    }
    // The down streams' own steps stay inside.
    for (const char *fn :
         {"SVCCreateDownStream", "SVCReleaseDownStreamCoder", "GetRemoteRenderIndex",
          "MMVEnableSvcRemoteRender", "MMVDisableSvcRemoteRender", "mmvUpdateSvcRemoteRenderById",
          "CallbackRemoteFrame", "CallbackDataFrame", "MmvDownStream"}) {
        for (const auto &kv : names) {
            EXPECT_EQ(kv.first.find(fn), std::string::npos) << kv.first;
        }
    }
}

}  // namespace
