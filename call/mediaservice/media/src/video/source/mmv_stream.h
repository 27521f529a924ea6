#ifndef MMV_STREAM_H_
#define MMV_STREAM_H_

/* The stream side of a video instance: the per-stream threads (receive, statistics, RTCP send,
 * keep-alive), the socket binding of a stream, the keep-alive packets and their pace, SRTP per
 * direction and the command-queue deal function.
 *
 * Every thread of a stream stays joinable: the stream close sets its stop flag, waits (bounded)
 * for the thread's exit signal and then joins it, so no thread outlives the close. */

#include <stdint.h>

#include <atomic>

#include "mmv_instance.h"
#include "nuv_mask_keyword.h"
#include "video_queue.h"
#include "zev_svc_srtp.h"

/* Holds an OS adapter lock for its life; a null lock (service stopped) is not taken. */
class MmvLockHeld {
public:
    explicit MmvLockHeld(OSAK_S_Mutex *pstLock) : m_pstLock(pstLock)
    {
        if (m_pstLock != nullptr) {
            OSAK_MutexLock(m_pstLock);
        }
    }
    ~MmvLockHeld()
    {
        if (m_pstLock != nullptr) {
            OSAK_MutexUnLock(m_pstLock);
        }
    }
    MmvLockHeld(const MmvLockHeld &) = delete;
    MmvLockHeld &operator=(const MmvLockHeld &) = delete;

private:
    OSAK_S_Mutex *m_pstLock;
};

/* The masked form of an address for the logs; "" when it cannot be masked. */
struct MaskedAddr {
    explicit MaskedAddr(const char *pcAddr)
    {
        if (nuv_filter_ipaddr_str(pcAddr, acText, sizeof(acText)) != 0) {
            acText[0] = '\0';
        }
    }
    char acText[NUV_MASK_OUT_MIN] = "";
};

/* ---- Process-wide words of the keep-alive and tunnel code (mmv_keepalive.cpp, mmv_tunnel.cpp) */

/* Video sub-tunnel initialisations not yet released. */
extern uint32_t g_uiPxtSubTunnelInitCount;
/* Users of the data sub-tunnel: 0x1 the call, 0x2 the data conference. */
extern uint32_t g_uiModuleUseDataSubTunnel;
/* 1 while a keep-alive thread in its first 600 ticks sends on every tick; the first thread to
 * finish that phase clears it. Keep-alive threads of several streams share it. */
extern std::atomic<uint32_t> g_bEmptyPktFastPhase;

#define MMV_DATA_TUNNEL_CALL 0x1u
#define MMV_DATA_TUNNEL_DATACONF 0x2u

/* ---- Keep-alive (mmv_keepalive.cpp) ------------------------------------------------------------ */

#define MMV_KEEPALIVE_TICK_MS 50u
#define MMV_KEEPALIVE_FAST_TICKS 600u

/* The keep-alive period in 50 ms ticks of an interval in seconds: interval x 20, at least 1 and
 * at most 0xFFFFFFFF. */
uint32_t MmvKeepAlivePeriod(uint32_t uiIntervalSec);
/* One tick of the keep-alive pace: true when the packets go out on this tick. Moves the tick
 * counter on and ends the shared fast phase at its 600th tick. */
bool MmvKeepAliveTick(uint32_t *puiTick, uint32_t uiPeriod);
/* True for the 8-byte keep-alive a far end's stream sends to our RTCP port (the form of
 * MMVSendEmptyPacket): it carries no RTCP and comes in clear whether SRTP is on or not. */
bool MmvIsRtcpKeepAlive(const uint8_t *pucBuf, uint32_t uiLen);

/* Starts the keep-alive thread of the instance (its stop flag cleared first). */
void mmvStartRTPKeepAliveThread(tagMMVINSTANCE *pstMmv);
/* Stops a keep-alive thread: sets the flag and joins the thread when there is one. */
void mmvStopRTPKeepAliveThread(pthread_t *phThread, uint32_t *pbExit);
/* The stream open lets the sender run again and starts it when the stream has an interval. */
void MmvOpenKeepAlive(tagMMVINSTANCE *pstMmv);
/* The stream close marks the stream closed (bStreamClosed) and stops the sender; none starts
 * again, and no TMMBR or TMMBN goes out, before the next open. */
