#ifndef NUV_MEDIA_API_H_
#define NUV_MEDIA_API_H_

/* The media API of libZEV_Media: the host's way in. Every function runs on the caller's thread.
 *
 * Calling order: first the message bus monitor, OSAK_MSGP_Main of libnuv_msg (osak_msg.h), on
 * a thread of the host's own, until OSAK_MSGP_IsRuning answers 1 (without it MEDIA_Init answers
 * 1 and logs "the message bus monitor is not running"); the log set-up at any time (also before
 * MEDIA_Init); MEDIA_SetAndroidObjects before MEDIA_Init; MEDIA_Init; the callbacks;
 * MEDIA_Config and the capability setters; sessions, then channels and streams; MEDIA_Uninit;
 * last OSAK_MSGP_Uninit, which ends the monitor's thread.
 *
 * A start that failed (MEDIA_Init gives 1) still marks the layer started: what did start (video
 * after a failed audio start, for one) stays usable, and the host calls MEDIA_Uninit before it
 * tries again; until then MEDIA_Init answers 0 and starts nothing.
 *
 * Functions that test the start answer 2 before MEDIA_Init and while MEDIA_Uninit runs;
 * MEDIA_Uninit waits for the tested calls already running to return before it stops the
 * services.
 *
 * SRTP is Debian's libsrtp2, whose srtp_init and srtp_shutdown hold for the whole process. The
 * layer's SRTP needs nothing of a host that uses libsrtp2 itself: the layer starts libsrtp2 when
 * it is not running (at MEDIA_Init, and again for its next session after a host's
 * srtp_shutdown; sessions made before go on), and never stops one it did not start. For the
 * host's own SRTP: an srtp_init while libsrtp2 runs answers 2 (srtp_err_status_bad_param) and
 * means it runs, and the layer stops the libsrtp2 it started once its own use ends (by
 * MEDIA_Uninit). So a host that shares libsrtp2 either calls srtp_init before MEDIA_Init and
 * srtp_shutdown after MEDIA_Uninit, or takes references from libnuv_srtp_life (nuv_srtp_life.h):
 * nuv_srtp_acquire instead of srtp_init and nuv_srtp_release instead of srtp_shutdown. libsrtp2's
 * srtp_init and srtp_shutdown must not run while another thread makes a session: the
 * nuv_srtp_life calls are serialised with the layer's, direct calls are not (the layer makes
 * sessions on its media threads when a channel or stream opens or its keys change). */

#include <stddef.h>
#include <stdint.h>

#include "media_calc.h"
#include "media_service_types.h"
#include "mma_records.h"
#include "zev_media_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum _MEDIA_RET_E {
    MEDIA_RET_OK = 0,
    MEDIA_RET_FAIL = 1,        /* the service or a component failed (an error line names it) */
    MEDIA_RET_NOT_INIT = 2,    /* before MEDIA_Init, or while MEDIA_Uninit runs */
    MEDIA_RET_NULL_PARAM = 3,  /* a required pointer is null, an index or a text out of range */
    MEDIA_RET_UNKNOWN_CMD = 5, /* a command or address type the function does not support */
} _MEDIA_RET_E;

/* Checking an answer: 0 (MEDIA_RET_OK) is success, every other value a failure. Compare with
 * MEDIA_RET_OK, never with MEDIA_RET_FAIL alone and never for a negative value: the checks of
 * the API itself answer the positive codes above, and the channel, stream and session calls
 * pass the session's -1 on (an unknown session id, a request the session refused), so one call
 * may answer either (MEDIA_OpenChannel: 3 for an address that is no IPv4 address, 1 for another
 * media type, -1 for a refused open). Functions whose answer is a value rather than success or
 * failure say so at their declaration: MEDIA_IsChanSrtpInfoChanged (MEDIA_SRTP_INFO_...),
 * MEDIA_IsOpenMediaPlayFileCallBack, the capability computation functions. */

/* ---- A call's life -------------------------------------------------------------------------
 *
 * Start-up    the bus monitor, then MEDIA_Init (above). The first MEDIA_Init also registers a
 *             stop at process exit: a host that returns from main (or calls exit) with the
 *             layer started has it stopped there.
 * Configure   MEDIA_Config with each medium's local port range (there is no default);
 *             MEDIA_SetMosTime before a channel opens; MEDIA_SetNotifyCallback.
 * Session     MEDIA_CreateSession, one per call.
 * Pre-open    MEDIA_GetLocalAddr of each medium binds its socket pair on the local address
 *             given and answers the RTP port for the SDP.
 * Keys        MEDIA_SetCryptoInfo, the far end's key (MEDIA_DIR_RECV) and ours
 *             (MEDIA_DIR_SEND), before an open that asks for SRTP.
 * Open        MEDIA_OpenChannel (audio) or MEDIA_OpenStream (audio or video) toward the far
 *             end; a video stream runs from its open.
 * Start       MEDIA_StartChannel of the audio channel's sides.
 * Hold        MEDIA_StopChannel of both directions: nothing is sent or played, the channel
 *             stays open toward its far end; MEDIA_StartChannel resumes. It holds the audio
 *             channel only: a video stream has no stop and sends and shows on until
 *             MEDIA_CloseStream, so a held video call closes its stream and opens it again to
 *             resume. To take another call meanwhile close both (MEDIA_CloseChannel,
 *             MEDIA_CloseStream) and open them again to resume: the session keeps its pair, its
 *             port and its keys. Not MEDIA_UpdateChannel: it applies no direction.
 * Move        a far end that moves: MEDIA_UpdateChannel with the new address (a held side
 *             stays held), or a second MEDIA_OpenChannel or MEDIA_OpenStream toward it; our
 *             address that moves: MEDIA_UpdateLocalAddr.
 * Statistics  notifications (below), MEDIA_GetSessAudioStatistic, MEDIA_GetRealTimeInfo.
 * Hang up     MEDIA_DeleteSession, which stops and closes what the session still has open.
 * Stop        MEDIA_Uninit, then OSAK_MSGP_Uninit.
 *
 * One call with media at a time: the process has one RTP/RTCP socket pair per medium (audio,
 * main video, auxiliary video), sending toward one far address.
 *   - The first session to pre-open a medium takes its pair and keeps it while it lives, its
 *     channel running, stopped or closed (a held call).
 *   - Another session's pre-open (a consultation, a waiting call) is answered that pair's port
 *     on the pair's address, and refused (-1) on another; it binds nothing either way, so a
 *     held call resumes on its own port.
 *   - A session that asks for its medium again is answered where the pair is bound now: there
 *     its port; on another address its pair moves there when no other session shares it and its
 *     own channel is not open, else -1 (also -1 where no socket can bind: the pair stays).
 *   - A channel or stream toward another far address than another session's open one is
 *     refused (-1, nothing sent).
 *   - MEDIA_UpdateLocalAddr while a channel or stream is open moves the pair, on its port, to
 *     the new address for every session that shares it (later pre-opens are answered there and
 *     refused on the address left); with none open it moves nothing and answers 0.
 *   - A session whose deletion is under way refuses every call at once (-1). A deletion made in
 *     the callback holds the pair until it has run: a host thread's MEDIA_CreateSession,
 *     pre-open or open waits for it (at most 3 s).
 *   Call waiting: close the held call's channel, open the waiting call's (its pre-open shared
 *   the port), and back.
 *
 * Two host threads on one session: its channel and stream calls (pre-open, keys, open, start,
 * stop, close, update, local address, tunnels, deletion) take effect one after the other. A
 * host thread waits at most 30 s for another thread's call on the session, then is refused
 * with the line "sessid[N] <call> refused: another call held it 30000 ms": -1 (1 from
 * MEDIA_UpdateLocalAddr, MEDIA_SRTP_INFO_UNKNOWN from MEDIA_IsChanSrtpInfoChanged). Inside the
 * callback such a call is refused at once (below).
 *
 * Video adaptation follows one call: a video stream that closes (a hold, a hang-up) takes
 * what the adaptation strategy kept of its call along. After its reopen the host hands the far
 * end's watch requests (MEDIA_UpdateStream, up) and its windows (down) in again, the same ones
 * included; notifications 116 and 117 answer them.
 *
 * The video thread's queue: posted video work (opens, settings, window tables, up streams) is
 * taken while the requests waiting hold at most 32 KB (about 200 small settings, 32 camera
 * changes or 10 stream opens); beyond that a request is refused, with the line "video queue
 * full (N requests waiting): request refused" and -1 where the call answers its post
 * (MEDIA_OpenStream). Stops and closes are always taken.
 * ------------------------------------------------------------------------------------------- */

/* ---- Where the far end's packets must come from -------------------------------------------
 *
 * A channel or stream takes the far end's packets only from the source its open named: RTP
 * from the address and usRtpPort of stRemoteAddr, RTCP from that address and usRtcpPort (0:
 * usRtpPort + 1; a video stream's RTCP from usRtpPort + 1). A packet from any other address
 * or port is read and dropped: MEDIA_GetRecvRtpNum counts it, the engine's statistics do not,
 * nothing of it is played or shown, and no notification tells of it. The layer does not follow
 * a far end whose source moves (it does not latch onto the source it hears), and it sends
 * only to the address and ports the open named.
 * So when the far end's source changes (a NAT in front of it that maps it anew after an idle
 * time or a network change gives it another public port; a relay that moves it), its packets
 * are not heard, and ours go to where it was, until the host names the new source: it takes
 * the new address and port from its signalling (a re-INVITE, an ICE restart, the relay) and
 * opens the channel again toward them (a second MEDIA_OpenChannel, which moves both ways
 * without a restart, or MEDIA_UpdateChannel, which restarts it; a new usRtcpPort alone needs
 * the second open: the update stores it), and the video stream with a second
 * MEDIA_OpenStream.
 * ------------------------------------------------------------------------------------------- */

/* ---- Log switches -------------------------------------------------------------------------- */

/* The host's log line sink: a syslog-style level (3 error, 4 warning, 6 info, 7 debug), the
 * tag "MediaService", the format "%s" and one finished line. */
typedef void (*MEDIA_PFN_LOG_FUNC)(unsigned int uiLevel, const char *pszTag, const char *pszFormat,
                                   ...);

/* The service's own log: off, through the host function, or a file "ZEV_Media.log" in
 * acLogPath. 280 bytes on armhf, 288 on 64-bit builds.
 * Log sizes the host passes, by unit: kilobytes (1024 bytes) for the service's own log file
 * (uiFileSizeKB here and in tagMEDIA_MEDIA_LOG_SET; the next MEDIA_Init gives the audio and
 * video services' log files the same size) and for MEDIA_UpdateLogParams; the engines' logs
 * take kilobytes for audio and megabytes (1048576 bytes) for video (iAudioMaxSize and
 * iVideoMaxSize, and the sizes of MEDIA_UpdateZevLogParams).
 * In file mode, when no file log is open yet (an open one keeps its file and takes only the
 * level and the pause), MEDIA_SetLog answers 1 and opens none when the file cannot be written:
 * a folder that cannot be made or written, a pipe, a device or a folder named "ZEV_Media.log",
 * or a path of more than 259 characters in all. A log file is only ever a regular file: a pipe
 * or a device put in its place later gets no lines, and no log line ever waits for one.
 * MEDIA_Uninit closes the log file and the next MEDIA_Init does not open it again: the host
 * calls MEDIA_SetLog (or MEDIA_SetMediaLog) again after each MEDIA_Init. Its lines go nowhere
 * until then. The host function (MEDIA_LOG_MODE_HOST) stays set across a stop. */
#define MEDIA_LOG_MODE_FILE 0 /* cMode: any value but MEDIA_LOG_MODE_HOST */
#define MEDIA_LOG_MODE_HOST 1
#define MEDIA_LOG_LEVEL_ERROR 0 /* cLogLevel: a log file keeps the lines up to this level */
#define MEDIA_LOG_LEVEL_WARNING 1
#define MEDIA_LOG_LEVEL_INFO 2 /* the default */
#define MEDIA_LOG_LEVEL_DEBUG 3
typedef struct tagMEDIA_LOG_SET {
    uint32_t uiSwitch; /* 0 off */
    int8_t cMode;      /* MEDIA_LOG_MODE_HOST: pfnLogFunc; any other value a file */
    MEDIA_PFN_LOG_FUNC pfnLogFunc;
    char acLogPath[256];   /* folder, zero-terminated within the field */
    uint8_t cLogLevel;     /* MEDIA_LOG_LEVEL_...; larger keeps the default */
    uint32_t uiFileSizeKB; /* KB a file holds before it rotates; 0 keeps the default, 5120 */
    uint32_t uiFileNum;    /* older files kept beside it; 0 keeps the default, 2 */
} tagMEDIA_LOG_SET;

