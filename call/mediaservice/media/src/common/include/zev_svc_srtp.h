#ifndef ZEV_SVC_SRTP_H_
#define ZEV_SVC_SRTP_H_

#ifndef __cplusplus
#error "zev_svc_srtp.h is a C++ header"
#endif

/* The multi-stream SRTP table of video: one libsrtp session per stream in fixed slots found by
 * SSRC (4 sending, 24 receiving), one SRTCP session per direction, a lock per slot, the MKI
 * that libsrtp is not asked to handle, and receive statistics with a rollover-counter
 * estimate for the logs. */

#include <stddef.h>
#include <stdint.h>

#include <srtp2/srtp.h>

#include "osak_sync.h"
#include "transport_export.h"

#define SRTP_SEND_SLOTS 4
#define SRTP_RECV_SLOTS 24
#define SRTP_KEY_COPY 32
#define SRTP_MKI_MAX 16
#define SRTP_TAG_MAX 16
#define SRTP_NO_SN 0x10000u
#define SRTP_STAT_RING 25

/* What the video service gives to switch a direction on; types and lengths are libsrtp's. */
typedef struct {
    uint32_t uiCipherType;
    uint32_t uiCipherKeyLen; /* key and salt, at most 32 bytes (SRTP_KEY_COPY) */
    uint32_t uiAuthType;
    uint32_t uiAuthKeyLen;
    uint32_t uiAuthTagLen;
    uint8_t aucKey[36]; /* 32 bytes of key material, then a word set to 1 */
    uint32_t uiMkiLen;
    uint8_t aucMki[SRTP_MKI_MAX];
    uint32_t uiWindowSize;
} _ZEV_V_SRTP_PARAMS;

static_assert(sizeof(_ZEV_V_SRTP_PARAMS) == 80, "_ZEV_V_SRTP_PARAMS is 80 bytes");
static_assert(offsetof(_ZEV_V_SRTP_PARAMS, aucKey) == 20, "key at 20");
static_assert(offsetof(_ZEV_V_SRTP_PARAMS, uiMkiLen) == 56, "MKI length at 56");
static_assert(offsetof(_ZEV_V_SRTP_PARAMS, uiWindowSize) == 76, "window at 76");

typedef struct {
    uint32_t uiSsrc;       /* 0: free */
    uint32_t uiLastSn;     /* send slots: last sequence number protected, SRTP_NO_SN for none */
    srtp_t pSrtp;          /* null: none */
    uint32_t bParked;      /* its stream is gone: kept for the SSRC (its session and, receiving, its
                        * rollover counter), taken when none is free; receive slots count up in
                        * the order they were parked, the earliest being taken first */
    const void *pParkedBy; /* receive slots: the stream (video instance) that parked it */
} tagSrtpSlot;

typedef struct {
    uint32_t uiSsrc;
    uint32_t auiSn[SRTP_STAT_RING]; /* last sequence numbers */
    uint32_t auiTs[SRTP_STAT_RING]; /* last timestamp high halves (RTP bytes 4-5) */
    uint32_t uiPos;                 /* next write */
    uint32_t uiLastSn;              /* "recv sn" */
    uint32_t uiLastTs;
    uint32_t uiPackets;    /* "recv pkt" */
    uint32_t uiErrPackets; /* "recv err pkt" */
    uint32_t uiAuthFail;   /* status 7 */
    uint32_t uiReplayFail; /* status 9 */
    uint32_t uiReplayOld;  /* status 10 */
    uint32_t uiMaxSn;      /* "recv_max_sn" */
    uint32_t uiRoc;        /* "myroc" */
    uint64_t ulMaxIndex;   /* "roc_result": ROC << 16 | sequence number */
} tagSrtpRecvStat;

typedef struct {
    uint8_t bEnabled;
    int iAuthType; /* 0: none */
    int iTagLen;
    int iMkiLen;
    uint8_t aucMki[SRTP_MKI_MAX];
} tagSrtpMkiParam;

/* What a direction's sessions are made from, for as long as the direction is enabled. */
typedef struct {
    uint8_t aucKey[SRTP_KEY_COPY];
    srtp_policy_t stPolicy; /* its key points at aucKey */
} tagSrtpTemplate;

typedef struct {
    tagSrtpTemplate stSendTemplate;
    tagSrtpTemplate stRecvTemplate;
    tagSrtpSlot stSrtcpSend;
    tagSrtpSlot stSrtcpRecv;
    tagSrtpSlot astSend[SRTP_SEND_SLOTS];
    tagSrtpSlot astRecv[SRTP_RECV_SLOTS];
    tagSrtpRecvStat astRecvStat[SRTP_RECV_SLOTS];
    OSAK_S_Mutex *pstSrctpSendLock; /* SRTCP send session; also guards the send slots' SSRCs */
    OSAK_S_Mutex *pstSrctpRecvLock; /* SRTCP receive session; also the receive slots' SSRCs */
    OSAK_S_Mutex *pstSrtpSendLock[SRTP_SEND_SLOTS];
    OSAK_S_Mutex *pstSrtpRecvLock[SRTP_RECV_SLOTS];
} tagSrtpGlobalVar;

extern tagSrtpGlobalVar g_stSrtpGlobalVar;
extern tagSrtpMkiParam g_st_send_srtp_mki_param;
extern tagSrtpMkiParam g_st_recv_srtp_mki_param;

