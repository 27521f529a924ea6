// Multicast groups, listen groups and traces.
#include <future>
#include <map>
#include <set>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

// Which handler ran, on which thread, with what.
struct Ran {
    std::string handler;
    uint32_t flags;
    std::string payload;
    std::thread::id thread;
};
std::mutex g_runsMutex;
std::vector<Ran> g_runs;

void Record(const char *handler, const MSG_S_Block *m)
{
    std::lock_guard<std::mutex> lock(g_runsMutex);
    g_runs.push_back({handler, m->ulFlags, msgtest::PayloadOf(m), std::this_thread::get_id()});
}

std::vector<Ran> TakeRuns()
{
    std::lock_guard<std::mutex> lock(g_runsMutex);
    std::vector<Ran> v;
    v.swap(g_runs);
    return v;
}

std::multiset<std::string> Names(const std::vector<Ran> &runs)
{
    std::multiset<std::string> names;
    for (const Ran &r : runs) {
        names.insert(r.handler);
    }
    return names;
}

#define HANDLER(name)             \
    uint32_t name(MSG_S_Block *m) \
    {                             \
        Record(#name, m);         \
        return 0;                 \
    }
HANDLER(A5)
HANDLER(A6)
HANDLER(A7)
HANDLER(B5)
HANDLER(TraceT)
HANDLER(TraceCli)
HANDLER(Y3)
#undef HANDLER

uint32_t Send(const char *src, const char *dst, uint32_t mid, const std::string &text)
{
    return OSAK_MSG_AsynSend(text.data(), static_cast<uint32_t>(text.size()), src, 0, dst, mid, 3,
                             nullptr);
}

TEST_F(BusTest, MulticastRunsExactlyTheJoinedMids)
{
    Module a("a"), b("b"), c("c");
    for (auto [module, mid, fn] : {std::make_tuple("a", 5u, A5), std::make_tuple("a", 6u, A6),
                                   std::make_tuple("a", 7u, A7), std::make_tuple("b", 5u, B5)}) {
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName(module, mid, fn), 0u);
    }
    ASSERT_EQ(OSAK_MSG_GroupCreate("g"), 0u);
    EXPECT_EQ(OSAK_MSG_GroupCreate("g"), OSAK_MSG_ERR_GROUP_EXIST);
    ASSERT_EQ(OSAK_MSG_UserDoByName("a", "g", 5, 0), 0u);
    ASSERT_EQ(OSAK_MSG_UserDoByName("a", "g", 6, 0), 0u);
    ASSERT_EQ(OSAK_MSG_UserDoByName("b", "g", 5, 0), 0u);
    EXPECT_EQ(OSAK_MSG_UserDoByName("a", "g", 5, 2), 0u) << "query: member";
    EXPECT_EQ(OSAK_MSG_UserDoByName("a", "g", 7, 2), OSAK_MSG_ERR_NOT_MEMBER);

    ASSERT_EQ(Send("c", "g", 99, "to the group"), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("a", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("b", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("a", 1), OSAK_MSG_ERR_NO_MSG) << "one copy each";
    EXPECT_EQ(Names(TakeRuns()), (std::multiset<std::string>{"A5", "A6", "B5"}));

    ASSERT_EQ(OSAK_MSG_UserDoByName("a", "g", 5, 1), 0u);
    EXPECT_EQ(OSAK_MSG_UserDoByName("a", "g", 5, 2), OSAK_MSG_ERR_NOT_MEMBER);
    ASSERT_EQ(OSAK_MSG_UnRegMIDByName("b", 5), 0u) << "leaves its groups as well";
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("b", 5, B5), 0u);
    EXPECT_EQ(OSAK_MSG_UserDoByName("b", "g", 5, 2), OSAK_MSG_ERR_NOT_MEMBER);
    ASSERT_EQ(Send("c", "g", 99, "again"), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("a", 1), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("b", 1), OSAK_MSG_ERR_NO_MSG);
    EXPECT_EQ(Names(TakeRuns()), (std::multiset<std::string>{"A6"}));
    EXPECT_EQ(OSAK_MSG_GroupDestroy("g"), 0u);
    EXPECT_EQ(Send("c", "g", 99, "gone"), OSAK_MSG_ERR_NO_DEST);
}

TEST_F(BusTest, GroupArgumentsAndLimits)
{
    Module a("a");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("a", 5, A5), 0u);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(OSAK_MSG_GroupCreate(("g" + std::to_string(i)).c_str()), 0u) << i;
    }
    struct Case {
        const char *what;
        uint32_t got;
        uint32_t want;
    } cases[] = {
        {"thirteenth group", OSAK_MSG_GroupCreate("g12"), OSAK_MSG_ERR_GROUP_FULL},
        {"create null", OSAK_MSG_GroupCreate(nullptr), OSAK_MSG_ERR_NULL},
        {"create empty", OSAK_MSG_GroupCreate(""), OSAK_MSG_ERR_PARA},
        {"create 12 characters", OSAK_MSG_GroupCreate("abcdefghijkl"), OSAK_MSG_ERR_PARA},
        {"destroy unknown", OSAK_MSG_GroupDestroy("nothing"), OSAK_MSG_ERR_GROUP_NONE},
        {"join unknown group", OSAK_MSG_UserDoByName("a", "nothing", 5, 0),
         OSAK_MSG_ERR_GROUP_NONE},
        {"join unregistered MID", OSAK_MSG_UserDoByName("a", "g0", 6, 0), OSAK_MSG_ERR_MID_NOT_REG},
        {"join MID 0x10000", OSAK_MSG_UserDoByName("a", "g0", 0x10000, 0), OSAK_MSG_ERR_PARA},
        {"join unknown module", OSAK_MSG_UserDoByName("z", "g0", 5, 0), OSAK_MSG_ERR_NO_MODULE},
        {"join null module", OSAK_MSG_UserDoByName(nullptr, "g0", 5, 0), OSAK_MSG_ERR_NULL},
        {"join null group", OSAK_MSG_UserDoByName("a", nullptr, 5, 0), OSAK_MSG_ERR_NULL},
        {"join, newest module", OSAK_MSG_UserDo("g0", 5, 0), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    ASSERT_EQ(OSAK_MSG_GroupDestroy("g3"), 0u);
    EXPECT_EQ(OSAK_MSG_GroupCreate("g12"), 0u) << "a destroyed group's record is free again";
}

uint32_t MemberA(MSG_S_Block *m)
{
    Record("a1", m);
    // The group's thread asks member b: handled at once on this thread.
    uint32_t word = 0;
    MSG_S_Block *resp = nullptr;
    uint32_t r = OSAK_MSG_SynSend(&word, 4, "a", 1, "b", 1, 2000, &resp);
    Record(r == 0 && resp != nullptr ? "a1 got b1" : "a1 missed b1", m);
    OSAK_MSG_SynRespFree(resp);
    return 0;
}

uint32_t MemberB(MSG_S_Block *m)
{
    Record("b1", m);
    if ((m->ulFlags & MSG_FLAG_SYNC) != 0) {
        OSAK_MSG_SendResp(m, "from b", 6, 0);
    }
    return 0;
}

TEST_F(BusTest, ListenGroupRunsItsMembersOnOneThread)
{
    Module a("a"), b("b"), x("x");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("a", 1, MemberA), 0u);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("b", 1, MemberB), 0u);
    // A message already waiting in b's own queue runs when the group is made.
    ASSERT_EQ(Send("x", "b", 1, "early"), 0u);
    const char *members[] = {"a", "b"};
    ASSERT_EQ(OSAK_MSG_RegListenGroup(2, members, "grp", 0xFFFF, 64), 0u);
    std::vector<Ran> early = TakeRuns();
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].payload, "early");
    char group[MSG_NAME_LEN] = {};
    EXPECT_EQ(MSG_GetGroupName("a", group), 0u);
    EXPECT_STREQ(group, "grp");
    EXPECT_EQ(MSG_GetGroupName("x", group), OSAK_MSG_ERR_LISTEN_GROUP);
    EXPECT_EQ(msg_IsSameGroup("a", "b"), 1u);
    EXPECT_EQ(msg_IsSameGroup("a", "x"), 0u);

    ASSERT_EQ(Send("x", "a", 1, "to a"), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("a", 1), OSAK_MSG_ERR_NO_MSG) << "not in a's queue";
    auto groupThread = std::async(std::launch::async, [] {
        return std::make_pair(OSAK_MSG_GetAndDispatchGroup("grp", 0), std::this_thread::get_id());
    });
    ASSERT_EQ(groupThread.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto [result, id] = groupThread.get();
    EXPECT_EQ(result, 0u);
    std::vector<Ran> runs = TakeRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].handler, "a1");
    EXPECT_EQ(runs[1].handler, "b1");
    EXPECT_EQ(runs[2].handler, "a1 got b1");
    for (const Ran &r : runs) {
        EXPECT_EQ(r.thread, id);
    }
    EXPECT_EQ(OSAK_MSG_GetAndDispatchGroup("nothing", 1), OSAK_MSG_ERR_LISTEN_GROUP);
    EXPECT_EQ(OSAK_MSG_RegListenGroup(1, members, "grp", 100, 10), OSAK_MSG_ERR_GROUP_EXIST);

    ASSERT_EQ(OSAK_MSG_UnregListenGroup("grp"), 0u);
    EXPECT_EQ(MSG_GetGroupName("a", group), OSAK_MSG_ERR_LISTEN_GROUP);
    ASSERT_EQ(Send("x", "b", 1, "own queue again"), 0u);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("b", 1), 0u);
    EXPECT_EQ(TakeRuns().size(), 1u);
    EXPECT_EQ(OSAK_MSG_UnregListenGroup("grp"), OSAK_MSG_ERR_LISTEN_GROUP);
}