/* The audio and video services' logs, applied at the next MEDIA_Init. 276 bytes. */
typedef struct tagMEDIA_SUPPORT_LOG_SET {
    char acLogPath[256]; /* folder, zero-terminated within the field */
    int32_t iAudioLogLevel;
    int32_t iAudioMaxSize; /* audio engine's log, KB; taken when it and the level are above 0 */
    int8_t iAudioTrace;    /* negative: 0 */
    int32_t iVideoLogLevel;
    int32_t iVideoMaxSize; /* video engine's log, MB; taken when it and the level are above 0 */
} tagMEDIA_SUPPORT_LOG_SET;

/* Both at once, the service log always a file. 300 bytes. */
typedef struct tagMEDIA_MEDIA_LOG_SET {
    char acLogPath[256];
    int32_t iAudioLogLevel;
    int32_t iAudioMaxSize; /* KB */
    int8_t iAudioTrace;
    int32_t iVideoLogLevel;
    int32_t iVideoMaxSize; /* MB */
    uint8_t aucReserved[12];
    uint8_t cLogLevel;
    uint32_t uiFileSizeKB; /* KB */
    uint32_t uiFileNum;
} tagMEDIA_MEDIA_LOG_SET;

/* ---- Statistics, QoS and multicast records ------------------------------------------------- */

/* The last audio network figures of a session. "NI n" is the u32 at byte n of the audio
 * service's net information record (tagMMANETINFO, mma_records.h) that the session saved last:
 * the channel's statistics thread makes one every MOS interval (MEDIA_SetMosTime, 5 s at
 * least) and raises it as raw audio event 11, and the session saves it when the host hands
 * that event back (MEDIA_DoAudioCallBack); notification 8 comes from the same record. Until
 * then, and for a host that does not hand the events back, the words read 0. NI 0 to 12 are
 * the far end's last RTCP report on our stream, NI 16 to 28 our report on its stream, as the
 * engine gives them (the stand-in engine's are 0 before the first report). Words not listed
 * keep what the host put there. 232 bytes on every target. */
typedef struct _SessAudioStatistic {
    uint32_t uiReserved0;
    uint32_t auiLink4to7[4]; /* NI 16, 20 the loss of the far end's stream here in the last
                                report interval (percent), NI 24 the round trip (ms), NI 28 that
                                stream's jitter (ms) */
    uint32_t uiZero;         /* 0 */
    float fMos;              /* the last MOS x 1000: 1000 to 5000 (0 before the first) */
    uint32_t auiReserved1[3];
    uint32_t uiPacketsLost; /* NI 44: packets of the far end's stream lost, since the open */
    uint32_t auiReserved2[4];
    uint32_t auiLink0to3[4]; /* NI 0, 4 the loss of our stream at the far end in its last report
                                interval (percent), NI 8 the round trip (ms), NI 12 our stream's
                                jitter there (ms) */
    uint32_t auiReserved3[5];
    uint32_t uiPacketsLost2; /* NI 44 again */
    uint32_t uiBytesSent;    /* NI 128: RTP payload bytes sent (no RTP header, no SRTP tag),
                                counted by the engine since the channel opened, modulo 2^32 */
    uint32_t uiBytesRecv;    /* NI 132: RTP payload bytes of the far end's stream taken in (after
                                SRTP), counted the same way */
    uint32_t uiStat136;      /* NI 136: received packets discarded (late, duplicate, of another
                                source or payload type) */
    uint32_t uiLink8;        /* NI 32: the audio waiting to be played (ms) */
    uint32_t uiRecvRate;     /* NI 36: the receive rate over the last interval (kbit/s; 1 when
                                less than 1 kbit/s came, 0 when nothing came) */
    uint32_t uiZero2;        /* 0 */
    /* Each side's codec as MEDIA_GetAudioCodec gives the send side's. */
    char acSendCodecName[31];
    char acRecvCodecName[31];
    uint8_t aucReserved4[2];
    uint32_t bSrtp; /* the word at byte 16 of the channel's open record */
    char acRemoteIp[40];
} _SessAudioStatistic;

/* The QoS summary of a session's call, from the QoS samples it kept: the channel's statistics
 * thread makes one about every 5 s and raises it as raw audio event 25 (notification 104), and
 * the session keeps it when the host hands that event back (MEDIA_DoAudioCallBack). MOS values
 * here are on the 1 to 5 scale. Filled:
 *   - fMos, uiLost, uiNetLost, uiDelay, uiJitter, uiRtpLost and uiTime (seconds covered, 5 per
 *     sample): the averages over every sample kept, by MEDIA_GetSessStatisticQos. They are all
 *     0 until a sample is kept, and stay 0 unless the QoS notification is set (_AudioConfig
 *     words 1 and 2, MEDIA_AUDIO_CONFIG_QOS_NOTIFY) before the channel opens;
 *   - uiTcLinkState by both calls;
 *   - from auiSample on: the last sample's end-of-call figures, once a kept sample names the far
 *     end's stream (uiEndPresent, its SSRC, not 0); uiLost, uiNetLost, uiDelay and uiJitter are
 *     then that sample's figures instead of averages. Until then the host's values stay.
 * MEDIA_CheckNeedLastQosNotify is for the end of a call, before MEDIA_DeleteSession: notification
 * 103 tells an abnormal period when it ends, so one still running when the call ends is never
 * told. The call answers *puiIsNeedNotify 1 when the last sample kept is abnormal (against the
 * thresholds of _AudioConfig words 3 to 6) and has been for at least the period's length
 * (word 2), and writes that period's averages into fMos to uiTime and uiRtpLost: the host
 * reports them as the last 103. 0: nothing to report, the seven fields 0. 124 bytes on every
 * target. */
typedef struct tagMEDIA_SESS_QOS {
    uint32_t uiReserved0;
    float fMos;
    uint32_t uiLost;    /* percent */
    uint32_t uiNetLost; /* percent */
    uint32_t uiDelay;   /* ms */
    uint32_t uiJitter;  /* ms */
    uint32_t uiTime;
    uint32_t uiTcLinkState; /* 0 after a thin-client connect, else the disconnect's word */
    uint32_t auiSample[4];  /* end-of-call samples 0, 5, 6, 7 */
    float fEndMos;
    uint32_t uiRtpLost;
    uint32_t auiFigures[4]; /* end-of-call figures 1 to 4 */
    uint32_t uiPeak;        /* the highest sample word 9 of the call */
    uint32_t uiEndPresent;
    uint32_t auiBlock[11];
} tagMEDIA_SESS_QOS;

/* The codec of the multicast channel. 48 bytes. */
typedef struct tagMEDIA_MUTICAST_CODEC {
    char acCodecName[32]; /* zero-terminated within the field */
    uint32_t uiPayloadType;
    uint32_t auiReserved[2]; /* not read */
    uint32_t uiClockRate;
} tagMEDIA_MUTICAST_CODEC;

/* The data-conference tunnel action of MEDIA_SetPxtTunnelForDataconf, read by the session. */
typedef uint32_t _MEDIA_DATACONF_ACTION_E;

#if defined(__cplusplus)
#define NUV_MEDIA_API_ASSERT static_assert
#elif defined(__GNUC__)
/* quiet under -pedantic in C modes before C11 too */
#define NUV_MEDIA_API_ASSERT __extension__ _Static_assert
#else
#define NUV_MEDIA_API_ASSERT _Static_assert
#endif
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_LOG_SET, pfnLogFunc) == 8, "pfnLogFunc");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_LOG_SET, acLogPath) == 8 + sizeof(void *), "acLogPath");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_LOG_SET, cLogLevel) == 264 + sizeof(void *), "cLogLevel");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_LOG_SET) == (sizeof(void *) == 4 ? 280 : 288),
                     "tagMEDIA_LOG_SET");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_SUPPORT_LOG_SET, iAudioTrace) == 264, "iAudioTrace");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_SUPPORT_LOG_SET, iVideoMaxSize) == 272, "iVideoMaxSize");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_SUPPORT_LOG_SET) == 276, "tagMEDIA_SUPPORT_LOG_SET");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_MEDIA_LOG_SET, iVideoMaxSize) == 272, "media iVideoMaxSize");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_MEDIA_LOG_SET, cLogLevel) == 288, "cLogLevel");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_MEDIA_LOG_SET, uiFileNum) == 296, "uiFileNum");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_MEDIA_LOG_SET) == 300, "tagMEDIA_MEDIA_LOG_SET");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, fMos) == 24, "fMos");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, uiPacketsLost) == 40, "uiPacketsLost");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, auiLink0to3) == 60, "auiLink0to3");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, uiPacketsLost2) == 96, "uiPacketsLost2");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, uiZero2) == 120, "uiZero2");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, acSendCodecName) == 124, "acSendCodecName");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, acRecvCodecName) == 155, "acRecvCodecName");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, bSrtp) == 188, "bSrtp");
NUV_MEDIA_API_ASSERT(offsetof(_SessAudioStatistic, acRemoteIp) == 192, "acRemoteIp");
NUV_MEDIA_API_ASSERT(sizeof(_SessAudioStatistic) == 232, "_SessAudioStatistic");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_SESS_QOS, uiTcLinkState) == 28, "uiTcLinkState");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_SESS_QOS, fEndMos) == 48, "fEndMos");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_SESS_QOS, uiPeak) == 72, "uiPeak");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_SESS_QOS, auiBlock) == 80, "auiBlock");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_SESS_QOS) == 124, "tagMEDIA_SESS_QOS");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_MUTICAST_CODEC, uiClockRate) == 44, "uiClockRate");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_MUTICAST_CODEC) == 48, "tagMEDIA_MUTICAST_CODEC");

/* ---- Callback types ------------------------------------------------------------------------ */

/* A frame: width, height, data, length. */
typedef void (*MEDIA_PFN_FRAME_CALLBACK)(uint32_t uiWidth, uint32_t uiHeight, char *pcData,
                                         uint32_t uiDataLen);
/* Stored only: nothing in this layer calls them. */
typedef int (*MEDIA_PFN_CODER_ACTION_CALLBACK)(uint32_t ulValue, _tagMediaCoderInfo *pstInfo);
typedef int (*MEDIA_PFN_DEC_SUCC_CALLBACK)(uint32_t ulValue, _tagMediaDecSuccInfo *pstInfo);
typedef int (*MEDIA_PFN_ZENTA_IFRAME_CALLBACK)(uint32_t ulValue);
typedef int (*MEDIA_PFN_ZENTA_PAIR_CALLBACK)(uint32_t ulValue1, uint32_t ulValue2);
typedef void (*MEDIA_PFN_PICTURE_CALLBACK)(uint32_t ulValue1, uint32_t ulValue2, uint32_t ulValue3,
                                           char *pcData);

/* ---- Start and stop, configuration --------------------------------------------------------- */

/* 0 started (or already started), 1 the start failed (still marked started), 3 null. The
 * first call registers the stop at process exit ("A call's life"); the service log file is
 * not opened again (tagMEDIA_LOG_SET). */
ZEV_MEDIA_API int MEDIA_Init(const _MediaInit *pstMediaInit);
/* 0; 1 when refused (inside a callback, below) or when the stop could not end everything (the
 * next MEDIA_Uninit completes it). A recording still running is stopped; one whose file could not
 * be finished is told to the host before MEDIA_Uninit returns (notification 18, "Recordings that
 * fail" below), and the answer stays 0. It hangs up and deletes every session, then closes the
 * service's log file. */
ZEV_MEDIA_API int MEDIA_Uninit(void);
/* Applies the record to a copy of the stored configuration (audio mode 4 forces the first
 * audio port range to 10500-10700) and stores the copy: 0, 1, 2, 3, or SetConfig's failure.
 *
 * What a call needs, before MEDIA_CreateSession (a session takes the ranges stored when it is
 * created): the local port range of each medium it uses, for which there is no default. Audio:
 * MEDIA_CONFIG_AUDIO with MEDIA_AUDIO_CONFIG_PORTS and usStartPort..usEndPort. Without it
 * MEDIA_GetLocalAddr answers 0 with port 0 (the log says "Input param invalid, audio start
 * port:0") and MEDIA_OpenChannel -1. Video likewise: MEDIA_CONFIG_VIDEO with
 * MEDIA_VIDEO_CONFIG_PORTS (or MEDIA_SetVideoCaps). The auxiliary video has no range a host can
 * give ("The auxiliary video" below). Everything else in the record has a default; the masks'
 * names are beside _MediaConfig.
 * How the pre-open (MEDIA_GetLocalAddr) chooses its ports from a range: it binds the first pair
 * it can of the ten from the range's first port, RTP on usStartPort, usStartPort + 2, ...,
 * usStartPort + 18 and RTCP on the port above each: 20 ports tried, whatever usEndPort says (an
 * even first port gives even RTP ports). usEndPort is not used: a range of fewer than 20 ports
 * may get a pair above its end (52800-52801 held by another socket: 52802 and 52803), and one of
 * more is never searched past its first 20 ports (those 20 held: -1, nothing bound). So for
 * video's range and the relay's (MEDIA_AUDIO_CONFIG_PORTS2). */
