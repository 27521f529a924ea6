// Cutting a UTF-8 buffer before its last sequence.
#include "nuv_utf8.h"

#include "nuv_utf8_internal.h"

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
        pos += static_cast<uint64_t>(nuv_utf8::LengthOfLead(b));
    }
    pcBuf[last] = '\0';
    return 1;
}
