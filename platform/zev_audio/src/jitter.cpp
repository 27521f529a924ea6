#include "jitter.h"

#include <cstring>

namespace zev {

void JitterBuffer::Reset()
{
    for (Slot &s : slots_) {
        s.used = false;
    }
    bCursor_ = false;
    cursor_ = highest_ = 0;
    count_ = 0;
}

void JitterBuffer::Release(Slot &s)
{
    if (s.used) {
        s.used = false;
        --count_;
    }
}

JitterBuffer::Put JitterBuffer::Insert(uint32_t extSeq, uint32_t ts, bool marker, bool media,
                                       uint64_t arrivalUs, const uint8_t *payload, size_t len,
                                       uint32_t samples, uint32_t *pDropped)
{
    *pDropped = 0;
    if (len > kMaxPayload) {
        return Put::kTooLong;
    }
    if (bCursor_ && extSeq < cursor_) {
        return Put::kLate;
    }
    if (count_ > 0) {
        const uint32_t oldest = bCursor_ ? cursor_ : Lowest()->seq;
        if (!bCursor_ && extSeq < oldest && highest_ - extSeq >= kJitterSlots) {
            return Put::kLate;  // too far below the packets held to share the ring with them
        }
        if (extSeq >= oldest && extSeq - oldest >= kJitterSlots) {
            const uint32_t floor = extSeq - static_cast<uint32_t>(kJitterSlots) + 1;
            for (Slot &s : slots_) {
                if (s.used && s.seq < floor) {
                    Release(s);
                    ++*pDropped;
                }
            }
            bCursor_ = true;
            cursor_ = floor;
        }
    }
    Slot &s = slots_[extSeq % kJitterSlots];
    if (s.used && s.seq == extSeq) {
        return Put::kDuplicate;
    }
    if (count_ == 0 || extSeq > highest_) {
        highest_ = extSeq;
    }
    if (!s.used) {
        ++count_;
    }
    s.used = true;
    s.media = media;
    s.marker = marker;
    s.seq = extSeq;
    s.ts = ts;
    s.arrivalUs = arrivalUs;
    s.samples = samples;
    s.len = len;
    if (len > 0) {
        std::memcpy(s.data, payload, len);
    }
    return Put::kStored;
}

const JitterBuffer::Slot *JitterBuffer::At(uint32_t extSeq) const
{
    const Slot &s = slots_[extSeq % kJitterSlots];
    return s.used && s.seq == extSeq ? &s : nullptr;
}

const JitterBuffer::Slot *JitterBuffer::Lowest() const
{
    const Slot *low = nullptr;
    for (const Slot &s : slots_) {
        if (s.used && (low == nullptr || s.seq < low->seq)) {
            low = &s;
        }
    }
    return low;
}

const JitterBuffer::Slot *JitterBuffer::Highest() const
{
    return count_ == 0 ? nullptr : At(highest_);
}

void JitterBuffer::Advance()
{
    Slot &s = slots_[cursor_ % kJitterSlots];
    if (s.seq == cursor_) {
        Release(s);
    }
    ++cursor_;
}

void JitterBuffer::SkipTo(uint32_t extSeq)
{
    for (Slot &s : slots_) {
        if (s.used && s.seq < extSeq) {
            Release(s);
        }
    }
    bCursor_ = true;
    cursor_ = extSeq;
}

}  // namespace zev
