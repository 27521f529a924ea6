// The entries the host's Java classes call: the hand-over of the Java VM and the application
// object, the show bitmap, and the zoom and pan of the remote renders. The Java methods are
// native methods of nuvsdk.Nuvmedia (instance methods there) and two of them also of
// zentaclient.sdk.Nuvmedia; the native side only passes their receiver along. Every line goes
// to the Android log under "nuvsdk_nuvmedia" at warning priority and to the video log.

#include <android/log.h>

#include "mmv_api.h"
#include "mmv_log.h"
#include "video_callback.h"
#include "zev_video.h"

namespace {

const char kTag[] = "nuvsdk_nuvmedia";

// The VM and the application object as the engine holds them. The host hands them over from
// its main thread, once or again after a restart of its Java side.
JavaVM *g_JavaVM_video = nullptr;
jobject g_context = nullptr;

// The object the upcall runs on: the application object when it is a nuvsdk.Nuvmedia (hosts
// that pass their Nuvmedia), else the entry's receiver when it is one, else none.
jobject UpcallReceiver(JNIEnv *env, jobject receiver, jobject obj)
{
    jclass cls = env->FindClass("nuvsdk/Nuvmedia");
    if (cls == nullptr) {
        env->ExceptionClear();
        VideoBridgeLogf(kTag, "SetAndroidObjectsForVideo, class nuvsdk/Nuvmedia not found");
        return nullptr;
    }
    jobject chosen = nullptr;
    if (obj != nullptr && env->IsInstanceOf(obj, cls)) {
        chosen = obj;
    } else if (receiver != nullptr && env->IsInstanceOf(receiver, cls)) {
        chosen = receiver;
    }
    env->DeleteLocalRef(cls);
    return chosen;
}

// Zoom and pan of a remote render, logged under the entry's name.
jint ControlRemoteRender(const char *pcEntry, void (*pfnControl)(float, float, float), jfloat rate,
                         jfloat transx, jfloat transy)
{
    VideoBridgeLogf(kTag, "%s(rate:%f, transx:%f, transy:%f)", pcEntry, rate, transx, transy);
    pfnControl(rate, transx, transy);
    return 0;
}

// Detach callback of the command-queue worker, which ends the thread after it.
void DetachThread()
{
    NuvMediaDetachCurrentThread();
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API int SetAndroidObjectsForVideo(JNIEnv *env, jobject receiver, jobject obj)
{
    if (env == nullptr) {
        MMV_LOG_ERR("SetAndroidObjectsForVideo fail: env is null");
        return -1;
    }
    JavaVM *vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK || vm == nullptr) {
        VideoBridgeLogf(kTag, "SetAndroidObjectsForVideo fail: no java vm");
        return -1;
    }
    g_JavaVM_video = vm;
    jobject context = obj != nullptr ? env->NewGlobalRef(obj) : nullptr;
    __android_log_print(ANDROID_LOG_WARN, kTag,
                        "SetAndroidObjectsForVideo, g_JavaVM_video: %d, g_context: %d",
                        static_cast<int>(reinterpret_cast<intptr_t>(vm)),
                        static_cast<int>(reinterpret_cast<intptr_t>(context)));
    MMV_LOG_INFO("SetAndroidObjectsForVideo, java vm: %x, java obj: %x",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(vm)),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
    int32_t ret = ZEV_V_Engine_SetAndroidObjects(vm, context);
    if (ret != 0) {
        __android_log_print(ANDROID_LOG_ERROR, kTag, "SetAndroidObjectsForVideo fail");
        MMV_LOG_ERR("SetAndroidObjectsForVideo fail");
        // The engine still holds the previous object: keep that one, drop the new reference.
        if (context != nullptr) {
            env->DeleteGlobalRef(context);
        }
        env->DeleteLocalRef(obj);
        return ret;
    }
    // The engine took the new object: the previous one may go.
    if (g_context != nullptr) {
        env->DeleteGlobalRef(g_context);
    }
    g_context = context;
    NuvMediaSetChangeVideoCodec(vm, env, UpcallReceiver(env, receiver, obj));
    MMVSetDetachThreadCallback(DetachThread);
    env->DeleteLocalRef(obj);
    return 0;
}

ZEV_SVC_VIDEO_API int SetShowBitmap(JNIEnv *env, jbyteArray data, jint width, jint height)
{
    jsize len = 0;
    jbyte *bytes = nullptr;
    if (env != nullptr && data != nullptr) {
        len = env->GetArrayLength(data);
        bytes = env->GetByteArrayElements(data, nullptr);
        MMV_LOG_INFO("[MMD]data len:%d,buffer:%x", static_cast<int>(len),
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(bytes)));
    }
    if (bytes != nullptr) {
        __android_log_write(ANDROID_LOG_WARN, kTag, "SetShowBitmap,mode A:setting buffer");
        MMV_LOG_WARN("[MMD]SetShowBitmap,mode A:setting buffer");
        // The store checks the length against the size and copies what it keeps.
        MDSetBitmap(reinterpret_cast<const uint8_t *>(bytes), static_cast<uint32_t>(len),
                    static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        env->ReleaseByteArrayElements(data, bytes, 0);
        return 0;
    }
    __android_log_print(ANDROID_LOG_WARN, kTag, "SetShowBitmap,mode B:setting size(%d x %d)",
                        static_cast<int>(width), static_cast<int>(height));
    MMV_LOG_WARN("[MMD]SetShowBitmap,mode B:setting size");
    MDSetBitmap(nullptr, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return 0;
}

JNIEXPORT ZEV_SVC_VIDEO_API jint JNICALL
Java_nuvsdk_Nuvmedia_SetAndroidObjectsForVideo(JNIEnv *env, jobject thiz, jobject obj)
{
    return SetAndroidObjectsForVideo(env, thiz, obj);
}

JNIEXPORT ZEV_SVC_VIDEO_API jint JNICALL
Java_zentaclient_sdk_Nuvmedia_SetAndroidObjectsForVideo(JNIEnv *env, jobject thiz, jobject obj)
{
    return SetAndroidObjectsForVideo(env, thiz, obj);
}

JNIEXPORT ZEV_SVC_VIDEO_API jint JNICALL Java_nuvsdk_Nuvmedia_SetShowBitmap(JNIEnv *env, jobject,
                                                                            jbyteArray data,
                                                                            jint width, jint height)
{
    return SetShowBitmap(env, data, width, height);
}

JNIEXPORT ZEV_SVC_VIDEO_API jint JNICALL Java_zentaclient_sdk_Nuvmedia_SetShowBitmap(
    JNIEnv *env, jobject, jbyteArray data, jint width, jint height)
{
    return SetShowBitmap(env, data, width, height);
}

JNIEXPORT ZEV_SVC_VIDEO_API jint JNICALL Java_nuvsdk_Nuvmedia_ControlVideoRemoteRender(
    JNIEnv *, jobject, jfloat rate, jfloat transx, jfloat transy)
{
    return ControlRemoteRender("ControlVideoRemoteRender", MMVCtrlVideoRmtRender, rate, transx,
                               transy);
}

JNIEXPORT ZEV_SVC_VIDEO_API jint JNICALL Java_nuvsdk_Nuvmedia_ControlDataRemoteRender(
    JNIEnv *, jobject, jfloat rate, jfloat transx, jfloat transy)
{
    return ControlRemoteRender("ControlDataRemoteRender", MMVCtrlDataRmtRender, rate, transx,
                               transy);
}

}  // extern "C"
