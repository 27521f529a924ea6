// Chained hash table: a randomised model test against std::unordered_map (saves, lookups,
// removals and walks that delete as they go), and the cases the table's rules single out.

#include "commlib_hash.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "nuv_os_adapter.h"

namespace {

constexpr uint32_t kKeyLen = 8;

struct Item {
    int value;
};

int g_keysFreed = 0;
int g_itemsFreed = 0;
bool g_failHash = false;

uint32_t HashKey(void *key, uint32_t *hash)
{
    if (g_failHash) {
        return 1;
    }
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < kKeyLen; i++) {
        h = (h ^ static_cast<uint8_t *>(key)[i]) * 16777619u;
    }
    *hash = h;
    return 0;
}

uint32_t CmpKey(void *key, void *stored)
{
    return memcmp(key, stored, kKeyLen) == 0 ? 0 : 1;
}

// Key copies are the table's blocks from the OS adapter's allocator.
void FreeKey(void *key)
{
    g_keysFreed++;
    OSAK_MemFreeD(key, __LINE__, __FILE__);
}

void FreeItem(void *item)
{
    g_itemsFreed++;
    delete static_cast<Item *>(item);
}

std::string Key(uint32_t k)
{
    char buf[kKeyLen + 1];
    snprintf(buf, sizeof(buf), "k%07u", k);
    return std::string(buf, kKeyLen);
}

class HashTable : public testing::Test {
protected:
    void SetUp() override
    {
        g_keysFreed = 0;
        g_itemsFreed = 0;
        g_failHash = false;
    }
    void Make(uint32_t buckets)
    {
        ASSERT_EQ(OSAK_Hash_Init(buckets, HashKey, CmpKey, FreeKey, FreeItem, &table_), 0u);
    }
    uint32_t Save(const std::string &key, int value)
    {
        auto *item = new Item{value};
        uint32_t r = OSAK_Hash_SaveNode(table_, const_cast<char *>(key.data()), kKeyLen, item);
        if (r != 0) {
            delete item;
        }
        return r;
    }
    int Query(const std::string &key, uint32_t *ret)
    {
        void *item = nullptr;
        *ret = OSAK_Hash_QueryNode(table_, const_cast<char *>(key.data()), &item);
        return item != nullptr ? static_cast<Item *>(item)->value : -1;
    }
    // Every stored value, read from the table's own fields (bucket order, chain order).
    std::vector<int> Values()
    {
        auto *h = static_cast<Hash_S_Head *>(table_);
        std::vector<int> v;
        for (uint32_t b = 0; b < h->ulHashSize; b++) {
            for (Hash_S_Node *n = h->pstruBase[b]; n != nullptr; n = n->pstruNNode) {
                v.push_back(static_cast<Item *>(n->pstruUserNode)->value);
            }
        }
        return v;
    }

    void *table_ = nullptr;
};

struct Walk {
    void *table;
    std::vector<int> visited;
    int deleteModulo;
};

uint32_t VisitAndDelete(void *cond, void *item, void **)
{
    auto *w = static_cast<Walk *>(cond);
    int v = static_cast<Item *>(item)->value;
    w->visited.push_back(v);
    if (w->deleteModulo != 0 && v % w->deleteModulo == 0) {
        EXPECT_EQ(OSAK_Hash_DeleteCurNode(w->table), 0u);
    }
    return 0;
}

