// The timing wheel on its own: durations to ticks, the far lists' relative revolutions, and
// the tick at which every node expires.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "tmr_wheel.h"

namespace {

TEST(TimerWheel, DurationsRoundToTheNearestTick)
{
    struct Case {
        uint32_t ms;
        uint32_t ticks;
    };
    const Case cases[] = {
        {0, 1},
        {4, 1},
        {5, 1},
        {14, 1},
        {15, 2},
        {100, 10},
        {10230, 1023},
        {10235, 1024},
        {15000, 1500},
        // Near 2^32 the rounding must not wrap to one tick.
        {0xFFFFFFFBu, 429496729u},
        {0xFFFFFFFFu, 429496730u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tmr_TicksOfMs(c.ms), c.ticks) << c.ms << " ms";
    }
}

class WheelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(tmr_WheelInit(&m_wheel), 0); }
    void TearDown() override { tmr_WheelRelease(&m_wheel); }

    TmrRelNode *Node(int id)
    {
        m_nodes.emplace_back();
        TmrRelNode *node = &m_nodes.back();
        *node = TmrRelNode{};
        tmr_NodeSelfLink(node);
        node->iSlot = id;
        return node;
    }
    // Nodes of a bucket's far list, front to back.
    std::vector<TmrRelNode *> Far(uint32_t bucket)
    {
        std::vector<TmrRelNode *> out;
        TmrLink *head = &m_wheel.pstBuckets[bucket].stFar;
        for (TmrLink *at = head->pstNext; at != head; at = at->pstNext) {
            out.push_back(reinterpret_cast<TmrRelNode *>(at));
        }
        return out;
    }

    TmrWheel m_wheel{};
    std::deque<TmrRelNode> m_nodes;
};

TEST_F(WheelTest, NearAndFarListsByDuration)
{
    TmrRelNode *near = Node(0);
    TmrRelNode *far = Node(1);
    tmr_WheelInsert(&m_wheel, near, 1023);
    tmr_WheelInsert(&m_wheel, far, 1024);
    EXPECT_EQ(near->iListKind, 0);
    EXPECT_EQ(near->ulPosition, 1023u);
    EXPECT_EQ(far->iListKind, 1);
    EXPECT_EQ(far->ulPosition, 0u | 1024u);
}

TEST_F(WheelTest, FarListKeepsRevolutionsRelativeToThePredecessor)
{
    // Totals of 1, 3 and 2 revolutions into the same bucket (5).
    TmrRelNode *one = Node(1);
    TmrRelNode *three = Node(3);
    TmrRelNode *two = Node(2);
    tmr_WheelInsert(&m_wheel, one, 1 * 1024 + 5);
    tmr_WheelInsert(&m_wheel, three, 3 * 1024 + 5);
    tmr_WheelInsert(&m_wheel, two, 2 * 1024 + 5);
    EXPECT_EQ(Far(5), (std::vector<TmrRelNode *>{one, two, three}));
    for (TmrRelNode *n : Far(5)) {
        EXPECT_EQ(n->ulPosition, 5u | 1024u) << "node " << n->iSlot;
    }
    tmr_WheelUnlink(&m_wheel, two);
    EXPECT_FALSE(tmr_NodeIsLinked(two));
    EXPECT_EQ(Far(5), (std::vector<TmrRelNode *>{one, three}));
    EXPECT_EQ(one->ulPosition, 5u | 1024u);
    EXPECT_EQ(three->ulPosition, 5u | 2048u);
}

struct FireLog {
    static std::vector<std::pair<int, uint32_t>> &Get()
    {
        static std::vector<std::pair<int, uint32_t>> s_log;
        return s_log;
    }
};
TmrWheel *g_turning = nullptr;
void LogFire(TmrRelNode *node)
{
    EXPECT_FALSE(tmr_NodeIsLinked(node));
    FireLog::Get().push_back({node->iSlot, g_turning->ulCursor});
}

TEST_F(WheelTest, EveryNodeExpiresExactlyAtItsTick)
{
    // Started part-way round so that durations wrap the wheel.
    const uint32_t start = 1000;
    m_wheel.ulCursor = start;
    const uint32_t ticks[] = {1, 24, 1023, 1024, 1025, 2048, 2048, 3000, 5 * 1024, 5 * 1024 + 1};
    for (size_t i = 0; i < sizeof(ticks) / sizeof(ticks[0]); ++i) {
        tmr_WheelInsert(&m_wheel, Node(static_cast<int>(i)), ticks[i]);
    }
    FireLog::Get().clear();
    g_turning = &m_wheel;
    for (uint32_t t = 0; t <= 6 * 1024; ++t) {
        tmr_WheelTurn(&m_wheel, LogFire);
    }
    std::vector<std::pair<int, uint32_t>> want;
    for (size_t i = 0; i < sizeof(ticks) / sizeof(ticks[0]); ++i) {
        want.push_back({static_cast<int>(i), start + ticks[i]});  // equal totals keep order
    }
    EXPECT_EQ(FireLog::Get(), want);
}

TEST_F(WheelTest, UnlinkedFarNodeGivesItsRevolutionsToItsFollower)
{
    TmrRelNode *a = Node(0);
    TmrRelNode *b = Node(1);
    tmr_WheelInsert(&m_wheel, a, 2 * 1024);
    tmr_WheelInsert(&m_wheel, b, 3 * 1024);
    tmr_WheelUnlink(&m_wheel, a);
    FireLog::Get().clear();
    g_turning = &m_wheel;
    for (uint32_t t = 0; t <= 3 * 1024; ++t) {
        tmr_WheelTurn(&m_wheel, LogFire);
    }
    EXPECT_EQ(FireLog::Get(), (std::vector<std::pair<int, uint32_t>>{{1, 3 * 1024}}));
}

}  // namespace
