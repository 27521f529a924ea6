// The upcall into the host's Java classes that lets the application pick the picture size and
// frame rate of a codec change, and the attach and detach of native threads to the Java VM.
//
// The upcall state (VM, receiver, method, parameter object and its field ids) changes and is
// used only under one recursive lock, so an upcall never sees a half-replaced object. The lock
// lives as long as the process: an upcall or a host call may hold it, or be about to take it,
// while the service exits, so service start and exit only mark the bridge started and stopped.
// Every line also goes to the Android log under "VIDEO_CALLBACK" at warning priority.

#include "video_callback.h"

#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "mmv_log.h"

namespace {

const char kTag[] = "VIDEO_CALLBACK";
const char kReceiverClass[] = "nuvsdk/Nuvmedia";
const char kParamClass[] = "nuvsdk/VideoCallBackParam";
const char kUpcallName[] = "changeVideoCodecCallback";
const char kUpcallSig[] = "(IIILjava/lang/Object;)V";
constexpr jint kJniVersion = 0x10004;

// Start and exit one at a time; an upcall on a fresh thread may start the bridge too.
std::mutex g_initLock;
std::atomic<bool> g_bInited{false};

// Made on first use and gone only with the library: no thread can be left holding or waiting
// for a lock that is gone.
std::recursive_mutex &CallbackLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The upcall state, under g_pstCallbackLock. The VM is kept from the first hand-over for good;
// attach and detach read it without the lock.
std::atomic<JavaVM *> g_pstUpcallVm{nullptr};
jobject g_upcallObject = nullptr;
jmethodID g_upcallMethod = nullptr;
jobject g_paramObject = nullptr;
jfieldID g_fidWidth = nullptr;
jfieldID g_fidHeight = nullptr;
jfieldID g_fidRate = nullptr;

// Holds the recursive upcall lock for its scope.
class UpcallLock {
public:
    UpcallLock() : held_(CallbackLock()) {}
    UpcallLock(const UpcallLock &) = delete;
    UpcallLock &operator=(const UpcallLock &) = delete;

private:
    std::lock_guard<std::recursive_mutex> held_;
};

// Starts the bridge when a caller finds it stopped.
void EnsureInited(const char *pcCaller)
{
    if (g_bInited.load()) {
        return;
    }
    NuvMediaVideoCallbackInit();
    VideoBridgeLog(kTag, "[VIDEO_CALLBACK]Init ok.", pcCaller);
}

// Clears a pending Java exception: true when there was one.
bool ClearException(JNIEnv *env, const char *pcWhat)
{
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionClear();
    VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]java exception cleared after %s", pcWhat);
    return true;
}

// True when obj is an instance of the upcall's class, whose method id the upcall uses.
bool IsReceiver(JNIEnv *env, jobject obj)
{
    if (obj == nullptr) {
        return false;
    }
    jclass cls = env->FindClass(kReceiverClass);
    if (cls == nullptr) {
        ClearException(env, "FindClass nuvsdk/Nuvmedia");
        return false;
    }
    bool is = env->IsInstanceOf(obj, cls) == JNI_TRUE;
    env->DeleteLocalRef(cls);
    return is;
}

// Method id of the upcall, and the parameter object with its field ids; under the lock.
void LookUpUpcall(JNIEnv *env)
{
    if (g_upcallMethod == nullptr) {
        jclass cls = env->FindClass(kReceiverClass);
        if (cls != nullptr) {
            g_upcallMethod = env->GetMethodID(cls, kUpcallName, kUpcallSig);
        }
        ClearException(env, "GetMethodID changeVideoCodecCallback");
        if (cls != nullptr) {
            env->DeleteLocalRef(cls);
        }
    }
    if (g_paramObject != nullptr) {
        return;
    }
    jclass cls = env->FindClass(kParamClass);
    if (cls == nullptr) {
        ClearException(env, "FindClass nuvsdk/VideoCallBackParam");
        return;
    }
    jmethodID init = env->GetMethodID(cls, "<init>", "(III)V");
    ClearException(env, "GetMethodID VideoCallBackParam");
    jobject param = init != nullptr ? env->NewObject(cls, init, -1, -1, -1) : nullptr;
    if (!ClearException(env, "VideoCallBackParam(-1, -1, -1)") && param != nullptr) {
        jfieldID w = env->GetFieldID(cls, "framewidth", "I");
        jfieldID h = w != nullptr ? env->GetFieldID(cls, "frameheight", "I") : nullptr;
        jfieldID r = h != nullptr ? env->GetFieldID(cls, "framerate", "I") : nullptr;
        if (!ClearException(env, "GetFieldID") && r != nullptr) {
            g_paramObject = env->NewGlobalRef(param);
            g_fidWidth = w;
            g_fidHeight = h;
            g_fidRate = r;
        }
    }
    if (param != nullptr) {
        env->DeleteLocalRef(param);
    }
    env->DeleteLocalRef(cls);
}

