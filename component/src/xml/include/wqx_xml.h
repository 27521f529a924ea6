#ifndef WQX_XML_H_
#define WQX_XML_H_

/*
 * libnuv_xml: a small DOM for XML text.
 *
 * A document is a tree of element records under one root record; the root record is the
 * document element itself. Text is not a node: an element carries its text as its value.
 * Attributes hang off their element as a singly linked list. Comments, processing
 * instructions and the document type are skipped by the parser and never kept.
 *
 * Every function returns a WQX_E_ERR_XML_* result (0 on success) or a node pointer.
 * Strings handed out (names, values) stay owned by the tree.
 */

#include <stdint.h>

#include "wqx_xml_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results of every WQX_XML_ function (a 32-bit unsigned). */
typedef enum tagWQX_E_ERR_XML {
    WQX_E_ERR_XML_OK = 0,
    WQX_E_ERR_XML_INVALID_ARG =
        0x1F000701, /* NULL/out-of-range argument, no document root, refused link */
    WQX_E_ERR_XML_SAME_ITEM =
        0x1F000702, /* attribute with the same namespace and name already present */
    WQX_E_ERR_XML_NOT_FOUND =
        0x1F000703, /* attribute or path step not found; debug hook registration */
    WQX_E_ERR_XML_MALLOC_FAIL = 0x1F000704,   /* allocation failed */
    WQX_E_ERR_XML_PARSE_FAIL = 0x1F000705,    /* text not accepted by the parser; empty file */
    WQX_E_ERR_XML_SYNTAX_ERR = 0x1F000706,    /* bad index step in a path */
    WQX_E_ERR_XML_OPENFILE_ERR = 0x1F000707,  /* file cannot be opened */
    WQX_E_ERR_XML_WRITEFILE_ERR = 0x1F000708, /* file cannot be written */
    WQX_E_ERR_XML_READFILE_ERR = 0x1F000709,  /* file cannot be read whole */
    WQX_E_ERR_XML_SMALL_BUF = 0x1F00070A      /* caller's buffer too small */
} WQX_E_ERR_XML;

/* Node kinds, kept in the 8-bit enNodeType field. Only element, attribute and root records
 * are ever made. */
typedef enum tagXML_NODE_TYPE {
    eELEMENT_NODE = 0,
    eATTRIBUTE_NODE = 1,
    eTEXT_NODE = 2,
    eCDATA_SECTION_NODE = 3,
    eENTITY_REFERENCE_NODE = 4,
    eENTITY_NODE = 5,
    ePROCESSING_INSTRUCTION_NODE = 6,
    eCOMMENT_NODE = 7,
    eDOCUMENT_NODE = 8,
    eDOCUMENT_TYPE_NODE = 9,
    eDOCUMENT_FRAGMENT_NODE = 10,
    eNOTATION_NODE = 11,
    eROOT_NODE = 12
} XML_NODE_TYPE;

/* The kinds a caller may create. */
typedef enum tagWQX_XML_E_CONTENT {
    WQX_XML_E_CONTENT_ELEMENT = 0,
    WQX_XML_E_CONTENT_ROOT = 12
} WQX_XML_E_CONTENT;

/* Typed values: always stored as text, converted on the way in and out. The value pointer
 * of the typed calls points to a variable of the width given here. */
typedef enum tagWQX_XML_E_TYPE {
    WQX_XML_E_TYPE_BOOLEAN = 0, /* int32_t: written "true"/"false"; read "1"/"true"/"0"/"false" */
    WQX_XML_E_TYPE_INT = 1,     /* int32_t */
    WQX_XML_E_TYPE_UINT = 2,    /* uint32_t */
    WQX_XML_E_TYPE_SHORT = 3,   /* int16_t */
    WQX_XML_E_TYPE_USHORT = 4,  /* uint16_t */
    WQX_XML_E_TYPE_BYTE = 5,    /* int8_t */
    WQX_XML_E_TYPE_UBYTE = 6,   /* uint8_t */
    WQX_XML_E_TYPE_BUTT = 7
} WQX_XML_E_TYPE;

/* Memory session handle: address of the session's first block, 0 for "no session". */
typedef uintptr_t XML_HMEM;

