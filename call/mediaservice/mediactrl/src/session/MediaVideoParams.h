#ifndef MEDIA_VIDEO_PARAMS_H_
#define MEDIA_VIDEO_PARAMS_H_

/* The video settings of a session (and of the service-wide template) and their conversion
 * into the video service's records. Each part class fills its record with Copy, which takes
 * the destination record and the source object (callers pass the object itself); a null
 * argument is logged and nothing is written. The writer clears a record before Copy and
 * Copy leaves the fields it does not feed as the writer prepared them. Texts go into their
 * arrays by the bounded copy: a text as long as its array or longer leaves the array empty
 * and the other fields are filled as usual. */

#include <stdint.h>

#include <string>

#include "MediaSharedParams.h"
#include "mmv_records.h"

/* The records as the video writers prepare them before Copy: all zero but for these. A render
 * shows and takes {0, 0, 352, 288}; every payload type's codec type is 2; the open record has
 * both such codecs and renders, IPv4, an MTU of 1500 and NACK in its transport, version 1
 * and 2 in the fifth word of its on-screen text. */
void InitMMVRenderRecord(tagMMVRENDER *pstRender);
void InitMMVCodecRecord(tagMMVCODEC *pstCodec);
void InitMMVOpenParamsRecord(tagMMVOPENPARAMS *pstParams);

/* Video codec protocol of a coding direction. */
enum _ENUM_VIDEO_RPOTOCOL_TYPE : int {
    VIDEO_PROTOCOL_H264 = 0,
    VIDEO_PROTOCOL_H263 = 1,
    VIDEO_PROTOCOL_H265 = 2
};

class CMediaVideoRect {
public:
    CMediaVideoRect();
    CMediaVideoRect(uint32_t uiX, uint32_t uiY, uint32_t uiWidth, uint32_t uiHeight);

    void Copy(tagMMVRECT *pDest, const CMediaVideoRect *pSrc) const;

    uint32_t m_uiX;
    uint32_t m_uiY;
    uint32_t m_uiWidth;  /* 640 */
    uint32_t m_uiHeight; /* 480 */
};

/* One render (tagMMVRENDER). */
class CMediaVideoRender {
public:
    CMediaVideoRender();

    void Copy(tagMMVRENDER *pDest, const CMediaVideoRender *pSrc) const;

    uint32_t m_uiParamMask; /* MMV_RENDER_* */
    void *m_hRender;        /* window */
    CMediaVideoRect m_ShowRect;
    CMediaVideoRect m_SrcRect;
    std::string m_strStartImage;
    uint32_t m_uiDisplayType;
    uint32_t m_uiMirrorType;
    uint32_t m_uiRotateType;
    uint32_t m_uiOrientation;
};

/* The capture source (tagMMVDEVICE). */
class CMediaVideoDevice {
public:
    CMediaVideoDevice();

    /* The camera name and id are copied only when the name is not empty; otherwise both
     * fields keep what the writer put there. */
    void Copy(tagMMVDEVICE *pDest, const CMediaVideoDevice *pSrc) const;

    uint32_t m_uiFlag;
    uint32_t m_uiCaptureId;
    uint32_t m_uiVideoOrient;
    uint32_t m_uiParamMask; /* 0x20: capture rotation set by the host */
    uint32_t m_uiDataParam;
    MMV_PFN_DATA_CALLBACK m_pfnDataCallBack;
    uint32_t m_uiUniDeviceID;
    std::string m_strFileInName;
    std::string m_strCameraName;
    std::string m_strCameraId;
};

struct tagMediaVideoTable1Entry {
    uint32_t auiValue[4];
};

/* The record takes the first six words of an entry. */
struct tagMediaVideoTable2Entry {
    uint32_t auiValue[8];
};

/* One coding direction (tagMMVCODEC). */
class CMediaVideoCodec {
public:
    CMediaVideoCodec();

    /* Counts above their tables (18 payload types, 7 and 4 table entries) are cut to the
     * table size in the record and logged once per call. */
    void Copy(tagMMVCODEC *pDest, const CMediaVideoCodec *pSrc) const;

