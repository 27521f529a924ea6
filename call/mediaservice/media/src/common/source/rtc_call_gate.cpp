// Per-thread counts of the socket-pair calls running now.

#include "rtc_call_gate.h"

#include <new>

#include "osak_thread.h"

namespace rtcmedia {

namespace {

// Slots are never freed: a thread's slot goes back to the list when the thread ends and the
// next new thread takes it, so the list is as long as the most threads that ever called at once.
std::atomic<CallSlot *> g_slotHead{nullptr};
CallSlot g_sharedSlot = {{{0}, {0}}, {true}, true, nullptr};

thread_local CallSlot *t_slot = nullptr;

struct SlotOwner {
    CallSlot *slot = nullptr;
    ~SlotOwner()
    {
        if (slot != nullptr) {
            slot->taken.store(false, std::memory_order_release);
        }
    }
};

CallSlot *TakeSlot()
{
    for (CallSlot *s = g_slotHead.load(std::memory_order_acquire); s != nullptr; s = s->next) {
        bool expected = false;
        if (s->taken.compare_exchange_strong(expected, true)) {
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
        thread_local SlotOwner owner;
        t_slot = TakeSlot();
        if (!t_slot->shared) {
            owner.slot = t_slot;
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
