/* Copies of a node or a whole subtree.
 *
 * A copy never shares memory with its source: the copy of a root record that lives in a
 * session gets a session of its own (released with the copy), every other copy lives on the
 * heap. So a copy may be kept, moved into another document or released whatever happens to
 * the source document. Names are copied, never shared through a name table. */

#include "xml_internal.h"

namespace {

/* Memory for the copy of src: 0 (heap) or a new session; false when none can be had. */
bool xmlCopyTarget(NODEPTR src, XML_HMEM *hMem)
{
    *hMem = 0;
    if (xmlIsRootRecord(src) && src->hMemBlock != 0) {
        *hMem = XML_MemSessionBegin(XML_SESSION_INIT_SIZE);
        return *hMem != 0;
    }
    return true;
}

void xmlReleaseCopy(NODEPTR copy, XML_HMEM hMem)
{
    if (hMem != 0) {
        XML_MemSessionEnd(hMem);
    } else {
        XML_FreeNode(copy);
    }
}

/* One record of the same kind with copies of its strings and of its attribute list. */
NODEPTR xmlCopyRecord(NODEPTR src, XML_HMEM hMem)
{
    NODEPTR copy = xmlNewNodeWith(hMem, static_cast<uint32_t>(src->enNodeType), src->szNodeNs,
                                  src->szNodeName, src->szNodeValue);
    if (copy == nullptr) {
        return nullptr;
    }
    NODEPTR tail = nullptr;
    for (NODEPTR a = src->pstFirstAttr; a != nullptr; a = a->pstRight) {
        NODEPTR ac =
            xmlNewNodeWith(hMem, eATTRIBUTE_NODE, a->szNodeNs, a->szNodeName, a->szNodeValue);
        if (ac == nullptr) {
            if (hMem == 0) {
                XML_FreeNode(copy); /* with the attributes copied so far */
            }                       /* session pieces go when the caller ends the copy's session */
            return nullptr;
        }
        ac->pstParent = copy;
        if (tail != nullptr) {
            tail->pstRight = ac;
        } else {
            copy->pstFirstAttr = ac;
        }
        tail = ac;
    }
    return copy;
}

void xmlAppendCopy(NODEPTR parent, NODEPTR child)
{
    child->pstParent = parent;
    if (parent->pstLastChild != nullptr) {
        parent->pstLastChild->pstRight = child;
        child->pstLeft = parent->pstLastChild;
    } else {
        parent->pstFirstChild = child;
    }
    parent->pstLastChild = child;
}

/* Copies the children of src below copy in document order, without recursion. The copy of a
 * node's parent is always `parentCopy`, which climbs along with the walk. */
bool xmlClone(NODEPTR src, NODEPTR copy, XML_HMEM hMem)
{
    NODEPTR s = src->pstFirstChild;
    NODEPTR parentCopy = copy;
    while (s != nullptr) {
        NODEPTR c = xmlCopyRecord(s, hMem);
        if (c == nullptr) {
            return false;
        }
        xmlAppendCopy(parentCopy, c);
        if (s->pstFirstChild != nullptr) {
            parentCopy = c;
            s = s->pstFirstChild;
            continue;
        }
        for (;;) {
            if (s->pstRight != nullptr) {
                s = s->pstRight;
                break;
            }
            s = s->pstParent;
            parentCopy = parentCopy->pstParent;
            if (s == src) {
                s = nullptr;
                break;
            }
        }
    }
    return true;
}

unsigned int xmlCloneCommon(NODEPTR pNode, NODEPTR *ppNewNode, bool deep)
{
    if (pNode == nullptr || ppNewNode == nullptr || xmlIsAttr(pNode) ||
        xmlGetRoot(pNode) == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    XML_HMEM hMem = 0;
    if (!xmlCopyTarget(pNode, &hMem)) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    NODEPTR copy = xmlCopyRecord(pNode, hMem);
    if (copy == nullptr || (deep && !xmlClone(pNode, copy, hMem))) {
        xmlReleaseCopy(copy, hMem);
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    *ppNewNode = copy;
    return WQX_E_ERR_XML_OK;
}

} /* namespace */

extern "C" {

NUV_XML_API unsigned int WQX_XML_CloneNodeSelf(NODEPTR pstNode, NODEPTR *newnode)
{
    return xmlCloneCommon(pstNode, newnode, false);
}

NUV_XML_API unsigned int WQX_XML_CloneNode(NODEPTR pNode, NODEPTR *ppNewNode)
{
    return xmlCloneCommon(pNode, ppNewNode, true);
}

} /* extern "C" */
