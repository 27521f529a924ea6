// Start and stop of the video service: its locks, the engine, the engine-wide message
// registrations, the hardware codec survey, the camera count and the SRTP table.

#include <cstring>

#include "media_sock.h"
#include "mmv_instance.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "rtc_media_socket.h"
#include "video_callback.h"
#include "video_queue.h"
#include "zev_svc_srtp.h"

std::atomic<uint32_t> g_bMmvInited{0};

OSAK_S_Mutex *g_hSvcHanderLock = nullptr;
OSAK_S_Mutex *g_hSvcSendLock = nullptr;
OSAK_S_Mutex *g_hSvcModifyMmv = nullptr;

uint32_t g_bSupportH264HdEncoder = 0;
uint32_t g_uiH264HdEncoderMaxCount = 0;
uint32_t g_uiMaxScalePNum = 0;
uint32_t g_bSupportH264HdDecoder = 0;
uint32_t g_uiCameraCount = 0;

namespace {

// Engine codec types of the survey.
constexpr uint32_t kCodecH264HardEncoder = 1001;
constexpr uint32_t kCodecH264HardDecoder1 = 2001;
constexpr uint32_t kCodecH264HardDecoder2 = 2002;

// The host's log path buffer holds 256 bytes: a path is read within it and taken when it ends
// there (any such text is shorter than the 260 characters a path may have).
constexpr size_t kLogPathBuffer = 256;
constexpr uint32_t kVersionLimit = 100;

struct LockSlot {
    OSAK_S_Mutex **ppstLock;
    const char *pcName;
};

// Makes one recursive lock unless it exists already.
bool MakeLock(const LockSlot &slot)
{
    if (*slot.ppstLock != nullptr) {
        return true;
    }
    auto *lock =
        static_cast<OSAK_S_Mutex *>(OSAK_MemMallocD(sizeof(OSAK_S_Mutex), __LINE__, __FILE__));
    if (lock == nullptr || OSAK_MutexInitRecursive(lock) != 0) {
        OSAK_MemFreeD(lock, __LINE__, __FILE__);
        MMV_LOG_ERR("%s is null!", slot.pcName);
        return false;
    }
    *slot.ppstLock = lock;
    return true;
}

const LockSlot kLocks[] = {
    {&g_hSvcHanderLock, "g_hSvcHanderLock"},
    {&g_hSvcSendLock, "g_hSvcSendLock"},
    {&g_hSvcModifyMmv, "g_hSvcModifyMmv"},
};

void FreeLocks()
{
    for (const LockSlot &slot : kLocks) {
        if (*slot.ppstLock != nullptr) {
            OSAK_MutexDestroy(*slot.ppstLock);
            OSAK_MemFreeSetNullD(slot.ppstLock, __LINE__, __FILE__);
        }
    }
}

// The engine log folder from the host's path: "" when there is no usable path, else the path
// ending in "/" when that fits the record's field.
void TakeLogPath(const char *pcPath, char *pcOut)
{
    pcOut[0] = '\0';
    size_t len = pcPath != nullptr ? strnlen(pcPath, kLogPathBuffer) : 0;
    if (len == 0 || len == kLogPathBuffer) {
        MMV_LOG_ERR("err>ZEV log path err");
        return;
    }
    MMV_LOG_INFO("ZEV log path ok(%s)", pcPath);
    const char *slash = pcPath[len - 1] == '/' ? "" : "/";
    if (nuv_sprintf_s(pcOut, MMV_ENGINE_LOG_PATH_SIZE, "%s%s", pcPath, slash) < 0) {
        pcOut[0] = '\0';
    }
}

// Hardware H.264 coders among the engine's codecs.
void SurveyCodecs()
{
    g_bSupportH264HdEncoder = 0;
    g_uiH264HdEncoderMaxCount = 0;
    g_uiMaxScalePNum = 0;
    g_bSupportH264HdDecoder = 0;
    uint32_t count = 0;
    int32_t ret = ZEV_V_Engine_GetCodecCount(&count);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetCodecCount:ret(%d)", ret);
        return;
    }
    if (count == 0) {
        return;
    }
    MMV_LOG_INFO("ZEV_V_Engine_GetCodecCount:%d", count);
    for (uint32_t i = 0; i < count; i++) {
        ZEV_V_CODEC_INFO codec;
        memset(&codec, 0, sizeof(codec));
        ret = ZEV_V_Engine_EnumCodec(i, &codec);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Engine_EnumCodec:ret(%d)", ret);
            continue;
        }
        if (codec.uiType == kCodecH264HardEncoder) {
            g_bSupportH264HdEncoder = 1;
            g_uiH264HdEncoderMaxCount = codec.uiHdEncoderCount;
            g_uiMaxScalePNum = codec.uiHierarchicalLayers;
            MMV_LOG_INFO("This is H264 Hard-Encoder");
        } else if (codec.uiType == kCodecH264HardDecoder1 ||
                   codec.uiType == kCodecH264HardDecoder2) {
            g_bSupportH264HdDecoder = 1;
            MMV_LOG_INFO("This is H264 Hard-Decoder");
        }
    }
}

// (De)registers NotifyFromZev for the engine-wide messages, reporting failures with the texts
// given.
struct EngineMsg {
    uint32_t uiId;
    const char *pcRegisterErr;
    const char *pcRemoveErr;
    const char *pcRemoveOk;
};

