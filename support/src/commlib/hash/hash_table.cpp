// Chained hash table: a fixed bucket array right behind the head, one singly linked chain per
// bucket, new nodes at the front of their chain, and a cursor on the last node touched.

#include "commlib_hash.h"

#include <stddef.h>
#include <string.h>

#include "nuv_os_adapter.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(Hash_S_Node) == 12, "node layout of the 32-bit build");
static_assert(sizeof(Hash_S_Head) == 32, "head layout of the 32-bit build");
#endif
static_assert(offsetof(Hash_S_Head, pstruBase) == 8, "head field order");
static_assert(sizeof(Hash_S_Head) % alignof(Hash_S_Node *) == 0,
              "bucket array follows the head aligned");

namespace {

// Kept in the table's own block after the bucket array (callers see only the head and the
// array): the constant for the bucket of a hash value without a division (BucketIndex).
struct HashExtra {
    uint64_t ullModMagic;
};

Hash_S_Head *AsTable(void *pHash)
{
    return static_cast<Hash_S_Head *>(pHash);
}

constexpr uint64_t ExtraOffset(uint32_t ulHashSize)
{
    return (sizeof(Hash_S_Head) + static_cast<uint64_t>(ulHashSize) * sizeof(Hash_S_Node *) +
            alignof(HashExtra) - 1) /
           alignof(HashExtra) * alignof(HashExtra);
}

HashExtra *ExtraOf(Hash_S_Head *pstHash)
{
    return reinterpret_cast<HashExtra *>(reinterpret_cast<char *>(pstHash) +
                                         ExtraOffset(pstHash->ulHashSize));
}

// ulHash % ulSize by two multiplications with ullMagic = 2^64 / ulSize rounded up, exact for
// every 32-bit hash and bucket count (D. Lemire, "Faster remainder by direct computation",
// 2019). A division takes several times as long and lies on every lookup's critical path.
// Without a 128-bit product (32-bit targets) the plain remainder.
uint64_t ModMagic(uint32_t ulSize)
{
    return UINT64_MAX / ulSize + 1;
}

uint32_t BucketIndex(uint32_t ulHash, uint32_t ulSize, uint64_t ullMagic)
{
#if defined(__SIZEOF_INT128__)
    uint64_t ullLow = ullMagic * ulHash;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(ullLow) * ulSize) >> 64);
#else
    (void)ullMagic;
    return ulHash % ulSize;
#endif
}

uint32_t BucketOf(Hash_S_Head *pstHash, void *pKey, uint32_t *pulBucket)
{
    uint32_t ulHash = 0;
    if (pstHash->pfunHashFun(pKey, &ulHash) != 0) {
        return OSAK_ERR_HASH_HASHVALUE;
    }
    *pulBucket = BucketIndex(ulHash, pstHash->ulHashSize, ExtraOf(pstHash)->ullModMagic);
    return 0;
}

// The link that points at the node with an equal key in the bucket, or null.
Hash_S_Node **FindLink(Hash_S_Head *pstHash, uint32_t ulBucket, void *pKey)
{
    for (Hash_S_Node **pp = &pstHash->pstruBase[ulBucket]; *pp != nullptr;
         pp = &(*pp)->pstruNNode) {
        if (pstHash->pfunCmpNode(pKey, (*pp)->pstruKey) == 0) {
            return pp;
        }
    }
    return nullptr;
}

// Unlinks *ppLink, puts the cursor on its successor, releases the key copy through the key
// release and the node itself; returns the item.
void *TakeItem(Hash_S_Head *pstHash, Hash_S_Node **ppLink)
{
    Hash_S_Node *pstNode = *ppLink;
    void *pItem = pstNode->pstruUserNode;
    *ppLink = pstNode->pstruNNode;
    pstHash->pstruNow = pstNode->pstruNNode;
    pstHash->pfunFreeKey(pstNode->pstruKey);
    OSAK_MemFreeD(pstNode, __LINE__, __FILE__);
    pstHash->ulNodeNum--;
    return pItem;
}

// The argument test and key search shared by Remove and Query: 0 with the link that points
// at the node of an equal key, else the error; *ppItem is cleared once the arguments pass.
uint32_t LookUp(Hash_S_Head *pstHash, void *pKey, void **ppItem, Hash_S_Node ***pppLink)
{
    if (pstHash == nullptr || pKey == nullptr || ppItem == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    *ppItem = nullptr;
    if (pstHash->ulNodeNum == 0) {
        return OSAK_ERR_HASH_NULL;
    }
    uint32_t ulBucket = 0;
    uint32_t ulRet = BucketOf(pstHash, pKey, &ulBucket);
    if (ulRet != 0) {
        return ulRet;
    }
    *pppLink = FindLink(pstHash, ulBucket, pKey);
    return *pppLink != nullptr ? 0 : OSAK_ERR_HASH_FIND;
}

uint32_t ReleaseTaken(Hash_S_Head *pstHash, uint32_t ulRet, void *pItem)
{
    if (ulRet == 0 && pItem != nullptr) {
        pstHash->pfunFreeNode(pItem);
    }
    return ulRet;
}

}  // namespace