// A record has room for C8 member names: more are refused before anything is written.
TEST_F(BusTest, ListenGroupRefusesMoreMembersThanItHolds)
{
    const char *members[11] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"};
    MSG_S_ShmHead *shm = msg_GetShm();
    EXPECT_EQ(OSAK_MSG_RegListenGroup(11, members, "big", 100, 10), OSAK_MSG_ERR_PARA);
    EXPECT_EQ(MSG_FindListenGroup(shm, "big"), nullptr);
    EXPECT_EQ(msg_findProc(shm, "big"), nullptr);
    struct Case {
        const char *what;
        uint32_t got, want;
    } cases[] = {
        {"no members", OSAK_MSG_RegListenGroup(0, members, "g", 100, 10), OSAK_MSG_ERR_NULL},
        {"null members", OSAK_MSG_RegListenGroup(1, nullptr, "g", 100, 10), OSAK_MSG_ERR_NULL},
        {"null name", OSAK_MSG_RegListenGroup(1, members, nullptr, 100, 10), OSAK_MSG_ERR_NULL},
        {"long name", OSAK_MSG_RegListenGroup(1, members, "abcdefghijkl", 100, 10),
         OSAK_MSG_ERR_PARA},
        {"negative count", OSAK_MSG_RegListenGroup(-1, members, "g", 100, 10), OSAK_MSG_ERR_PARA},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    // Ten fit.
    ASSERT_EQ(OSAK_MSG_RegListenGroup(10, members, "ten", 100, 10), 0u);
    MSG_S_ListenGroup *ten = MSG_FindListenGroup(shm, "ten");
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->ulMemberNum, 10u);
    EXPECT_STREQ(reinterpret_cast<const char *>(ten + 1) + 9 * MSG_NAME_LEN, "m9");
    EXPECT_EQ(OSAK_MSG_UnregListenGroup("ten"), 0u);
}

