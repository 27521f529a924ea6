#ifndef MMV_INSTANCE_H_
#define MMV_INSTANCE_H_

/* The video instance: one record per video channel, its SVC up and down streams, and the
 * process-wide list of open channels.
 *
 * The host holds an instance only as an opaque handle (hMmv), the record's address. The list is
 * the only way the service tells a valid handle from any other value. */

#include <pthread.h>
#include <stdint.h>

#include "mmv_records.h"
#include "nuv_os_adapter.h"
#include "zev_svc_video_export.h"
#include "zev_video.h"

/* Bits of the switch words ulOpenSwitch, ulStartSwitch, ulChannelOpened, ulChannelStarted. */
#define MMV_SWITCH_CAPTURE 0x1u
#define MMV_SWITCH_LOCAL_RENDER 0x2u
#define MMV_SWITCH_SVC_UP_STREAM 0x8u

/* Capture source kinds (enCaptureType). */
enum {
    MMV_CAPTURE_NONE = 0,
    MMV_CAPTURE_DEFAULT = 1,
    MMV_CAPTURE_EMPTY = 2,
    MMV_CAPTURE_CAMERA = 3,
    MMV_CAPTURE_PICTURE = 4,
    MMV_CAPTURE_DATA = 5,
    MMV_CAPTURE_ZENTA_AUX = 6
};

/* Encoder codec kinds (enEncCodecType). */
enum { MMV_CODEC_UNKNOWN = -1, MMV_CODEC_H264 = 0, MMV_CODEC_H263 = 1, MMV_CODEC_H265 = 2 };

#define MMV_MTU_DEFAULT 1500u

/* Frame source of capture type 6: writes the stored picture (or only its size with a null
 * buffer) and gives the bytes copied. */
typedef uint32_t (*MMV_PFN_AUX_SOURCE)(uint8_t *pucBuffer, uint32_t *puiWidth, uint32_t *puiHeight);

/* One SVC up stream: an encoder of the local capture at one resolution under its own SSRC and
 * the decoder that takes the RTCP about that SSRC. */
typedef struct tagMMVUPSTREAM {
    uint32_t uiSsrc; /* 0: the entry is free */
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    ZEV_V_HANDLE hEncChannel;
    uint32_t bEncStart;
    uint32_t bConnected; /* encoder connected to hDecChannel */
    uint32_t bCaptureConnected;
    uint32_t bHardEncoder;
    uint32_t uiScalePNum;
    tagMMVSVCSTREAMENTRY stResolution; /* the table entry the stream was made from */
    ZEV_V_HANDLE hDecChannel;          /* takes the RTCP received for uiSsrc */
    uint32_t bDecStart;
    uint32_t uiSendCount; /* RTP packets sent */
    uint32_t uiRtcpRecvCount;
    uint32_t uiRtcpNotStartCount; /* RTCP that came while the decoder was not started */
    uint32_t uiReserved;
    uint32_t uiSendRoc; /* last SRTP rollover counter seen */
} tagMMVUPSTREAM;

/* One SVC down stream: a remote participant's stream, its decoder, the RTCP-only encoder that
 * sends feedback about it, and its remote render. Free when uiSsrc is 0. */
typedef struct tagMMVDOWNSTREAM {
    uint32_t uiSsrc;
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrameRate;
    uint32_t uiRenderAttr; /* fifth word of the tagMMVSVCRENDER entry */
    ZEV_V_HANDLE hEncChannel;
    uint32_t bEncStart;
    uint32_t bConnected;
    ZEV_V_HANDLE hDecChannel;
    uint32_t bDecStart;
    void *hWindow;
    ZEV_V_HANDLE hRmtRender;
    uint32_t bRenderStart;
    uint32_t uiKeyReqSendNum;
    uint32_t uiRecvRtpCount;
    uint32_t uiNotStartCount; /* RTP that came while the decoder was not started */
    uint32_t uiRecvRoc;
    uint32_t uiRtcpRecvCount;
    uint32_t uiRtcpNotStartCount;
} tagMMVDOWNSTREAM;

/* The video instance. Allocated zero-filled by the channel open and freed by the channel close;
 * the open parameters are copied in by every stream open. */
