#ifndef MMV_DOWNSTREAM_H_
#define MMV_DOWNSTREAM_H_

/* The SVC down streams of an instance: one remote participant's stream each, with its decoder, the
 * RTCP-only encoder that reports on it and, when the host names a window, its remote render.
 *
 * The render operations (create, release, render enable and disable, the host's render sets, the
 * stream close) run one at a time under MmvRenderOpsLocked; they change the entries under the
 * down-stream table lock (mmv_instance.h) and stop and delete engine objects outside it, after
 * the entry no longer shows them. */

#include <netinet/in.h>
#include <stdint.h>

#include <atomic>

#include "mmv_instance.h"

/* Index that stands for no entry in the operations that return one. */
#define MMV_DOWN_STREAM_NONE MMV_SVC_DOWN_STREAM_NUM

/* The channel mode of the engine's decoders; down-stream creation sets it to 2. */
extern std::atomic<uint32_t> g_enChannelMode;

/* Serialises the render operations of every instance for its life. Taken before any other lock
 * of the service. */
class MmvRenderOpsLocked {
public:
    MmvRenderOpsLocked();
    ~MmvRenderOpsLocked();
    MmvRenderOpsLocked(const MmvRenderOpsLocked &) = delete;
    MmvRenderOpsLocked &operator=(const MmvRenderOpsLocked &) = delete;
};

/* ---- Down streams (svc_downstream.cpp) --------------------------------------------------------- */

/* The entry of the render's SSRC (existing or new, with its coders created and started):
 * 0 to 23, or MMV_DOWN_STREAM_NONE on failure (the entry then is free). */
uint32_t SVCCreateDownStream(tagMMVINSTANCE *pstMmv, const tagMMVSVCRENDER *pstRender);
/* Stops and deletes the stream's engine objects and frees its entry: 0, or 1 when no entry holds
 * the SSRC. */
uint32_t SVCReleaseDownStreamCoder(tagMMVINSTANCE *pstMmv, uint32_t uiSsrc);
/* 1 when the render of entry uiIndex is started (or was), 0 on failure. */
uint32_t MMVEnableSvcRemoteRender(tagMMVINSTANCE *pstMmv, void *hWindow, uint32_t uiIndex);
/* 1 when the render of entry uiIndex is gone (or there was none), 0 on failure. */
uint32_t MMVDisableSvcRemoteRender(tagMMVINSTANCE *pstMmv, uint32_t uiIndex);
/* Index of the entry that shows the window, -1 for none, a null instance or a null window. */
int32_t GetRemoteRenderIndex(tagMMVINSTANCE *pstMmv, void *hWindow);
/* Removes the decoder-output hook of entry uiIndex: 0, or 1 when the engine refused. */
uint32_t DeRegisterSVCFrameCallbak(tagMMVINSTANCE *pstMmv, uint32_t uiIndex);
/* The stream close's share: every stream whose decoder runs is stopped, loses its render and is
 * released. */
void MmvCloseDownStreams(tagMMVINSTANCE *pstMmv);
/* The channel close's share: every stream left is released, so no engine object outlives the
 * record its callbacks point into. */
void MmvReleaseAllDownStreams(tagMMVINSTANCE *pstMmv);

/* ---- Remote renders (svc_remote_render.cpp) ---------------------------------------------------- */

/* Applies a render to the entry uiIndex that holds its SSRC: 0 done or nothing to do, 1 failure. */
uint32_t mmvUpdateSvcRemoteRenderById(tagMMVINSTANCE *pstMmv, const tagMMVSVCRENDER *pstRender,
                                      uint32_t uiIndex);
/* Logs the down streams in use. */
void MmvSvcDumpDownStreams(tagMMVINSTANCE *pstMmv);
/* Engine frame hooks of externally rendered remote and auxiliary-stream pictures. */
void CallbackRemoteFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame);
void CallbackDataFrame(uint64_t ullUser, uint32_t uiHookId, const ZEV_V_HOOK_FRAME *pstFrame);

/* ---- Receive path (mmv_recv_thread.cpp) -------------------------------------------------------- */

/* Routes one datagram read from the RTP socket (uiLen bytes from *pstFrom) to the decoder of its
 * down stream, or drops it; counts it in uiRecvRtpNum. Only the remote RTP address *pstRemote
 * (network order) is taken. puiCount is the receive thread's count of datagrams read. */
void VideoSvcDecoderRecvRtpPacket(tagMMVINSTANCE *pstMmv, uint8_t *pucBuf, uint32_t uiLen,
                                  const struct sockaddr_in *pstFrom,
                                  const struct sockaddr_in *pstRemote, uint32_t *puiCount);

#endif