ZEV_MEDIA_API int MEDIA_Config(const _MediaConfig *pstMediaConfig);
/* Binds the video service and hands it the Java VM and the application object. */
ZEV_MEDIA_API int MEDIA_SetAndroidObjects(void *pJavaVM, void *pAppObject);

/* ---- Logs and version ---------------------------------------------------------------------- */

ZEV_MEDIA_API int MEDIA_SetLog(const tagMEDIA_LOG_SET *pstLogSet);
ZEV_MEDIA_API int MEDIA_SetSupportLog(const tagMEDIA_SUPPORT_LOG_SET *pstSetLog);
ZEV_MEDIA_API int MEDIA_SetMediaLog(const tagMEDIA_MEDIA_LOG_SET *pstMediaLogSet);
/* The level (0 to 3) and file size in KB (above 10240 taken as 10240; 0 or less refused) of the
 * service's log and of the audio and video services' logs; the engines' logs take the level
 * and keep their sizes. */
ZEV_MEDIA_API int MEDIA_UpdateLogParams(int32_t iLevel, int32_t iSizeKB);
/* The engines' log levels and sizes: audio in KB, video in MB. */
ZEV_MEDIA_API int MEDIA_UpdateZevLogParams(int32_t iAudioLevel, int32_t iAudioSize,
                                           int32_t iVideoLevel, int32_t iVideoSize);
/* Both buffers of at least 128 bytes. */
ZEV_MEDIA_API int MEDIA_GetVersion(char *pszVersion, uint32_t uiVersionLen, char *pszTCVersion,
                                   uint32_t uiTCVersionLen);

/* ---- The threads of the callbacks, and what a callback may call ------------------------------
 *
 * The notification callback runs on the layer's own threads: the audio message thread
 * ("MediaMainProcess"); a channel's receive and statistics threads ("AudioDecoderRec",
 * "AudioInspectThr"); the video message thread (module "nuv_media_v", no thread name of its own:
 * view refreshes as a camera starts, changes or stops, also inside a stream's close); a video
 * stream's receive thread ("VideoDecoderRecvThread": the far end's first picture and its size)
 * and statistics thread ("VideoInspectThread": net information and quality, the real-time and
 * dot-data records, once a second); the video command-queue worker ("VideoQueueMsgThreadDeal":
 * an engine failure of its work); and the audio and video engines' threads. The adaptation
 * strategy's notifications 116 and 117 come on the thread whose call made them: a host thread
 * inside MEDIA_UpdateStream, or a stream's receive thread. A processed notification comes on
 * the thread that handed its raw event back (MEDIA_DoAudioCallBack, MEDIA_DoVideoCallBack), with
 * the service mutex held. The stream's keep-alive and RTCP threads never run it. Several threads
 * may be in the callback at once. The frame callbacks and the other direct callbacks run on the
 * video service's and the video engine's threads (the local frames on the camera's).
 * Inside any of them a host may call the MEDIA_ functions, with these answers:
 *   - MEDIA_DeleteSession answers 0 at once (a host hangs up on a notification): the session's
 *     close, which may have to join the very thread the callback runs on, is carried out by the
 *     layer's hang-up thread as soon as the callback returns; after that no packet of the call
 *     leaves, its socket pair is free and its threads have ended. Until then the session answers
 *     its channel and stream calls with -1, and a session creation, pre-open or open from a host
 *     thread waits for the hang-up (at most 3 s).
 *   - A close waits for the media threads and is refused with -1 and an error line naming the
 *     thread: MEDIA_CloseChannel, MEDIA_CloseStream, and MEDIA_UpdateChannel when it would
 *     restart the channel (nothing of it is applied then). MEDIA_AudioPreview and
 *     MEDIA_EndAudioPreview are refused with 1, MEDIA_Uninit with 1 (the layer runs on), and
 *     MEDIA_Init answers 0 while the layer runs, else 1.
 *   - A call on a session that another thread is working on (a close, an open, a deletion) is
 *     refused with -1 and an error line instead of waiting for it: that thread may be waiting
 *     for the callback's own thread.
 *   - Every other call works as from a host thread; the channel and stream settings are posted
 *     to the media threads and answer once posted.
 * From host threads, the channel and stream calls of one session take effect one after the
 * other, whatever threads make them: a second open of a channel or stream opens the one the
 * first made, and a second delete closes nothing and answers 0.
 * ------------------------------------------------------------------------------------------- */

/* ---- Callbacks ----------------------------------------------------------------------------- */

/* The normal and the extended notification callback; null switches one off. A raw event
 * (types 100 to 102) is handed back with MEDIA_DoAudioCallBack or MEDIA_DoVideoCallBack before
 * the callback returns: its data lives only that long. The processed notification then comes
 * on that thread, with the service mutex held.
 * Everything goes to the normal callback: the raw events 100 to 102 and every processed
 * notification. The extended callback gets one event alone, the end of a file played with
 * bOpenMedia 1 (MEDIA_PlayFile), raw (type 100, event 0), handed back the same way; without a
 * normal callback the layer's other events reach no one. */
ZEV_MEDIA_API int MEDIA_SetNotifyCallback(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, void *pUser);
ZEV_MEDIA_API int MEDIA_SetNotifyCallbackEx(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, void *pUser);
ZEV_MEDIA_API int MEDIA_DoAudioCallBack(void *hHandle, uint32_t ulEventId, const void *pvData);
ZEV_MEDIA_API int MEDIA_DoVideoCallBack(void *hHandle, uint32_t ulEventId, const void *pvData);
ZEV_MEDIA_API int MEDIA_DoSecondVideoCallBack(void);
ZEV_MEDIA_API void MEDIA_SetCoderHandlerActionCallback(MEDIA_PFN_CODER_ACTION_CALLBACK pfnCallback);
ZEV_MEDIA_API void MEDIA_SetDecSuccCallback(MEDIA_PFN_DEC_SUCC_CALLBACK pfnCallback);
ZEV_MEDIA_API void MEDIA_SetZentaIFrameCallBack(MEDIA_PFN_ZENTA_IFRAME_CALLBACK pfnCallback);
ZEV_MEDIA_API void MEDIA_SetZentaSecCapsCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback);
ZEV_MEDIA_API void MEDIA_SetZentaMTUCallBack(MEDIA_PFN_ZENTA_PAIR_CALLBACK pfnCallback);
ZEV_MEDIA_API void MEDIA_SetExRenderFrameCallBack(MEDIA_PFN_FRAME_CALLBACK pfnLocal,
                                                  MEDIA_PFN_FRAME_CALLBACK pfnRemote,
                                                  MEDIA_PFN_FRAME_CALLBACK pfnData);
ZEV_MEDIA_API void MEDIA_SetTakePictureCallBack(MEDIA_PFN_PICTURE_CALLBACK pfnCallback);
/* Stored in the session only: the strategy's events reach the host as notifications 116 and
 * 117. -1 for an unknown session. */
ZEV_MEDIA_API int MEDIA_RegisterStrategeCallback(uint32_t uiSessionId,
                                                 MEDIA_PFN_NOTIFY_CALLBACK pfnCallback);
ZEV_MEDIA_API int MEDIA_EnableTestCallback(uint32_t uiSwitch);
/* 1 when a file started with its end-of-file notification has this play handle. */
ZEV_MEDIA_API int MEDIA_IsOpenMediaPlayFileCallBack(int iHandle);
ZEV_MEDIA_API void MEDIA_RDCSetT140CallBack(void *pfnCallback, uint32_t ulValue);

