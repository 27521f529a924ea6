// The engine-error recorder: every failed engine call of the service is logged and kept as a
// timed line in a ring of five text slots, which a stream close hands to the host as events.
//
// Any thread may report. The ring has its own lock; event 41 is raised after it is released.

#include <cstring>
#include <mutex>

#include "mmv_service.h"

namespace {

struct ErrRing {
    std::mutex mu;
    char aacSlot[MMV_ERR_RING_SLOTS][MMV_ERR_SLOT_SIZE];
    uint32_t uiIndex;             // slot being filled is uiIndex % MMV_ERR_RING_SLOTS
    uint32_t bEngineErrNotified;  // event 41 raised since the last delivery
};

ErrRing g_stErrRing;

constexpr size_t kTimeSize = 64;

// Appends a line to the ring: a slot that cannot take the whole line passes the index on to the
// next slot, which is emptied as the index enters it (its old text is the oldest). A line longer
// than a slot keeps what fits.
void AppendLine(ErrRing &ring, const char *pcLine)
{
    char *slot = ring.aacSlot[ring.uiIndex % MMV_ERR_RING_SLOTS];
    size_t used = strlen(slot);
    size_t len = strlen(pcLine);
    if (used != 0 && used + len + 1 >= MMV_ERR_SLOT_SIZE) {
        ring.uiIndex++;
        slot = ring.aacSlot[ring.uiIndex % MMV_ERR_RING_SLOTS];
        slot[0] = '\0';
        used = 0;
    }
    size_t room = MMV_ERR_SLOT_SIZE - 1 - used;
    size_t take = len < room ? len : room;
    memcpy(slot + used, pcLine, take);
    slot[used + take] = '\0';
}

}  // namespace

void MmvErrRingRead(char (*pacSlots)[MMV_ERR_SLOT_SIZE], uint32_t *puiIndex, uint32_t *pbNotified)
{
    std::lock_guard<std::mutex> lock(g_stErrRing.mu);
    if (pacSlots != nullptr) {
        memcpy(pacSlots, g_stErrRing.aacSlot, sizeof(g_stErrRing.aacSlot));
    }
    if (puiIndex != nullptr) {
        *puiIndex = g_stErrRing.uiIndex;
    }
    if (pbNotified != nullptr) {
        *pbNotified = g_stErrRing.bEngineErrNotified;
    }
}

void MmvErrRingDeliver(void *hMmv, MMV_PFN_CALLBACK pfnCallback, void *pUserData, bool bDeliver)
{
    // Each payload is raised from the heap: five of them would not sit well on a thread's stack.
    auto *texts = static_cast<tagMMVERRORTEXT *>(
        OSAK_MemMallocS(sizeof(tagMMVERRORTEXT) * MMV_ERR_RING_SLOTS, 0, __LINE__, __FILE__));
    uint32_t count = 0;
    {
        std::lock_guard<std::mutex> lock(g_stErrRing.mu);
        // Oldest first: the slot after the one being filled, round to that one.
        for (uint32_t k = 1; k <= MMV_ERR_RING_SLOTS; k++) {
            char *slot = g_stErrRing.aacSlot[(g_stErrRing.uiIndex + k) % MMV_ERR_RING_SLOTS];
            if (slot[0] != '\0' && texts != nullptr) {
                memcpy(texts[count].acErrText, slot, MMV_ERR_SLOT_SIZE);
                count++;
            }
        }
        memset(g_stErrRing.aacSlot, 0, sizeof(g_stErrRing.aacSlot));
        g_stErrRing.uiIndex = 0;
        g_stErrRing.bEngineErrNotified = 0;
    }
    if (bDeliver && pfnCallback != nullptr) {
        for (uint32_t i = 0; i < count; i++) {
            MmvRaise(pfnCallback, hMmv, MMV_CALL_ZEV_INTERFACE_ERR_NOTIFY, pUserData, &texts[i],
                     sizeof(tagMMVERRORTEXT));
        }
    }
    OSAK_MemFreeD(texts, __LINE__, __FILE__);
}

extern "C" ZEV_SVC_VIDEO_API void MMVCallZevInterfaceError(uint32_t uiLogChannel,
                                                           const char *pcFormat, int iValue,
                                                           const char *pcFunction, int iLine)
{
    if (iValue == 0) {
        return;
    }
    if (uiLogChannel != MEDIA_LOG_VIDEO_TRACE) {
        uiLogChannel = MEDIA_LOG_VIDEO;
    }
    char text[MMV_ERR_SLOT_SIZE];
    int head = nuv_snprintf_s(text, sizeof(text), sizeof(text) - 1, "[%s:%d]",
                              pcFunction != nullptr ? pcFunction : "", iLine);
    size_t used = head > 0 ? static_cast<size_t>(head) : strlen(text);
    if (pcFormat != nullptr && used + 1 < sizeof(text)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The formats are the service's own texts with one %d for the engine's result.
        nuv_snprintf_s(text + used, sizeof(text) - used, sizeof(text) - used - 1, pcFormat, iValue);
#pragma GCC diagnostic pop
    }
    MMV_LOG_AT(uiLogChannel, E_LOG_ERROR, 3u, "%s", text);

    char now[kTimeSize] = "";
    GetCurTime(now, sizeof(now));
    char line[MMV_ERR_SLOT_SIZE];
    nuv_snprintf_s(line, sizeof(line), sizeof(line) - 1, "<%s> %s\r", now, text);

    bool first = false;
    {
        std::lock_guard<std::mutex> lock(g_stErrRing.mu);
        AppendLine(g_stErrRing, line);
        first = g_stErrRing.bEngineErrNotified == 0;
        g_stErrRing.bEngineErrNotified = 1;
    }
    if (first) {
        MMV_PFN_CALLBACK pfnCallback = nullptr;
        void *pUserData = nullptr;
        MmvGetGlobalCallback(&pfnCallback, &pUserData);
        MmvRaise(pfnCallback, nullptr, MMV_CALL_HAS_ZEV_INTERFACE_ERR, pUserData, nullptr, 0);
    }
}
