// The installed tree of this build: `cmake --install` into scratch folders, what lands there
// (each public header once), the package files read by pkg-config, the headers compiled as C99
// and C11, a program built against the tree alone through pkg-config with this build's compiler
// and run (through the emulator in a cross build), and the README's quick start, taken from the
// README's text, built and run the same way with its logs free of error lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nuv_test_files.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLibraries = {"nuv_os_adapter", "nuv_commlib",   "nuv_logrid",
                                             "nuv_msg",        "nuv_xml",       "nuv_srtp_life",
                                             "ZEV_Media",      "ZEV_SVC_Audio", "ZEV_SVC_Video"};
// The platform stand-ins: the engines and the tunnel socket library of a desktop host, installed
// with the libraries.
const std::vector<std::string> kPlatform = {"safor", "ZEV-Audio", "ZEV-Video", "nuv_socket"};
// The run path of every installed library: its own folder, and the folder where Debian puts
// Android's log library.
const std::string kRunPath = std::string("$ORIGIN:") + NUV_ANDROID_LOG_DIR;

// Runs a shell command; fails the test with its output when it does not succeed.
std::string RunOk(const std::string &command)
{
    int status = -1;
    std::string out = nuvtest::RunCommand(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

void Install(const std::string &prefix, const std::string &component = "")
{
    RunOk(std::string(NUV_CMAKE) + " --install '" + NUV_BINARY_DIR + "' --prefix '" + prefix + "'" +
          (component.empty() ? "" : " --component " + component));
}

// pkg-config's answer on one line, without its line end.
std::string PkgConfig(const std::string &prefix, const std::string &args)
{
    std::string out = RunOk("PKG_CONFIG_LIBDIR='" + prefix +
                            "/lib/pkgconfig' PKG_CONFIG_PATH= pkg-config " + args);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

std::set<std::string> Words(const std::string &text)
{
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;) {
        words.insert(w);
    }
    return words;
}

// SONAME and RUNPATH of a library, from its dynamic section.
std::string DynamicEntry(const std::string &library, const std::string &tag)
{
    std::string out = RunOk("readelf -d '" + library + "'");
    std::string key = "(" + tag + ")";
    size_t at = out.find(key);
    if (at == std::string::npos) {
        return "";
    }
    size_t open = out.find('[', at);
    size_t close = out.find(']', open);
    return out.substr(open + 1, close - open - 1);
}

// Every -I folder a package file names, and every package its Requires line names (once).
void ExpectPackageFilesHold(const std::string &prefix)
{
    for (const auto &entry : fs::directory_iterator(prefix + "/lib/pkgconfig")) {
        const std::string name = entry.path().stem().string();
        for (const std::string &word : Words(PkgConfig(prefix, "--cflags " + name))) {
            if (word.rfind("-I", 0) == 0) {
                EXPECT_TRUE(fs::is_directory(word.substr(2))) << name << ": " << word;
            }
        }
        const std::string requires = PkgConfig(prefix, "--print-requires " + name);
        std::istringstream lines(requires);
        std::set<std::string> seen;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(seen.insert(line).second) << name << " requires " << line << " twice";
        }
    }
}

TEST(Install, TreeHoldsTheLibrariesTheStandInsTheirHeadersAndPackageFiles)
{
    nuvtest::ScratchDir dir;
    const std::string prefix = dir.Path();
    Install(prefix);
    for (const std::string &name : kLibraries) {
        const std::string library = prefix + "/lib/lib" + name + ".so";
        ASSERT_TRUE(fs::is_regular_file(library)) << library;
        EXPECT_EQ(DynamicEntry(library, "SONAME"), "lib" + name + ".so");
        // The libraries find each other beside themselves, never in the build folder.
        EXPECT_EQ(DynamicEntry(library, "RUNPATH"), kRunPath) << name;
        EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/pkgconfig/" + name + ".pc")) << name;
        EXPECT_FALSE(fs::is_empty(prefix + "/include/" + name)) << name;
    }
    for (const std::string &name : kPlatform) {
        const std::string library = prefix + "/lib/lib" + name + ".so";
        ASSERT_TRUE(fs::is_regular_file(library)) << library;
        EXPECT_EQ(DynamicEntry(library, "SONAME"), "lib" + name + ".so");
        EXPECT_EQ(DynamicEntry(library, "RUNPATH"), kRunPath) << name;
        EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/pkgconfig/" + name + ".pc")) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/nuv_os_adapter/nuv_os_adapter.h"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/nuv_socket/nuv_socket.h"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/ZEV_SVC_Audio/mma_records.h"));
    // Each header once, in the folder of the library that owns it; the bus's internals stay out.
    std::map<std::string, fs::path> folderOf;
    for (const auto &entry : fs::recursive_directory_iterator(prefix + "/include")) {
        if (entry.path().extension() == ".h") {
            const auto placed =
                folderOf.emplace(entry.path().filename().string(), entry.path().parent_path());
            EXPECT_TRUE(placed.second) << entry.path().filename() << " in " << placed.first->second
                                       << " and " << entry.path().parent_path();
        }
    }
    EXPECT_EQ(folderOf.count("msg_internal.h"), 0u);
    // Nor the transport headers whose functions each media library keeps to itself: a host that
    // called them would not link.
    for (const char *internal : {"rtc_media_socket.h", "media_sock.h", "media_log.h"}) {
        EXPECT_EQ(folderOf.count(internal), 0u) << internal;
    }
    EXPECT_EQ(folderOf["zev_video.h"].filename(), "ZEV-Video");
    // Android's log library is Debian's: the tree has no copy of its own.
    EXPECT_FALSE(fs::exists(prefix + "/lib/liblog.so"));
    ExpectPackageFilesHold(prefix);

    // The package files name the tree wherever it lies, and the OS adapter's carries the
    // definitions its interface depends on.
    const std::string root = prefix + "/lib/pkgconfig/../..";
    std::set<std::string> expected = {"-I" + root + "/include/nuv_os_adapter", "-L" + root + "/lib",
                                      "-lnuv_os_adapter"};
    if (sizeof(void *) == 4) {
        expected.insert("-D_FILE_OFFSET_BITS=64");
    }
    EXPECT_EQ(Words(PkgConfig(prefix, "--cflags --libs nuv_os_adapter")), expected);
    // libZEV_Media takes the services' headers but binds the services at run time.
    std::set<std::string> media = Words(PkgConfig(prefix, "--cflags --libs ZEV_Media"));
    for (const char *word :
         {"/include/ZEV_SVC_Audio", "/include/ZEV_SVC_Video", "/include/ZEV_Media",
          "/include/nuv_logrid", "/include/ZEV-Audio", "/include/ZEV-Video"}) {
        EXPECT_EQ(media.count("-I" + root + word), 1u) << word;
    }
    for (const char *word : {"-lZEV_Media", "-lnuv_logrid", "-lnuv_os_adapter"}) {
        EXPECT_EQ(media.count(word), 1u) << word;
    }
    EXPECT_EQ(media.count("-lZEV_SVC_Audio") + media.count("-lZEV_SVC_Video"), 0u);

    // The stand-ins are a component of their own, which a device build leaves out.
    nuvtest::ScratchDir alone;
    Install(alone.Path(), "platform");
    for (const std::string &name : kPlatform) {
        EXPECT_TRUE(fs::is_regular_file(alone / ("lib/lib" + name + ".so"))) << name;
    }
    for (const std::string &name : kLibraries) {
        EXPECT_FALSE(fs::exists(alone / ("lib/lib" + name + ".so"))) << name;
    }
}