/* ---- Notifications -------------------------------------------------------------------------
 *
 * What the callback reads in _CallBackParams (media_service_types.h): uiType the type
 * (_MEDIA_NOTIFY_TYPE_E), uiSessionId the session ("word 4": some types put another word
 * there), then the payload from byte 8 (aucPayload[0]). "u32 at 8" is the 32-bit word at byte
 * 8 of the record, in host byte order; bytes not named are 0. Types 3, 23, 26, 90, 100 to 102
 * and 112 are flat records laid over it from byte 0 (media_service_types.h). A raw event (100
 * to 102) handed back inside the callback comes back processed on the same thread, so each
 * type comes on the thread that raised it, named below as "/proc/<pid>/task/<tid>/comm" shows
 * it (audio message thread "MediaMainProces"; the engines' own threads where none is named).
 *
 * Handing a raw event back: the record is a tagMEDIA_NTF_RAW_EVENT, whose pHandle, uiEventId
 * and pEventData go back as they are, type 100 to MEDIA_DoAudioCallBack(raw->pHandle,
 * raw->uiEventId, raw->pEventData) and type 101 to MEDIA_DoVideoCallBack the same way (type 102,
 * the auxiliary video's, has nothing to go to). The statistics the session keeps (the records of
 * MEDIA_GetSessAudioStatistic, MEDIA_GetRealTimeInfo, MEDIA_GetSessStatisticQos) are saved only
 * from events handed back: 11 the net information, 12 the MOS, 25 the QoS sample.
 *
 * The MOS has three scales: x 1000 (1000 to 5000) in notification 9 and _SessAudioStatistic;
 * 1 to 5 in notifications 103 and 104, tagMEDIA_REALTIME_INFO and tagMEDIA_SESS_QOS; a level of
 * 1 to 5 in notification 7 (the dot data of 112 carries it x 10). 0 means none measured yet.
 *
 * A call's audio, in the order they come:
 *   19  MEDIA_NTF_CODEC_INFO            a side started: byte 8 MEDIA_NTF_MEDIUM_AUDIO, byte 9
 *                                       MEDIA_NTF_SIDE_SEND or _RECV, from byte 10 the codec's
 *                                       name (at most 30 characters, terminated).
 *                                       "MediaMainProces" at each start and restart. Audio only:
 *                                       a video stream's codec is the one its open named.
 *   48  MEDIA_NTF_AUDIO_PLAYOUT_START   the receive side started playing: u32 at 8 is 1.
 *                                       "MediaMainProces".
 *   1   MEDIA_NTF_AUDIO_FIRST_PACKET    u32 at 8 MEDIA_NTF_FIRST_PACKET_SENT each time the send
 *                                       side starts (the engine's thread), or
 *                                       MEDIA_NTF_FIRST_PACKET_RECEIVED once per channel, at
 *                                       the first datagram from the far end's address, before
 *                                       SRTP ("AudioDecoderRec"); u32 at 16 is 1. Either may
 *                                       come first. A packet sent as its channel closes may be
 *                                       told after the close, with session id 0: its channel
 *                                       belongs to no session any more.
 *   On the channel's statistics thread "AudioInspectThr", every MOS interval (MEDIA_SetMosTime),
 *   in this order:
 *   8   MEDIA_NTF_AUDIO_NET_INFO        u32 at 8 loss (percent), at 16 round trip (ms), at 20
 *                                       jitter (ms) of our stream, as the far end's last RTCP
 *                                       report gives them (the channel's own figures before).
 *   42  MEDIA_NTF_AUDIO_DECODE_BANDWIDTH instead of 8 when the received payload type (or
 *                                       G.722's bit rate) changed: u32 at 8 the received bit
 *                                       rate (kbit/s), 16 and 20 as in 8.
 *   9   MEDIA_NTF_AUDIO_MOS             float at 8: the MOS x 1000 (1000 to 5000).
 *   7   MEDIA_NTF_AUDIO_NET_QUALITY     byte 9 the MOS as a level: 5 above 2.8, 4 above 2.4, 3
 *                                       above 2.0, 2 above 1.6, else 1; byte 8 is 0.
 *   On the same thread every 5.1 s:
 *   104 MEDIA_NTF_AUDIO_STATISTIC_LOACL_QOS float at 8 the MOS (1 to 5); u32 at 12 loss, at 16
 *                                       the far end's loss (percent), at 20 jitter, at 24 round
 *                                       trip (ms); 36 to 76 further words of the QoS sample.
 *   103 MEDIA_NTF_AUDIO_STATISTIC_QOS   with the QoS notification on (_AudioConfig), when an
 *                                       abnormal period ends: float at 8 its MOS; u32 at 12
 *                                       loss, 16 the far end's loss (percent), 20 jitter, 24
 *                                       delay (ms), 28 its length (s), 60 RTP loss; 32 the
 *                                       thin-client link state; 36 to 88 the last sample's words.
 *   18  MEDIA_NTF_ERROR_INFO            a side that did not start ("MediaMainProces"): byte 8
 *                                       the medium, byte 9 the side, as 19; a failed recording:
 *                                       "Recordings that fail" (below).
 *   115 MEDIA_NTF_HAS_ZEV_INTERFACE_ERR an engine call failed: u32 at 8 MEDIA_NTF_ENGINE_AUDIO
 *                                       or _VIDEO; word 4 is 0. Once until a channel's stop
 *                                       brings the medium's record of failed calls:
 *   114 MEDIA_NTF_ZEV_ERR               u32 at 8 the engine as 115, at 12 the slot's word, from
 *                                       byte 16 a failed call's text (terminated). Only with a
 *                                       duration set (MEDIA_SetDotdataCollectDuration).
 *   112 MEDIA_NTF_DOTDATA_REPORT        tagMEDIA_NTF_DOTDATA, every such duration (in
 *                                       seconds, per channel and stream): pData, the audio
 *                                       service's tagMMADOTDATAREPORT (mma_records.h, 288
 *                                       bytes; uiMedium MEDIA_NTF_ENGINE_AUDIO) or, for a
 *                                       video stream, the video service's tagMMVDOTDATAREPORT
 *                                       (mmv_records.h, 7832 bytes; _VIDEO), uiDataLen bytes.
 *
 * A call's video (the video service's and engine's threads: "VideoDecoderRecvThread",
 * "VideoInspectThread", the video message thread; see the threads above):
 *   3   MEDIA_NTF_VIDEO_OPERATION       tagMEDIA_NTF_VIDEO_OPERATION.
 *   33  MEDIA_NTF_VIDEO_DECODE_SUCCESS  the far end's first picture: u32 at 8 width, 12 height.
 *   12  MEDIA_NTF_VIDEO_FRAMESIZE_CHANGE u32 at 8 width, 12 height (16 bits each).
 *   10  MEDIA_NTF_VIDEO_NET_INFO        u32 at 8 receive loss (percent), 16 receive delay, 20
 *                                       receive jitter; 12 send loss, 36 send delay, 40 send
 *                                       jitter.
 *   11  MEDIA_NTF_VIDEO_NET_QUALITY     byte 9 the quality level; byte 8 is 0.
 *   18, 115, 114, 112                   as for audio, medium video (19 is audio's alone).
 *   32  MEDIA_NTF_REFRESH_VIEW          byte 8 2 the camera's view, 4 the preview's; byte 9 1
 *                                       add, 2 remove.
 *   35  MEDIA_NTF_IDR_REQUEST           byte 8 1; byte 9 1 a request, 0 its reset, 2 a key
 *                                       frame needed; from byte 10 the text "11".
 *   40, 41, 44, 45                      receive flow control request and indication, send flow
 *                                       control, unanswered key-frame requests: u32 at 8 is 1
 *                                       (video), at 12 the event's word.
 *   43  MEDIA_NTF_REINVITE              u32 at 8 is 1.
 *   46  MEDIA_NTF_VIDEO_TMMBR_INFO      word 4 the event's word 1, u32 at 8 its word 2, at 12
 *                                       its word 0.
 *   49  MEDIA_NTF_VIDEO_LOCAL_TMMBR_INFO word 4 the event's word 1, u32 at 8 its word 2.
 *   113 MEDIA_NTF_SVC_RECV_TMMBR        u32 at 8 the event's word 0.
 *   50, 52                              the capture's first frame; the multi-stream loop
 *                                       stopped: no payload.
 *   51  MEDIA_NTF_SVC_LOOP_DEC_INFO     u32 at 8 to 20 the event's words 0 to 3.
 *   116 MEDIA_NTF_RESP_UP_STREAM        the 328-byte watch response from byte 8, laid out as
 *                                       tagMEDIA_S_UP_STREAM_INFO.
 *   117 MEDIA_NTF_SWITCH_LOCAL_CAMERA   u32 at 8 the strategy message's first word.
 *   116 and 117 come on the thread of the call that made them (a host thread inside
 *   MEDIA_UpdateStream or a processor step, or "VideoDecoderRecvThread").
 *
 * The layer's devices, files and links (the engines' threads unless named):
 *   4   MEDIA_NTF_AUDIO_PLAY_END        word 4 the play handle of a file played here (a file
 *                                       started with bOpenMedia 1 goes raw, type 100, to the
 *                                       extended callback instead).
 *   5, 6, 20, 15, 70, 71, 72, 73, 74    word 4 the event's word: in and out volume, device
 *                                       status, earpiece route, speaker and microphone mute, the
 *                                       thin-client version, disconnect reason, connect.
 *   13, 14                              microphone and speaker level: u32 at 8.
 *   16  MEDIA_NTF_AUDIO_RECORD_START    a session's recording started; no payload.
 *   21  MEDIA_NTF_AUDIO_CONF_STATUS     u32 at 8 the conference status word.
 *   24, 25, then 23                     an audio input or output device change, then the
 *                                       device lists (tagMEDIA_NTF_AUDIO_DEVICES).
 *   26  MEDIA_NTF_VIDEO_DEVICE_CHANGE   tagMEDIA_NTF_VIDEO_DEVICES.
 *   47  MEDIA_NTF_AUDIO_HOWL_STATUS     u32 at 8 the status; word 4 0 up, 1 down.
 *   53  MEDIA_NTF_MIC_ALREADY_USE       no payload.
 *   80, 81                              multicast first packet, time-out: word 4 the address
 *                                       type, from byte 8 the sender's address text, u16 at 48
 *                                       its port.
 *   90  MEDIA_NTF_ZEV_AUDIO_THREAD_INFO tagMEDIA_NTF_ZEV_THREAD_INFO.
 *   22, 36 to 38, 105 to 110            the audio service's events 18, 21 to 23, 26, 27, 29 to
 *                                       32, their words passed on: 105, 106 word 4 the event's
 *                                       word 0, u32 at 8 its word 1; 22, 109 word 4 its word 0;
 *                                       107 u32 at 8 to 16 its words 0 to 2, a text from byte
 *                                       20; 110 u32 at 8 its word 0; 36 to 38, 108 the type.
 * ------------------------------------------------------------------------------------------- */

/* ---- Capability computation: the capability negotiation's functions (media_cap.h) ------------ */

struct tagMEDIA_CAP_SET;
struct tagMEDIA_VIDEO_CAP_SET;
struct tagMEDIA_H264_CAP_DETAIL;
struct tagMEDIA_H263_CUSTOM_PICTURE;

ZEV_MEDIA_API uint32_t MEDIA_CompareCapSet(uint32_t uiMode, uint32_t bLocalFirst,
                                           const struct tagMEDIA_CAP_SET *pRemoteCapSet,
                                           const struct tagMEDIA_CAP_SET *pLocalCapSet,
                                           struct tagMEDIA_CAP_SET *pstCurCommonCapSet);
ZEV_MEDIA_API uint32_t MEDIA_CompOrientLine(uint32_t *pCommonOrient, uint32_t uiRemoteOrient,
                                            uint32_t uiLocalOrient);
ZEV_MEDIA_API void MEDIA_GetH264ParamByLevel(uint16_t usLevel, uint32_t *pnCustomMaxMBPS,
                                             uint32_t *pnCustomMaxFS);
ZEV_MEDIA_API void MEDIA_GetH265ParamByLevel(uint8_t ucLevel, uint32_t *pnLumaLps,
                                             uint32_t *pnLumaSr, const uint32_t *pnLumaFps);
ZEV_MEDIA_API uint32_t MEDIA_GetH265PixByLevel(uint8_t ucLevel, uint32_t *puiWidth,
                                               uint32_t *puiHeight);
ZEV_MEDIA_API uint32_t MEDIA_GetH264PixByLevel(uint16_t usH264Level, uint32_t *puiWidth,
                                               uint32_t *puiHeight);
ZEV_MEDIA_API uint32_t MEDIA_DoGetHevcLevelValueByMaxLumaPs(uint32_t uiMaxLumaPs,
                                                            uint8_t *pucLevel);
ZEV_MEDIA_API void MEDIA_GetH263Pixel(uint32_t uiH263Id, uint32_t *puiWidth, uint32_t *puiHeight);
ZEV_MEDIA_API void *MEDIA_GetVideoDetail(struct tagMEDIA_VIDEO_CAP_SET *pVideoCapSet,
                                         uint32_t uiVideoFormat);
ZEV_MEDIA_API struct tagMEDIA_H264_CAP_DETAIL *MEDIA_GetH264DetailByProfile(
    struct tagMEDIA_VIDEO_CAP_SET *pVideoCapSet, uint8_t ucProfile);
ZEV_MEDIA_API uint16_t MEDIA_GetH264LevelByParam(uint16_t usLevel, uint32_t bCustomMaxFS,
                                                 uint32_t uiCustomMaxFS);
ZEV_MEDIA_API void MEDIA_GetH264ParamByFrameRate(uint16_t usH264CustomMaxFS,
                                                 uint8_t ucH264FrameRate,
                                                 uint32_t *pnCustomMaxMBPS);
ZEV_MEDIA_API uint32_t MEDIA_GetH263CustomID(uint16_t usWidth, uint16_t usHeight, uint16_t usWidth2,
                                             uint16_t usHeight2,
                                             const struct tagMEDIA_H263_CUSTOM_PICTURE *pOrg);
ZEV_MEDIA_API struct tagMEDIA_H263_CUSTOM_PICTURE *MEDIA_H263CustomDetailById(
    struct tagMEDIA_VIDEO_CAP_SET *pVideoCapSet, uint32_t uiH263Id);

/* ---- Channels and streams ------------------------------------------------------------------ */

/* The forwarders answer the session's result, -1 for an unknown session. Records the session
 * reads are checked here first: a null record, an address text without its terminator, a count
 * or key length beyond its field gives 3 before anything is copied.
 *
 * Posted calls. The engine work of a channel or a stream runs on the layer's audio or video
 * media thread, not on the caller's: MEDIA_OpenChannel, MEDIA_StartChannel, MEDIA_StopChannel,
 * MEDIA_StopChannelEx, MEDIA_UpdateChannel, MEDIA_OpenStream and MEDIA_UpdateStream answer 0 as
 * soon as their work is posted there. What is refused before gives its result at once: -1 for
 * an unknown session, 3 for a record the checks refuse, -1 for a channel without a local port
 * (see MEDIA_Config) or a post that fails. MEDIA_CloseChannel and MEDIA_CloseStream post too,
 * then wait until the media thread has run the close. What the engine does with posted work
 * reaches the host only as notifications (raw events handed back with MEDIA_DoAudioCallBack or
 * MEDIA_DoVideoCallBack), never as the answer:
 *   - 115 MEDIA_NTF_HAS_ZEV_INTERFACE_ERR: an engine call failed (a codec the engine does not
 *     code is refused at the open instead: _ENUM_AUIDO_RPOTOCOL_TYPE). Session id 0; the word
 *     at byte 8 is MEDIA_NTF_ENGINE_AUDIO (0) or _VIDEO (1). It comes once until a channel's
 *     stop delivers the medium's record of failed calls: notifications 114 MEDIA_NTF_ZEV_ERR with
 *     their texts (from byte 16), when MEDIA_SetDotdataCollectDuration has set a duration.
 *   - 18 MEDIA_NTF_ERROR_INFO: a start failed. Byte 8 the medium (MEDIA_NTF_MEDIUM_AUDIO 1,
 *     _VIDEO 2), byte 9 the side (MEDIA_NTF_SIDE_SEND 1, _RECV 2; MEDIA_NTF_SIDE_TRACE 3 is the
 *     engine's media trace reporting an error).
 * An audio side that started gives 19 MEDIA_NTF_CODEC_INFO (byte 8 the medium, byte 9 the side,
 * the codec's name from byte 10), then 48 MEDIA_NTF_AUDIO_PLAYOUT_START, and 1
 * MEDIA_NTF_AUDIO_FIRST_PACKET at the first packet it sends and at the first it receives; a
 * video stream that started says so by its pictures and statistics (33, 10, 11).
 * The settings of a session's channel or stream are posted the same way and answer 0 once
 * posted; a failed engine call among them shows as notification 115, any other failure only in
 * the log: MEDIA_SetAudioCaps and MEDIA_SetVideoCaps with a session id (devices, volumes,
 * windows), MEDIA_Redial, MEDIA_StartRecord and MEDIA_StopRecord of a session,
 * MEDIA_SetAudioDownANR, MEDIA_ShareBGM, MEDIA_SetMixAudio, MEDIA_SetConfMute,
 * MEDIA_StartAntiLossCaps, MEDIA_SetAllDecParams, MEDIA_ResetOutputDevice, MEDIA_SetInputRoute,
 * MEDIA_SetOutputRoute, MEDIA_SetOutSoundChannel, MEDIA_UpdateLogParams,
 * MEDIA_UpdateZevLogParams, MEDIA_RecvTmmbr, MEDIA_SetFaceBeauty, MEDIA_SetCabacEnableEx,
 * MEDIA_SetZentaAuxMTU and MEDIA_SetVideoResizeMode; so are the open and the close of the audio
 * preview's channel (MEDIA_AudioPreview, MEDIA_EndAudioPreview). */
