// State of the upcalls into the host's Java classes: one recursive lock and its flag, made at
// service start and released at service exit. Every line also goes to the Android log under
// "VIDEO_CALLBACK" at warning priority.

#include "video_callback.h"

#include <android/log.h>

#include "mmv_log.h"
#include "nuv_os_adapter.h"

namespace {

const char kTag[] = "VIDEO_CALLBACK";

// Start and exit of the service run one at a time, so the flag and the lock take no lock.
bool g_bCallbackInited = false;
OSAK_S_Mutex *g_pstCallbackLock = nullptr;

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackInit(void)
{
    if (g_bCallbackInited) {
        __android_log_print(ANDROID_LOG_WARN, kTag,
                            "[VIDEO_CALLBACK]inited already by NuvMediaVideoCallbackInit");
        MMV_LOG_WARN("[VIDEO_CALLBACK]inited already");
        return 0;
    }
    auto *lock =
        static_cast<OSAK_S_Mutex *>(OSAK_MemMallocD(sizeof(OSAK_S_Mutex), __LINE__, __FILE__));
    if (lock == nullptr) {
        return -1;
    }
    if (OSAK_MutexInitRecursive(lock) != 0) {
        OSAK_MemFreeD(lock, __LINE__, __FILE__);
        return -1;
    }
    g_pstCallbackLock = lock;
    g_bCallbackInited = true;
    __android_log_print(ANDROID_LOG_WARN, kTag,
                        "[VIDEO_CALLBACK]Init ok by NuvMediaVideoCallbackInit");
    MMV_LOG_WARN("[VIDEO_CALLBACK]Init ok");
    return 0;
}

ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackUninit(void)
{
    if (!g_bCallbackInited) {
        __android_log_print(ANDROID_LOG_WARN, kTag,
                            "[VIDEO_CALLBACK]uninited already by NuvMediaVideoCallbackUninit");
        MMV_LOG_WARN("[VIDEO_CALLBACK]uninited already");
        return 0;
    }
    OSAK_MutexDestroy(g_pstCallbackLock);
    OSAK_MemFreeSetNullD(&g_pstCallbackLock, __LINE__, __FILE__);
    g_bCallbackInited = false;
    __android_log_print(ANDROID_LOG_WARN, kTag,
                        "[VIDEO_CALLBACK]Uninit ok by NuvMediaVideoCallbackUninit");
    MMV_LOG_WARN("[VIDEO_CALLBACK]Uninit ok");
    return 0;
}

}  // extern "C"