/* Element and root records. */
typedef struct _NODE {
    XML_HMEM hMemBlock;      /* session the record was taken from; 0 = heap */
    char *szNodeName;        /* local name or NULL */
    char *szNodeValue;       /* element text / attribute value or NULL */
    char *szNodeNs;          /* namespace prefix or NULL */
    int8_t enNodeType;       /* XML_NODE_TYPE */
    int8_t isRootNode;       /* 1 for a root record */
    int8_t reserve[2];       /* [0]: name owned by the record; [1]: value owned by the record */
    struct _NODE *pstParent; /* parent element; for an attribute its element */
    struct _NODE *pstRight;  /* next sibling; for an attribute the next attribute */
    struct _NODE *pstLeft;   /* previous sibling (not present in attribute records) */
    struct _NODE *pstFirstChild;
    struct _NODE *pstLastChild;
    struct _NODE *pstFirstAttr;
} NODE, *NODEPTR;

/* Attribute records: the first seven fields of _NODE and nothing more. Code holding an
 * attribute must never touch pstLeft, the child links or pstFirstAttr. */
typedef struct _ATTR_NODE {
    XML_HMEM hMemBlock;
    char *szNodeName;
    char *szNodeValue;
    char *szNodeNs;
    int8_t enNodeType;
    int8_t isRootNode;
    int8_t reserve[2];
    struct _NODE *pstParent;
    struct _NODE *pstRight;
} ATTR_NODE, *ATTRPTR;

/* Number and size of the shared name slots of a root record (11 characters and the NUL). */
#define WQX_XML_ROOT_NAME_SLOTS 10
#define WQX_XML_ROOT_NAME_SIZE 12

/* Root records: _NODE followed by the name table that the document's nodes may share. */
typedef struct _ROOT_NODE {
    NODE stNode;
    char szName[WQX_XML_ROOT_NAME_SLOTS][WQX_XML_ROOT_NAME_SIZE];
} ROOT_NODE, *ROOTPTR;

/* Replaceable memory, file and debug functions. */
typedef void *(*WQX_XML_FN_MALLOC)(unsigned long size);
typedef void *(*WQX_XML_FN_CALLOC)(unsigned long count, unsigned long size);
typedef void (*WQX_XML_FN_FREE)(void *block);
typedef void *(*WQX_XML_FN_REALLOC)(void *block, unsigned long size);
typedef void *(*WQX_XML_FN_FOPEN)(const char *name, const char *mode);
typedef int (*WQX_XML_FN_FSEEK)(void *stream, int32_t offset, int whence);
typedef int (*WQX_XML_FN_FCLOSE)(void *stream);
typedef uint32_t (*WQX_XML_FN_FREAD)(void *buffer, uint32_t size, uint32_t count, void *stream);
typedef int (*WQX_XML_FN_FTELL)(void *stream);
typedef void (*WQX_XML_FN_DEBUG)(uint32_t level, char *text);

/* ---- hooks ---------------------------------------------------------------------------- */

/* Register these before any document exists: memory taken before is released through the
 * new free function. The realloc function is accepted and not used. */
NUV_XML_API unsigned int WQX_XML_RegMemFunc(WQX_XML_FN_MALLOC pfnMalloc,
                                            WQX_XML_FN_CALLOC pfnCalloc, WQX_XML_FN_FREE pfnFree,
                                            WQX_XML_FN_REALLOC pfnRealloc);
/* File functions used when reading a file; writing uses the C library directly. The default
 * ones open without waiting (a pipe nobody writes does not hold the open) and seek only in a
 * regular file, so that the file parsers answer WQX_E_ERR_XML_READFILE_ERR for a pipe, a
 * device or a folder. Functions a host registers decide that for themselves. */
NUV_XML_API unsigned int WQX_XML_RegFileFunc(WQX_XML_FN_FOPEN pfnFopen, WQX_XML_FN_FSEEK pfnFseek,
                                             WQX_XML_FN_FCLOSE pfnFclose, WQX_XML_FN_FREAD pfnFread,
                                             WQX_XML_FN_FTELL pfnFtell);