/* The pre-open of a medium (enType MEDIA_CHANNEL_AUDIO, _VIDEO, _DATA, or _ZOBQ_AUDIO once
 * the audio channel is open; another -1): in, enAddrType and the local address text; out, the
 * RTP and RTCP ports bound and the address text. 0; -1 for a pre-open that failed or was
 * refused, an unknown session. The session's pair: "A call's life", one call with media at a
 * time.
 * Checked first: enAddrType MEDIA_ADDR_IPV4 with a text that ends within its 16 bytes and is an
 * IPv4 address a socket can be bound on (dotted decimal, read whole; not 255.255.255.255), else
 * 3 (an empty text included); MEDIA_ADDR_IPV6, or another type, 5: the sockets are IPv4. A
 * refusal binds nothing and changes nothing. A medium asked for again on another address moves
 * its pair there by binding the new one before the old goes, on its port when that is free
 * there: a move that fails (-1, an address no socket binds on) leaves the pair, its port and
 * the medium's address where they were. */
ZEV_MEDIA_API int MEDIA_GetLocalAddr(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                     _MEDIA_NET_ADDR_S *pstAddr);
/* Stores one medium's keys (MEDIA_CHANNEL_AUDIO or _VIDEO): MEDIA_DIR_RECV the far end's,
 * MEDIA_DIR_SEND ours, MEDIA_DIR_BOTH the same key both ways. They are applied by the next open
 * with bSrtp 1 (a running channel keeps the keys it opened with; MEDIA_IsChanSrtpInfoChanged
 * tells a change, per direction, MEDIA_DIR_BOTH included). 0 when taken.
 * Only MEDIA_CRYPTO_TYPE_SRTP with a MEDIA_CRYPTO_SUITE_... and the key length that suite takes
 * is taken: uiKeyLen 30, the master key (16 bytes) followed by the master salt (14 bytes), for
 * both MEDIA_CRYPTO_SUITE_AES_CM_128_HMAC_SHA1_80 and _32 (RFC 4568's inline key, decoded).
 * Any other length (0, 16, 29, 31, 46 for AES-256, 64...), crypto type or suite, or another
 * channel type, answers 1 and stores nothing: keys given before stay. A direction above
 * MEDIA_DIR_BOTH or a key length above 64 (the field) answers 3. ucValue is not read. */
ZEV_MEDIA_API int MEDIA_SetCryptoInfo(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                      _MEDIA_DIRECTION_E enDir, unsigned char ucValue,
                                      const _MEDIA_CRYPTO_PARAMS *pstCrypto);
/* Opens the audio channel's sides (enMediaDir) toward stRemoteAddr with the record's codec,
 * from the medium's pre-open (the local address is the pre-open's). Posted (above): 0 once
 * posted; the open's failure comes as notification 115, the start's as 18. Refused at once
 * (-1, nothing posted): no pre-open or port range, no far address yet, a "0.0.0.0" one, port
 * 0, bSrtp 1 without a key of the suite's length for each side it opens (MEDIA_SetCryptoInfo;
 * the line "OpenChannel refused: SRTP without keys"), another session's call toward another far end, a codec the engine
 * does not run as asked (_ENUM_AUIDO_RPOTOCOL_TYPE); 1 for a media type but
 * MEDIA_CHANNEL_AUDIO. A second open of the session's open channel takes the request's settings
 * (its codec, sample rate, bit rate and mode included; a refused one changes nothing) and far
 * end: toward another far end it moves sending and receiving (RTP and RTCP) there together,
 * without a restart, from a host thread or inside the callback.
 * The addresses are checked before anything is taken (also by MEDIA_UpdateChannel):
 * stRemoteAddr of MEDIA_ADDR_IPV4 must end within its 16 bytes and be an IPv4 address a
 * socket can send to (dotted decimal, read whole; not 255.255.255.255), else 3 (an empty text
 * included); MEDIA_ADDR_IPV6 answers 5 (the sockets are IPv4); another type is not read (the
 * channel keeps its far end). stZOBQClientAddr is only stored: an empty text is no relay
 * client, an IPv6 text is taken, an IPv4 text is checked as above (3). A refusal posts nothing:
 * the channel goes on toward its far end with what it had. */
ZEV_MEDIA_API int MEDIA_OpenChannel(uint32_t uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan);
/* A stream with bSrtp 1 needs keys of its suite's length both ways (MEDIA_SetCryptoInfo), else
 * the open is refused (-1, nothing sent).
 * A far end that moves mid-call (a re-INVITE): the video stream is opened again toward it, from
 * a host thread or inside the callback; the stream moves sending and receiving (RTP and RTCP)
 * there together, its threads and down streams running on. An audio stream opened again moves
 * as MEDIA_OpenChannel does.
 * The far address (stAudio's or stVideo's stRemoteAddr) is checked as MEDIA_OpenChannel's: 3 for
 * a text that is no IPv4 address a socket can send to, 5 for IPv6, and nothing is taken or
 * posted. A video stream is a local preview when bPreview asks for one (the far end of its
 * record is then not read: it sends to its own pair) or when its far end is the stream's own
 * local address and RTP port; a far end on our address at another port (a relay on the
 * device, another client on this machine) gets the stream, both ways. */
ZEV_MEDIA_API int MEDIA_OpenStream(uint32_t uiSessionId, const tagMEDIA_STREAM_PARAMS *pstStream);
/* Close the audio channel's sides (MEDIA_CHANNEL_AUDIO) or a stream (MEDIA_CHANNEL_AUDIO or
 * _VIDEO); another type answers 0, nothing done. The session keeps its pair, its port and its
 * keys for a later open. A close of the receive side, of both, or of a stream first stops the
 * session's recording. They wait for the media thread: refused inside the callback (above). A
 * stream's close also ends its call's video adaptation ("A call's life").
 * From a host thread the wait is bounded, for a media thread held elsewhere (a host callback
 * that does not return, a service call that hangs): an audio close waits at most 5 s plus the
 * close wait of MEDIA_SetAudioCloseWait (ms), a video close 15 s for the stream and 15 s more
 * for its release behind it. Past the bound the answer is -1 with the line "wait for close
 * timeout (N ms)", and the close stays queued: it runs once the thread is free. An audio
 * channel still counts as open in its session until a later MEDIA_CloseChannel (or
 * MEDIA_DeleteSession) completes it; a video stream is released by the session at once. */
ZEV_MEDIA_API int MEDIA_CloseChannel(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                     _MEDIA_DIRECTION_E enDir);
ZEV_MEDIA_API int MEDIA_CloseStream(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType);
/* MEDIA_CHANNEL_VIDEO: the far end's watch requests (MEDIA_STREAM_DIR_UP,
 * tagMEDIA_S_UP_STREAM_INFO) or our windows (MEDIA_STREAM_DIR_DOWN,
 * tagMEDIA_S_DOWN_STREAM_INFO); MEDIA_CHANNEL_AUDIO: starts the audio stream's up (sending) or
 * down side (tagMEDIA_S_UP_AUDIO_STREAM_INFO). 3 null; the service's result; video with another
 * direction, or another type, 0 and nothing done. What the two video tables do and answer:
 * "Conference video" below. */
ZEV_MEDIA_API int MEDIA_UpdateStream(uint32_t uiSessionId, const tagMEDIA_S_SVC_STREAM *pstSvc);
/* Starts the audio channel's sides (enType MEDIA_CHANNEL_AUDIO; another answers 1), also after
 * a stop (a resumed hold). Posted (above): 0 once posted; a side that does not start comes as
 * notification 18, one that starts as 19 (and 1 at its first packet). -1, nothing posted, for
 * an unknown session and for a session without an open channel (before MEDIA_OpenChannel,
 * after MEDIA_CloseChannel of both sides), with the error lines "params is null, pAudio(...),
 * m_pAudioParams(...), MediaHandleNow(m_pAudioHandle)(...)." and "StartAudio fail". */
ZEV_MEDIA_API int MEDIA_StartChannel(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                     _MEDIA_DIRECTION_E enDir);
/* Stops the audio channel's sides (a hold): nothing is sent or played, the channel stays open
 * toward its far end, MEDIA_StartChannel resumes it. Posted; another type answers 0, nothing
 * done; without an open channel -1, as MEDIA_StartChannel. MEDIA_StopChannel is
 * MEDIA_StopChannelEx with uiValue 1; uiValue is not read. */
ZEV_MEDIA_API int MEDIA_StopChannel(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                    _MEDIA_DIRECTION_E enDir);
ZEV_MEDIA_API int MEDIA_StopChannelEx(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                      _MEDIA_DIRECTION_E enDir, uint32_t uiValue);
/* Whether a side's SRTP keys changed since an open applied that side's keys (the open of the
 * channel or stream clears the answer of each side it opens):
 *   MEDIA_SRTP_INFO_CHANGED    keys given since then differ from those applied (each side by
 *                              its own key: one key for MEDIA_DIR_BOTH after an open with the
 *                              far end's key K1 and ours K2 answers K1 unchanged for
 *                              MEDIA_DIR_RECV and changed for _SEND);
 *   MEDIA_SRTP_INFO_UNCHANGED  they do not, and for an unknown session, for direction 2 and for
 *                              the data medium;
 *   MEDIA_SRTP_INFO_UNKNOWN    the answer could not be looked at: before MEDIA_Init and while
 *                              MEDIA_Uninit runs, for a channel type or a direction above 2,
 *                              or the session refused the call (inside a host
 *                              callback while another thread's call on the session is under
 *                              way, after 30 s behind such a call on a host thread, or while the
 *                              session is being deleted). A host that re-keys on the answer asks
 *                              again later, or re-keys. */
#define MEDIA_SRTP_INFO_UNCHANGED 0
#define MEDIA_SRTP_INFO_CHANGED 1
#define MEDIA_SRTP_INFO_UNKNOWN (-1)
ZEV_MEDIA_API int MEDIA_IsChanSrtpInfoChanged(uint32_t uiSessionId, _MEDIA_CHANNEL_TYPE_E enType,
                                              _MEDIA_DIRECTION_E enDir);
/* A far end that moves mid-call (a re-INVITE): the audio channel is updated with the new far
 * address, which restarts the channel toward it (stop, close, open, start): it sends there and
 * receives from there, and nothing more goes to or is taken from the old address. Inside the
 * callback that restart is refused (-1, above, nothing applied); a second MEDIA_OpenChannel
 * toward the new far end moves the channel there without one.
 * What an update applies now: a new far address (another address text or RTP port than the one
 * the last open or update left the channel with: after a move by a second open, the far end it
 * moved to) restarts the sides enMediaDir names toward it with the record's codec, each as the
 * host left it: a side started is started again there, a side held (MEDIA_StopChannel) or not
 * yet started stays stopped, sending nothing to the new far end and playing nothing of it,
 * until MEDIA_StartChannel. The other side's packets go there too (the pair has one far
 * address); a new relay client port
 * (stZOBQClientAddr) is sent on (-1 without an open channel, nothing of the record kept).
 * Nothing else is applied: a codec, a direction (MEDIA_DIR_RECV is no hold), bSrtp, a bandwidth
 * or an RTCP port alone are stored for the channel's next restart or open, and 0 is answered,
 * whatever opened, moved, held or resumed the channel before; a codec the engine does not run as
 * asked is refused (-1, nothing stored). A codec change toward the same far end is a second
 * MEDIA_OpenChannel; a hold is MEDIA_StopChannel. Its addresses are checked as MEDIA_OpenChannel's
 * (3, 5), and the whole record before anything stops ("Changes to a running call" below): a refusal
 * applies nothing and the channel runs on as it was. */
ZEV_MEDIA_API int MEDIA_UpdateChannel(uint32_t uiSessionId, const tagMEDIA_CHAN_PARAMS *pstChan);
ZEV_MEDIA_API int MEDIA_GetChannelInfo(uint32_t uiSessionId, tagMEDIA_CHAN_INFO *pstChanInfo);
ZEV_MEDIA_API int MEDIA_GetRealTimeInfo(uint32_t uiSessionId,
                                        tagMEDIA_REALTIME_INFO *pstRealTimeInfo);
/* The counts of datagrams the channel and the stream read from the audio and the video RTP
 * sockets: every datagram as it arrives, before the source filter and before SRTP, so
 * that packets SRTP refuses (a wrong key) or that come from another source are counted too; the
 * engine's own statistics hold what was accepted. 1 for an unknown session or a missing handle
 * (the audio count may already be written): a session with audio and no video stream answers 1
 * with its audio count written and *pulVideo untouched, and logs "handle is null!" at error
 * level each time. unsigned long is 32 bits on armhf. */
ZEV_MEDIA_API int MEDIA_GetRecvRtpNum(uint32_t uiSessionId, unsigned long *pulAudio,
                                      unsigned long *pulVideo);
