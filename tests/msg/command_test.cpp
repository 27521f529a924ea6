// The monitor's commands, sent by a requester module as a host tool sends them: reply heads,
// record lists, failure codes, and statistics after known traffic.
#include <set>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

struct Reply {
    uint32_t result = 0;
    MSG_S_ReplyHead head = {};
    std::string records;
};

// A command of 24 bytes (or more) to "msg", MID 0, from "tool".
Reply Command(const std::string &payload)
{
    Reply r;
    MSG_S_Block *resp = nullptr;
    r.result = OSAK_MSG_SynSend(payload.data(), static_cast<uint32_t>(payload.size()), "tool", 0,
                                "msg", 0, 5000, &resp);
    if (resp != nullptr) {
        std::string all = msgtest::PayloadOf(resp);
        memcpy(&r.head, all.data(), std::min(all.size(), sizeof(r.head)));
        if (all.size() > sizeof(r.head)) {
            r.records = all.substr(sizeof(r.head));
        }
        OSAK_MSG_SynRespFree(resp);
    }
    return r;
}

std::string Cmd(uint32_t cmd, const char *name = "", uint32_t arg1 = 0, uint32_t arg2 = 0)
{
    MSG_S_Command c = {};
    c.ulCmd = cmd;
    snprintf(c.acName, sizeof(c.acName), "%s", name);
    c.ulArg1 = arg1;
    c.ulArg2 = arg2;
    return std::string(reinterpret_cast<const char *>(&c), sizeof(c));
}

// The reserve commands: n names after the head (count may differ from the names given).
std::string Names(uint32_t cmd, uint32_t count, const std::vector<std::string> &names)
{
    std::string p = Cmd(cmd, "", count);
    for (const std::string &n : names) {
        char field[MSG_NAME_LEN] = {};
        snprintf(field, sizeof(field), "%s", n.c_str());
        p.append(field, sizeof(field));
    }
    return p;
}

// A command and the reply head it must get.
struct Case {
    const char *what;
    std::string payload;
    uint32_t code;
    int32_t status;
    uint32_t result;
};

template <class T>
std::vector<T> Records(const Reply &r)
{
    std::vector<T> v(r.records.size() / sizeof(T));
    memcpy(v.data(), r.records.data(), v.size() * sizeof(T));
    return v;
}

uint32_t Nop(MSG_S_Block *)
{
    return 0;
}

class CommandTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        m_tool.reset(new Module("tool"));
        ASSERT_EQ(m_tool->Result(), 0u);
    }
    void TearDown() override
    {
        m_tool.reset();
        BusTest::TearDown();
    }
    // Expects the reply head of a command.
    static void Expect(const char *what, const Reply &r, uint32_t code, int32_t status,
                       uint32_t result)
    {
        EXPECT_EQ(r.result, 0u) << what;
        EXPECT_EQ(r.head.ulCode, code) << what;
        EXPECT_EQ(r.head.iStatus, status) << what;
        EXPECT_EQ(r.head.ulResult, result) << what;
    }
    // Sends each command in turn and checks its reply head.
    template <size_t N>
    static void ExpectAll(const Case (&cases)[N])
    {
        for (const Case &c : cases) {
            Expect(c.what, Command(c.payload), c.code, c.status, c.result);
        }
    }
    std::unique_ptr<Module> m_tool;
};