    uint32_t m_uiReserved0;
    _ENUM_VIDEO_RPOTOCOL_TYPE m_enProtocol;
    uint32_t m_uiReserved;
    std::string m_strCodecName;
    uint32_t m_uiPayloadType;
    uint32_t m_uiFrameWidth;
    uint32_t m_uiFrameHeight;
    uint32_t m_uiEncWidth;
    uint32_t m_uiEncHeight;
    uint32_t m_uiEncFrameRate;
    uint16_t m_usReserved;
    uint32_t m_uiBandWidth;
    uint32_t m_uiMinBitRate;
    uint32_t m_uiMaxBitRate;
    uint32_t m_uiFrameRate;
    uint32_t m_uiStreamOption;
    uint32_t m_uiEncryptBandWidth; /* replaces the bandwidth when not 0 */
    uint16_t m_usProfile;
    uint16_t m_usLevel;
    uint32_t m_uiPacketMode;
    uint32_t m_uiExt4;
    uint32_t m_uiExt6;
    uint32_t m_uiExt7;
    uint16_t m_ausPtProfile[MMV_CODEC_PT_NUM];
    uint16_t m_ausPt[MMV_CODEC_PT_NUM];
    uint16_t m_ausPtCodecType[MMV_CODEC_PT_NUM];
    uint32_t m_auiPtParam1[MMV_CODEC_PT_NUM];
    uint32_t m_auiPtParam2[MMV_CODEC_PT_NUM];
    uint32_t m_auiPtParam3[MMV_CODEC_PT_NUM];
    uint16_t m_usPtNum;
    uint32_t m_uiExt1;
    uint32_t m_uiExt2;
    uint32_t m_uiExt3;
    uint16_t m_usKeyInterval;
    uint32_t m_bHasTable1;
    uint32_t m_uiTable1Num;
    tagMediaVideoTable1Entry m_astTable1[MMV_CODEC_TABLE1_NUM];
    uint32_t m_uiExt5;
    uint32_t m_uiTable2Num;
    tagMediaVideoTable2Entry m_astTable2[MMV_CODEC_TABLE2_NUM];
};

/* The stream's transport (tagMMVTRANS). */
class CMediaVideoTrans {
public:
    CMediaVideoTrans();

    void Copy(tagMMVTRANS *pDest, const CMediaVideoTrans *pSrc) const;

    CMediaTransAddr m_LocalAddr;
    CMediaTransAddr m_RemoteAddr;
    uint32_t m_bEncrypted;
    uint32_t m_uiReserved;
    uint32_t m_bUseRtcpFir;
    uint32_t m_bUseRtcpPli;
    uint32_t m_bUseRtcpNack;
    uint32_t m_uiMtu;
    CMediaSrtpInfo m_SrtpInfo;
};

/* Negotiated orientation and the capture rotation to use for each kind. */
class CMediaVideoOrient {
public:
    CMediaVideoOrient();

    uint32_t m_uiOrientType;
    uint32_t m_uiPortrait;
    uint32_t m_uiLandscape;
    uint32_t m_uiSeascape;
};

/* The latest real-time figures of the session's video, kept by the session, in the order of
 * the video service's 200-byte real-time record. Texts are kept terminated within their
 * arrays (at most 31 and 3 characters). */
class CMediaVideoRTInfo {
public:
    CMediaVideoRTInfo();

    char m_acEncFrameSize[32];
    char m_acEncProfile[4];
    uint32_t m_auiEnc[7]; /* width, height, frame rate, bit rate, loss, delay, jitter */
    char m_acDecFrameSize[32];
    char m_acDecProfile[4];
    uint32_t m_auiDec[8];  /* width, height, frame rate, bit rate, reserved, loss, delay,
                             jitter */
    uint32_t m_auiTail[7]; /* the record's bytes 168 to 195 (main video only) */
};

/* The layout of one of the 24 per-down-stream statistics slots (m_aucSvcStatistic). */
struct tagMediaSvcStatSlot {
    char acSendFrameSize[32];
    char acRecvFrameSize[32];
    char acSendProfile[4];
    char acRecvProfile[4];
    uint32_t auiWord[24]; /* the record's words kRecordWord, in this order */

    static constexpr uint8_t kRecordWord[24] = {9,  10, 11, 12, 13, 14, 15, 27, 28, 29, 30, 31,
                                                32, 33, 34, 39, 40, 42, 43, 44, 45, 46, 47, 48};
    /* The kept value of a record word (0 for a word not kept). */
    uint32_t Word(uint32_t uiRecordWord) const
    {
        for (size_t i = 0; i < sizeof(kRecordWord); ++i) {
            if (kRecordWord[i] == uiRecordWord) {
                return auiWord[i];
            }
        }
        return 0;
    }
};

/* One SSRC-to-render assignment; the render is a host handle. */
struct tagMediaSsrcRender {
    uint32_t uiSsrc;
    uintptr_t ulRender;
};

