#ifndef XML_INTERNAL_H_
#define XML_INTERNAL_H_

/* Shared internals of libnuv_xml. Nothing here is exported (the build hides every symbol
 * that does not carry NUV_XML_API). */

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "nuv_os_adapter.h"
#include "xml_alloc_size.h"
#include "wqx_xml.h"
#include "wqx_xml_mem.h"

/* Record layouts as other builds of this library see them: the 32-bit build matches byte for
 * byte, the 64-bit build widens only the pointer and handle fields. */
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(NODE) == 44, "element record is 44 bytes on 32-bit");
static_assert(sizeof(ATTR_NODE) == 28, "attribute record is 28 bytes on 32-bit");
static_assert(sizeof(ROOT_NODE) == 164, "root record is 164 bytes on 32-bit");
static_assert(offsetof(NODE, pstParent) == 20, "links follow the four type bytes");
static_assert(sizeof(XML_MEMITEM) == 16, "session block header is 16 bytes on 32-bit");
#else
static_assert(sizeof(NODE) == 88, "element record is 88 bytes on 64-bit");
static_assert(sizeof(ATTR_NODE) == 56, "attribute record is 56 bytes on 64-bit");
static_assert(sizeof(ROOT_NODE) == 208, "root record is 208 bytes on 64-bit");
static_assert(offsetof(NODE, pstParent) == 40, "links follow the four type bytes");
static_assert(sizeof(XML_MEMITEM) == 24, "session block header is 24 bytes on 64-bit");
#endif
static_assert(offsetof(NODE, pstRight) == offsetof(ATTR_NODE, pstRight),
              "attribute record is a prefix");
static_assert(offsetof(ROOT_NODE, szName) == sizeof(NODE), "name table follows the element fields");

/* A string literal as the pointer and length arguments of a call. */
#define XML_LIT(s) s, sizeof(s) - 1

/* Ownership flags in reserve[]. */
#define XML_NAME_OWNED(n) ((n)->reserve[0])
#define XML_VALUE_OWNED(n) ((n)->reserve[1])

/* Size of the first block of every session this library begins. */
#define XML_SESSION_INIT_SIZE 8192

/* ---- hooks (xml_dom_hooks) ---------------------------------------------------------------- */
extern WQX_XML_FN_MALLOC g_fnXMLMalloc;
extern WQX_XML_FN_CALLOC g_fnXMLCalloc;
extern WQX_XML_FN_FREE g_fnXMLFree;

/* ---- memory that follows a record (xml_dom_hooks) --------------------------------------------
 * Everything a record owns (its strings, and the attribute records of an element) lives in
 * the memory the record came from: the record's session, or the heap when hMemBlock is 0.
 * So a record can be moved between documents and released on its own without ever handing
 * session memory to the free hook. */
void *xmlMemAllocRecord(XML_HMEM hMem, uint64_t ullSize);
/* The malloc hook for a byte count formed in 64 bits; NULL when the count does not fit. */
void *xmlMallocBytes(uint64_t ullBytes);
void xmlMemRelease(XML_HMEM hMem, void *pMem);
/* Copy of ulLen bytes and a NUL; NULL for ulLen 0 or when refused. */
char *xmlMemStrndup(XML_HMEM hMem, const char *pszSrc, size_t ulLen);
/* Copy of a string; NULL for NULL, the empty string or when refused. */
char *xmlMemStrdup(XML_HMEM hMem, const char *pszSrc);

/* ---- sessions (xml_membuf_session) ---------------------------------------------------------- */
/* Alignment of the records this library carves from a session. */
#define XML_SESSION_RECORD_ALIGN 8
/* Kept after the first block's data area: the tail of the chain (for appending in O(1)), the
 * block the library carves from, and whether heap records were linked into the tree. */
struct xmlSessionAux {
    XML_MEMITEM *pstLast;
    XML_MEMITEM *pstCur;
    uint32_t bMixed;
};
static inline xmlSessionAux *xmlAuxOf(XML_HMEM hMem)
{
    auto *first = reinterpret_cast<XML_MEMITEM *>(hMem);
    size_t offset = offsetof(XML_MEMITEM, acBuf) + static_cast<size_t>(first->lActualSize);
    offset = (offset + XML_SESSION_RECORD_ALIGN - 1) & ~size_t{XML_SESSION_RECORD_ALIGN - 1};
    return reinterpret_cast<xmlSessionAux *>(reinterpret_cast<char *>(first) + offset);
}
/* A piece from the front of a block, aligned; NULL when the block has no room for it. */
static inline void *xmlCarveFront(XML_MEMITEM *item, size_t ulSize, size_t ulAlign)
{
    size_t pad =
        (ulAlign - (reinterpret_cast<uintptr_t>(item->pRemainPtr) & (ulAlign - 1))) & (ulAlign - 1);
    if (static_cast<size_t>(item->lRemainSize) < pad + ulSize) {
        return nullptr;
    }
    char *piece = item->pRemainPtr + pad;
    item->pRemainPtr += pad + ulSize;
    item->lRemainSize -= static_cast<int32_t>(pad + ulSize);
    return piece;
}
/* A piece from the back of a block's free part; NULL when the block has no room for it. */
static inline void *xmlCarveBack(XML_MEMITEM *item, size_t ulSize)
{
    if (static_cast<size_t>(item->lRemainSize) < ulSize) {
        return nullptr;
    }
    item->lRemainSize -= static_cast<int32_t>(ulSize);
    return item->pRemainPtr + item->lRemainSize;
}
/* Carves a piece for this library's own records and strings: records are 8-byte aligned and
 * taken from the front of the current block, strings from its back. */
