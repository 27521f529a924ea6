/* Creating records, setting their strings and releasing them. */

#include <new>

#include "xml_internal.h"

namespace {

int xmlCounts(const char *s)
{
    return s != nullptr && s[0] != '\0';
}

size_t xmlRecordSize(uint32_t ulType)
{
    if (ulType == eROOT_NODE) {
        return sizeof(ROOT_NODE);
    }
    return ulType == eATTRIBUTE_NODE ? sizeof(ATTR_NODE) : sizeof(NODE);
}

void xmlFreeAttrList(NODEPTR pstElem)
{
    NODEPTR attr = pstElem->pstFirstAttr;
    pstElem->pstFirstAttr = nullptr;
    while (attr != nullptr) {
        NODEPTR next = attr->pstRight;
        XML_FreeSingleNode(attr);
        attr = next;
    }
}

/* Releases top and everything below it, children before their parent, without recursion:
 * each step pops the first remaining child of the current node and descends into it, so a
 * document nested 100,000 levels deep costs no stack. */
void xmlFreeSubtree(NODEPTR top)
{
    NODEPTR cur = top;
    for (;;) {
        NODEPTR child = cur->pstFirstChild;
        if (child != nullptr) {
            cur->pstFirstChild = child->pstRight;
            cur = child;
            continue;
        }
        NODEPTR parent = cur->pstParent;
        bool done = (cur == top);
        xmlFreeAttrList(cur);
        XML_FreeSingleNode(cur);
        if (done) {
            return;
        }
        cur = parent;
    }
}

/* Ends the session of a session document. Heap records that a caller linked into the tree
 * do not belong to the session: they are released one by one first (the walk only runs when
 * such a link was ever made). */
void xmlEndSessionDocument(NODEPTR pstRoot)
{
    XML_HMEM hMem = pstRoot->hMemBlock;
    if (xmlSessionIsMixed(hMem)) {
        for (NODEPTR n = pstRoot; n != nullptr;) {
            NODEPTR next = n->pstRight;
            xmlFreeSubtree(n);
            n = next;
        }
    }
    XML_MemSessionEnd(hMem);
}

} /* namespace */

NODEPTR XML_NewNode(XML_HMEM hMemBlock, uint32_t ulType)
{
    size_t size = xmlRecordSize(ulType);
    void *mem = nullptr;
    if (hMemBlock != 0) {
        /* the common case inline: room left in the session's current block */
        mem = xmlCarveFront(xmlAuxOf(hMemBlock)->pstCur, size, XML_SESSION_RECORD_ALIGN);
    }
    if (mem == nullptr) {
        mem = xmlMemAllocRecord(hMemBlock, size);
        if (mem == nullptr) {
            return nullptr;
        }
    }
    /* Every field starts zero (NULL strings and links, no flags); an attribute record has only
     * the fields it is given. */
    NODEPTR node;
    if (ulType == eROOT_NODE) {
        node = &(new (mem) ROOT_NODE())->stNode;
    } else if (ulType == eATTRIBUTE_NODE) {
        node = reinterpret_cast<NODEPTR>(new (mem) ATTR_NODE());
    } else {
        node = new (mem) NODE();
    }
    node->hMemBlock = hMemBlock;
    node->enNodeType = static_cast<int8_t>(ulType);
    node->isRootNode = (ulType == eROOT_NODE) ? 1 : 0;
    return node;
}