TEST_F(HashTable, RandomOperationsMatchUnorderedMap)
{
    Make(37);
    std::unordered_map<std::string, int> model;
    std::mt19937 rng(99);
    for (int step = 0; step < 6000; step++) {
        std::string key = Key(rng() % 400);
        int op = static_cast<int>(rng() % 8);
        uint32_t r = 0;
        if (op <= 2) {
            int value = step;
            r = Save(key, value);
            if (model.count(key) != 0) {
                ASSERT_EQ(r, 90u);
            } else {
                ASSERT_EQ(r, 0u);
                model[key] = value;
            }
        } else if (op == 3) {
            int got = Query(key, &r);
            if (model.empty()) {
                ASSERT_EQ(r, 60u);
            } else if (model.count(key) == 0) {
                ASSERT_EQ(r, 30u);
            } else {
                ASSERT_EQ(r, 0u);
                ASSERT_EQ(got, model[key]);
            }
        } else if (op == 4) {
            void *item = nullptr;
            r = OSAK_Hash_RemoveNode(table_, const_cast<char *>(key.data()), &item);
            if (model.empty()) {
                ASSERT_EQ(r, 60u);
            } else if (model.count(key) == 0) {
                ASSERT_EQ(r, 30u);
            } else {
                ASSERT_EQ(r, 0u);
                ASSERT_EQ(static_cast<Item *>(item)->value, model[key]);
                delete static_cast<Item *>(item);
                model.erase(key);
            }
        } else if (op == 5 && model.count(key) != 0) {
            ASSERT_EQ(OSAK_Hash_DeleteNode(table_, const_cast<char *>(key.data())), 0u);
            model.erase(key);
        } else if (op == 6 && !model.empty() && step % 10 == 0) {
            // A walk that deletes as it goes visits every item exactly once.
            Walk w{table_, {}, 2 + static_cast<int>(rng() % 3)};
            ASSERT_EQ(OSAK_Hash_Process_List(table_, VisitAndDelete, &w, nullptr), 0u);
            std::vector<int> expect;
            for (const auto &kv : model) {
                expect.push_back(kv.second);
            }
            std::sort(expect.begin(), expect.end());
            std::sort(w.visited.begin(), w.visited.end());
            ASSERT_EQ(w.visited, expect);
            for (auto it = model.begin(); it != model.end();) {
                it = it->second % w.deleteModulo == 0 ? model.erase(it) : std::next(it);
            }
        }
        uint32_t n = 0;
        ASSERT_EQ(OSAK_Hash_Get_NodeNumber(table_, &n), 0u);
        ASSERT_EQ(n, model.size()) << "step " << step;
    }
    std::vector<int> values = Values();
    std::vector<int> expect;
    for (const auto &kv : model) {
        expect.push_back(kv.second);
    }
    std::sort(values.begin(), values.end());
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(values, expect);
    int keysBefore = g_keysFreed;
    EXPECT_EQ(OSAK_Hash_DeInit(table_, OSAK_HASH_FreeUserNode_Yes), 0u);
    EXPECT_EQ(g_keysFreed - keysBefore, static_cast<int>(model.size()));
}

TEST_F(HashTable, OneBucketChainsNewestFirstAndCursorRemoval)
{
    Make(1);
    ASSERT_EQ(Save(Key(1), 1), 0u);
    ASSERT_EQ(Save(Key(2), 2), 0u);
    ASSERT_EQ(Save(Key(3), 3), 0u);
    EXPECT_EQ(Save(Key(2), 20), 90u);  // keys are unique
    EXPECT_EQ(Values(), std::vector<int>({3, 2, 1}));
    Walk w{table_, {}, 0};
    EXPECT_EQ(OSAK_Hash_Process_List(table_, VisitAndDelete, &w, nullptr), 0u);
    EXPECT_EQ(w.visited, std::vector<int>({3, 2, 1}));
    // The cursor follows queries; removing it moves it to the successor in the chain.
    uint32_t r = 0;
    EXPECT_EQ(Query(Key(2), &r), 2);
    void *item = nullptr;
    EXPECT_EQ(OSAK_Hash_RemoveCurNode(table_, &item), 0u);
    EXPECT_EQ(static_cast<Item *>(item)->value, 2);
    delete static_cast<Item *>(item);
    EXPECT_EQ(OSAK_Hash_DeleteCurNode(table_), 0u);  // the successor: 1
    EXPECT_EQ(Values(), std::vector<int>({3}));
    EXPECT_EQ(OSAK_Hash_RemoveCurNode(table_, &item), 100u);  // the chain ended: no cursor
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(OSAK_Hash_DeInit(table_, OSAK_HASH_FreeUserNode_Yes), 0u);
}

TEST_F(HashTable, FailingHashAndEmptyTable)
{
    Make(8);
    g_failHash = true;
    void *item = nullptr;
    // An empty table answers before the hash function is asked.
    EXPECT_EQ(OSAK_Hash_RemoveNode(table_, const_cast<char *>("k0000001"), &item), 60u);
    EXPECT_EQ(OSAK_Hash_QueryNode(table_, const_cast<char *>("k0000001"), &item), 60u);
    EXPECT_EQ(Save(Key(1), 1), 80u);
    g_failHash = false;
    ASSERT_EQ(Save(Key(1), 1), 0u);
    g_failHash = true;
    EXPECT_EQ(OSAK_Hash_RemoveNode(table_, const_cast<char *>("k0000001"), &item), 80u);
    EXPECT_EQ(OSAK_Hash_QueryNode(table_, const_cast<char *>("k0000001"), &item), 80u);
    g_failHash = false;
    EXPECT_EQ(OSAK_Hash_DeInit(table_, OSAK_HASH_FreeUserNode_Yes), 0u);
}

