// A program of a user of the installed libraries, built through pkg-config against the
// installed tree alone. It calls into each library that exports functions and says which
// call disagreed. Argument: a folder holding a folder named "nuv_os_adapter".
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "media_calc.h"
#include "nuv_commlib.h"
#include "nuv_logrid.h"
#include "nuv_os_adapter.h"
#include "wqx_xml.h"

namespace {

int Fail(const char *what)
{
    fprintf(stderr, "%s disagrees\n", what);
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        return Fail("the argument count");
    }
    // The OS adapter hands out struct dirent: the program must see the library's layout (on
    // 32-bit targets the 64-bit offsets come with the package's compiler flags).
    DIR *dir = OSAK_OpenDir(argv[1]);
    if (dir == nullptr) {
        return Fail("OSAK_OpenDir");
    }
    bool found = false;
    for (struct dirent *e; (e = OSAK_ReadDir(dir)) != nullptr;) {
        found = found || strcmp(e->d_name, "nuv_os_adapter") == 0;
    }
    OSAK_CloseDir(dir);
    if (!found) {
        return Fail("OSAK_ReadDir");
    }
    uint32_t crc = 0;
    const char digits[] = "123456789";
    if (OSAK_CRC_Accumulate_32(0xFFFFFFFFu, reinterpret_cast<const uint8_t *>(digits), 9, &crc) !=
            0 ||
        ~crc != 0xCBF43926u) {
        return Fail("OSAK_CRC_Accumulate_32");
    }
    NODEPTR root = nullptr;
    if (WQX_XML_ParseEx("<a b=\"1\"><c/></a>", &root) != 0 || root == nullptr) {
        return Fail("WQX_XML_ParseEx");
    }
    WQX_XML_FreeNode(root);
    if (MEDIA_Divider(7, 2) != 4) {
        return Fail("MEDIA_Divider");
    }
    if (GetProcessID() != static_cast<unsigned long>(getpid())) {
        return Fail("GetProcessID");
    }
    puts("the installed libraries answer");
    return 0;
}