TEST_F(CommandTest, StatisticsCountKnownTraffic)
{
    Module src("src"), dst("dst");
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("src", 3, Nop), 0u);
    ASSERT_EQ(OSAK_MSG_RegisterMIDByName("dst", 4, Nop), 0u);
    const Case setup[] = {
        {"start src 3", Cmd(MSG_CLI_STARTSTAT, "src", 0, 3), 5, 0, 0},
        {"start dst 4", Cmd(MSG_CLI_STARTSTAT, "dst", 0, 4), 5, 0, 0},
        {"start again", Cmd(MSG_CLI_STARTSTAT, "src", 0, 3), 5, -1, OSAK_MSG_ERR_EXIST},
        {"start unknown module", Cmd(MSG_CLI_STARTSTAT, "nobody", 0, 3), 5, -1,
         OSAK_MSG_ERR_APP_NONE},
        {"start unknown MID", Cmd(MSG_CLI_STARTSTAT, "src", 0, 9), 5, -1, OSAK_MSG_ERR_MID_NONE},
        {"short payload", Cmd(MSG_CLI_STARTSTAT, "src", 0, 3).substr(0, 20), 5, -1,
         OSAK_MSG_ERR_PARA},
    };
    ExpectAll(setup);

    uint32_t word = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "src", 3, "dst", 4, 3, nullptr), 0u);
    }
    ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "src", 3, "broadcast", 4, 3, nullptr), 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("dst", 1), 0u);
    }
    while (OSAK_MSG_GetAndDispatchByName("src", 1) != OSAK_MSG_ERR_NO_MSG) {
    }
    while (OSAK_MSG_GetAndDispatchByName("tool", 1) != OSAK_MSG_ERR_NO_MSG) {
    }

    Reply all = Command(Cmd(MSG_CLI_SHOWSTAT));
    Expect("show all", all, 11, 2, 0);
    Reply one = Command(Cmd(MSG_CLI_SHOWSTAT, "src", 0, 3));
    Expect("show src 3", one, 11, 1, 0);
    std::vector<MSG_S_StatItem> items = Records<MSG_S_StatItem>(one);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].acName, "src");
    EXPECT_EQ(items[0].ulMID, 3u);
    EXPECT_EQ(items[0].aulCount[MSG_STAT_ASYN_SEND], 3u);
    EXPECT_EQ(items[0].aulCount[MSG_STAT_BROADCAST], 1u);
    items = Records<MSG_S_StatItem>(Command(Cmd(MSG_CLI_SHOWSTAT, "dst", 0, 0xFFFFFFFFu)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].aulCount[MSG_STAT_ASYN_HANDLE], 4u) << "three direct, one broadcast";

    const Case after[] = {
        {"show unknown module", Cmd(MSG_CLI_SHOWSTAT, "nobody", 0, 3), 11, -1,
         OSAK_MSG_ERR_APP_NONE},
        {"show unknown MID", Cmd(MSG_CLI_SHOWSTAT, "src", 0, 9), 11, -1, OSAK_MSG_ERR_MID_NONE},
        {"show MID without record", Cmd(MSG_CLI_SHOWSTAT, "dst", 0, 0xFFFF), 11, -1,
         OSAK_MSG_ERR_MID_NONE},
        {"clear", Cmd(MSG_CLI_CLEARSTAT, "src", 0, 3), 9, 0, 0},
        {"stop", Cmd(MSG_CLI_STOPSTAT, "src", 0, 3), 7, 0, 0},
        {"stop again", Cmd(MSG_CLI_STOPSTAT, "src", 0, 3), 7, -1, OSAK_MSG_ERR_EXIST},
        {"clear stopped", Cmd(MSG_CLI_CLEARSTAT, "src", 0, 3), 9, -1, OSAK_MSG_ERR_STAT_NONE},
    };
    ExpectAll(after);
    EXPECT_EQ(msg_findProc(msg_GetShm(), "src")->ulFlags & MSG_APP_STAT, 0u);
    items = Records<MSG_S_StatItem>(Command(Cmd(MSG_CLI_SHOWSTAT)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].acName, "dst");
    ASSERT_EQ(OSAK_MSG_UnRegMIDByName("dst", 4), 0u) << "frees the record";
    EXPECT_EQ(Command(Cmd(MSG_CLI_SHOWSTAT)).head.iStatus, 0);
}

TEST_F(CommandTest, Traces)
{
    Module t("t");
    MSG_S_TraceCommand set = {};
    set.ulCmd = MSG_CLI_SETTRACE;
    strcpy(set.acTracer, "t");
    strcpy(set.acSrcApp, "tool");
    set.iSrcMID = 4;
    strcpy(set.acDstApp, "t");
    set.iDstMID = MSG_ANY_MID;
    std::string payload(reinterpret_cast<const char *>(&set), sizeof(set));
    Expect("set", Command(payload), 13, 0, 0);
    Expect("set a second", Command(payload), 13, 1, 0);
    Expect("set short", Command(payload.substr(0, 40)), 13, -1, OSAK_MSG_ERR_PARA);
    strcpy(set.acTracer, "nobody");
    Expect("set unknown tracer",
           Command(std::string(reinterpret_cast<const char *>(&set), sizeof(set))), 13, -1,
           OSAK_MSG_ERR_APP_NONE);

    Reply show = Command(Cmd(MSG_CLI_SHOWTRACE));
    Expect("show", show, 19, 2, 0);
    std::vector<MSG_S_TraceItem> items = Records<MSG_S_TraceItem>(show);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].ulIndex, 1u);
    EXPECT_STREQ(items[1].acTracer, "t");
    EXPECT_STREQ(items[1].acSrcApp, "tool");
    EXPECT_EQ(items[1].iSrcMID, 4);
    EXPECT_STREQ(items[1].acDstApp, "t");
    EXPECT_EQ(items[1].iDstMID, -1);
    EXPECT_NE(msg_findProc(msg_GetShm(), "tool")->ulFlags & MSG_APP_TRACED, 0u);

    const Case cases[] = {
        {"reset 0", Cmd(MSG_CLI_RESETTRACE, "", 0), 15, 0, 0},
        {"reset 0 again", Cmd(MSG_CLI_RESETTRACE, "", 0), 15, -1, OSAK_MSG_ERR_TRACE_FREE},
        {"reset beyond", Cmd(MSG_CLI_RESETTRACE, "", 16), 15, -1, OSAK_MSG_ERR_PARA},
        {"clear", Cmd(MSG_CLI_CLEARTRACE), 17, 0, 0},
        {"show none", Cmd(MSG_CLI_SHOWTRACE), 19, 0, 0},
    };
    ExpectAll(cases);
    EXPECT_EQ(msg_findProc(msg_GetShm(), "tool")->ulFlags & MSG_APP_TRACED, 0u);
}