// With "No" no callback runs and the items stay with the caller; the key copies, which
// belong to the table, are released all the same (the sanitizer's leak check sees to it).
TEST_F(HashTable, DeInitNoKeepsItemsAndReleasesKeyCopies)
{
    Make(4);
    std::vector<Item *> items;
    for (int i = 0; i < 10; i++) {
        auto *it = new Item{i};
        items.push_back(it);
        ASSERT_EQ(OSAK_Hash_SaveNode(table_, const_cast<char *>(Key(i).data()), kKeyLen, it), 0u);
    }
    EXPECT_EQ(OSAK_Hash_DeInit(table_, OSAK_HASH_FreeUserNode_No), 0u);
    EXPECT_EQ(g_keysFreed, 0);
    EXPECT_EQ(g_itemsFreed, 0);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(items[i]->value, i);
        delete items[i];
    }
}

// The key's first four bytes are its hash, so each case picks its bucket directly.
uint32_t HashIsKey(void *key, uint32_t *hash)
{
    memcpy(hash, key, sizeof(*hash));
    return 0;
}

// Every node sits in the bucket of its hash value modulo the bucket count, for hash values at
// both ends of the 32-bit range and bucket counts that divide it evenly or not at all.
TEST_F(HashTable, BucketIsHashModuloCount)
{
    const uint32_t counts[] = {1, 2, 3, 7, 37, 1000, 65536, 65537, 1000003};
    const uint32_t hashes[] = {0,           1,           2,           36,          999,
                               65535,       65536,       1000002,     1000003,     0x7FFFFFFFu,
                               0x80000000u, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x9E3779B9u};
    for (uint32_t count : counts) {
        void *t = nullptr;
        ASSERT_EQ(OSAK_Hash_Init(count, HashIsKey, CmpKey, FreeKey, FreeItem, &t), 0u);
        std::vector<Item> items(sizeof(hashes) / sizeof(hashes[0]));
        for (size_t i = 0; i < items.size(); i++) {
            char key[kKeyLen] = {};
            memcpy(key, &hashes[i], sizeof(hashes[i]));
            key[4] = static_cast<char>(i);  // keys stay distinct when hashes repeat
            items[i].value = static_cast<int>(i);
            ASSERT_EQ(OSAK_Hash_SaveNode(t, key, kKeyLen, &items[i]), 0u);
            void *found = nullptr;
            ASSERT_EQ(OSAK_Hash_QueryNode(t, key, &found), 0u) << count << " " << hashes[i];
            EXPECT_EQ(found, &items[i]);
        }
        auto *h = static_cast<Hash_S_Head *>(t);
        for (size_t i = 0; i < items.size(); i++) {
            bool seen = false;
            for (Hash_S_Node *n = h->pstruBase[hashes[i] % count]; n != nullptr;
                 n = n->pstruNNode) {
                seen = seen || n->pstruUserNode == &items[i];
            }
            EXPECT_TRUE(seen) << "bucket count " << count << ", hash " << hashes[i];
        }
        EXPECT_EQ(OSAK_Hash_DeInit(t, OSAK_HASH_FreeUserNode_No), 0u);
    }
}

TEST_F(HashTable, Arguments)
{
    void *t = nullptr;
    EXPECT_EQ(OSAK_Hash_Init(0, HashKey, CmpKey, FreeKey, FreeItem, &t), 10u);
    EXPECT_EQ(OSAK_Hash_Init(4, nullptr, CmpKey, FreeKey, FreeItem, &t), 10u);
    EXPECT_EQ(OSAK_Hash_Init(4, HashKey, CmpKey, nullptr, FreeItem, &t), 10u);
    EXPECT_EQ(OSAK_Hash_Init(0xFFFFFFFFu, HashKey, CmpKey, FreeKey, FreeItem, &t), 20u);
    Make(4);
    Item item{1};
    EXPECT_EQ(OSAK_Hash_SaveNode(table_, const_cast<char *>("k0000001"), 0, &item), 10u);
    EXPECT_EQ(OSAK_Hash_SaveNode(table_, nullptr, kKeyLen, &item), 10u);
    EXPECT_EQ(OSAK_Hash_SaveNode(table_, const_cast<char *>("k0000001"), kKeyLen, nullptr), 10u);
    EXPECT_EQ(OSAK_Hash_Process_List(table_, VisitAndDelete, nullptr, nullptr), 60u);
    uint32_t n = 0;
    EXPECT_EQ(OSAK_Hash_Get_ListSize(table_, &n), 0u);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(OSAK_Hash_Get_ListSize(nullptr, &n), 10u);
    EXPECT_EQ(OSAK_Hash_DeInit(table_, OSAK_HASH_FreeUserNode_Yes), 0u);
}

}  // namespace
