// Which thread is inside a host callback.
#include "MediaHostCall.h"

#include <string.h>
#include <sys/prctl.h>

namespace {

thread_local uint32_t t_uiHostCalls = 0;

}  // namespace

MediaHostCallScope::MediaHostCallScope()
{
    ++t_uiHostCalls;
}

MediaHostCallScope::~MediaHostCallScope()
{
    --t_uiHostCalls;
}

bool MediaHostCallInside()
{
    return t_uiHostCalls != 0;
}

MediaThreadName MediaThreadNameNow()
{
    MediaThreadName stName;
    memset(&stName, 0, sizeof(stName));
    // The kernel's name of the thread: 16 bytes with the terminator.
    if (prctl(PR_GET_NAME, stName.ac, 0, 0, 0) != 0) {
        stName.ac[0] = '\0';
    }
    stName.ac[sizeof(stName.ac) - 1] = '\0';
    return stName;
}
