/* The serializer: a node and everything below it as XML text, into a heap string or a file.
 *
 * Layout (fixed): no XML declaration, no indentation; every start tag of an element with
 * children, every complete element and every end tag on a line of its own:
 *
 *   <a x="1">          element with children
 *   <b>t</b>           element with a value
 *   <c/>               element with neither
 *   </a>
 *
 * HEAD writes the opening part and leaves the last element open ("<c>"), TAIL writes only the
 * closing tags ("</c>", "</a>"), so a document's start and end can be sent apart. An element
 * with both children and a value is written with its children only. */

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "xml_transform_internal.h"

namespace {

/* Qualified names of an element's attributes, NUL-separated in one block, to find two that
 * would be written alike: (none, "a:b") and ("a", "b") are different attributes of the tree
 * but the same attribute in the text. */
struct xmlQNames {
    char *text = nullptr;
    const char **names = nullptr;
    ~xmlQNames()
    {
        if (text != nullptr) {
            g_fnXMLFree(text);
        }
        if (names != nullptr) {
            g_fnXMLFree(names);
        }
    }
};

/* Only an attribute whose local name holds ':' can collide with another; without one the
 * list is unique already (the tree keeps (namespace, name) pairs unique). */
unsigned int xmlCheckWrittenAttrsUnique(NODEPTR first)
{
    bool ambiguous = false;
    for (NODEPTR a = first; a != nullptr && !ambiguous; a = a->pstRight) {
        ambiguous = a->szNodeName != nullptr && strchr(a->szNodeName, ':') != nullptr;
    }
    if (!ambiguous) {
        return WQX_E_ERR_XML_OK;
    }
    size_t count = 0;
    uint64_t bytes = 0;
    for (NODEPTR a = first; a != nullptr; a = a->pstRight) {
        if (a->szNodeName == nullptr) {
            return WQX_E_ERR_XML_INVALID_ARG;
        }
        bytes += (a->szNodeNs != nullptr ? static_cast<uint64_t>(strlen(a->szNodeNs)) + 1 : 0) +
                 strlen(a->szNodeName) + 1;
        count++;
    }
    xmlQNames q;
    uint64_t namesBytes = 0;
    if (!xmlBytesOf(count, sizeof(char *), 0, &namesBytes)) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    q.text = static_cast<char *>(xmlMallocBytes(bytes));
    q.names = static_cast<const char **>(xmlMallocBytes(namesBytes));
    if (q.text == nullptr || q.names == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    char *w = q.text;
    size_t i = 0;
    for (NODEPTR a = first; a != nullptr; a = a->pstRight) {
        q.names[i++] = w;
        if (a->szNodeNs != nullptr) {
            size_t n = strlen(a->szNodeNs);
            memcpy(w, a->szNodeNs, n);
            w += n;
            *w++ = ':';
        }
        size_t n = strlen(a->szNodeName) + 1;
        memcpy(w, a->szNodeName, n);
        w += n;
    }
    std::sort(q.names, q.names + count,
              [](const char *x, const char *y) { return strcmp(x, y) < 0; });
    for (i = 1; i < count; i++) {
        if (strcmp(q.names[i - 1], q.names[i]) == 0) {
            return WQX_E_ERR_XML_INVALID_ARG;
        }
    }
    return WQX_E_ERR_XML_OK;
}

unsigned int xmlPrintAttrList(XML_S_MEMBUF *b, NODEPTR first)
{
    unsigned int unique = xmlCheckWrittenAttrsUnique(first);
    if (unique != WQX_E_ERR_XML_OK) {
        return unique;
    }
    for (NODEPTR a = first; a != nullptr; a = a->pstRight) {
        unsigned int rc =
            (a != first) ? xmlPut(b, XML_LIT(" ")) : static_cast<unsigned int>(WQX_E_ERR_XML_OK);
        if (rc == WQX_E_ERR_XML_OK) {
            rc = xmlPutQName(b, a, 0);
        }
        if (rc == WQX_E_ERR_XML_OK) {
            rc = xmlPut(b, XML_LIT("=\""));
        }
        if (rc == WQX_E_ERR_XML_OK && a->szNodeValue != nullptr) {
            rc = xmlCopyWithEscape(b, a->szNodeValue, eESCAPE_ATTR);
        }
        if (rc == WQX_E_ERR_XML_OK) {
            rc = xmlPut(b, XML_LIT("\""));
        }
        if (rc != WQX_E_ERR_XML_OK) {
            return rc;
        }
    }
    return WQX_E_ERR_XML_OK;
}

unsigned int xmlPutEndTag(XML_S_MEMBUF *b, NODEPTR n)
{
    unsigned int rc = xmlPut(b, XML_LIT("</"));
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlPutQName(b, n, 1);
    }
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlPut(b, XML_LIT(">\n"));
    }
    return rc;
}

