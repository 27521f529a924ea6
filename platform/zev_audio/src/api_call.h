// The frame of every engine function after its own argument checks: an armed test failure, the
// engine lock, the initialisation test and, for channel functions, the channel. `work` returns a
// ZEV_ code, which also becomes the caller's last error when it is not 0.
#ifndef ZEV_AUDIO_API_CALL_H
#define ZEV_AUDIO_API_CALL_H

#include <mutex>

#include "engine.h"

namespace zev {

template <typename F>
int32_t EngineCall(const char *name, F work)
{
    int32_t simCode = 0;
    if (SimShouldFail(name, &simCode)) {
        return Fail(simCode);
    }
    Engine &e = E();
    std::lock_guard<std::mutex> lock(e.mu);
    if (!e.bInitialised) {
        return Fail(ZEV_ERR_NOT_INIT);
    }
    int32_t rc = work(e);
    return rc == ZEV_OK ? Ok() : Fail(rc);
}

template <typename F>
int32_t ChannelCall(const char *name, int32_t iChannel, F work)
{
    return EngineCall(name, [&](Engine &e) -> int32_t {
        Channel *ch = FindChannel(e, iChannel);
        return ch == nullptr ? ZEV_ERR_BAD_CHANNEL : work(e, *ch);
    });
}

}  // namespace zev

#endif
