#ifndef OSAK_FILE_H_
#define OSAK_FILE_H_

/* Directories, paths, stdio streams, descriptors and file information.
 *
 * A null or empty path gives -1 (null for pointer results); a null stream or buffer gives -1
 * (or null, or 0 items) before the system is called. Otherwise the system's result is passed
 * on with the thread's error number set. */

#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filled by OSAK_Stat and OSAK_FStat (zeroed first). Times in seconds since 1970. */
typedef struct tagOSAK_S_Stat {
    uint64_t ulDev;
    uint64_t ulIno;
    uint32_t uiMode;
    uint32_t uiNLink;
    uint64_t ulUid;
    uint64_t ulGid;
    uint64_t ulSize;
    uint64_t ulATime;
    uint64_t ulMTime;
    uint64_t ulCTime;
} OSAK_S_Stat;

#ifdef __cplusplus
static_assert(sizeof(OSAK_S_Stat) == 72, "OSAK_S_Stat is 72 bytes");
#endif

typedef int (*OSAK_ScanDirFilter)(const struct dirent *pstEntry);
typedef int (*OSAK_ScanDirCompare)(const struct dirent **ppstA, const struct dirent **ppstB);

/* Directories and paths. */
NUV_OSAK_API DIR *OSAK_OpenDir(const char *pcPath);
NUV_OSAK_API int OSAK_CloseDir(DIR *pstDir);
NUV_OSAK_API struct dirent *OSAK_ReadDir(DIR *pstDir);
/* Reentrant read: the next entry copied into pstEntry and *ppstResult set to it, or
 * *ppstResult null at the end; 0, else an error number. */
NUV_OSAK_API int OSAK_ReadDir_S(DIR *pstDir, struct dirent *pstEntry, struct dirent **ppstResult);
NUV_OSAK_API int OSAK_DirFd(DIR *pstDir);
NUV_OSAK_API void OSAK_RewindDir(DIR *pstDir);
/* Positions are not supported: SeekDir does nothing, TellDir gives 0 (-1 for null). */
NUV_OSAK_API void OSAK_SeekDir(DIR *pstDir, long lPos);
NUV_OSAK_API long OSAK_TellDir(DIR *pstDir);
NUV_OSAK_API int OSAK_ScanDir(const char *pcPath, struct dirent ***pppstList,
                              OSAK_ScanDirFilter pfnFilter, OSAK_ScanDirCompare pfnCompare);
/* Releases a list made by OSAK_ScanDir with its count of entries. */
NUV_OSAK_API void OSAK_DestoryNameList(struct dirent **ppstList, int iCount);
NUV_OSAK_API int OSAK_Alphasort(const struct dirent **ppstA, const struct dirent **ppstB);
/* Not supported: -1 / 1 for a null entry, else 38. */
NUV_OSAK_API int OSAK_Versionsort(const struct dirent **ppstA, const struct dirent **ppstB);
NUV_OSAK_API int OSAK_MkDir(const char *pcPath, mode_t uiMode);
NUV_OSAK_API int OSAK_RmDir(const char *pcPath);
NUV_OSAK_API int OSAK_ChDir(const char *pcPath);
NUV_OSAK_API int OSAK_Access(const char *pcPath, int iMode);
NUV_OSAK_API int OSAK_Remove(const char *pcPath);
NUV_OSAK_API int OSAK_Rename(const char *pcOld, const char *pcNew);
NUV_OSAK_API char *OSAK_GetCwd(char *pcBuf, uint32_t uiSize);
/* Creates every directory along the path ("/" and "\" separate components). 0 when the whole
 * path is a directory afterwards (also when it existed), -1 otherwise. */
NUV_OSAK_API int OSAK_MkDir_P(const char *pcPath, mode_t uiMode);
/* Canonical absolute path into the buffer: 0, or 1 when it cannot be resolved or does not fit
 * (size must exceed its length). A last component that does not exist yet is kept as given
 * under its resolved folder, so a file about to be created can be named. */
NUV_OSAK_API int OSAK_RelPath(const char *pcPath, char *pcBuf, uint32_t uiSize);

