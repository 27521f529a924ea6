// What the UTF-8 families share: the lead-byte length rule and the wide buffer a
// decode writes into.
#ifndef NUV_UTF8_INTERNAL_H_
#define NUV_UTF8_INTERNAL_H_

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "osak_mem.h"

namespace nuv_utf8 {

// Sequence length announced by a lead byte (up to the six-byte form); bytes that cannot lead,
// continuation bytes among them, count as one.
inline int LengthOfLead(unsigned char b)
{
    if (b >= 0xFC) {
        return 6;
    }
    if (b >= 0xF8) {
        return 5;
    }
    if (b >= 0xF0) {
        return 4;
    }
    if (b >= 0xE0) {
        return 3;
    }
    if (b >= 0xC0) {
        return 2;
    }
    return 1;
}

// A zero-filled wide buffer for decoding a text of that many bytes: no decode yields more
// code points than bytes, plus one for the terminator. Null when it does not fit the
// allocator's 32-bit size or the allocation fails; pcFile and uiLine tag the block.
inline wchar_t *AllocWideForBytes(size_t uiBytes, uint32_t uiLine, const char *pcFile)
{
    if (uiBytes >= UINT32_MAX / sizeof(wchar_t)) {
        return nullptr;
    }
    return static_cast<wchar_t *>(
        OSAK_MemMallocS(static_cast<uint32_t>((uiBytes + 1) * sizeof(wchar_t)), 0, uiLine, pcFile));
}

}  // namespace nuv_utf8

#endif