/* Our address moved: the session's open channel and stream rebind their pair on the new address,
 * same port ("A call's life"). iLength is the text's length (its terminator at
 * pszAddr[iLength]); 0 (also with nothing open: nothing moves), 1, 3 or 5.
 * 3: a length that does not end at the terminator, or a text that is no IPv4 address a socket
 * can be bound on (dotted decimal, read whole; not 255.255.255.255); 5: an IPv6 address (the
 * sockets are IPv4). 1: a pair's two ports do not bind on the new address (an address this
 * machine no longer has, a port taken there), or the session refused the call. Each refusal
 * moves neither pair: the call goes on, both ways, where it was. A move binds the new pair
 * before the old one goes, so that one failing on the media thread after these checks leaves
 * the pair where it was too; a move to the address the pair has moves nothing (0), unless the
 * machine no longer has that address (its network went): 1, as for any address it lacks. */
ZEV_MEDIA_API int MEDIA_UpdateLocalAddr(uint32_t uiSessionId, const char *pszAddr, int iLength);
ZEV_MEDIA_API void MEDIA_ReleaseRender(uint32_t uiSessionId);
/* The send side's codec: while it is open, the one it runs (a codec MEDIA_UpdateChannel stored
 * is not on the wire before the next open or restart), else the one its next open takes. 0, 2,
 * -1 (null buffer, unknown session, a text that does not fit). */
ZEV_MEDIA_API int MEDIA_GetAudioCodec(uint32_t uiSessionId, uint32_t uiSize, char *pszCodec);
/* The session's audio local address (where its pair is bound, moves by MEDIA_UpdateLocalAddr
 * included) and far address, each at most uiSize bytes with its terminator. */
ZEV_MEDIA_API int MEDIA_GetCurIPAddr(uint32_t uiSessionId, uint32_t uiSize, char *pszLocal,
                                     char *pszRemote);

/* ---- Changes to a running call: checked whole before anything stops ----------------------
 *
 * A second MEDIA_OpenChannel and a MEDIA_UpdateChannel check their whole record before they
 * take anything or stop anything, with what the open checks: the codec (as it runs, at its rate
 * and packet time), enMediaDir (MEDIA_DIR_RECV, _SEND or _BOTH), telephone events (bUse2833 1:
 * ui2833PTValue 0 to 127 and not the audio's own payload type, which would take every audio
 * packet for an event: PCMU's 0 when the field is left at zero, a dynamic type given to both),
 * redundancy (bRedundancy 1) not on the audio's or the events' payload type where the engine is
 * given its type (96 to 127; any for Opus), and a far end the record names (not "0.0.0.0", not
 * port 0). Where the request opens the channel (an open, an update whose new far end restarts
 * the open channel) also what the open needs beside the record: a far end, the pre-open's local
 * address, the keys when bSrtp asks for SRTP, and no other session's call toward another far
 * end on the pair. A refusal answers -1 with the line "<OpenChannel|UpdateChannel> refused:
 * <why>", stores nothing, and the channel runs on as it was, both ways, toward its far end; the
 * next good request works as if the refused one had not come.
 * An update's restart runs only over an open channel (stop, close, open, start, each once the
 * one before worked): with no channel open an update stores its record for the next open and
 * answers 0. A restart whose open fails after the close (the engine, a post) answers that
 * failure and leaves the channel closed, for the session too: MEDIA_OpenChannel opens it
 * again. A record without telephone events (bUse2833 0) switches off those an earlier open
 * gave, so that their payload type may be the audio's now.
 * MEDIA_UpdateStream with MEDIA_CHANNEL_AUDIO starts only a side the channel has opened
 * (MEDIA_STREAM_DIR_UP the sending side, _DOWN the receiving one): another direction, or a side
 * not open, answers -1 with the line "UpdateStream refused: ..." and starts nothing.
 * ------------------------------------------------------------------------------------------- */

/* ---- Error lines of a healthy call -------------------------------------------------------
 *
 * An error line (level 0 in the log file, 3 at MEDIA_LOG_MODE_HOST) tells of a fault, but for
 * these, which an ordinary call logs too, each named by its function and its text:
 *   - [SessionModifyVideoMaxSendBr] "params is null, pVideo:%p, pVideoHandle:%p": after each
 *     net information event (audio event 11, every 5 s of a call) a host hands back
 *     (MEDIA_DoAudioCallBack) while the session has no video stream (an audio-only call): the
 *     audio figures would limit the video's send rate, and there is no video to limit.
 * A step the layer skips because the host started it without that medium (MEDIA_Init with
 * uiVideoEnable 0: the video half of MEDIA_SetDotdataCollectDuration, which answers 0) logs
 * "function: [<MMV...>] not found" at info level; the same line at error level means a medium
 * that was asked for and whose service library did not bind.
 * ------------------------------------------------------------------------------------------- */

/* ---- Conference video: the far end's watch requests and our windows ----------------------
 *
 * A video stream sends the layers the far end asks for and shows the far streams the host's
 * windows name. Both tables go in with MEDIA_UpdateStream (MEDIA_CHANNEL_VIDEO) once the
 * stream is open, and again after each reopen ("A call's life"). Each answers -1 for an unknown
 * session.
 *
 * Our windows (MEDIA_STREAM_DIR_DOWN, tagMEDIA_S_DOWN_STREAM_INFO: ulNum windows, at most 24):
 *   - The far end's video is decoded and shown only in a window whose ulSsrc names its SSRC
 *     (the host has the SSRCs from its signalling). Datagrams of an SSRC no window names are
 *     counted (MEDIA_GetRecvRtpNum) and dropped.
 *   - Each table replaces the last: a stream it no longer names is taken down (its decoder
 *     stops, its window is let go and no bandwidth is asked for it).
 *   - One window per SSRC: an SSRC that two windows name is shown in the later one, and the
 *     earlier stays dark. The answer is 0.
 *   - A window whose ulSsrc is 0 shows nothing. To take every stream down, hand windows that
 *     all name SSRC 0 (ulNum 1 at least): a table of ulNum 0 is refused with 1 and changes
 *     nothing, every window decoding and asking for bandwidth on.
 *   - 3 for more than 24 windows. Otherwise 0 once the table is taken: it is posted to the video
 *     thread ("Posted calls"), and what the engine refuses there (a window handle that is no
 *     window, a decoder it cannot make) reaches the host only as notification 115
 *     MEDIA_NTF_HAS_ZEV_INTERFACE_ERR (engine MEDIA_NTF_ENGINE_VIDEO).
 *
 * The far end's watch requests (MEDIA_STREAM_DIR_UP, tagMEDIA_S_UP_STREAM_INFO: ulNum rows, at
 * most 16; 3 above, and 3 for an acSeqNo not terminated within its MEDIA_SEQ_NO_LEN bytes):
 *   - The layers are chosen from the whole set, at most one per resolution class, within the
 *     processor level ("Processor load") and the stream's bandwidth. The far end's answer is
 *     notification 116 MEDIA_NTF_RESP_UP_STREAM: the request's acSeqNo (its first 127
 *     characters) and per row whether the SSRC is sent (usStatus 0) or not (1).
 *   - 116 comes only when the chosen layers change. A set whose rows repeat the last one's
 *     (SSRC, size and bandwidth, in the same order; acSeqNo and usStatus are not compared) is
 *     refused as a repeat: 1, no 116. A set whose rows differ but choose the same layers answers
 *     0, again without 116. The host answers such a request with the last 116 it got.
 *   - A set of ulNum 0 after one with rows stops every layer: 0, no 116 (a first set of ulNum 0
 *     repeats the empty start: 1).
 * ------------------------------------------------------------------------------------------- */

/* ---- Processor load ----------------------------------------------------------------------
 *
 * The layer does not watch the processor itself: the largest layer a video stream sends comes
 * down for processor load only when the host steps the adaptation, for instance once a second
 * (C++; svc_cpu_control.h and svc_strategy.h):
 *
 *     int32_t step = g_CpuConsumptionControl.CPUAutoControl(); // -1 lower, 1 raise, 0 keep
 *     unsigned short level = 0;
 *     if (step != 0)
 *         SvcStrategyUpdataMaxUpStreamByCpuAdapterCb(
 *             NULL, CPUADAPTER_ITEM_VIDEO,
 *             step < 0 ? CPUADAPTER_RESULT_LOWER : CPUADAPTER_RESULT_RAISE, &level);
 *
 * The controller samples /proc/stat: -1 after two samples at 80 % or more, 1 after enough
 * samples below 73 % (fewer below 61 %). A C host, or one that measures the load its own way,
 * makes the second call alone; steps come from one thread at a time. Each step moves the cap
 * one level over the resolution classes of the active table (960x540, 480x270, 160x90 with the
 * built-in table for up to two hardware encoders), level tells the level reached (0: none
 * moved), and the layers are chosen again from the far end's last watch requests (116 when
 * they change, on the stepping thread). A lowering at the lowest level asks the host to close
 * its camera: notification 117 MEDIA_NTF_SWITCH_LOCAL_CAMERA, u32 at 8 is 0. The levels come
 * with a call's first watch requests that have rows (once every earlier call's session is
 * deleted, anew), and stay while a session lives: before them, and without a video stream, a
 * step moves nothing.
 * ------------------------------------------------------------------------------------------- */

/* ---- The auxiliary video -----------------------------------------------------------------
 *
 * The auxiliary (data, screen-share) video is not available through this API: no call gives
 * it a port range and none opens its stream. Its pre-open (MEDIA_GetLocalAddr with
 * MEDIA_CHANNEL_DATA) answers -1 with the line "Preopen secondvideo failed: no auxiliary port
 * range" and binds nothing, and MEDIA_SecondVideoControl answers 1 for a session without its
 * stream. The calls that name the auxiliary video (MEDIA_SecondVideoOperate, the channel or
 * stream type of MEDIA_RecvTmmbr, MEDIA_SetCabacEnableEx, MEDIA_StartAntiLossCaps, entry 1 of
 * MEDIA_GetSessVideoStatistic) find no stream to act on.
 * ------------------------------------------------------------------------------------------- */

/* ---- Statistics and QoS -------------------------------------------------------------------- */

/* 0, 1 (no session: the defaults are written all the same), 2, 3. */
ZEV_MEDIA_API int MEDIA_GetSessAudioStatistic(uint32_t uiSessionId,
                                              _SessAudioStatistic *pstStatistic);
/* Entry 0 and 1 each when its fill succeeds; the result follows the auxiliary fill. */
ZEV_MEDIA_API int MEDIA_GetSessVideoStatistic(uint32_t uiSessionId,
                                              _SessVideoStatistic *pstStatistic);
/* Entries 2 to 25, then entry 1; no start test. */
ZEV_MEDIA_API int MEDIA_GetSessSvcVideoStatistic(uint32_t uiSessionId,
                                                 _SessVideoStatistic *pstStatistic);
/* Only checks that the session exists: 0, 1, 2, 3. */
ZEV_MEDIA_API int MEDIA_GetSessStatistic(uint32_t uiSessionId, void *pstStatistic);
/* What each fills and when: tagMEDIA_SESS_QOS. 0; 1 for an unknown session (nothing written),
 * 2, 3 (a null pointer). */
ZEV_MEDIA_API int MEDIA_GetSessStatisticQos(uint32_t uiSessionId, tagMEDIA_SESS_QOS *pstQos);
ZEV_MEDIA_API int MEDIA_CheckNeedLastQosNotify(uint32_t uiSessionId, tagMEDIA_SESS_QOS *pstQos,
                                               uint32_t *puiIsNeedNotify);

/* ---- Sessions ------------------------------------------------------------------------------ */

/* A session lives until MEDIA_DeleteSession or the next MEDIA_Uninit, which hangs up and deletes
 * every session: an id kept across a stop names no session after the next MEDIA_Init (-1 from
 * the channel and stream calls, as any unknown id) and binds nothing. */

/* The new id into *puiSessionId: 0, 1, 2, 3. */
ZEV_MEDIA_API int MEDIA_CreateSession(uint32_t *puiSessionId);
/* The hang-up: stops and closes the session's channel and stream (nothing of the call is sent
 * after it returns; inside the callback, as soon as the callback returns) and lets its pairs
 * go. 0 (2 not started), also for an unknown id. Calls that hold the session finish first. */
ZEV_MEDIA_API int MEDIA_DeleteSession(uint32_t uiSessionId);
/* Opus in-band FEC of the session's audio (uiStreamType 3; 1 and 2, the videos, change nothing,
 * another is logged; enDir is not read): uiAntiLossMethod 1 on, any other off. On, the encoder
 * codes FEC for 10 % of loss and the decoder waits one packet (20 ms) before it plays each, so
 * that a lost packet is rebuilt from the FEC of the next; off, neither. libopus codes FEC only
 * from 24 kbit/s on: while FEC is on the Opus send side codes at least 24 kbit/s, at every
 * sample rate. At 8 and 12 kHz, whose rates otherwise end at 12 and 15 kbit/s, it codes at 24
 * kbit/s; at 16, 24 and 48 kHz at the channel's rate (bandwidth) when that is 24 kbit/s or
 * more, else at 24. Off, the channel's rate again. It takes effect at once
 * on an open channel (posted; an Opus side changes without a break) and holds for every later
 * open of the session. Until it is called a channel decodes the far end's FEC (its decoder
 * waits the packet) and sends none. Other codecs have no FEC. 0 once started (2 before). */