// Every library that an installed library names (linked, or loaded by file name as the media
// libraries load the tunnel socket library and the services) lies in the tree, but for the
// chip-encryption library, which a device may lack (a test picks its stand-in by folder).
TEST(Install, EveryLibraryTheTreeNamesIsInIt)
{
    nuvtest::ScratchDir dir;
    const std::string prefix = dir.Path();
    Install(prefix);
    std::set<std::string> named;
    for (const auto &entry : fs::directory_iterator(prefix + "/lib")) {
        if (entry.path().extension() != ".so") {
            continue;
        }
        // Our libraries' names carry no version; the system's (libc.so.6) do.
        std::istringstream words(RunOk("strings -n 6 '" + entry.path().string() +
                                       "' | grep -xE 'lib[A-Za-z0-9_+-]+[.]so' || true"));
        for (std::string w; std::getline(words, w);) {
            named.insert(w);
        }
    }
    EXPECT_EQ(named.count("libnuv_socket.so"), 1u) << "the tunnel library is loaded by name";
    for (const std::string &name : named) {
        if (name != "libpelk_ca_mortl.so") {
            EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/" + name)) << name;
        }
    }
}

// The tree is moved, and a program that includes every installed header of the libraries is
// built against it through pkg-config alone and run.
TEST(Install, ProgramBuiltThroughPkgConfigAgainstAMovedTreeRuns)
{
    nuvtest::ScratchDir dir;
    const std::string staged = dir / "staged";
    Install(staged);
    const std::string prefix = dir / "tree";
    fs::rename(staged, prefix);

    std::string headers;
    for (const std::string &name : kLibraries) {
        for (const auto &entry : fs::recursive_directory_iterator(prefix + "/include/" + name)) {
            if (entry.path().extension() == ".h") {
                headers += "#include \"" + entry.path().string() + "\"\n";
            }
        }
    }
    const std::string allHeaders = dir / "all_headers.cpp";
    nuvtest::WriteFile(allHeaders, headers);

    std::string packages;
    for (const std::string &name : kLibraries) {
        packages += " " + name;
    }
    const std::string flags = PkgConfig(prefix, "--cflags --libs" + packages);
    const std::string program = dir / "consumer";
    RunOk(std::string(NUV_CXX) + " -std=c++17 -Wall -Wextra -Werror " + NUV_CXX_FLAGS + " " +
          NUV_CONSUMER_SOURCE + " '" + allHeaders + "' -o '" + program + "' " + flags +
          " -Wl,-rpath,'" + prefix + "/lib'");
    EXPECT_EQ(RunOk(nuvtest::OwnProgramCommand(program) + " '" + prefix + "/include'"),
              "the installed libraries answer\n");
}

