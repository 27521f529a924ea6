// Modules: creation through the monitor, references, MID registration and the bounded waits.
#include <chrono>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

uint32_t Nop(MSG_S_Block *)
{
    return 0;
}

MSG_S_AppEntry *EntryOf(const char *name)
{
    return msg_findProc(msg_GetShm(), name);
}

TEST_F(BusTest, MediaModuleTakesReferences)
{
    ASSERT_EQ(OSAK_MSG_Init("nuv_media", 0xFFFF, 1024), 0u);
    MSG_S_AppEntry *entry = EntryOf("nuv_media");
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->iQueueID, -1);
    EXPECT_EQ(entry->ulByteLimit, 0xFFFFu);
    EXPECT_EQ(entry->ulMsgCount, 1024u);
    EXPECT_EQ(entry->ulMidNum, 16u);
    ASSERT_EQ(OSAK_MSG_Init("nuv_media", 0xFFFF, 1024), 0u);
    EXPECT_EQ(MSG_GetModuleHeadByName("nuv_media")->ulRefCount, 2u);
    EXPECT_EQ(OSAK_MSG_DestroyByName("nuv_media"), 0u);
    EXPECT_EQ(EntryOf("nuv_media"), entry) << "one reference left";
    EXPECT_EQ(OSAK_MSG_DestroyByName("nuv_media"), 0u);
    EXPECT_EQ(EntryOf("nuv_media"), nullptr);
    EXPECT_EQ(MSG_GetModuleHeadByName("nuv_media"), nullptr);
    EXPECT_EQ(OSAK_MSG_DestroyByName("nuv_media"), OSAK_MSG_ERR_NO_MODULE);
}