unsigned int XML_SetNode(NODEPTR pstNode, const char *pszNs, const char *pszName,
                         const char *pszValue)
{
    XML_HMEM hMem = pstNode->hMemBlock;
    char *ns = nullptr;
    char *name = nullptr;
    char *value = nullptr;
    bool failed = (xmlCounts(pszNs) && (ns = xmlMemStrdup(hMem, pszNs)) == nullptr) ||
                  (xmlCounts(pszName) && (name = xmlMemStrdup(hMem, pszName)) == nullptr) ||
                  (xmlCounts(pszValue) && (value = xmlMemStrdup(hMem, pszValue)) == nullptr);
    if (failed) {
        xmlMemRelease(hMem, ns);
        xmlMemRelease(hMem, name);
        xmlMemRelease(hMem, value);
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    if (name != nullptr) {
        if (XML_NAME_OWNED(pstNode)) {
            xmlMemRelease(hMem, pstNode->szNodeName);
        }
        pstNode->szNodeName = name;
        XML_NAME_OWNED(pstNode) = 1;
    }
    if (ns != nullptr) {
        xmlMemRelease(hMem, pstNode->szNodeNs);
        pstNode->szNodeNs = ns;
    }
    if (value != nullptr) {
        if (XML_VALUE_OWNED(pstNode)) {
            xmlMemRelease(hMem, pstNode->szNodeValue);
        }
        pstNode->szNodeValue = value;
        XML_VALUE_OWNED(pstNode) = 1;
    }
    return WQX_E_ERR_XML_OK;
}

NODEPTR xmlNewNodeWith(XML_HMEM hMemBlock, uint32_t ulType, const char *pszNs, const char *pszName,
                       const char *pszValue)
{
    NODEPTR node = XML_NewNode(hMemBlock, ulType);
    if (node != nullptr && XML_SetNode(node, pszNs, pszName, pszValue) != WQX_E_ERR_XML_OK) {
        XML_FreeSingleNode(node);
        return nullptr;
    }
    return node;
}

void XML_FreeSingleNode(NODEPTR pNode)
{
    if (pNode == nullptr) {
        return;
    }
    XML_HMEM hMem = pNode->hMemBlock;
    if (XML_NAME_OWNED(pNode)) {
        xmlMemRelease(hMem, pNode->szNodeName);
    }
    if (XML_VALUE_OWNED(pNode)) {
        xmlMemRelease(hMem, pNode->szNodeValue);
    }
    xmlMemRelease(hMem, pNode->szNodeNs);
    xmlMemRelease(hMem, pNode);
}

void XML_FreeSingleAttrNode(NODEPTR pNode)
{
    if (pNode == nullptr || pNode->hMemBlock != 0) {
        return;
    }
    XML_FreeSingleNode(pNode);
}

void XML_FreeNode(NODEPTR pNode)
{
    while (pNode != nullptr) {
        NODEPTR next = pNode->pstRight;
        if (xmlIsRootRecord(pNode) && pNode->hMemBlock != 0) {
            xmlEndSessionDocument(pNode);
            return;
        }
        if (xmlIsAttr(pNode)) {
            XML_FreeSingleNode(pNode);
        } else {
            xmlFreeSubtree(pNode);
        }
        pNode = next;
    }
}

extern "C" {

NUV_XML_API unsigned int WQX_XML_CreateNode(WQX_XML_E_CONTENT enType, const char *pszNs,
                                            const char *pszNodeName, const char *pszValue,
                                            NODEPTR *ppNode)
{
    uint32_t type = static_cast<uint32_t>(enType);
    if (ppNode == nullptr ||
        (type != WQX_XML_E_CONTENT_ELEMENT && type != WQX_XML_E_CONTENT_ROOT)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR node = xmlNewNodeWith(0, type, pszNs, pszNodeName, pszValue);
    if (node == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    *ppNode = node;
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_CreateNodeEx(XML_HMEM hMemBlock, WQX_XML_E_CONTENT enType,
                                              const char *pszNs, const char *pszNodeName,
                                              const char *pszValue, NODEPTR *ppNode)
{
    uint32_t type = static_cast<uint32_t>(enType);
    if (ppNode == nullptr ||
        (type != WQX_XML_E_CONTENT_ELEMENT && type != WQX_XML_E_CONTENT_ROOT)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    bool ownSession = (type == WQX_XML_E_CONTENT_ROOT);
    if (ownSession) {
        hMemBlock = XML_MemSessionBegin(XML_SESSION_INIT_SIZE);
        if (hMemBlock == 0) {
            return WQX_E_ERR_XML_MALLOC_FAIL;
        }
    }
    NODEPTR node = xmlNewNodeWith(hMemBlock, type, pszNs, pszNodeName, pszValue);
    if (node == nullptr) {
        if (ownSession) {
            XML_MemSessionEnd(hMemBlock);
        }
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    *ppNode = node;
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_SetNode(NODEPTR pNode, const char *pszNs, const char *pszName,
                                         const char *pszValue)
{
    if (pNode == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    XML_HMEM hMem = pNode->hMemBlock;
    if (pszNs != nullptr && pszNs[0] == '\0') {
        xmlMemRelease(hMem, pNode->szNodeNs);
        pNode->szNodeNs = nullptr;
    }
    if (pszName != nullptr && pszName[0] == '\0') {
        if (XML_NAME_OWNED(pNode)) {
            xmlMemRelease(hMem, pNode->szNodeName);
        }
        pNode->szNodeName = nullptr;
    }
    if (pszValue != nullptr && pszValue[0] == '\0') {
        if (XML_VALUE_OWNED(pNode)) {
            xmlMemRelease(hMem, pNode->szNodeValue);
        }
        pNode->szNodeValue = nullptr;
    }
    return XML_SetNode(pNode, pszNs, pszName, pszValue);
}

NUV_XML_API unsigned int WQX_XML_FreeNode(NODEPTR pNode)
{
    if (pNode == nullptr) {
        return WQX_E_ERR_XML_OK;
    }
    /* Unlinked first (names need no unsharing: they go with the subtree), so exactly the
     * node's subtree is released; an attribute leaves its element's list. A session root
     * stays linked: its session takes the top-level elements after it too, and the heap
     * records a caller linked below or beside them are found only through those links. */
    if (!(xmlIsRootRecord(pNode) && pNode->hMemBlock != 0)) {
        xmlUnlink(pNode);
    }
    XML_FreeNode(pNode);
    return WQX_E_ERR_XML_OK;
}

} /* extern "C" */
