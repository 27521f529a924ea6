#ifndef MMV_SEND_H_
#define MMV_SEND_H_

/* The encoder packet send path: the callback the engine calls with every RTP and RTCP packet of
 * an SVC encoder, the RTCP checks it makes, the EC marker packets and the hand-over of TMMBR and
 * TMMBN compounds to the RTCP send thread.
 *
 * The callback's user value is the address of the stream entry the encoder works for (an entry
 * of astSvcUpStream or astSvcDownStream) widened to 64 bits; only its low pointer-sized bits
 * are compared, so a sign- or zero-extended address both find the entry. */

#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "mmv_instance.h"
#include "zev_rtcp.h"

/* The stack buffer a packet is stamped and protected in. A packet that leaves no room in it for
 * the SRTCP index, the largest tag and the largest MKI is dropped. */
#define MMV_SEND_BUFFER 2000u
#define MMV_SEND_PROTECT_ROOM (4u + 16u + 16u)

/* A pending encoder RTCP compound is a zero-filled _RTCP_PACKET with SSRC 0. */
static_assert(sizeof(_RTCP_PACKET) == 1508, "pending RTCP record is 1508 bytes");

/* The EC-packet option (MMVSetEnableECPkt): markers before every 100th packet when not 0. */
extern std::atomic<uint32_t> g_uiEnableECPkt;

/* Packets dropped rather than sent in clear or cut, all instances together. RTP drops also
 * count in the instance's uiRtpSendFailNum. */
struct MmvSendDrops {
    std::atomic<uint32_t> uiRtpProtect{0};  /* SRTP on and the packet not protected */
    std::atomic<uint32_t> uiRtcpProtect{0}; /* SRTCP on and the compound not protected */
    std::atomic<uint32_t> uiNoRoom{0};      /* no room for tag and MKI */
    std::atomic<uint32_t> uiRtcpTooLong{0}; /* TMMBR/TMMBN compound over a pending record */
    std::atomic<uint32_t> uiClosed{0};      /* engine packet of a closed stream */
};
extern MmvSendDrops g_stSendDrops;

/* The packet callback of every SVC encoder: holds g_hSvcSendLock around VideoSvcEncoderSendProc
 * and always returns 0. */
int VideoSvcEncoderSendProcAddMutex(uint64_t ullUser, int iIsRtcp, const uint8_t *pucPkt,
                                    uint32_t uiLen);
/* Sends one encoder packet: RTP stamped and, with SRTP on, protected; RTCP checked, queued for
 * the RTCP send thread when it carries TMMBR or TMMBN, else protected and sent. Nothing of a
 * closed stream (bStreamClosed) is sent. */
void VideoSvcEncoderSendProc(uint64_t ullUser, int iIsRtcp, const uint8_t *pucPkt, uint32_t uiLen);

/* Sets *pbError to 1 when a compound must not be sent (a sender or receiver report whose first
 * report block names SSRC 0); otherwise leaves it. */
void CheckErrorPacket(const uint8_t *pucPkt, uint32_t uiLen, uint32_t *pbError);
/* 1 when the compound holds a TMMBR or TMMBN, else 0. At a full intra request (before any
 * TMMBR) its target SSRC, host order, goes to *puiFirSsrc (when given) and the walk ends. */
uint32_t CheckTmmbrPacket(const uint8_t *pucPkt, uint32_t uiLen, uint32_t *puiFirSsrc);
/* The SSRC word as stored in an RTP (bytes 8..11) or RTCP (bytes 4..7) packet; 0 when the
 * packet is too short. */
uint32_t VideoGetSsrc(const uint8_t *pucPkt, uint32_t uiLen, int iIsRtcp);
/* With the EC-packet option on, sends {0x40, 0x61, 0 x 6, SSRC word} on that video socket. */
void VideoSendEcPacket(int iSocketKind, uint32_t uiSsrcWord);
/* ---- TMMBR requests about the down streams and TMMBN answers (svc_tmmbr_send.cpp) ----------- */

/* How long a TMMBR waits for its TMMBN before it is sent once more. */
#define MMV_TMMBN_WAIT_MS 500u

/* Under g_hSvcHanderLock. Switches the periodic RTCP of the down streams whose bit rate moves
 * between zero and non-zero against the last table sent, keeps the table as the last one sent,
 * and sends one TMMBR compound for its pairs with a non-zero SSRC. With bWait set, a sent
 * compound (re)arms the resend timer. */
void SVCSendTmmbrPacket(tagMMVINSTANCE *pstMmv, const tagMMVSVCTMMBRTABLE *pstTable,
                        uint32_t bWait);
/* The resend timer's callback (timer thread; user value the instance): under g_hSvcHanderLock,
 * the last table once more without a new wait, when the channel is listed and the wait is still
 * on. */
void SVCWatiForTmmbnTimeout(void *pvMmv);
/* Answers a received TMMBR with a TMMBN of its pairs with a non-zero SSRC (at most 24). */
void SVCSendTmmbnPacket(tagMMVINSTANCE *pstMmv, const tagMMVSVCTMMBRPAIR *pstPairs,
                        uint32_t uiCount);
/* With SRTP on for sending, protects a compound the service made (room for the trailer behind
 * it); false when it must not leave: logged and counted in g_stSendDrops.uiRtcpProtect. */
bool MmvProtectServiceRtcp(const tagMMVINSTANCE *pstMmv, uint8_t *pucBuf, int *piLen);
/* Ends the wait and takes the resend timer off the instance, under g_hSvcHanderLock: the handle
 * to dispose of, or null. */
OSAK_RelTimerHandle MmvDetachTmmbrTimer(tagMMVINSTANCE *pstMmv);
/* Stops a detached timer, waits (at most 1 s) until the timer thread has taken it out of its
 * wheel, so no time-out of it runs any more, then frees it. Never under g_hSvcHanderLock: a
 * time-out waiting for that lock would hold the stop up. */
void MmvDisposeTmmbrTimer(OSAK_RelTimerHandle hTimer);
/* Both: ends the wait and frees the instance's resend timer. Never under g_hSvcHanderLock. */
void MmvFreeTmmbrTimer(tagMMVINSTANCE *pstMmv);

#endif
