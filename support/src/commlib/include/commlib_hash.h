#ifndef COMMLIB_HASH_H_
#define COMMLIB_HASH_H_

/* Chained hash table of caller-owned items under caller-defined keys. The table keeps its
 * own copy of each key (made with the OS adapter's allocator and released through the key
 * release callback) and a cursor like the lists. No locking: callers serialise. */

#include <stdint.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct osakHash_S_Node {
    void *pstruKey;      /* the table's copy of the key */
    void *pstruUserNode; /* the caller's item */
    struct osakHash_S_Node *pstruNNode;
} Hash_S_Node;

/* Returns 0 and writes the hash value on success. */
typedef uint32_t (*OSAK_Hash_Function)(void *key, uint32_t *hash);
/* 0 means equal. */
typedef uint32_t (*OSAK_Hash_NodeCmp)(void *key, void *storedKey);
typedef void (*OSAK_Hash_FreeKey)(void *keyCopy);
typedef void (*OSAK_Hash_FreeNode)(void *item);
typedef uint32_t (*OSAK_Hash_ProcessFun)(void *condition, void *item, void **other);

/* The head and its bucket array are one block; the array directly follows the head. */
typedef struct osakHash_S_Head {
    uint32_t ulHashSize; /* bucket count, at least 1 */
    uint32_t ulNodeNum;
    Hash_S_Node **pstruBase;
    OSAK_Hash_Function pfunHashFun;
    OSAK_Hash_NodeCmp pfunCmpNode;
    OSAK_Hash_FreeKey pfunFreeKey;
    OSAK_Hash_FreeNode pfunFreeNode;
    Hash_S_Node *pstruNow;
} Hash_S_Head;

enum osakHashErrCode {
    OSAK_ERR_HASH_INVALID_PARA = 10,
    OSAK_ERR_HASH_MEMORY = 20,
    OSAK_ERR_HASH_FIND = 30,
    OSAK_ERR_HASH_HEAD = 40,
    OSAK_ERR_HASH_TAIL = 50,
    OSAK_ERR_HASH_NULL = 60,
    OSAK_ERR_HASH_BREAK = 70,
    OSAK_ERR_HASH_HASHVALUE = 80,
    OSAK_ERR_HASH_RESAVE = 90,
    OSAK_ERR_HASH_NOW_NULL = 100,
    OSAK_ERR_HASH_BUTT = 110
};

typedef enum osakHashFreeUserNode {
    OSAK_HASH_FreeUserNode_Yes = 0,
    OSAK_HASH_FreeUserNode_No = 1,
    OSAK_HASH_FreeUserNode_BUTT = 2
} OSAK_E_HASH_FreeUserNode;

NUV_COMMLIB_API uint32_t OSAK_Hash_Init(uint32_t ulHashSize, OSAK_Hash_Function pfunHash,
                                        OSAK_Hash_NodeCmp pfunCmp, OSAK_Hash_FreeKey pfunFreeKey,
                                        OSAK_Hash_FreeNode pfunFreeNode, void **ppHash);
NUV_COMMLIB_API uint32_t OSAK_Hash_DeInit(void *pHash, OSAK_E_HASH_FreeUserNode enFree);
NUV_COMMLIB_API uint32_t OSAK_Hash_SaveNode(void *pHash, void *pKey, uint32_t ulKeyLen,
                                            void *pItem);
NUV_COMMLIB_API uint32_t OSAK_Hash_RemoveNode(void *pHash, void *pKey, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_Hash_DeleteNode(void *pHash, void *pKey);
NUV_COMMLIB_API uint32_t OSAK_Hash_RemoveCurNode(void *pHash, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_Hash_DeleteCurNode(void *pHash);
NUV_COMMLIB_API uint32_t OSAK_Hash_QueryNode(void *pHash, void *pKey, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_Hash_Process_List(void *pHash, OSAK_Hash_ProcessFun pfunProcess,
                                                void *pCondition, void **ppOther);
NUV_COMMLIB_API uint32_t OSAK_Hash_Get_ListSize(void *pHash, uint32_t *pulSize);
NUV_COMMLIB_API uint32_t OSAK_Hash_Get_NodeNumber(void *pHash, uint32_t *pulNum);

#ifdef __cplusplus
}
#endif

#endif
