// libZEV_Media's dynamic symbol table is what hosts link against. Each file in exports/ lists
// names (one a line, '#' starts a comment; words after the name describe it) that must be
// exported exactly so, unmangled. A name marked "not-built" must not be exported yet, and no
// MEDIA_ name may be exported that the lists do not hold as built.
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
    int status = -1;
    std::set<std::string> exported = nuvtest::DynamicSymbols(lib, &status);
    ASSERT_EQ(status, 0) << lib;

    int listed = 0;
    std::set<std::string> built;
    std::string folder = std::string(NUV_SOURCE_DIR) + "/tests/media/exports";
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".txt") {
            continue;
        }
        std::ifstream list(entry.path());
        std::string line;
        while (std::getline(list, line)) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            std::istringstream words(line);
            std::string name, word;
            words >> name;
            bool notBuilt = false;
            while (words >> word) {
                notBuilt = notBuilt || word == "not-built";
            }
            ++listed;
            if (notBuilt) {
                EXPECT_EQ(exported.count(name), 0u) << name << " is exported: take off not-built";
                continue;
            }
            built.insert(name);
            EXPECT_EQ(exported.count(name), 1u)
                << name << " (" << entry.path().filename().string() << ") is not exported";
        }
    }
    for (const std::string &name : exported) {
        if (name.rfind("MEDIA_", 0) == 0) {
            EXPECT_EQ(built.count(name), 1u) << name << " is exported but not listed as built";
        }
    }
    EXPECT_GT(listed, 0) << "no names listed in " << folder;
}

}  // namespace
