// The channel's threads (receive, statistics, keep-alive) name themselves first thing: each has
// its own name while its creator is still held right after the create, so nothing the thread
// does (its first packet's event, its first line) comes under its creator's name.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "channel_fixture.h"
#include "osak_thread.h"

namespace {

// A thread made while creators were held: the name it had when its creator went on, and
// whether it had given it itself by then.
struct HeldCreation {
    std::string name;
    bool selfNamed;
};

// While set, the creator of every thread made with OSAK_PthreadCreate is held after the create
// until the new thread's name is no longer the one it inherited (at most 2 s).
std::atomic<bool> g_holdThreadCreators{false};
std::mutex g_heldMutex;
std::vector<HeldCreation> g_heldCreations;

std::string NameOf(pthread_t thread)
{
    char name[16] = {0};
    return pthread_getname_np(thread, name, sizeof(name)) == 0 ? name : "";
}

}  // namespace

// Stands in front of the OS adapter's thread creation for this program (the audio service
// library's calls come here first).
extern "C" int OSAK_PthreadCreate(pthread_t *pThread, const pthread_attr_t *pstAttr,
                                  OSAK_PthreadFun pfnEntry, void *pArg)
{
    using Fn = int (*)(pthread_t *, const pthread_attr_t *, OSAK_PthreadFun, void *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "OSAK_PthreadCreate"));
    const int result = real(pThread, pstAttr, pfnEntry, pArg);
    if (result != 0 || !g_holdThreadCreators.load()) {
        return result;
    }
    const std::string inherited = NameOf(pthread_self());
    const pthread_t made = *pThread;
    const bool selfNamed = audiotest::WaitUntil([&] { return NameOf(made) != inherited; }, 2000);
    std::lock_guard<std::mutex> lock(g_heldMutex);
    g_heldCreations.push_back({NameOf(made), selfNamed});
    return result;
}

namespace audiotest {
namespace {

class ChannelThreadNamesTest : public ChannelTest {
protected:
    void TearDown() override
    {
        g_holdThreadCreators = false;
        ChannelTest::TearDown();
    }
};

TEST_F(ChannelThreadNamesTest, EachChannelThreadHasItsNameBeforeItsCreatorGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    tagMMAOPENPARAMS p = Params();
    p.uiKeepAlivePeriod = 1;
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        g_heldCreations.clear();
    }
    g_holdThreadCreators = true;
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);  // the receive and statistics threads
    tagMMASTREAMINFO none = {0, 0xCAFEF00D};
    ASSERT_EQ(MMAStart(hMma_, kSend, &none), 0u);  // the keep-alive thread
    g_holdThreadCreators = false;

    std::set<std::string> names;
    std::lock_guard<std::mutex> lock(g_heldMutex);
    for (const HeldCreation &made : g_heldCreations) {
        EXPECT_TRUE(made.selfNamed) << made.name << " was named by its creator";
        names.insert(made.name);
    }
    EXPECT_EQ(names,
              (std::set<std::string>{"AudioDecoderRec", "AudioInspectThr", "mmaEmptySendThr"}));
    EXPECT_EQ(MMAStop(hMma_, kSend), 0u);
}

}  // namespace
}  // namespace audiotest
