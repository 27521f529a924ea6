#ifndef COMMLIB_BASE64_H_
#define COMMLIB_BASE64_H_

/* Base64 (RFC 4648 alphabet) into newly allocated, zero-terminated buffers that the caller
 * releases with WQX_BASE64Free. */

#include <stdint.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the number of characters written (no line breaks, "=" padding); 0 with a null
 * output for empty, refused or too long input (the result must fit an int32). */
NUV_COMMLIB_API int32_t WQX_BASE64Encode(uint8_t *pucInput, const int32_t iLen,
                                         uint8_t **ppucOutput);
/* Returns the number of bytes written. CR, LF, "=" and zero bytes are skipped wherever they
 * stand; "-" and "_" count as "+" and "/"; any other character outside the alphabet refuses
 * the whole text (0, output null). */
NUV_COMMLIB_API int32_t WQX_BASE64Decode(uint8_t *pucInput, const int32_t iLen,
                                         uint8_t **ppucOutput);
/* Releases a buffer of the two functions above and sets the pointer to null. */
NUV_COMMLIB_API void WQX_BASE64Free(uint8_t **ppucBuffer);

#ifdef __cplusplus
}
#endif

#endif