#ifdef __cplusplus
extern "C" {
#endif

/* A reference to libsrtp2's life in the process (nuv_srtp_acquire; the table holds at most
 * one), then an empty table; 0 or srtp_init's status. */
NUV_TRANSPORT_API int ZEV_SvcSrtpInit(void);
/* Frees what is left (sessions, locks), gives the table's reference back (libsrtp2 shuts down
 * with the last one in the process), an empty table. */
NUV_TRANSPORT_API void ZEV_SvcSrtpUninit(void);
/* The 30 recursive locks; 0, or 1 after a failure (the table is then shut down). */
NUV_TRANSPORT_API int ZEV_SvcSrtpLockInit(void);
NUV_TRANSPORT_API void ZEV_SvcSrtpLockUninit(void);

/* Creates the sessions of one direction (send when iSend is not 0) from that direction's own
 * key and policy: 0 or the first failing libsrtp status. A policy whose cipher key is longer
 * than the 32 bytes carried, or whose MKI or tag is longer than 16 bytes, is refused with 2 (bad
 * parameter) and nothing is created. The direction is held closed meanwhile (its SRTCP lock and
 * every slot lock): no packet is protected or unprotected with part of the new keying. */
NUV_TRANSPORT_API int ZEV_EnableSvcSrtp(const _ZEV_V_SRTP_PARAMS *pstParams, int iSend);
/* Frees the direction's sessions and slots and wipes its key and MKI, held closed likewise. */
NUV_TRANSPORT_API int ZEV_DisableSvcSrtp(int iSend);

/* The slot of an SSRC, the first free one being claimed on first use (a parked slot, renewed,
 * when none is free: for sending the first, for receiving the earliest parked); 4 (24) for
 * none. The receive path claims only for the SSRC of a known down stream, which parks the slot
 * when the host's window table drops it (srtpParkRecv) and frees it when its video stream
 * closes (srtpReleaseRecv, srtpReleaseParkedRecv). */
NUV_TRANSPORT_API uint32_t ZEV_SrtpGetSend(uint32_t uiSsrc);
NUV_TRANSPORT_API uint32_t ZEV_SrtpGetRecv(uint32_t uiSsrc);

/* In place; the buffer must have room for the tag and the MKI. 0 or 1. */
NUV_TRANSPORT_API int ZEV_SrtpProtectById(uint32_t uiSlot, void *pPacket, int *piLen);
/* In place: 0, 1 (no slot, no session, a packet too short for header, MKI and tag) or the
 * libsrtp status. */
NUV_TRANSPORT_API int ZEV_SrtpUnprotectById(uint32_t uiSlot, void *pPacket, int *piLen);
NUV_TRANSPORT_API int ZEV_SrtpProtectRtcp(void *pPacket, int *piLen);
NUV_TRANSPORT_API int ZEV_SrtpUnprotectRtcp(void *pPacket, int *piLen);

/* The sequence number last protected for an SSRC; SRTP_NO_SN when none. */
NUV_TRANSPORT_API uint32_t ZEV_SrtpGetLastSendSn(uint32_t uiSsrc);
/* libsrtp's rollover counter of a stream; its status (13, no context, when the SSRC has no
 * slot and none is free). */
NUV_TRANSPORT_API int ZEV_GetSrtpStreamRoc(bool bSend, uint32_t uiSsrc, uint32_t *puiRoc);
NUV_TRANSPORT_API int ZEV_SetSrtpStreamRoc(bool bSend, uint32_t uiSsrc, uint32_t uiRoc);
/* The slot of an SSRC becomes free, with a fresh send session when it had one (from the send
 * direction's key); 0, or 1 without a slot. */
NUV_TRANSPORT_API int ZEV_SrtpReinitSendSession(uint32_t uiSsrc);

NUV_TRANSPORT_API void ZEV_SrtpResetRecvStat(uint32_t uiSlot);
NUV_TRANSPORT_API void ZEV_SrtpPrintRecvStat(uint32_t uiSlot, int iCode, const char *pcText);
NUV_TRANSPORT_API void ZEV_SrtpCalcRocValue(uint32_t uiSlot);

/* Slot lookup (ZEV_SrtpGetSend/Recv) and MKI insertion and removal. */
uint32_t srtpGetSend(uint32_t uiSsrc);
uint32_t srtpGetRecv(uint32_t uiSsrc);
/* The up stream of an SSRC is gone but the SSRC may come back: its send slot keeps its session
 * (so the stream goes on where it left off) until another SSRC finds no free slot. */
void srtpParkSend(uint32_t uiSsrc);
/* The down stream of an SSRC left the window table of the video stream pvStream but the SSRC may
 * come back: its receive slot keeps its session, so libsrtp's rollover counter of the SSRC
 * (which a fresh session would take as 0, refusing every packet past a sequence wrap) and its
 * statistics stay, until another SSRC finds no free slot or the stream closes. */
void srtpParkRecv(uint32_t uiSsrc, const void *pvStream);
/* The down stream of an SSRC is gone with its video stream: its receive slot becomes free, with a
 * fresh session when it had one, and its statistics are reset. */
void srtpReleaseRecv(uint32_t uiSsrc);
/* The receive slots that the video stream pvStream parked are freed likewise (its close). */
void srtpReleaseParkedRecv(const void *pvStream);
void srtpInsertMki(const tagSrtpMkiParam *pstMki, uint8_t *pucPacket, int *piLen);
void srtpStripMki(const tagSrtpMkiParam *pstMki, uint8_t *pucPacket, int *piLen);

#ifdef __cplusplus
}
#endif

#endif
