// The start and the stop against the service libraries of this build, whatever they hold so
// far: a library with every name of its binding order is bound for the start and unbound by
// the stop; one that lacks a name is closed again, its first missing name is logged, and the
// start goes on with its steps skipped. Either way both message threads run until the stop.
#include <dlfcn.h>
#include <iterator>
#include <string>
#include <vector>

#include "nuv_test_files.h"
#include "service_fixture.h"

namespace {

using mediatest::kErr;
using svctest::ServiceTest;

#define NAME(name) #name,
const char *const kAudioNames[] = {MEDIA_AUDIO_BIND_LIST(NAME)};
const char *const kVideoNames[] = {MEDIA_VIDEO_BIND_LIST(NAME)};
#undef NAME

// What the library of the build offers: whether it opens, and the first name of the binding
// order it lacks (empty when it has them all).
struct Offer {
    bool opens = false;
    std::string missing;
    std::vector<std::string> names;
};

template <size_t N>
Offer Inspect(const char *file, const char *const (&names)[N])
{
    Offer offer;
    void *lib = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (lib == nullptr) {
        return offer;
    }
    offer.opens = true;
    offer.names.assign(std::begin(names), std::end(names));
    for (const char *name : names) {
        if (dlsym(lib, name) == nullptr) {
            offer.missing = name;
            break;
        }
    }
    dlclose(lib);
    return offer;
}

class BuiltLibsTest : public ServiceTest {};

TEST_F(BuiltLibsTest, StartAndStopBindWhatTheLibrariesOffer)
{
    struct Medium {
        const char *file;
        Offer offer;
        void *(*bound)();
        const char *openFail;
    } const media[] = {
        {"libZEV_SVC_Audio.so", Inspect("libZEV_SVC_Audio.so", kAudioNames),
         [] { return reinterpret_cast<void *>(pfnMMAInit); }, "load audio lib"},
        {"libZEV_SVC_Video.so", Inspect("libZEV_SVC_Video.so", kVideoNames),
         [] { return reinterpret_cast<void *>(pfnMMVInit); }, "load Video lib"},
    };
    // The build always makes both libraries: they are found by name and open.
    for (const Medium &m : media) {
        ASSERT_TRUE(m.offer.opens) << m.file;
    }

    mediatest::LogCapture log;
    EXPECT_EQ(Start(svctest::MakeInit(1, 1)), 0u) << log.Dump();
    for (const Medium &m : media) {
        SCOPED_TRACE(m.file);
        EXPECT_TRUE(log.With(std::string(m.openFail) + " " + m.file + " fail").empty());
        if (m.offer.missing.empty()) {
            EXPECT_NE(m.bound(), nullptr);
            // The other library may lack a name; none of this one's is reported missing.
            for (const std::string &name : m.offer.names) {
                EXPECT_TRUE(log.With("can not get address of function " + name).empty())
                    << log.Dump();
            }
        } else {
            EXPECT_EQ(m.bound(), nullptr);
            EXPECT_TRUE(log.Once("can not get address of function " + m.offer.missing, kErr));
        }
    }
    EXPECT_TRUE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_TRUE(CMediaMsg::IsVideoThreadAlive());
    // Unbound, the video thread's network switch is skipped there.
    if (!media[1].offer.missing.empty()) {
        EXPECT_TRUE(nuvtest::Eventually(
            [&log] { return !log.With("function: [MMVEnableNetAte] not found").empty(); }));
    }

    EXPECT_EQ(Stop(), 0u) << log.Dump();
    EXPECT_FALSE(CMediaMsg::IsAudioThreadAlive());
    EXPECT_FALSE(CMediaMsg::IsVideoThreadAlive());
    for (const Medium &m : media) {
        EXPECT_EQ(m.bound(), nullptr) << m.file;
    }
}

}  // namespace
