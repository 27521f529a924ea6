#ifndef OSAK_ERROR_H_
#define OSAK_ERROR_H_

/* The calling thread's last error number and its text. */

#include <stdint.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

NUV_OSAK_API int OSAK_GetLastErr(void);
NUV_OSAK_API void OSAK_SetLastErr(int iErr);
/* Sockets report through the same thread error number. */
NUV_OSAK_API int OSAK_GetLastSocketErr(void);
/* The system's shared text for an error number. */
NUV_OSAK_API char *OSAK_StrError(int iErr);
/* Reentrant form: the text into the buffer (cut to fit); 0, or an error number (22 for a null
 * buffer or size 0). */
NUV_OSAK_API int OSAK_StrError_S(char *pcBuf, uint32_t uiSize, int iErr);

#ifdef __cplusplus
}
#endif

#endif