ZEV_MEDIA_API int MEDIA_StartAntiLossCaps(uint32_t uiSessionId, uint32_t uiAntiLossMethod,
                                          uint32_t uiStreamType, _MEDIA_DIRECTION_E enDir);
ZEV_MEDIA_API int MEDIA_SetMixAudio(uint32_t uiSessionId, uint32_t uiMix);
ZEV_MEDIA_API int MEDIA_GetMixAudio(uint32_t uiSessionId, uint32_t *pbMix);
ZEV_MEDIA_API int MEDIA_SetConfMute(uint32_t uiSessionId, uint32_t uiMute);
ZEV_MEDIA_API int MEDIA_SetSessionUpMix(uint32_t uiSessionId, uint32_t uiMix);
ZEV_MEDIA_API int MEDIA_SetSessionDownMix(uint32_t uiSessionId, uint32_t uiMix);
/* Writes each record's codec name (and the fixed payload type and rate, and a rate given in Hz
 * as kHz) in place. */
ZEV_MEDIA_API int MEDIA_SetAllDecParams(uint32_t uiSessionId, uint32_t uiCount,
                                        tagMEDIA_CHAN_PARAMS *pstChanParams);
ZEV_MEDIA_API int MEDIA_SetLocalAudioLoop(uint32_t uiSessionId, uint32_t bEnable);
ZEV_MEDIA_API int MEDIA_SetRmtAudioLoop(uint32_t uiSessionId, uint32_t uiLoopType);
/* Entry points that do nothing: 0. */
ZEV_MEDIA_API int MEDIA_StartQFConf(void);
ZEV_MEDIA_API int MEDIA_GetAudioHandle(void);
ZEV_MEDIA_API int MEDIA_GetVideoHandle(void);
ZEV_MEDIA_API int MEDIA_GetSecondVideoHandle(void);

/* ---- Multicast ----------------------------------------------------------------------------- */

/* 0, 1, 2, 3 (null record), 5 (IPv6 address). */
ZEV_MEDIA_API int MEDIA_OpenMutiCastChannel(const tagMEDIA_MUTICAST_CODEC *pstCodec);
ZEV_MEDIA_API int MEDIA_SetMutiCastCodec(const tagMEDIA_MUTICAST_CODEC *pstCodec);
ZEV_MEDIA_API int MEDIA_AddMutiCast(const _MEDIA_NET_ADDR_S *pstInetAddr);
ZEV_MEDIA_API int MEDIA_RemoveMutiCast(const _MEDIA_NET_ADDR_S *pstInetAddr);
ZEV_MEDIA_API int MEDIA_SelectMutiCast(const _MEDIA_NET_ADDR_S *pstInetAddr, uint32_t uiPlay);
/* A null address: every source. */
ZEV_MEDIA_API int MEDIA_SetMutiCastTimeout(const _MEDIA_NET_ADDR_S *pstInetAddr,
                                           uint32_t uiTimeOut);
ZEV_MEDIA_API int MEDIA_CloseMutiCastChannel(void);

/* ---- Debug dump, thin-client link, tunnels ------------------------------------------------- */

/* *puiLen in: the buffer's size, out: characters written. A null buffer or length: 0, nothing
 * written; else 0 or the service's -1. */
ZEV_MEDIA_API int MEDIA_ExecDebugCommand(NUV_DEBUG_COMMAND enCmd, int iArgc, char **ppArgv,
                                         char *pCmdBuff, uint32_t *puiLen);
ZEV_MEDIA_API int MEDIA_ConnectTC(char *pszParam, int *piReason);
ZEV_MEDIA_API int MEDIA_DisconnectTC(void);
ZEV_MEDIA_API int MEDIA_GetTCLog(void);
ZEV_MEDIA_API int MEDIA_GetTCIpAddr(_MEDIA_NET_ADDR_S *pstNetAddr);
/* Two words: the audio and the video firewall mode (1 PXT, 2 KWT, other plain). */
ZEV_MEDIA_API int MEDIA_SetFireWallMode(const uint32_t *pstPxtFlag);
ZEV_MEDIA_API int MEDIA_SetPxtTunnelForDataconf(uint32_t uiSessionId,
                                                _MEDIA_DATACONF_ACTION_E enAction);

/* ---- Audio devices -------------------------------------------------------------------------- */

/* A device's volume (the volume calls) or level (the level calls). 4 bytes. */
typedef struct tagMEDIA_S_VOLUME {
    uint8_t ucIndex;   /* which device of the kind */
    uint16_t usVolume; /* input of the set calls, output of the get calls */
} tagMEDIA_S_VOLUME;

/* The values of MEDIA_ExeCmdOperation. 8 bytes. */
typedef struct tagMEDIA_S_CMD_PARAMS {
    uint32_t uiValue;  /* the mute value (commands 2 to 4); the first noise-reduction value (1) */
    uint16_t usValue2; /* second noise-reduction value (command 1) */
    uint16_t usValue3; /* third noise-reduction value (command 1) */
} tagMEDIA_S_CMD_PARAMS;

/* Commands of MEDIA_ExeCmdOperation; any other answers 5. */
enum {
    MEDIA_CMD_AUDIO_ANR = 1,
    MEDIA_CMD_MIC_DEV_MUTE = 2,
    MEDIA_CMD_SPK_DEV_MUTE = 3,
    MEDIA_CMD_WAVEOUT_MUTE = 4,
};

/* Results 0 ok, 1 failure, 2 not started, 3 null pointer (or no audio controller where noted).
 * The get-volume calls write the volume after a failure too; the level calls deliver levels
 * above 65535 as 65535. MEDIA_GetAudioRoute and MEDIA_GetDeviceStatus write one byte. */
