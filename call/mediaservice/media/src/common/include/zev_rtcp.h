#ifndef ZEV_RTCP_H_
#define ZEV_RTCP_H_

/* RTCP of multi-stream video: a received compound split into one compound per media SSRC,
 * the per-track compounds of the sending side merged into one, and stand-alone TMMBR and
 * TMMBN requests (RFC 3550, RFC 4585, RFC 5104, plus the non-standard retransmission request
 * "ARQ"). */

#include <stdint.h>

#include "transport_export.h"

#define RTCP_PACKET_MAX 1500 /* data bytes of one item or output compound */
#define RTCP_LIST_ROOM 30    /* items per working list of a split */
#define RTCP_FB_TMMBR_MAX 25 /* TMMBR and TMMBN items of the KX47 variant's info record */
#define RTCP_TMMBR_TABLE 24  /* entries of the merge's TMMBR table */
#define RTCP_TMMB_STREAM_MAX 25

/* RTCP packet types. */
#define RTCP_SR 200
#define RTCP_RR 201
#define RTCP_SDES 202
#define RTCP_BYE 203
#define RTCP_APP 204
#define RTCP_RTPFB 205
#define RTCP_PSFB 206
#define RTCP_ARQ 207
/* Feedback message types. */
#define RTCP_FMT_NACK 1
#define RTCP_FMT_TMMBR 3
#define RTCP_FMT_TMMBN 4
#define RTCP_FMT_FIR 4

/* One parsed item: a complete RTCP packet rebuilt for it. */
typedef struct {
    uint8_t ucPacketType;
    uint8_t ucFmt;      /* type 205 items only */
    uint32_t uiSsrc;    /* the media SSRC it concerns, host order; 0 for a report base */
    uint32_t uiBitrate; /* TMMBR/TMMBN items: units of 1024 bit/s */
    uint16_t usLen;
    uint8_t aucData[RTCP_PACKET_MAX];
} _RTCP_BLOCK;

/* One compound RTCP packet of one SSRC. */
typedef struct {
    uint32_t uiSsrc;
    uint16_t usLen;
    uint8_t aucData[RTCP_PACKET_MAX];
} _RTCP_PACKET;

/* {SSRC, maximum bit rate in units of 1024 bit/s}: an entry of the merge's TMMBR table and an
 * item of the stand-alone TMMBR and TMMBN lists. An entry with SSRC 0 is free. */
typedef struct {
    uint32_t uiSsrc;
    uint32_t uiBitrate;
} _RTCP_TMMBR_INFO;
typedef _RTCP_TMMBR_INFO _RTCP_TMMBN_INFO;

/* TMMBR and TMMBN items taken out of a compound by the KX47 split. */
typedef struct {
    uint8_t ucTmmbrNum;
    uint8_t ucTmmbnNum;
    _RTCP_TMMBR_INFO astTmmbr[RTCP_FB_TMMBR_MAX];
    _RTCP_TMMBN_INFO astTmmbn[RTCP_FB_TMMBR_MAX];
} _RTCP_FBTMMBR_INFO;

#ifdef __cplusplus
extern "C" {
#endif

/* Splits a received compound into one compound per media SSRC (at most ucMax). 0; 1 when a
 * packet inside has length 0 (nothing written). A malformed packet ends the walk: what came
 * before it is still split. */
NUV_TRANSPORT_API int ZEV_ParseRtcpToSingleStream(const uint8_t *pucBuf, uint32_t uiLen,
                                                  _RTCP_PACKET *pstOut, uint8_t *pucCount,
                                                  uint8_t ucMax);
/* The same, with TMMBR and TMMBN items returned in *pstInfo (zeroed by the caller) instead of
 * being merged into the outputs. */
NUV_TRANSPORT_API int ZEV_ParseRtcpToSingleStreamForKX47(const uint8_t *pucBuf, uint32_t uiLen,
                                                         _RTCP_PACKET *pstOut, uint8_t *pucCount,
                                                         uint8_t ucMax,
                                                         _RTCP_FBTMMBR_INFO *pstInfo);

/* Parsers of one RTCP packet at the start of pucPkt with uiRemain bytes left in its compound.
 * Each sets *puiConsumed to the packet's length and returns 0, or returns 1 for a malformed
 * packet (longer than what is left or than its buffer, shorter than its fixed part, padding
 * that does not fit). Items go to pstBlocks[*pucCount] while *pucCount < ucRoom. */
NUV_TRANSPORT_API int ZEV_ParseSRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                        _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                        uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ParseRRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                        _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                        uint32_t uiRemain);
/* The whole packet replaces pstSdes's data; *pucPresent becomes 1. */
NUV_TRANSPORT_API int ZEV_ParseSDESPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_BLOCK *pstSdes, uint8_t *pucPresent,
                                          uint32_t uiRemain);
/* The packet is appended to pstBye's data while it fits; *pucPresent becomes 1. */
NUV_TRANSPORT_API int ZEV_ParseBYEPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                         _RTCP_BLOCK *pstBye, uint8_t *pucPresent,
                                         uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ParseAPPPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                         uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ParseFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                        _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                        uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ParsePSFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                          uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ParseARQPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                         _RTCP_BLOCK *pstBlocks, uint8_t *pucCount, uint8_t ucRoom,
                                         uint32_t uiRemain);

/* Maximum bit rate of an 8-byte TMMBR/TMMBN FCI entry, in units of 1024 bit/s; 0xFFFFFFFF for
 * any rate beyond. */
