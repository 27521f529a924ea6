// Source thread values. A thread's value names the queue message types of its acknowledgements
// and responses (4t + 7, 4t + 6), so two live threads must never share one: each thread takes
// its handle modulo 65535 when that value is free, else the next free value, and gives it back
// when it ends.
#include "msg_priv.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

OSAK_S_Mutex s_stValueLock = OSAK_MUTEX_INITIALIZER;
uint64_t s_aullTaken[(MSG_THREAD_VALUES + 63) / 64];

bool Taken(uint32_t v)
{
    return (s_aullTaken[v / 64] >> (v % 64)) & 1u;
}

void Mark(uint32_t v, bool bTaken)
{
    uint64_t bit = uint64_t{1} << (v % 64);
    s_aullTaken[v / 64] = bTaken ? (s_aullTaken[v / 64] | bit) : (s_aullTaken[v / 64] & ~bit);
}

struct ThreadSlot {
    uint32_t ulValue = kNone;
    bool bOwned = false;
    ~ThreadSlot()
    {
        if (bOwned) {
            OSAK_MutexLock(&s_stValueLock);
            Mark(ulValue, false);
            OSAK_MutexUnLock(&s_stValueLock);
        }
    }
};

thread_local ThreadSlot t_slot;

uint32_t Allocate(uint64_t ullHandle, bool *pbOwned)
{
    uint32_t ulWanted = static_cast<uint32_t>(ullHandle % MSG_THREAD_VALUES);
    OSAK_MutexLock(&s_stValueLock);
    uint32_t ulValue = ulWanted;
    for (uint32_t i = 0; i < MSG_THREAD_VALUES && Taken(ulValue); ++i) {
        ulValue = (ulValue + 1) % MSG_THREAD_VALUES;
    }
    bool bFree = !Taken(ulValue);
    if (bFree) {
        Mark(ulValue, true);
    }
    OSAK_MutexUnLock(&s_stValueLock);
    // With 65535 live threads holding values, fall back to sharing one.
    *pbOwned = bFree;
    return bFree ? ulValue : ulWanted;
}

}  // namespace

namespace msg {

uint64_t ThreadHandle()
{
    return static_cast<uint64_t>(NUV_GetPthreadSelf(nullptr));
}

uint32_t ThreadValue()
{
    ThreadSlot &slot = t_slot;
    if (slot.ulValue == kNone) {
        slot.ulValue = Allocate(ThreadHandle(), &slot.bOwned);
    }
    return slot.ulValue;
}

}  // namespace msg
