#ifndef RTC_CALL_GATE_H_
#define RTC_CALL_GATE_H_

// Which socket-pair calls are running now, per medium, so that a change of a medium's local
// address can wait until none runs before it replaces the sockets.
//
// Each thread that calls keeps its own counts (one slot per thread, reused after the thread
// ends), so a call pays one fenced store on entry and a plain store on exit instead of two
// read-modify-writes on a counter that every thread shares.

#include <atomic>
#include <chrono>

namespace rtcmedia {

constexpr int kMediumAudio = 0;
constexpr int kMediumVideo = 1;

struct CallSlot {
    std::atomic<int> inCall[2];
    std::atomic<bool> taken;
    bool shared;  // the fallback slot of threads whose own could not be allocated
    CallSlot *next;
};

// The calling thread's slot.
CallSlot *ThisThreadSlot();

// Marks one call of a medium for the life of the scope. The count is stored before the
// medium's updating flag is read, and the change sets the flag before it reads the counts
// (both sequentially consistent), so either the call sees the flag and backs out, or the
// change sees the call and waits for it.
class CallScope {
public:
    CallScope(int medium, const std::atomic<uint8_t> &updating)
        : slot_(ThisThreadSlot()), medium_(medium)
    {
        std::atomic<int> &n = slot_->inCall[medium_];
        if (slot_->shared) {
            n.fetch_add(1);
        } else {
            n.store(n.load(std::memory_order_relaxed) + 1);
        }
        updating_ = updating.load() != 0;
    }
    ~CallScope()
    {
        std::atomic<int> &n = slot_->inCall[medium_];
        if (slot_->shared) {
            n.fetch_sub(1, std::memory_order_release);
        } else {
            n.store(n.load(std::memory_order_relaxed) - 1, std::memory_order_release);
        }
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

    bool Updating() const { return updating_; }

private:
    CallSlot *slot_;
    int medium_;
    bool updating_;
};

// Waits until no thread is inside a call of the medium; false when the bound passes first.
// The caller has set the medium's updating flag (sequentially consistent) before.
bool WaitNoCalls(int medium, std::chrono::milliseconds bound);

}  // namespace rtcmedia

#endif