uint32_t RtcpFciBitrate(const uint8_t *pucFci);
/* Writes the FCI entry {SSRC, bit rate (units of 1024 bit/s), overhead 0}: 8 bytes. */
void RtcpEncodeFci(uint8_t *pucFci, uint32_t uiSsrc, uint32_t uiBitrate);

/* Working buffers of one merge. */
#define RTCP_MERGE_REPORT_ROOM 500
#define RTCP_MERGE_SMALL_ROOM 200 /* SDES, BYE, APP */
#define RTCP_MERGE_FB_ROOM 500    /* NACK, TMMBR, TMMBN, FIR */
#define RTCP_MERGE_ARQ_ROOM 1000
#define RTCP_MERGE_SSRC_LIST ((RTCP_MERGE_FB_ROOM - 12) / 8)
typedef struct {
    uint8_t aucSr[RTCP_MERGE_REPORT_ROOM];
    uint8_t aucRr[RTCP_MERGE_REPORT_ROOM];
    uint8_t aucSdes[RTCP_MERGE_SMALL_ROOM];
    uint8_t aucBye[RTCP_MERGE_SMALL_ROOM];
    uint8_t aucApp[RTCP_MERGE_SMALL_ROOM];
    uint8_t aucNack[RTCP_MERGE_FB_ROOM];
    uint8_t aucTmmbr[RTCP_MERGE_FB_ROOM];
    uint8_t aucTmmbn[RTCP_MERGE_FB_ROOM];
    uint8_t aucFir[RTCP_MERGE_FB_ROOM];
    uint8_t aucArq[RTCP_MERGE_ARQ_ROOM];
    uint32_t uiSrLen, uiRrLen, uiSdesLen, uiByeLen, uiAppLen;
    uint32_t uiNackLen, uiTmmbrLen, uiTmmbnLen, uiFirLen, uiArqLen;
    uint32_t auiTmmbrSsrc[RTCP_MERGE_SSRC_LIST]; /* SSRCs taken into the TMMBR block */
    uint32_t uiTmmbrSsrcNum;
    uint32_t auiTmmbnSsrc[RTCP_MERGE_SSRC_LIST];
    uint32_t uiTmmbnSsrcNum;
    _RTCP_TMMBR_INFO *pstTmmbrTable; /* the caller's 24 entries, or null */
} _RTCP_COMPOSE_BUF;

/* Merge steps of one packet at the start of pucPkt with uiRemain bytes left in its track's
 * compound: each sets *puiConsumed to the packet's length and returns 0, or returns 1 for a
 * packet that is malformed (longer than what is left, shorter than its fixed part, a first
 * feedback packet longer than its block). */
NUV_TRANSPORT_API int ZEV_ComposeSRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ComposeRRPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ComposeSDESPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                            _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ComposeBYEPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                           _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ComposeAPPPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                           _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ComposeFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                          _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ComposePSFBPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                            _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);
NUV_TRANSPORT_API int ZEV_ComposeARQPacket(const uint8_t *pucPkt, uint32_t *puiConsumed,
                                           _RTCP_COMPOSE_BUF *pstBuf, uint32_t uiRemain);

/* Merges per-track compounds (at most 20 of them, last first) into one compound of at most
 * uiMax bytes in pucOut (1500 bytes); the result and *puiOutLen are the merged length. The
 * TMMBR requests seen are recorded in pstTmmbr (24 entries). A malformed input packet leaves
 * the output and *puiOutLen unchanged. */
NUV_TRANSPORT_API uint32_t ZEV_ComposeOneTrackRtcp(const _RTCP_PACKET *pstPkts, uint8_t ucNum,
                                                   uint8_t *pucOut, uint32_t *puiOutLen,
                                                   uint32_t uiMax, _RTCP_TMMBR_INFO *pstTmmbr);
/* Receiver report, SDES with CNAME "ZEV", then a TMMBR (TMMBN) of ucCount items; 1 when the
 * count is above 25 (nothing composed), else 0 with *puiOutLen the size built. */
NUV_TRANSPORT_API int ZEV_ComposeTMMBRStream(uint32_t uiSenderSsrc,
                                             const _RTCP_TMMBR_INFO *pstItems, uint8_t ucCount,
                                             uint8_t *pucOut, uint32_t *puiOutLen);
NUV_TRANSPORT_API int ZEV_ComposeTMMBNStream(uint32_t uiSenderSsrc,
                                             const _RTCP_TMMBN_INFO *pstItems, uint8_t ucCount,
                                             uint8_t *pucOut, uint32_t *puiOutLen);

/* Records the bit rate of a TMMBR request packet (its first FCI entry) for uiSsrc. */
void saveTmmbrInfo(const uint8_t *pucPkt, _RTCP_TMMBR_INFO *pstTable, uint32_t uiSsrc);
/* Builders: buildRR writes at the start and sets *puiLen; the others write at *puiLen and
 * advance it. */
void buildRR(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc);
void buildSDES(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc, const char *pcCname);
void buildTMMBR(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc,
                const _RTCP_TMMBR_INFO *pstItems, uint8_t ucCount);
void buildTMMBN(uint8_t *pucOut, uint32_t *puiLen, uint32_t uiSsrc,
                const _RTCP_TMMBN_INFO *pstItems, uint8_t ucCount);

#ifdef __cplusplus
}
#endif

#endif
