#ifndef MMV_UPSTREAM_H_
#define MMV_UPSTREAM_H_

/* The SVC up streams of an instance: one encoder of the local capture per SSRC, each with the
 * decoder that takes the RTCP about that SSRC. The command-queue worker adds, changes and removes
 * them under g_hSvcHanderLock; the packet send and RTCP receive threads find them by SSRC. */

#include <stdint.h>

#include "mmv_instance.h"
#include "zev_video.h"

/* The up stream's SSRC word. The worker writes it under g_hSvcHanderLock; the send and receive
 * threads read it without that lock, so both sides go through these. */
static inline uint32_t MmvUpSsrcGet(const tagMMVUPSTREAM *pstUp)
{
    return __atomic_load_n(&pstUp->uiSsrc, __ATOMIC_ACQUIRE);
}
static inline void MmvUpSsrcSet(tagMMVUPSTREAM *pstUp, uint32_t uiSsrc)
{
    __atomic_store_n(&pstUp->uiSsrc, uiSsrc, __ATOMIC_RELEASE);
}

/* The up stream's picture size. The worker writes it under g_hSvcHanderLock; the video media
 * thread reads it without that lock to pick the main up stream (a down stream's sender SSRC),
 * so both sides go through these. */
static inline void MmvUpSizeGet(const tagMMVUPSTREAM *pstUp, uint32_t *puiWidth,
                                uint32_t *puiHeight)
{
    *puiWidth = __atomic_load_n(&pstUp->uiWidth, __ATOMIC_RELAXED);
    *puiHeight = __atomic_load_n(&pstUp->uiHeight, __ATOMIC_RELAXED);
}
static inline void MmvUpSizeSet(tagMMVUPSTREAM *pstUp, uint32_t uiWidth, uint32_t uiHeight)
{
    __atomic_store_n(&pstUp->uiWidth, uiWidth, __ATOMIC_RELAXED);
    __atomic_store_n(&pstUp->uiHeight, uiHeight, __ATOMIC_RELAXED);
}

/* The first up-stream entry, in index order, whose SSRC (host order) is uiSsrc: 0 and its index
 * in *puiIndex, else 1 with *puiIndex untouched. An SSRC of 0 marks free entries and is never
 * found. A null instance or out index gives 1. */
uint32_t VideoFindUpStreamBySsrc(const tagMMVINSTANCE *pstMmv, uint32_t uiSsrc, uint32_t *puiIndex);

/* ---- Engine records of an up-stream encoder (svc_upstream_records.cpp) ----------------------- */

/* At most this many layers and quality pairs go to the engine. */
#define MMV_UP_MAX_LAYERS 7u

/* The encoder parameters of the up stream (zero-filled, then filled); bHarq is 1 when the HARQ
 * extension id is in use. */
void MmvFillUpEncoderParams(const tagMMVINSTANCE *pstMmv, const tagMMVUPSTREAM *pstUp,
                            uint32_t bHarq, ZEV_V_ENCODER_PARAMS *pstOut);
/* The quality pairs of the up stream, last item first. */
void MmvFillUpQualityParams(const tagMMVUPSTREAM *pstUp, ZEV_V_QUALITY_PARAMS *pstOut);
/* The H.264 parameters with the instance's packet mode (0 for an unknown one). */
void MmvFillUpH264Params(const tagMMVINSTANCE *pstMmv, const tagMMVUPSTREAM *pstUp,
                         ZEV_V_H264_PARAMS *pstOut);
/* 1 for the 160x90 stream, whose encoder is always software with P number 1. */
uint32_t MmvUpIsTiny(const tagMMVUPSTREAM *pstUp);
/* Sets the HARQ extension id on the encoder when the instance has one (1..14) and sends H.264:
 * 1 when it is in use (the attribute call's failure is only reported), else 0. */
uint32_t MmvUpSetHarq(const tagMMVINSTANCE *pstMmv, ZEV_V_HANDLE hEncoder);
/* Encoder parameters then quality pairs: 0, or 1 after a reported engine refusal. */
uint32_t MmvUpApplyEncoderParams(const tagMMVINSTANCE *pstMmv, uint32_t uiIndex);
/* MMVSetEncoderMaxCap with the instance's words when the first of them is set. */
void MmvUpApplyMaxCap(tagMMVINSTANCE *pstMmv);

/* ---- Life cycle of one up stream -------------------------------------------------------------- */

/* Adaptive-rate settings from the stream's configuration rows: 0, 1 refused, 4 null instance. */
uint32_t EncoderSetArsParams(tagMMVINSTANCE *pstMmv, uint32_t uiIndex);
/* Creates, parameterises, connects and starts the up stream of a filled entry: 1 when set up to
 * the end, 0 when it stopped early (the handles made so far stay in the entry). */
uint32_t SVCAddUpStream(tagMMVINSTANCE *pstMmv, uint32_t uiIndex);
/* Stops and deletes the entry's encoder and RTCP decoder; every step runs whatever the earlier
 * ones gave. SSRC and sizes stay for the caller to clear. */
void SVCDelUpStream(tagMMVINSTANCE *pstMmv, uint32_t uiIndex);
/* Frees the entry: SSRC first (atomically), then the rest. */
void MmvUpClear(tagMMVUPSTREAM *pstUp);
/* Removes every up stream still occupied: engine objects, then the entry. For a channel close,
 * under g_hSvcHanderLock, of up streams that the posted empty table has not reached. */
void MmvRemoveAllUpStreams(tagMMVINSTANCE *pstMmv);

/* ---- Encoder-decoder pairing and the RTCP sender SSRC of the down streams -------------------- */

/* ZEV_V_Encoder_Connect: 0, or the engine's result (reported). */
int32_t EngineEncoderConnect(ZEV_V_HANDLE hEncoder, ZEV_V_HANDLE hDecoder);
/* The SSRC of the largest occupied up stream (a later entry wins a tie), 0 when there is none. */
uint32_t MmvMainUpStreamSsrc(const tagMMVINSTANCE *pstMmv);
/* Gives every down stream's RTCP encoder the main up stream's SSRC as sender SSRC. */
void SVCUpdateDownStreamEncSsrc(tagMMVINSTANCE *pstMmv);

/* ---- Commands of the queue (svc_upstream_update.cpp, svc_upstream_tmmbr.cpp) ------------------ */

/* Reconciles the up streams with a posted table (its count clamped to 4 in place). */
void SVCUpdateUpStream(tagMMVINSTANCE *pstMmv, tagMMVSVCRESOLUTIONTABLE *pstTable);
/* New encoder parameters for a running up stream whose size or items changed. */
void SVCModifyUpStreamParam(tagMMVINSTANCE *pstMmv, uint32_t uiIndex);
/* Logs the up streams. */
void PrintSvcStreamParam(const tagMMVINSTANCE *pstMmv);
/* Hands the granted bit rates to the up streams' RTCP decoders. */
void SVCSetUpStreamTmmbr(tagMMVINSTANCE *pstMmv, const tagMMVSVCTMMBRTABLE *pstTable);

#ifdef __cplusplus
extern "C" {
#endif
/* Raises the capture's frame rate to the largest frame rate of the table's entries. */
ZEV_SVC_VIDEO_API void SVCSetCaptureParam(void *hMmv, const tagMMVSVCRESOLUTIONTABLE *pstTable);
#ifdef __cplusplus
}
#endif

/* The unsent-packet callback of every up-stream encoder: nothing to do. */
int VideoSvcUnsentPktCallBack(uint64_t ullUser, const uint8_t *pucPkt, uint32_t uiLen);

#endif
