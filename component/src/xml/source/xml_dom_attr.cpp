/* Attributes: a singly linked list per element, in the order they were added, unique by
 * (namespace, name). A NULL namespace stands for "no namespace". */

#include "xml_internal.h"

namespace {

void xmlOutputAttr(NODEPTR a, char **ppszNs, char **ppszAttr, char **ppszValue)
{
    *ppszNs = a->szNodeNs;
    *ppszAttr = a->szNodeName;
    *ppszValue = a->szNodeValue;
}

NODEPTR xmlFirstAttr(NODEPTR pNode)
{
    return xmlIsAttr(pNode) ? nullptr : pNode->pstFirstAttr;
}

const char *xmlNoEmptyNs(const char *ns)
{
    return (ns != nullptr && ns[0] == '\0') ? nullptr : ns;
}

} /* namespace */

NODEPTR xmlGetAttr(NODEPTR pNode, const char *pszNs, const char *pszName)
{
    for (NODEPTR a = xmlFirstAttr(pNode); a != nullptr; a = a->pstRight) {
        if (xmlAttrIs(a, pszNs, pszName)) {
            return a;
        }
    }
    return nullptr;
}

unsigned int XML_AddAttrNode(NODEPTR pstAttr, NODEPTR pstNode)
{
    if (pstAttr == nullptr || pstNode == nullptr || xmlIsAttr(pstNode)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR last = nullptr;
    for (NODEPTR a = pstNode->pstFirstAttr; a != nullptr; a = a->pstRight) {
        if (xmlAttrIs(a, pstAttr->szNodeNs, pstAttr->szNodeName)) {
            return WQX_E_ERR_XML_SAME_ITEM;
        }
        last = a;
    }
    if (last != nullptr) {
        last->pstRight = pstAttr;
    } else {
        pstNode->pstFirstAttr = pstAttr;
    }
    pstAttr->pstParent = pstNode;
    pstAttr->pstRight = nullptr;
    return WQX_E_ERR_XML_OK;
}

NODEPTR xmlNewAttr(NODEPTR pNode, const char *pszNs, const char *pszName, const char *pszValue)
{
    return xmlNewNodeWith(pNode->hMemBlock, eATTRIBUTE_NODE, pszNs, pszName, pszValue);
}

unsigned int xmlAttachAttr(NODEPTR pstAttr, NODEPTR pNode, NODEPTR pstRoot)
{
    unsigned int rc = XML_AddAttrNode(pstAttr, pNode);
    if (rc != WQX_E_ERR_XML_OK) {
        XML_FreeSingleAttrNode(pstAttr);
        return rc;
    }
    return xmlShareName(pstRoot, pstAttr);
}

extern "C" {

NUV_XML_API unsigned int WQX_XML_GetAttr(NODEPTR pNode, const char *pszNs, const char *pszAttrName,
                                         char **ppszAttrValue)
{
    if (pNode == nullptr || pszAttrName == nullptr || ppszAttrValue == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR a = xmlGetAttr(pNode, pszNs, pszAttrName);
    if (a == nullptr) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    *ppszAttrValue = a->szNodeValue;
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_GetFirstAttrEx(NODEPTR pNode, char **ppszNs, char **ppszAttr,
                                                char **ppszValue, ATTRPTR *ppattr)
{
    if (pNode == nullptr || ppszNs == nullptr || ppszAttr == nullptr || ppszValue == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR a = xmlFirstAttr(pNode);
    if (a == nullptr) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    xmlOutputAttr(a, ppszNs, ppszAttr, ppszValue);
    if (ppattr != nullptr) {
        *ppattr = reinterpret_cast<ATTRPTR>(a);
    }
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_GetFirstAttr(NODEPTR pNode, char **ppszNs, char **ppszAttr,
                                              char **ppszValue)
{
    return WQX_XML_GetFirstAttrEx(pNode, ppszNs, ppszAttr, ppszValue, nullptr);
}

NUV_XML_API unsigned int WQX_XML_GetNextSiblingAttr(NODEPTR pNode, const char *pszNs,
                                                    const char *pszAttrName, char **ppszNs,
                                                    char **ppszAttr, char **ppszValue)
{
    if (pNode == nullptr || pszAttrName == nullptr || ppszNs == nullptr || ppszAttr == nullptr ||
        ppszValue == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR a = xmlGetAttr(pNode, pszNs, pszAttrName);
    if (a == nullptr || a->pstRight == nullptr) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    xmlOutputAttr(a->pstRight, ppszNs, ppszAttr, ppszValue);
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_GetNextSiblingAttrEx(NODEPTR pNode, char **ppszNs, char **ppszAttr,
                                                      char **ppszValue, ATTRPTR *ppattr)
{
    if (pNode == nullptr || ppszNs == nullptr || ppszAttr == nullptr || ppszValue == nullptr ||
        ppattr == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR cur = reinterpret_cast<NODEPTR>(*ppattr);
    NODEPTR next = (cur == nullptr) ? xmlFirstAttr(pNode) : cur->pstRight;
    *ppattr = reinterpret_cast<ATTRPTR>(next);
    if (next == nullptr) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    xmlOutputAttr(next, ppszNs, ppszAttr, ppszValue);
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_AddAttr(NODEPTR pNode, const char *pszNs, const char *pszAttrName,
                                         const char *pszAttrValue)
{
    if (pNode == nullptr || pszAttrName == nullptr || pszAttrName[0] == '\0' || xmlIsAttr(pNode)) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR root = xmlGetRoot(pNode);
    if (root == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR attr = xmlNewAttr(pNode, pszNs, pszAttrName, pszAttrValue);
    if (attr == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    return xmlAttachAttr(attr, pNode, root);
}

NUV_XML_API unsigned int WQX_XML_SetAttr(NODEPTR pNode, const char *pszNs, const char *pszAttrName,
                                         const char *pszAttrValue)
{
    if (pNode == nullptr || pszAttrName == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR a = xmlGetAttr(pNode, xmlNoEmptyNs(pszNs), pszAttrName);
    if (a == nullptr) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    char *value = nullptr;
    if (pszAttrValue != nullptr && pszAttrValue[0] != '\0') {
        value = xmlMemStrdup(a->hMemBlock, pszAttrValue);
        if (value == nullptr) {
            return WQX_E_ERR_XML_MALLOC_FAIL;
        }
    }
    if (XML_VALUE_OWNED(a)) {
        xmlMemRelease(a->hMemBlock, a->szNodeValue);
    }
    a->szNodeValue = value;
    XML_VALUE_OWNED(a) = (value != nullptr) ? 1 : 0;
    NODEPTR root = xmlGetRoot(pNode);
    if (root == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return xmlShareName(root, a);
}

NUV_XML_API unsigned int WQX_XML_RemoveAttr(NODEPTR pNode, const char *pszAttrNs,
                                            const char *pszAttrName)
{
    if (pNode == nullptr || pszAttrName == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    NODEPTR a = xmlGetAttr(pNode, xmlNoEmptyNs(pszAttrNs), pszAttrName);
    if (a == nullptr) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    xmlUnlink(a);
    XML_FreeSingleNode(a);
    return WQX_E_ERR_XML_OK;
}

} /* extern "C" */
