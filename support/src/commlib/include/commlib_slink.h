#ifndef COMMLIB_SLINK_H_
#define COMMLIB_SLINK_H_

/* Linked list of caller-owned items whose nodes live in one array of fixed capacity, linked
 * by index in both directions; free nodes form a chain of their own. Nothing is allocated
 * after OSAK_SLinkList_Init. Same functions, cursor rules and callbacks as the doubly
 * linked list, with this family's result codes. No locking: callers serialise. */

#include <stdint.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Index value meaning "no node". */
#define OSAK_SLL_NO_NODE 0xFFFFFFFFu

typedef struct osakSLinkList_S_Node {
    uint32_t ulPNode;    /* previous node, OSAK_SLL_NO_NODE at the head */
    uint32_t ulNNode;    /* next node (in a free node: the next free node) */
    void *pstruUserNode; /* the caller's item */
} SLinkList_S_Node;

typedef uint32_t (*OSAK_SLinkList_NodeCmp)(const void *condition, void *item);
typedef void (*OSAK_SLinkList_FreeNode)(void *item);
typedef uint32_t (*OSAK_SLinkList_ProcessFun)(void *condition, void *item, void **other);

/* The head and its node array are one block; the array directly follows the head. */
typedef struct osakSLinkList_S_Head {
    uint32_t ulFirstNode;
    uint32_t ulLastNode;
    uint32_t ulNow;
    uint32_t ulTotalNum;       /* capacity */
    uint32_t ulUseNum;         /* nodes in the list */
    uint32_t ulFirstNoUseNode; /* head of the free chain */
    SLinkList_S_Node *pstruBase;
    OSAK_SLinkList_NodeCmp pfunCmpNode;
    OSAK_SLinkList_FreeNode pfunFreeNode;
} SLinkList_S_Head;

enum osakSLLErrCode {
    OSAK_ERR_SLL_INVALID_PARA = 10,
    OSAK_ERR_SLL_MEMORY = 20,
    OSAK_ERR_SLL_FULL = 30,
    OSAK_ERR_SLL_FIND = 40,
    OSAK_ERR_SLL_HEAD = 50,
    OSAK_ERR_SLL_TAIL = 60,
    OSAK_ERR_SLL_NULL = 70,
    OSAK_ERR_SLL_BREAK = 80,
    OSAK_ERR_SLL_BUTT = 100
};

typedef enum osakSLLFreeUserNode {
    OSAK_SLL_FreeUserNode_Yes = 0,
    OSAK_SLL_FreeUserNode_No = 1,
    OSAK_SLL_FreeUserNode_BUTT = 2
} OSAK_E_SLL_FreeUserNode;

typedef enum osakSLLInsertPosition {
    OSAK_SLL_Insert_Front_FirstNode = 0,
    OSAK_SLL_Insert_After_LastNode = 1,
    OSAK_SLL_Insert_Front_CurNode = 2,
    OSAK_SLL_Insert_After_CurNode = 3,
    OSAK_SLL_Insert_BUTT = 4
} OSAK_E_SLL_Insert_Position;

NUV_COMMLIB_API uint32_t OSAK_SLinkList_Init(uint32_t ulCapacity, OSAK_SLinkList_NodeCmp pfunCmp,
                                             OSAK_SLinkList_FreeNode pfunFree, void **ppList);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Deinit(void *pList, OSAK_E_SLL_FreeUserNode enFree);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Insert(void *pList, void *pItem,
                                               OSAK_E_SLL_Insert_Position enPos);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Remove(void *pList, const void *pCondition,
                                               OSAK_SLinkList_NodeCmp pfunCmp, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Delete(void *pList, const void *pCondition,
                                               OSAK_SLinkList_NodeCmp pfunCmp);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Query(void *pList, const void *pCondition,
                                              OSAK_SLinkList_NodeCmp pfunCmp, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Get_ListSize(void *pList, uint32_t *pulSize);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Get_NodeNumber(void *pList, uint32_t *pulNum);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Set_CurPtr(void *pList);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Get_CurNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_PriorPtr(void *pList);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_NextPtr(void *pList);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Get_PriorNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Get_NextNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Remove_CurNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Delete_CurNode(void *pList);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Get_HeadNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Get_TailNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Remove_HeadNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Remove_TailNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Delete_HeadNode(void *pList);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Delete_TailNode(void *pList);
NUV_COMMLIB_API uint32_t OSAK_SLinkList_Process_List(void *pList,
                                                     OSAK_SLinkList_ProcessFun pfunProcess,
                                                     void *pCondition, void **ppOther);

/* Free-chain steps. Remove_FreeNode returns the taken index, OSAK_SLL_NO_NODE when none is
 * left or for a null list. */
NUV_COMMLIB_API uint32_t SLinkList_Remove_FreeNode(void *pList);
NUV_COMMLIB_API uint32_t SLinkList_Insert_FreeNode(void *pList, uint32_t ulIndex);

#ifdef __cplusplus
}
#endif

#endif
