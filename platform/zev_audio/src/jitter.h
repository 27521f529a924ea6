// The receive jitter buffer: payloads ordered by extended sequence number in a fixed ring, so
// that receiving allocates nothing. Playout takes them in sequence; a missing one is a gap.
#ifndef ZEV_AUDIO_JITTER_H
#define ZEV_AUDIO_JITTER_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace zev {

constexpr size_t kJitterSlots = 64;
constexpr size_t kMaxPayload = 1500;

class JitterBuffer {
public:
    enum class Put { kStored, kLate, kDuplicate, kTooLong, kResync };

    void Reset();
    // A packet that lies a whole ring or more ahead of playout restarts the buffer at it.
    Put Insert(uint32_t extSeq, const uint8_t *payload, size_t len);
    bool HasNext() const { return bHaveNext_; }
    uint32_t NextSeq() const { return next_; }
    size_t Count() const { return count_; }
    // Sequence numbers from the next one to play to the highest held (0 when empty).
    uint32_t Span() const { return count_ == 0 ? 0 : highest_ - next_ + 1; }
    // Takes the next packet when it is there; the next sequence number advances either way.
    bool PopNext(const uint8_t **payload, size_t *len);

private:
    struct Slot {
        bool used = false;
        uint32_t seq = 0;
        size_t len = 0;
        uint8_t data[kMaxPayload];
    };
    std::array<Slot, kJitterSlots> slots_;
    bool bHaveNext_ = false;
    uint32_t next_ = 0;
    uint32_t highest_ = 0;
    size_t count_ = 0;
};

}  // namespace zev

#endif
