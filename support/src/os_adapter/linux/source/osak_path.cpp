// Recursive directory creation and canonical absolute paths.
#include "osak_file.h"

#include "nuv_safe.h"
#include "osak_mem.h"
#include "osak_text_arg.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

const char kFile[] = "osak_path.cpp";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsDirectory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Size of the scratch buffer for a resolved path: the longest path and its terminator.
constexpr size_t kScratch = PATH_MAX + 1;

// Resolves a path whose last component does not exist yet: its folder canonically, then the
// last component as given. Returns false when the folder cannot be resolved.
bool ResolveNew(const char *path, char *out)
{
    size_t len = strlen(path);
    size_t cut = len;
    while (cut > 0 && path[cut - 1] != '/') {
        --cut;
    }
    const char *leaf = path + cut;
    if (leaf[0] == '\0' || strcmp(leaf, ".") == 0 || strcmp(leaf, "..") == 0) {
        return false;
    }
    char *folder =
        static_cast<char *>(OSAK_MemMallocD(static_cast<uint32_t>(cut + 2), __LINE__, kFile));
    if (folder == nullptr) {
        return false;
    }
    if (cut == 0) {
        folder[0] = '.';
        folder[1] = '\0';
    } else {
        memcpy(folder, path, cut);
        folder[cut] = '\0';
    }
    bool ok = realpath(folder, out) != nullptr;
    OSAK_MemFreeD(folder, __LINE__, kFile);
    if (!ok) {
        return false;
    }
    size_t used = strlen(out);
    bool needSlash = used == 0 || out[used - 1] != '/';
    if (used + (needSlash ? 1 : 0) + strlen(leaf) >= kScratch) {
        return false;
    }
    if (needSlash) {
        out[used++] = '/';
    }
    memcpy(out + used, leaf, strlen(leaf) + 1);
    return true;
}

}  // namespace

extern "C" int OSAK_MkDir_P(const char *pcPath, mode_t uiMode)
{
    if (osak::IsNullOrEmpty(pcPath)) {
        return -1;
    }
    if (strcmp(pcPath, ".") == 0 || strcmp(pcPath, "..") == 0) {
        return 0;
    }
    size_t len = strlen(pcPath);
    char *prefix =
        static_cast<char *>(OSAK_MemMallocD(static_cast<uint32_t>(len + 2), __LINE__, kFile));
    if (prefix == nullptr) {
        return -1;
    }
    // Walk the components; each prefix is created in turn, and one that already exists (or
    // cannot be made) does not stop the walk: the check at the end decides.
    size_t used = 0;
    if (IsSeparator(pcPath[0])) {
        prefix[used++] = '/';
    }
    size_t i = 0;
    while (i < len) {
        while (i < len && IsSeparator(pcPath[i])) {
            ++i;
        }
        if (i == len) {
            break;
        }
        while (i < len && !IsSeparator(pcPath[i])) {
            prefix[used++] = pcPath[i++];
        }
        prefix[used] = '\0';
        (void)mkdir(prefix, uiMode);
        prefix[used++] = '/';
    }
    prefix[used] = '\0';
    int result = IsDirectory(prefix) ? 0 : -1;
    OSAK_MemFreeD(prefix, __LINE__, kFile);
    return result;
}

extern "C" int OSAK_RelPath(const char *pcPath, char *pcBuf, uint32_t uiSize)
{
    if (osak::IsNullOrEmpty(pcPath) || pcBuf == nullptr) {
        return 1;
    }
    char *scratch = static_cast<char *>(OSAK_MemMallocD(kScratch, __LINE__, kFile));
    if (scratch == nullptr) {
        return 1;
    }
    int result = 1;
    bool resolved = realpath(pcPath, scratch) != nullptr;
    if (!resolved && errno == ENOENT) {
        resolved = ResolveNew(pcPath, scratch);
    }
    if (resolved) {
        size_t len = strlen(scratch);
        if (uiSize > len && nuv_strncpy_s(pcBuf, uiSize, scratch, len) == 0) {
            result = 0;
        }
    }
    OSAK_MemFreeD(scratch, __LINE__, kFile);
    return result;
}
