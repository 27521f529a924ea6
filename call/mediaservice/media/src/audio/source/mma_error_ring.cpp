// The engine error ring of the audio service.

#include "mma_error_ring.h"

#include <string.h>

#include <mutex>

#include "logrid_trace.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_records.h"
#include "mma_service.h"
#include "mma_settings.h"
#include "nuv_safe.h"
#include "zev_audio.h"

namespace {

constexpr int kTimeTextLen = 64;

struct ErrorRing {
    std::mutex mu;
    char aszSlot[kMmaErrSlots][kMmaErrTextLen] = {};
    uint32_t uiCounter = 0;
    uint8_t bRaised = 0;
};

ErrorRing &Ring()
{
    static ErrorRing ring;
    return ring;
}

// Appends one line; true when this was the first failure since the ring was last delivered.
bool Append(const char *text)
{
    ErrorRing &r = Ring();
    std::lock_guard<std::mutex> lock(r.mu);
    char *slot = r.aszSlot[r.uiCounter % kMmaErrSlots];
    if (strlen(slot) + strlen(text) + 1 >= kMmaErrTextLen) {
        // The next slot may still hold the lines of an earlier round: it starts afresh, so
        // that the bounded append can neither fail on it nor lose the new line.
        ++r.uiCounter;
        slot = r.aszSlot[r.uiCounter % kMmaErrSlots];
        slot[0] = '\0';
    }
    (void)nuv_strcat_s(slot, kMmaErrTextLen, text);
    bool first = r.bRaised == 0;
    r.bRaised = 1;
    return first;
}

}  // namespace

void MMACallZevInterfaceError(int32_t iResult, const char *pszName)
{
    MmaGlobalCallback cb = MMAGetGlobalCallback();
    if (cb.pfnCallback == nullptr || cb.pUserData == nullptr || pszName == nullptr) {
        MMA_LOG_ERR("param is null");
        return;
    }
    if (iResult == 0) {
        return;
    }
    int32_t code = ZEV_GetLastError();
    char now[kTimeTextLen] = {};
    GetCurTime(now, sizeof(now));
    char text[kMmaErrTextLen];
    if (nuv_sprintf_s(text, sizeof(text), "<%s> err>>%s:ret(%d)\r", now, pszName, code) < 0) {
        return;
    }
    if (Append(text)) {
        MMARaiseGlobalEvent(MMA_CALL_HAS_ZEV_INTERFACE_ERR, nullptr, 0);
    }
}

void MMADeliverErrorRing(tagMMAINSTANCE *pstMma)
{
    ErrorRing &r = Ring();
    tagMMAERRORTEXT texts[kMmaErrSlots];
    uint32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(r.mu);
        uint32_t slots = r.uiCounter + 1 < kMmaErrSlots ? r.uiCounter + 1 : kMmaErrSlots;
        for (uint32_t i = 0; i < slots; ++i) {
            if (r.aszSlot[i][0] != '\0') {
                texts[count].uiReserved = 0;
                memcpy(texts[count].acErrText, r.aszSlot[i], kMmaErrTextLen);
                ++count;
            }
            r.aszSlot[i][0] = '\0';
        }
        r.uiCounter = 0;
        r.bRaised = 0;
    }
    if (g_uiDotdataCollectDuration.load() == 0) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        MMARaiseChannelEvent(pstMma, MMA_CALL_ZEV_INTERFACE_ERR_NOTIFY, &texts[i],
                             sizeof(texts[i]));
    }
}

void MMAReadErrorRing(MmaErrorRingView *pstOut)
{
    ErrorRing &r = Ring();
    std::lock_guard<std::mutex> lock(r.mu);
    memcpy(pstOut->aszSlot, r.aszSlot, sizeof(r.aszSlot));
    pstOut->uiCounter = r.uiCounter;
    pstOut->bRaised = r.bRaised;
}
