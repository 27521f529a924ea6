// File descriptors and file information.
#include "osak_file.h"

#include "osak_text_arg.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the third argument of an fcntl command is. Reading it with the wrong type would cut a
// pointer to 32 bits on 64-bit targets or hand the kernel garbage.
enum class FcntlArg { kNone, kInt, kPointer };

FcntlArg FcntlArgOf(int cmd)
{
    switch (cmd) {
    case F_GETFD:
    case F_GETFL:
    case F_GETOWN:
#ifdef F_GETSIG
    case F_GETSIG:
#endif
#ifdef F_GETLEASE
    case F_GETLEASE:
#endif
#ifdef F_GETPIPE_SZ
    case F_GETPIPE_SZ:
#endif
#ifdef F_GET_SEALS
    case F_GET_SEALS:
#endif
        return FcntlArg::kNone;
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
#ifdef F_OFD_GETLK
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
#endif
#ifdef F_GETOWN_EX
    case F_GETOWN_EX:
    case F_SETOWN_EX:
#endif
        return FcntlArg::kPointer;
    default:
        return FcntlArg::kInt;
    }
}

void FillStat(const struct stat &st, OSAK_S_Stat *out)
{
    memset(out, 0, sizeof(*out));
    out->ulDev = st.st_dev;
    out->ulIno = st.st_ino;
    out->uiMode = st.st_mode;
    out->uiNLink = static_cast<uint32_t>(st.st_nlink);
    out->ulUid = st.st_uid;
    out->ulGid = st.st_gid;
    out->ulSize = static_cast<uint64_t>(st.st_size);
    out->ulATime = static_cast<uint64_t>(st.st_atime);
    out->ulMTime = static_cast<uint64_t>(st.st_mtime);
    out->ulCTime = static_cast<uint64_t>(st.st_ctime);
}

}  // namespace

extern "C" int OSAK_Open(const char *pcPath, int iFlags, mode_t uiMode)
{
    return osak::IsNullOrEmpty(pcPath) ? -1 : open(pcPath, iFlags, uiMode);
}

extern "C" int OSAK_OpenRegular(const char *pcPath, int iFlags, mode_t uiMode)
{
    const int fd = OSAK_Open(pcPath, iFlags | O_NONBLOCK | O_CLOEXEC, uiMode);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

extern "C" int OSAK_Creat(const char *pcPath, mode_t uiMode)
{
    return osak::IsNullOrEmpty(pcPath) ? -1 : creat(pcPath, uiMode);
}

extern "C" int OSAK_Read(int iFd, void *pBuf, uint32_t uiSize)
{
    return pBuf == nullptr ? -1 : static_cast<int>(read(iFd, pBuf, uiSize));
}

extern "C" int OSAK_Write(int iFd, const void *pBuf, uint32_t uiSize)
{
    return pBuf == nullptr ? -1 : static_cast<int>(write(iFd, pBuf, uiSize));
}

extern "C" int OSAK_Close(int iFd)
{
    return close(iFd);
}

extern "C" int OSAK_CloseHandle(int iFd)
{
    return close(iFd);
}

extern "C" off_t OSAK_LSeek(int iFd, int iOffset, int iOrigin)
{
    return lseek(iFd, iOffset, iOrigin);
}

extern "C" int OSAK_Ftruncate(int iFd, int iLength)
{
    return ftruncate(iFd, iLength);
}

extern "C" int OSAK_Ioctl(int iFd, unsigned long ulRequest, void *pArg)
{
    return ioctl(iFd, ulRequest, pArg);
}

extern "C" int OSAK_Fcntl(int iFd, int iCmd, ...)
{
    FcntlArg kind = FcntlArgOf(iCmd);
    if (kind == FcntlArg::kNone) {
        return fcntl(iFd, iCmd);
    }
    va_list ap;
    va_start(ap, iCmd);
    int result;
    if (kind == FcntlArg::kPointer) {
        void *arg = va_arg(ap, void *);
        result = fcntl(iFd, iCmd, arg);
    } else {
        int arg = va_arg(ap, int);
        result = fcntl(iFd, iCmd, arg);
    }
    va_end(ap);
    return result;
}

extern "C" int OSAK_Stat(const char *pcPath, OSAK_S_Stat *pstStat)
{
    if (pcPath == nullptr || pstStat == nullptr) {
        return -1;
    }
    struct stat st;
    if (stat(pcPath, &st) != 0) {
        return errno;
    }
    FillStat(st, pstStat);
    return 0;
}

extern "C" int OSAK_FStat(int iFd, OSAK_S_Stat *pstStat)
{
    if (pstStat == nullptr) {
        return -1;
    }
    struct stat st;
    if (fstat(iFd, &st) != 0) {
        return errno;
    }
    FillStat(st, pstStat);
    return 0;
}

extern "C" int OSAK_GetFileSize(const char *pcPath, uint32_t *puiSize)
{
    if (osak::IsNullOrEmpty(pcPath) || puiSize == nullptr) {
        return -1;
    }
    struct stat st;
    if (stat(pcPath, &st) != 0) {
        return 1;
    }
    *puiSize = static_cast<uint32_t>(st.st_size);
    return 0;
}
