#ifndef LOGRID_ID_H_
#define LOGRID_ID_H_

/* Plain functions that name a log by the id of its registry entry, for callers that cannot
 * hold objects. Do not mix them with Logrid_Open on the same path. */

#include <stdarg.h>

#include "logrid_export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct LogStartParam {
    const char *name; /* path text of the log */
    int maxSizeKB;    /* rotation size in kilobytes, applied when > 0 */
    int fileCount;    /* backup count, applied when > 0 */
    int level;        /* print level, always applied */
};

/* Id of the registered log (the existing one for a known name), 0 for a null parameter or
 * name. */
NUV_LOGRID_API int Logrid_StartLog(const struct LogStartParam *param);
/* Unregisters the log and closes its file; the id is never given again. */
NUV_LOGRID_API void Logrid_CloseLog(int id);
NUV_LOGRID_API void Logrid_SetPrintLevel(int id, int level);
NUV_LOGRID_API void Logrid_SetMaxSizeKB(int id, int kilobytes);
NUV_LOGRID_API void Logrid_FlushLog(int id);
NUV_LOGRID_API void Logrid_Outputf(int id, const char *module, int level, const char *function,
                                   const char *file, int line, const char *format, va_list args)
    __attribute__((format(printf, 7, 0)));

#ifdef __cplusplus
}
#endif

#endif
