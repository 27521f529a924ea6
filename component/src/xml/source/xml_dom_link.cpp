/* Document roots, the shared name table, linking and unlinking nodes. */

#include <string.h>

#include "xml_internal.h"

namespace {

bool xmlIsDetached(const NODE *n)
{
    return n->pstParent == nullptr && n->pstLeft == nullptr && n->pstRight == nullptr;
}

bool xmlIsSessionRoot(const NODE *n)
{
    return n->isRootNode == 1 && n->hMemBlock != 0;
}

/* A node may be linked only when it is a detached element or root record. Linking a node that
 * still hangs in a tree would leave the old tree pointing at it and could close a loop (a node
 * under its own descendant), after which every walk runs forever. Attribute records lack the
 * sibling and child links altogether. */
bool xmlCanBeLinked(const NODE *n)
{
    return !xmlIsAttr(n) && xmlIsDetached(n);
}

/* After a link: remember in a session document that records from elsewhere now live in its
 * tree (they are released one by one when the session ends), then share the new node's name
 * through the document root's table. */
unsigned int xmlAfterLink(NODEPTR pstAnchor, NODEPTR pstAdded)
{
    NODEPTR top = xmlTopNode(pstAnchor);
    if (top->hMemBlock != 0 &&
        (pstAdded->hMemBlock != top->hMemBlock || pstAdded->pstFirstChild != nullptr)) {
        xmlSessionMarkMixed(top->hMemBlock);
    }
    NODEPTR root = xmlGetRoot(pstAnchor);
    if (root == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG; /* the link itself is made */
    }
    return xmlShareName(root, pstAdded);
}

unsigned int xmlCheckChildLink(NODEPTR pFather, NODEPTR pChild)
{
    if (pFather == nullptr || pChild == nullptr || !xmlCanBeLinked(pChild) ||
        xmlIsSessionRoot(pChild) || !xmlIsElementKind(pFather) || pChild == xmlGetRoot(pFather)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return WQX_E_ERR_XML_OK;
}

unsigned int xmlCheckSiblingLink(NODEPTR pNowChild, NODEPTR pBrother)
{
    if (pNowChild == nullptr || pBrother == nullptr || pNowChild == pBrother ||
        xmlIsAttr(pNowChild) || !xmlCanBeLinked(pBrother) || xmlIsSessionRoot(pNowChild) ||
        pBrother->isRootNode == 1 || pBrother == xmlGetRoot(pNowChild)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return WQX_E_ERR_XML_OK;
}

/* Next node of a pre-order walk that stays inside top's subtree. */
NODEPTR xmlNextInSubtree(NODEPTR n, NODEPTR top)
{
    if (n->pstFirstChild != nullptr) {
        return n->pstFirstChild;
    }
    while (n != top) {
        if (n->pstRight != nullptr) {
            return n->pstRight;
        }
        n = n->pstParent;
    }
    return nullptr;
}

unsigned int xmlUnshareOne(NODEPTR n)
{
    if (XML_NAME_OWNED(n) || n->szNodeName == nullptr) {
        return WQX_E_ERR_XML_OK;
    }
    char *copy = xmlMemStrdup(n->hMemBlock, n->szNodeName);
    if (copy == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    n->szNodeName = copy;
    XML_NAME_OWNED(n) = 1;
    return WQX_E_ERR_XML_OK;
}

/* Names of a subtree that point into a root's name table get their own copies again, so the
 * subtree stays valid after it leaves the document (and the document may be released). */
unsigned int xmlUnshareNames(NODEPTR top)
{
    if (xmlIsAttr(top)) {
        return xmlUnshareOne(top);
    }
    for (NODEPTR n = top; n != nullptr; n = xmlNextInSubtree(n, top)) {
        unsigned int rc = xmlUnshareOne(n);
        if (rc != WQX_E_ERR_XML_OK) {
            return rc;
        }
        for (NODEPTR a = n->pstFirstAttr; a != nullptr; a = a->pstRight) {
            rc = xmlUnshareOne(a);
            if (rc != WQX_E_ERR_XML_OK) {
                return rc;
            }
        }
    }
    return WQX_E_ERR_XML_OK;
}

/* One side of a sibling chain: the link towards that side, the one back, and the parent's
 * link to the child at that end. Adding at the front or the back, before or after a node,
 * are the same steps on opposite sides. */
struct xmlSide {
    NODEPTR NODE::*toward;
    NODEPTR NODE::*back;
    NODEPTR NODE::*parentEnd;
    NODEPTR NODE::*parentOtherEnd;
};
const xmlSide kFront = {&NODE::pstLeft, &NODE::pstRight, &NODE::pstFirstChild, &NODE::pstLastChild};
const xmlSide kBack = {&NODE::pstRight, &NODE::pstLeft, &NODE::pstLastChild, &NODE::pstFirstChild};

/* pChild becomes the first (kFront) or last (kBack) child of pFather. */
unsigned int xmlLinkChild(NODEPTR pFather, NODEPTR pChild, const xmlSide &side)
{
    unsigned int rc = xmlCheckChildLink(pFather, pChild);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    NODEPTR end = pFather->*side.parentEnd;
    pChild->pstParent = pFather;
    pChild->*side.back = end;
    if (end != nullptr) {
        end->*side.toward = pChild;
    } else {
        pFather->*side.parentOtherEnd = pChild;
    }
    pFather->*side.parentEnd = pChild;
    return xmlAfterLink(pFather, pChild);
}

/* pBrother goes right before (kFront) or after (kBack) pNowChild. */
unsigned int xmlLinkSibling(NODEPTR pNowChild, NODEPTR pBrother, const xmlSide &side)
{
    unsigned int rc = xmlCheckSiblingLink(pNowChild, pBrother);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    NODEPTR parent = pNowChild->pstParent;
    NODEPTR next = pNowChild->*side.toward;
    pBrother->*side.back = pNowChild;
    pBrother->*side.toward = next;
    pBrother->pstParent = parent;
    if (next != nullptr) {
        next->*side.back = pBrother;
    }
    pNowChild->*side.toward = pBrother;
    if (parent != nullptr && parent->*side.parentEnd == pNowChild) {
        parent->*side.parentEnd = pBrother;
    }
    return xmlAfterLink(pNowChild, pBrother);
}

void xmlUnlinkAttr(NODEPTR pAttr)
{
    NODEPTR elem = pAttr->pstParent;
    if (elem != nullptr && !xmlIsAttr(elem)) {
        NODEPTR prev = nullptr;
        NODEPTR a = elem->pstFirstAttr;
        while (a != nullptr && a != pAttr) {
            prev = a;
            a = a->pstRight;
        }
        if (a != nullptr) {
            if (prev != nullptr) {
                prev->pstRight = pAttr->pstRight;
            } else {
                elem->pstFirstAttr = pAttr->pstRight;
            }
        }
    }
    pAttr->pstParent = nullptr;
    pAttr->pstRight = nullptr;
}

} /* namespace */

NODEPTR xmlTopNode(NODEPTR n)
{
    while (n->pstParent != nullptr) {
        n = n->pstParent;
    }
    return n;
}

NODEPTR xmlGetRoot(NODEPTR n)
{
    if (n == nullptr) {
        return nullptr;
    }
    NODEPTR top = xmlTopNode(n);
    if (xmlIsAttr(top) || top->pstLeft != nullptr || top->pstRight != nullptr) {
        return nullptr;
    }
    return top;
}

int XML_StrCmp(const char *a, const char *b)
{
    if (a == b) {
        return 0;
    }
    if (a == nullptr) {
        return -1;
    }
    if (b == nullptr) {
        return 1;
    }
    return strcmp(a, b);
}

/* The root's ten 12-byte slots hold names of up to 11 characters that the document's nodes
 * point into instead of keeping a copy each. Slots fill in order and are never cleared while
 * the root lives. */
unsigned int xmlShareName(NODEPTR pstRoot, NODEPTR pstNode)
{
    if (!xmlIsRootRecord(pstRoot) || !XML_NAME_OWNED(pstNode) || pstNode->szNodeName == nullptr) {
        return WQX_E_ERR_XML_OK;
    }
    auto *root = reinterpret_cast<ROOTPTR>(pstRoot);
    const char *name = pstNode->szNodeName;
    for (int i = 0; i < WQX_XML_ROOT_NAME_SLOTS; i++) {
        char *slot = root->szName[i];
        if (slot[0] == '\0') {
            if (OSAK_StrLen(name) > WQX_XML_ROOT_NAME_SIZE - 1) {
                return WQX_E_ERR_XML_OK;
            }
            nuv_strncpy_s(slot, WQX_XML_ROOT_NAME_SIZE, name, WQX_XML_ROOT_NAME_SIZE - 1);
        } else if (strcmp(slot, name) != 0) {
            continue;
        }
        xmlMemRelease(pstNode->hMemBlock, pstNode->szNodeName);
        pstNode->szNodeName = slot;
        XML_NAME_OWNED(pstNode) = 0;
        return WQX_E_ERR_XML_OK;
    }
    return WQX_E_ERR_XML_OK;
}

void xmlUnlink(NODEPTR pNode)
{
    if (xmlIsAttr(pNode)) {
        xmlUnlinkAttr(pNode);
        return;
    }
    NODEPTR parent = pNode->pstParent;
    if (pNode->pstLeft != nullptr) {
        pNode->pstLeft->pstRight = pNode->pstRight;
    }
    if (pNode->pstRight != nullptr) {
        pNode->pstRight->pstLeft = pNode->pstLeft;
    }
    if (parent != nullptr) {
        if (parent->pstFirstChild == pNode) {
            parent->pstFirstChild = pNode->pstRight;
        }
        if (parent->pstLastChild == pNode) {
            parent->pstLastChild = pNode->pstLeft;
        }
    }
    pNode->pstParent = nullptr;
    pNode->pstLeft = nullptr;
    pNode->pstRight = nullptr;
}

extern "C" {

NUV_XML_API unsigned int WQX_XML_AddFirstChildNode(NODEPTR pFather, NODEPTR pChild)
{
    return xmlLinkChild(pFather, pChild, kFront);
}

NUV_XML_API unsigned int WQX_XML_AppendChildNode(NODEPTR pFather, NODEPTR pChild)
{
    return xmlLinkChild(pFather, pChild, kBack);
}

NUV_XML_API unsigned int WQX_XML_AddNextSiblingNode(NODEPTR pNowChild, NODEPTR rbrother)
{
    return xmlLinkSibling(pNowChild, rbrother, kBack);
}

NUV_XML_API unsigned int WQX_XML_AddPrevSiblingNode(NODEPTR pNowChild, NODEPTR lbrother)
{
    return xmlLinkSibling(pNowChild, lbrother, kFront);
}

NUV_XML_API unsigned int WQX_XML_RemoveNode(NODEPTR pNode)
{
    if (pNode == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (xmlIsAttr(pNode) ? pNode->pstParent == nullptr : xmlIsDetached(pNode)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    /* A name shared through the root's table would dangle once the document is released. */
    unsigned int rc = xmlUnshareNames(pNode);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    xmlUnlink(pNode);
    return WQX_E_ERR_XML_OK;
}

} /* extern "C" */
