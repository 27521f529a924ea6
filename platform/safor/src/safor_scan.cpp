// Bounded formatted input: one scanner for narrow and wide formats over strings and streams.
//
// Conversions: d i u o x X p n s c [ e E f F g G a A and %%, with assignment suppression (*),
// field widths and the length modifiers hh h l ll j z t L (q as ll). %s, %c and %[ take two
// arguments, the destination and its capacity in elements (unsigned int); a field that does
// not fit empties the destination and ends the scan. %ls, %lc and %l[ store wchar_t, the plain
// forms char; a wide scan into char and a narrow scan into wchar_t convert through the current
// locale's multibyte functions.
#include "safor_check.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <type_traits>

namespace {

// A character of the input or the format as its non-negative code unit value, or one of the
// two markers. 64 bits on every target, so that every wchar_t (signed on x86_64, unsigned on
// ARM, 32 bits wide) keeps its value and never meets a marker, whatever the width of long.
using Unit = int64_t;
constexpr Unit kEnd = -1;   // the input has no further character
constexpr Unit kStop = -2;  // the field width is used up; nothing was read

// A code unit's value: char and wchar_t read as unsigned, whatever their signedness.
template <typename C>
Unit UnitOf(C c)
{
    return static_cast<Unit>(static_cast<typename std::make_unsigned<C>::type>(c));
}

// Where the characters come from. Get returns a character as a non-negative value or kEnd;
// Unget gives back the one character just read.
class Source {
public:
    virtual ~Source() = default;
    virtual Unit Get() = 0;
    virtual void Unget(Unit c) = 0;
};

template <typename C>
class TextSource : public Source {
public:
    explicit TextSource(const C *text) : p_(text) {}
    Unit Get() override
    {
        if (*p_ == 0) {
            return kEnd;
        }
        return UnitOf(*p_++);
    }
    void Unget(Unit) override { --p_; }

private:
    const C *p_;
};

class ByteStreamSource : public Source {
public:
    explicit ByteStreamSource(FILE *f) : f_(f) {}
    Unit Get() override
    {
        int c = getc(f_);
        return c == EOF ? kEnd : c;
    }
    void Unget(Unit c) override { ungetc(static_cast<int>(c), f_); }

private:
    FILE *f_;
};

class WideStreamSource : public Source {
public:
    explicit WideStreamSource(FILE *f) : f_(f) {}
    Unit Get() override
    {
        wint_t c = getwc(f_);
        return c == WEOF ? kEnd : static_cast<Unit>(c);
    }
    void Unget(Unit c) override { ungetwc(static_cast<wint_t>(c), f_); }

private:
    FILE *f_;
};

enum class Length { kNone, kHH, kH, kL, kLL, kJ, kZ, kT, kBigL };

// One conversion of the format.
template <typename C>
struct Directive {
    bool suppress = false;
    size_t width = 0;  // 0: no width given
    Length length = Length::kNone;
    C conversion = 0;
    const C *setBegin = nullptr;  // %[: the characters between the brackets
    const C *setEnd = nullptr;
    bool setNegated = false;
};

// Receives the characters of a %s, %c or %[ field, converting between narrow and wide as the
// destination needs, never past its capacity.
template <typename C>
class Sink {
public:
    Sink(void *dest, size_t capacity, bool wideDest, bool terminate)
        : dest_(dest), capacity_(capacity), wide_(wideDest), terminate_(terminate)
    {
        memset(&state_, 0, sizeof(state_));
    }

    // false when the element does not fit or cannot be converted.
    bool Put(Unit c);

    bool Finish()
    {
        if (dest_ == nullptr || !terminate_) {
            return true;
        }
        if (used_ >= capacity_) {
            return false;
        }
        Store(used_, 0);
        return true;
    }

    void Clear()
    {
        if (dest_ != nullptr && capacity_ > 0) {
            Store(0, 0);
        }
    }

private:
    bool Room(size_t n) const { return used_ + n + (terminate_ ? 1 : 0) <= capacity_; }

    void Store(size_t at, Unit value)
    {
        if (wide_) {
            static_cast<wchar_t *>(dest_)[at] = static_cast<wchar_t>(value);
        } else {
            static_cast<char *>(dest_)[at] = static_cast<char>(value);
        }
    }

    bool PutElement(Unit value)
    {
        if (dest_ == nullptr) {
            return true;
        }
        if (!Room(1)) {
            return false;
        }
        Store(used_++, value);
        return true;
    }

