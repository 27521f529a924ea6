// Directory streams, directory listings and the simple path operations.
#include "osak_file.h"

#include "osak_text_arg.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The "not supported" answer of the sort functions: 38 (ENOSYS) for two entries.
constexpr int kNotSupported = 38;

}  // namespace

extern "C" DIR *OSAK_OpenDir(const char *pcPath)
{
    return osak::IsNullOrEmpty(pcPath) ? nullptr : opendir(pcPath);
}

extern "C" int OSAK_CloseDir(DIR *pstDir)
{
    return pstDir == nullptr ? -1 : closedir(pstDir);
}

extern "C" struct dirent *OSAK_ReadDir(DIR *pstDir)
{
    return pstDir == nullptr ? nullptr : readdir(pstDir);
}

extern "C" int OSAK_ReadDir_S(DIR *pstDir, struct dirent *pstEntry, struct dirent **ppstResult)
{
    if (pstDir == nullptr || pstEntry == nullptr || ppstResult == nullptr) {
        return -1;
    }
    // readdir on one stream is safe on the C libraries we run on; copying the entry out gives
    // the caller a result that the next read does not overwrite.
    errno = 0;
    struct dirent *e = readdir(pstDir);
    if (e == nullptr) {
        *ppstResult = nullptr;
        return errno;
    }
    memset(pstEntry, 0, sizeof(*pstEntry));
    pstEntry->d_ino = e->d_ino;
    pstEntry->d_off = e->d_off;
    pstEntry->d_reclen = e->d_reclen;
    pstEntry->d_type = e->d_type;
    size_t n = strnlen(e->d_name, sizeof(pstEntry->d_name) - 1);
    memcpy(pstEntry->d_name, e->d_name, n);
    *ppstResult = pstEntry;
    return 0;
}

extern "C" int OSAK_DirFd(DIR *pstDir)
{
    return pstDir == nullptr ? -1 : dirfd(pstDir);
}

extern "C" void OSAK_RewindDir(DIR *pstDir)
{
    if (pstDir != nullptr) {
        rewinddir(pstDir);
    }
}

extern "C" void OSAK_SeekDir(DIR *, long) {}

extern "C" long OSAK_TellDir(DIR *pstDir)
{
    return pstDir == nullptr ? -1 : 0;
}

extern "C" int OSAK_ScanDir(const char *pcPath, struct dirent ***pppstList,
                            OSAK_ScanDirFilter pfnFilter, OSAK_ScanDirCompare pfnCompare)
{
    if (osak::IsNullOrEmpty(pcPath) || pppstList == nullptr) {
        return -1;
    }
    return scandir(pcPath, pppstList, pfnFilter, pfnCompare);
}

extern "C" void OSAK_DestoryNameList(struct dirent **ppstList, int iCount)
{
    if (ppstList == nullptr) {
        return;
    }
    for (int i = 0; i < iCount; ++i) {
        free(ppstList[i]);
        ppstList[i] = nullptr;
    }
    free(ppstList);
}

extern "C" int OSAK_Alphasort(const struct dirent **ppstA, const struct dirent **ppstB)
{
    if (ppstA == nullptr || *ppstA == nullptr) {
        return -1;
    }
    if (ppstB == nullptr || *ppstB == nullptr) {
        return 1;
    }
    return alphasort(ppstA, ppstB);
}

extern "C" int OSAK_Versionsort(const struct dirent **ppstA, const struct dirent **ppstB)
{
    if (ppstA == nullptr || *ppstA == nullptr) {
        return -1;
    }
    if (ppstB == nullptr || *ppstB == nullptr) {
        return 1;
    }
    return kNotSupported;
}

extern "C" int OSAK_MkDir(const char *pcPath, mode_t uiMode)
{
    return osak::IsNullOrEmpty(pcPath) ? -1 : mkdir(pcPath, uiMode);
}

extern "C" int OSAK_RmDir(const char *pcPath)
{
    return osak::IsNullOrEmpty(pcPath) ? -1 : rmdir(pcPath);
}

extern "C" int OSAK_ChDir(const char *pcPath)
{
    return osak::IsNullOrEmpty(pcPath) ? -1 : chdir(pcPath);
}

extern "C" int OSAK_Access(const char *pcPath, int iMode)
{
    return osak::IsNullOrEmpty(pcPath) ? -1 : access(pcPath, iMode);
}

extern "C" int OSAK_Remove(const char *pcPath)
{
    return osak::IsNullOrEmpty(pcPath) ? -1 : remove(pcPath);
}

extern "C" int OSAK_Rename(const char *pcOld, const char *pcNew)
{
    if (osak::IsNullOrEmpty(pcOld) || osak::IsNullOrEmpty(pcNew)) {
        return -1;
    }
    return rename(pcOld, pcNew);
}

extern "C" char *OSAK_GetCwd(char *pcBuf, uint32_t uiSize)
{
    return pcBuf == nullptr ? nullptr : getcwd(pcBuf, uiSize);
}
