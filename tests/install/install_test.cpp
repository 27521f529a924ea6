// The installed tree of this build: `cmake --install` into scratch folders, what lands there,
// the package files read by pkg-config, and a program built against the tree alone through
// pkg-config with this build's compiler and run (through the emulator in a cross build).
#include <gtest/gtest.h>

#include <filesystem>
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
// The platform stand-ins (liblog.so is the Android log library).
const std::vector<std::string> kPlatform = {"safor", "log", "ZEV-Audio", "ZEV-Video"};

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

TEST(Install, TreeHoldsTheLibrariesTheirHeadersAndPackageFilesButNoPlatform)
{
    nuvtest::ScratchDir dir;
    const std::string prefix = dir.Path();
    Install(prefix);
    for (const std::string &name : kLibraries) {
        const std::string library = prefix + "/lib/lib" + name + ".so";
        ASSERT_TRUE(fs::is_regular_file(library)) << library;
        EXPECT_EQ(DynamicEntry(library, "SONAME"), "lib" + name + ".so");
        // The libraries find each other beside themselves, never in the build folder.
        EXPECT_EQ(DynamicEntry(library, "RUNPATH"), "$ORIGIN") << name;
        EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/pkgconfig/" + name + ".pc")) << name;
        EXPECT_FALSE(fs::is_empty(prefix + "/include/" + name)) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/nuv_os_adapter/nuv_os_adapter.h"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/include/ZEV_SVC_Audio/mma_records.h"));
    for (const std::string &name : kPlatform) {
        EXPECT_FALSE(fs::exists(prefix + "/lib/lib" + name + ".so")) << name;
    }
    EXPECT_FALSE(fs::exists(prefix + "/include/safor"));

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
    for (const char *word : {"/include/ZEV_SVC_Audio", "/include/ZEV_SVC_Video",
                             "/include/ZEV_Media", "/include/nuv_logrid"}) {
        EXPECT_EQ(media.count("-I" + root + word), 1u) << word;
    }
    for (const char *word : {"-lZEV_Media", "-lnuv_logrid", "-lnuv_os_adapter"}) {
        EXPECT_EQ(media.count(word), 1u) << word;
    }
    EXPECT_EQ(media.count("-lZEV_SVC_Audio") + media.count("-lZEV_SVC_Video"), 0u);
}

// The platform component adds the stand-ins. The tree is then moved, and a program that
// includes every installed header of the libraries is built against it through
// pkg-config alone and run.
TEST(Install, ProgramBuiltThroughPkgConfigAgainstAMovedTreeRuns)
{
    nuvtest::ScratchDir dir;
    const std::string staged = dir / "staged";
    Install(staged);
    Install(staged, "platform");
    for (const std::string &name : kPlatform) {
        const std::string library = staged + "/lib/lib" + name + ".so";
        ASSERT_TRUE(fs::is_regular_file(library)) << library;
        EXPECT_EQ(DynamicEntry(library, "SONAME"), "lib" + name + ".so");
    }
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

}  // namespace
