/* Reading a tree: links, child count, strings, document-order walk and the version text. */

#include "xml_internal.h"

namespace {

const char kVersion[] = "WQX XML 2.1.9";

/* Attribute records end after pstRight: the other links do not exist there. */
NODEPTR xmlElementLink(NODEPTR pNode, NODEPTR NODE::*link)
{
    if (pNode == nullptr || xmlIsAttr(pNode)) {
        return nullptr;
    }
    return pNode->*link;
}

} /* namespace */

extern "C" {

NUV_XML_API NODEPTR WQX_XML_GetNodeParent(NODEPTR pNode)
{
    return pNode != nullptr ? pNode->pstParent : nullptr;
}

NUV_XML_API NODEPTR WQX_XML_GetNodeNextSibling(NODEPTR pNode)
{
    return pNode != nullptr ? pNode->pstRight : nullptr;
}

NUV_XML_API NODEPTR WQX_XML_GetNodeFirstChild(NODEPTR pNode)
{
    return xmlElementLink(pNode, &NODE::pstFirstChild);
}

NUV_XML_API NODEPTR WQX_XML_GetNodeLastChild(NODEPTR pNode)
{
    return xmlElementLink(pNode, &NODE::pstLastChild);
}

NUV_XML_API NODEPTR WQX_XML_GetNodePrevSibling(NODEPTR pNode)
{
    return xmlElementLink(pNode, &NODE::pstLeft);
}

NUV_XML_API unsigned int WQX_XML_GetNodeChildNum(NODEPTR pNode, uint32_t *pulChildNum)
{
    if (pNode == nullptr || pulChildNum == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    *pulChildNum = 0;
    for (NODEPTR c = xmlElementLink(pNode, &NODE::pstFirstChild); c != nullptr; c = c->pstRight) {
        (*pulChildNum)++;
    }
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_GetNodeValue(NODEPTR pNode, int *penType, char **ppszNs,
                                              char **ppszName, char **ppszValue)
{
    if (pNode == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (penType != nullptr) {
        *penType = pNode->enNodeType;
    }
    if (ppszNs != nullptr) {
        *ppszNs = pNode->szNodeNs;
    }
    if (ppszName != nullptr) {
        *ppszName = pNode->szNodeName;
    }
    if (ppszValue != nullptr) {
        *ppszValue = pNode->szNodeValue;
    }
    return WQX_E_ERR_XML_OK;
}

/* Pre-order over the whole tree reachable through the parent links. Attributes are not part
 * of the walk. */
NUV_XML_API NODEPTR WQX_XML_Iterator(NODEPTR pstNode)
{
    if (pstNode == nullptr || xmlIsAttr(pstNode)) {
        return nullptr;
    }
    if (pstNode->pstFirstChild != nullptr) {
        return pstNode->pstFirstChild;
    }
    for (NODEPTR n = pstNode; n != nullptr; n = n->pstParent) {
        if (n->pstRight != nullptr) {
            return n->pstRight;
        }
    }
    return nullptr;
}

NUV_XML_API unsigned int WQX_XML_GetVersion(char *pszVersion, uint32_t ulLen)
{
    if (pszVersion == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (ulLen <= sizeof(kVersion) - 1) {
        return WQX_E_ERR_XML_SMALL_BUF;
    }
    nuv_strncpy_s(pszVersion, ulLen, kVersion, ulLen - 1);
    return WQX_E_ERR_XML_OK;
}

} /* extern "C" */
