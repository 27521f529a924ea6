#ifndef SVC_RTCP_H_
#define SVC_RTCP_H_

/* RTCP of the SVC streams beside the encoders' own: received compounds split per SSRC and handed
 * to the stream decoders, with the far end's TMMBR answered and its TMMBN taken as the answer to
 * ours (svc_rtcp_recv.cpp); the encoders' TMMBR-bearing RTCP queued per instance and merged by
 * the instance's RTCP send thread (svc_rtcp_send.cpp). */

#include <stdint.h>

#include <array>
#include <vector>

#include "mmv_instance.h"
#include "zev_rtcp.h"

/* The receive buffer of a stream: no RTCP compound is longer once unprotected. */
#define MMV_RTCP_RECV_MAX 1500u
/* Per-SSRC compounds taken from one received compound. */
#define MMV_RTCP_SPLIT_MAX 20u

/* Handles one RTCP compound received from the far end's RTCP port. With SRTP on for receiving it
 * is unprotected in place first (the buffer is changed); the length is what was read. Nothing of
 * the compound is kept after the call. */
void VideoSvcDecoderRecvRtcpPacket(tagMMVINSTANCE *pstMmv, uint8_t *pucBuf, uint32_t uiLen);

/* Bandwidth raised with event 31 for a TMMBR rate (units of 1024 bit/s): the part above the
 * adaptive-rate ceiling, at least 63. */
uint32_t MmvTmmbrEventBandwidth(uint32_t uiRate, uint32_t uiArsMaxBitRate);

/* ---- Pending encoder RTCP of an instance and its merge (svc_rtcp_send.cpp) ------------------ */

/* The merge's output limit, and its records per compound. */
#define MMV_RTCP_MERGE_MAX 1400u
#define MMV_RTCP_MERGE_ROUND 20u

/* One queued encoder RTCP compound: a zero-filled record with SSRC 0. */
typedef struct tagMMVRTCPCELL {
    _RTCP_PACKET stRecord;
    struct tagMMVRTCPCELL *pstNext;
} tagMMVRTCPCELL;

/* Queues a copy of an encoder RTCP compound on the instance for its RTCP send thread; one
 * longer than a record holds is dropped whole and counted. Engine threads call it from their
 * packet callbacks: it never waits for a lock (the instance's list is taken whole by an atomic
 * exchange, never popped cell by cell). */
void InsertRtcp(tagMMVINSTANCE *pstMmv, const uint8_t *pucPkt, uint32_t uiLen);
/* Takes every cell queued on the instance, oldest first; the caller frees them with
 * MmvFreeRtcpCells. */
tagMMVRTCPCELL *MmvTakePendingRtcp(tagMMVINSTANCE *pstMmv);
void MmvFreeRtcpCells(tagMMVRTCPCELL *pstCells);
/* Frees every cell still queued on the instance. */
void MmvFreePendingRtcp(tagMMVINSTANCE *pstMmv);

/* What one RTCP send thread keeps between merges: per round of 20 records, the {sender SSRC,
 * maximum total bit rate} list of the last compound sent. */
struct MmvRtcpMerge {
    std::vector<std::array<_RTCP_TMMBR_INFO, RTCP_TMMBR_TABLE>> vecPrev;
};
/* One merge cycle: every queued record leaves the queue; each round of 20 is merged into one
 * compound, sent when its list differs from the round's last one. Gives the compounds sent. */
uint32_t HandlePktDataComposeRtcp(tagMMVINSTANCE *pstMmv, MmvRtcpMerge *pstMerge);

#endif
