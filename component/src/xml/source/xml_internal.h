#ifndef XML_INTERNAL_H_
#define XML_INTERNAL_H_

/* Shared internals of libnuv_xml. Nothing here is exported (the build hides every symbol
 * that does not carry NUV_XML_API). */

#include <stddef.h>
#include <stdint.h>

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
char *xmlMemAllocText(XML_HMEM hMem, uint64_t ullSize);
/* The malloc hook for a byte count formed in 64 bits; NULL when the count does not fit. */
void *xmlMallocBytes(uint64_t ullBytes);
void xmlMemRelease(XML_HMEM hMem, void *pMem);
/* Copy of ulLen bytes and a NUL; NULL for ulLen 0 or when refused. */
char *xmlMemStrndup(XML_HMEM hMem, const char *pszSrc, size_t ulLen);
/* Copy of a string; NULL for NULL, the empty string or when refused. */
char *xmlMemStrdup(XML_HMEM hMem, const char *pszSrc);

/* ---- sessions (xml_membuf_session) ---------------------------------------------------------- */
/* Carves a piece for this library's own records and strings: records are 8-byte aligned and
 * taken from the front of the current block, strings from its back. */
void *xmlSessionCarve(XML_HMEM hMem, size_t ulSize, int bRecord);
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
/* Attributes are told apart by namespace and name (a NULL namespace is "no namespace"). */
static inline int xmlAttrIs(const NODE *a, const char *ns, const char *name)
{
    return XML_StrCmp(a->szNodeNs, ns) == 0 && XML_StrCmp(a->szNodeName, name) == 0;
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
/* s is an XML Name (bColonOk) or a name without colons (a namespace prefix). */
int xmlIsXmlName(const char *s, int bColonOk);

#endif
