// Cutting a UTF-8 buffer before its last sequence.
#include "nuv_utf8.h"

namespace {

// Bytes of a sequence by its first byte; continuation bytes count as one.
uint32_t StepOf(unsigned char b)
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

}  // namespace

extern "C" int NUV_Utf8Check(char *pcBuf, uint32_t uiLen)
{
    if (pcBuf == nullptr || uiLen == 0) {
        return 1;
    }
    // The buffer was filled to exactly uiLen bytes without room for a terminator: the last
    // sequence (complete or cut) gives up its place for one.
    uint64_t pos = 0;
    uint64_t last = 0;
    while (pos < uiLen) {
        unsigned char b = static_cast<unsigned char>(pcBuf[pos]);
        if (b == 0) {
            return 0;
        }
        last = pos;
        pos += StepOf(b);
    }
    pcBuf[last] = '\0';
    return 1;
}