// The include flags of every installed package, as pkg-config gives them.
std::string AllPackagesCflags(const std::string &prefix)
{
    std::string packages;
    for (const std::string &name : kLibraries) {
        packages += " " + name;
    }
    for (const std::string &name : kPlatform) {
        packages += " " + name;
    }
    return PkgConfig(prefix, "--cflags" + packages);
}

// A C host includes the installed headers with the standard's modes alone, no feature macro of
// its own: every header of a library's include folder compiles as C99, GNU99 and C11 with
// -pedantic, warnings as errors; the C++ headers lie apart in the folder's c++/ and each says
// so at its top ("... is a C++ header"). The headers of the media API and of the quick start
// are C. (One unit holds all C headers: a unit per header cost a compiler run each, about 15 s
// per mode under load.)
TEST(Install, EveryHeaderOfTheCFoldersCompilesAsC)
{
    nuvtest::ScratchDir dir;
    const std::string prefix = dir / "tree";
    Install(prefix);
    std::set<std::string> cHeaders;
    for (const auto &entry : fs::recursive_directory_iterator(prefix + "/include")) {
        if (entry.path().extension() != ".h") {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const bool marked = nuvtest::ReadFile(entry.path().string()).find(" is a C++ header\"") !=
                            std::string::npos;
        const bool inCxxFolder = entry.path().parent_path().filename() == "c++";
        EXPECT_EQ(marked, inCxxFolder) << entry.path();
        if (!inCxxFolder) {
            cHeaders.insert(name);
        }
    }
    for (const char *name : {"nuv_media_api.h", "media_service_types.h", "osak_msg.h",
                             "nuv_os_adapter.h", "mma_api.h", "mmv_api.h", "nuv_logrid.h"}) {
        EXPECT_EQ(cHeaders.count(name), 1u) << name << " is not among the C headers";
    }
    std::string unit;
    for (const std::string &header : cHeaders) {
        unit += "#include \"" + header + "\"\n";
    }
    unit += "int nuv_header_unit;\n";
    const std::string source = dir / "c_headers.c";
    nuvtest::WriteFile(source, unit);
    const std::string cflags = AllPackagesCflags(prefix);
    for (const char *mode : {"-std=c99", "-std=gnu99", "-std=c11"}) {
        SCOPED_TRACE(mode);
        RunOk(std::string(NUV_CC) + " " + mode + " -pedantic -Wall -Wextra -Werror -fsyntax-only " +
              cflags + " '" + source + "'");
    }
}

// The C code block of the README's "Quick start" section, as it stands.
std::string QuickStartFromTheReadme()
{
    const std::string readme = nuvtest::ReadFile(std::string(NUV_SOURCE_DIR) + "/README.md");
    const size_t section = readme.find("\n## Quick start\n");
    const size_t open = readme.find("\n```c\n", section);
    const size_t close = readme.find("\n```\n", open + 1);
    if (section == std::string::npos || open == std::string::npos || close == std::string::npos) {
        return "";
    }
    return readme.substr(open + 6, close - open - 5);
}

// The error lines of the layer's log files in a folder ("[time][P:pid/T:tid][Err]...", each
// line ended by CR LF), each after its file's name.
std::vector<std::string> ErrorLines(const std::string &folder)
{
    static const std::regex kError(R"(^\[[^\]]*\]\[P:\d+/T:\d+\]\[Err\])");
    std::vector<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::istringstream lines(nuvtest::ReadFile(entry.path().string()));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (std::regex_search(line, kError)) {
                found.push_back(entry.path().filename().string() + ": " + line);
            }
        }
    }
    return found;
}

