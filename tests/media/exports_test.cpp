// libZEV_Media's dynamic symbol table is what hosts link against. Each file in exports/ lists
// names (one a line, '#' starts a comment) that must be exported exactly so, unmangled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "nuv_test_files.h"

namespace {

TEST(MediaExports, EveryListedNameIsExportedUnmangled)
{
    std::string lib = std::string(NUV_BINARY_DIR) + "/lib/libZEV_Media.so";
    std::string cmd = "nm -D --defined-only '" + lib + "'";
    int status = -1;
    std::istringstream lines(nuvtest::RunCommand(cmd, &status));
    ASSERT_EQ(status, 0) << cmd;
    std::set<std::string> exported;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string addr, type, name;
        if (fields >> addr >> type >> name) {
            exported.insert(name);
        }
    }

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
