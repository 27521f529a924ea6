// libZEV_Media's dynamic symbol table is what hosts link against. Each file in exports/ lists
// names (one a line, '#' starts a comment) that must be exported exactly so, unmangled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "nuv_test_files.h"

namespace {

TEST(MediaExports, EveryListedNameIsExportedUnmangled)
{
    std::string lib = std::string(NUV_BINARY_DIR) + "/lib/libZEV_Media.so";
    int status = -1;
    std::set<std::string> exported = nuvtest::DynamicSymbols(lib, &status);
    ASSERT_EQ(status, 0) << lib;

    int listed = 0;
    std::string folder = std::string(NUV_SOURCE_DIR) + "/tests/media/exports";
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        std::ifstream list(entry.path());
        std::string name;
        while (std::getline(list, name)) {
            if (name.empty() || name[0] == '#') {
                continue;
            }
            ++listed;
            EXPECT_EQ(exported.count(name), 1u)
                << name << " (" << entry.path().filename().string() << ") is not exported";
        }
    }
    EXPECT_GT(listed, 0) << "no names listed in " << folder;
}

}  // namespace