const EngineMsg kEngineMsgs[] = {
    {ZEV_V_MSG_CAMERA_CHANGED,
     "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_CAMERA_CHANGED) err ret(%d)",
     "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_CAMERA_CHANGED):ret(%d)",
     "ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_CAMERA_CHANGED) ok"},
    {ZEV_V_MSG_MEDIATRACE_ERRROR,
     "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_MEDIATRACE_ERRROR) err ret(%d)",
     "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_MEDIATRACE_ERRROR):ret(%d)",
     "ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_MEDIATRACE_ERRROR) ok"},
};

void RegisterEngineMessages()
{
    for (const EngineMsg &m : kEngineMsgs) {
        int32_t ret = ZEV_V_Engine_SetMsgCallback(0, m.uiId, nullptr, NotifyFromZev);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR(m.pcRegisterErr, ret);
        }
    }
}

void RemoveEngineMessages()
{
    for (const EngineMsg &m : kEngineMsgs) {
        int32_t ret = ZEV_V_Engine_SetMsgCallback(0, m.uiId, nullptr, nullptr);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR(m.pcRemoveErr, ret);
        } else {
            MMV_LOG_INFO("%s", m.pcRemoveOk);
        }
    }
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVInit(tagMMVINITPARAMS *pstInitParams)
{
    // The locks come first and stay when a later step fails, so a retry reuses them.
    for (const LockSlot &slot : kLocks) {
        if (!MakeLock(slot)) {
            return 1;
        }
    }
    if (g_bMmvInited.load() == 1) {
        return 0;
    }
    if (pstInitParams == nullptr) {
        MMV_LOG_ERR("pstInitParams is null!");
        return 4;
    }

    char version[kVersionLimit + 1];
    memset(version, 0, sizeof(version));
    int32_t ret = ZEV_V_Engine_GetVersion(version, kVersionLimit);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetVersion err! ret(%d)", ret);
    }

    ZEV_V_INIT_PARAMS record;
    char path[MMV_ENGINE_LOG_PATH_SIZE];
    TakeLogPath(pstInitParams->pszLogPath, path);
    MmvFillEngineRecord(&record, g_uiZevLogLevel.load(), g_uiZevLogSize.load(), path, 0);
    MMV_LOG_INFO("log level for ZEV:%d", record.uiLogLevel);
    nuv_strcpy_s(g_acEngineLogPath, sizeof(g_acEngineLogPath), record.acLogPath);

    MMV_LOG_INFO("ZEV log level:%d,size:%d", record.uiLogLevel, record.uiLogSize);
    ret = ZEV_V_Engine_Init(&record);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_Init:%d", ret);
        MMV_LOG_ERR("err>VideoEngineInit:ret(%d)", 1);
        return 1;
    }
    ret = ZEV_V_Render_UseIndex();
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_UseIndex:ret(%d)", ret);
    }
    RegisterEngineMessages();
    NuvMediaVideoCallbackInit();
    SurveyCodecs();

    ret = ZEV_V_Engine_GetCameraCount(&g_uiCameraCount);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_GetCameraCount: ret(%d)", ret);
    } else {
        MMV_LOG_INFO("CameraCount:%u", g_uiCameraCount);
    }

    if (ZEV_SvcSrtpInit() != 0) {
        MMV_LOG_ERR("ZEV_SvcSrtpInit fail !");
    }
    if (ZEV_SvcSrtpLockInit() != 0) {
        MMV_LOG_ERR("ZEV_SvcSrtpLockInit fail !");
    }
    // The TMMBR wait's timer is created under g_hSvcHanderLock and its time-out takes that lock:
    // the timer service, started here outside every service lock, registers its tick hooks
    // before either can happen (a first start under the lock would order the two the other way).
    if (OSAK_StartTimerTask(nullptr, nullptr) != 0) {
        MMV_LOG_ERR("OSAK_StartTimerTask fail !");
    }
    g_bMmvInited.store(1);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVExit(void)
{
    MMV_LOG_INFO("MMVExit()");
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 0;
    }
    // Streams left open would keep their threads (which take the service's locks) and go on
    // sending after the stop: each is closed first.
    MmvCloseRunningStreams();
    RtcMediaCloseSocket(RTC_MEDIA_VIDEO_RTP);
    // No engine message may reach the service once it is gone; a failed engine stop keeps the
    // service as it was, registrations included.
    RemoveEngineMessages();
    int32_t ret = ZEV_V_Engine_Exit();
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Engine_Exit:ret(%d)", ret);
        RegisterEngineMessages();
        return 1;
    }
    MMV_LOG_INFO("socket qos clear");
    MediaSockUnInit(1);
    // The worker takes g_hSvcHanderLock: it ends before the locks go.
    VideoQueueStopAll();
    ZEV_SvcSrtpLockUninit();
    ZEV_SvcSrtpUninit();
    NuvMediaVideoCallbackUninit();
    g_bMmvInited.store(0);
    MMV_LOG_INFO("MMVExit() exit");
    FreeLocks();
    // The service's log files last: paused, they keep no writer of the logging library busy
    // after the stop (the next switch on opens them again; a host log function stays).
    MediaLogPauseFile(MEDIA_LOG_VIDEO);
    MediaLogPauseFile(MEDIA_LOG_VIDEO_TRACE);
    return 0;
}

}  // extern "C"
