#ifndef OSAK_PROCESS_H_
#define OSAK_PROCESS_H_

/* Process control, the System V shared-memory entry points (not offered on this platform:
 * they always fail) and memory mapping. */

#include <stddef.h>
#include <sys/ipc.h> /* key_t, also in a strict ISO C build */
#include <sys/types.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

NUV_OSAK_API pid_t OSAK_Fork(void);
NUV_OSAK_API int OSAK_Execv(const char *pcPath, char *const apcArgv[]);
NUV_OSAK_API int OSAK_Execvp(const char *pcFile, char *const apcArgv[]);
NUV_OSAK_API pid_t OSAK_Wait(int *piStatus);
NUV_OSAK_API pid_t OSAK_Waitpid(pid_t iPid, int *piStatus, int iOptions);
/* Not supported: 0. */
NUV_OSAK_API int OSAK_CreateProcess(const char *pcPath, char *const apcArgv[]);
NUV_OSAK_API int OSAK_Kill(pid_t iPid, int iSig);
/* Ends the process at once, without exit handlers and without flushing stdio buffers. */
NUV_OSAK_API void OSAK_Exit(int iStatus);
NUV_OSAK_API int OSAK_Reboot(int iCommand);

/* Shared memory: stubs. */
NUV_OSAK_API key_t OSAK_Ftok(const char *pcPath, int iProjectId);
NUV_OSAK_API int OSAK_ShmGet(key_t iKey, size_t uiSize, int iFlags);
NUV_OSAK_API void *OSAK_ShmAt(int iShmId, const void *pAddr, int iFlags);
NUV_OSAK_API int OSAK_ShmDt(const void *pAddr);
NUV_OSAK_API int OSAK_ShmCtl(int iShmId, int iCommand, void *pBuf);
NUV_OSAK_API int OSAK_ShmOpen(const char *pcName, int iFlags, mode_t uiMode);
NUV_OSAK_API int OSAK_ShmUnLink(const char *pcName);

/* Memory mapping. */
NUV_OSAK_API void *OSAK_MMap(void *pAddr, size_t uiLen, int iProt, int iFlags, int iFd,
                             int iOffset);
NUV_OSAK_API void *OSAK_MMapWin(void *pAddr, size_t uiLen, int iProt, int iFlags, int iFd,
                                int iOffset);
NUV_OSAK_API int OSAK_MUnMap(void *pAddr, size_t uiLen);
NUV_OSAK_API int OSAK_MUnMapWin(void *pAddr, size_t uiLen);

#ifdef __cplusplus
}
#endif

#endif
