#ifndef SVC_RTCP_H_
#define SVC_RTCP_H_

/* RTCP of the SVC streams beside the encoders' own: received compounds split per SSRC and handed
 * to the stream decoders, with the far end's TMMBR answered and its TMMBN taken as the answer to
 * ours (svc_rtcp_recv.cpp); the encoders' TMMBR-bearing RTCP queued per instance and merged by
 * the instance's RTCP send thread (svc_rtcp_send.cpp). */

#include <stdint.h>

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

#endif