/* Streams. */
NUV_OSAK_API FILE *OSAK_Fopen(const char *pcPath, const char *pcMode);
NUV_OSAK_API int OSAK_Fflush(FILE *pstFile);
NUV_OSAK_API int OSAK_Fclose(FILE *pstFile);
NUV_OSAK_API int OSAK_Fgetc(FILE *pstFile);
NUV_OSAK_API int OSAK_Feof(FILE *pstFile);
NUV_OSAK_API int OSAK_Ferror(FILE *pstFile);
NUV_OSAK_API int OSAK_Fileno(FILE *pstFile);
NUV_OSAK_API int OSAK_Fputc(int iChar, FILE *pstFile);
NUV_OSAK_API char *OSAK_Fgets(char *pcBuf, int iSize, FILE *pstFile);
NUV_OSAK_API int OSAK_Fputs(const char *pcText, FILE *pstFile);
NUV_OSAK_API uint32_t OSAK_Fread(void *pBuf, uint32_t uiSize, uint32_t uiCount, FILE *pstFile);
NUV_OSAK_API uint32_t OSAK_Fwrite(const void *pData, uint32_t uiSize, uint32_t uiCount,
                                  FILE *pstFile);
NUV_OSAK_API int OSAK_Fseek(FILE *pstFile, int iOffset, int iOrigin);
NUV_OSAK_API long OSAK_Ftell(FILE *pstFile);
NUV_OSAK_API void OSAK_Rewind(FILE *pstFile);
NUV_OSAK_API void OSAK_Clearerr(FILE *pstFile);
NUV_OSAK_API int OSAK_Fgetpos(FILE *pstFile, fpos_t *pstPos);
NUV_OSAK_API int OSAK_Fsetpos(FILE *pstFile, const fpos_t *pstPos);
/* -1 for a null stream or an empty format; else the characters written. */
NUV_OSAK_API int OSAK_Fprintf(FILE *pstFile, const char *pcFormat, ...)
    __attribute__((format(printf, 2, 3)));
NUV_OSAK_API int OSAK_Printf(const char *pcFormat, ...) __attribute__((format(printf, 1, 2)));
NUV_OSAK_API FILE *OSAK_TmpFile(void);

/* Descriptors. */
NUV_OSAK_API int OSAK_Open(const char *pcPath, int iFlags, mode_t uiMode);
/* A regular file only: opened with iFlags | O_NONBLOCK | O_CLOEXEC (never waiting for the other
 * end of a pipe) and checked on its descriptor. The descriptor, or -1 when the path cannot be
 * opened (errno as the open left it) or names anything but a regular file (a pipe, a device, a
 * folder: closed again, errno EINVAL). */
NUV_OSAK_API int OSAK_OpenRegular(const char *pcPath, int iFlags, mode_t uiMode);
NUV_OSAK_API int OSAK_Creat(const char *pcPath, mode_t uiMode);
NUV_OSAK_API int OSAK_Read(int iFd, void *pBuf, uint32_t uiSize);
NUV_OSAK_API int OSAK_Write(int iFd, const void *pBuf, uint32_t uiSize);
NUV_OSAK_API int OSAK_Close(int iFd);
NUV_OSAK_API int OSAK_CloseHandle(int iFd);
NUV_OSAK_API off_t OSAK_LSeek(int iFd, int iOffset, int iOrigin);
NUV_OSAK_API int OSAK_Ftruncate(int iFd, int iLength);
NUV_OSAK_API int OSAK_Ioctl(int iFd, unsigned long ulRequest, void *pArg);
/* The third argument is read as the command needs it: none for the query commands
 * (F_GETFD, F_GETFL, ...), a pointer for the lock and owner-record commands, else an int. */
NUV_OSAK_API int OSAK_Fcntl(int iFd, int iCmd, ...);
/* -1 for a null argument; the thread's error number when the call fails; 0 after filling. */
NUV_OSAK_API int OSAK_Stat(const char *pcPath, OSAK_S_Stat *pstStat);
NUV_OSAK_API int OSAK_FStat(int iFd, OSAK_S_Stat *pstStat);
/* -1 for an empty path or null out pointer; 1 when the file cannot be examined; 0 with the
 * low 32 bits of the size. */
NUV_OSAK_API int OSAK_GetFileSize(const char *pcPath, uint32_t *puiSize);
/* Copies a file in 512-byte blocks; the target gets the source's permission bits. 0 when the
 * whole file was copied; -1 when a file cannot be opened, a read or write fails, or source and
 * target are the same file (which is left untouched). */
NUV_OSAK_API int OSAK_CopyFile(const char *pcSource, const char *pcTarget);

#ifdef __cplusplus
}
#endif

#endif