extern "C" {

uint32_t OSAK_Hash_Init(uint32_t ulHashSize, OSAK_Hash_Function pfunHash, OSAK_Hash_NodeCmp pfunCmp,
                        OSAK_Hash_FreeKey pfunFreeKey, OSAK_Hash_FreeNode pfunFreeNode,
                        void **ppHash)
{
    if (ulHashSize == 0 || pfunHash == nullptr || pfunCmp == nullptr || pfunFreeKey == nullptr ||
        pfunFreeNode == nullptr || ppHash == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    // Size in 64 bits: on a 32-bit build bucket count x pointer size can exceed the address space.
    uint64_t ullSize = ExtraOffset(ulHashSize) + sizeof(HashExtra);
    if (ullSize > UINT32_MAX || ullSize > SIZE_MAX) {
        return OSAK_ERR_HASH_MEMORY;
    }
    auto *pstHash = static_cast<Hash_S_Head *>(
        OSAK_MemMallocS(static_cast<uint32_t>(ullSize), 0, __LINE__, __FILE__));
    if (pstHash == nullptr) {
        return OSAK_ERR_HASH_MEMORY;
    }
    pstHash->ulHashSize = ulHashSize;
    pstHash->pstruBase = reinterpret_cast<Hash_S_Node **>(pstHash + 1);
    ExtraOf(pstHash)->ullModMagic = ModMagic(ulHashSize);
    pstHash->pfunHashFun = pfunHash;
    pstHash->pfunCmpNode = pfunCmp;
    pstHash->pfunFreeKey = pfunFreeKey;
    pstHash->pfunFreeNode = pfunFreeNode;
    *ppHash = pstHash;
    return 0;
}

// With OSAK_HASH_FreeUserNode_Yes keys and items go to their release callbacks. With any
// other value no callback runs and the items stay with the caller, but the key copies are
// the table's own blocks: they are released here rather than lost with the table.
uint32_t OSAK_Hash_DeInit(void *pHash, OSAK_E_HASH_FreeUserNode enFree)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    if (pstHash == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    for (uint32_t b = 0; b < pstHash->ulHashSize; b++) {
        Hash_S_Node *p = pstHash->pstruBase[b];
        while (p != nullptr) {
            Hash_S_Node *pstNext = p->pstruNNode;
            if (enFree == OSAK_HASH_FreeUserNode_Yes) {
                pstHash->pfunFreeKey(p->pstruKey);
                pstHash->pfunFreeNode(p->pstruUserNode);
            } else {
                OSAK_MemFreeD(p->pstruKey, __LINE__, __FILE__);
            }
            OSAK_MemFreeD(p, __LINE__, __FILE__);
            p = pstNext;
        }
    }
    OSAK_MemFreeD(pstHash, __LINE__, __FILE__);
    return 0;
}

uint32_t OSAK_Hash_SaveNode(void *pHash, void *pKey, uint32_t ulKeyLen, void *pItem)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    if (pstHash == nullptr || pKey == nullptr || pItem == nullptr || ulKeyLen == 0) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    uint32_t ulBucket = 0;
    uint32_t ulRet = BucketOf(pstHash, pKey, &ulBucket);
    if (ulRet != 0) {
        return ulRet;
    }
    if (FindLink(pstHash, ulBucket, pKey) != nullptr) {
        return OSAK_ERR_HASH_RESAVE;
    }
    void *pKeyCopy = OSAK_MemMallocD(ulKeyLen, __LINE__, __FILE__);
    if (pKeyCopy == nullptr) {
        return OSAK_ERR_HASH_MEMORY;
    }
    // Every field of the node is set below: it needs no zero fill first.
    auto *pstNode =
        static_cast<Hash_S_Node *>(OSAK_MemMallocD(sizeof(Hash_S_Node), __LINE__, __FILE__));
    if (pstNode == nullptr) {
        OSAK_MemFreeD(pKeyCopy, __LINE__, __FILE__);
        return OSAK_ERR_HASH_MEMORY;
    }
    memcpy(pKeyCopy, pKey, ulKeyLen);
    pstNode->pstruKey = pKeyCopy;
    pstNode->pstruUserNode = pItem;
    pstNode->pstruNNode = pstHash->pstruBase[ulBucket];
    pstHash->pstruBase[ulBucket] = pstNode;
    pstHash->ulNodeNum++;
    pstHash->pstruNow = pstNode;
    return 0;
}

uint32_t OSAK_Hash_RemoveNode(void *pHash, void *pKey, void **ppItem)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    Hash_S_Node **ppLink = nullptr;
    uint32_t ulRet = LookUp(pstHash, pKey, ppItem, &ppLink);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppItem = TakeItem(pstHash, ppLink);
    return 0;
}

