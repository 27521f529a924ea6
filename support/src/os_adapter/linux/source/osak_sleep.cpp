// Sleeping and the process id.
#include "osak_thread.h"

#include <unistd.h>

extern "C" uint32_t OSAK_Sleep(uint32_t uiSeconds)
{
    return sleep(uiSeconds);
}

extern "C" int OSAK_SleepMs(int iMilliseconds)
{
    // Milliseconds x 1000 in 32 bits, as callers have always had it.
    uint32_t micros = static_cast<uint32_t>(iMilliseconds) * 1000u;
    return usleep(micros);
}

extern "C" int OSAK_USleep(uint32_t uiMicroseconds)
{
    return usleep(uiMicroseconds);
}

extern "C" int OSAK_GetPID(void)
{
    return static_cast<int>(getpid());
}
