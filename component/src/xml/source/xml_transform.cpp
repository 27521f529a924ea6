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

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "osak_host_file.h"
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

/* Run only for a list in which some attribute's local name holds ':': without one the list
 * is unique already (the tree keeps (namespace, name) pairs unique). */
unsigned int xmlCheckWrittenAttrsUnique(NODEPTR first)
{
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

/* The attributes, and then (when a local name holds ':') the check that no two of them are
 * written alike: a failure discards the whole text, so the check may follow the writing. */
unsigned int xmlPrintAttrList(xmlTextOut *b, NODEPTR first)
{
    bool ambiguous = false;
    for (NODEPTR a = first; a != nullptr; a = a->pstRight) {
        unsigned int rc =
            (a != first) ? xmlPut(b, XML_LIT(" ")) : static_cast<unsigned int>(WQX_E_ERR_XML_OK);
        if (rc == WQX_E_ERR_XML_OK) {
            rc = xmlPutQName(b, a, 0, 1);
            ambiguous =
                ambiguous || (rc == WQX_E_ERR_XML_OK && strchr(a->szNodeName, ':') != nullptr);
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
    return ambiguous ? xmlCheckWrittenAttrsUnique(first)
                     : static_cast<unsigned int>(WQX_E_ERR_XML_OK);
}

/* bCheck: the element's start tag was not written by this walk (TAIL). */
unsigned int xmlPutEndTag(xmlTextOut *b, NODEPTR n, bool bCheck)
{
    unsigned int rc = xmlPut(b, XML_LIT("</"));
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlPutQName(b, n, 1, bCheck);
    }
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlPut(b, XML_LIT(">\n"));
    }
    return rc;
}

/* After a leaf that is its parent's last child, the end tags of the elements it completes:
 * from the leaf itself (withSelf, TAIL: no start tag was written, so the names are checked
 * here) or its parent upwards, while the element just closed is its parent's last child. */
unsigned int xmlCloseTags(xmlTextOut *b, NODEPTR leaf, bool withSelf)
{
    NODEPTR parent = leaf->pstParent;
    if (parent == nullptr || leaf->pstFirstChild != nullptr || parent->pstLastChild != leaf) {
        return WQX_E_ERR_XML_OK;
    }
    for (NODEPTR n = withSelf ? leaf : parent;; n = n->pstParent) {
        unsigned int rc = xmlPutEndTag(b, n, withSelf);
        if (rc != WQX_E_ERR_XML_OK) {
            return rc;
        }
        if (n->pstParent == nullptr || n->pstParent->pstLastChild != n) {
            return WQX_E_ERR_XML_OK;
        }
    }
}

unsigned int xmlPrintStartTag(xmlTextOut *b, NODEPTR n)
{
    unsigned int rc = xmlPut(b, XML_LIT("<"));
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlPutQName(b, n, n->pstFirstAttr == nullptr, 1);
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
unsigned int xmlPrintDomTreeRecursive(NODEPTR n, xmlTextOut *b, XML_PRINT_TYPE type)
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
            rc = xmlPutEndTag(b, n, false);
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

/* The next node in document order, as WQX_XML_Iterator gives it. */
NODEPTR xmlNextInWalk(NODEPTR n)
{
    if (xmlIsAttr(n)) {
        return nullptr;
    }
    if (n->pstFirstChild != nullptr) {
        return n->pstFirstChild;
    }
    for (; n != nullptr; n = n->pstParent) {
        if (n->pstRight != nullptr) {
            return n->pstRight;
        }
    }
    return nullptr;
}

/* Copies the text's pieces into one heap block of exactly its size: the growable buffer,
 * sized once. Nothing written leaves the buffer without a block (a NULL text). */
unsigned int xmlTextOutFinish(xmlTextOut *out, XML_S_MEMBUF *b)
{
    if (out->bFailed) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    char *piece = out->pstTail != nullptr ? out->pstTail->acData : out->acFirst;
    size_t inLast = static_cast<size_t>(out->pcCur - piece);
    uint64_t total = out->ullFull + inLast;
    if (total >= UINT32_MAX) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    if (total == 0) {
        return WQX_E_ERR_XML_OK;
    }
    auto len = static_cast<uint32_t>(total);
    unsigned int rc = XML_MembufSetSize(b, len);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    char *w = b->pBuf;
    if (out->pstTail == nullptr) {
        memcpy(w, out->acFirst, inLast);
    } else {
        memcpy(w, out->acFirst, xmlTextOut::kFirstSize);
        w += xmlTextOut::kFirstSize;
        for (xmlTextChunk *c = out->pstHead; c != out->pstTail; c = c->pstNext) {
            memcpy(w, c->acData, c->ulCap);
            w += c->ulCap;
        }
        memcpy(w, out->pstTail->acData, inLast);
    }
    b->ulLength = len;
    b->pBuf[len] = '\0';
    return WQX_E_ERR_XML_OK;
}

/* Writes the node's subtree. Its parent and sibling links are cleared for the walk, so that
 * the walk and the closing tags stop at the node, and restored afterwards. */
unsigned int xmlPrintNode(NODEPTR pstNode, char **ppString, XML_PRINT_TYPE type)
{
    if (xmlIsAttr(pstNode)) {
        return WQX_E_ERR_XML_INVALID_ARG; /* an attribute record has no sibling links to save */
    }
    xmlTextOut out;
    xmlTextOutInit(&out);
    NODEPTR parent = pstNode->pstParent;
    NODEPTR left = pstNode->pstLeft;
    NODEPTR right = pstNode->pstRight;
    pstNode->pstParent = nullptr;
    pstNode->pstLeft = nullptr;
    pstNode->pstRight = nullptr;
    /* The walk waits mostly on memory: records and strings are scattered over the heap. It
     * looks kLookAhead records ahead in document order, asking for the farthest record while
     * this element is written, and for the strings and attributes of the records in between,
     * which were asked for earlier and have arrived. */
    constexpr unsigned kLookAhead = 4;
    NODEPTR ahead[kLookAhead] = {pstNode};
    for (unsigned i = 1; i < kLookAhead && ahead[i - 1] != nullptr; i++) {
        ahead[i] = xmlNextInWalk(ahead[i - 1]);
    }
    unsigned int rc = WQX_E_ERR_XML_OK;
    for (unsigned k = 0; ahead[k % kLookAhead] != nullptr && rc == WQX_E_ERR_XML_OK && !out.bFailed;
         k++) {
        NODEPTR n = ahead[k % kLookAhead];
        NODEPTR last = ahead[(k + kLookAhead - 1) % kLookAhead];
        NODEPTR far = last != nullptr ? xmlNextInWalk(last) : nullptr;
        __builtin_prefetch(far);
        NODEPTR soon = ahead[(k + 1) % kLookAhead];
        if (soon != nullptr) {
            __builtin_prefetch(soon->szNodeName);
            __builtin_prefetch(soon->szNodeValue);
            __builtin_prefetch(soon->pstFirstAttr);
        }
        rc = xmlPrintDomTreeRecursive(n, &out, type);
        ahead[k % kLookAhead] = far;
    }
    pstNode->pstParent = parent;
    pstNode->pstLeft = left;
    pstNode->pstRight = right;
    XML_S_MEMBUF b;
    XML_MembufInit(&b);
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlTextOutFinish(&out, &b);
    }
    xmlTextOutRelease(&out);
    if (rc != WQX_E_ERR_XML_OK) {
        XML_MembufDestroy(&b);
        return rc;
    }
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

/* Chunks after the first piece: big enough that a large text takes few of them, small
 * enough to come from the heap's free lists (not a fresh mapping) again and again. */
constexpr size_t kChunkSize = 64 * 1024 - 64;

void xmlTextOutInit(xmlTextOut *out)
{
    out->pcCur = out->acFirst;
    out->pcEnd = out->acFirst + xmlTextOut::kFirstSize;
    out->ullFull = 0;
    out->pstHead = nullptr;
    out->pstTail = nullptr;
    out->bFailed = false;
}

void xmlTextOutRelease(xmlTextOut *out)
{
    while (out->pstHead != nullptr) {
        xmlTextChunk *next = out->pstHead->pstNext;
        g_fnXMLFree(out->pstHead);
        out->pstHead = next;
    }
    out->pstTail = nullptr;
}

void xmlPutSpill(xmlTextOut *out, const char *pcData, size_t ulLen)
{
    if (out->bFailed) {
        return;
    }
    size_t fits = static_cast<size_t>(out->pcEnd - out->pcCur);
    memcpy(out->pcCur, pcData, fits);
    pcData += fits;
    ulLen -= fits;
    size_t cap = ulLen > kChunkSize ? ulLen : kChunkSize;
    uint64_t bytes = 0;
    auto *chunk = xmlBytesOf(cap, 1, offsetof(xmlTextChunk, acData), &bytes)
                      ? static_cast<xmlTextChunk *>(xmlMallocBytes(bytes))
                      : nullptr;
    if (chunk == nullptr) {
        out->bFailed = true;
        out->pcCur = out->pcEnd; /* nothing more fits: every later put comes here */
        return;
    }
    out->ullFull += static_cast<uint64_t>(
        out->pcEnd - (out->pstTail != nullptr ? out->pstTail->acData : out->acFirst));
    chunk->pstNext = nullptr;
    chunk->ulCap = cap;
    if (out->pstTail != nullptr) {
        out->pstTail->pstNext = chunk;
    } else {
        out->pstHead = chunk;
    }
    out->pstTail = chunk;
    memcpy(chunk->acData, pcData, ulLen);
    out->pcCur = chunk->acData + ulLen;
    out->pcEnd = chunk->acData + cap;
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

/* Writing goes through the OS adapter's writer of host-named files, not the file hooks (they
 * serve reading only): only a regular file is made or replaced, whole or not at all, and a
 * file that does not answer holds the caller at most the writer's bound. What is no regular
 * file (a folder, a pipe, a device) is never opened: an open failure; a write that fails or
 * does not end in time: a write failure, the document saved before left as it was. */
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
    const size_t len = (text != nullptr) ? strlen(text) : 0;
    const uint32_t len32 = static_cast<uint32_t>(len);  // 4 GiB and more: not written
    const int iResult =
        len32 != len ? OSAK_HOST_FILE_WRITE_FAIL
                     : OSAK_HostFileWrite(pszXmlFile, text, len32, OSAK_HOST_FILE_WRITE_WAIT_MS);
    XML_Free(nullptr, text);
    switch (iResult) {
    case OSAK_HOST_FILE_OK:
        return WQX_E_ERR_XML_OK;
    case OSAK_HOST_FILE_WRITE_FAIL:
    case OSAK_HOST_FILE_TIMEOUT:
        return WQX_E_ERR_XML_WRITEFILE_ERR;
    default:
        return WQX_E_ERR_XML_OPENFILE_ERR;
    }
}

} /* extern "C" */