/* The library prints nothing: always WQX_E_ERR_XML_NOT_FOUND. */
NUV_XML_API unsigned int WQX_XML_RegDebugFunc(WQX_XML_FN_DEBUG fnDebug);
/* Releases text handed out by the serializer. NULL does nothing. */
NUV_XML_API void WQX_XML_FreeMem(void *pMem);

/* ---- nodes ----------------------------------------------------------------------------- */

/* A detached heap node (element or root record). Empty strings are stored as NULL. */
NUV_XML_API unsigned int WQX_XML_CreateNode(WQX_XML_E_CONTENT enType, const char *pszNs,
                                            const char *pszNodeName, const char *pszValue,
                                            NODEPTR *ppNode);
/* As WQX_XML_CreateNode, taking the record from session hMemBlock (0: heap). A root record
 * always begins a session of its own, released with the document. */
NUV_XML_API unsigned int WQX_XML_CreateNodeEx(XML_HMEM hMemBlock, WQX_XML_E_CONTENT enType,
                                              const char *pszNs, const char *pszNodeName,
                                              const char *pszValue, NODEPTR *ppNode);
/* NULL leaves a field; "" clears it; anything else replaces it. */
NUV_XML_API unsigned int WQX_XML_SetNode(NODEPTR pNode, const char *pszNs, const char *pszName,
                                         const char *pszValue);
/* Unlinks a node (with its subtree) from its parent and siblings. */
NUV_XML_API unsigned int WQX_XML_RemoveNode(NODEPTR pNode);
/* Unlinks and releases exactly the node's subtree. The root record of a session document ends
 * the session, which also takes the top-level elements that follow it. */
NUV_XML_API unsigned int WQX_XML_FreeNode(NODEPTR pNode);

/* Linking: the node added must be detached (new, copied or removed). */
NUV_XML_API unsigned int WQX_XML_AddFirstChildNode(NODEPTR pFather, NODEPTR pChild);
NUV_XML_API unsigned int WQX_XML_AppendChildNode(NODEPTR pFather, NODEPTR pChild);
NUV_XML_API unsigned int WQX_XML_AddNextSiblingNode(NODEPTR pNowChild, NODEPTR rbrother);
NUV_XML_API unsigned int WQX_XML_AddPrevSiblingNode(NODEPTR pNowChild, NODEPTR lbrother);

NUV_XML_API NODEPTR WQX_XML_GetNodeParent(NODEPTR pNode);
NUV_XML_API NODEPTR WQX_XML_GetNodeFirstChild(NODEPTR pNode);
NUV_XML_API NODEPTR WQX_XML_GetNodeLastChild(NODEPTR pNode);
NUV_XML_API NODEPTR WQX_XML_GetNodeNextSibling(NODEPTR pNode);
NUV_XML_API NODEPTR WQX_XML_GetNodePrevSibling(NODEPTR pNode);
NUV_XML_API unsigned int WQX_XML_GetNodeChildNum(NODEPTR pNode, uint32_t *pulChildNum);
NUV_XML_API unsigned int WQX_XML_GetNodeValue(NODEPTR pNode, int *penType, char **ppszNs,
                                              char **ppszName, char **ppszValue);
/* Next node in document order (pre-order over elements; attributes are not visited). */
NUV_XML_API NODEPTR WQX_XML_Iterator(NODEPTR pstNode);
/* Dotted path lookup: "a.b.2.c" is, below a, the second child b and then its first child c.
 * A backslash keeps a dot inside a step. */
NUV_XML_API unsigned int WQX_XML_GetNodeByUrl(NODEPTR pNode, const char *pszUrl, NODEPTR *ppNode);
NUV_XML_API unsigned int WQX_XML_GetVersion(char *pszVersion, uint32_t ulLen);

/* ---- attributes, typed values, copies ---------------------------------------------------- */

NUV_XML_API unsigned int WQX_XML_GetAttr(NODEPTR pNode, const char *pszNs, const char *pszAttrName,
                                         char **ppszAttrValue);
NUV_XML_API unsigned int WQX_XML_GetFirstAttr(NODEPTR pNode, char **ppszNs, char **ppszAttr,
                                              char **ppszValue);
