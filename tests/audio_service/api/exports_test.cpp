// libZEV_SVC_Audio exports exactly the names of exports.txt: the media library binds them by
// name, and nothing else of the service or of the code it carries may leak out.
#include <fstream>
#include <set>

#include "audio_test_util.h"
#include "nuv_test_files.h"

namespace audiotest {
namespace {

TEST(ExportsTest, TheLibraryExportsExactlyTheListedNames)
{
    std::set<std::string> listed;
    std::ifstream file(std::string(AUDIO_TEST_DIR) + "/exports.txt");
    std::string name;
    while (std::getline(file, name)) {
        if (!name.empty() && name[0] != '#') {
            listed.insert(name);
        }
    }
    ASSERT_FALSE(listed.empty());
    int status = -1;
    std::set<std::string> exported;
    for (const std::string &n : nuvtest::DynamicSymbols(ZEV_SVC_AUDIO_LIB, &status)) {
        // The sanitizers add names of their own to instrumented builds.
        if (n.rfind("__", 0) != 0) {
            exported.insert(n);
        }
    }
    ASSERT_EQ(status, 0);
    for (const std::string &n : listed) {
        EXPECT_EQ(exported.count(n), 1u) << n << " is not exported";
    }
    for (const std::string &n : exported) {
        EXPECT_EQ(listed.count(n), 1u) << n << " is exported but not listed";
    }
}

}  // namespace
}  // namespace audiotest
