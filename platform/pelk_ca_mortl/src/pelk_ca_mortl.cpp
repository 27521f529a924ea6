// The chip-encryption library on this machine, for tests: NO SECURITY VALUE.
//
// The real library hands voice buffers to an encryption chip. This one has no chip and no key:
// encrypting adds 1 to every byte (mod 256) and decrypting subtracts 1, so that a test can tell
// a buffer that went through it from one that did not, and undo it on the far end.
//
// It exports exactly the two functions the audio service looks up by their C++ names. The calls
// are counted; when PELK_CA_MORTL_COUNTS names a file, unloading the library writes the counts
// there ("encrypt N" and "decrypt N", one a line), which shows the unload happened and what
// passed through the library until then.
#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#define PELK_API __attribute__((visibility("default")))

namespace {

std::atomic<unsigned> g_encryptCalls{0};
std::atomic<unsigned> g_decryptCalls{0};

// Each output byte is its input byte plus `delta`; *piOutLen is the room of the output on entry
// and the bytes written on return. -1 for a bad argument or too little room.
int Shift(const signed char *in, int inLen, signed char *out, int *piOutLen, int delta)
{
    if (in == nullptr || out == nullptr || piOutLen == nullptr || inLen < 0 || *piOutLen < inLen) {
        return -1;
    }
    for (int i = 0; i < inLen; ++i) {
        out[i] = static_cast<signed char>(static_cast<unsigned char>(in[i]) + delta);
    }
    *piOutLen = inLen;
    return 0;
}

__attribute__((destructor)) void WriteCounts()
{
    const char *path = getenv("PELK_CA_MORTL_COUNTS");
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    FILE *f = fopen(path, "w");
    if (f == nullptr) {
        return;
    }
    fprintf(f, "encrypt %u\ndecrypt %u\n", g_encryptCalls.load(), g_decryptCalls.load());
    fclose(f);
}

}  // namespace

PELK_API int pelkVoipEncrypt(signed char *pcIn, int iInLen, signed char *pcOut, int *piOutLen)
{
    ++g_encryptCalls;
    return Shift(pcIn, iInLen, pcOut, piOutLen, 1);
}

#ifndef PELK_WITHOUT_DECRYPT
PELK_API int pelkVoipDecrypt(signed char *pcIn, int iInLen, signed char *pcOut, int *piOutLen)
{
    ++g_decryptCalls;
    return Shift(pcIn, iInLen, pcOut, piOutLen, -1);
}
#endif
