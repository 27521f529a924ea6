// Bounded line input from standard input, and the library's version text.
#include "safor_check.h"

#include <cstdio>

extern "C" char *gets_s(char *buffer, size_t destMax)
{
    if (buffer == nullptr || !safor::CapacityOk<char>(destMax)) {
        return nullptr;
    }
    size_t n = 0;
    bool tooLong = false;
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
        if (n + 1 >= destMax) {
            tooLong = true;  // keep reading: the rest of the line is discarded
            continue;
        }
        buffer[n++] = static_cast<char>(c);
    }
    if (tooLong || (c == EOF && n == 0) || ferror(stdin)) {
        buffer[0] = 0;
        return nullptr;
    }
    buffer[n] = 0;
    return buffer;
}

extern "C" const char *getQzSaforVersion(void)
{
    return "safor 1.0";
}
