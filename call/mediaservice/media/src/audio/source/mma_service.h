#ifndef MMA_SERVICE_H_
#define MMA_SERVICE_H_

// Service-wide state of the audio service: the init flag, the engine codec count, the global
// callback and the raising of events.

#include <stdint.h>

#include <atomic>

#include "mma_api.h"

// Results of every MMA function.
enum : uint32_t {
    MMA_OK = 0,
    MMA_FAIL = 1,
    MMA_ERR_UNINIT = 2,
    MMA_ERR_NULL_HANDLE = 3,
    MMA_ERR_PARAM = 4,
    MMA_ERR_NO_MEMORY = 5,
};

// Bit 0 is set by a successful MMAInit and cleared by MMAExit.
extern std::atomic<uint32_t> g_uiMmaInitFlag;
inline bool MMAIsInited()
{
    return (g_uiMmaInitFlag.load() & 1u) != 0;
}

// The engine's codec count (ZEV_GetNofCodecs at MMAInit); 2 until then.
extern std::atomic<int32_t> g_iMmaCodecNum;

// 1 once the host reported a device model beginning with "SM-".
extern std::atomic<uint8_t> g_bSmDeviceModel;

// The global callback and its user value, read as one unit.
struct MmaGlobalCallback {
    MMA_PFN_CALLBACK pfnCallback;
    void *pUserData;
};
MmaGlobalCallback MMAGetGlobalCallback();

// Raises a global event (null handle, the global user value) when a global callback is set.
// No lock is held during the call; the payload lives on the caller's stack.
void MMARaiseGlobalEvent(uint32_t uiEvent, void *pData, uint32_t uiLength);

#endif
