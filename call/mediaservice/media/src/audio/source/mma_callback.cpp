// The global callback of the audio service and the raising of global events.

#include <mutex>

#include "mma_log.h"
#include "mma_service.h"

namespace {

// The callback and its user value change together: engine threads read them as one unit.
std::mutex g_callbackMutex;
MmaGlobalCallback g_stGlobalCallback = {nullptr, nullptr};

}  // namespace

MmaGlobalCallback MMAGetGlobalCallback()
{
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    return g_stGlobalCallback;
}

void MMARaiseGlobalEvent(uint32_t uiEvent, void *pData, uint32_t uiLength)
{
    MmaGlobalCallback cb = MMAGetGlobalCallback();
    if (cb.pfnCallback != nullptr) {
        cb.pfnCallback(nullptr, uiEvent, cb.pUserData, pData, uiLength);
    }
}

extern "C" uint32_t MMASetCallback(MMA_PFN_CALLBACK pfnCallback, void *pUserData)
{
    MMA_LOG_INFO("MMASetCallback(%p,%p)", reinterpret_cast<void *>(pfnCallback), pUserData);
    {
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        g_stGlobalCallback = {pfnCallback, pUserData};
    }
    MMA_LOG_INFO("MMASetCallback()");
    return MMA_OK;
}
