// Bounded formatted input.
#include "safor_check.h"

extern "C" int vsscanf_s(const char *, const char *, va_list) { return EOF; }
extern "C" int vfscanf_s(FILE *, const char *, va_list) { return EOF; }
extern "C" int vscanf_s(const char *, va_list) { return EOF; }
extern "C" int vswscanf_s(const wchar_t *, const wchar_t *, va_list) { return EOF; }
extern "C" int vfwscanf_s(FILE *, const wchar_t *, va_list) { return EOF; }
extern "C" int vwscanf_s(const wchar_t *, va_list) { return EOF; }