ZEV_MEDIA_API int MEDIA_GetSpeakVolume(tagMEDIA_S_VOLUME *pstVolume);
ZEV_MEDIA_API int MEDIA_SetSpeakerVolume(const tagMEDIA_S_VOLUME *pstVolume);
ZEV_MEDIA_API int MEDIA_GetMicVolume(tagMEDIA_S_VOLUME *pstVolume);
ZEV_MEDIA_API int MEDIA_SetMicVolume(const tagMEDIA_S_VOLUME *pstVolume);
ZEV_MEDIA_API int MEDIA_GetMicInputLevel(tagMEDIA_S_VOLUME *pstLevel);
ZEV_MEDIA_API int MEDIA_GetSpeakOutputLevel(tagMEDIA_S_VOLUME *pstLevel);
/* The audio controller's result unchanged. */
ZEV_MEDIA_API int MEDIA_SetAudioVolumeScale(uint32_t uiDevice, float fScale);
ZEV_MEDIA_API int MEDIA_GetAudioVolumeScale(uint32_t uiDevice, float *pfScale);
ZEV_MEDIA_API int MEDIA_SetAudioRoute(uint32_t uiAudioRoute);
ZEV_MEDIA_API int MEDIA_GetAudioRoute(uint8_t *puiAudioRoute);
ZEV_MEDIA_API int MEDIA_SetEnableAudioRoute(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_GetDeviceStatus(uint8_t *puiStatus);
ZEV_MEDIA_API int MEDIA_SetInputRoute(uint32_t uiRoute);
ZEV_MEDIA_API int MEDIA_GetInputRoute(uint32_t *puiInputRoute);
ZEV_MEDIA_API int MEDIA_SetOutputRoute(uint32_t uiRoute);
ZEV_MEDIA_API int MEDIA_GetOutputRoute(uint32_t *puiOutputRoute);
ZEV_MEDIA_API int MEDIA_SetOutSoundChannel(uint32_t uiChannel);
ZEV_MEDIA_API int MEDIA_ResetOutputDevice(uint32_t uiSessionId);
/* 5 for a command outside MEDIA_CMD_AUDIO_ANR to MEDIA_CMD_WAVEOUT_MUTE. */
ZEV_MEDIA_API int MEDIA_ExeCmdOperation(uint32_t uiCmd, const tagMEDIA_S_CMD_PARAMS *pstParams);
/* The audio service writes no mute word: the caller's word keeps its value. */
ZEV_MEDIA_API int MEDIA_GetMicDevMute(int32_t *piMute);
ZEV_MEDIA_API int MEDIA_GetSpkDevMute(int32_t *piMute);
ZEV_MEDIA_API int MEDIA_GetWaveoutMute(int32_t *piMute);
ZEV_MEDIA_API int MEDIA_MediaEnableAudioEngine(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_SetOpenSLESMode(int32_t iOpenSLESMode);

/* ---- Audio processing ----------------------------------------------------------------------- */

/* Echo-cancellation setting: ucCngMode, ucPureDelay, usNearAllPassEnergy, ucNearCleanSupEnergy,
 * ucMode, ucSampleRate, as the audio service takes it (mma_records.h). 8 bytes. */
typedef tagMMAAECPARAMS tagMEDIA_S_AEC_PARAMS;

/* An equaliser setting of three rates, each rate's fields an array over the ten bands as the
 * audio service keeps them (tagAUDIOEQRATE, mma_records.h). 284 bytes. */
typedef struct tagMEDIA_S_EQ_CONFIG {
    uint32_t uiDirection; /* 1 up (sending), 2 down (receiving); never written */
    uint32_t uiSecondWord;
    tagAUDIOEQRATE astRate[3]; /* 8 kHz, 16 kHz, 48 kHz */
} tagMEDIA_S_EQ_CONFIG;

/* 1 without an audio controller or when it refuses; the bandwidth-limit mode's result is 1 only
 * without a main video controller. */
ZEV_MEDIA_API int MEDIA_SetRtpBandWidthLimitMode(_MEDIA_BWLIMITMODE_E enRtpBwLimitMode);
ZEV_MEDIA_API int MEDIA_SetNetAte(int32_t iAteMode);
/* Null record: 3. */
ZEV_MEDIA_API int MEDIA_SetJitBuf_Params(const tagMEDIA_S_JITBUF_PARAMS *pstParams);
ZEV_MEDIA_API int MEDIA_SetAudioCloseWait(int32_t iCloseWait);
/* The service's result unchanged (-1 without an audio controller); no start test. */
ZEV_MEDIA_API int MEDIA_SetSendEmptyAudioPktEnable(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_SetAudioEnableChipEncrypt(uint32_t uiSwitch);
/* The service's result unchanged (-1 for an unknown session). */
ZEV_MEDIA_API int MEDIA_SetAudioDownANR(uint32_t uiSessionId, uint32_t bDownAnr);
ZEV_MEDIA_API int MEDIA_ShareBGM(uint32_t uiSessionId, uint32_t bOpen);
/* The audio controller's result unchanged. */
ZEV_MEDIA_API int MEDIA_SetAudioIsToUseRedPt(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_EnableUpDownSpeed(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_SetEQParams(const tagMEDIA_S_EQ_CONFIG *pstEqConfig);
/* Fills all but the direction on success. */
ZEV_MEDIA_API int MEDIA_GetEQParams(tagMEDIA_S_EQ_CONFIG *pstEqConfig);
ZEV_MEDIA_API int MEDIA_SetAecParams(const tagMEDIA_S_AEC_PARAMS *pstAecParams);
ZEV_MEDIA_API int MEDIA_SetH460Type(uint8_t ucType);
ZEV_MEDIA_API int MEDIA_SetMultiplexMode(uint32_t uiMode);
/* The interval of the MOS, net information and net quality notifications (7, 8, 9), in
 * seconds; at least 5 (a smaller one, 1 included, answers 0 and runs at 5). A channel takes the
 * value when it opens: its first report comes one interval after the open, the next ones every
 * interval + 0.1 s (5.1 s at 5). Not _AudioConfig.uiMosTime. */
ZEV_MEDIA_API int MEDIA_SetMosTime(uint32_t uiMosTime);
ZEV_MEDIA_API int MEDIA_SetAudioPlayDelay(int32_t iDelay);
ZEV_MEDIA_API int MEDIA_GetAudioMode(uint32_t *puiAuidoMode);
/* Null record: 3. */
ZEV_MEDIA_API int MEDIA_SetAudioPktRedNumInPxt(const tagMedia_S_AUDIO_PKT_RED_NUM_PXT *pstRedNum);
ZEV_MEDIA_API int MEDIA_SetLinkType(uint32_t uiLinkType);

/* ---- Video control -------------------------------------------------------------------------- */

/* 12 bytes. */
typedef struct tagMEDIA_S_VIDEO_CONTROL {
    uint32_t uiSessionId;
    uint8_t ucOption;
    uint8_t ucModule;
    uint32_t uiSync;
} tagMEDIA_S_VIDEO_CONTROL;

/* 8 bytes. */
typedef struct tagMEDIA_S_DATA_OPERATE {
    uint32_t uiSessionId;
    uint8_t ucDirection;
    uint8_t ucSwitch; /* 1 resets the second video's remote render */
} tagMEDIA_S_DATA_OPERATE;

/* Only the bandwidth is read. 12 bytes. */
typedef struct tagMEDIA_S_TMMBR_REQ {
    uint32_t auiReserved[2];
    uint32_t uiBandwidth;
} tagMEDIA_S_TMMBR_REQ;

/* Capture hardware parameters, logged only. 28 bytes. */
typedef struct tagMEDIA_S_HARDWARE_PARAMS {
    int32_t iBright;
    int32_t iContrast;
    int32_t iLeft;
    int32_t iTop;
    int32_t iWidth;
    int32_t iHeight;
    int32_t iParamsMask;
} tagMEDIA_S_HARDWARE_PARAMS;

/* No start test; 0 without effect. */
ZEV_MEDIA_API int MEDIA_SendIdr(void);
ZEV_MEDIA_API int MEDIA_SetTmmbr(void);
/* Takes no effect: the request is posted and its handler does nothing (a far end's TMMBR
 * reaches the encoders through the engine). 0 once posted; 1 for an unknown session or one
 * without the stream (channel type 1 the data video, another the main one); 2 before
 * MEDIA_Init; 3 null. */
ZEV_MEDIA_API int MEDIA_RecvTmmbr(uint32_t uiSessionId, uint32_t uiChannelType,
                                  const tagMEDIA_S_TMMBR_REQ *pstTmmbrReq);
/* The service's result unchanged (-1 for an unknown session); no start test. */
ZEV_MEDIA_API int MEDIA_UpdateZentaAuxCodec(uint32_t uiSessionId, uint32_t uiWidth,
                                            uint32_t uiHeight, uint32_t uiFrameRate);
ZEV_MEDIA_API int MEDIA_SetVideoResizeMode(uint32_t uiSessionId, uint32_t uiMode);
ZEV_MEDIA_API int MEDIA_SetVideoAppState(uint32_t uiState);
ZEV_MEDIA_API int MEDIA_SetNeedRemainFrame(uint32_t uiSessionId, uint32_t uiValue1,
                                           uint32_t uiValue2);
ZEV_MEDIA_API int MEDIA_GetVideoTmmbrBuffer(uint32_t uiSessionId, uint32_t *puiBuffer);
ZEV_MEDIA_API int MEDIA_SetVideoLinkedInfo(uint32_t uiSessionId, void *pvInfo, uint32_t uiLength);
ZEV_MEDIA_API int MEDIA_SetSendECPktEnable(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_SetVideoCabacEnable(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_SetZentaAuxMTU(uint32_t uiSessionId, uint32_t uiMtu);
/* The interval of the dot-data reports (notification 112), in seconds, for every channel and
 * stream, running or opened later; 0, the default, switches them off, and with them the engine
 * error texts of notification 114. Audio first: a refusal there leaves the video untouched. */
ZEV_MEDIA_API int MEDIA_SetDotdataCollectDuration(uint32_t uiDuration);
ZEV_MEDIA_API int MEDIA_VideoControl(const tagMEDIA_S_VIDEO_CONTROL *pstVideoControl);
ZEV_MEDIA_API int MEDIA_SecondVideoControl(const tagMEDIA_S_VIDEO_CONTROL *pstSecondVideoControl);
ZEV_MEDIA_API int MEDIA_SecondVideoOperate(const tagMEDIA_S_DATA_OPERATE *pstSecondVideoOperate);
ZEV_MEDIA_API int MEDIA_SetIpcHandle(uint32_t uiHandle);
/* Logged only; no start test. */
ZEV_MEDIA_API int MEDIA_SetHardwareParams(const tagMEDIA_S_HARDWARE_PARAMS *pstParams);
ZEV_MEDIA_API int MEDIA_GetHardwareParams(tagMEDIA_S_HARDWARE_PARAMS *pstParams);
/* Under the service mutex, no start test. */
ZEV_MEDIA_API void MEDIA_EnableVideoNetAte(uint32_t uiSwitch);
ZEV_MEDIA_API int MEDIA_SetReqIdrUpdateDataWin(uint32_t uiSwitch);
/* Takes no effect, whatever the path: no picture file is written and the picture callback
 * (MEDIA_SetTakePictureCallBack) is never called. 0 once posted; 1 for an unknown session or
 * one without a video stream (session 0 needs none), 2 before MEDIA_Init. */
ZEV_MEDIA_API int MEDIA_TakePicture(uint32_t uiSessionId, uint32_t uiValue1, uint32_t uiValue2,
                                    uint32_t uiValue3, const char *pszPath);
/* Session id 0: the default video parameters. */
ZEV_MEDIA_API int MEDIA_GetVideoIndex(uint32_t uiSessionId, uint32_t *puiIndex);
/* Channel type 2: the data encoder; any other the main one. No start test. */
ZEV_MEDIA_API int MEDIA_SetCabacEnableEx(uint32_t uiSessionId, uint32_t uiEnable,
                                         uint32_t uiChannelType);
ZEV_MEDIA_API int MEDIA_SetFaceBeauty(uint32_t uiSessionId, uint32_t uiLevel);

/* ---- Capabilities and device settings ------------------------------------------------------ */

/* The set calls take the fields their masks name; an index out of range, a negative index or a
 * text without its terminator in its field gives 3 and changes nothing stored. A port range is
 * applied through MEDIA_Config before the service call and stays on a later failure. */
ZEV_MEDIA_API int MEDIA_SetVideoCaps(const _VideoCaps *pstVideoCaps);
/* The route (mask 0x4) goes through MEDIA_SetAudioRoute; its result is not used.
 * The VAD flag (stAudioParams mask 0x10) is G.729's Annex B (tagMEDIA_S_AUDIO_PARAMS): always
 * taken, for the next open of G.729 of either type, and posted at once to a session's running
 * G.729 send side (0 once posted); other codecs do not use it. */
ZEV_MEDIA_API int MEDIA_SetAudioCaps(const _AudioCaps *pstAudioCaps);
/* The lists come from the layer's allocator and belong to the caller, who gives them back with
 * MEDIA_ReleaseMem; a count of 0 leaves its pointer null. A list that cannot be allocated: 1,
 * every list null and every count 0. */
ZEV_MEDIA_API int MEDIA_GetAudioCaps(_AudioCapsInfo *pstAudioCapsInfo);
/* uiSessionId 0 leaves stResolution untouched. */
ZEV_MEDIA_API int MEDIA_GetVideoCaps(_VideoCapsInfo *pstVideoCapsInfo);
/* Frees and nulls the lists of a record of the type (_MEDIA_FREE_TYPE_E): 0; 3 for a null
 * record or a type outside 1 to 4. A second release of the same record gives 0. */
ZEV_MEDIA_API int MEDIA_ReleaseMem(void *pFreeMem, uint32_t eFreeType);
/* Trace only: 0. */
ZEV_MEDIA_API int MEDIA_SetSecondVideoCaps(void *pstCaps);
ZEV_MEDIA_API int MEDIA_GetSecondVideoCaps(void *pstCaps);
ZEV_MEDIA_API int MEDIA_GetCaptureCaps(void *pstCaps);
ZEV_MEDIA_API int MEDIA_SetEncoderMaxCap(void *pstCaps);

/* ---- Preview, file playback, DTMF and recording -------------------------------------------- */

/* A loop from the microphone to the speaker through a private session; its id into
 * uiPreviewId. It needs the audio pair to itself: 1 while a call holds it, running or held. */
ZEV_MEDIA_API int MEDIA_AudioPreview(tagMEDIA_S_AUDIO_PREVIEW *pstAudioPreview);
ZEV_MEDIA_API int MEDIA_EndAudioPreview(uint32_t uiPreviewId);
/* The service runs no video preview: both answer 1 once started. */
ZEV_MEDIA_API int MEDIA_VideoPreview(tagMEDIA_S_VIDEO_PREVIEW *pstVideoPreview);
ZEV_MEDIA_API int MEDIA_EndVideoPreview(uint32_t uiPreviewId);
/* The play handle into handle; bOpenMedia 1 sends the file's end to the extended callback. In
 * play mode 1 a codec name of 32 characters gives 3 with no line. */
ZEV_MEDIA_API int MEDIA_PlayFile(tagMEDIA_S_PLAY_FILE *pstPlayFile);
/* 3 for a handle no MEDIA_PlayFile gave, except 5, which goes to the service unlisted. */
ZEV_MEDIA_API int MEDIA_EndPlayFile(int32_t iHandle, uint32_t uiPlayMode);
ZEV_MEDIA_API int MEDIA_Redial(const tagMEDIA_S_REDIAL *pstReDial);
/* Plays loops + 1 times into the conference. */
ZEV_MEDIA_API int MEDIA_PlayFileConf(const tagMEDIA_S_PLAY_FILE *pstPlayFile);
ZEV_MEDIA_API int MEDIA_PausePlayFileConf(int32_t iValue);
ZEV_MEDIA_API int MEDIA_StopPlayFileConf(void);
ZEV_MEDIA_API int MEDIA_StartRecord(const tagMEDIA_S_RECORD *pstRecord);
ZEV_MEDIA_API int MEDIA_StopRecord(const tagMEDIA_S_RECORD *pstRecord);

/* ---- Recordings that fail ------------------------------------------------------------------ */

/* A recording whose file takes no more once it runs, a session's recording that the audio
 * thread could not start after MEDIA_StartRecord answered 0 (its file is a pipe, a device or a
 * folder, has no room for its header, or did not open within half a second), and a recording
 * whose file could not be finished at its stop (full, or its storage did not answer within half
 * a second: a session's stop, posted by MEDIA_StopRecord or a close, and the stop of every
 * recording MEDIA_Uninit finds running) reach the host as MEDIA_NTF_ERROR_INFO (18), after the
 * raw audio event 40 is handed back:
 *   uiSessionId    the session recorded; 0 for the microphone
 *   aucPayload[0]  MEDIA_NTF_MEDIUM_AUDIO
 *   aucPayload[1]  MEDIA_NTF_SIDE_TRACE, a media trace error
 *   aucPayload[2]  what failed: MEDIA_RECORD_FAILED_START or MEDIA_RECORD_FAILED_WRITE (the file
 *                  took no more, or was not finished; 0 when the error names no recording)
 *   aucPayload[3]  the record type: ucRecordType of the session's last MEDIA_StartRecord, 0 for
 *                  the microphone
 * A microphone recording refused at its start answers 1 instead (its file also when it keeps
 * nothing written: a file of the kernel's, such as one under /proc); its stop by MEDIA_StopRecord
 * answers 1 when the file was not finished, and when no microphone recording runs (its start
 * was refused, or it was stopped already). A recording refused at its start leaves no file it
 * made behind, and a file that was at its path byte for byte, however late its storage answers;
 * only a recording that started replaces it. One that failed writing keeps what its file took,
 * with a header that counts it; one not finished at its stop is finished, header and all,
 * whenever its storage answers. A recording already told as failing writing may be told again
 * by its stop. */
#define MEDIA_RECORD_FAILED_START 1
#define MEDIA_RECORD_FAILED_WRITE 2

NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_VOLUME) == 4, "tagMEDIA_S_VOLUME");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_CMD_PARAMS) == 8, "tagMEDIA_S_CMD_PARAMS");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_S_AEC_PARAMS, ucNearCleanSupEnergy) == 4, "AEC energy");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_AEC_PARAMS) == 8, "tagMEDIA_S_AEC_PARAMS");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_EQ_CONFIG) == 284, "tagMEDIA_S_EQ_CONFIG");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_S_VIDEO_CONTROL, uiSync) == 8, "uiSync");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_VIDEO_CONTROL) == 12, "tagMEDIA_S_VIDEO_CONTROL");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_DATA_OPERATE) == 8, "tagMEDIA_S_DATA_OPERATE");
NUV_MEDIA_API_ASSERT(offsetof(tagMEDIA_S_TMMBR_REQ, uiBandwidth) == 8, "uiBandwidth");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_TMMBR_REQ) == 12, "tagMEDIA_S_TMMBR_REQ");
NUV_MEDIA_API_ASSERT(sizeof(tagMEDIA_S_HARDWARE_PARAMS) == 28, "tagMEDIA_S_HARDWARE_PARAMS");
#undef NUV_MEDIA_API_ASSERT

#ifdef __cplusplus
}
#endif

#endif