uint32_t OSAK_Hash_DeleteNode(void *pHash, void *pKey)
{
    void *pItem = nullptr;
    uint32_t ulRet = OSAK_Hash_RemoveNode(pHash, pKey, &pItem);
    return ReleaseTaken(AsTable(pHash), ulRet, pItem);
}

uint32_t OSAK_Hash_RemoveCurNode(void *pHash, void **ppItem)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    if (pstHash == nullptr || ppItem == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    *ppItem = nullptr;
    Hash_S_Node *pstNow = pstHash->pstruNow;
    if (pstNow == nullptr) {
        return OSAK_ERR_HASH_NOW_NULL;
    }
    uint32_t ulBucket = 0;
    uint32_t ulRet = BucketOf(pstHash, pstNow->pstruKey, &ulBucket);
    if (ulRet != 0) {
        return ulRet;
    }
    // Unlink by identity: the chain is searched for the node itself, not for an equal key.
    for (Hash_S_Node **pp = &pstHash->pstruBase[ulBucket]; *pp != nullptr;
         pp = &(*pp)->pstruNNode) {
        if (*pp == pstNow) {
            *ppItem = TakeItem(pstHash, pp);
            return 0;
        }
    }
    return OSAK_ERR_HASH_FIND;
}

uint32_t OSAK_Hash_DeleteCurNode(void *pHash)
{
    void *pItem = nullptr;
    uint32_t ulRet = OSAK_Hash_RemoveCurNode(pHash, &pItem);
    return ReleaseTaken(AsTable(pHash), ulRet, pItem);
}

// The lookup written out on its own, without the link bookkeeping that removal needs: on a
// table too large for the caches, successive lookups overlap in the processor only as far as
// each one is short. The bucket count and array never change after Init, so they are read
// before the caller's hash function runs.
uint32_t OSAK_Hash_QueryNode(void *pHash, void *pKey, void **ppItem)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    if (pstHash == nullptr || pKey == nullptr || ppItem == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    *ppItem = nullptr;
    if (pstHash->ulNodeNum == 0) {
        return OSAK_ERR_HASH_NULL;
    }
    Hash_S_Node **ppBase = pstHash->pstruBase;
    const uint32_t ulSize = pstHash->ulHashSize;
    const uint64_t ullMagic = ExtraOf(pstHash)->ullModMagic;
    const OSAK_Hash_NodeCmp pfunCmp = pstHash->pfunCmpNode;
    uint32_t ulHash = 0;
    if (pstHash->pfunHashFun(pKey, &ulHash) != 0) {
        return OSAK_ERR_HASH_HASHVALUE;
    }
    for (Hash_S_Node *p = ppBase[BucketIndex(ulHash, ulSize, ullMagic)]; p != nullptr;
         p = p->pstruNNode) {
        if (pfunCmp(pKey, p->pstruKey) == 0) {
            pstHash->pstruNow = p;
            *ppItem = p->pstruUserNode;
            return 0;
        }
    }
    return OSAK_ERR_HASH_FIND;
}

// Buckets in index order, each chain from the front. The walk goes on at the node's
// successor when the callback left the cursor on it, else at the new current node (removing
// the current node moves the cursor to its successor in the chain); null ends the bucket.
uint32_t OSAK_Hash_Process_List(void *pHash, OSAK_Hash_ProcessFun pfunProcess, void *pCondition,
                                void **ppOther)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    if (pstHash == nullptr || pfunProcess == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    if (pstHash->ulNodeNum == 0) {
        return OSAK_ERR_HASH_NULL;
    }
    for (uint32_t b = 0; b < pstHash->ulHashSize; b++) {
        Hash_S_Node *pstNode = pstHash->pstruBase[b];
        while (pstNode != nullptr) {
            pstHash->pstruNow = pstNode;
            if (pfunProcess(pCondition, pstNode->pstruUserNode, ppOther) != 0) {
                return OSAK_ERR_HASH_BREAK;
            }
            pstNode = pstHash->pstruNow == pstNode ? pstNode->pstruNNode : pstHash->pstruNow;
        }
    }
    return 0;
}

uint32_t OSAK_Hash_Get_ListSize(void *pHash, uint32_t *pulSize)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    if (pstHash == nullptr || pulSize == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    *pulSize = pstHash->ulHashSize;
    return 0;
}

uint32_t OSAK_Hash_Get_NodeNumber(void *pHash, uint32_t *pulNum)
{
    Hash_S_Head *pstHash = AsTable(pHash);
    if (pstHash == nullptr || pulNum == nullptr) {
        return OSAK_ERR_HASH_INVALID_PARA;
    }
    *pulNum = pstHash->ulNodeNum;
    return 0;
}

}  // extern "C"