/* After a leaf that is its parent's last child, the end tags of the elements it completes:
 * from the leaf itself (withSelf) or its parent upwards, while the element just closed is its
 * parent's last child. */
unsigned int xmlCloseTags(XML_S_MEMBUF *b, NODEPTR leaf, bool withSelf)
{
    NODEPTR parent = leaf->pstParent;
    if (parent == nullptr || leaf->pstFirstChild != nullptr || parent->pstLastChild != leaf) {
        return WQX_E_ERR_XML_OK;
    }
    for (NODEPTR n = withSelf ? leaf : parent;; n = n->pstParent) {
        unsigned int rc = xmlPutEndTag(b, n);
        if (rc != WQX_E_ERR_XML_OK) {
            return rc;
        }
        if (n->pstParent == nullptr || n->pstParent->pstLastChild != n) {
            return WQX_E_ERR_XML_OK;
        }
    }
}

unsigned int xmlPrintStartTag(XML_S_MEMBUF *b, NODEPTR n)
{
    unsigned int rc = xmlPut(b, XML_LIT("<"));
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlPutQName(b, n, n->pstFirstAttr == nullptr);
    }
    if (rc == WQX_E_ERR_XML_OK && n->pstFirstAttr != nullptr) {
        rc = xmlPut(b, XML_LIT(" "));
        if (rc == WQX_E_ERR_XML_OK) {
            rc = xmlPrintAttrList(b, n->pstFirstAttr);
        }
    }
    return rc;
}

