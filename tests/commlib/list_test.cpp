// The cursor lists: the doubly linked list and the fixed-capacity list share one interface,
// so one randomised model test (against std::list with an iterator for the cursor) and one
// set of cursor cases run over both, each with its own result codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <random>
#include <set>
#include <vector>

#include "commlib_dlink.h"
#include "commlib_slink.h"

namespace {

using Cmp = uint32_t (*)(const void *, void *);
using Proc = uint32_t (*)(void *, void *, void **);

// Released items, recorded by the release callback.
std::multiset<int> g_released;

void Release(void *item)
{
    g_released.insert(*static_cast<int *>(item));
}

uint32_t SameValue(const void *cond, void *item)
{
    return *static_cast<const int *>(cond) == *static_cast<int *>(item) ? 0 : 1;
}

// One list family: its functions and its result codes.
struct Family {
    const char *name;
    uint32_t (*init)(uint32_t capacity, void **list);
    uint32_t (*deinit)(void *, int);
    uint32_t (*insert)(void *, void *, int);
    uint32_t (*remove)(void *, const void *, Cmp, void **);
    uint32_t (*del)(void *, const void *, Cmp);
    uint32_t (*query)(void *, const void *, Cmp, void **);
    uint32_t (*count)(void *, uint32_t *);
    uint32_t (*setCur)(void *);
    uint32_t (*getCur)(void *, void **);
    uint32_t (*prior)(void *);
    uint32_t (*next)(void *);
    uint32_t (*getPrior)(void *, void **);
    uint32_t (*getNext)(void *, void **);
    uint32_t (*removeCur)(void *, void **);
    uint32_t (*deleteCur)(void *);
    uint32_t (*head)(void *, void **);
    uint32_t (*tail)(void *, void **);
    uint32_t (*removeHead)(void *, void **);
    uint32_t (*removeTail)(void *, void **);
    uint32_t (*process)(void *, Proc, void *, void **);
    // Items head to tail, read from the list's own fields, and the cursor's item.
    std::vector<int> (*items)(void *);
    int (*cursor)(void *);
    uint32_t errFind, errHead, errTail, errNull, errBreak, errFull;
    uint32_t capacity;  // 0: unbounded
};

std::vector<int> DItems(void *l)
{
    auto *h = static_cast<DLinkList_S_Head *>(l);
    std::vector<int> v;
    const DLinkList_S_Node *prev = nullptr;
    for (const DLinkList_S_Node *n = h->pstruFirstNode; n != nullptr; n = n->pstruNNode) {
        EXPECT_EQ(n->pstruPNode, prev);
        v.push_back(*static_cast<int *>(n->pstruUserNode));
        prev = n;
    }
    EXPECT_EQ(h->pstruLastNode, prev);
    EXPECT_EQ(h->ulTotalNum, v.size());
    return v;
}

int DCursor(void *l)
{
    auto *h = static_cast<DLinkList_S_Head *>(l);
    return h->pstruNow == nullptr ? -1 : *static_cast<int *>(h->pstruNow->pstruUserNode);
}

std::vector<int> SItems(void *l)
{
    auto *h = static_cast<SLinkList_S_Head *>(l);
    std::vector<int> v;
    uint32_t prev = OSAK_SLL_NO_NODE;
    for (uint32_t i = h->ulFirstNode; i != OSAK_SLL_NO_NODE; i = h->pstruBase[i].ulNNode) {
        EXPECT_LT(i, h->ulTotalNum);
        EXPECT_EQ(h->pstruBase[i].ulPNode, prev);
        v.push_back(*static_cast<int *>(h->pstruBase[i].pstruUserNode));
        prev = i;
    }
    EXPECT_EQ(h->ulLastNode, prev);
    EXPECT_EQ(h->ulUseNum, v.size());
    uint32_t freeCount = 0;
    for (uint32_t i = h->ulFirstNoUseNode; i != OSAK_SLL_NO_NODE && freeCount <= h->ulTotalNum;
         i = h->pstruBase[i].ulNNode) {
        freeCount++;
    }
    EXPECT_EQ(freeCount + v.size(), h->ulTotalNum) << "free chain";
    return v;
}

int SCursor(void *l)
{
    auto *h = static_cast<SLinkList_S_Head *>(l);
    return h->ulNow == OSAK_SLL_NO_NODE ? -1
                                        : *static_cast<int *>(h->pstruBase[h->ulNow].pstruUserNode);
}

const Family kDLink = {
    "dlink",
    [](uint32_t, void **l) { return OSAK_DLinkList_Init(nullptr, Release, l); },
    [](void *l, int f) {
        return OSAK_DLinkList_Deinit(l, static_cast<OSAK_E_DLL_FreeUserNode>(f));
    },
    [](void *l, void *i, int p) {
        return OSAK_DLinkList_Insert(l, i, static_cast<OSAK_E_DLL_Insert_Position>(p));
    },
    OSAK_DLinkList_Remove,
    OSAK_DLinkList_Delete,
    OSAK_DLinkList_Query,
    OSAK_DLinkList_Get_NodeNumber,
    OSAK_DLinkList_Set_CurPtr,
    OSAK_DLinkList_Get_CurNode,
    OSAK_DLinkList_PriorPtr,
    OSAK_DLinkList_NextPtr,
    OSAK_DLinkList_Get_PriorNode,
    OSAK_DLinkList_Get_NextNode,
    OSAK_DLinkList_Remove_CurNode,
    OSAK_DLinkList_Delete_CurNode,
    OSAK_DLinkList_Get_HeadNode,
    OSAK_DLinkList_Get_TailNode,
    OSAK_DLinkList_Remove_HeadNode,
    OSAK_DLinkList_Remove_TailNode,
    OSAK_DLinkList_Process_List,
    DItems,
    DCursor,
    OSAK_ERR_DLL_FIND,
    OSAK_ERR_DLL_HEAD,
    OSAK_ERR_DLL_TAIL,
    OSAK_ERR_DLL_NULL,
    OSAK_ERR_DLL_BREAK,
    0,
    0,
};

const Family kSLink = {
    "slink",
    [](uint32_t c, void **l) { return OSAK_SLinkList_Init(c, nullptr, Release, l); },
    [](void *l, int f) {
        return OSAK_SLinkList_Deinit(l, static_cast<OSAK_E_SLL_FreeUserNode>(f));
    },
    [](void *l, void *i, int p) {
        return OSAK_SLinkList_Insert(l, i, static_cast<OSAK_E_SLL_Insert_Position>(p));
    },
    OSAK_SLinkList_Remove,
    OSAK_SLinkList_Delete,
    OSAK_SLinkList_Query,
    OSAK_SLinkList_Get_NodeNumber,
    OSAK_SLinkList_Set_CurPtr,
    OSAK_SLinkList_Get_CurNode,
    OSAK_SLinkList_PriorPtr,
    OSAK_SLinkList_NextPtr,
    OSAK_SLinkList_Get_PriorNode,
    OSAK_SLinkList_Get_NextNode,
    OSAK_SLinkList_Remove_CurNode,
    OSAK_SLinkList_Delete_CurNode,
    OSAK_SLinkList_Get_HeadNode,
    OSAK_SLinkList_Get_TailNode,
    OSAK_SLinkList_Remove_HeadNode,
    OSAK_SLinkList_Remove_TailNode,
    OSAK_SLinkList_Process_List,
    SItems,
    SCursor,
    OSAK_ERR_SLL_FIND,
    OSAK_ERR_SLL_HEAD,
    OSAK_ERR_SLL_TAIL,
    OSAK_ERR_SLL_NULL,
    OSAK_ERR_SLL_BREAK,
    OSAK_ERR_SLL_FULL,
    24,
};

class Lists : public testing::TestWithParam<const Family *> {
protected:
    void SetUp() override
    {
        g_released.clear();
        f_ = GetParam();
        ASSERT_EQ(f_->init(f_->capacity != 0 ? f_->capacity : 1000, &list_), 0u);
        for (int i = 0; i < 5000; i++) {
            pool_[i] = i;
        }
    }
    void TearDown() override
    {
        if (list_ != nullptr) {
            EXPECT_EQ(f_->deinit(list_, 1), 0u);
        }
    }
    void Fill(std::initializer_list<int> values)
    {
        for (int v : values) {
            ASSERT_EQ(f_->insert(list_, &pool_[v], 1), 0u);
        }
    }