void *xmlSessionCarve(XML_HMEM hMem, size_t ulSize, int bRecord);
/* Text of ullSize bytes: from the heap, or from the back of the session's current block when
 * it has room (the common case, taken without a call), else through xmlSessionCarve. */
static inline char *xmlMemAllocText(XML_HMEM hMem, uint64_t ullSize)
{
    if (hMem == 0) {
        return static_cast<char *>(xmlMallocBytes(ullSize));
    }
    XML_MEMITEM *cur = xmlAuxOf(hMem)->pstCur;
    if (ullSize != 0 && ullSize <= static_cast<uint64_t>(cur->lRemainSize)) {
        return static_cast<char *>(xmlCarveBack(cur, static_cast<size_t>(ullSize)));
    }
    size_t ulSize = 0;
    return static_cast<char *>(xmlAllocBytes(ullSize, &ulSize) ? xmlSessionCarve(hMem, ulSize, 0)
                                                               : nullptr);
}
/* A session whose tree holds records from elsewhere (heap records linked in): they are
 * released one by one when the session ends. */
void xmlSessionMarkMixed(XML_HMEM hMem);
int xmlSessionIsMixed(XML_HMEM hMem);

/* ---- records (xml_dom_node) ------------------------------------------------------------------ */
NODEPTR XML_NewNode(XML_HMEM hMemBlock, uint32_t ulType);
/* Sets the non-empty strings of a record; copies are made first so a failure changes nothing. */
unsigned int XML_SetNode(NODEPTR pstNode, const char *pszNs, const char *pszName,
                         const char *pszValue);
/* XML_NewNode with XML_SetNode of the strings; NULL when either is refused (no memory: the
 * record is released, or left to its session). */
NODEPTR xmlNewNodeWith(XML_HMEM hMemBlock, uint32_t ulType, const char *pszNs, const char *pszName,
                       const char *pszValue);
/* Releases the node and its right siblings with everything below them. A root record with a
 * session ends the session (and with it the document). */
void XML_FreeNode(NODEPTR pNode);
void XML_FreeSingleNode(NODEPTR pNode);
void XML_FreeSingleAttrNode(NODEPTR pNode);

static inline int xmlIsAttr(const NODE *n)
{
    return n->enNodeType == eATTRIBUTE_NODE;
}
static inline int xmlIsRootRecord(const NODE *n)
{
    return n->isRootNode == 1 && n->enNodeType == eROOT_NODE;
}
static inline int xmlIsElementKind(const NODE *n)
{
    return n->enNodeType == eELEMENT_NODE || n->enNodeType == eROOT_NODE;
}

/* ---- tree (xml_dom_link) --------------------------------------------------------------------- */
/* Topmost node above n (n itself when it has no parent). */
NODEPTR xmlTopNode(NODEPTR n);
/* The document root of n: its topmost node when that has no siblings, else NULL. */
NODEPTR xmlGetRoot(NODEPTR n);
/* Points the name of a freshly added node or attribute into the root's name table. */
unsigned int xmlShareName(NODEPTR pstRoot, NODEPTR pstNode);
/* Unlinks a node from its parent and siblings (an attribute from its element's list). */
void xmlUnlink(NODEPTR pNode);
int XML_StrCmp(const char *a, const char *b);
/* XML_StrCmp(a, b) == 0, with the first bytes compared before any call. */
static inline int xmlStrEq(const char *a, const char *b)
{
    if (a == b) {
        return 1;
    }
    return a != nullptr && b != nullptr && a[0] == b[0] && strcmp(a, b) == 0;
}
/* Attributes are told apart by namespace and name (a NULL namespace is "no namespace"). */
static inline int xmlAttrIs(const NODE *a, const char *ns, const char *name)
{
    return xmlStrEq(a->szNodeName, name) && xmlStrEq(a->szNodeNs, ns);
}

/* ---- attributes (xml_dom_attr) ----------------------------------------------------------------- */
unsigned int XML_AddAttrNode(NODEPTR pstAttr, NODEPTR pstNode);
/* A new attribute record in the memory its element came from, so that the element can be
 * released or moved on its own, with the non-empty strings set; NULL when there is no memory
 * for it. */
NODEPTR xmlNewAttr(NODEPTR pNode, const char *pszNs, const char *pszName, const char *pszValue);
/* Links a new attribute record to its element and points its name into the root's name
 * table. When the element refuses it, the record is released and the element left as it was. */
unsigned int xmlAttachAttr(NODEPTR pstAttr, NODEPTR pNode, NODEPTR pstRoot);
NODEPTR xmlGetAttr(NODEPTR pNode, const char *pszNs, const char *pszName);

/* ---- characters (xml_chars) ---------------------------------------------------------------- */
/* Decodes one UTF-8 sequence of at most n bytes at s into *cp; returns its length, 0 when the
 * bytes are not well-formed UTF-8 (overlong forms and surrogates included). */
size_t xmlUtf8Decode(const unsigned char *s, size_t n, uint32_t *cp);
/* Encodes a code point of at most 0x10FFFF; returns 1..4. */
size_t xmlUtf8Encode(uint32_t cp, char *out);
/* A character allowed in an XML document. */
static inline int xmlIsXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}
/* The length of s when it is an XML Name (bColonOk) or a name without colons (a namespace
 * prefix); 0 when it is not. */
size_t xmlXmlNameLength(const char *s, int bColonOk);

#endif
