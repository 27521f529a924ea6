// The variadic nuv_ functions and their _forLLT twins: each gathers its arguments and calls
// libsafor's argument-list form.
#include "nuv_safe.h"

#include <safor.h>

// One variadic forwarder: name, parameter list, last fixed parameter, call of the list form.
#define NUV_FORWARD_VA(name, params, last, call) \
    int name params                              \
    {                                            \
        va_list ap;                              \
        va_start(ap, last);                      \
        int result = call;                       \
        va_end(ap);                              \
        return result;                           \
    }

// Each forwarder under its own name and under its _forLLT twin.
#define NUV_FORWARD_VA_TWINS(name, params, last, call) \
    NUV_FORWARD_VA(name, params, last, call)           \
    NUV_FORWARD_VA(name##_forLLT, params, last, call)

extern "C" {

NUV_FORWARD_VA_TWINS(nuv_sprintf_s, (char *dest, size_t destMax, const char *format, ...), format,
                     vsprintf_s(dest, destMax, format, ap))
NUV_FORWARD_VA_TWINS(nuv_swprintf_s, (wchar_t * dest, size_t destMax, const wchar_t *format, ...),
                     format, vswprintf_s(dest, destMax, format, ap))
NUV_FORWARD_VA_TWINS(nuv_snprintf_s,
                     (char *dest, size_t destMax, size_t count, const char *format, ...), format,
                     vsnprintf_s(dest, destMax, count, format, ap))
NUV_FORWARD_VA_TWINS(nuv_scanf_s, (const char *format, ...), format, vscanf_s(format, ap))
NUV_FORWARD_VA_TWINS(nuv_wscanf_s, (const wchar_t *format, ...), format, vwscanf_s(format, ap))
NUV_FORWARD_VA_TWINS(nuv_fscanf_s, (FILE * stream, const char *format, ...), format,
                     vfscanf_s(stream, format, ap))
NUV_FORWARD_VA_TWINS(nuv_fwscanf_s, (FILE * stream, const wchar_t *format, ...), format,
                     vfwscanf_s(stream, format, ap))
NUV_FORWARD_VA_TWINS(nuv_sscanf_s, (const char *buffer, const char *format, ...), format,
                     vsscanf_s(buffer, format, ap))
NUV_FORWARD_VA_TWINS(nuv_swscanf_s, (const wchar_t *buffer, const wchar_t *format, ...), format,
                     vswscanf_s(buffer, format, ap))

}  // extern "C"
