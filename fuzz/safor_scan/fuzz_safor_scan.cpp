// Scanning text from outside (configuration values, peers' texts) with the fixed formats
// callers use: no field may be written past its destination, whatever the text.
#include <safor.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr unsigned kSmall = 4;

void ScanNarrow(const char *text)
{
    int i = 0;
    unsigned u = 0;
    long long ll = 0;
    double d = 0;
    float f = 0;
    void *p = nullptr;
    int n = 0;
    char *s1 = static_cast<char *>(malloc(kSmall));
    char *s2 = static_cast<char *>(malloc(kSmall));
    wchar_t *w = static_cast<wchar_t *>(malloc(kSmall * sizeof(wchar_t)));
    if (s1 != nullptr && s2 != nullptr && w != nullptr) {
        (void)sscanf_s(text, "%d %s %x", &i, s1, kSmall, &u);
        (void)sscanf_s(text, "%[^=]=%3c", s1, kSmall, s2, kSmall);
        (void)sscanf_s(text, "%i%n%lld%lf%f%p", &i, &n, &ll, &d, &f, &p);
        (void)sscanf_s(text, " %*[a-z0-9-]%ls%c", w, kSmall, s2, kSmall);
        (void)sscanf_s(text, "%4s%%%[]a-]", s1, kSmall, s2, kSmall);
    }
    free(s1);
    free(s2);
    free(w);
}

void ScanWide(const wchar_t *text)
{
    int i = 0;
    double d = 0;
    char *s = static_cast<char *>(malloc(kSmall));
    wchar_t *w = static_cast<wchar_t *>(malloc(kSmall * sizeof(wchar_t)));
    if (s != nullptr && w != nullptr) {
        (void)swscanf_s(text, L"%d %ls %lf", &i, w, kSmall, &d);
        (void)swscanf_s(text, L"%s%l[^,]", s, kSmall, w, kSmall);
    }
    free(s);
    free(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = static_cast<char *>(malloc(size + 1));
    if (text == nullptr) {
        return 0;
    }
    memcpy(text, data, size);
    text[size] = '\0';
    ScanNarrow(text);
    free(text);

    size_t count = size / sizeof(wchar_t);
    wchar_t *wide = static_cast<wchar_t *>(malloc((count + 1) * sizeof(wchar_t)));
    if (wide != nullptr) {
        memcpy(wide, data, count * sizeof(wchar_t));
        wide[count] = 0;
        ScanWide(wide);
        free(wide);
    }
    return 0;
}
