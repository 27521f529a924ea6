// The receive jitter buffer: the stream's packets by extended sequence number in a fixed ring, so
// that receiving allocates nothing, each with its RTP time, marker and arrival. Playout takes them
// in order from a cursor; once it has taken one, a packet below the cursor is late.
#ifndef ZEV_AUDIO_JITTER_H
#define ZEV_AUDIO_JITTER_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace zev {

constexpr size_t kJitterSlots = 128;
constexpr size_t kMaxPayload = 1500;

class JitterBuffer {
public:
    struct Slot {
        bool used = false;
        // False for a packet of the stream that holds nothing for the decoder (a telephone
        // event, another payload type): playout passes its place without a loss.
        bool media = false;
        bool marker = false;
        uint32_t seq = 0;
        uint32_t ts = 0;
        uint64_t arrivalUs = 0;
        // The samples its payload decodes to, measured when it came (0: only its decoder
        // knows).
        uint32_t samples = 0;
        size_t len = 0;
        uint8_t data[kMaxPayload];
    };
    enum class Put { kStored, kLate, kDuplicate, kTooLong };

    void Reset();
    // A packet a whole ring or more ahead of the oldest one held pushes the oldest out (counted
    // in *pDropped) and moves the cursor up to the first place left.
    Put Insert(uint32_t extSeq, uint32_t ts, bool marker, bool media, uint64_t arrivalUs,
               const uint8_t *payload, size_t len, uint32_t samples, uint32_t *pDropped);
    size_t Count() const { return count_; }
    // Whether playout has taken a place yet; until then every packet is in time.
    bool HasCursor() const { return bCursor_; }
    uint32_t Cursor() const { return cursor_; }
    // The packet held with that number, or null.
    const Slot *At(uint32_t extSeq) const;
    // The held packets of the lowest and the highest number (null when empty).
    const Slot *Lowest() const;
    const Slot *Highest() const;
    // Lets go of the cursor's place (held or not) and moves on to the next.
    void Advance();
    // Moves the cursor to extSeq, letting go of everything below it.
    void SkipTo(uint32_t extSeq);

private:
    void Release(Slot &s);

    std::array<Slot, kJitterSlots> slots_;
    bool bCursor_ = false;
    uint32_t cursor_ = 0;
    uint32_t highest_ = 0;
    size_t count_ = 0;
};

}  // namespace zev

#endif
