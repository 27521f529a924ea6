// The common library's parsers of outside input: the first byte chooses the address parsers,
// the base64 decoder or the INI reader (with lookups, an edit, the checker and a save); the
// rest is the input.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "nuv_commlib.h"
#include "nuv_os_adapter.h"

namespace {

void Addresses(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();  // the parsers take zero-terminated texts
    uint32_t a4 = 0;
    uint16_t port = 0;
    uint8_t a6[16];
    OSAK_Parse_IPV4(&text[0], &a4, &port);
    OSAK_Parse_IPV6(&text[0], a6, &port);
}

void Base64(const uint8_t *data, size_t size)
{
    std::string copy(reinterpret_cast<const char *>(data), size);
    uint8_t *out = nullptr;
    int32_t n =
        WQX_BASE64Decode(reinterpret_cast<uint8_t *>(&copy[0]), static_cast<int32_t>(size), &out);
    if (out != nullptr) {
        uint8_t *again = nullptr;
        WQX_BASE64Encode(out, n, &again);
        WQX_BASE64Free(&again);
        WQX_BASE64Free(&out);
    }
}

char g_folder[] = "/tmp/fuzz_commlib_XXXXXX";

// The run's scratch folder goes at exit with what the inputs left in it.
void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

const std::string &Folder()
{
    static std::string dir = [] {
        if (mkdtemp(g_folder) == nullptr) {
            return std::string("/tmp");
        }
        atexit(RemoveFolder);
        return std::string(g_folder);
    }();
    return dir;
}

void Ini(const uint8_t *data, size_t size)
{
    std::string in = Folder() + "/in.ini";
    FILE *f = fopen(in.c_str(), "wb");
    if (f == nullptr) {
        return;
    }
    fwrite(data, 1, size, f);
    fclose(f);
    OsakIniFileStruct ini;
    if (OSAK_IniGetFileContent(in.c_str(), &ini) != 0) {
        return;
    }
    uint32_t count = 0;
    char **list = nullptr;
    if (OSAK_IniGetSectionList(&ini, &count, &list) == 0) {
        char **keys = nullptr;
        uint32_t nkeys = 0;
        if (OSAK_IniGetKeyList(&ini, list[0], &nkeys, &keys) == 0) {
            char *value = nullptr;
            if (OSAK_IniGetKeyValue(&ini, list[0], keys[0], &value) == 0) {
                OSAK_MemFreeD(value, __LINE__, __FILE__);
            }
            OSAK_IniSetKeyValue(&ini, list[0], keys[0], "v");
            OSAK_IniFreeList(keys);
        }
        OSAK_IniDelSection(&ini, list[count - 1]);
        OSAK_IniFreeList(list);
    }
    OSAK_IniSetKeyValue(&ini, "fuzz", "k", "v");
    uint32_t line = 0;
    OSAK_IniCheckFile(&ini, &line);
    std::string out = Folder() + "/out.ini";
    OSAK_IniSaveFileContent(out.c_str(), &ini);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    switch (data[0] % 3) {
    case 0:
        Addresses(data + 1, size - 1);
        break;
    case 1:
        Base64(data + 1, size - 1);
        break;
    default:
        Ini(data + 1, size - 1);
        break;
    }
    return 0;
}
