// Bounded case conversion of texts.
#include "nuv_safe.h"

#include <ctype.h>

namespace {

constexpr int kBadArgument = 22;
constexpr int kRange = 34;

int ConvertCase(char *dest, size_t destMax, const char *src, size_t srcMax, int (*convert)(int))
{
    if (dest == nullptr || src == nullptr || destMax == 0 || srcMax == 0) {
        return kBadArgument;
    }
    size_t len = 0;
    while (len < srcMax && src[len] != '\0') {
        ++len;
    }
    if (destMax < len + 1) {
        dest[0] = '\0';
        return kRange;
    }
    for (size_t i = 0; i < len; ++i) {
        dest[i] = static_cast<char>(convert(static_cast<unsigned char>(src[i])));
    }
    dest[len] = '\0';
    return 0;
}

}  // namespace

extern "C" int nuv_strToLower_s(char *dest, size_t destMax, const char *src, size_t srcMax)
{
    return ConvertCase(dest, destMax, src, srcMax, tolower);
}

extern "C" int nuv_strToUpper_s(char *dest, size_t destMax, const char *src, size_t srcMax)
{
    return ConvertCase(dest, destMax, src, srcMax, toupper);
}
