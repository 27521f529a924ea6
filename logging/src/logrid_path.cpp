// Where a log file lives: splitting the path text, resolving relative directories and
// creating missing ones. Every text fits 259 characters; one that does not is an error, and
// the log then goes to the fallback location "<cwd>/Log/MyLog.log".
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "logrid_impl.h"
#include "logrid_trace.h"
#include "nuv_os_adapter.h"

namespace logrid {
namespace {

constexpr int kDirMode = 0755;

bool Copy(char *out, const char *text)
{
    return nuv_strcpy_s(out, kPathMax, text) == 0;
}

bool Append(char *out, const char *text)
{
    return nuv_strcat_s(out, kPathMax, text) == 0;
}

bool EndsWithSlash(const char *text)
{
    size_t len = strlen(text);
    return len > 0 && text[len - 1] == '/';
}

}  // namespace

void LogridImpl::FixupPath(char *text)
{
    for (; *text != '\0'; ++text) {
        if (*text == '\\') {
            *text = '/';
        }
    }
}

bool LogridImpl::DirectoryExist(const char *path, bool &notFound)
{
    if (OSAK_Access(path, F_OK) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        notFound = true;
    }
    return false;
}

bool LogridImpl::CreateLogDirectory(const char *path)
{
    return OSAK_MkDir(path, kDirMode) == 0;
}

void LogridImpl::SetDefaultLogPosition(const char *base, char *dir, char *name)
{
    dir[0] = '\0';
    if (Copy(dir, base) && Append(dir, "/Log/")) {
        CreateLogDirectory(dir);
    }
    Copy(name, "MyLog.log");
}

bool LogridImpl::CreateFolder(const char *dir)
{
    if (dir == nullptr || strlen(dir) >= static_cast<size_t>(kPathMax)) {
        return false;
    }
    char copy[kPathMax];
    if (!Copy(copy, dir)) {
        return false;
    }
    FixupPath(copy);
    bool notFound = false;
    if (DirectoryExist(copy, notFound)) {
        return true;
    }
    if (!EndsWithSlash(copy) && !Append(copy, "/")) {
        return false;
    }
    // Walk the prefixes "/a/", "/a/b/", ...: create each one that is missing. Components
    // that exist but cannot be examined (no search permission) are passed over.
    for (char *p = copy + 1; *p != '\0'; ++p) {
        if (*p != '/') {
            continue;
        }
        *p = '\0';
        bool missing = false;
        if (!DirectoryExist(copy, missing)) {
            notFound = notFound || missing;
            if (notFound && !CreateLogDirectory(copy)) {
                return false;
            }
        }
        *p = '/';
    }
    // A component in the way that is not a directory (a plain file) creates nothing and
    // fails nothing above: only a directory that is really there counts as made.
    bool ignored = false;
    return DirectoryExist(copy, ignored);
}

void LogridImpl::ParseFileName(const char *path, char *dir, char *name)
{
    char copy[kPathMax];
    if (path == nullptr || !Copy(copy, path)) {
        return;
    }
    if (strchr(copy, '\\') != nullptr) {
        FixupPath(copy);
    } else if (strchr(copy, '/') == nullptr && dir != nullptr) {
        char exeDir[kPathMax];
        GetCurrentDir(exeDir, kPathMax);
        if (Copy(dir, exeDir) && Append(dir, "/") && name != nullptr) {
            Copy(name, copy);
        }
        return;
    }
    char *slash = strrchr(copy, '/');
    if (slash == nullptr) {
        if (name != nullptr) {
            Copy(name, copy);
        }
        return;
    }
    *slash = '\0';
    if (name != nullptr) {
        Copy(name, slash + 1);
    }
    if (dir != nullptr) {
        Copy(dir, copy);
    }
}

// Resolves `rel` against `base` ("." skipped, ".." climbs). Climbing above the top gives
// the fallback directory base + "/Log/". False when the result does not fit.
bool LogridImpl::Rel2Abs(const char *rel, const char *base, char *out)
{
    char built[kPathMax];
    if (!Copy(built, base)) {
        return false;
    }
    if (rel[0] == '/') {
        return Copy(out, built) && Append(out, "/");
    }
    char components[kPathMax];
    if (!Copy(components, rel)) {
        return false;
    }
    char *context = nullptr;
    for (char *name = strtok_r(components, "/", &context); name != nullptr;
         name = strtok_r(nullptr, "/", &context)) {
        if (strcmp(name, ".") == 0) {
            continue;
        }
        if (strcmp(name, "..") == 0) {
            size_t len = strlen(built);
            if (len == 2 || len == 0) {
                return Copy(out, base) && Append(out, "/Log/");
            }
            char *last = strrchr(built, '/');
            if (last == nullptr) {
                built[0] = '\0';
            } else {
                *last = '\0';
            }
            continue;
        }
        if (!Append(built, "/") || !Append(built, name)) {
            return false;
        }
    }
    return Copy(out, built) && Append(out, "/");
}

void LogridImpl::ParseModuleName(const char *path, char *dir, char *name)
{
    if (path == nullptr || dir == nullptr || name == nullptr) {
        return;
    }
    char cwd[kPathMax];
    if (OSAK_GetCwd(cwd, kPathMax) == nullptr) {
        cwd[0] = '\0';
    }
    dir[0] = '\0';
    name[0] = '\0';
    bool ok = true;
    if (path[0] == '/') {
        char copy[kPathMax];
        ok = Copy(copy, path);
        if (ok) {
            FixupPath(copy);
            char *slash = strrchr(copy, '/');
            *slash = '\0';
            ok = Copy(name, slash + 1) && Copy(dir, copy);
        }
    } else if (strchr(path, '/') == nullptr && strchr(path, '\\') == nullptr) {
        // A bare file name goes into the current working directory.
        ok = Copy(name, path) && Copy(dir, cwd) && Append(dir, "/");
    } else {
        char relDir[kPathMax] = "";
        ParseFileName(path, relDir, name);
        ok = strlen(path) < static_cast<size_t>(kPathMax) && Rel2Abs(relDir, cwd, dir);
    }
    if (!ok || !CreateFolder(dir)) {
        SetDefaultLogPosition(cwd, dir, name);
    }
    if (!EndsWithSlash(dir) && !Append(dir, "/")) {
        SetDefaultLogPosition(cwd, dir, name);
    }
}

}  // namespace logrid
