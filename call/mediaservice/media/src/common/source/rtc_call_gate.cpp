// Per-thread counts of the socket-pair calls running now.

#include "rtc_call_gate.h"

#include <pthread.h>

#include <new>

#include "osak_thread.h"

namespace rtcmedia {

namespace {

// Slots are never freed: a thread's slot goes back when the thread ends and the next new
// thread takes it. They come from a table inside the library, so that a library unloaded after
// its calls leaves no memory behind; only threads beyond the table's size get slots from the
// heap, listed from g_slotHead, as long as the most threads that ever called at once.
constexpr size_t kTableSlots = 64;
CallSlot g_tableSlots[kTableSlots];
std::atomic<CallSlot *> g_slotHead{nullptr};
CallSlot g_sharedSlot = {{{0}, {0}}, {true}, true, nullptr};

bool Claim(CallSlot *s)
{
    bool expected = false;
    return s->taken.compare_exchange_strong(expected, true);
}

thread_local CallSlot *t_slot = nullptr;

// A thread's slot goes back when the thread ends, through a key's destructor rather than a
// thread_local object: a thread_local with a destructor keeps the library that defines it
// loaded for as long as any thread that called lives (a host thread that called the API once
// would keep a service library mapped across MEDIA_Uninit). The key is deleted when the library
// is unloaded, so no ending thread calls into unmapped code.
pthread_key_t g_slotKey;
pthread_once_t g_slotKeyOnce = PTHREAD_ONCE_INIT;
bool g_slotKeyMade = false;

void GiveSlotBack(void *slot)
{
    static_cast<CallSlot *>(slot)->taken.store(false, std::memory_order_release);
}

void MakeSlotKey()
{
    g_slotKeyMade = pthread_key_create(&g_slotKey, GiveSlotBack) == 0;
}

struct SlotKeyOwner {
    ~SlotKeyOwner()
    {
        if (g_slotKeyMade) {
            pthread_key_delete(g_slotKey);
        }
    }
} g_slotKeyOwner;

CallSlot *TakeSlot()
{
    for (CallSlot &s : g_tableSlots) {
        if (Claim(&s)) {
            return &s;
        }
    }
    for (CallSlot *s = g_slotHead.load(std::memory_order_acquire); s != nullptr; s = s->next) {
        if (Claim(s)) {
            return s;
        }
    }
    auto *s = new (std::nothrow) CallSlot{{{0}, {0}}, {true}, false, nullptr};
    if (s == nullptr) {
        return &g_sharedSlot;
    }
    s->next = g_slotHead.load(std::memory_order_relaxed);
    while (!g_slotHead.compare_exchange_weak(s->next, s, std::memory_order_release,
                                             std::memory_order_relaxed)) {
    }
    return s;
}

bool AnyCall(int medium)
{
    if (g_sharedSlot.inCall[medium].load() != 0) {
        return true;
    }
    for (const CallSlot &s : g_tableSlots) {
        if (s.inCall[medium].load() != 0) {
            return true;
        }
    }
    for (CallSlot *s = g_slotHead.load(std::memory_order_acquire); s != nullptr; s = s->next) {
        if (s->inCall[medium].load() != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

CallSlot *ThisThreadSlot()
{
    if (t_slot == nullptr) {
        t_slot = TakeSlot();
        // A slot that cannot be handed back through the key stays taken: the next new threads
        // take others (from the heap past the table).
        if (!t_slot->shared && pthread_once(&g_slotKeyOnce, MakeSlotKey) == 0 && g_slotKeyMade) {
            (void)pthread_setspecific(g_slotKey, t_slot);
        }
    }
    return t_slot;
}

bool WaitNoCalls(int medium, std::chrono::milliseconds bound)
{
    // An address change is rare and calls last milliseconds: polling keeps the calls' own path
    // free of any wake-up work.
    auto end = std::chrono::steady_clock::now() + bound;
    while (AnyCall(medium)) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        OSAK_SleepMs(1);
    }
    return true;
}

}  // namespace rtcmedia
