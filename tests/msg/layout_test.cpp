// The shared area as the monitor lays it out, read from the live area, against python3's
// offsets computed from the region sizes.
#include <sstream>

#include "msg_test_util.h"

namespace {

using msgtest::BusTest;

// The configurations: the default, W = 2, C8 = 1, and an odd number of entries that puts some
// region locks on 4-byte boundaries.
const std::vector<std::vector<uint32_t>> kConfigs = {
    std::vector<uint32_t>(msgtest::kDefaultConfig, msgtest::kDefaultConfig + MSG_CFG_NUM),
    {16, 40, 12, 16, 32, 16384, 1024, 16, 10, 60000},
    {16, 16, 12, 16, 32, 16384, 1024, 16, 1, 60000},
    {15, 33, 3, 5, 7, 8192, 64, 3, 1, 60000},
};

// python3, once for every configuration: the region offsets, the total length, the rows of
// entry 1 and the bitmap of multicast group 1, each line one configuration.
std::vector<uint32_t> PythonLayout(const std::vector<uint32_t> &config)
{
    static const std::vector<std::vector<uint32_t>> s_layouts = [] {
        std::ostringstream prog;
        prog << "configs = [";
        for (const std::vector<uint32_t> &c : kConfigs) {
            prog << "[";
            for (uint32_t v : c) {
                prog << v << ",";
            }
            prog << "],";
        }
        prog
            << "]\n"
               "for c in configs:\n"
               "    w = (c[1] + 31) // 32\n"
               "    sizes = [('app', 56 * c[0]), ('stat', 56 * c[4]), ('mid', 8 * c[1] * c[0]),\n"
               "             ('slot', 4 * c[3] * c[0]), ('trace', 40 * c[3]),\n"
               "             ('mc', 72 + 16 * c[2] + 4 * c[0] * w * c[2]),\n"
               "             ('extra', 72 + 20 * c[0]), ('listen', 72 + (32 + 12 * c[8]) * c[7])]\n"
               "    off, at = 144, {}\n"
               "    for name, size in sizes:\n"
               "        at[name] = off\n"
               "        off += size\n"
               "    print(at['app'], at['stat'], at['mid'], at['slot'], at['trace'], at['mc'],\n"
               "          at['extra'], at['listen'], off, at['slot'] + 4 * c[3],\n"
               "          at['mid'] + 8 * c[1], at['mid'] + 8 * c[1] + 4 * c[1],\n"
               "          at['mc'] + 72 + 16 * c[2] + 4 * c[0] * w)\n";
        std::istringstream out(
            nuvtest::RunCommand(std::string(NUV_PYTHON3) + " -c \"" + prog.str() + "\""));
        std::vector<std::vector<uint32_t>> layouts;
        std::string line;
        while (std::getline(out, line)) {
            std::istringstream fields(line);
            std::vector<uint32_t> v;
            uint32_t x;
            while (fields >> x) {
                v.push_back(x);
            }
            layouts.push_back(v);
        }
        return layouts;
    }();
    for (size_t i = 0; i < kConfigs.size() && i < s_layouts.size(); ++i) {
        if (kConfigs[i] == config) {
            return s_layouts[i];
        }
    }
    return {};
}

class Layout : public msgtest::BusTest,
               public ::testing::WithParamInterface<std::vector<uint32_t>> {};

TEST_P(Layout, LiveAreaMatchesTheRegionSizes)
{
    const std::vector<uint32_t> &config = GetParam();
    Restart(config.data());
    MSG_S_ShmHead *shm = msg_GetShm();
    ASSERT_NE(shm, nullptr);
    std::vector<uint32_t> want = PythonLayout(config);
    ASSERT_EQ(want.size(), 13u);
    std::vector<uint32_t> got = {shm->ulAppOffset,       shm->ulStatOffset,   shm->ulMidOffset,
                                 shm->ulTraceSlotOffset, shm->ulTraceOffset,  shm->ulMCOffset,
                                 shm->ulExtraOffset,     shm->ulListenOffset, shm->ulTotalLen};
    MSG_S_AppEntry *second =
        reinterpret_cast<MSG_S_AppEntry *>(reinterpret_cast<uint8_t *>(shm) + shm->ulAppOffset) + 1;
    MSG_S_MCGroup *group1 =
        reinterpret_cast<MSG_S_MCGroup *>(reinterpret_cast<uint8_t *>(shm) + shm->ulMCOffset + 72) +
        1;
    got.insert(got.end(), {second->ulTraceSlotOffset, second->ulStatOffset, second->ulMidOffset,
                           group1->ulBitmapOffset});
    EXPECT_EQ(got, want);
    EXPECT_EQ(MSGP_GetSharedMemLen(), want[8]);
    EXPECT_EQ(shm->ulAppNum, config[0]);
    EXPECT_EQ(shm->ulMidNum, config[1]);
    EXPECT_EQ(shm->ulMCNum, config[2]);
    EXPECT_EQ(shm->ulTraceNum, config[3]);
    EXPECT_EQ(shm->ulStatNum, config[4]);
    EXPECT_EQ(shm->ulListenNum, config[7]);
    EXPECT_EQ(shm->ulListenMember, config[8]);

    // The monitor is entry 0; every other entry is free, with all MID slots free.
    MSG_S_AppEntry *table = second - 1;
    EXPECT_STREQ(table[0].acName, "msg");
    EXPECT_NE(table[0].iQueueID, -1);
    EXPECT_EQ(table[0].ulByteLimit, config[5]);
    EXPECT_EQ(table[0].ulMsgCount, config[6]);
    EXPECT_EQ(second->acName[0], '\0');
    EXPECT_EQ(second->iQueueID, -1);
    const uint32_t *mids =
        reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(shm) + second->ulMidOffset);
    for (uint32_t k = 0; k < config[1]; ++k) {
        EXPECT_EQ(mids[k], MSG_MID_FREE) << k;
    }

    // A module created in this configuration works.
    msgtest::Module a("a");
    ASSERT_EQ(a.Result(), 0u);
    EXPECT_EQ(OSAK_MSG_RegisterMIDByName("a", config[1] - 1, [](MSG_S_Block *) { return 0u; }), 0u);
}

INSTANTIATE_TEST_SUITE_P(Configurations, Layout, ::testing::ValuesIn(kConfigs));

// The default configuration's figures, stated.
TEST_F(BusTest, DefaultAreaIs10472Bytes)
{
    MSG_S_ShmHead *shm = msg_GetShm();
    ASSERT_NE(shm, nullptr);
    EXPECT_EQ(shm->ulTotalLen, 10472u);
    std::vector<uint32_t> starts = {shm->ulAppOffset,       shm->ulStatOffset,  shm->ulMidOffset,
                                    shm->ulTraceSlotOffset, shm->ulTraceOffset, shm->ulMCOffset,
                                    shm->ulExtraOffset,     shm->ulListenOffset};
    EXPECT_EQ(starts, (std::vector<uint32_t>{144, 1040, 2832, 4880, 5904, 6544, 7576, 7968}));
    EXPECT_EQ(shm->ulLastMsgID, 0u);
}

TEST_F(BusTest, ConfigurationIsFixedWhileTheMonitorRuns)
{
    uint32_t other[MSG_CFG_NUM] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    EXPECT_EQ(OSAK_MSGSetMaxConfigArray(other), 1u);
    EXPECT_EQ(g_msg_Config[0], 16u);
    EXPECT_EQ(OSAK_MSGSetMaxConfigArray(nullptr), 1u);
}

}  // namespace
