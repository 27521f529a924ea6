#ifndef PROBE_CALL_H_
#define PROBE_CALL_H_

// What a generated probe function does: describe its arguments to the journal and return the
// result the test has set.

#include <type_traits>

#include "probe_journal.h"

namespace svcprobe {

template <class T>
ArgDesc Describe(const T &value)
{
    ArgDesc desc{&value, sizeof(T), nullptr, 0, false};
    if constexpr (std::is_pointer_v<T>) {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_same_v<Pointee, char>) {
            desc.pointee = const_cast<char *>(value);
            desc.text = true;
        } else if constexpr (std::is_void_v<Pointee>) {
            desc.pointee = const_cast<void *>(static_cast<const void *>(value));
        } else if constexpr (!std::is_function_v<Pointee>) {
            desc.pointee = const_cast<Pointee *>(value);
            desc.pointeeSize = sizeof(Pointee);
        }
    }
    return desc;
}

template <class R, class... A>
R Probe(const char *name, const A &...args)
{
    const ArgDesc descs[] = {Describe(args)..., ArgDesc{nullptr, 0, nullptr, 0, false}};
    [[maybe_unused]] int64_t result = Enter(name, descs, sizeof...(A));
    if constexpr (!std::is_void_v<R>) {
        return static_cast<R>(result);
    }
}

}  // namespace svcprobe

#endif
