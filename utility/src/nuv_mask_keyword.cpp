// Address masking for log texts: full local and remote addresses never reach a log file.

#include "nuv_mask_keyword.h"

#include <string.h>

#include "nuv_safe.h"
#include "osak_mem.h"

namespace {

constexpr unsigned kMinAddr = 7;  // "1.2.3.4"
constexpr unsigned kMaxV4 = 15;   // "255.255.255.255"
constexpr unsigned kMinV6 = 15;
constexpr unsigned kMaxGroupsV6 = 12;  // groups read before giving up
constexpr unsigned kMaxGroupV6 = 4;
constexpr unsigned kMaxPartV4 = 3;
constexpr const char *kHidden6 = "****";
constexpr const char *kHidden4 = "**";

char g_acRememberedAddr[NUV_MASK_ADDR_MAX + 1];

struct Fields {
    char text[kMaxGroupsV6][kMaxGroupV6 + 1];
    unsigned count;
};

// Splits at `sep`, skipping empty fields as two adjacent separators make them. False when a
// field is longer than maxLen; at most maxFields are read, a further one counts as one more.
bool Split(const char *addr, char sep, unsigned maxLen, unsigned maxFields, Fields *f)
{
    f->count = 0;
    const char *p = addr;
    while (*p != '\0') {
        const char *end = strchr(p, sep);
        size_t len = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        if (len > maxLen) {
            return false;
        }
        if (len > 0) {
            if (f->count == maxFields) {
                f->count++;
                return true;
            }
            memcpy(f->text[f->count], p, len);
            f->text[f->count][len] = '\0';
            f->count++;
        }
        p += len;
        if (*p == sep) {
            p++;
        }
    }
    return true;
}

int MaskV6(const char *addr, size_t len, char *out, unsigned outSize)
{
    Fields g;
    if (len < kMinV6 || !Split(addr, ':', kMaxGroupV6, kMaxGroupsV6, &g)) {
        return 1;
    }
    int n;
    if (g.count == 8) {
        n = nuv_sprintf_s(out, outSize, "%s:%s:%s:%s:%s:%s:%s:%s", g.text[0], g.text[1], kHidden6,
                          kHidden6, kHidden6, kHidden6, g.text[6], g.text[7]);
    } else if (g.count == 10) {
        n = nuv_sprintf_s(out, outSize, "%s:%s:%s:%s:%s:%s:%s:%s:%s:%s", g.text[0], g.text[1],
                          kHidden6, kHidden6, kHidden6, kHidden6, g.text[6], g.text[7], g.text[8],
                          g.text[9]);
    } else {
        return 1;
    }
    return n < 0 ? 1 : 0;
}

int MaskV4(const char *addr, size_t len, char *out, unsigned outSize)
{
    Fields p;
    if (len > kMaxV4 || !Split(addr, '.', kMaxPartV4, 4, &p) || p.count != 4) {
        return 1;
    }
    return nuv_sprintf_s(out, outSize, "%s.%s.%s.%s", p.text[0], kHidden4, kHidden4, p.text[3]) < 0
               ? 1
               : 0;
}

}  // namespace

extern "C" {

NUV_TRANSPORT_API int nuv_filter_setIP_str(const char *pcAddr)
{
    if (pcAddr == nullptr || strlen(pcAddr) > NUV_MASK_REMEMBER_MAX) {
        return 1;
    }
    return nuv_strcpy_s(g_acRememberedAddr, sizeof(g_acRememberedAddr), pcAddr) == 0 ? 0 : 1;
}

NUV_TRANSPORT_API int nuv_filter_ipaddr_str(const char *pcAddr, char *pcOut, unsigned int uiOutSize)
{
    if (pcAddr == nullptr || pcOut == nullptr || uiOutSize < NUV_MASK_OUT_MIN) {
        return 1;
    }
    memset(pcOut, 0, uiOutSize);
    size_t len = strnlen(pcAddr, NUV_MASK_ADDR_MAX + 1);
    if (len < kMinAddr || len > NUV_MASK_ADDR_MAX) {
        return 1;
    }
    int ret = 1;
    if (strchr(pcAddr, ':') != nullptr) {
        ret = MaskV6(pcAddr, len, pcOut, uiOutSize);
    } else if (strchr(pcAddr, '.') != nullptr) {
        ret = MaskV4(pcAddr, len, pcOut, uiOutSize);
    }
    if (ret != 0) {
        // A masked form that did not fit leaves no half-written address behind.
        memset(pcOut, 0, uiOutSize);
    }
    return ret;
}

NUV_TRANSPORT_API int nuv_replace_ipaddr_str(const char *pcText, char **ppcOut, int *piOutLength)
{
    if (pcText == nullptr || ppcOut == nullptr || piOutLength == nullptr || pcText[0] == '\0') {
        return 1;
    }
    size_t addrLen = strlen(g_acRememberedAddr);
    char masked[NUV_MASK_OUT_MIN];
    if (addrLen < kMinAddr || addrLen > NUV_MASK_ADDR_MAX ||
        nuv_filter_ipaddr_str(g_acRememberedAddr, masked, sizeof(masked)) != 0) {
        return 1;
    }
    size_t textLen = strlen(pcText);
    if (textLen > UINT32_MAX - 100) {
        return 1;
    }
    char *copy = static_cast<char *>(
        OSAK_MemMallocS(static_cast<uint32_t>(textLen + 100), 0, __LINE__, __FILE__));
    if (copy == nullptr) {
        return 1;
    }
    // The copy holds what is masked so far followed by the rest of the text as it stands; an
    // occurrence is masked only while all of that still leaves 2 characters of room.
    const size_t room = textLen + 99;
    const size_t maskedLen = strlen(masked);
    size_t at = 0;
    const char *rest = pcText;
    size_t restLen = textLen;
    for (const char *hit = strstr(rest, g_acRememberedAddr); hit != nullptr;
         hit = strstr(rest, g_acRememberedAddr)) {
        size_t before = static_cast<size_t>(hit - rest);
        size_t after = restLen - before - addrLen;
        memcpy(copy + at, rest, before);
        at += before;
        if (at + maskedLen + after + 2 > room) {
            // Out of room: the copy ends before this occurrence rather than showing it whole.
            rest = "";
            restLen = 0;
            break;
        }
        memcpy(copy + at, masked, maskedLen);
        at += maskedLen;
        rest = hit + addrLen;
        restLen = after;
    }
    memcpy(copy + at, rest, restLen);
    at += restLen;
    copy[at] = '\0';
    *ppcOut = copy;
    *piOutLength = static_cast<int>(at);
    return 0;
}

}  // extern "C"
