// Text from outside (file names, device names, peers' display names) through every UTF-8
// reader: none may read past the text or the buffer, and the validating family must give back
// exactly what it decodes.
#include "nuv_utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As a terminated text (cut at the first 0, as a C string would be).
    char *text = static_cast<char *>(malloc(size + 1));
    if (text == nullptr) {
        return 0;
    }
    memcpy(text, data, size);
    text[size] = '\0';

    (void)get_unicode_strlen(text);
    NUV_StrMemFree(utf8Str_to_unicodeStr(text));
    NUV_StrMemFree(NUV_Utf8ToUnicodeA(text));
    for (const char *p = text; *p != '\0';) {
        int32_t cp;
        p += utf8_to_unicode(p, &cp);
    }

    wchar_t *wide = NUV_Utf8ToUnicodeW(text);
    if (wide != nullptr) {
        char *again = NUV_UnicodeToUtf8(wide);
        if (again != nullptr) {
            wchar_t *twice = NUV_Utf8ToUnicodeW(again);
            if (twice == nullptr || wcscmp(wide, twice) != 0) {
                abort();
            }
            NUV_StrMemFree(twice);
            NUV_StrMemFree(unicodeStr_to_utf8Str(wide));
            NUV_StrMemFree(again);
        }
        NUV_StrMemFree(wide);
    }
    free(text);

    // As a buffer of exactly its length without a terminator.
    if (size > 0) {
        char *buf = static_cast<char *>(malloc(size));
        if (buf != nullptr) {
            memcpy(buf, data, size);
            (void)NUV_Utf8Check(buf, static_cast<uint32_t>(size));
            free(buf);
        }
    }
    return 0;
}
