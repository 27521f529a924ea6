/* The parser: a single pass over the text that builds the tree in place.
 *
 * What it reads:
 *   prolog      [<?xml ...?>] { comment | PI } [<!DOCTYPE ...>] { comment | PI }
 *   start tag   '<' qname { ws qname ws? '=' ws? quote value quote } ws? ('>' | '/>')
 *   text        the characters up to the next '<' (CDATA sections inside), right after a
 *               start tag and right before that element's end tag: an element holds either
 *               text or child elements, never both
 *   end tag     '</' qname ws? '>', equal byte for byte to the start tag's name
 * Comments and processing instructions may stand between any two tokens. The first element
 * fills the root record; an element after it at the top level becomes its right sibling.
 *
 * The only state is pstPreNode (the element added or closed last) and whether it is still
 * open: an element that follows an open one becomes its first child, one that follows a
 * closed one its right sibling, and an end tag after a closed element closes its parent. */

#include "xml_parse_internal.h"

namespace {

/* Attributes of one start tag are compared by walking the list up to this many; beyond it a
 * hash set keeps the duplicate check linear. */
constexpr uint32_t kAttrListMax = 8;
constexpr uint32_t kAttrSetInitialCap = 64;

/* ---- duplicate check of attributes --------------------------------------------------------- */

uint32_t xmlHashAttr(const char *ns, const char *name)
{
    uint32_t h = 2166136261u; /* FNV-1a */
    for (const char *s = ns; s != nullptr && *s != '\0'; s++) {
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    }
    h = (h ^ 0x01u) * 16777619u; /* separates ("ab", "c") from ("a", "bc") */
    for (const char *s = name; s != nullptr && *s != '\0'; s++) {
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    }
    return h;
}

/* Finds an attribute equal to a, or the empty slot where it belongs. */
NODEPTR *xmlAttrSetSlot(XML_ATTR_SET *s, NODEPTR a)
{
    uint32_t mask = s->ulCap - 1;
    for (uint32_t i = xmlHashAttr(a->szNodeNs, a->szNodeName) & mask;; i = (i + 1) & mask) {
        NODEPTR *slot = &s->ppSlots[i];
        if (*slot == nullptr || xmlAttrIs(*slot, a->szNodeNs, a->szNodeName)) {
            return slot;
        }
    }
}

bool xmlAttrSetGrow(XML_ATTR_SET *s)
{
    uint64_t want = s->ulCap != 0 ? static_cast<uint64_t>(s->ulCap) * 2 : kAttrSetInitialCap;
    uint64_t bytes = 0;
    unsigned long hookBytes = 0;
    /* The calloc hook may multiply without a check of its own: the product must fit too. */
    if (want > UINT32_MAX || !xmlBytesOf(want, sizeof(NODEPTR), 0, &bytes) ||
        !xmlAllocBytes(bytes, &hookBytes)) {
        return false;
    }
    uint32_t cap = static_cast<uint32_t>(want);
    auto *slots = static_cast<NODEPTR *>(g_fnXMLCalloc(cap, sizeof(NODEPTR)));
    if (slots == nullptr) {
        return false;
    }
    NODEPTR *old = s->ppSlots;
    uint32_t oldCap = s->ulCap;
    s->ppSlots = slots;
    s->ulCap = cap;
    for (uint32_t i = 0; i < oldCap; i++) {
        if (old[i] != nullptr) {
            *xmlAttrSetSlot(s, old[i]) = old[i];
        }
    }
    if (old != nullptr) {
        g_fnXMLFree(old);
    }
    return true;
}

/* false: a duplicate (*dup set) or no memory (*dup clear). */
bool xmlAttrSetInsert(XML_ATTR_SET *s, NODEPTR a, bool *dup)
{
    *dup = false;
    if ((s->ulCount + 1) * 2 > s->ulCap && !xmlAttrSetGrow(s)) {
        return false;
    }
    NODEPTR *slot = xmlAttrSetSlot(s, a);
    if (*slot != nullptr) {
        *dup = true;
        return false;
    }
    *slot = a;
    s->ulCount++;
    return true;
}

void xmlAttrSetReset(XML_ATTR_SET *s)
{
    if (s->ulCount != 0) {
        nuv_memset_s(s->ppSlots, s->ulCap * sizeof(NODEPTR), 0, s->ulCap * sizeof(NODEPTR));
        s->ulCount = 0;
    }
    s->pstTail = nullptr;
}

/* Appends attr to the element being read; a second attribute with the same namespace and
 * name fails the parse. */
unsigned int xmlParserAddAttr(XML_S_PARSER *p, NODEPTR attr)
{
    NODEPTR elem = p->pstPreNode;
    XML_ATTR_SET *s = &p->stAttrSet;
    uint32_t n = 0;
    for (NODEPTR a = elem->pstFirstAttr; a != nullptr && n < kAttrListMax; a = a->pstRight) {
        if (xmlAttrIs(a, attr->szNodeNs, attr->szNodeName)) {
            return WQX_E_ERR_XML_SAME_ITEM;
        }
        n++;
    }
    if (n >= kAttrListMax) {
        bool dup = false;
        if (s->ulCount == 0) {
            for (NODEPTR a = elem->pstFirstAttr; a != nullptr; a = a->pstRight) {
                if (!xmlAttrSetInsert(s, a, &dup)) {
                    return WQX_E_ERR_XML_MALLOC_FAIL;
                }
            }
        }
        if (!xmlAttrSetInsert(s, attr, &dup)) {
            return dup ? WQX_E_ERR_XML_SAME_ITEM : WQX_E_ERR_XML_MALLOC_FAIL;
        }
    }
    if (s->pstTail != nullptr) {
        s->pstTail->pstRight = attr;
    } else {
        elem->pstFirstAttr = attr;
    }
    s->pstTail = attr;
    attr->pstParent = elem;
    attr->pstRight = nullptr;
    return WQX_E_ERR_XML_OK;
}

/* ---- the parser record ------------------------------------------------------------------------ */

XML_S_PARSER *Parser_init()
{
    auto *p = static_cast<XML_S_PARSER *>(g_fnXMLMalloc(sizeof(XML_S_PARSER)));
    if (p != nullptr) {
        nuv_memset_s(p, sizeof(*p), 0, sizeof(*p));
    }
    return p;
}

void Parser_free(XML_S_PARSER *p)
{
    if (p->bFreeBuf == 0 && p->pcDataBuffer != nullptr) {
        XML_Free(nullptr, const_cast<char *>(p->pcDataBuffer));
    }
    if (p->pstCurNode != nullptr && p->hMemBlock == 0) {
        XML_FreeSingleNode(p->pstCurNode);
    }
    if (p->stAttrSet.ppSlots != nullptr) {
        g_fnXMLFree(p->stAttrSet.ppSlots);
    }
    g_fnXMLFree(p);
}

/* After a failure nothing of the document remains: the partial tree (or the unused root
 * record) is released, and with a session document the session ends. */
unsigned int Parser_fail(XML_S_PARSER *p)
{
    if (p->pstPreNode != nullptr) {
        XML_FreeNode(p->pstRoot); /* the root and every element after it; ends a session */
    } else if (p->hMemBlock == 0) {
        XML_FreeSingleNode(p->pstRoot);
    } else {
        XML_MemSessionEnd(p->hMemBlock);
    }
    if (p->hMemBlock != 0 || p->pstCurNode == p->pstRoot) {
        p->pstCurNode = nullptr;
    }
    p->hMemBlock = 0;
    p->pstRoot = nullptr;
    return WQX_E_ERR_XML_PARSE_FAIL;
}

bool xmlIsOpen(const XML_S_PARSER *p)
{
    return (p->ulNodeCloseFlags & 1u) != 0;
}

void xmlSetOpen(XML_S_PARSER *p, bool open)
{
    p->ulNodeCloseFlags = open ? (p->ulNodeCloseFlags | 1u) : (p->ulNodeCloseFlags & ~1u);
}

/* ---- building the tree --------------------------------------------------------------------------- */

void Parser_AppendNode(XML_S_PARSER *p, NODEPTR node, bool open)
{
    NODEPTR pre = p->pstPreNode;
    if (pre == nullptr) {
        /* the document element: it is the root record */
    } else if (xmlIsOpen(p)) {
        node->pstParent = pre;
        pre->pstFirstChild = node;
        pre->pstLastChild = node;
    } else {
        NODEPTR parent = pre->pstParent;
        node->pstParent = parent;
        node->pstLeft = pre;
        pre->pstRight = node;
        if (parent != nullptr) {
            parent->pstLastChild = node;
        }
    }
    p->pstPreNode = node;
    p->pstCurNode = nullptr;
    xmlSetOpen(p, open);
}

/* The token must be a qualified name: text, not a delimiter. */
bool xmlNameToken(XML_S_PARSER *p)
{
    return Parser_getNextToken(p) > 0 && p->eToken == eTOKEN_TEXT && p->ulTokenLen != 0;
}

bool xmlNextTokenIs(XML_S_PARSER *p, XML_TOKEN kind)
{
    return Parser_getNextToken(p) > 0 && p->eToken == kind;
}

/* An end tag's name must equal the element's stored qualified name, byte for byte. Tells on
 * the way whether the name holds a ':' (so that it is to be split). */
bool xmlTokenIsName(const XML_S_PARSER *p, const NODE *n, bool *pbColon)
{
    const char *name = n->szNodeName;
    if (name == nullptr) {
        return false;
    }
    const char *t = p->pcTokenBuf;
    uint32_t len = p->ulTokenLen;
    bool colon = false;
    uint32_t i = 0;
    for (; i < len && name[i] == t[i]; i++) {
        colon = colon || name[i] == ':';
    }
    *pbColon = colon;
    return i == len && name[len] == '\0';
}

/* The end tag's common form at lt: "</", the element's stored name, '>', with nothing between
 * them; matched without the general token steps, which handle every other form and get the
 * same result on this one. Leaves the parser as they would (the '>' as the last token); on
 * false it is untouched. */
bool xmlPlainEndTag(XML_S_PARSER *p, const char *lt, const NODE *n, bool *pbColon)
{
    const char *name = n->szNodeName;
    if (name == nullptr || name[0] == '\0' || lt[1] != '/') {
        return false;
    }
    const char *q = lt + 2;
    bool colon = false;
    size_t i = 0;
    /* A byte that differs stops the walk before any read past the text's NUL. */
    for (; name[i] != '\0'; i++) {
        auto c = static_cast<unsigned char>(q[i]);
        if (q[i] != name[i] || kDelim.cls[c] != 0) {
            return false;
        }
        colon = colon || c == ':';
    }
    if (q[i] != '>') {
        return false;
    }
    xmlSetToken(p, q + i, 1, eTOKEN_GT);
    *pbColon = colon;
    return true;
}

/* The element's name split after its end tag matched: only a name with a ':' changes. */
unsigned int xmlSplitMatchedName(NODEPTR n, bool bColon)
{
    return bColon ? Parser_SplitNameInPlace(n) : static_cast<unsigned int>(WQX_E_ERR_XML_OK);
}

/* Replaces an element's value (a whitespace value may come before children were seen). */
unsigned int xmlSetValueSpan(const XML_S_PARSER *p, NODEPTR n, const char *start, const char *end)
{
    char *value = nullptr;
    unsigned int rc = Parser_CopySpan(n->hMemBlock, start, static_cast<size_t>(end - start),
                                      p->pcEnd + 1, &value);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    if (XML_VALUE_OWNED(n)) {
        xmlMemRelease(n->hMemBlock, n->szNodeValue);
    }
    n->szNodeValue = value;
    XML_VALUE_OWNED(n) = 1;
    return WQX_E_ERR_XML_OK;
}

/* The start tag's name: a run of plain name bytes right after the '<' that a delimiter ends
 * is the token the general steps would read (nothing to skip before it, no markup in it);
 * anything else goes through them. */
bool xmlStartName(XML_S_PARSER *p)
{
    const char *c = p->pcCurPtr;
    const char *q = c;
    while (kDelim.cls[static_cast<unsigned char>(*q)] == 0) {
        q++;
    }
    if (q != c && kDelim.cls[static_cast<unsigned char>(*q)] == 1) {
        xmlSetToken(p, c, static_cast<size_t>(q - c), eTOKEN_TEXT);
        return true;
    }
    return xmlNameToken(p);
}

unsigned int Parser_processSTag(XML_S_PARSER *p)
{
    NODEPTR node = p->pstCurNode;
    if (node == nullptr || !xmlStartName(p)) {
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    unsigned int rc = Parser_CopySpan(node->hMemBlock, p->pcTokenBuf, p->ulTokenLen, p->pcEnd + 1,
                                      &node->szNodeName);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    XML_NAME_OWNED(node) = 1;
    if (Parser_getNextToken(p) <= 0) {
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    switch (p->eToken) {
    case eTOKEN_EMPTYEND:
        /* a closed element's name is split right away */
        rc = Parser_SplitNameInPlace(node);
        if (rc == WQX_E_ERR_XML_OK) {
            Parser_AppendNode(p, node, false);
            p->eState = eELEMENT;
        }
        return rc;
    case eTOKEN_GT:
        Parser_AppendNode(p, node, true);
        p->eState = eELEMENTVALUE;
        return WQX_E_ERR_XML_OK;
    default:
        Parser_AppendNode(p, node, true);
        xmlAttrSetReset(&p->stAttrSet);
        p->eState = eATTRIBUTE; /* the token read is the first attribute's name */
        return WQX_E_ERR_XML_OK;
    }
}

/* One attribute, on the current token: name, '=', quoted value. */
unsigned int xmlReadAttribute(XML_S_PARSER *p)
{
    if (p->eToken != eTOKEN_TEXT || p->ulTokenLen == 0 || p->pcTokenBuf == p->pcDataBuffer ||
        !xmlIsWhite(p->pcTokenBuf[-1])) {
        return WQX_E_ERR_XML_PARSE_FAIL; /* attributes are separated by whitespace */
    }
    NODEPTR attr = XML_NewNode(p->hMemBlock, eATTRIBUTE_NODE);
    if (attr == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    unsigned int rc = Parser_SplitNamespace(p->hMemBlock, p->pcTokenBuf, p->ulTokenLen,
                                            p->pcEnd + 1, &attr->szNodeNs, &attr->szNodeName);
    XML_NAME_OWNED(attr) = 1;
    if (rc == WQX_E_ERR_XML_OK) {
        rc = WQX_E_ERR_XML_PARSE_FAIL;
        if (xmlNextTokenIs(p, eTOKEN_EQUALS) && Parser_getNextToken(p) > 0 &&
            (p->eToken == eTOKEN_QUOTE || p->eToken == eTOKEN_DQUOTE)) {
            const char *start = p->pcCurPtr;
            const char *close = static_cast<const char *>(
                memchr(start, *p->pcTokenBuf, static_cast<size_t>(p->pcEnd - start)));
            if (close != nullptr) {
                rc = Parser_CopySpan(p->hMemBlock, start, static_cast<size_t>(close - start),
                                     p->pcEnd + 1, &attr->szNodeValue);
                XML_VALUE_OWNED(attr) = 1;
                p->pcCurPtr = close + 1;
            }
        }
    }
    if (rc == WQX_E_ERR_XML_OK) {
        rc = xmlParserAddAttr(p, attr);
    }
    if (rc != WQX_E_ERR_XML_OK) {
        XML_FreeSingleAttrNode(attr);
    }
    return rc;
}

/* The attributes of the start tag, up to its '>' or "/>". */
unsigned int Parser_processAttribute(XML_S_PARSER *p)
{
    for (;;) {
        unsigned int rc = xmlReadAttribute(p);
        if (rc != WQX_E_ERR_XML_OK) {
            return rc;
        }
        if (Parser_getNextToken(p) <= 0) {
            return WQX_E_ERR_XML_PARSE_FAIL;
        }
        switch (p->eToken) {
        case eTOKEN_TEXT:
            continue;
        case eTOKEN_GT:
            p->eState = eELEMENTVALUE;
            return WQX_E_ERR_XML_OK;
        case eTOKEN_EMPTYEND:
            rc = Parser_SplitNameInPlace(p->pstPreNode);
            p->eState = eELEMENT;
            xmlSetOpen(p, false);
            return rc;
        default:
            return WQX_E_ERR_XML_PARSE_FAIL;
        }
    }
}

/* Element text, from the current token (moved back over the spaces right before it: leading
 * line breaks and tabs are dropped, leading spaces kept) to the next '<' outside CDATA, then
 * the element's end tag. */
unsigned int Parser_ProcessElementValue(XML_S_PARSER *p)
{
    NODEPTR elem = p->pstPreNode;
    if (p->eState != eELEMENTVALUE || !xmlIsOpen(p) || p->eToken == eTOKEN_EMPTYEND) {
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    const char *start = p->pcTokenBuf;
    while (start > p->pcDataBuffer && start[-1] == ' ') {
        start--;
    }
    /* The token itself holds no '<' but those of whole CDATA sections: the search for the end
     * of the text starts after it. */
    const char *q = p->pcTokenBuf + p->ulTokenLen;
    const char *lt = nullptr;
    for (;;) {
        lt = static_cast<const char *>(memchr(q, '<', static_cast<size_t>(p->pcEnd - q)));
        if (lt == nullptr) {
            return WQX_E_ERR_XML_PARSE_FAIL;
        }
        if (!xmlStartsWith(lt, p->pcEnd, XML_LIT(XML_CDSTART))) {
            break;
        }
        q = xmlCdataEnd(lt, p->pcEnd);
        if (q == nullptr) {
            return WQX_E_ERR_XML_PARSE_FAIL;
        }
    }
    unsigned int rc = xmlSetValueSpan(p, elem, start, lt);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    p->pcCurPtr = lt;
    bool colon = false;
    if (xmlPlainEndTag(p, lt, elem, &colon)) {
        if (xmlSplitMatchedName(elem, colon) != WQX_E_ERR_XML_OK) {
            return WQX_E_ERR_XML_PARSE_FAIL;
        }
    } else {
        if (!xmlNextTokenIs(p, eTOKEN_ENDTAG) || !xmlNameToken(p) ||
            !xmlTokenIsName(p, elem, &colon)) {
            return WQX_E_ERR_XML_PARSE_FAIL;
        }
        rc = xmlSplitMatchedName(elem, colon);
        if (rc != WQX_E_ERR_XML_OK || !xmlNextTokenIs(p, eTOKEN_GT)) {
            return WQX_E_ERR_XML_PARSE_FAIL;
        }
    }
    p->eState = eELEMENT;
    xmlSetOpen(p, false);
    return WQX_E_ERR_XML_OK;
}

/* An end tag closes the open element, or else the parent of the element closed last. Right
 * after a start tag, whitespace before the end tag (also after a comment) is the value. */
unsigned int Parser_processETag(XML_S_PARSER *p)
{
    const char *endTag = p->pcTokenBuf;
    char before = (endTag > p->pcDataBuffer) ? endTag[-1] : '>';
    NODEPTR closed = p->pstPreNode;
    if (closed != nullptr && !xmlIsOpen(p)) {
        closed = closed->pstParent;
    }
    bool colon = false;
    const bool plain = closed != nullptr && xmlPlainEndTag(p, endTag, closed, &colon);
    if (!plain && (!xmlNameToken(p) || closed == nullptr || !xmlTokenIsName(p, closed, &colon))) {
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    p->pstPreNode = closed;
    xmlSetOpen(p, false);
    unsigned int rc = xmlSplitMatchedName(closed, colon);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    if (before != '>' && p->eState == eELEMENTVALUE) {
        const char *gt = endTag;
        while (gt > p->pcDataBuffer && gt[-1] != '>') {
            gt--;
        }
        rc = xmlSetValueSpan(p, closed, gt, endTag);
        if (rc != WQX_E_ERR_XML_OK) {
            return rc;
        }
    }
    return (plain || xmlNextTokenIs(p, eTOKEN_GT)) ? WQX_E_ERR_XML_OK : WQX_E_ERR_XML_PARSE_FAIL;
}

/* One step of the main loop, on a fresh token. */
unsigned int Parser_step(XML_S_PARSER *p, bool *finished)
{
    Parser_skipWhiteSpaces(p);
    int r = Parser_getNextToken(p);
    if (r < 0) {
        return WQX_E_ERR_XML_PARSE_FAIL;
    }
    if (r == 0) {
        if (p->pcCurPtr >= p->pcEnd) {
            *finished = true;
            return WQX_E_ERR_XML_OK;
        }
        return p->bGotToken ? Parser_ProcessElementValue(p)
                            : static_cast<unsigned int>(WQX_E_ERR_XML_PARSE_FAIL);
    }
    switch (p->eToken) {
    case eTOKEN_GT:
        return WQX_E_ERR_XML_PARSE_FAIL;
    case eTOKEN_ENDTAG:
        return Parser_processETag(p);
    case eTOKEN_LT:
        return Parser_processSTag(p);
    default:
        return Parser_ProcessElementValue(p);
    }
}

unsigned int Parser_parseDocument(XML_S_PARSER *p, NODEPTR *ppNode)
{
    NODEPTR root = XML_NewNode(p->hMemBlock, eROOT_NODE);
    if (root == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    p->pstRoot = root;
    p->pstCurNode = root;
    if (!Parser_skipProlog(p)) {
        return Parser_fail(p);
    }
    for (;;) {
        bool finished = false;
        unsigned int rc =
            (p->eState == eATTRIBUTE) ? Parser_processAttribute(p) : Parser_step(p, &finished);
        if (rc != WQX_E_ERR_XML_OK) {
            return Parser_fail(p);
        }
        if (finished || p->pcCurPtr >= p->pcEnd) {
            break;
        }
        if (p->eState != eATTRIBUTE && p->pstCurNode == nullptr) {
            p->pstCurNode = XML_NewNode(p->hMemBlock, eELEMENT_NODE);
            if (p->pstCurNode == nullptr) {
                return Parser_fail(p);
            }
        }
    }
    /* Only the element added last must be closed: an outer element whose end tag is missing
     * after a closed child is taken as closed (its name stays unsplit). */
    if (xmlIsOpen(p) || p->pstPreNode == nullptr) {
        return Parser_fail(p);
    }
    *ppNode = root;
    return WQX_E_ERR_XML_OK;
}

/* Parses the text now held by p into a new document (in a session when bSession). */
unsigned int xmlParseWith(XML_S_PARSER *p, bool bSession, NODEPTR *ppNode)
{
    if (bSession) {
        p->hMemBlock = XML_MemSessionBegin(XML_SESSION_INIT_SIZE);
        if (p->hMemBlock == 0) {
            Parser_free(p);
            return WQX_E_ERR_XML_MALLOC_FAIL;
        }
    }
    unsigned int rc = Parser_parseDocument(p, ppNode);
    if (rc == WQX_E_ERR_XML_MALLOC_FAIL && p->hMemBlock != 0) {
        XML_MemSessionEnd(p->hMemBlock); /* the root record itself was refused */
        p->hMemBlock = 0;
    }
    Parser_free(p);
    return rc;
}

unsigned int xmlParseBuffer(const char *pszXmlBuf, NODEPTR *ppNode, bool bSession)
{
    if (pszXmlBuf == nullptr || ppNode == nullptr || pszXmlBuf[0] == '\0') {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    *ppNode = nullptr;
    size_t len = strlen(pszXmlBuf);
    if (len >= UINT32_MAX) {
        return WQX_E_ERR_XML_INVALID_ARG; /* token lengths are 32-bit */
    }
    XML_S_PARSER *p = Parser_init();
    if (p == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    p->pcDataBuffer = pszXmlBuf;
    p->pcCurPtr = pszXmlBuf;
    p->pcEnd = pszXmlBuf + len;
    p->bFreeBuf = 1; /* the caller's text, read in place */
    return xmlParseWith(p, bSession, ppNode);
}

unsigned int xmlParseFile(const char *pszXmlFile, NODEPTR *ppNode, bool bSession)
{
    XML_S_PARSER *p = Parser_init();
    if (p == nullptr) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    p->bFreeBuf = 1;
    unsigned int rc = Parser_readFileOrBuffer(p, pszXmlFile);
    if (rc != WQX_E_ERR_XML_OK) {
        Parser_free(p);
        return rc;
    }
    return xmlParseWith(p, bSession, ppNode);
}

} /* namespace */

extern "C" {

NUV_XML_API unsigned int WQX_XML_Parse(const char *pszXmlBuf, NODEPTR *ppNode)
{
    return xmlParseBuffer(pszXmlBuf, ppNode, false);
}

NUV_XML_API unsigned int WQX_XML_ParseEx(const char *pszXmlBuf, NODEPTR *ppNode)
{
    return xmlParseBuffer(pszXmlBuf, ppNode, true);
}

/* Leaves *ppNode as it was on failure. */
NUV_XML_API unsigned int WQX_XML_ParseFile(const char *pszXmlFile, NODEPTR *ppNode)
{
    if (pszXmlFile == nullptr || ppNode == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return xmlParseFile(pszXmlFile, ppNode, false);
}

NUV_XML_API unsigned int WQX_XML_ParseFileEx(const char *pszXmlFile, NODEPTR *ppNode)
{
    if (pszXmlFile == nullptr || ppNode == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    *ppNode = nullptr;
    return xmlParseFile(pszXmlFile, ppNode, true);
}

} /* extern "C" */
