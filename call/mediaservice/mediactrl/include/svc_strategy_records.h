#ifndef SVC_STRATEGY_RECORDS_H_
#define SVC_STRATEGY_RECORDS_H_

/* The records of the multi-stream (SVC) adaptation strategy: its parameters and resolution
 * tables, the remote watch requests and the answer to them, the encoder layers to send, bit
 * rates per SSRC, the down-stream render windows, the callback message, and the CPU adapter's
 * parameters and level ladder.
 *
 * The media sessions read some of them under their own names: the layer set is their
 * tagMEDIA_S_SVC_RESOLUTION_TABLE, the bit-rate table their tagMEDIA_S_SVC_TMMBR_TABLE. CVideo
 * converts them into the video service's records (tagMMVSVCRESOLUTIONTABLE,
 * tagMMVSVCTMMBRTABLE, tagMMVSVCRENDER in mmv_records.h).
 *
 * Widths are those of the 32-bit build. A field that holds a pointer, a window handle or a
 * callback is pointer-sized, so only the records that hold one grow on 64-bit builds. All
 * bandwidths and bit rates are in kbit/s. */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

/* The record checks below in C before C11, whose <assert.h> has no static_assert: the
 * compilers of the targets (gcc, clang) take _Static_assert in every C mode, marked as an
 * extension there so that -pedantic stays quiet. */
#if !defined(__cplusplus) && !defined(static_assert) && \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 201112L)
#ifdef __GNUC__
#define static_assert(cond, what) __extension__ _Static_assert(cond, what)
#else
#define static_assert _Static_assert
#endif
#endif
/* Records whose word has two names (the older and the newer) hold an unnamed union: C11 and
 * C++ have them, gcc and clang take them in earlier C modes as an extension. */
#ifndef NUV_UNNAMED_UNION
#if !defined(__cplusplus) && defined(__GNUC__) && \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 201112L)
#define NUV_UNNAMED_UNION __extension__ union
#else
#define NUV_UNNAMED_UNION union
#endif
#endif

/* ---- Resolution classes, callback types, CPU adapter codes ---------------------------- */

/* Resolution class of a table row or a layer (enResolutionType): 0 the smallest to 3 the
 * largest; 5 marks an empty layer. */
typedef enum tagSTATEGY_RESOLUTION_TYPE {
    STATEGY_RESOLUTION_TYPE_0 = 0,
    STATEGY_RESOLUTION_TYPE_1 = 1,
    STATEGY_RESOLUTION_TYPE_2 = 2,
    STATEGY_RESOLUTION_TYPE_3 = 3,
    STATEGY_RESOLUTION_TYPE_NONE = 5
} tagSTATEGY_RESOLUTION_TYPE;

/* P-frame types (enPFrameType): they select a row's bit-rate pair. */
typedef enum tagSTRATEGY_PFRAME_TYPE {
    STRATEGY_PFRAME_SINGLE = 0,
    STRATEGY_PFRAME_BIG_LITTLE = 1,
    STRATEGY_PFRAME_REFERENCE = 2
} tagSTRATEGY_PFRAME_TYPE;

/* Built-in resolution tables (enTableType), the index into g_stSvcResolutionTableCfg. */
typedef enum tagSTRATEGY_TABLE_TYPE {
    STRATEGY_TABLE_PC = 0,
    STRATEGY_TABLE_PC_MIDDLE = 1,
    STRATEGY_TABLE_PC_CPU_LOW = 2,
    STRATEGY_TABLE_MOBILE_HD = 3,
    STRATEGY_TABLE_MOBILE_SW = 4,
    STRATEGY_TABLE_NUM = 5
} tagSTRATEGY_TABLE_TYPE;

/* What the strategy callback is told (its second argument). */
typedef enum tagSTRATEGY_CB_TYPE {
    STRATEGY_CB_UPDATE_UP_STREAM = 0,           /* tagSTRATEGY_UP_STREAM_MEDIA_INFO */
    STRATEGY_CB_UPDATE_UP_STREAM_BITRATE = 1,   /* tagSTATEGY_RESOLUTION_DATARATE_TBL;
                                                   ulParam 1: answer with a TMMBN */
    STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT = 2,   /* uint32_t answer, preset 0 */
    STRATEGY_CB_RESP_CUR_UP_STREAM = 3,         /* tagSTRATEGY_S_UP_STREAM_INFO */
    STRATEGY_CB_LOCAL_CAMERA_SWITCH = 4,        /* uint32_t 0: close the camera */
    STRATEGY_CB_UPDATE_DOWN_STREAM_BITRATE = 5, /* tagSTATEGY_RESOLUTION_DATARATE_TBL */
    STRATEGY_CB_UPDATE_DOWN_STREAM = 6,         /* ulParam windows of tagMEDIA_S_SVC_WIN_INFO */
    STRATEGY_CB_CPU_ADAPTER_RESULT = 7          /* uint32_t[3] answer: level, width, height;
                                                   ulParam 1 for a raise */
} tagSTRATEGY_CB_TYPE;