typedef struct tagMMVINSTANCE {
    /* Capture source */
    ZEV_V_HANDLE hCapture;
    uint32_t enCaptureType; /* MMV_CAPTURE_*; through MmvCaptureType and MmvSetCaptureType */
    uint32_t uiCaptureId;   /* camera index */
    uint32_t uiUniDeviceId;
    uint32_t uiEncWidth;
    uint32_t uiEncHeight;
    uint32_t uiEncFrameRate;
    ZEV_V_CAMERA_CAPABILITY stCaptureCaps; /* the capability in use */
    char acCaptureFile[256];               /* picture file of capture type 4 */
    uint32_t bCaptureThreadExit;
    pthread_t hCaptureThread; /* feeder of every capture type but the camera */
    MMV_PFN_AUX_SOURCE pfnAuxSourceFunc;
    MMV_PFN_DATA_CALLBACK pfnDataSourceFunc;

    /* Local (preview) render */
    ZEV_V_HANDLE hLclRender;
    void *hLclWindow;
    tagMMVRECT stLclShowRect;
    uint32_t uiLclDisplayMode;
    uint32_t uiLclMirrorType;
    uint32_t uiLclRotateType;
    uint32_t uiLclOrientation;
    char acLclStartImage[256];

    /* Settings of every SVC remote render */
    uint32_t uiRmtDisplayMode;
    uint32_t uiRmtMirrorType;
    uint32_t uiRmtRotateType;
    uint32_t uiRmtOrientation;

    /* Codecs */
    int32_t enEncCodecType; /* MMV_CODEC_* */
    uint32_t uiEncPayloadType;
    uint32_t uiFirRespInterval;
    uint32_t uiProfile;
    uint8_t ucPacketMode;
    uint32_t uiDecPayloadType;
    uint16_t ausDecPt[MMV_CODEC_PT_NUM];
    uint16_t ausDecPtType[MMV_CODEC_PT_NUM];
    uint16_t usDecPtNum;
    uint32_t bDecodeSuccess; /* event 19 raised since the last stream open */

    /* Transport */
    char acLocalIp[40];
    char acRemoteIp[40];
    uint16_t usLocalPort;
    uint16_t usRemotePort; /* RTP; RTCP is the port above */
    /* Counts the stream opens that wrote the far end above (under the list lock, counted after,
       atomically): a running receive thread takes the new address when the count moves, so that
       a stream opened again toward another far end receives from where it now sends. */
    uint32_t uiRemoteGen;
    uint32_t uiRtpSendNum;
    uint32_t uiRtcpSendNum;
    uint32_t uiRtpSendFailNum;
    uint32_t uiMtu;

    /* Callbacks: the stream's events, and the session-level events (31, 32) */
    MMV_PFN_CALLBACK pfnCallBack;
    void *pUserData;
    MMV_PFN_CALLBACK pfnSessionCallBack;
    void *pSessionUserData;

    /* Stream state */
    uint32_t uiIdrRequestCount;
    uint32_t uiLineBandwidth; /* kbit/s */
    uint32_t ulOpenSwitch;    /* MMV_SWITCH_* wanted open */
    uint32_t ulStartSwitch;   /* wanted started */
    uint32_t ulChannelOpened; /* open */
    uint32_t ulChannelStarted;
    pthread_t hRecvThread;
    pthread_t hNetThread;
    uint32_t bNetThreadExit;
    OSAK_S_Sem *hNetThreadSem;
    OSAK_S_Sem *hRecvThreadSem;
    pthread_t hSvcRtcpSendThread;
    uint32_t bSvcRtcpSendThreadExit;
    OSAK_S_Sem *hSvcRtcpSendThreadSem;
    pthread_t hEmptySendThread;
    uint32_t bEmptySendThreadExit;
    /* Set when the stream close begins, cleared by the next open, under g_hSvcHanderLock (read
       atomically by the send path): in between no keep-alive sender starts, no TMMBR or TMMBN
       and no engine packet goes out. A command handled after the close (an up-stream table, a
       down-stream TMMBR the host posted meanwhile) or an up stream's encoder the worker has not
       yet removed would otherwise start a sender or send a packet, in clear once the host has
       switched SRTP off. */
    uint32_t bStreamClosed;
    uint32_t uiKeyInterval; /* 0xFFFFFFFF: none */
    uint32_t bEncParamFlag;
    uint32_t uiArsMaxBitRate; /* under g_hSvcModifyMmv */
    uint32_t bPreview;
    uint32_t uiCaptureRotation;
    uint32_t bRecvThreadExit;
    uint32_t bSrtpSendEnable;
    uint32_t bSrtpRecvEnable;
    uint32_t uiUpStreamNum;
    uint32_t uiDownStreamNum;

    /* SVC streams */
    tagMMVUPSTREAM astSvcUpStream[MMV_MAX_SVC_UP_STREAM_NUM];
    tagMMVDOWNSTREAM astSvcDownStream[MMV_SVC_DOWN_STREAM_NUM]; /* under stDownStreamLock */
    pthread_mutex_t stDownStreamLock;                           /* see MmvDownStreamLocked */
    OSAK_RelTimerHandle hTmmbrResendTimer; /* these three under g_hSvcHanderLock */
    tagMMVSVCTMMBRTABLE stTmmbrTable;      /* the last TMMBR table sent */
    uint32_t bTmmbrWaitTmmbn;              /* a resend is due unless a TMMBN comes first */
    uint32_t uiRtcpDiscardCount;           /* received RTCP of no stream */
    struct tagMMVRTCPCELL *pstPendingRtcp; /* encoder RTCP for the merge, newest first */
    uint32_t uiSsrcSendStart;
    uint32_t uiSsrcSendEnd;
    uint32_t uiRecvPktCount;
    uint32_t uiRtpDropCount; /* received RTP of no down stream */
    uint32_t uiDecTable2Num;
    tagMMVCODECTABLE2 astDecTable2[MMV_CODEC_TABLE2_NUM];
    uint32_t auiEncoderMaxCap[4];
    uint32_t uiArsSwitch1; /* either one 1: tunnel mode */
    uint32_t uiArsSwitch2;
    uint32_t bTmmbrEnabled;
    uint32_t uiRtpHdrExtId;
    uint32_t uiLastFlowCtrlRate;
    uint32_t uiKeepAliveInterval; /* seconds; 0: no keep-alive sender */
    uint32_t uiRecvRtpNum;
    uint32_t bVideoQueueOwner; /* holds a share of the command queue */

    /* Camera identity */
    char acCameraName[256];
    char acCameraId[1024];
} tagMMVINSTANCE;

