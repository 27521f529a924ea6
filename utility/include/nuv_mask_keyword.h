#ifndef NUV_MASK_KEYWORD_H_
#define NUV_MASK_KEYWORD_H_

/* Small routines shared by the media libraries: address masking for logs, the RTP
 * header-extension stamp of outgoing video and byte order helpers. */

#include <stdint.h>

#include "transport_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Longest address text that can be remembered or masked, and the output room masking needs. */
#define NUV_MASK_REMEMBER_MAX 44
#define NUV_MASK_ADDR_MAX 45
#define NUV_MASK_OUT_MIN 46

/* Remembers the address that nuv_replace_ipaddr_str masks; 1 when it is null or longer than
 * 44 characters, else 0. */
NUV_TRANSPORT_API int nuv_filter_setIP_str(const char *pcAddr);
/* Writes the masked form of an IPv4 ("a.**.**.d") or IPv6 address (groups 3 to 6 as "****")
 * into pcOut. 0 on success; 1 for a bad argument, an output room of 45 or less, a text that is
 * not a maskable address or a masked form that does not fit (pcOut is then all zero). */
NUV_TRANSPORT_API int nuv_filter_ipaddr_str(const char *pcAddr, char *pcOut,
                                            unsigned int uiOutSize);
/* A copy of pcText with every occurrence of the remembered address masked; release it with
 * OSAK_MemFreeD. 0 on success, 1 on failure. When the copy's room runs out the copy ends
 * before the first occurrence that could not be masked. */
NUV_TRANSPORT_API int nuv_replace_ipaddr_str(const char *pcText, char **ppcOut, int *piOutLength);

/* Stamps the one-byte header-extension elements with id iId and at least 11 data bytes of an
 * outgoing RTP packet, counting the element's bytes from its ID/L byte: bit 0 of byte 1, a
 * 16-bit packet counter at bytes 2-3 and the running byte total at bytes 8-11 (big-endian).
 * Packets without such an element are left as they are. */
NUV_TRANSPORT_API void ZEV_ProcessRtpHeader(void *pPacket, unsigned int uiLength, int iId);

/* 0: the hosts are little-endian, so the MV conversions always swap. */
int MVcheckCPUendian(void);
uint32_t MVhtonl(uint32_t uiValue);
uint32_t MVntohl(uint32_t uiValue);
uint16_t MVhtons(uint16_t usValue);
uint16_t MVntohs(uint16_t usValue);
/* Store a value big-endian at pucBuf. */
void assignUWord16ToBuf(uint8_t *pucBuf, uint16_t usValue);
void assignUWord32ToBuf(uint8_t *pucBuf, uint32_t uiValue);
/* The low 16 bits of lrand48(). */
uint16_t getRandom(void);
/* Reverses the bytes of the buffer in place (host to network order of one value). */
void ByteStreamSwap(void *pBuf, int iLength);

#ifdef __cplusplus
}

#include <atomic>

/* 0 unknown, 1 little-endian (set by the first ByteStreamSwap); any other value stops it. */
extern std::atomic<int> g_byteEndianType;
#endif

#endif
