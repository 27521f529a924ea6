#ifndef RECORD_TEST_UTIL_H_
#define RECORD_TEST_UTIL_H_

// Helpers of the record tests: expected records written as tables of field values, and
// objects constructed in memory that holds garbage, so that a member the constructor leaves
// unset shows up as garbage in the record it is copied into.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace recordtest {

// One field of an expected record: where it lies, how wide it is, the value it must hold.
struct FieldValue {
    const char *name;
    size_t offset;
    size_t size;
    int64_t value;
};

#define RECORD_FIELD(Rec, member, value)                                                    \
    recordtest::FieldValue                                                                  \
    {                                                                                       \
#member, offsetof(Rec, member), sizeof(static_cast <Rec *>(nullptr)->member), value \
    }

// Writes each value, little-endian and cut to the field's width, into the record's bytes.
template <typename Rec>
void ApplyFields(Rec *rec, const std::vector<FieldValue> &fields)
{
    unsigned char *bytes = reinterpret_cast<unsigned char *>(rec);
    for (const FieldValue &f : fields) {
        uint64_t v = static_cast<uint64_t>(f.value);
        for (size_t i = 0; i < f.size; ++i) {
            bytes[f.offset + i] = static_cast<unsigned char>(i < 8 ? v >> (8 * i) : 0);
        }
    }
}

// Compares two records byte for byte and names the first table field that differs, or the
// first differing offset when it lies outside the table.
template <typename Rec>
::testing::AssertionResult SameRecord(const Rec &expected, const Rec &actual,
                                      const std::vector<FieldValue> &fields)
{
    const unsigned char *e = reinterpret_cast<const unsigned char *>(&expected);
    const unsigned char *a = reinterpret_cast<const unsigned char *>(&actual);
    for (size_t i = 0; i < sizeof(Rec); ++i) {
        if (e[i] == a[i]) {
            continue;
        }
        for (const FieldValue &f : fields) {
            if (i >= f.offset && i < f.offset + f.size) {
                return ::testing::AssertionFailure() << "field " << f.name << " differs";
            }
        }
        return ::testing::AssertionFailure()
               << "byte " << i << " is " << int(a[i]) << ", expected " << int(e[i]);
    }
    return ::testing::AssertionSuccess();
}

// An object built by its constructor in storage filled with a garbage pattern first.
template <typename T>
class DirtyConstructed {
public:
    DirtyConstructed()
    {
        memset(storage_, 0xA5, sizeof(storage_));
        object_ = new (storage_) T();
    }
    ~DirtyConstructed() { object_->~T(); }
    DirtyConstructed(const DirtyConstructed &) = delete;
    DirtyConstructed &operator=(const DirtyConstructed &) = delete;

    T &operator*() { return *object_; }
    T *operator->() { return object_; }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
    T *object_;
};

// The text of a fixed-size record field, up to its terminator or its end.
inline std::string FieldText(const char *field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// A pointer as the record reader writes it.
inline std::string Hex(const void *ptr)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "0x%lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ptr)));
    return buf;
}

// The description that a reader of the service side gives of a record.
template <typename Rec>
std::string Describe(size_t (*reader)(const Rec *, char *, size_t), const Rec *rec)
{
    std::string text(65536, '\0');
    size_t n = reader(rec, &text[0], text.size());
    EXPECT_LT(n, text.size());
    text.resize(n < text.size() ? n : text.size());
    return text;
}

// Every "field=value" line stands in the description.
inline ::testing::AssertionResult HasLines(const std::string &text,
                                           const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        if (text.find(line + "\n") == std::string::npos) {
            return ::testing::AssertionFailure() << "no line " << line << " in:\n" << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace recordtest

#endif