void MmvCloseKeepAlive(tagMMVINSTANCE *pstMmv);

/* ---- Per-stream threads (mmv_stream_threads.cpp; the receive thread in mmv_recv_thread.cpp) ------------------------------------------------ */

/* Starts each thread of a stream whose handle is 0; a thread that cannot be started is logged and
 * leaves its handle 0. The receive thread is not started for capture type 6. */
void MmvStartRecvThread(tagMMVINSTANCE *pstMmv);
void MmvStartNetThread(tagMMVINSTANCE *pstMmv);
void MmvStartRtcpSendThread(tagMMVINSTANCE *pstMmv);
/* Stops the RTCP send, statistics and receive threads in that order: each is asked to stop,
 * waited for (at most 2000 ms) and joined; semaphores are released after the join. */
void MmvStopStreamThreads(tagMMVINSTANCE *pstMmv);
// Closes the stream of every listed channel whose threads still run (the stop of the service,
// once the video media thread has ended); the channels stay listed.
void MmvCloseRunningStreams();
/* A thread entry's last act: posts its stop semaphore, when it has one. */
void MmvPostThreadExit(OSAK_S_Sem *pstSem);

/* Thread entries. */
void *VideoDecoderRecvThread(void *pvMmv);
void *VideoInspectThread(void *pvMmv);
void *SvcRtcpSendThreadProcess(void *pvMmv);

/* ---- Sockets of a stream (mmv_sockets.cpp) ------------------------------------------------------- */

/* Remote address and socket options of the video pair for the stream; always 0. */
uint32_t SetOtherSocketParam(tagMMVINSTANCE *pstMmv);

/* ---- SRTP (mmv_srtp.cpp) -------------------------------------------------------------------------- */

/* bSrtpSendEnable / bSrtpRecvEnable: off, on with sessions, or asked for while no session could be
 * made (packets of that direction are then dropped, never sent or taken in clear). The receive
 * side of a stream opened with SRTP is pending from the open until its enable: the receive thread
 * runs by then and drops what it reads, as without a session. */
#define MMV_SRTP_OFF 0u
#define MMV_SRTP_ON 1u
#define MMV_SRTP_ON_NO_SESSION 2u
#define MMV_SRTP_PENDING 3u

/* At the stream open, before the receive thread starts: an SRTP stream's receive side that is off
 * becomes pending; a stream opened without SRTP leaves pending for off. On and no-session stay. */
void MmvSrtpRecvAtOpen(tagMMVINSTANCE *pstMmv, uint32_t bSrtp);

/* The engine SRTP record of the host's parameters for an instance's capture type. */
void MmvFillSrtpParams(_ZEV_V_SRTP_PARAMS *pstOut, const tagMMVSRTPPARAMS *pstIn,
                       uint32_t enCaptureType);

#ifdef __cplusplus
extern "C" {
#endif

/* 0, or 1 when the sessions could not be made (the direction then stays on without sessions). */
ZEV_SVC_VIDEO_API uint32_t mmvEnableSvcSrtp(tagMMVINSTANCE *pstMmv,
                                            const _ZEV_V_SRTP_PARAMS *pstParams, uint32_t bSend,
                                            uint32_t bUpdate);
/* 0, or 1 when the sessions could not be dropped (the flag stays). */
ZEV_SVC_VIDEO_API uint32_t mmvDisableSvcSrtp(tagMMVINSTANCE *pstMmv, uint32_t bSend);
/* Thread entry of the keep-alive sender. */
ZEV_SVC_VIDEO_API void *mmvEmptySendThreadProcess(void *pvMmv);

#ifdef __cplusplus
}
#endif

/* ---- Command queue (mmv_svc_queue.cpp) ------------------------------------------------------------ */

/* The deal function of the command queue: runs one message under g_hSvcHanderLock for an
 * instance that is still listed; the payload is released by the queue after it. */
void VideoQueueDeal(tagVIDEOQUEUEMSG *pstMsg);

#endif