    const Family *f_ = nullptr;
    void *list_ = nullptr;
    int pool_[5000];
};

// The model: a std::list and an iterator for the cursor (end() when there is none). Removal
// moves the cursor to the successor, else the predecessor.
struct Model {
    std::list<int> l;
    std::list<int>::iterator cur = l.end();

    void Insert(int v, int pos)
    {
        if (l.empty()) {
            cur = l.insert(l.end(), v);
            return;
        }
        switch (pos) {
        case 0:
            cur = l.insert(l.begin(), v);
            break;
        case 1:
            cur = l.insert(l.end(), v);
            break;
        case 2:
            cur = l.insert(cur, v);
            break;
        default:
            cur = l.insert(std::next(cur), v);
            break;
        }
    }
    void Erase(std::list<int>::iterator it)
    {
        auto next = l.erase(it);
        cur = next != l.end() ? next : (l.empty() ? l.end() : std::prev(l.end()));
    }
    int Cursor() const { return cur == l.end() ? -1 : *cur; }
};

struct WalkCtx {
    const Family *f;
    void *list;
    std::vector<int> visited;
    int deleteModulo;
};

uint32_t WalkAndDelete(void *cond, void *item, void **)
{
    auto *ctx = static_cast<WalkCtx *>(cond);
    int v = *static_cast<int *>(item);
    ctx->visited.push_back(v);
    if (v % ctx->deleteModulo == 0) {
        EXPECT_EQ(ctx->f->deleteCur(ctx->list), 0u);
    }
    return 0;
}

TEST_P(Lists, RandomOperationsMatchTheModel)
{
    std::mt19937 rng(12345);
    Model m;
    int nextValue = 0;
    uint32_t capacity = f_->capacity != 0 ? f_->capacity : 1000;
    for (int step = 0; step < 4000; step++) {
        int op = static_cast<int>(rng() % 10);
        void *item = nullptr;
        if (op <= 2) {
            int pos = static_cast<int>(rng() % 5);  // 4 is no position
            int v = nextValue++;
            uint32_t r = f_->insert(list_, &pool_[v], pos);
            if (m.l.size() == capacity) {
                ASSERT_EQ(r, f_->errFull);
            } else if (pos == 4 && !m.l.empty()) {
                ASSERT_EQ(r, 10u);
            } else {
                ASSERT_EQ(r, 0u);
                m.Insert(v, pos);
            }
        } else if (op == 3 && !m.l.empty()) {
            // Remove by condition: the first match from the head.
            auto it = std::next(m.l.begin(), static_cast<long>(rng() % m.l.size()));
            int v = *it;
            ASSERT_EQ(f_->remove(list_, &v, SameValue, &item), 0u);
            ASSERT_EQ(*static_cast<int *>(item), v);
            m.Erase(std::find(m.l.begin(), m.l.end(), v));
        } else if (op == 4) {
            int v = static_cast<int>(rng() % 1500);
            uint32_t r = f_->query(list_, &v, SameValue, &item);
            auto it = std::find(m.l.begin(), m.l.end(), v);
            if (m.l.empty()) {
                ASSERT_EQ(r, f_->errNull);
            } else if (it == m.l.end()) {
                ASSERT_EQ(r, f_->errFind);
            } else {
                ASSERT_EQ(r, 0u);
                m.cur = it;
            }
        } else if (op == 5) {
            uint32_t r = f_->prior(list_);
            if (m.l.empty()) {
                ASSERT_EQ(r, f_->errNull);
            } else if (m.cur == m.l.begin()) {
                ASSERT_EQ(r, f_->errHead);
            } else {
                ASSERT_EQ(r, 0u);
                --m.cur;
            }
        } else if (op == 6) {
            uint32_t r = f_->getNext(list_, &item);
            if (m.l.empty()) {
                ASSERT_EQ(r, f_->errNull);
            } else if (std::next(m.cur) == m.l.end()) {
                ASSERT_EQ(r, f_->errTail);
            } else {
                ASSERT_EQ(r, 0u);
                ++m.cur;
                ASSERT_EQ(*static_cast<int *>(item), *m.cur);
            }
        } else if (op == 7 && !m.l.empty()) {
            switch (rng() % 3) {
            case 0:
                ASSERT_EQ(f_->removeCur(list_, &item), 0u);
                m.Erase(m.cur);
                break;
            case 1:
                ASSERT_EQ(f_->removeHead(list_, &item), 0u);
                m.Erase(m.l.begin());
                break;
            default:
                ASSERT_EQ(f_->removeTail(list_, &item), 0u);
                m.Erase(std::prev(m.l.end()));
                break;
            }
        } else if (op == 8 && !m.l.empty()) {
            // A walk whose callback deletes some items, the tail included at times: every
            // item is visited once, in order.
            WalkCtx ctx{f_, list_, {}, 2 + static_cast<int>(rng() % 4)};
            std::vector<int> expect(m.l.begin(), m.l.end());
            ASSERT_EQ(f_->process(list_, WalkAndDelete, &ctx, nullptr), 0u);
            ASSERT_EQ(ctx.visited, expect);
            for (int v : expect) {
                m.cur = std::find(m.l.begin(), m.l.end(), v);
                if (v % ctx.deleteModulo == 0) {
                    m.Erase(m.cur);
                }
            }
        } else if (op == 9) {
            ASSERT_EQ(f_->setCur(list_), 0u);
            m.cur = m.l.begin();
        }
        ASSERT_EQ(f_->items(list_), std::vector<int>(m.l.begin(), m.l.end())) << "step " << step;
        ASSERT_EQ(f_->cursor(list_), m.Cursor()) << "step " << step;
    }
}

TEST_P(Lists, CursorRules)
{
    void *item = nullptr;
    // Empty list: no cursor moves, no items.
    EXPECT_EQ(f_->prior(list_), f_->errNull);
    EXPECT_EQ(f_->next(list_), f_->errNull);
    EXPECT_EQ(f_->getCur(list_, &item), f_->errNull);
    EXPECT_EQ(f_->removeCur(list_, &item), f_->errNull);
    EXPECT_EQ(f_->process(list_, WalkAndDelete, nullptr, nullptr), f_->errNull);
    // A position outside the enumeration is taken for the first node only.
    EXPECT_EQ(f_->insert(list_, &pool_[1], 7), 0u);
    EXPECT_EQ(f_->insert(list_, &pool_[2], 7), 10u);
    EXPECT_EQ(f_->items(list_), std::vector<int>({1}));
    // Before the current node when it is the head: the new node becomes head and current.
    EXPECT_EQ(f_->insert(list_, &pool_[3], 2), 0u);
    EXPECT_EQ(f_->items(list_), std::vector<int>({3, 1}));
    EXPECT_EQ(f_->cursor(list_), 3);
    EXPECT_EQ(f_->prior(list_), f_->errHead);
    EXPECT_EQ(f_->setCur(list_), 0u);
    EXPECT_EQ(f_->getNext(list_, &item), 0u);
    EXPECT_EQ(f_->next(list_), f_->errTail);
    // Removing the head moves the cursor to the new head wherever it stood.
    Fill({4, 5});
    EXPECT_EQ(f_->cursor(list_), 5);
    EXPECT_EQ(f_->removeHead(list_, &item), 0u);
    EXPECT_EQ(*static_cast<int *>(item), 3);
    EXPECT_EQ(f_->cursor(list_), 1);
    // Removing the tail when it is current makes the new tail current.
    EXPECT_EQ(f_->query(list_, &pool_[5], SameValue, &item), 0u);
    EXPECT_EQ(f_->removeCur(list_, &item), 0u);
    EXPECT_EQ(f_->cursor(list_), 4);
    EXPECT_EQ(f_->items(list_), std::vector<int>({1, 4}));
    // Removing the only node leaves nothing current.
    EXPECT_EQ(f_->removeTail(list_, &item), 0u);
    EXPECT_EQ(f_->removeTail(list_, &item), 0u);
    EXPECT_EQ(f_->cursor(list_), -1);
    EXPECT_EQ(f_->removeHead(list_, &item), f_->errNull);
    EXPECT_EQ(item, nullptr);
    // A search needs a callback: the list has none and none is given.
    EXPECT_EQ(f_->query(list_, &pool_[1], nullptr, &item), 10u);
    EXPECT_EQ(f_->del(list_, &pool_[1], SameValue), f_->errNull);
    EXPECT_TRUE(g_released.empty());
}

uint32_t StopAtThree(void *cond, void *item, void **other)
{
    (void)cond;
    *other = item;
    return *static_cast<int *>(item) == 3 ? 1 : 0;
}

uint32_t DeleteTail(void *cond, void *item, void **)
{
    auto *ctx = static_cast<WalkCtx *>(cond);
    ctx->visited.push_back(*static_cast<int *>(item));
    void *tail = nullptr;
    EXPECT_EQ(ctx->f->tail(ctx->list, &tail), 0u);
    if (tail == item) {
        EXPECT_EQ(ctx->f->deleteCur(ctx->list), 0u);
    }
    return 0;
}

TEST_P(Lists, WalkStopsOnRequestAndVisitsANewTailOnce)
{
    Fill({1, 2, 3, 4});
    void *other = nullptr;
    EXPECT_EQ(f_->process(list_, StopAtThree, nullptr, &other), f_->errBreak);
    EXPECT_EQ(*static_cast<int *>(other), 3);
    EXPECT_EQ(f_->cursor(list_), 3);
    // Deleting the tail ends the walk; the new tail (3) is not called a second time.
    WalkCtx ctx{f_, list_, {}, 0};
    EXPECT_EQ(f_->process(list_, DeleteTail, &ctx, nullptr), 0u);
    EXPECT_EQ(ctx.visited, std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(f_->items(list_), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(g_released, std::multiset<int>({4}));
}

TEST_P(Lists, DeinitReleasesItemsOnlyWhenAsked)
{
    Fill({1, 2, 3});
    EXPECT_EQ(f_->deinit(list_, 1), 0u);  // "No"
    EXPECT_TRUE(g_released.empty());
    ASSERT_EQ(f_->init(f_->capacity != 0 ? f_->capacity : 10, &list_), 0u);
    Fill({1, 2, 3});
    EXPECT_EQ(f_->deinit(list_, 0), 0u);  // "Yes"
    EXPECT_EQ(g_released, std::multiset<int>({1, 2, 3}));
    list_ = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Both, Lists, testing::Values(&kDLink, &kSLink),
                         [](const testing::TestParamInfo<const Family *> &i) {
                             return std::string(i.param->name);
                         });

TEST(SLinkList, CapacityAndSlotReuse)
{
    int a = 1, b = 2, c = 3;
    void *list = nullptr;
    EXPECT_EQ(OSAK_SLinkList_Init(0, nullptr, Release, &list), 10u);
    EXPECT_EQ(OSAK_SLinkList_Init(2, nullptr, nullptr, &list), 10u);
    ASSERT_EQ(OSAK_SLinkList_Init(2, nullptr, Release, &list), 0u);
    auto *h = static_cast<SLinkList_S_Head *>(list);
    EXPECT_EQ(reinterpret_cast<void *>(h->pstruBase), reinterpret_cast<void *>(h + 1));
    EXPECT_EQ(OSAK_SLinkList_Insert(list, &a, OSAK_SLL_Insert_After_LastNode), 0u);
    EXPECT_EQ(OSAK_SLinkList_Insert(list, &b, OSAK_SLL_Insert_After_LastNode), 0u);
    EXPECT_EQ(OSAK_SLinkList_Insert(list, &c, OSAK_SLL_Insert_After_LastNode), 30u);
    EXPECT_EQ(SItems(list), std::vector<int>({1, 2}));
    // The slot of a removed head is the first one reused.
    uint32_t headSlot = h->ulFirstNode;
    void *item = nullptr;
    EXPECT_EQ(OSAK_SLinkList_Remove_HeadNode(list, &item), 0u);
    EXPECT_EQ(OSAK_SLinkList_Insert(list, &c, OSAK_SLL_Insert_After_LastNode), 0u);
    EXPECT_EQ(h->ulLastNode, headSlot);
    // An invalid position gives the node back to the free chain.
    EXPECT_EQ(OSAK_SLinkList_Remove_TailNode(list, &item), 0u);
    EXPECT_EQ(OSAK_SLinkList_Insert(list, &c, static_cast<OSAK_E_SLL_Insert_Position>(5)), 10u);
    uint32_t n = 0;
    EXPECT_EQ(OSAK_SLinkList_Get_NodeNumber(list, &n), 0u);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(OSAK_SLinkList_Get_ListSize(list, &n), 0u);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(SLinkList_Insert_FreeNode(list, 2), 10u);
    EXPECT_EQ(SLinkList_Insert_FreeNode(list, OSAK_SLL_NO_NODE), 10u);
    EXPECT_EQ(SLinkList_Remove_FreeNode(nullptr), OSAK_SLL_NO_NODE);
    EXPECT_EQ(OSAK_SLinkList_Deinit(list, OSAK_SLL_FreeUserNode_No), 0u);
    // A capacity whose array would not fit the address space is refused, not wrapped.
    EXPECT_EQ(OSAK_SLinkList_Init(0xFFFFFFFFu, nullptr, Release, &list), 20u);
}

TEST(DLinkList, NullArguments)
{
    void *list = nullptr;
    void *item = nullptr;
    int v = 1;
    EXPECT_EQ(OSAK_DLinkList_Init(nullptr, nullptr, &list), 10u);
    EXPECT_EQ(OSAK_DLinkList_Init(nullptr, Release, nullptr), 10u);
    ASSERT_EQ(OSAK_DLinkList_Init(SameValue, Release, &list), 0u);
    EXPECT_EQ(OSAK_DLinkList_Insert(list, nullptr, OSAK_DLL_Insert_After_LastNode), 10u);
    EXPECT_EQ(OSAK_DLinkList_Insert(nullptr, &v, OSAK_DLL_Insert_After_LastNode), 10u);
    EXPECT_EQ(OSAK_DLinkList_Remove(list, nullptr, nullptr, &item), 10u);
    EXPECT_EQ(OSAK_DLinkList_Remove(list, &v, nullptr, nullptr), 10u);
    EXPECT_EQ(OSAK_DLinkList_Get_NodeNumber(list, nullptr), 10u);
    EXPECT_EQ(OSAK_DLinkList_Process_List(list, nullptr, nullptr, nullptr), 10u);
    // The list's own compare callback serves when none is given.
    EXPECT_EQ(OSAK_DLinkList_Insert(list, &v, OSAK_DLL_Insert_After_LastNode), 0u);
    EXPECT_EQ(OSAK_DLinkList_Query(list, &v, nullptr, &item), 0u);
    EXPECT_EQ(item, &v);
    EXPECT_EQ(OSAK_DLinkList_Deinit(nullptr, OSAK_DLL_FreeUserNode_Yes), 10u);
    EXPECT_EQ(OSAK_DLinkList_Deinit(list, OSAK_DLL_FreeUserNode_No), 0u);
}

}  // namespace
