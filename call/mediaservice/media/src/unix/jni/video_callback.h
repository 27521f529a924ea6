#ifndef VIDEO_CALLBACK_H_
#define VIDEO_CALLBACK_H_

/* The Java bridge of the video service: the entries the host's Java classes call, the upcall
 * that lets the application pick the size and rate of a codec change, and the attach and
 * detach of native threads to the Java VM. */

#include <jni.h>

#include "zev_svc_video_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the bridge started (service start): 0, also when it was. */
ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackInit(void);
/* Marks it stopped (service exit): 0. The upcall state's lock lives on with the process, since
 * an upcall or a host call may hold it meanwhile; the Java references stay. */
ZEV_SVC_VIDEO_API int NuvMediaVideoCallbackUninit(void);

/* Hands over the Java VM and the application object: stores the VM and a global reference to
 * the object, gives both to the engine and installs the upcall and the detach callback. The
 * engine's result; on a refusal the previous object stays. */
ZEV_SVC_VIDEO_API int SetAndroidObjectsForVideo(JNIEnv *env, jobject receiver, jobject obj);
/* Stores the array's bytes (or, without an array, only the size) in the show-bitmap store: 0. */
ZEV_SVC_VIDEO_API int SetShowBitmap(JNIEnv *env, jbyteArray data, jint width, jint height);

/* Sets the upcall's VM (the first one stays), its receiver (a nuvsdk.Nuvmedia, else none) and
 * looks up the method and the parameter object. */
ZEV_SVC_VIDEO_API void NuvMediaSetChangeVideoCodec(JavaVM *vm, JNIEnv *env, jobject obj);
/* Asks the application for the size and rate of a video (or auxiliary-stream) codec change:
 * values above 0 replace the caller's. 0, or -1 without the Java side, on a bad argument or
 * when the callback throws (the values stay). */
ZEV_SVC_VIDEO_API int NuvMediaChangeVideoCodec(int iBitRate, int iMaxSize, int *piWidth,
                                               int *piHeight, int *piFrameRate);
ZEV_SVC_VIDEO_API int NuvMediaChangeDataCodec(int iBitRate, int iMaxSize, int *piWidth,
                                              int *piHeight, int *piFrameRate);
/* Attach and detach the calling thread: 0, or -1 without a VM. */
ZEV_SVC_VIDEO_API int NuvMediaAttachCurrentThread(void);
ZEV_SVC_VIDEO_API int NuvMediaDetachCurrentThread(void);

/* Type 1 (video) or 2 (auxiliary stream) of the two codec-change entries. */
int NuvMediaChangeCodec(int iType, int iBitRate, int iMaxSize, int *piWidth, int *piHeight,
                        int *piFrameRate);

#ifdef __cplusplus
}

/* A line on the Android log under the tag at warning priority and on the video log. */
void VideoBridgeLogf(const char *pcTag, const char *pcFormat, ...)
    __attribute__((format(printf, 2, 3)));
/* "text by caller" on the Android log, "text" on the video log. */
void VideoBridgeLog(const char *pcTag, const char *pcText, const char *pcCaller);
#endif

#endif