/* The two users of the processor that the CPU adapter balances. */
typedef enum tagCPUADAPTER_COOPERATE_ITEM {
    CPUADAPTER_ITEM_VIDEO = 0,
    CPUADAPTER_ITEM_SHARE = 1,
    CPUADAPTER_ITEM_NUM = 2
} tagCPUADAPTER_COOPERATE_ITEM;

/* A CPU adapter result: 1 means there is headroom (raise); any other value means lower. */
typedef enum tagCPUADAPTER_RESULT {
    CPUADAPTER_RESULT_LOWER = 0,
    CPUADAPTER_RESULT_RAISE = 1
} tagCPUADAPTER_RESULT;

/* Capacities. */
#define STRATEGY_MAX_WATCH_NUM 16 /* watch requests and chosen layers */
#define STRATEGY_MAX_ROW_NUM 16   /* rows of a layer and of the exported table */
#define STRATEGY_MAX_TMMBR_NUM 24 /* items of a bit-rate table */
#define STRATEGY_MAX_WND_NUM 24   /* down-stream windows */
#define STRATEGY_MAX_CPU_LEVEL 5  /* levels of the CPU ladder */
#define STRATEGY_SEQ_NO_LEN 128   /* bytes of a request's sequence number text */

/* ---- Parameters and resolution tables ------------------------------------------------- */

/* One row of a resolution table. Rows run from the largest resolution to the smallest.
 * 28 bytes. */
typedef struct tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL {
    uint32_t enResolutionType;   /* class, 0 to 3 */
    uint16_t usMinNegoBandwidth; /* smallest channel bandwidth at which this row may be the
                                    largest encoder layer */
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usMinFrameRate;
    uint16_t usMaxFrameRate;
    uint16_t usSinglePMinBitRate; /* P-frame type 0 */
    uint16_t usSinglePMaxBitRate;
    uint16_t usBigLittlePMinBitRate; /* P-frame type 1 */
    uint16_t usBigLittlePMaxBitRate;
    uint16_t usRefPMinBitRate; /* P-frame type 2 */
    uint16_t usRefPMaxBitRate;
    uint16_t usReserved;
} tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL;

/* One entry of g_stSvcResolutionTableCfg: a built-in table and the rows in use. */
typedef struct tagSTRATEGY_RESOLUTION_TABLE_CFG {
    uint32_t ulType; /* tagSTRATEGY_TABLE_TYPE */
    uint32_t ulRowNum;
    tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows;
} tagSTRATEGY_RESOLUTION_TABLE_CFG;

/* The strategy's parameters. Only the bandwidth, the P-frame type and the SSRC range are
 * stored; the table fields ask for a table (read) or replace one (write). 32-bit: 104 bytes. */
typedef struct tagSTRATEGY_SET_CONFIG_PARAMS {
    uint32_t ulBandWidth;    /* channel bandwidth for video; 0 keeps the stored value */
    uint32_t enStrategyType; /* 0 SVC, the only type */
    uint32_t enPFrameType;   /* tagSTRATEGY_PFRAME_TYPE */
    uint8_t aucReserved[72];
    uint32_t ulSsrcStart; /* local send range */
    uint32_t ulSsrcEnd;   /* a stored 0 reads back as 0xFFFFFFFF */
    uint32_t enTableType; /* tagSTRATEGY_TABLE_TYPE */
    uint32_t ulTableSize; /* rows; 0 replaces nothing */
    tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstTableRows; /* null replaces nothing */
} tagSTRATEGY_SET_CONFIG_PARAMS;

/* One row of the exported active table. 12 bytes. */
typedef struct tagSTRATEGY_GET_CONFIG_ROW {
    uint16_t usWidth;
    uint16_t usHeight;
    uint8_t ucMaxFrameRate;
    uint16_t usMaxBitRate;
    uint8_t ucMinFrameRate;
    uint16_t usMinBitRate;
} tagSTRATEGY_GET_CONFIG_ROW;