/* The stop flags of the instance's threads: written by the thread that stops one, polled by the
 * thread itself. */
static inline uint32_t MmvFlagGet(const uint32_t *puiFlag)
{
    return __atomic_load_n(puiFlag, __ATOMIC_ACQUIRE);
}
static inline void MmvFlagSet(uint32_t *puiFlag, uint32_t uiValue)
{
    __atomic_store_n(puiFlag, uiValue, __ATOMIC_RELEASE);
}

/* The capture type: the stream open and a device change write it on the video media thread
 * while the stream's threads (receive, statistics, send path) and the engine's messages read it,
 * so it is read and written whole, never as a plain field. */
static inline uint32_t MmvCaptureType(const tagMMVINSTANCE *pstMmv)
{
    return __atomic_load_n(&pstMmv->enCaptureType, __ATOMIC_ACQUIRE);
}
static inline void MmvSetCaptureType(tagMMVINSTANCE *pstMmv, uint32_t uiType)
{
    __atomic_store_n(&pstMmv->enCaptureType, uiType, __ATOMIC_RELEASE);
}

/* The switch words ulChannelOpened and ulChannelStarted: the command-queue worker and the host's
 * threads set and clear their bits under different locks, and the statistics thread reads the
 * capture bit of ulChannelStarted, so each change is one atomic step that keeps the other bits. */
static inline void MmvBitsSet(uint32_t *puiWord, uint32_t uiBits)
{
    __atomic_fetch_or(puiWord, uiBits, __ATOMIC_ACQ_REL);
}
static inline void MmvBitsClear(uint32_t *puiWord, uint32_t uiBits)
{
    __atomic_fetch_and(puiWord, ~uiBits, __ATOMIC_ACQ_REL);
}