TEST_F(CommandTest, ListingsOfApplicationsAndQueues)
{
    Module q("q", 5000, 77);
    Module n("noqueue", 0, 0);
    uint32_t word = 0;
    ASSERT_EQ(OSAK_MSG_AsynSend(&word, 4, "q", 0, "q", 1, 3, nullptr), 0u);
    Reply apps = Command(Cmd(MSG_SYS_SHOWAPP));
    Expect("applications", apps, 0x20003, 4, 0);
    ASSERT_EQ(apps.records.size(), 4u * MSG_NAME_LEN);
    EXPECT_STREQ(apps.records.c_str(), "msg");
    EXPECT_STREQ(apps.records.c_str() + MSG_NAME_LEN, "tool");

    Reply one = Command(Cmd(MSG_CLI_SHOWQUEUE, "q"));
    Expect("queue of q", one, 21, 1, 0);
    std::vector<MSG_S_QueueItem> items = Records<MSG_S_QueueItem>(one);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0].acName, "q");
    EXPECT_EQ(items[0].ulByteLimit, 5000u);
    EXPECT_EQ(items[0].ulMsgCount, 77u);
    EXPECT_EQ(items[0].ulMsgs, 1u);
    EXPECT_EQ(items[0].ulBytes, 60u);
    Expect("all queues", Command(Cmd(MSG_CLI_SHOWQUEUE)), 21, 3, 0);
    Expect("unknown", Command(Cmd(MSG_CLI_SHOWQUEUE, "nobody")), 21, -1, OSAK_MSG_ERR_APP_NONE);
    Expect("without queue", Command(Cmd(MSG_CLI_SHOWQUEUE, "noqueue")), 21, -1,
           OSAK_MSG_ERR_QUE_CTL);
    Expect("short", Command(Cmd(MSG_SYS_SHOWAPP).substr(0, 8)), 0x20003, -1, OSAK_MSG_ERR_PARA);
    EXPECT_EQ(OSAK_MSG_GetAndDispatchByName("q", 1), OSAK_MSG_ERR_NO_HANDLER);
}

// Reserved names keep their queue for a module of that name; their counts are checked in
// arithmetic that a large count cannot wrap.
TEST_F(CommandTest, ReservedNames)
{
    MSG_S_ShmHead *shm = msg_GetShm();
    auto extra = [shm](uint32_t i) {
        return reinterpret_cast<MSG_S_ExtraApp *>(reinterpret_cast<uint8_t *>(shm) +
                                                  shm->ulExtraOffset + 72) +
               i;
    };
    const Case cases[] = {
        {"add two", Names(MSG_APP_ADD, 2, {"r1", "r2"}), 0x20005, 0, 0},
        {"add a known and a new one", Names(MSG_APP_ADD, 2, {"r1", "r3"}), 0x20005, 0, 0},
        {"add, count beyond the names", Names(MSG_APP_ADD, 3, {"r4", "r5"}), 0x20005, -1,
         OSAK_MSG_ERR_PARA},
        {"add more than there is room", Names(MSG_APP_ADD, 14, std::vector<std::string>(14, "x")),
         0x20005, -1, OSAK_MSG_ERR_EXTRA_FULL},
        {"delete, count that wraps 24 + 12n", Names(MSG_APP_DEL, 0x15555556u, {"r1"}), 0x20007, -1,
         OSAK_MSG_ERR_PARA},
        {"keep, count that wraps 24 + 12n", Names(MSG_APP_DEL_KEEP, 0x15555556u, {"r1"}), 0x20007,
         -1, OSAK_MSG_ERR_PARA},
        {"delete, count beyond the names", Names(MSG_APP_DEL, 2, {"r1"}), 0x20007, -1,
         OSAK_MSG_ERR_PARA},
    };
    ExpectAll(cases);
    std::set<std::string> reserved;
    for (uint32_t i = 0; i < shm->ulAppNum; ++i) {
        if (extra(i)->acName[0] != '\0') {
            reserved.insert(extra(i)->acName);
        }
    }
    EXPECT_EQ(reserved, (std::set<std::string>{"r1", "r2", "r3"}));

    // A module of a reserved name gets a queue that the reserved entry keeps.
    {
        Module r1("r1");
        ASSERT_EQ(r1.Result(), 0u);
    }
    Expect("keep r1", Command(Names(MSG_APP_DEL_KEEP, 1, {"r1"})), 0x20007, 0, 0);
    Expect("delete r1 r2", Command(Names(MSG_APP_DEL, 2, {"r1", "r2"})), 0x20007, 0, 0);
    reserved.clear();
    for (uint32_t i = 0; i < shm->ulAppNum; ++i) {
        if (extra(i)->acName[0] != '\0') {
            reserved.insert(extra(i)->acName);
            EXPECT_EQ(extra(i)->iQueueID, -1);
        }
    }
    EXPECT_EQ(reserved, (std::set<std::string>{"r3"}));
}

}  // namespace
