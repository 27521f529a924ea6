// The bus's hooks, constants, log line and the forced re-creation of a module.
#include <cstdarg>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;
using msgtest::Module;

uint64_t g_debugSum = 0;

void Debug(uint64_t a, uint64_t b, uint64_t c, uint64_t d, va_list args)
{
    g_debugSum = a + b + c + d + static_cast<uint64_t>(va_arg(args, int));
}

const char *Dir()
{
    return "/data/nuv";
}

TEST(BusHooks, DefaultsAndReplacements)
{
    EXPECT_STREQ(OSAK_EXC_GetFileDir(), "./nuv");
    EXPECT_EQ(OSAK_MSG_RegExcGetFileDir(Dir), 0u);
    EXPECT_STREQ(OSAK_EXC_GetFileDir(), "/data/nuv");
    EXPECT_EQ(OSAK_MSG_RegExcGetFileDir(nullptr), 0u);

    EXC_DebugEx(1, 2, 3, 4, 5);  // no hook: nothing happens
    EXPECT_EQ(OSAK_MSG_RegExcDebugEx(Debug), 0u);
    EXC_DebugEx(1, 2, 3, 4, 5);
    EXPECT_EQ(g_debugSum, 15u);
    EXPECT_EQ(OSAK_MSG_RegExcDebugEx(nullptr), 0u);

    EXPECT_EQ(g_ulExcFileNum, 10u);
    EXPECT_EQ(g_ulExcFlashSpace, 0x100000u);
    EXPECT_STREQ(g_pcExcFileTag, "blackboxlog");
    EXPECT_EQ(g_pfnMsgShowModInfoFunc, nullptr);

    {
        msgtest::LogCapture log;
        OSAK_MSG_Log(3, 0x80168001, "f.cpp", 7, "text");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].level, 3u);
    }
    testing::internal::CaptureStderr();
    OSAK_MSG_Log(4, 0x8016800C, "msg_send.cpp", 12, "msgsnd failed!\n");
    OSAK_MSG_MsgQBlock(3, "mod", nullptr);  // without a status: nothing written
    MSG_S_QueueStat st = {};
    st.ullMsgs = 9;
    OSAK_MSG_MsgQBlock(3, "mod", &st);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "msglog(4)[msg_send.cpp:12]:ret:0x8016800c, info:msgsnd failed!\n\n"
              "[warning]happend a MsgQ block. msgQid=[3],pcAppName=[mod],pid=[0], current msg "
              "num=[9]\r\n");
}

// An entry of the name that this process does not know (another process's, left behind) is
// removed through the monitor before the module is made.
TEST_F(BusTest, ForcedCreationRemovesAStaleEntry)
{
    Module tool("tool");
    MSG_S_Command init = {};
    init.ulCmd = MSG_INIT;
    strcpy(init.acName, "ghost");
    init.ulArg1 = 100;
    init.ulArg2 = 10;
    ASSERT_EQ(OSAK_MSG_AsynSend(&init, sizeof(init), "tool", 0, "msg", 0, 2, nullptr), 0u);
    ASSERT_TRUE(msgtest::Eventually([] { return msg_findProc(msg_GetShm(), "ghost") != nullptr; }));
    EXPECT_EQ(OSAK_MSG_Init("ghost", 100, 10), OSAK_MSG_ERR_EXIST);
    ASSERT_EQ(OSAK_MSG_ForciblyInit("ghost", 100, 10), 0u);
    EXPECT_EQ(MSG_GetModuleHeadByName("ghost")->ulRefCount, 1u);
    char helper[MSG_NAME_LEN];
    snprintf(helper, sizeof(helper), "FD_%d", static_cast<int>(getpid()));
    EXPECT_EQ(msg_findProc(msg_GetShm(), helper), nullptr) << "the helper module is gone";
    EXPECT_EQ(OSAK_MSG_DestroyByName("ghost"), 0u);
    EXPECT_EQ(OSAK_MSG_ForciblyInit(nullptr, 1, 1), OSAK_MSG_ERR_NULL);
    EXPECT_EQ(OSAK_MSG_ForciblyInit("abcdefghijkl", 1, 1), OSAK_MSG_ERR_PARA);
}

}  // namespace
