#ifndef MEDIA_CALLFUNC_VIDEO_H_
#define MEDIA_CALLFUNC_VIDEO_H_

/* Binding of the video service library "libZEV_SVC_Video.so" by file name. Each function of the
 * binding order is looked up by name into an exported pointer of its own (pfnMMVOpenChannel
 * holds MMVOpenChannel), null while the library is not bound. Every caller reads the pointer once and
 * skips the call with "function: [%s] not found" when it is null. All 52 names must be
 * present: a library that lacks one is closed again and nothing stays bound. */

#include "mmv_api.h"
#include "zev_media_export.h"

/* The binding order. */
#define MEDIA_VIDEO_BIND_LIST(X)    \
    X(MMVInit)                      \
    X(MMVExit)                      \
    X(MMVSetLog)                    \
    X(MMVGetCaptureCount)           \
    X(MMVGetCaptureCapsCount)       \
    X(MMVEnumCaptureCaps)           \
    X(MMVGetCaptureCaps)            \
    X(MMVGetCodecsCount)            \
    X(MMVGetCodecCaps)              \
    X(MMVOpenChannel)               \
    X(MMVCloseChannel)              \
    X(MMVModifyDevice)              \
    X(MMVModifyRender)              \
    X(MMVPxtInitSubTunnel)          \
    X(MMVPxtUninitSubTunnel)        \
    X(MMVPxtBindSubTunnel)          \
    X(MMVPreOpen)                   \
    X(MMVPostClose)                 \
    X(MMVInitTunnel)                \
    X(MMVSetCallback)               \
    X(MMVSetExRenderCallBack)       \
    X(MMVRecord)                    \
    X(MMVRecordPause)               \
    X(MMVEnableSrtpInfo)            \
    X(MMVDisableSrtpSend)           \
    X(MMVDisableSrtpRecv)           \
    X(MMVLogSwitch)                 \
    X(MMVOpenStream)                \
    X(MMVCloseStream)               \
    X(MMVRecordEx)                  \
    X(MMVSetModifyARSMaxBR)         \
    X(MMVSetBackgrounded)           \
    X(MMVDoZevNotify)               \
    X(MMVEnableAutoTest)            \
    X(MMVSendEmptyPacket)           \
    X(MMVEnableNetAte)              \
    X(MMVUpdateLogParams)           \
    X(MMVUpdateZevLogParams)        \
    X(MMVSetDotdataCollectDuration) \
    X(MMVSetEnableECPkt)            \
    X(MMVGetHdEncoderMaxCount)      \
    X(MMVUpdateSvcUpStream)         \
    X(MMVUpdateSvcBitRate)          \
    X(MMVSvcSendDownStreamTmmbr)    \
    X(MMVSetAllSvcRemoteRenders)    \
    X(MMVSetAppState)               \
    X(MMVSetEncoderMaxCap)          \
    X(MMVSetFaceBeauty)             \
    X(MMVGetRecvRtpNum)             \
    X(MMVSetCPULevel)               \
    X(MMVSetAndroidObjectsForVideo) \
    X(MMVUpdateLocalAddr)

#define MEDIA_DECLARE_VIDEO_PFN(name) extern "C" ZEV_MEDIA_API decltype(&name) pfn##name;
MEDIA_VIDEO_BIND_LIST(MEDIA_DECLARE_VIDEO_PFN)
#undef MEDIA_DECLARE_VIDEO_PFN

extern "C" {
/* Binds the table; 0 when bound (or already bound), 1 when the library cannot be opened or
 * lacks a name. */
ZEV_MEDIA_API int MediaLoadVideo(void);
/* Clears the table and closes the library; always 0. A call in progress through a pointer
 * must have ended: the stop joins the message threads and ends the service first. */
ZEV_MEDIA_API int MediaunLoadVideo(void);
}

#endif
