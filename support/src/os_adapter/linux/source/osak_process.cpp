// Process control, shared-memory stubs and memory mapping.
#include "osak_process.h"

#include <sys/mman.h>
#include <sys/reboot.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {

NUV_OSAK_API pid_t OSAK_Fork(void)
{
    return fork();
}

NUV_OSAK_API int OSAK_Execv(const char *pcPath, char *const apcArgv[])
{
    return execv(pcPath, apcArgv);
}

NUV_OSAK_API int OSAK_Execvp(const char *pcFile, char *const apcArgv[])
{
    return execvp(pcFile, apcArgv);
}

NUV_OSAK_API pid_t OSAK_Wait(int *piStatus)
{
    return wait(piStatus);
}

NUV_OSAK_API pid_t OSAK_Waitpid(pid_t iPid, int *piStatus, int iOptions)
{
    return waitpid(iPid, piStatus, iOptions);
}

NUV_OSAK_API int OSAK_CreateProcess(const char *pcPath, char *const apcArgv[])
{
    (void)pcPath;
    (void)apcArgv;
    return 0;
}

NUV_OSAK_API int OSAK_Kill(pid_t iPid, int iSig)
{
    return kill(iPid, iSig);
}

NUV_OSAK_API void OSAK_Exit(int iStatus)
{
    _exit(iStatus);
}

NUV_OSAK_API int OSAK_Reboot(int iCommand)
{
    return reboot(iCommand);
}

// System V shared memory is not offered on this platform; the message bus emulates its
// shared area inside the process instead.
NUV_OSAK_API key_t OSAK_Ftok(const char *pcPath, int iProjectId)
{
    (void)pcPath;
    (void)iProjectId;
    return -1;
}

NUV_OSAK_API int OSAK_ShmGet(key_t iKey, size_t uiSize, int iFlags)
{
    (void)iKey;
    (void)uiSize;
    (void)iFlags;
    return -1;
}

NUV_OSAK_API void *OSAK_ShmAt(int iShmId, const void *pAddr, int iFlags)
{
    (void)iShmId;
    (void)pAddr;
    (void)iFlags;
    return nullptr;
}

NUV_OSAK_API int OSAK_ShmDt(const void *pAddr)
{
    (void)pAddr;
    return -1;
}

NUV_OSAK_API int OSAK_ShmCtl(int iShmId, int iCommand, void *pBuf)
{
    (void)iShmId;
    (void)iCommand;
    (void)pBuf;
    return -1;
}

NUV_OSAK_API int OSAK_ShmOpen(const char *pcName, int iFlags, mode_t uiMode)
{
    (void)pcName;
    (void)iFlags;
    (void)uiMode;
    return -1;
}

NUV_OSAK_API int OSAK_ShmUnLink(const char *pcName)
{
    (void)pcName;
    return -1;
}

NUV_OSAK_API void *OSAK_MMap(void *pAddr, size_t uiLen, int iProt, int iFlags, int iFd, int iOffset)
{
    return mmap(pAddr, uiLen, iProt, iFlags, iFd, static_cast<off_t>(iOffset));
}

NUV_OSAK_API void *OSAK_MMapWin(void *pAddr, size_t uiLen, int iProt, int iFlags, int iFd,
                                int iOffset)
{
    return OSAK_MMap(pAddr, uiLen, iProt, iFlags, iFd, iOffset);
}

NUV_OSAK_API int OSAK_MUnMap(void *pAddr, size_t uiLen)
{
    if (pAddr == nullptr) {
        return -1;
    }
    return munmap(pAddr, uiLen);
}

NUV_OSAK_API int OSAK_MUnMapWin(void *pAddr, size_t uiLen)
{
    return OSAK_MUnMap(pAddr, uiLen);
}

}  // extern "C"
