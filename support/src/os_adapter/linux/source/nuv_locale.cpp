// Conversions between UTF-8 or wide text and the process's local multibyte encoding.
//
// On Android and on Linux with a UTF-8 locale the local encoding is UTF-8, and in the plain C
// locale Linux takes text (file names above all) as bytes: both get a copy of the text. Any
// other locale is served by the C library's multibyte functions.
#include "nuv_utf8.h"

#include "osak_mem.h"
#include "osak_string.h"

#include <langinfo.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

const char kFile[] = "nuv_locale.cpp";

bool LocalIsUtf8OrBytes()
{
    const char *codeset = nl_langinfo(CODESET);
    if (codeset == nullptr) {
        return true;
    }
    static const char *const kSame[] = {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"};
    for (const char *name : kSame) {
        if (strcasecmp(codeset, name) == 0) {
            return true;
        }
    }
    return false;
}

// Wide text to the local multibyte encoding; null when a character has no local form.
char *WideToLocal(const wchar_t *wide)
{
    mbstate_t state;
    memset(&state, 0, sizeof(state));
    const wchar_t *src = wide;
    size_t n = wcsrtombs(nullptr, &src, 0, &state);
    if (n == static_cast<size_t>(-1) || n >= UINT32_MAX) {
        return nullptr;
    }
    char *out = static_cast<char *>(OSAK_MemMallocD(static_cast<uint32_t>(n + 1), __LINE__, kFile));
    if (out == nullptr) {
        return nullptr;
    }
    memset(&state, 0, sizeof(state));
    src = wide;
    wcsrtombs(out, &src, n + 1, &state);
    out[n] = '\0';
    return out;
}

// Local multibyte text to wide text; null for a byte sequence the locale does not know.
wchar_t *LocalToWide(const char *text)
{
    mbstate_t state;
    memset(&state, 0, sizeof(state));
    const char *src = text;
    size_t n = mbsrtowcs(nullptr, &src, 0, &state);
    if (n == static_cast<size_t>(-1) || n >= UINT32_MAX / sizeof(wchar_t)) {
        return nullptr;
    }
    wchar_t *out = static_cast<wchar_t *>(
        OSAK_MemMallocD(static_cast<uint32_t>((n + 1) * sizeof(wchar_t)), __LINE__, kFile));
    if (out == nullptr) {
        return nullptr;
    }
    memset(&state, 0, sizeof(state));
    src = text;
    mbsrtowcs(out, &src, n + 1, &state);
    out[n] = 0;
    return out;
}

// Converts a text between UTF-8 and the local encoding through wide text, which is released
// here. A local encoding that is UTF-8 or bytes gets a copy of the text.
char *ConvertViaWide(const char *pcText, wchar_t *(*pfnToWide)(const char *),
                     char *(*pfnFromWide)(const wchar_t *))
{
    if (pcText == nullptr) {
        return nullptr;
    }
    if (LocalIsUtf8OrBytes()) {
        return OSAK_StrDup(pcText);
    }
    wchar_t *wide = pfnToWide(pcText);
    if (wide == nullptr) {
        return nullptr;
    }
    char *out = pfnFromWide(wide);
    NUV_StrMemFree(wide);
    return out;
}

}  // namespace

extern "C" char *NUV_Utf8ToLocale(const char *pcText)
{
    return ConvertViaWide(pcText, NUV_Utf8ToUnicodeW, WideToLocal);
}

extern "C" char *NUV_LocaleToUtf8(const char *pcText)
{
    return ConvertViaWide(pcText, LocalToWide, NUV_UnicodeToUtf8);
}

extern "C" char *NUV_UnicodeToLocale(const wchar_t *pwcText)
{
    if (pwcText == nullptr) {
        return nullptr;
    }
    return LocalIsUtf8OrBytes() ? NUV_UnicodeToUtf8(pwcText) : WideToLocal(pwcText);
}

extern "C" wchar_t *NUV_LocaleToUnicodeW(const char *pcText)
{
    if (pcText == nullptr) {
        return nullptr;
    }
    return LocalIsUtf8OrBytes() ? NUV_Utf8ToUnicodeW(pcText) : LocalToWide(pcText);
}
