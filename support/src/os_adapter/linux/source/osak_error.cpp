// The thread's last error number and its text.
#include "osak_error.h"

#include <errno.h>
#include <string.h>

namespace {

// strerror_r comes in two shapes: the POSIX one returns an error number and fills the buffer,
// the GNU one returns a text that may live elsewhere. Both end up as a text in the buffer.
[[maybe_unused]] int TakeText(int result, char *, uint32_t)
{
    return result;
}

[[maybe_unused]] int TakeText(const char *text, char *buf, uint32_t size)
{
    if (text != buf) {
        size_t n = strlen(text);
        if (n >= size) {
            n = size - 1;
        }
        memmove(buf, text, n);
        buf[n] = '\0';
    }
    return 0;
}

}  // namespace

extern "C" int OSAK_GetLastErr(void)
{
    return errno;
}

extern "C" void OSAK_SetLastErr(int iErr)
{
    errno = iErr;
}

extern "C" int OSAK_GetLastSocketErr(void)
{
    return errno;
}

extern "C" char *OSAK_StrError(int iErr)
{
    return strerror(iErr);
}

extern "C" int OSAK_StrError_S(char *pcBuf, uint32_t uiSize, int iErr)
{
    if (pcBuf == nullptr || uiSize == 0) {
        return EINVAL;
    }
    return TakeText(strerror_r(iErr, pcBuf, uiSize), pcBuf, uiSize);
}