NUV_XML_API unsigned int WQX_XML_GetFirstAttrEx(NODEPTR pNode, char **ppszNs, char **ppszAttr,
                                                char **ppszValue, ATTRPTR *ppattr);
NUV_XML_API unsigned int WQX_XML_GetNextSiblingAttr(NODEPTR pNode, const char *pszNs,
                                                    const char *pszAttrName, char **ppszNs,
                                                    char **ppszAttr, char **ppszValue);
/* Cursor walk: start with *ppattr NULL; at the end *ppattr becomes NULL again. */
NUV_XML_API unsigned int WQX_XML_GetNextSiblingAttrEx(NODEPTR pNode, char **ppszNs, char **ppszAttr,
                                                      char **ppszValue, ATTRPTR *ppattr);
NUV_XML_API unsigned int WQX_XML_AddAttr(NODEPTR pNode, const char *pszNs, const char *pszAttrName,
                                         const char *pszAttrValue);
NUV_XML_API unsigned int WQX_XML_SetAttr(NODEPTR pNode, const char *pszNs, const char *pszAttrName,
                                         const char *pszAttrValue);
NUV_XML_API unsigned int WQX_XML_RemoveAttr(NODEPTR pNode, const char *pszAttrNs,
                                            const char *pszAttrName);
NUV_XML_API unsigned int WQX_XML_SetNodeValueEx(NODEPTR pNode, WQX_XML_E_TYPE enType,
                                                const void *pValue);
NUV_XML_API unsigned int WQX_XML_GetNodeValueEx(NODEPTR pNode, WQX_XML_E_TYPE enType, void *pValue);
NUV_XML_API unsigned int WQX_XML_SetAttrValueEx(NODEPTR pNode, const char *pszNs,
                                                const char *pszAttrname, WQX_XML_E_TYPE enType,
                                                const void *pValue);
NUV_XML_API unsigned int WQX_XML_GetAttrValueEx(NODEPTR pNode, const char *pszNs,
                                                const char *pszAttrname, WQX_XML_E_TYPE enType,
                                                void *pValue);
/* Copies are detached and independent of their source: a copy of a root record in a session
 * gets a session of its own, every other copy lives on the heap. */
NUV_XML_API unsigned int WQX_XML_CloneNodeSelf(NODEPTR pstNode, NODEPTR *newnode);
NUV_XML_API unsigned int WQX_XML_CloneNode(NODEPTR pNode, NODEPTR *ppNewNode);

/* ---- parser ------------------------------------------------------------------------------ */

/* Heap documents. A file is read whole through the file functions (only a regular file with
 * the default ones): WQX_E_ERR_XML_OPENFILE_ERR when it cannot be opened,
 * WQX_E_ERR_XML_READFILE_ERR when it cannot be read (a pipe, a device, a folder, 2 GB or
 * more). */
NUV_XML_API unsigned int WQX_XML_Parse(const char *pszXmlBuf, NODEPTR *ppNode);
NUV_XML_API unsigned int WQX_XML_ParseFile(const char *pszXmlFile, NODEPTR *ppNode);
/* Session documents: released in one step with WQX_XML_FreeNode on the root. */
NUV_XML_API unsigned int WQX_XML_ParseEx(const char *pszXmlBuf, NODEPTR *ppNode);
NUV_XML_API unsigned int WQX_XML_ParseFileEx(const char *pszXmlFile, NODEPTR *ppNode);

/* ---- serializer -------------------------------------------------------------------------- */

/* *ppszBuf receives heap text (release with WQX_XML_FreeMem) or NULL when nothing was written. */
NUV_XML_API unsigned int WQX_XML_Transform(NODEPTR pstNode, char **ppszBuf);
NUV_XML_API unsigned int WQX_XML_TransformHead(NODEPTR pstNode, char **ppszBuf);
NUV_XML_API unsigned int WQX_XML_TransformTail(NODEPTR pstNode, char **ppszBuf);
NUV_XML_API unsigned int WQX_XML_TransformFile(NODEPTR pstNode, const char *pszXmlFile);

#ifdef __cplusplus
}
#endif

#endif