// Argument checks of the module operations.
TEST_F(BusTest, ModuleArgumentsAreChecked)
{
    msgtest::LogCapture log;
    Module m("mod");
    ASSERT_EQ(m.Result(), 0u);
    struct Case {
        const char *what;
        uint32_t got;
        uint32_t want;
    } cases[] = {
        {"Init null", OSAK_MSG_Init(nullptr, 1, 1), OSAK_MSG_ERR_NULL},
        {"Init empty", OSAK_MSG_Init("", 1, 1), OSAK_MSG_ERR_PARA},
        {"Init 12 characters", OSAK_MSG_Init("abcdefghijkl", 1, 1), OSAK_MSG_ERR_PARA},
        {"Init of the monitor's name", OSAK_MSG_Init("msg", 1, 1), OSAK_MSG_ERR_EXIST},
        {"Register null name", OSAK_MSG_RegisterMIDByName(nullptr, 1, Nop), OSAK_MSG_ERR_NULL},
        {"Register unknown", OSAK_MSG_RegisterMIDByName("nobody", 1, Nop), OSAK_MSG_ERR_NO_MODULE},
        {"Register null handler", OSAK_MSG_RegisterMIDByName("mod", 1, nullptr), OSAK_MSG_ERR_NULL},
        {"Register MID 0x10000", OSAK_MSG_RegisterMIDByName("mod", 0x10000, Nop),
         OSAK_MSG_ERR_PARA},
        {"UnReg null name", OSAK_MSG_UnRegMIDByName(nullptr, 1), OSAK_MSG_ERR_NOT_INIT},
        {"UnReg unknown", OSAK_MSG_UnRegMIDByName("nobody", 1), OSAK_MSG_ERR_NO_MODULE},
        {"UnReg monitor", OSAK_MSG_UnRegMIDByName("msg", 0), OSAK_MSG_ERR_NO_MODULE},
        {"UnReg MID 0x10000", OSAK_MSG_UnRegMIDByName("mod", 0x10000), OSAK_MSG_ERR_PARA},
        {"UnReg not registered", OSAK_MSG_UnRegMIDByName("mod", 3), OSAK_MSG_ERR_MID_NONE},
        {"Destroy null", OSAK_MSG_DestroyByName(nullptr), OSAK_MSG_ERR_NULL},
        {"Destroy monitor", OSAK_MSG_DestroyByName("msg"), OSAK_MSG_ERR_NO_MODULE},
        {"GetAppName null", OSAK_MSG_GetAppName(nullptr), OSAK_MSG_ERR_NULL},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    EXPECT_TRUE(log.Has(OSAK_MSG_ERR_EXIST, "appname is existed"));
    int32_t queue = -2;
    EXPECT_EQ(OSAK_MSG_InitEx("mod", 0xFFFF, 1024, &queue), 0u);
    EXPECT_EQ(queue, EntryOf("mod")->iQueueID);
    EXPECT_EQ(OSAK_MSG_DestroyByName("mod"), 0u);
    char name[MSG_NAME_LEN] = {};
    EXPECT_EQ(OSAK_MSG_GetAppName(name), 0u);
    EXPECT_STREQ(name, "msg") << "the monitor runs in this process";
}

TEST_F(BusTest, SlotZeroIsKeptForMidZero)
{
    Module m("mod");
    ASSERT_EQ(m.Result(), 0u);
    for (uint32_t mid = 1; mid <= 15; ++mid) {
        ASSERT_EQ(OSAK_MSG_RegisterMIDByName("mod", mid, Nop), 0u) << mid;
    }
    EXPECT_EQ(OSAK_MSG_RegisterMIDByName("mod", 16, Nop), OSAK_MSG_ERR_MID_FULL);
    EXPECT_EQ(OSAK_MSG_RegisterMIDByName("mod", 0, Nop), 0u);
    EXPECT_EQ(OSAK_MSG_RegisterMIDByName("mod", 7, Nop), 0u) << "replacing takes no slot";
    MSG_S_ModuleHead *head = MSG_GetModuleHeadByName("mod");
    EXPECT_EQ(head->ulMidNum, 16u);
    const uint32_t *mids = reinterpret_cast<const uint32_t *>(
        reinterpret_cast<uint8_t *>(head->pstShm) + head->pstApp->ulMidOffset);
    EXPECT_EQ(mids[0], 0u);
    EXPECT_EQ(OSAK_MSG_UnRegMIDByName("mod", 7), 0u);
    EXPECT_EQ(head->ulMidNum, 15u);
    EXPECT_EQ(OSAK_MSG_RegisterMIDByName("mod", 16, Nop), 0u) << "the freed slot";
}

// The name-less forms act on the module created last.
TEST_F(BusTest, NamelessFormsUseTheNewestModule)
{
    EXPECT_EQ(OSAK_MSG_RegisterMID(1, Nop), OSAK_MSG_ERR_NO_MODULE);
    EXPECT_EQ(OSAK_MSG_Destroy(), OSAK_MSG_ERR_NO_MODULE);
    EXPECT_EQ(OSAK_MSG_GetAndDispatch(1), OSAK_MSG_ERR_NO_MODULE);
    ASSERT_EQ(OSAK_MSG_Init("first", 100, 10), 0u);
    ASSERT_EQ(OSAK_MSG_Init("second", 100, 10), 0u);
    EXPECT_STREQ(MSG_GetFirstModuleName(), "second");
    EXPECT_EQ(MSG_GetFirstModuleHead(), MSG_GetModuleHeadByName("first"));
    EXPECT_EQ(OSAK_MSG_RegisterMID(4, Nop), 0u);
    EXPECT_GE(msgtest::EntryMid("second", 4), 0);
    EXPECT_EQ(OSAK_MSG_GetAndDispatch(1), OSAK_MSG_ERR_NO_MSG);
    EXPECT_EQ(OSAK_MSG_UnRegMID(4), 0u);
    EXPECT_EQ(OSAK_MSG_Destroy(), 0u);
    EXPECT_EQ(MSG_GetModuleHeadByName("second"), nullptr);
    EXPECT_EQ(OSAK_MSG_Destroy(), 0u);
    EXPECT_EQ(MSG_GetModuleHeadByName("first"), nullptr);
}

// A module first made without a queue gets one when asked again with both sizes.
TEST_F(BusTest, QueueAddedToAModuleMadeWithout)
{
    ASSERT_EQ(OSAK_MSG_Init("late", 0, 0), 0u);
    EXPECT_EQ(EntryOf("late")->iQueueID, -1);
    ASSERT_EQ(OSAK_MSG_Init("late", 4096, 8), 0u);
    EXPECT_NE(EntryOf("late")->iQueueID, -1);
    EXPECT_EQ(MSG_GetModuleHeadByName("late")->ulRefCount, 2u);
    EXPECT_EQ(OSAK_MSG_DestroyByName("late"), 0u);
    EXPECT_EQ(OSAK_MSG_DestroyByName("late"), 0u);
}

TEST_F(BusTest, DestroyedNameCanBeCreatedAgain)
{
    for (int i = 0; i < 3; ++i) {
        Module m("again");
        ASSERT_EQ(m.Result(), 0u) << i;
        EXPECT_EQ(OSAK_MSG_RegisterMIDByName("again", 1, Nop), 0u);
    }
}

// Another thread sends to a module while it is being created and destroyed: each send either
// reaches it or is refused, and the creation publishes the module safely (ThreadSanitizer).
TEST_F(BusTest, SendsWhileTheModuleIsCreatedAndDestroyed)
{
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread sender([&stop, &sent] {
        uint32_t word = 0;
        while (!stop.load()) {
            if (OSAK_MSG_AsynSend(&word, sizeof(word), "come_go", 0, "come_go", 1, 3, nullptr) ==
                0) {
                sent.fetch_add(1);
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 20; ++i) {
        Module m("come_go");
        ASSERT_EQ(m.Result(), 0u) << i;
    }
    stop.store(true);
    sender.join();
}

// Without a monitor the area has no memory: creation and the quit request fail at once.
TEST(BusWithoutMonitor, FailsAtOnce)
{
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(OSAK_MSG_Init("nuv_media", 0xFFFF, 1024), OSAK_MSG_ERR_SHM_AT);
    EXPECT_EQ(OSAK_MSGP_Uninit(), OSAK_MSG_ERR_SHM_AT);
    EXPECT_EQ(OSAK_MSGP_IsRuning(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    uint32_t word = 0;
    EXPECT_EQ(OSAK_MSG_AsynSend(&word, 4, "a", 0, "b", 0, 3, nullptr), OSAK_MSG_ERR_NO_MODULE);
    char name[MSG_NAME_LEN];
    EXPECT_EQ(OSAK_MSG_GetAppName(name), OSAK_MSG_ERR_NOT_INIT);
    // A monitor started afterwards is not disturbed by the attempts.
    msgtest::Monitor monitor;
    ASSERT_TRUE(monitor.Running());
    msgtest::Module m("nuv_media");
    EXPECT_EQ(m.Result(), 0u);
}

TEST_F(BusTest, SecondMonitorIsRefused)
{
    EXPECT_EQ(OSAK_MSGP_Main(), OSAK_MSG_ERR_EXIST);
    Module m("still");
    EXPECT_EQ(m.Result(), 0u);
}

// The one long test: with "msg" and 15 modules the table is full, and the monitor never
// answers the 16th creation.
TEST_F(BusTest, FullTableTimesOutAfterTenSeconds)
{
    msgtest::LogCapture log;
    std::vector<std::unique_ptr<Module>> modules;
    for (int i = 0; i < 15; ++i) {
        modules.emplace_back(new Module(("m" + std::to_string(i)).c_str(), 0, 0));
        ASSERT_EQ(modules.back()->Result(), 0u) << i;
    }
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(OSAK_MSG_Init("one_more", 100, 10), OSAK_MSG_ERR_QUE_CREATE);
    auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    EXPECT_LT(waited, std::chrono::seconds(15));
    EXPECT_TRUE(log.Has(OSAK_MSG_ERR_APP_NONE, "no idle block"));
    EXPECT_TRUE(log.Has(OSAK_MSG_ERR_QUE_CREATE, "time is out,fail to creat queue"));
    EXPECT_EQ(MSG_GetModuleHeadByName("one_more"), nullptr);
}

}  // namespace