/* The whole video setting of a session. */
class CMediaVideoParams {
public:
    CMediaVideoParams();

    /* Fills the open record the writer prepared: the callback words, the decoder, the
     * encoder, the local render, the device, the transport, then the stream words and the
     * on-screen text. stRemoteRender is left as the writer prepared it. */
    void Copy(tagMMVOPENPARAMS *pDest, const CMediaVideoParams *pSrc) const;

    /* Session words that no record carries, 0 at construction. */
    uint32_t m_bEncoderOpen; /* sending side open */
    uint32_t m_bDecoderOpen; /* receiving side open */
    uint32_t m_bSrtpSendEnabled;
    uint32_t m_bSrtpRecvEnabled;
    uint32_t m_bVideoSrtpCryptoEnabled; /* SRTP keys given for the stream */
    uint32_t m_uiTmmbrBandWidth;        /* the last TMMBR bandwidth the service reported */

    CMediaVideoDevice m_Device;
    CMediaVideoCodec m_Encoder;
    CMediaVideoCodec m_Decoder;
    CMediaVideoTrans m_Trans;
    CMediaVideoRender m_LocalRender;
    CMediaVideoRender m_RemoteRender; /* kept for the remote window; not copied */
    CMediaVideoRTInfo m_RTInfo;
    CMediaVideoOrient m_Orient;
    uint32_t m_uiReserved1;
    MMV_PFN_CALLBACK m_pfnCallBack;
    void *m_pUserData;
    MMV_PFN_CALLBACK m_pfnSessionCallBack;
    void *m_pSessionUserData;
    uint32_t m_uiPreviewType; /* session word */
    uint32_t m_uiAddrChanged; /* session word, the video's modify mask: bit 0 the local or
                                 remote address changed; the update paths read and clear it */
    uint32_t m_uiStreamKind;  /* session word: 0 main video, 1 auxiliary video */
    uint32_t m_uiBweSwitch1;
    uint32_t m_uiBweSwitch2;
    uint32_t m_bTmmbrEnabled;
    uint32_t m_uiKeepAliveInterval;
    uint32_t m_uiRtpHdrExtId;
    uint32_t m_uiSsrcSendStart; /* the session sets the range from the stream parameters */
    uint32_t m_uiSsrcSendEnd;
    uint8_t m_aucSvcStatistic[MMV_SVC_DOWN_STREAM_NUM][192]; /* tagMediaSvcStatSlot each */
    tagMediaSsrcRender m_astSsrcRender[7];
    tagMMVOSDPARAMS m_stOsdParams;
    uint32_t m_uiReserved3;
};

/* A snapshot request (tagMMVSNAPPARAMS). */
class CMediaVideoSnapParams {
public:
    CMediaVideoSnapParams();

    /* The record points at this object's path text, which must outlive it. */
    void Copy(tagMMVSNAPPARAMS *pDest, const CMediaVideoSnapParams *pSrc) const;

    std::string m_strPath;
    uint32_t m_uiFormat; /* 2 */
    CMediaVideoRect m_Rect;
};

/* A recording request (tagMMVRECORDPARAMS). */
class CMediaVideoRecordParams {
public:
    CMediaVideoRecordParams();

    void Copy(tagMMVRECORDPARAMS *pDest, const CMediaVideoRecordParams *pSrc) const;

    std::string m_strPath;
    std::string m_strName;
    uint32_t m_uiRecordType;   /* 2 */
    uint32_t m_uiRecordFlag;   /* 1 */
    uint32_t m_uiRecordFormat; /* 2 */
    CMediaVideoRect m_Rect1;
    CMediaVideoRect m_Rect2;
};

/* Declared with their constructors; nothing makes them. */
class CMediaVideoArsSwitch {
public:
    CMediaVideoArsSwitch();

    uint32_t m_auiSwitch[5]; /* 0xFFFF: not set */
    uint32_t m_uiValue;
};

class CMediaRdcTrans {
public:
    CMediaRdcTrans();

    CMediaTransAddr m_LocalAddr;
    CMediaTransAddr m_RemoteAddr;
    CMediaSrtpInfo m_SrtpInfo;
    CMediaSecsInfo m_SecsInfo;
    uint32_t m_uiValue1;
    uint32_t m_uiValue2;
    uint32_t m_uiValue3;
};

class CMediaRdcParams {
public:
    CMediaRdcParams();

    CMediaRdcTrans m_Trans;
    uint32_t m_uiValue1;
    uint32_t m_uiValue2;
};

#endif
