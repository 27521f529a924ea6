/* Finding a node by a dotted path such as "cfg.server.2.port".
 *
 * The first step names the starting node itself. A name step moves to the first child that
 * matches; an index step k (digits only, right after a name step) moves on to the k-th child
 * of that name, counting the current one as the first. "\." keeps a dot inside a step. */

#include <string.h>

#include "xml_internal.h"

namespace {

constexpr size_t kUrlMax = 512; /* the path and its NUL must fit */
constexpr size_t kIndexDigitsMax = 9;

/* Next step of the path in *ctx (split in place): runs of dots separate steps, "\." is a dot
 * inside the step. NULL when no step is left. */
char *xmlStrtok1c(char **ctx)
{
    char *p = *ctx;
    while (*p == '.') {
        p++;
    }
    if (*p == '\0') {
        *ctx = p;
        return nullptr;
    }
    char *start = p;
    char *w = p;
    while (*p != '\0' && *p != '.') {
        if (p[0] == '\\' && p[1] == '.') {
            *w++ = '.';
            p += 2;
            continue;
        }
        *w++ = *p++;
    }
    *ctx = (*p == '.') ? p + 1 : p;
    *w = '\0';
    return start;
}

bool xmlIsIndexStep(const char *step)
{
    for (const char *p = step; *p != '\0'; p++) {
        if (*p < '0' || *p > '9') {
            return false;
        }
    }
    return true;
}

/* A step without ':' (or a node without namespace) must equal the node's name. A step with
 * ':' must hold the node's namespace followed by ':' and the node's name right after it. */
bool xmlCmpNode(const NODE *node, const char *step)
{
    const char *name = node->szNodeName;
    if (name == nullptr) {
        return false;
    }
    const char *ns = node->szNodeNs;
    if (strchr(step, ':') == nullptr || ns == nullptr) {
        return strcmp(step, name) == 0;
    }
    const char *at = strstr(step, ns);
    size_t nsLen = strlen(ns);
    if (at == nullptr || at[nsLen] != ':') {
        return false;
    }
    /* Compared in place: searching for the name's first occurrence would miss "a:a". */
    return strncmp(at + nsLen + 1, name, strlen(name)) == 0;
}

NODEPTR xmlFirstMatchingChild(NODEPTR n, const char *step)
{
    if (xmlIsAttr(n)) {
        return nullptr;
    }
    for (NODEPTR c = n->pstFirstChild; c != nullptr; c = c->pstRight) {
        if (xmlCmpNode(c, step)) {
            return c;
        }
    }
    return nullptr;
}

unsigned int xmlIndexStep(NODEPTR *cur, const char *step, const char *nameStep)
{
    if (nameStep == nullptr) {
        return WQX_E_ERR_XML_SYNTAX_ERR;
    }
    if (strlen(step) > kIndexDigitsMax) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    uint32_t k = 0;
    for (const char *p = step; *p != '\0'; p++) {
        k = k * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (k == 0) {
        return WQX_E_ERR_XML_SYNTAX_ERR;
    }
    NODEPTR n = *cur;
    for (uint32_t i = 1; i < k; i++) {
        do {
            n = n->pstRight;
        } while (n != nullptr && !xmlCmpNode(n, nameStep));
        if (n == nullptr) {
            return WQX_E_ERR_XML_NOT_FOUND;
        }
    }
    *cur = n;
    return WQX_E_ERR_XML_OK;
}

} /* namespace */

extern "C" NUV_XML_API unsigned int WQX_XML_GetNodeByUrl(NODEPTR pNode, const char *pszUrl,
                                                         NODEPTR *ppNode)
{
    if (pNode == nullptr || pszUrl == nullptr || ppNode == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    size_t len = strnlen(pszUrl, kUrlMax);
    if (len == 0 || len >= kUrlMax) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    char path[kUrlMax];
    nuv_memcpy_s(path, sizeof(path), pszUrl, len + 1);

    char *ctx = path;
    char *step = xmlStrtok1c(&ctx);
    if (step == nullptr || !xmlCmpNode(pNode, step)) {
        return WQX_E_ERR_XML_NOT_FOUND;
    }
    NODEPTR cur = pNode;
    const char *nameStep = nullptr; /* the step an index counts siblings of */
    while ((step = xmlStrtok1c(&ctx)) != nullptr) {
        if (xmlIsIndexStep(step)) {
            unsigned int rc = xmlIndexStep(&cur, step, nameStep);
            if (rc != WQX_E_ERR_XML_OK) {
                return rc;
            }
            nameStep = nullptr;
            continue;
        }
        cur = xmlFirstMatchingChild(cur, step);
        if (cur == nullptr) {
            return WQX_E_ERR_XML_NOT_FOUND;
        }
        nameStep = step;
    }
    *ppNode = cur;
    return WQX_E_ERR_XML_OK;
}