// The env of this thread; *pbAttached tells whether this call attached it. Null on failure.
JNIEnv *EnvForThread(JavaVM *vm, bool *pbAttached)
{
    *pbAttached = false;
    JNIEnv *env = nullptr;
    jint ret = vm->GetEnv(reinterpret_cast<void **>(&env), kJniVersion);
    VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]GetEnv result:%d, env:%x", ret,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(env)));
    if (ret == JNI_OK) {
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]GetEnv result is JNI_OK");
        return env;
    }
    if (ret != JNI_EDETACHED) {
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]GetEnv result is other error");
        return nullptr;
    }
    VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]GetEnv result is JNI_EDETACHED, attaching thread");
    ret = vm->AttachCurrentThread(reinterpret_cast<void **>(&env), nullptr);
    VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]attached thread:%d, env:%x", ret,
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(env)));
    if (ret < 0) {
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]attaching thread fail");
        return nullptr;
    }
    *pbAttached = true;
    return env;
}

// The upcall itself, under the lock: the Java method runs with the lock held, so the object,
// the method and the fields it uses cannot be replaced or released while it runs.
int NuvMediaChangeCodecJava(int iType, int iBitRate, int iMaxSize, int *piWidth, int *piHeight,
                            int *piFrameRate)
{
    UpcallLock lock;
    JavaVM *vm = g_pstUpcallVm.load();
    if (vm == nullptr || g_upcallObject == nullptr || g_upcallMethod == nullptr ||
        g_paramObject == nullptr || g_fidWidth == nullptr || g_fidHeight == nullptr ||
        g_fidRate == nullptr) {
        VideoBridgeLog(kTag, "[VIDEO_CALLBACK]global java things null", "NuvMediaChangeCodec");
        return -1;
    }
    bool attached = false;
    JNIEnv *env = EnvForThread(vm, &attached);
    if (env == nullptr) {
        return -1;
    }
    env->SetIntField(g_paramObject, g_fidWidth, -1);
    env->SetIntField(g_paramObject, g_fidHeight, -1);
    env->SetIntField(g_paramObject, g_fidRate, -1);
    VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]CallObjectMethod input:bitrate:%d, maxsize:%d", iBitRate,
                    iMaxSize);
    env->CallVoidMethod(g_upcallObject, g_upcallMethod, iType, iBitRate, iMaxSize, g_paramObject);
    // A throwing callback leaves the caller's values as they were.
    int result = ClearException(env, kUpcallName) ? -1 : 0;
    if (result == 0) {
        const int w = env->GetIntField(g_paramObject, g_fidWidth);
        const int h = env->GetIntField(g_paramObject, g_fidHeight);
        const int r = env->GetIntField(g_paramObject, g_fidRate);
        *piWidth = w > 0 ? w : *piWidth;
        *piHeight = h > 0 ? h : *piHeight;
        *piFrameRate = r > 0 ? r : *piFrameRate;
        VideoBridgeLogf(kTag,
                        "[VIDEO_CALLBACK]callback return:size %dx%d, fps %d;final param:size "
                        "%dx%d, fps %d",
                        w, h, r, *piWidth, *piHeight, *piFrameRate);
    }
    if (attached) {
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]detaching thread");
        jint ret = vm->DetachCurrentThread();
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]detached thread:%d", ret);
        if (ret < 0) {
            VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]detaching thread fail");
            return -1;
        }
    }
    return result;
}

}  // namespace

void VideoBridgeLogf(const char *pcTag, const char *pcFormat, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, pcFormat);
    vsnprintf(text, sizeof(text), pcFormat, ap);
    va_end(ap);
    __android_log_write(ANDROID_LOG_WARN, pcTag, text);
    MMV_LOG_WARN("%s", text);
}

void VideoBridgeLog(const char *pcTag, const char *pcText, const char *pcCaller)
{
    __android_log_print(ANDROID_LOG_WARN, pcTag, "%s by %s", pcText, pcCaller);
    MMV_LOG_WARN("%s", pcText);
}