// The quick start, built with the README's pkg-config command (this build's C compiler, and a
// wrapper of MEDIA_Init and MEDIA_Uninit that reports their results and the process's threads
// and has the layer log into a folder), runs its call: the start and the stop answer 0, every
// thread started meanwhile has ended, the program exits 0, and the call's logs, written at
// every level, hold no error line.
TEST(Install, TheReadmesQuickStartBuildsAndRunsItsCall)
{
    const std::string code = QuickStartFromTheReadme();
    ASSERT_NE(code.find("MEDIA_Init"), std::string::npos) << "no quick start in README.md";
    nuvtest::ScratchDir dir;
    const std::string prefix = dir / "tree";
    Install(prefix);
    const std::string source = dir / "quick_start.c";
    nuvtest::WriteFile(source, code);
    const std::string program = dir / "quick_start";
    // As the README gives it, the text is C99 as well.
    RunOk("export PKG_CONFIG_LIBDIR='" + prefix + "/lib/pkgconfig' PKG_CONFIG_PATH= && " + NUV_CC +
          " -std=c99 -pedantic -Wall -Wextra -Werror -fsyntax-only '" + source +
          "' $(pkg-config --cflags ZEV_Media nuv_msg)");
    RunOk("export PKG_CONFIG_LIBDIR='" + prefix + "/lib/pkgconfig' PKG_CONFIG_PATH= && " + NUV_CC +
          " -Wall -Wextra -Werror " + NUV_CC_FLAGS + " '" + source + "' " + NUV_QUICK_START_CHECK +
          " -o '" + program +
          "' $(pkg-config --cflags --libs ZEV_Media nuv_msg) -Wl,-rpath,$(pkg-config "
          "--variable=libdir ZEV_Media) -Wl,--wrap=MEDIA_Init,--wrap=MEDIA_Uninit -lpthread");
    const std::string logs = dir / "logs";
    fs::create_directory(logs);
    const std::string out =
        RunOk("NUV_QUICK_START_LOGS='" + logs + "' " + nuvtest::OwnProgramCommand(program));
    EXPECT_NE(out.find("MEDIA_SetMediaLog 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("MEDIA_Init 0\n"), std::string::npos) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m,
                                  std::regex("MEDIA_Uninit (-?\\d+), threads before MEDIA_Init "
                                             "(-?\\d+), after MEDIA_Uninit (-?\\d+)")))
        << out;
    EXPECT_EQ(m[1], "0") << out;
    EXPECT_NE(m[2], "-1") << out;
    EXPECT_EQ(m[2], m[3]) << out;
    EXPECT_TRUE(fs::is_regular_file(logs + "/ZEV_Media.log"));
    const std::vector<std::string> errors = ErrorLines(logs);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

}  // namespace
