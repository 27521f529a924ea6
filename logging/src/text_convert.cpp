// Conversions between multibyte and wide text.
//
// A conversion that fails under the current character-type locale is retried under the
// environment's locale. The retry switches the locale of the calling thread only
// (uselocale), never the process-wide one: other threads may be converting or formatting
// under the process locale at the same moment.
#include <locale.h>
#include <stdlib.h>
#include <wchar.h>

#include "logrid_trace.h"

namespace {

constexpr unsigned long kFailed = static_cast<unsigned long>(-1);

// Runs `convert` under the environment's character-type locale on this thread.
template <typename Fn>
size_t UnderEnvironmentLocale(Fn convert)
{
    locale_t env = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (env == static_cast<locale_t>(0)) {
        return static_cast<size_t>(-1);
    }
    locale_t previous = uselocale(env);
    size_t n = convert();
    uselocale(previous);
    freelocale(env);
    return n;
}

template <typename Fn>
void ConvertWithRetry(Fn convert, unsigned long &length)
{
    size_t n = convert();
    if (n == static_cast<size_t>(-1)) {
        n = UnderEnvironmentLocale(convert);
    }
    length = n == static_cast<size_t>(-1) ? kFailed : static_cast<unsigned long>(n);
}

}  // namespace

void MultCharToWideChar(wchar_t *destination, const char *source, unsigned long &length)
{
    if (source == nullptr) {
        return;
    }
    size_t limit = destination == nullptr ? 0 : length;
    ConvertWithRetry([&]() { return mbstowcs(destination, source, limit); }, length);
}

void WideCharToMultiChar(char *destination, const wchar_t *source, unsigned long &length)
{
    if (source == nullptr) {
        return;
    }
    size_t limit = destination == nullptr ? 0 : length;
    ConvertWithRetry([&]() { return wcstombs(destination, source, limit); }, length);
}

void Utf8ToWideChar(wchar_t *, const char *, unsigned long &) {}