    void *dest_;
    size_t capacity_;
    bool wide_;
    bool terminate_;
    size_t used_ = 0;
    mbstate_t state_;
};

template <>
bool Sink<char>::Put(Unit c)
{
    if (!wide_) {
        return PutElement(c);
    }
    // Bytes into wide characters: a multibyte character completes over several bytes.
    char byte = static_cast<char>(c);
    wchar_t wc = 0;
    size_t r = mbrtowc(&wc, &byte, 1, &state_);
    if (r == static_cast<size_t>(-2)) {
        return true;
    }
    if (r == static_cast<size_t>(-1)) {
        return false;
    }
    return PutElement(wc);
}

template <>
bool Sink<wchar_t>::Put(Unit c)
{
    if (wide_) {
        return PutElement(c);
    }
    // A wide character into its multibyte bytes, all or none.
    char bytes[MB_LEN_MAX];
    size_t n = wcrtomb(bytes, static_cast<wchar_t>(c), &state_);
    if (n == static_cast<size_t>(-1)) {
        return false;
    }
    if (dest_ == nullptr) {
        return true;
    }
    if (!Room(n)) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        Store(used_++, static_cast<unsigned char>(bytes[i]));
    }
    return true;
}

bool IsSpace(char, Unit c)
{
    return c >= 0 && c <= UCHAR_MAX && isspace(static_cast<int>(c)) != 0;
}

bool IsSpace(wchar_t, Unit c)
{
    return c >= 0 && iswspace(static_cast<wint_t>(c)) != 0;
}

int DigitValue(Unit c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<int>(c - 'A' + 10);
    }
    return 99;
}

enum class Outcome { kDone, kMatchFailure, kInputFailure, kBadArgument };

template <typename C>
class Scanner {
public:
    Scanner(Source &in, const C *format, va_list *ap) : in_(in), f_(format), ap_(ap) {}

    int Run();

private:
    Unit Next()
    {
        Unit c = in_.Get();
        if (c != kEnd) {
            ++consumed_;
        }
        return c;
    }

    void Back(Unit c)
    {
        if (c >= 0) {
            in_.Unget(c);
            --consumed_;
        }
    }

    // Reads a field of limited width: Peek looks at the next character (kStop once the width
    // is used up), Take accepts it, Close gives back the one looked at but not taken.
    class Field {
    public:
        Field(Scanner &s, size_t width) : s_(s), left_(width == 0 ? SIZE_MAX : width) {}
        Unit Peek()
        {
            if (!held_) {
                cur_ = left_ == 0 ? kStop : s_.Next();
                held_ = true;
            }
            return cur_;
        }
        void Take()
        {
            held_ = false;
            --left_;
        }
        void Close()
        {
            if (held_) {
                s_.Back(cur_);
                held_ = false;
            }
        }

    private:
        Scanner &s_;
        size_t left_;
        Unit cur_ = kStop;
        bool held_ = false;
    };

    void SkipSpace()
    {
        Unit c;
        do {
            c = Next();
        } while (c != kEnd && IsSpace(C(), c));
        Back(c);
    }

    bool ParseDirective(Directive<C> &dv);
    Outcome Integer(const Directive<C> &dv);
    Outcome Float(const Directive<C> &dv);
    Outcome Text(const Directive<C> &dv);
    bool InSet(const Directive<C> &dv, Unit c) const;
    void StoreInteger(const Directive<C> &dv, uint64_t magnitude, bool negative, bool isSigned,
                      bool overflow = false);

    Source &in_;
    const C *f_;
    va_list *ap_;
    size_t consumed_ = 0;
    int assigned_ = 0;
    bool converted_ = false;
};

