#ifndef COMMLIB_DLINK_H_
#define COMMLIB_DLINK_H_

/* Doubly linked list of caller-owned items with a built-in cursor (the current node).
 * Nodes are the list's own; items are opaque pointers that stay with the caller until a
 * Delete function or OSAK_DLinkList_Deinit(..., OSAK_DLL_FreeUserNode_Yes) hands them to the
 * release callback. No function locks: callers that share a list serialise every call. */

#include <stdint.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct osakDLinkList_S_Node {
    struct osakDLinkList_S_Node *pstruPNode; /* previous node, null at the head */
    struct osakDLinkList_S_Node *pstruNNode; /* next node, null at the tail */
    void *pstruUserNode;                     /* the caller's item, never null */
} DLinkList_S_Node;

/* 0 means that the item matches the condition. */
typedef uint32_t (*OSAK_DLinkList_NodeCmp)(const void *condition, void *item);
typedef void (*OSAK_DLinkList_FreeNode)(void *item);
/* Non-zero stops a walk. */
typedef uint32_t (*OSAK_DLinkList_ProcessFun)(void *condition, void *item, void **other);

typedef struct osakDLinkList_S_Head {
    DLinkList_S_Node *pstruFirstNode;
    DLinkList_S_Node *pstruLastNode;
    DLinkList_S_Node *pstruNow; /* the cursor; one of the nodes while the list is not empty */
    uint32_t ulTotalNum;
    OSAK_DLinkList_NodeCmp pfunCmpNode;   /* may be null */
    OSAK_DLinkList_FreeNode pfunFreeNode; /* required */
} DLinkList_S_Head;

enum osakDLLErrCode {
    OSAK_ERR_DLL_INVALID_PARA = 10,
    OSAK_ERR_DLL_MEMORY = 20,
    OSAK_ERR_DLL_FIND = 30,
    OSAK_ERR_DLL_HEAD = 40,
    OSAK_ERR_DLL_TAIL = 50,
    OSAK_ERR_DLL_NULL = 60,
    OSAK_ERR_DLL_BREAK = 70,
    OSAK_ERR_DLL_BUTT = 100
};

typedef enum osakDLLFreeUserNode {
    OSAK_DLL_FreeUserNode_Yes = 0,
    OSAK_DLL_FreeUserNode_No = 1,
    OSAK_DLL_FreeUserNode_BUTT = 2
} OSAK_E_DLL_FreeUserNode;

typedef enum osakDLLInsertPosition {
    OSAK_DLL_Insert_Front_FirstNode = 0,
    OSAK_DLL_Insert_After_LastNode = 1,
    OSAK_DLL_Insert_Front_CurNode = 2,
    OSAK_DLL_Insert_After_CurNode = 3,
    OSAK_DLL_Insert_BUTT = 4
} OSAK_E_DLL_Insert_Position;

NUV_COMMLIB_API uint32_t OSAK_DLinkList_Init(OSAK_DLinkList_NodeCmp pfunCmp,
                                             OSAK_DLinkList_FreeNode pfunFree, void **ppList);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Deinit(void *pList, OSAK_E_DLL_FreeUserNode enFree);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Insert(void *pList, void *pItem,
                                               OSAK_E_DLL_Insert_Position enPos);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Remove(void *pList, const void *pCondition,
                                               OSAK_DLinkList_NodeCmp pfunCmp, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Delete(void *pList, const void *pCondition,
                                               OSAK_DLinkList_NodeCmp pfunCmp);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Query(void *pList, const void *pCondition,
                                              OSAK_DLinkList_NodeCmp pfunCmp, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Get_NodeNumber(void *pList, uint32_t *pulNum);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Set_CurPtr(void *pList);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Get_CurNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_PriorPtr(void *pList);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_NextPtr(void *pList);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Get_PriorNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Get_NextNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Remove_CurNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Delete_CurNode(void *pList);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Get_HeadNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Get_TailNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Remove_HeadNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Remove_TailNode(void *pList, void **ppItem);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Delete_HeadNode(void *pList);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Delete_TailNode(void *pList);
NUV_COMMLIB_API uint32_t OSAK_DLinkList_Process_List(void *pList,
                                                     OSAK_DLinkList_ProcessFun pfunProcess,
                                                     void *pCondition, void **ppOther);

#ifdef __cplusplus
}
#endif

#endif
