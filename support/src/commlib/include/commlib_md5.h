#ifndef COMMLIB_MD5_H_
#define COMMLIB_MD5_H_

/* MD5 message digest (RFC 1321). */

#include <stdint.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint32_t state[4];
    uint32_t count[2];  /* message length in bits, low word first */
    uint8_t buffer[64]; /* pending incomplete block */
} MD5_S_CTX;

NUV_COMMLIB_API void OSAK_MD5_Init(MD5_S_CTX *pstCtx);
NUV_COMMLIB_API void OSAK_MD5_Update(MD5_S_CTX *pstCtx, const uint8_t *pucInput,
                                     unsigned int uiLen);
/* Writes the 16-byte digest, then clears the whole context. */
NUV_COMMLIB_API void OSAK_MD5_Final(uint8_t aucDigest[16], MD5_S_CTX *pstCtx);

#ifdef __cplusplus
}
#endif

#endif
