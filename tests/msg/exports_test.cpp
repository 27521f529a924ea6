// What hosts and tools link against: every name of the bus in the library's dynamic symbols.
#include <fstream>
#include <set>
#include <sstream>

#include "msg_test_util.h"

TEST(Exports, EveryNameOfTheBusIsExported)
{
    int status = -1;
    std::set<std::string> exported =
        nuvtest::DynamicSymbols(std::string(NUV_BINARY_DIR) + "/lib/libnuv_msg.so", &status);
    ASSERT_EQ(status, 0);
    std::ifstream list(std::string(NUV_SOURCE_DIR) + "/tests/msg/bus_exports.txt");
    ASSERT_TRUE(list.good());
    std::set<std::string> wanted;
    std::string name;
    while (std::getline(list, name)) {
        if (!name.empty() && name[0] != '#') {
            wanted.insert(name);
            EXPECT_EQ(exported.count(name), 1u) << name << " is not exported";
        }
    }
    EXPECT_FALSE(wanted.empty());
    for (const std::string &e : exported) {
        if (e[0] != '_') {  // the tool chain's own, such as the sanitizers'
            EXPECT_EQ(wanted.count(e), 1u) << e << " is exported but is no name of the bus";
        }
    }
}