/* One element of the walk (its attributes included). */
unsigned int xmlPrintDomTreeRecursive(NODEPTR n, XML_S_MEMBUF *b, XML_PRINT_TYPE type)
{
    if (n->szNodeName == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (!xmlIsElementKind(n)) {
        return WQX_E_ERR_XML_OK;
    }
    if (type == ePRINT_TYPE_TAIL) {
        return xmlCloseTags(b, n, true);
    }
    unsigned int rc = xmlPrintStartTag(b, n);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    if (n->pstFirstChild != nullptr) {
        return xmlPut(b, XML_LIT(">\n")); /* the children follow in the walk */
    }
    if (n->szNodeValue != nullptr) {
        rc = xmlPut(b, XML_LIT(">"));
        if (rc == WQX_E_ERR_XML_OK) {
            rc = xmlCopyWithEscape(b, n->szNodeValue, eESCAPE_TEXT);
        }
        if (rc == WQX_E_ERR_XML_OK) {
            rc = xmlPutEndTag(b, n);
        }
    } else if (type == ePRINT_TYPE_HEAD) {
        /* the last element is left open for content that follows later */
        rc = (n->pstRight != nullptr) ? xmlPut(b, XML_LIT("/>\n")) : xmlPut(b, XML_LIT(">\n"));
    } else {
        rc = xmlPut(b, XML_LIT("/>\n"));
    }
    if (rc != WQX_E_ERR_XML_OK || type == ePRINT_TYPE_HEAD) {
        return rc;
    }
    return xmlCloseTags(b, n, false);
}

/* A buffer grown by doubling may hold up to twice its text: hand out a block that fits. */
void xmlTrim(XML_S_MEMBUF *b)
{
    if (b->pBuf == nullptr || b->ulCapacity - b->ulLength <= b->ulSizeInc) {
        return;
    }
    char *fit = static_cast<char *>(xmlMallocBytes(static_cast<uint64_t>(b->ulLength) + 1));
    if (fit == nullptr) {
        return; /* the larger block serves as well */
    }
    nuv_memcpy_s(fit, static_cast<size_t>(b->ulLength) + 1, b->pBuf,
                 static_cast<size_t>(b->ulLength) + 1);
    g_fnXMLFree(b->pBuf);
    b->pBuf = fit;
    b->ulCapacity = b->ulLength;
}

/* Writes the node's subtree. Its parent and sibling links are cleared for the walk, so that
 * the walk and the closing tags stop at the node, and restored afterwards. */
unsigned int xmlPrintNode(NODEPTR pstNode, char **ppString, XML_PRINT_TYPE type)
{
    if (xmlIsAttr(pstNode)) {
        return WQX_E_ERR_XML_INVALID_ARG; /* an attribute record has no sibling links to save */
    }
    XML_S_MEMBUF b;
    XML_MembufInit(&b);
    NODEPTR parent = pstNode->pstParent;
    NODEPTR left = pstNode->pstLeft;
    NODEPTR right = pstNode->pstRight;
    pstNode->pstParent = nullptr;
    pstNode->pstLeft = nullptr;
    pstNode->pstRight = nullptr;
    unsigned int rc = WQX_E_ERR_XML_OK;
    for (NODEPTR n = pstNode; n != nullptr && rc == WQX_E_ERR_XML_OK; n = WQX_XML_Iterator(n)) {
        rc = xmlPrintDomTreeRecursive(n, &b, type);
    }
    pstNode->pstParent = parent;
    pstNode->pstLeft = left;
    pstNode->pstRight = right;
    if (rc != WQX_E_ERR_XML_OK) {
        XML_MembufDestroy(&b);
        return rc;
    }
    xmlTrim(&b);
    *ppString = b.pBuf;
    return WQX_E_ERR_XML_OK;
}

unsigned int xmlTransform(NODEPTR pstNode, char **ppszBuf, XML_PRINT_TYPE type)
{
    if (pstNode == nullptr || ppszBuf == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return xmlPrintNode(pstNode, ppszBuf, type);
}

} /* namespace */

unsigned int xmlPut(XML_S_MEMBUF *pstMemBuf, const char *pcData, size_t ulLen)
{
    if (ulLen == 0) {
        return WQX_E_ERR_XML_OK;
    }
    uint64_t need = static_cast<uint64_t>(pstMemBuf->ulLength) + ulLen;
    if (need >= UINT32_MAX) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    if (need > pstMemBuf->ulCapacity) {
        uint64_t want = static_cast<uint64_t>(pstMemBuf->ulCapacity) * 2;
        if (want < need) {
            want = need;
        }
        if (want >= UINT32_MAX) {
            want = need;
        }
        unsigned int rc = XML_MembufSetSize(pstMemBuf, static_cast<uint32_t>(want));
        if (rc != WQX_E_ERR_XML_OK) {
            return rc;
        }
    }
    /* Appending needs none of the general insert's shifting. */
    char *end = pstMemBuf->pBuf + pstMemBuf->ulLength;
    nuv_memcpy_s(end, static_cast<size_t>(pstMemBuf->ulCapacity - pstMemBuf->ulLength) + 1, pcData,
                 ulLen);
    end[ulLen] = '\0';
    pstMemBuf->ulLength = static_cast<uint32_t>(need);
    return WQX_E_ERR_XML_OK;
}

extern "C" {

NUV_XML_API unsigned int WQX_XML_Transform(NODEPTR pstNode, char **ppszBuf)
{
    return xmlTransform(pstNode, ppszBuf, ePRINT_TYPE_NORMAL);
}

NUV_XML_API unsigned int WQX_XML_TransformHead(NODEPTR pstNode, char **ppszBuf)
{
    return xmlTransform(pstNode, ppszBuf, ePRINT_TYPE_HEAD);
}

NUV_XML_API unsigned int WQX_XML_TransformTail(NODEPTR pstNode, char **ppszBuf)
{
    return xmlTransform(pstNode, ppszBuf, ePRINT_TYPE_TAIL);
}

/* Writing goes through the C library directly; the file hooks serve reading only. */
NUV_XML_API unsigned int WQX_XML_TransformFile(NODEPTR pstNode, const char *pszXmlFile)
{
    if (pstNode == nullptr || pszXmlFile == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    char *text = nullptr;
    unsigned int rc = xmlPrintNode(pstNode, &text, ePRINT_TYPE_NORMAL);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    FILE *f = fopen(pszXmlFile, "w+");
    if (f == nullptr) {
        XML_Free(nullptr, text);
        return WQX_E_ERR_XML_OPENFILE_ERR;
    }
    size_t len = (text != nullptr) ? strlen(text) : 0;
    bool written = (len == 0) || fwrite(text, len, 1, f) == 1;
    bool closed = (fclose(f) == 0);
    XML_Free(nullptr, text);
    return (written && closed) ? WQX_E_ERR_XML_OK : WQX_E_ERR_XML_WRITEFILE_ERR;
}

} /* extern "C" */