int NuvMediaChangeCodec(int iType, int iBitRate, int iMaxSize, int *piWidth, int *piHeight,
                        int *piFrameRate)
{
    EnsureInited("NuvMediaChangeCodec");
    if (iType != 1 && iType != 2) {
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]input type error");
        return -1;
    }
    // The frame rate is read and written like the size, so it must be there too.
    if (piWidth == nullptr || piHeight == nullptr || piFrameRate == nullptr) {
        VideoBridgeLog(kTag, "[VIDEO_CALLBACK]input error", "NuvMediaChangeCodec");
        return -1;
    }
    VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]original param:framesize %dx%d, framerate %d", *piWidth,
                    *piHeight, *piFrameRate);
    return NuvMediaChangeCodecJava(iType, iBitRate, iMaxSize, piWidth, piHeight, piFrameRate);
}

extern "C" {

ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackInit(void)
{
    std::lock_guard<std::mutex> guard(g_initLock);
    if (g_bInited.exchange(true)) {
        VideoBridgeLog(kTag, "[VIDEO_CALLBACK]inited already", "NuvMediaVideoCallbackInit");
        return 0;
    }
    (void)CallbackLock();
    VideoBridgeLog(kTag, "[VIDEO_CALLBACK]Init ok", "NuvMediaVideoCallbackInit");
    return 0;
}

ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackUninit(void)
{
    std::lock_guard<std::mutex> guard(g_initLock);
    if (!g_bInited.exchange(false)) {
        VideoBridgeLog(kTag, "[VIDEO_CALLBACK]uninited already", "NuvMediaVideoCallbackUninit");
        return 0;
    }
    // The lock, the global references and the ids stay for a later start.
    VideoBridgeLog(kTag, "[VIDEO_CALLBACK]Uninit ok", "NuvMediaVideoCallbackUninit");
    return 0;
}

ZEV_SVC_VIDEO_API void NuvMediaSetChangeVideoCodec(JavaVM *vm, JNIEnv *env, jobject obj)
{
    EnsureInited("NuvMediaSetChangeVideoCodec");
    if (env == nullptr) {
        VideoBridgeLog(kTag, "[VIDEO_CALLBACK]env==null", "NuvMediaSetChangeVideoCodec");
        return;
    }
    // The method id belongs to nuvsdk/Nuvmedia: any other object gets no upcall.
    const bool receiver = IsReceiver(env, obj);
    UpcallLock lock;
    JavaVM *none = nullptr;
    if (vm != nullptr && g_pstUpcallVm.compare_exchange_strong(none, vm)) {
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]setting java vm:%x",
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(vm)));
    }
    if (g_upcallObject != nullptr) {
        env->DeleteGlobalRef(g_upcallObject);
    }
    g_upcallObject = receiver ? env->NewGlobalRef(obj) : nullptr;
    LookUpUpcall(env);
}

ZEV_SVC_VIDEO_API int NuvMediaChangeVideoCodec(int iBitRate, int iMaxSize, int *piWidth,
                                               int *piHeight, int *piFrameRate)
{
    return NuvMediaChangeCodec(1, iBitRate, iMaxSize, piWidth, piHeight, piFrameRate);
}

ZEV_SVC_VIDEO_API int NuvMediaChangeDataCodec(int iBitRate, int iMaxSize, int *piWidth,
                                              int *piHeight, int *piFrameRate)
{
    return NuvMediaChangeCodec(2, iBitRate, iMaxSize, piWidth, piHeight, piFrameRate);
}

ZEV_SVC_VIDEO_API int NuvMediaAttachCurrentThread(void)
{
    JavaVM *vm = g_pstUpcallVm.load();
    if (vm == nullptr) {
        return -1;
    }
    bool attached = false;
    return EnvForThread(vm, &attached) != nullptr ? 0 : -1;
}

ZEV_SVC_VIDEO_API int NuvMediaDetachCurrentThread(void)
{
    JavaVM *vm = g_pstUpcallVm.load();
    if (vm == nullptr) {
        return -1;
    }
    JNIEnv *env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void **>(&env), kJniVersion) == JNI_OK) {
        jint ret = vm->DetachCurrentThread();
        VideoBridgeLogf(kTag, "[VIDEO_CALLBACK]detached thread:%d", ret);
    }
    return 0;
}

}  // extern "C"