/* One node of the instance list. */
typedef struct tagMMVINSTANCENODE {
    tagMMVINSTANCE *pstMmv;
    struct tagMMVINSTANCENODE *pstNext;
} tagMMVINSTANCENODE;

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when an open channel has this address, else 0 (a null pointer is logged). */
ZEV_SVC_VIDEO_API uint32_t CheckInstance(const void *pstMmv);

#ifdef __cplusplus
}
#endif

/* The instance list. Its lock is a leaf: nothing else is locked and no callback runs while it
 * is held. */

/* Appends a node for the instance at the tail: 0, or 1 when no node can be allocated. */
uint32_t MmvListAppend(tagMMVINSTANCE *pstMmv);
/* Unlinks and frees the instance's node: 1 when it was listed, else 0. The record stays. */
uint32_t MmvListUnlink(const tagMMVINSTANCE *pstMmv);
/* Calls pfnVisit for each listed instance in list order, under the list lock, until it returns
 * false. The visitor must not block, lock anything or call out of the service. */
void MmvListWalk(bool (*pfnVisit)(tagMMVINSTANCE *pstMmv, void *pvCtx), void *pvCtx);

/* Holds the list lock for its life and finds an instance in the list: Get() is the instance when
 * it is listed, else null. Whatever is read or written through Get() in that scope cannot
 * outlive the channel; copy what is needed after the scope. */
class MmvListed {
public:
    explicit MmvListed(const void *pstMmv);
    ~MmvListed();
    MmvListed(const MmvListed &) = delete;
    MmvListed &operator=(const MmvListed &) = delete;

    tagMMVINSTANCE *Get() const { return m_pstMmv; }

private:
    tagMMVINSTANCE *m_pstMmv;
};

/* ---- The down-stream table lock (mmv_downstream_lock.cpp) ----------------------------------------
 *
 * One recursive lock per instance guards astSvcDownStream. Entries are made, changed and released
 * under it; a released stream is detached under it (its entry copied out and cleared) and its
 * engine objects are stopped and deleted after the lock is released, so no engine call that may
 * wait for an engine thread runs under it. Every thread that uses an entry's handles (receive,
 * RTCP, statistics, command-queue worker) holds it for as long as it uses them, so a handle read
 * from an entry is never one that is being deleted.
 *
 * Order: g_hSvcHanderLock, then this lock, then g_hSvcSendLock and the instance list lock. The
 * encoder packet callback (under g_hSvcSendLock) never takes it. The lock is made by the channel
 * open and destroyed by the channel close. */

/* Makes and destroys the instance's lock; the record is otherwise zero-filled. */
void MmvDownStreamLockInit(tagMMVINSTANCE *pstMmv);
void MmvDownStreamLockDestroy(tagMMVINSTANCE *pstMmv);

/* Holds the instance's down-stream lock for its life. */
class MmvDownStreamLocked {
public:
    explicit MmvDownStreamLocked(tagMMVINSTANCE *pstMmv);
    ~MmvDownStreamLocked();
    MmvDownStreamLocked(const MmvDownStreamLocked &) = delete;
    MmvDownStreamLocked &operator=(const MmvDownStreamLocked &) = delete;

private:
    tagMMVINSTANCE *m_pstMmv;
};

/* With the lock held: the index (0 to 23) of the first entry that holds the SSRC, or
 * MMV_SVC_DOWN_STREAM_NUM when none does. SSRC 0 (a free entry) matches nothing. */
uint32_t MmvDownStreamFind(const tagMMVINSTANCE *pstMmv, uint32_t uiSsrc);
/* With the lock held: the entry that holds the SSRC, or null. */
tagMMVDOWNSTREAM *MmvDownStreamGet(tagMMVINSTANCE *pstMmv, uint32_t uiSsrc);
/* Takes the lock: copies entry uiIndex to *pstOut and clears the entry, so no other thread finds
 * its handles any more. False (and *pstOut cleared) for a free entry or an index out of range. */
bool MmvDownStreamDetach(tagMMVINSTANCE *pstMmv, uint32_t uiIndex, tagMMVDOWNSTREAM *pstOut);

#endif