// Every listen-group record is searched, past the number of multicast groups.
TEST_F(BusTest, FourteenthListenGroupIsFound)
{
    const char *member[] = {"nobody"};
    for (int i = 0; i < 14; ++i) {
        ASSERT_EQ(OSAK_MSG_RegListenGroup(1, member, ("l" + std::to_string(i)).c_str(), 0, 0), 0u)
            << i;
    }
    EXPECT_NE(MSG_FindListenGroup(msg_GetShm(), "l13"), nullptr);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(OSAK_MSG_UnregListenGroup(("l" + std::to_string(i)).c_str()), 0u);
    }
}

// A trace record for source "x": every message x sends is also handed to the tracer's trace
// callback, and to "cli"'s.
TEST_F(BusTest, TraceCopiesToTheTracerAndCli)
{
    Module x("x"), y("y"), t("t"), cli("cli"), tool("tool");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("y", 3, Y3), 0u);
    ASSERT_EQ(OSAK_MSG_RegisterTraceByName("t", TraceT), 0u);
    MSG_S_TraceCommand set = {};
    set.ulCmd = MSG_CLI_SETTRACE;
    strcpy(set.acTracer, "t");
    strcpy(set.acSrcApp, "x");
    set.iSrcMID = MSG_ANY_MID;
    set.iDstMID = MSG_ANY_MID;
    MSG_S_Block *resp = nullptr;
    ASSERT_EQ(OSAK_MSG_SynSend(&set, sizeof(set), "tool", 0, "msg", 0, 5000, &resp), 0u);
    ASSERT_NE(resp, nullptr);
    MSG_S_ReplyHead head;
    memcpy(&head, MSG_BLOCK_DATA(resp), sizeof(head));
    OSAK_MSG_SynRespFree(resp);
    EXPECT_EQ(head.ulCode, 13u);
    EXPECT_EQ(head.iStatus, 0) << "record 0";

    std::string longText(6000, 'L');
    for (const std::string &text : {std::string("short"), longText}) {
        ASSERT_EQ(Send("x", "y", 3, text), 0u);
        EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("cli", 1), OSAK_MSG_ERR_NO_TRACE_FUN)
            << "cli has no trace callback yet";
        ASSERT_EQ(OSAK_MSG_RegisterTraceByName("cli", TraceCli), 0u);
        ASSERT_EQ(Send("x", "y", 3, text), 0u);
        ASSERT_EQ(Send("y", "x", 3, "not traced"), 0u);
        for (const char *m : {"y", "y", "t", "t", "cli"}) {
            EXPECT_EQ(OSAK_MSG_GetAndDispatchByName(m, 1), 0u) << m;
        }
        EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("t", 1), OSAK_MSG_ERR_NO_MSG);
        std::vector<Ran> runs = TakeRuns();
        EXPECT_EQ(Names(runs),
                  (std::multiset<std::string>{"Y3", "Y3", "TraceT", "TraceT", "TraceCli"}));
        for (const Ran &r : runs) {
            EXPECT_EQ(r.payload, text);
            EXPECT_EQ(r.flags & MSG_FLAG_TRACE, r.handler == "Y3" ? 0u : MSG_FLAG_TRACE);
        }
        ASSERT_EQ(OSAK_MSG_UnRegTraceByName("cli"), 0u);
        while (OSAK_MSG_GetAndDispatchByName("x", 1) != OSAK_MSG_ERR_NO_MSG) {
        }
    }
    EXPECT_EQ(OSAK_MSG_RegisterTraceByName("t", nullptr), OSAK_MSG_ERR_NULL);
    EXPECT_EQ(OSAK_MSG_RegisterTraceByName("zz", TraceT), OSAK_MSG_ERR_NO_MODULE);
    EXPECT_EQ(OSAK_MSG_RegisterTrace(TraceT), 0u) << "the newest module";
    EXPECT_EQ(OSAK_MSG_UnRegTrace(), 0u);
}

}  // namespace