template <typename C>
bool Scanner<C>::ParseDirective(Directive<C> &dv)
{
    if (*f_ == C('*')) {
        dv.suppress = true;
        ++f_;
    }
    while (*f_ >= C('0') && *f_ <= C('9')) {
        size_t digit = static_cast<size_t>(*f_ - C('0'));
        dv.width = dv.width > (SIZE_MAX - digit) / 10 ? SIZE_MAX : dv.width * 10 + digit;
        ++f_;
    }
    switch (*f_) {
    case C('h'):
        ++f_;
        dv.length = *f_ == C('h') ? (++f_, Length::kHH) : Length::kH;
        break;
    case C('l'):
        ++f_;
        dv.length = *f_ == C('l') ? (++f_, Length::kLL) : Length::kL;
        break;
    case C('q'):
        ++f_;
        dv.length = Length::kLL;
        break;
    case C('j'):
        ++f_;
        dv.length = Length::kJ;
        break;
    case C('z'):
        ++f_;
        dv.length = Length::kZ;
        break;
    case C('t'):
        ++f_;
        dv.length = Length::kT;
        break;
    case C('L'):
        ++f_;
        dv.length = Length::kBigL;
        break;
    default:
        break;
    }
    dv.conversion = *f_;
    if (dv.conversion == 0) {
        return false;
    }
    ++f_;
    if (dv.conversion != C('[')) {
        return true;
    }
    if (*f_ == C('^')) {
        dv.setNegated = true;
        ++f_;
    }
    dv.setBegin = f_;
    if (*f_ == C(']')) {
        ++f_;  // a ']' right after the bracket belongs to the set
    }
    while (*f_ != 0 && *f_ != C(']')) {
        ++f_;
    }
    if (*f_ == 0) {
        return false;
    }
    dv.setEnd = f_++;
    return true;
}

template <typename C>
bool Scanner<C>::InSet(const Directive<C> &dv, Unit c) const
{
    bool found = false;
    for (const C *p = dv.setBegin; p < dv.setEnd && !found; ++p) {
        Unit lo = UnitOf(*p);
        // a-z is a range unless the '-' is first or last in the set.
        if (p + 2 < dv.setEnd && p[1] == C('-')) {
            Unit hi = UnitOf(p[2]);
            if (lo <= hi) {
                found = c >= lo && c <= hi;
                p += 2;
                continue;
            }
        }
        found = c == lo;
    }
    return found != dv.setNegated;
}

template <typename C>
void Scanner<C>::StoreInteger(const Directive<C> &dv, uint64_t magnitude, bool negative,
                              bool isSigned, bool overflow)
{
    uint64_t bits;
    if (isSigned) {
        // Out-of-range values saturate as strtoll does.
        int64_t v;
        if (negative) {
            v = magnitude > static_cast<uint64_t>(INT64_MAX) + 1
                    ? INT64_MIN
                    : static_cast<int64_t>(0 - magnitude);
        } else {
            v = magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX
                                                             : static_cast<int64_t>(magnitude);
        }
        bits = static_cast<uint64_t>(v);
    } else {
        // As strtoull: an out-of-range magnitude stays the largest value, sign or not.
        bits = (negative && !overflow) ? 0 - magnitude : magnitude;
    }
    if (dv.conversion == C('p')) {
        *va_arg(*ap_, void **) = reinterpret_cast<void *>(static_cast<uintptr_t>(bits));
        return;
    }
    switch (dv.length) {
    case Length::kHH:
        *va_arg(*ap_, unsigned char *) = static_cast<unsigned char>(bits);
        break;
    case Length::kH:
        *va_arg(*ap_, unsigned short *) = static_cast<unsigned short>(bits);
        break;
    case Length::kL:
        *va_arg(*ap_, unsigned long *) = static_cast<unsigned long>(bits);
        break;
    case Length::kLL:
    case Length::kBigL:
        *va_arg(*ap_, unsigned long long *) = static_cast<unsigned long long>(bits);
        break;
    case Length::kJ:
        *va_arg(*ap_, uintmax_t *) = static_cast<uintmax_t>(bits);
        break;
    case Length::kZ:
        *va_arg(*ap_, size_t *) = static_cast<size_t>(bits);
        break;
    case Length::kT:
        *va_arg(*ap_, ptrdiff_t *) = static_cast<ptrdiff_t>(bits);
        break;
    default:
        *va_arg(*ap_, unsigned int *) = static_cast<unsigned int>(bits);
        break;
    }
}

