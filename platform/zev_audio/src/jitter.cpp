#include "jitter.h"

#include <cstring>

namespace zev {

void JitterBuffer::Reset()
{
    for (Slot &s : slots_) {
        s.used = false;
    }
    bHaveNext_ = false;
    next_ = highest_ = 0;
    count_ = 0;
}

JitterBuffer::Put JitterBuffer::Insert(uint32_t extSeq, const uint8_t *payload, size_t len)
{
    if (len > kMaxPayload) {
        return Put::kTooLong;
    }
    Put result = Put::kStored;
    if (!bHaveNext_) {
        bHaveNext_ = true;
        next_ = highest_ = extSeq;
    } else if (extSeq < next_) {
        return Put::kLate;
    } else if (extSeq - next_ >= kJitterSlots) {
        Reset();
        bHaveNext_ = true;
        next_ = highest_ = extSeq;
        result = Put::kResync;
    }
    Slot &s = slots_[extSeq % kJitterSlots];
    if (s.used && s.seq == extSeq) {
        return Put::kDuplicate;
    }
    s.used = true;
    s.seq = extSeq;
    s.len = len;
    std::memcpy(s.data, payload, len);
    ++count_;
    if (count_ == 1 || extSeq > highest_) {
        highest_ = extSeq;
    }
    return result;
}

bool JitterBuffer::PopNext(const uint8_t **payload, size_t *len)
{
    Slot &s = slots_[next_ % kJitterSlots];
    ++next_;
    if (!s.used || s.seq != next_ - 1) {
        return false;
    }
    s.used = false;
    --count_;
    *payload = s.data;
    *len = s.len;
    return true;
}

}  // namespace zev
