// The library's dynamic symbol table is what callers link against: every function of the
// core interface must be there.
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

TEST(Exports, EveryCoreFunctionIsExported)
{
    std::string lib = std::string(NUV_BINARY_DIR) + "/lib/libnuv_os_adapter.so";
    int status = -1;
    std::set<std::string> exported = nuvtest::ExportedNames(lib, &status);
    ASSERT_EQ(status, 0) << lib;

    std::ifstream list(std::string(NUV_SOURCE_DIR) + "/tests/os_adapter/core_exports.txt");
    ASSERT_TRUE(list.good());
    std::string name;
    int checked = 0;
    while (std::getline(list, name)) {
        if (name.empty() || name[0] == '#') {
            continue;
        }
        ++checked;
        EXPECT_TRUE(exported.count(name) == 1) << name << " is not exported";
    }
    EXPECT_GT(checked, 0);
}