template <typename C>
Outcome Scanner<C>::Integer(const Directive<C> &dv)
{
    int base = 10;
    bool isSigned = false;
    switch (dv.conversion) {
    case C('d'):
        isSigned = true;
        break;
    case C('i'):
        isSigned = true;
        base = 0;
        break;
    case C('o'):
        base = 8;
        break;
    case C('x'):
    case C('X'):
    case C('p'):
        base = 16;
        break;
    default:
        break;
    }
    Field field(*this, dv.width);
    Unit c = field.Peek();
    if (c == kEnd) {
        return Outcome::kInputFailure;
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        field.Take();
        c = field.Peek();
    }
    bool digits = false;
    if ((base == 0 || base == 16) && c == '0') {
        field.Take();
        digits = true;
        c = field.Peek();
        if (c == 'x' || c == 'X') {
            field.Take();
            base = 16;
            c = field.Peek();
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0) {
        base = 10;
    }
    uint64_t magnitude = 0;
    bool overflow = false;
    for (int d; (d = DigitValue(c)) < base; c = field.Peek()) {
        field.Take();
        digits = true;
        if (magnitude > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
            overflow = true;
        } else {
            magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        }
    }
    field.Close();
    if (!digits) {
        return Outcome::kMatchFailure;
    }
    if (overflow) {
        magnitude = UINT64_MAX;
    }
    if (!dv.suppress) {
        StoreInteger(dv, magnitude, negative, isSigned, overflow);
    }
    return Outcome::kDone;
}

template <typename C>
Outcome Scanner<C>::Float(const Directive<C> &dv)
{
    Field field(*this, dv.width);
    std::string text;
    Unit c = field.Peek();
    if (c == kEnd) {
        return Outcome::kInputFailure;
    }
    auto take = [&]() {
        text += static_cast<char>(c);
        field.Take();
        c = field.Peek();
    };
    // Takes the letters of word (any case) while they match; true when all matched.
    auto word = [&](const char *w) {
        for (; *w != 0; ++w) {
            if (c < 0 || tolower(static_cast<int>(c & 0xFF)) != *w || c > 0x7F) {
                return false;
            }
            take();
        }
        return true;
    };
    if (c == '+' || c == '-') {
        take();
    }
    if (c == 'i' || c == 'I') {
        if (!word("inf")) {
            field.Close();
            return Outcome::kMatchFailure;
        }
        if (c == 'i' || c == 'I') {
            (void)word("inity");
        }
    } else if (c == 'n' || c == 'N') {
        if (!word("nan")) {
            field.Close();
            return Outcome::kMatchFailure;
        }
        if (c == '(') {
            take();
            while (c >= 0 && c <= 0x7F && (isalnum(static_cast<int>(c)) || c == '_')) {
                take();
            }
            if (c == ')') {
                take();
            }
        }
    } else {
        bool hex = false;
        int digits = 0;
        if (c == '0') {
            take();
            ++digits;
            if (c == 'x' || c == 'X') {
                take();
                hex = true;
                digits = 0;
            }
        }
        int base = hex ? 16 : 10;
        while (DigitValue(c) < base) {
            take();
            ++digits;
        }
        if (c == '.') {
            take();
            while (DigitValue(c) < base) {
                take();
                ++digits;
            }
        }
        // A number needs a digit: "0x" (or "0x.") with no hex digit after it is no number,
        // though the "0" alone would be one.
        if (digits == 0) {
            field.Close();
            return Outcome::kMatchFailure;
        }
        if ((!hex && (c == 'e' || c == 'E')) || (hex && (c == 'p' || c == 'P'))) {
            take();
            if (c == '+' || c == '-') {
                take();
            }
            while (c >= '0' && c <= '9') {
                take();
            }
        }
    }
    field.Close();
    if (dv.suppress) {
        return Outcome::kDone;
    }
    const char *s = text.c_str();
    switch (dv.length) {
    case Length::kL:
        *va_arg(*ap_, double *) = strtod(s, nullptr);
        break;
    case Length::kBigL:
        *va_arg(*ap_, long double *) = strtold(s, nullptr);
        break;
    default:
        *va_arg(*ap_, float *) = strtof(s, nullptr);
        break;
    }
    return Outcome::kDone;
}

template <typename C>
Outcome Scanner<C>::Text(const Directive<C> &dv)
{
    bool isChar = dv.conversion == C('c');
    bool isSet = dv.conversion == C('[');
    bool wideDest = dv.length == Length::kL;
    void *dest = nullptr;
    size_t capacity = 0;
    if (!dv.suppress) {
        dest = va_arg(*ap_, void *);
        capacity = va_arg(*ap_, unsigned int);
        if (dest == nullptr) {
            return Outcome::kBadArgument;
        }
    }
    Sink<C> sink(dest, capacity, wideDest, !isChar);
    if (!dv.suppress && capacity == 0) {
        return Outcome::kMatchFailure;
    }
    size_t width = dv.width != 0 ? dv.width : (isChar ? 1 : 0);
    Field field(*this, width);
    Unit c = field.Peek();
    if (c == kEnd) {
        return Outcome::kInputFailure;
    }
    size_t taken = 0;
    for (; c >= 0; c = field.Peek()) {
        if (!isChar && (isSet ? !InSet(dv, c) : IsSpace(C(), c))) {
            break;
        }
        if (!sink.Put(c)) {
            // Too long for the destination, or not representable there.
            field.Close();
            sink.Clear();
            return Outcome::kMatchFailure;
        }
        field.Take();
        ++taken;
    }
    field.Close();
    if (isChar && taken < width) {
        sink.Clear();
        return Outcome::kInputFailure;
    }
    if (taken == 0) {
        return Outcome::kMatchFailure;
    }
    if (!sink.Finish()) {
        sink.Clear();
        return Outcome::kMatchFailure;
    }
    return Outcome::kDone;
}

template <typename C>
int Scanner<C>::Run()
{
    while (*f_ != 0) {
        if (IsSpace(C(), UnitOf(*f_))) {
            while (IsSpace(C(), UnitOf(*f_))) {
                ++f_;
            }
            SkipSpace();
            continue;
        }
        if (*f_ != C('%') || f_[1] == C('%')) {
            // An ordinary character, or "%%" which matches a '%' after optional white space.
            bool percent = *f_ == C('%');
            if (percent) {
                SkipSpace();
            }
            Unit want = UnitOf(*f_);
            f_ += percent ? 2 : 1;
            Unit c = Next();
            if (c == kEnd) {
                return converted_ ? assigned_ : EOF;
            }
            if (c != want) {
                Back(c);
                return assigned_;
            }
            continue;
        }
        ++f_;
        Directive<C> dv;
        if (!ParseDirective(dv)) {
            return assigned_;
        }
        Outcome outcome;
        switch (dv.conversion) {
        case C('n'):
            if (!dv.suppress) {
                Directive<C> asInt = dv;
                asInt.conversion = C('d');
                StoreInteger(asInt, consumed_, false, true);
            }
            continue;
        case C('d'):
        case C('i'):
        case C('u'):
        case C('o'):
        case C('x'):
        case C('X'):
        case C('p'):
            SkipSpace();
            outcome = Integer(dv);
            break;
        case C('e'):
        case C('E'):
        case C('f'):
        case C('F'):
        case C('g'):
        case C('G'):
        case C('a'):
        case C('A'):
            SkipSpace();
            outcome = Float(dv);
            break;
        case C('s'):
            SkipSpace();
            outcome = Text(dv);
            break;
        case C('c'):
        case C('['):
            outcome = Text(dv);
            break;
        default:
            return assigned_;
        }
        switch (outcome) {
        case Outcome::kDone:
            converted_ = true;
            if (!dv.suppress) {
                ++assigned_;
            }
            break;
        case Outcome::kInputFailure:
            return converted_ ? assigned_ : EOF;
        case Outcome::kBadArgument:
            return EOF;
        case Outcome::kMatchFailure:
            return assigned_;
        }
    }
    return assigned_;
}

template <typename C>
int Scan(Source &in, const C *format, va_list ap)
{
    if (format == nullptr) {
        return EOF;
    }
    va_list args;
    va_copy(args, ap);
    Scanner<C> scanner(in, format, &args);
    int n = scanner.Run();
    va_end(args);
    return n;
}

}  // namespace

extern "C" int vsscanf_s(const char *buffer, const char *format, va_list ap)
{
    if (buffer == nullptr) {
        return EOF;
    }
    TextSource<char> in(buffer);
    return Scan(in, format, ap);
}

extern "C" int vfscanf_s(FILE *stream, const char *format, va_list ap)
{
    if (stream == nullptr) {
        return EOF;
    }
    ByteStreamSource in(stream);
    return Scan(in, format, ap);
}

extern "C" int vscanf_s(const char *format, va_list ap)
{
    return vfscanf_s(stdin, format, ap);
}

extern "C" int vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list ap)
{
    if (buffer == nullptr) {
        return EOF;
    }
    TextSource<wchar_t> in(buffer);
    return Scan(in, format, ap);
}

extern "C" int vfwscanf_s(FILE *stream, const wchar_t *format, va_list ap)
{
    if (stream == nullptr) {
        return EOF;
    }
    WideStreamSource in(stream);
    return Scan(in, format, ap);
}

extern "C" int vwscanf_s(const wchar_t *format, va_list ap)
{
    return vfwscanf_s(stdin, format, ap);
}