/* The active table as the host reads it (its tagVideoResolutionTbl). 194 bytes. */
typedef struct tagSTRATEGY_GET_CONFIG_PARAMS {
    uint16_t usNum; /* rows filled */
    tagSTRATEGY_GET_CONFIG_ROW astRow[STRATEGY_MAX_ROW_NUM];
} tagSTRATEGY_GET_CONFIG_PARAMS;

/* ---- Watch requests and their answer ---------------------------------------------------- */

/* A remote watch request, a chosen layer, or an entry of the answer. 20 bytes. */
typedef struct tagSTRATEGY_RECV_WATCH_RESOLUTION_SET {
    uint32_t enResolutionType; /* class of a layer; 0 in requests */
    uint32_t ulSsrc;           /* SSRC of the watched stream */
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usBandWidth;    /* request: granted by the watcher, 0 none; layer: its bit rate */
    uint16_t usMaxFrameRate; /* layers: the row's maximum; 0 in requests */
    uint16_t usStatus;       /* answer: 0 sent, 1 not sent */
    uint16_t usReserved;
} tagSTRATEGY_RECV_WATCH_RESOLUTION_SET;

/* 324 bytes. */
typedef struct tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE {
    uint32_t ulNum; /* entries in use, at most 16 */
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET astSet[STRATEGY_MAX_WATCH_NUM];
} tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE;

/* A remote watch request set, and the answer built from it. 456 bytes. */
typedef struct tagSTRATEGY_S_UP_STREAM_INFO {
    uint8_t aucSeqNo[STRATEGY_SEQ_NO_LEN]; /* sequence number text of the request */
    uint32_t ulReserved;
    tagSTRATEGY_RECV_WATCH_RESOLUTION_TABLE stTable;
} tagSTRATEGY_S_UP_STREAM_INFO;

/* ---- Encoder layers --------------------------------------------------------------------- */

/* One resolution step a layer may use. 12 bytes. */
typedef struct tagSTRATEGY_UP_STREAM_ROW {
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usMinFrameRate;
    uint16_t usMaxFrameRate;
    uint16_t usMaxBitRate;
    uint16_t usMinBitRate;
} tagSTRATEGY_UP_STREAM_ROW;

/* One encoder layer. 212 bytes. */
typedef struct tagSTRATEGY_UP_STREAM_ITEM {
    uint32_t enResolutionType; /* 0 smallest .. 3 largest; 5 an empty layer */
    uint32_t ulSsrc;
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usBandWidth;
    uint16_t usMaxFrameRate;
    uint32_t ulRowNum; /* rows in use, at most 16 */
    tagSTRATEGY_UP_STREAM_ROW astRow[STRATEGY_MAX_ROW_NUM];
} tagSTRATEGY_UP_STREAM_ITEM;

/* The encoder layer set. 3404 bytes. */
typedef struct tagSTRATEGY_UP_STREAM_MEDIA_INFO {
    uint32_t ulSsrcStart;
    uint32_t ulSsrcEnd;
    uint32_t ulNum; /* layers in use, at most 16; 0 closes every encoder */
    tagSTRATEGY_UP_STREAM_ITEM astStream[STRATEGY_MAX_WATCH_NUM];
} tagSTRATEGY_UP_STREAM_MEDIA_INFO;

/* The session's up-stream table is the strategy's layer set. */
typedef tagSTRATEGY_UP_STREAM_MEDIA_INFO tagMEDIA_S_SVC_RESOLUTION_TABLE;

/* ---- Bit rates per SSRC ----------------------------------------------------------------- */

typedef struct tagSTATEGY_RESOLUTION_DATARATE_ITEM {
    uint32_t ulSsrc;
    uint32_t ulBandWidth;
} tagSTATEGY_RESOLUTION_DATARATE_ITEM;

/* 196 bytes. */
typedef struct tagSTATEGY_RESOLUTION_DATARATE_TBL {
    uint32_t ulNum; /* items in use, at most 24 */
    tagSTATEGY_RESOLUTION_DATARATE_ITEM astItem[STRATEGY_MAX_TMMBR_NUM];
} tagSTATEGY_RESOLUTION_DATARATE_TBL;

/* The session's TMMBR table is the strategy's bit-rate table. */
typedef tagSTATEGY_RESOLUTION_DATARATE_TBL tagMEDIA_S_SVC_TMMBR_TABLE;

/* ---- Down-stream windows ---------------------------------------------------------------- */

