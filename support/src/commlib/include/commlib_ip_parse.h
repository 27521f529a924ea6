#ifndef COMMLIB_IP_PARSE_H_
#define COMMLIB_IP_PARSE_H_

/* Text form of an IPv4 or IPv6 address, optionally followed by a port, to address bytes and
 * port number. Every syntax error gives the one code OSAK_ERR_PARSE_IPV4V6_INVALID. */

#include <stdint.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

enum osakPARSE_IPV4V6_ErrCode {
    OSAK_OK_HAVE_PORT = 1, /* IPv4 only: valid, with a port */
    OSAK_ERR_PARSE_IPV4V6_INVALID_PARA = 10,
    OSAK_ERR_PARSE_IPV4V6_MEMORY = 20, /* never returned: the parsers do not allocate */
    OSAK_ERR_PARSE_IPV4V6_INVALID = 30,
    OSAK_ERR_IPV4V6_BUTT = 100
};

/* Read position in the text. */
typedef struct {
    char *cur_bp;       /* next character */
    int cur_bp_rem_len; /* characters left, the text length at the start */
} Parse_Ipv4v6_S_BUF;

typedef struct {
    uint8_t bit_mask; /* 1 when a port was given */
    struct {
        uint16_t length;
        uint8_t value[4];
    } address;
    uint16_t portNumber;
} Parse_S_IP4Address;

typedef struct {
    uint8_t bit_mask; /* 1 when a port was given */
    struct {
        uint16_t length;
        uint8_t value[16];
    } address;
    uint16_t portNumber;
} Parse_S_IP6Address;

/* a.b.c.d[:port]. *pulAddr holds the bytes d, c, b, a in memory order, so on a little-endian
 * processor it equals the address in host order. Returns 0, OSAK_OK_HAVE_PORT, 10 or 30. */
NUV_COMMLIB_API uint32_t OSAK_Parse_IPV4(char *pcText, uint32_t *pulAddr, uint16_t *pusPort);
/* IPv6 text, optionally in brackets and followed by ":port". pucAddr receives 16 bytes in
 * network order. Returns 0, 10 or 30; the outputs are meaningful only for 0. */
NUV_COMMLIB_API uint32_t OSAK_Parse_IPV6(char *pcText, uint8_t *pucAddr, uint16_t *pusPort);

/* Steps of the parsers. */
/* An unsigned number in the given base as strtoul reads it (leading white space, a sign, and
 * for base 16 a "0x" prefix); at least one digit; values above 65535 are refused. */
NUV_COMMLIB_API uint32_t core_td_u16(uint16_t *pusOut, int iBase, Parse_Ipv4v6_S_BUF *pstBuf);
/* One group of one to four hexadecimal digits, ended by ".", ":", "]" or the end. */
NUV_COMMLIB_API uint32_t core_td_hex4(uint16_t *pusOut, Parse_Ipv4v6_S_BUF *pstBuf);
/* Groups separated by single colons into pucOut (16 bytes), high byte first; *pulLen gets
 * the number of bytes written. */
NUV_COMMLIB_API uint32_t core_td_hexseq(uint8_t *pucOut, uint32_t *pulLen,
                                        Parse_Ipv4v6_S_BUF *pstBuf);
/* 0 with the digit's value, or 1 with 0xFF for a character that is no hexadecimal digit. */
NUV_COMMLIB_API uint32_t core_td_convert_hex(char c, uint8_t *pucOut);

#ifdef __cplusplus
}
#endif

#endif
