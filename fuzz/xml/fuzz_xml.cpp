// Fuzzes the parser (heap and session documents) and checks, for every document it accepts,
// that copying works and that whatever the serializer writes parses back to the same tree.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wqx_xml.h"

namespace {

std::string QName(NODEPTR n)
{
    std::string q = n->szNodeNs != nullptr ? std::string(n->szNodeNs) + ":" : std::string();
    return q + (n->szNodeName != nullptr ? n->szNodeName : "");
}

bool SameString(const char *a, const char *b)
{
    return (a == nullptr || b == nullptr) ? a == b : strcmp(a, b) == 0;
}

bool SameAttrs(NODEPTR a, NODEPTR b)
{
    NODEPTR x = a->pstFirstAttr;
    NODEPTR y = b->pstFirstAttr;
    for (; x != nullptr && y != nullptr; x = x->pstRight, y = y->pstRight) {
        if (QName(x) != QName(y) || !SameString(x->szNodeValue, y->szNodeValue)) {
            return false;
        }
    }
    return x == nullptr && y == nullptr;
}

// Both trees walked side by side, without recursion. Elements compare by qualified name,
// attributes in order, and the value of elements without children (the serializer writes an
// element with children without its value).
bool SameTree(NODEPTR a, NODEPTR b)
{
    NODEPTR x = a;
    NODEPTR y = b;
    while (x != nullptr && y != nullptr) {
        if (QName(x) != QName(y) || !SameAttrs(x, y)) {
            return false;
        }
        if (x->pstFirstChild == nullptr || y->pstFirstChild == nullptr) {
            if (x->pstFirstChild != y->pstFirstChild ||
                !SameString(x->szNodeValue, y->szNodeValue)) {
                return false;
            }
        }
        x = WQX_XML_Iterator(x);
        y = WQX_XML_Iterator(y);
    }
    return x == nullptr && y == nullptr;
}

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

void Exercise(NODEPTR root, bool session)
{
    // The walk must stay inside the document element's subtree.
    NODEPTR right = root->pstRight;
    root->pstRight = nullptr;
    char *text = nullptr;
    if (WQX_XML_Transform(root, &text) == WQX_E_ERR_XML_OK) {
        Check(text != nullptr);
        NODEPTR back = nullptr;
        unsigned int rc = session ? WQX_XML_ParseEx(text, &back) : WQX_XML_Parse(text, &back);
        Check(rc == WQX_E_ERR_XML_OK);
        Check(SameTree(root, back));
        WQX_XML_FreeNode(back);
        WQX_XML_FreeMem(text);
    }
    NODEPTR copy = nullptr;
    if (WQX_XML_CloneNode(root, &copy) == WQX_E_ERR_XML_OK) {
        Check(SameTree(root, copy));
        WQX_XML_FreeNode(copy);
    }
    root->pstRight = right;
    char *head = nullptr;
    char *tail = nullptr;
    WQX_XML_TransformHead(root, &head);
    WQX_XML_TransformTail(root, &tail);
    WQX_XML_FreeMem(head);
    WQX_XML_FreeMem(tail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);  // the text ends at a NUL
    for (bool session : {false, true}) {
        NODEPTR root = nullptr;
        unsigned int rc =
            session ? WQX_XML_ParseEx(text.c_str(), &root) : WQX_XML_Parse(text.c_str(), &root);
        if (rc != WQX_E_ERR_XML_OK) {
            Check(root == nullptr);
            continue;
        }
        Exercise(root, session);
        // Elements after the document element belong to a heap document's caller.
        while (!session && root->pstRight != nullptr) {
            WQX_XML_FreeNode(root->pstRight);
        }
        WQX_XML_FreeNode(root);
    }
    return 0;
}