/* A wanted down-stream window. 32-bit: 28 bytes. */
typedef struct tagSTRATEGY_DOWN_STREAM_WND {
    uintptr_t ulRender; /* the host's render window */
    uint32_t ulSsrc;    /* stream to show; 0 an empty slot */
    uint32_t ulWidth;
    uint32_t ulHeight;
    uint32_t bSharpness;
    uint32_t ulReserved1;
    uint32_t ulReserved2;
} tagSTRATEGY_DOWN_STREAM_WND;

/* A window set; at most 24 windows are accepted. 32-bit: 676 bytes. */
typedef struct tagSTRATEGY_DOWND_STREAM_WND_TBL {
    uint32_t ulNum;
    tagSTRATEGY_DOWN_STREAM_WND astWnd[STRATEGY_MAX_WND_NUM];
} tagSTRATEGY_DOWND_STREAM_WND_TBL;

/* One render assignment handed on to the session. 32-bit: 24 bytes. */
typedef struct tagMEDIA_S_SVC_WIN_INFO {
    uint32_t ulSsrc;
    uintptr_t ulRender; /* the host's render window */
    uint32_t ulWidth;
    uint32_t ulHeight;
    uint32_t bSharpness;
    uint32_t ulReserved; /* 0 */
} tagMEDIA_S_SVC_WIN_INFO;

/* ---- The callback ----------------------------------------------------------------------- */

/* The message of a callback. It and its payload live for the duration of the call only.
 * 32-bit: 12 bytes. */
typedef struct tagSTRATEGY_CB_MSG_INFO {
    uint32_t ulReserved; /* 0 */
    uint32_t ulParam;    /* by type, see tagSTRATEGY_CB_TYPE */
    void *pvData;        /* the payload, or an answer field */
} tagSTRATEGY_CB_MSG_INFO;

/* The strategy callback: the registered object, a tagSTRATEGY_CB_TYPE and the message. */
typedef void (*STRATEGY_PFN_CALLBACK)(void *pObj, uint32_t ulCbType,
                                      tagSTRATEGY_CB_MSG_INFO *pstMsg);

/* ---- Bandwidth splits ------------------------------------------------------------------- */

/* Working record of a split, one per layer or window. */
typedef struct tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO {
    uint32_t ulSsrc;
    uint16_t usHeight;
    uint16_t usWidth;
    uint16_t usMinBitRate;
    uint16_t usMaxBitRate;
    uint16_t usBandWidth; /* the share assigned */
} tagSVCSTRATEGY_RESOLUTION_BANDWIDTH_INFO;

/* The rows and P-frame type a bit-rate range is read from. */
typedef struct tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH {
    uint32_t ulRowNum;
    uint32_t enPFrameType;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pstRows;
} tagSVCSTRATEGY_GET_RESOLUTION_MAX_MIN_BNADWIDTH;

/* ---- CPU adaptation --------------------------------------------------------------------- */

/* One level of the video CPU ladder. */
typedef struct tagSVCSTRATEGY_CPU_ADAPTER_LEVEL {
    uint16_t usWidth;
    uint16_t usHeight;
    uint16_t usFrameRate;
} tagSVCSTRATEGY_CPU_ADAPTER_LEVEL;

/* The video CPU ladder: level L (1-based) is entry L-1, in ascending size. 36 bytes. */
typedef struct tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE {
    uint16_t usLevelNum;
    uint16_t usMinLevel; /* 1 */
    uint16_t usCurLevel; /* 0: no ladder */
    tagSVCSTRATEGY_CPU_ADAPTER_LEVEL astLevel[STRATEGY_MAX_CPU_LEVEL];
} tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE;

/* The CPU adapter's parameters of one item. */
typedef struct tagCupAdapterParams {
    uint32_t bEnable;
    uint16_t usLevelBegin;
    uint16_t usLevel2;
    uint16_t usLevel1;
} tagCupAdapterParams;

/* The CPU consumption controller's view as the adapter hands it out. */
typedef struct tagCupAdapterAutoCtrlParams {
    uint16_t usPerformanceLevel;
    uint16_t usCpuUsage; /* percent */
    uint16_t usAboveThreshold;
    uint16_t usStableThreshold;
    uint16_t usBelowThreshold;
} tagCupAdapterAutoCtrlParams;

/* The CPU adapter's result callback: the registered object, the item
 * (tagCPUADAPTER_COOPERATE_ITEM), the result (tagCPUADAPTER_RESULT) and the handler's answer:
 * the video level moved to (0 when nothing moved), or the share item's answer. */
