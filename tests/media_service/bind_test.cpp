// Binding the service libraries by file name, against the full probe libraries.
#include <dlfcn.h>

#include <set>

#include "nuv_test_files.h"
#include "service_fixture.h"

namespace {

using mediatest::kDbg;
using mediatest::kInf;

// Every pointer of a binding list, with its name.
struct Bound {
    const char *name;
    void *pointer;
};

std::vector<Bound> AudioTable()
{
#define ROW(name) {#name, reinterpret_cast<void *>(pfn##name)},
    return {MEDIA_AUDIO_BIND_LIST(ROW)};
#undef ROW
}

std::vector<Bound> VideoTable()
{
#define ROW(name) {#name, reinterpret_cast<void *>(pfn##name)},
    return {MEDIA_VIDEO_BIND_LIST(ROW)};
#undef ROW
}

struct Medium {
    const char *file;
    int (*load)();
    int (*unload)();
    std::vector<Bound> (*table)();
    const char *already;
    const char *opened;
    size_t count;
} const kMedia[] = {
    {"libZEV_SVC_Audio.so", MediaLoadAudio, MediaunLoadAudio, AudioTable, "already load Audio lib",
     "load audio lib hLibAudio is", 133},
    {"libZEV_SVC_Video.so", MediaLoadVideo, MediaunLoadVideo, VideoTable, "already load Video lib",
     "load video lib hLibVideo is", 52},
};

// Names the medium in test listings.
void PrintTo(const Medium &m, std::ostream *os)
{
    *os << m.file;
}

class BindTest : public ::testing::TestWithParam<Medium> {
protected:
    void TearDown() override { GetParam().unload(); }
};

TEST_P(BindTest, LoadBindsEveryNameToTheLibrarysFunction)
{
    const Medium &m = GetParam();
    for (const Bound &b : m.table()) {
        EXPECT_EQ(b.pointer, nullptr) << b.name << " bound before the load";
    }
    ASSERT_EQ(m.load(), 0);
    void *lib = dlopen(m.file, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << m.file << " is not loaded";
    std::vector<Bound> table = m.table();
    EXPECT_EQ(table.size(), m.count);
    std::set<std::string> names;
    for (const Bound &b : table) {
        names.insert(b.name);
        EXPECT_NE(b.pointer, nullptr) << b.name;
        EXPECT_EQ(b.pointer, dlsym(lib, b.name)) << b.name;
    }
    EXPECT_EQ(names.size(), m.count) << "a name is listed twice";
    dlclose(lib);
}

TEST_P(BindTest, LoadTwiceLooksNothingUpAgainAndUnloadClearsEverything)
{
    const Medium &m = GetParam();
    mediatest::LogCapture log;
    ASSERT_EQ(m.load(), 0);
    std::vector<Bound> first = m.table();
    ASSERT_EQ(m.load(), 0);
    EXPECT_TRUE(log.Once(m.already, kDbg));
    EXPECT_TRUE(log.Once(m.opened, kInf));
    std::vector<Bound> second = m.table();
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].pointer, second[i].pointer) << first[i].name;
    }

    EXPECT_EQ(m.unload(), 0);
    EXPECT_EQ(dlopen(m.file, RTLD_LAZY | RTLD_NOLOAD), nullptr) << m.file << " stays open";
    for (const Bound &b : m.table()) {
        EXPECT_EQ(b.pointer, nullptr) << b.name;
    }
    EXPECT_EQ(m.unload(), 0);  // when not loaded

    // Loaded again after an unload: the library is opened anew.
    ASSERT_EQ(m.load(), 0);
    EXPECT_EQ(log.With(m.opened).size(), 2u) << log.Dump();
    for (const Bound &b : m.table()) {
        EXPECT_NE(b.pointer, nullptr) << b.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Media, BindTest, ::testing::ValuesIn(kMedia),
                         [](const ::testing::TestParamInfo<Medium> &i) {
                             return std::string(i.param.file).substr(11, 5);
                         });

// Every pointer is exported from libZEV_Media.so under its own name.
TEST(BindExports, EveryPointerIsExported)
{
    int status = -1;
    std::set<std::string> exported =
        nuvtest::DynamicSymbols(std::string(NUV_BINARY_DIR) + "/lib/libZEV_Media.so", &status);
    ASSERT_EQ(status, 0);
    for (const auto &table : {AudioTable(), VideoTable()}) {
        for (const Bound &b : table) {
            EXPECT_EQ(exported.count(std::string("pfn") + b.name), 1u) << b.name;
        }
    }
}

}  // namespace