typedef void (*CPUADAPTER_PFN_CALLBACK)(void *pObj, uint32_t enItem, uint32_t enResult,
                                        unsigned short *pusOpeResult);

/* ---- Layout ----------------------------------------------------------------------------- */

static_assert(sizeof(tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL) == 28,
              "tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL");
static_assert(sizeof(tagSTRATEGY_GET_CONFIG_ROW) == 12, "tagSTRATEGY_GET_CONFIG_ROW");
static_assert(offsetof(tagSTRATEGY_GET_CONFIG_ROW, usMaxBitRate) == 6,
              "tagSTRATEGY_GET_CONFIG_ROW.usMaxBitRate");
static_assert(offsetof(tagSTRATEGY_GET_CONFIG_ROW, usMinBitRate) == 10,
              "tagSTRATEGY_GET_CONFIG_ROW.usMinBitRate");
static_assert(sizeof(tagSTRATEGY_GET_CONFIG_PARAMS) == 194, "tagSTRATEGY_GET_CONFIG_PARAMS");
static_assert(sizeof(tagSTRATEGY_RECV_WATCH_RESOLUTION_SET) == 20,
              "tagSTRATEGY_RECV_WATCH_RESOLUTION_SET");
static_assert(sizeof(tagSTRATEGY_S_UP_STREAM_INFO) == 456, "tagSTRATEGY_S_UP_STREAM_INFO");
static_assert(offsetof(tagSTRATEGY_S_UP_STREAM_INFO, stTable) == 132,
              "tagSTRATEGY_S_UP_STREAM_INFO.stTable");
static_assert(sizeof(tagSTRATEGY_UP_STREAM_ROW) == 12, "tagSTRATEGY_UP_STREAM_ROW");
static_assert(sizeof(tagSTRATEGY_UP_STREAM_ITEM) == 212, "tagSTRATEGY_UP_STREAM_ITEM");
static_assert(sizeof(tagSTRATEGY_UP_STREAM_MEDIA_INFO) == 3404, "tagSTRATEGY_UP_STREAM_MEDIA_INFO");
static_assert(sizeof(tagSTATEGY_RESOLUTION_DATARATE_TBL) == 196,
              "tagSTATEGY_RESOLUTION_DATARATE_TBL");
static_assert(sizeof(tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE) == 36,
              "tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE");
static_assert(offsetof(tagSTRATEGY_SET_CONFIG_PARAMS, ulSsrcStart) == 84,
              "tagSTRATEGY_SET_CONFIG_PARAMS.ulSsrcStart");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(tagSTRATEGY_SET_CONFIG_PARAMS) == 104, "tagSTRATEGY_SET_CONFIG_PARAMS");
static_assert(offsetof(tagSTRATEGY_SET_CONFIG_PARAMS, pstTableRows) == 100,
              "tagSTRATEGY_SET_CONFIG_PARAMS.pstTableRows");
static_assert(sizeof(tagSTRATEGY_CB_MSG_INFO) == 12, "tagSTRATEGY_CB_MSG_INFO");
static_assert(sizeof(tagSTRATEGY_DOWN_STREAM_WND) == 28, "tagSTRATEGY_DOWN_STREAM_WND");
static_assert(sizeof(tagSTRATEGY_DOWND_STREAM_WND_TBL) == 676, "tagSTRATEGY_DOWND_STREAM_WND_TBL");
static_assert(sizeof(tagMEDIA_S_SVC_WIN_INFO) == 24, "tagMEDIA_S_SVC_WIN_INFO");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(tagSTRATEGY_SET_CONFIG_PARAMS) == 112, "tagSTRATEGY_SET_CONFIG_PARAMS");
static_assert(offsetof(tagSTRATEGY_SET_CONFIG_PARAMS, pstTableRows) == 104,
              "tagSTRATEGY_SET_CONFIG_PARAMS.pstTableRows");
static_assert(sizeof(tagSTRATEGY_CB_MSG_INFO) == 16, "tagSTRATEGY_CB_MSG_INFO");
static_assert(sizeof(tagSTRATEGY_DOWN_STREAM_WND) == 32, "tagSTRATEGY_DOWN_STREAM_WND");
static_assert(sizeof(tagSTRATEGY_DOWND_STREAM_WND_TBL) == 776, "tagSTRATEGY_DOWND_STREAM_WND_TBL");
static_assert(sizeof(tagMEDIA_S_SVC_WIN_INFO) == 32, "tagMEDIA_S_SVC_WIN_INFO");
#endif

#endif
