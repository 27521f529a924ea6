// The tree: creating, linking, unlinking and releasing nodes, the name table, walks, paths.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xml_test_util.h"

using namespace xmltest;

namespace {

NodeOwner Create(WQX_XML_E_CONTENT kind, const char *ns, const char *name, const char *value)
{
    NODEPTR n = nullptr;
    EXPECT_EQ(WQX_XML_CreateNode(kind, ns, name, value, &n), 0u);
    return NodeOwner(n);
}

NODEPTR Element(const char *name)
{
    return Create(WQX_XML_E_CONTENT_ELEMENT, nullptr, name, nullptr).release();
}

std::vector<std::string> Walk(NODEPTR from)
{
    std::vector<std::string> names;
    for (NODEPTR n = from; n != nullptr && names.size() < 1000; n = WQX_XML_Iterator(n)) {
        names.emplace_back(n->szNodeName != nullptr ? n->szNodeName : "?");
    }
    return names;  // a loop in the tree shows as 1000 names, never as a hang
}

}  // namespace

TEST(XmlDom, CreateNode)
{
    NODEPTR n = nullptr;
    EXPECT_EQ(WQX_XML_CreateNode(static_cast<WQX_XML_E_CONTENT>(eATTRIBUTE_NODE), nullptr, "a",
                                 nullptr, &n),
              WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ELEMENT, nullptr, "a", nullptr, nullptr),
              WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_CreateNodeEx(0, static_cast<WQX_XML_E_CONTENT>(3), nullptr, "a", nullptr, &n),
              WQX_E_ERR_XML_INVALID_ARG);

    NodeOwner unnamed = Create(WQX_XML_E_CONTENT_ELEMENT, "", "", "");
    EXPECT_EQ(unnamed->szNodeName, nullptr);  // empty strings are never stored
    EXPECT_EQ(unnamed->szNodeNs, nullptr);
    EXPECT_EQ(unnamed->szNodeValue, nullptr);

    NodeOwner root = Create(WQX_XML_E_CONTENT_ROOT, "p", "r", "v");
    int type = -1;
    char *ns = nullptr;
    char *name = nullptr;
    char *value = nullptr;
    EXPECT_EQ(WQX_XML_GetNodeValue(root.get(), &type, &ns, &name, &value), 0u);
    EXPECT_EQ(type, eROOT_NODE);
    EXPECT_STREQ(ns, "p");
    EXPECT_STREQ(name, "r");
    EXPECT_STREQ(value, "v");
    EXPECT_EQ(root->isRootNode, 1);
    EXPECT_EQ(root->hMemBlock, 0u);

    // A root made with the Ex form lives in a session of its own.
    NODEPTR sroot = nullptr;
    ASSERT_EQ(WQX_XML_CreateNodeEx(0, WQX_XML_E_CONTENT_ROOT, nullptr, "s", nullptr, &sroot), 0u);
    NodeOwner sowner(sroot);
    EXPECT_NE(sroot->hMemBlock, 0u);
    NODEPTR child = nullptr;
    ASSERT_EQ(WQX_XML_CreateNodeEx(sroot->hMemBlock, WQX_XML_E_CONTENT_ELEMENT, nullptr, "c", "t",
                                   &child),
              0u);
    EXPECT_EQ(child->hMemBlock, sroot->hMemBlock);
    EXPECT_EQ(WQX_XML_AppendChildNode(sroot, child), 0u);
}

TEST(XmlDom, SetNode)
{
    struct Case {
        const char *ns, *name, *value;
        const char *wantNs, *wantName, *wantValue;
    };
    const Case cases[] = {
        {"", nullptr, nullptr, nullptr, "n", "v"},  // an empty namespace removes it, the rest stays
        {nullptr, nullptr, nullptr, "p", "n", "v"},  // three NULLs change nothing
        {"q", "m", "w", "q", "m", "w"},
        {nullptr, "", "", "p", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        NodeOwner n = Create(WQX_XML_E_CONTENT_ELEMENT, "p", "n", "v");
        EXPECT_EQ(WQX_XML_SetNode(n.get(), c.ns, c.name, c.value), 0u);
        EXPECT_STREQ(n->szNodeNs, c.wantNs);
        EXPECT_STREQ(n->szNodeName, c.wantName);
        EXPECT_STREQ(n->szNodeValue, c.wantValue);
    }
    EXPECT_EQ(WQX_XML_SetNode(nullptr, "a", "b", "c"), WQX_E_ERR_XML_INVALID_ARG);
}

TEST(XmlDom, NamesAreSharedThroughTheRootTable)
{
    NodeOwner root = Create(WQX_XML_E_CONTENT_ROOT, nullptr, "r", nullptr);
    auto *table = reinterpret_cast<ROOTPTR>(root.get());
    NODEPTR a1 = Element("a");
    NODEPTR a2 = Element("a");
    NODEPTR bb = Element("bb");
    ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), a1), 0u);
    ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), a2), 0u);
    ASSERT_EQ(WQX_XML_AddFirstChildNode(root.get(), bb), 0u);
    EXPECT_STREQ(table->szName[0], "a");
    EXPECT_STREQ(table->szName[1], "bb");
    EXPECT_EQ(a1->szNodeName, table->szName[0]);
    EXPECT_EQ(a2->szNodeName, table->szName[0]);
    EXPECT_EQ(bb->szNodeName, table->szName[1]);
    EXPECT_EQ(a1->reserve[0], 0);  // the name is no longer the node's own

    NODEPTR eleven = Element("abcdefghijk");
    NODEPTR twelve = Element("abcdefghijkl");
    ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), eleven), 0u);
    ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), twelve), 0u);
    EXPECT_EQ(eleven->szNodeName, table->szName[2]);
    EXPECT_EQ(twelve->reserve[0], 1);
    // Attribute names share the table too.
    ASSERT_EQ(WQX_XML_AddAttr(a1, nullptr, "id", "1"), 0u);
    EXPECT_STREQ(table->szName[3], "id");
    for (int i = 0; i < 6; i++) {
        std::string name = "n" + std::to_string(i);
        ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), Element(name.c_str())), 0u);
    }
    NODEPTR eleventh = Element("last");  // ten slots full of other names
    ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), eleventh), 0u);
    EXPECT_EQ(eleventh->reserve[0], 1);
    EXPECT_STREQ(eleventh->szNodeName, "last");
}

// A node whose name points into a root's table used to keep pointing there after it left the
// document; releasing the document then left it with a dangling name.
TEST(XmlDom, RemovedNodeKeepsItsNameAfterTheDocumentIsReleased)
{
    for (bool sessionRoot : {false, true}) {
        NODEPTR root = nullptr;
        ASSERT_EQ(
            sessionRoot
                ? WQX_XML_CreateNodeEx(0, WQX_XML_E_CONTENT_ROOT, nullptr, "r", nullptr, &root)
                : WQX_XML_CreateNode(WQX_XML_E_CONTENT_ROOT, nullptr, "r", nullptr, &root),
            0u);
        NODEPTR item = Element("item");
        NODEPTR sub = Element("sub");
        ASSERT_EQ(WQX_XML_AppendChildNode(root, item), 0u);
        ASSERT_EQ(WQX_XML_AppendChildNode(item, sub), 0u);
        ASSERT_EQ(WQX_XML_AddAttr(sub, nullptr, "key", "v"), 0u);
        ASSERT_EQ(item->reserve[0], 0);
        ASSERT_EQ(WQX_XML_RemoveNode(item), 0u);
        WQX_XML_FreeNode(root);
        EXPECT_STREQ(item->szNodeName, "item");
        EXPECT_STREQ(sub->szNodeName, "sub");
        char *v = nullptr;
        EXPECT_EQ(WQX_XML_GetAttr(sub, nullptr, "key", &v), 0u);
        EXPECT_STREQ(v, "v");
        EXPECT_EQ(TransformNuv(item), "<item>\n<sub key=\"v\"/>\n</item>\n");
        WQX_XML_FreeNode(item);
    }
}

TEST(XmlDom, LinkRefusals)
{
    NodeOwner root = Create(WQX_XML_E_CONTENT_ROOT, nullptr, "r", nullptr);
    NODEPTR a = Element("a");
    ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), a), 0u);
    NodeOwner other = Create(WQX_XML_E_CONTENT_ROOT, nullptr, "o", nullptr);
    NODEPTR sroot = nullptr;
    ASSERT_EQ(WQX_XML_CreateNodeEx(0, WQX_XML_E_CONTENT_ROOT, nullptr, "s", nullptr, &sroot), 0u);
    NodeOwner sowner(sroot);
    ASSERT_EQ(WQX_XML_AddAttr(a, nullptr, "k", "v"), 0u);
    NODEPTR attr = reinterpret_cast<NODEPTR>(root->pstFirstChild->pstFirstAttr);
    NodeOwner loose(Element("loose"));

    struct Case {
        const char *what;
        unsigned int (*link)(NODEPTR, NODEPTR);
        NODEPTR x, y;
    };
    const Case cases[] = {
        {"sibling of itself", WQX_XML_AddNextSiblingNode, a, a},
        {"a root record as sibling", WQX_XML_AddNextSiblingNode, a, other.get()},
        {"a root record as previous sibling", WQX_XML_AddPrevSiblingNode, a, other.get()},
        {"sibling of a session root", WQX_XML_AddNextSiblingNode, sroot, loose.get()},
        {"session root as child", WQX_XML_AppendChildNode, root.get(), sroot},
        {"document root under its own child", WQX_XML_AppendChildNode, a, root.get()},
        {"document root as first child of its child", WQX_XML_AddFirstChildNode, a, root.get()},
        {"node under itself", WQX_XML_AppendChildNode, loose.get(), loose.get()},
        {"NULL father", WQX_XML_AppendChildNode, nullptr, loose.get()},
        {"NULL child", WQX_XML_AddFirstChildNode, root.get(), nullptr},
        // Mended: an attached node would stay in its old tree as well.
        {"attached node as child", WQX_XML_AppendChildNode, other.get(), a},
        {"attached node as sibling", WQX_XML_AddPrevSiblingNode, loose.get(), a},
        // Mended: attribute records have no sibling or child links.
        {"attribute as father", WQX_XML_AppendChildNode, attr, loose.get()},
        {"attribute as child", WQX_XML_AppendChildNode, other.get(), attr},
        {"attribute as sibling anchor", WQX_XML_AddNextSiblingNode, attr, loose.get()},
        {"attribute as new sibling", WQX_XML_AddPrevSiblingNode, a, attr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.link(c.x, c.y), WQX_E_ERR_XML_INVALID_ARG) << c.what;
    }
    EXPECT_EQ(Walk(root.get()), (std::vector<std::string>{"r", "a"}));
    EXPECT_EQ(Walk(other.get()), (std::vector<std::string>{"o"}));
}

// Two top-level elements leave no document root; linking one of them below its own child
// used to pass the root check and close a loop that every later walk ran around forever.
TEST(XmlDom, NoLinkCanCloseALoop)
{
    NodeOwner doc = ParseNuv("<a><b><c/></b></a><d/>", false);
    ASSERT_TRUE(doc);
    NODEPTR a = doc.get();
    NODEPTR c = a->pstFirstChild->pstFirstChild;
    NODEPTR d = a->pstRight;
    EXPECT_EQ(WQX_XML_AppendChildNode(c, a), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_AddNextSiblingNode(c, a), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(Walk(a), (std::vector<std::string>{"a", "b", "c", "d"}));
    // Once detached, d may move below c; a detached node can never be its own ancestor's child.
    ASSERT_EQ(WQX_XML_RemoveNode(d), 0u);
    EXPECT_EQ(WQX_XML_AppendChildNode(c, d), 0u);
    EXPECT_EQ(WQX_XML_AppendChildNode(d, a), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(Walk(a), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(XmlDom, LinkingKeepsEveryLinkConsistent)
{
    NodeOwner root = Create(WQX_XML_E_CONTENT_ROOT, nullptr, "r", nullptr);
    NODEPTR m = Element("m");
    ASSERT_EQ(WQX_XML_AppendChildNode(root.get(), m), 0u);
    ASSERT_EQ(WQX_XML_AddFirstChildNode(root.get(), Element("f")), 0u);
    ASSERT_EQ(WQX_XML_AddNextSiblingNode(m, Element("l")), 0u);
    ASSERT_EQ(WQX_XML_AddPrevSiblingNode(m, Element("k")), 0u);
    ASSERT_EQ(WQX_XML_AddNextSiblingNode(m, Element("n")), 0u);
    std::vector<std::string> forward, backward;
    for (NODEPTR c = WQX_XML_GetNodeFirstChild(root.get()); c != nullptr;
         c = WQX_XML_GetNodeNextSibling(c)) {
        forward.emplace_back(c->szNodeName);
        EXPECT_EQ(WQX_XML_GetNodeParent(c), root.get());
    }
    for (NODEPTR c = WQX_XML_GetNodeLastChild(root.get()); c != nullptr;
         c = WQX_XML_GetNodePrevSibling(c)) {
        backward.emplace(backward.begin(), c->szNodeName);
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"f", "k", "m", "n", "l"}));
    EXPECT_EQ(backward, forward);
    uint32_t count = 99;
    EXPECT_EQ(WQX_XML_GetNodeChildNum(root.get(), &count), 0u);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(WQX_XML_GetNodeChildNum(root.get(), nullptr), WQX_E_ERR_XML_INVALID_ARG);

    // Removing the first, a middle and the last child.
    for (const char *name : {"f", "m", "l"}) {
        NODEPTR c = root->pstFirstChild;
        while (strcmp(c->szNodeName, name) != 0) {
            c = c->pstRight;
        }
        ASSERT_EQ(WQX_XML_RemoveNode(c), 0u);
        EXPECT_EQ(c->pstParent, nullptr);
        WQX_XML_FreeNode(c);
    }
    EXPECT_EQ(Walk(root.get()), (std::vector<std::string>{"r", "k", "n"}));
    EXPECT_EQ(root->pstFirstChild->pstLeft, nullptr);
    EXPECT_EQ(root->pstLastChild->pstRight, nullptr);
    EXPECT_EQ(root->pstLastChild->pstLeft, root->pstFirstChild);
    EXPECT_EQ(WQX_XML_RemoveNode(root.get()),
              WQX_E_ERR_XML_INVALID_ARG);  // a root stays; FreeNode releases it
    EXPECT_EQ(WQX_XML_RemoveNode(nullptr), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_FreeNode(nullptr), 0u);
}

TEST(XmlDom, IteratorWalksInDocumentOrder)
{
    NodeOwner doc = ParseNuv("<a><b><c/><d/></b><e><f/></e></a>", false);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Walk(doc.get()), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    // From a node inside the tree the walk goes on through the rest of the document.
    EXPECT_EQ(Walk(doc->pstFirstChild->pstLastChild), (std::vector<std::string>{"d", "e", "f"}));
    EXPECT_EQ(WQX_XML_Iterator(nullptr), nullptr);
}

TEST(XmlDom, PathLookup)
{
    NodeOwner doc = ParseNuv(
        "<a xmlns:p='u'><b i='1'><c/></b><x/><b i='2'><c i='3'/></b><d.e i='4'/><p:f i='5'/><p:p "
        "i='6'/>"
        "<p:fg i='7'/></a>",
        false);
    ASSERT_TRUE(doc);
    struct Case {
        const char *path;
        unsigned int rc;
        const char *attr;  // value of attribute i of the node found
    };
    const std::string p511 = "a" + std::string(510, '.');
    const std::string p512 = "a" + std::string(511, '.');
    const Case cases[] = {
        {"a.b", 0, "1"},
        {"a.b.1", 0, "1"},
        {"a..b", 0, "1"},
        {"a.b.2", 0, "2"},
        {"a.b.2.c", 0, "3"},
        {"a.d\\.e", 0, "4"},
        {"a.p:f", 0, "5"},
        {"a.f", 0, "5"},      // a step without ':' compares the local name
        {"a.p:p", 0, "6"},    // mended: the name equal to the prefix is found right after ':'
        {"a.p:fgh", 0, "5"},  // the name need not end the step: p:f comes first
        {"a.0", WQX_E_ERR_XML_SYNTAX_ERR, nullptr},
        {"a.2", WQX_E_ERR_XML_SYNTAX_ERR, nullptr},
        {"a.b.0", WQX_E_ERR_XML_SYNTAX_ERR, nullptr},
        {"a.b.1.1", WQX_E_ERR_XML_SYNTAX_ERR, nullptr},
        {"a.b.3", WQX_E_ERR_XML_NOT_FOUND, nullptr},
        {"a.b.1234567890", WQX_E_ERR_XML_NOT_FOUND, nullptr},
        {"a.zz", WQX_E_ERR_XML_NOT_FOUND, nullptr},
        {"z", WQX_E_ERR_XML_NOT_FOUND, nullptr},
        {"...", WQX_E_ERR_XML_NOT_FOUND, nullptr},
        {"", WQX_E_ERR_XML_INVALID_ARG, nullptr},
        {p511.c_str(), 0, nullptr},
        {p512.c_str(), WQX_E_ERR_XML_INVALID_ARG, nullptr},
    };
    for (const Case &c : cases) {
        NODEPTR found = nullptr;
        EXPECT_EQ(WQX_XML_GetNodeByUrl(doc.get(), c.path, &found), c.rc) << c.path;
        if (c.rc == 0 && c.attr != nullptr) {
            char *v = nullptr;
            ASSERT_EQ(WQX_XML_GetAttr(found, nullptr, "i", &v), 0u) << c.path;
            EXPECT_STREQ(v, c.attr) << c.path;
        }
    }
    NODEPTR found = nullptr;
    EXPECT_EQ(WQX_XML_GetNodeByUrl(doc.get(), "a.b", nullptr), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_GetNodeByUrl(nullptr, "a.b", &found), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_GetNodeByUrl(doc.get(), nullptr, &found), WQX_E_ERR_XML_INVALID_ARG);
}

TEST(XmlDom, Version)
{
    char buf[32];
    EXPECT_EQ(WQX_XML_GetVersion(buf, 13), WQX_E_ERR_XML_SMALL_BUF);
    EXPECT_EQ(WQX_XML_GetVersion(buf, 14), 0u);
    EXPECT_STREQ(buf, "WQX XML 2.1.9");
    EXPECT_EQ(WQX_XML_GetVersion(nullptr, 32), WQX_E_ERR_XML_INVALID_ARG);
}

// Attribute records end after their first seven fields. Handing one to the element and
// tree operations used to read and write the missing links past the record's end.
TEST(XmlDom, AttributeRecordsAreNeverUsedAsElements)
{
    NodeOwner doc = ParseNuv("<a x='1' y='2'><b/></a>", false);
    ASSERT_TRUE(doc);
    NODEPTR x = reinterpret_cast<NODEPTR>(doc->pstFirstAttr);
    NODEPTR loose = Element("loose");
    NodeOwner looseOwner(loose);
    NODEPTR out = nullptr;
    char *text = nullptr;
    char *v = nullptr;
    uint32_t count = 7;

    EXPECT_EQ(WQX_XML_GetNodeFirstChild(x), nullptr);
    EXPECT_EQ(WQX_XML_GetNodeLastChild(x), nullptr);
    EXPECT_EQ(WQX_XML_GetNodePrevSibling(x), nullptr);
    EXPECT_EQ(WQX_XML_GetNodeParent(x), doc.get());
    EXPECT_STREQ(WQX_XML_GetNodeNextSibling(x)->szNodeName, "y");
    EXPECT_EQ(WQX_XML_Iterator(x), nullptr);
    EXPECT_EQ(WQX_XML_GetNodeChildNum(x, &count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(WQX_XML_Transform(x, &text), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_CloneNode(x, &out), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_CloneNodeSelf(x, &out), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_AddAttr(x, nullptr, "k", "v"), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_GetAttr(x, nullptr, "k", &v), WQX_E_ERR_XML_NOT_FOUND);
    EXPECT_EQ(WQX_XML_GetNodeByUrl(x, "x.b", &out), WQX_E_ERR_XML_NOT_FOUND);
    EXPECT_EQ(WQX_XML_AppendChildNode(loose, x), WQX_E_ERR_XML_INVALID_ARG);
    // Its own fields work as for any node.
    EXPECT_EQ(WQX_XML_SetNode(x, nullptr, nullptr, "11"), 0u);
    int32_t n = 0;
    EXPECT_EQ(WQX_XML_GetNodeValueEx(x, WQX_XML_E_TYPE_INT, &n), 0u);
    EXPECT_EQ(n, 11);
    // Removing or releasing one takes it out of its element's list.
    EXPECT_EQ(WQX_XML_RemoveNode(x), 0u);
    EXPECT_EQ(WQX_XML_RemoveNode(x), WQX_E_ERR_XML_INVALID_ARG);
    WQX_XML_FreeNode(x);
    NODEPTR y = reinterpret_cast<NODEPTR>(doc->pstFirstAttr);
    ASSERT_NE(y, nullptr);
    EXPECT_STREQ(y->szNodeName, "y");
    WQX_XML_FreeNode(y);
    EXPECT_EQ(doc->pstFirstAttr, nullptr);
    EXPECT_EQ(TransformNuv(doc.get()), "<a>\n<b/>\n</a>\n");
}

// Records from the heap and from sessions mixed in one tree: every release goes to the
// memory the record came from (ASan reports a session block handed to free, LeakSanitizer
// a heap record left behind).
TEST(XmlDom, HeapAndSessionRecordsMixWithoutBadFreesOrLeaks)
{
    {  // heap nodes in a session document go with it
        NodeOwner doc = ParseNuv("<a><b/></a>", true);
        ASSERT_TRUE(doc);
        NODEPTR h = Element("heap");
        ASSERT_EQ(WQX_XML_AddAttr(h, nullptr, "k", "v"), 0u);
        ASSERT_EQ(WQX_XML_AppendChildNode(h, Element("below")), 0u);
        ASSERT_EQ(WQX_XML_AppendChildNode(doc->pstFirstChild, h), 0u);
        ASSERT_EQ(WQX_XML_SetNode(h, "p", "renamed", "value"), 0u);
        ASSERT_EQ(WQX_XML_AddAttr(h, nullptr, "k2", "v2"), 0u);
    }
    {  // and so do heap nodes below and beside a later top-level element of a session document
        NodeOwner doc = ParseNuv("<a/><d/>", true);
        ASSERT_TRUE(doc);
        NODEPTR d = doc->pstRight;
        ASSERT_NE(d, nullptr);
        NODEPTR below = Element("below");
        NODEPTR after = Element("after");
        // Without a document root both calls report WQX_E_ERR_XML_INVALID_ARG, the links made.
        EXPECT_EQ(WQX_XML_AppendChildNode(d, below), WQX_E_ERR_XML_INVALID_ARG);
        EXPECT_EQ(WQX_XML_AddNextSiblingNode(d, after), WQX_E_ERR_XML_INVALID_ARG);
        ASSERT_EQ(d->pstFirstChild, below);
        ASSERT_EQ(d->pstRight, after);
    }
    {  // a session node moved into a heap document and edited there
        NodeOwner sdoc = ParseNuv("<a><b x='1'>t</b></a>", true);
        NodeOwner hdoc = ParseNuv("<h/>", false);
        ASSERT_TRUE(sdoc && hdoc);
        NODEPTR b = sdoc->pstFirstChild;
        ASSERT_EQ(WQX_XML_RemoveNode(b), 0u);
        ASSERT_EQ(WQX_XML_AppendChildNode(hdoc.get(), b), 0u);
        ASSERT_EQ(WQX_XML_SetNode(b, nullptr, "bb", "tt"), 0u);
        ASSERT_EQ(WQX_XML_SetAttr(b, nullptr, "x", "2"), 0u);
        EXPECT_EQ(TransformNuv(hdoc.get()), "<h>\n<bb x=\"2\">tt</bb>\n</h>\n");
        hdoc.reset();  // releases the heap document; b's records belong to the session
    }
    {  // copies are independent of their source
        NodeOwner sdoc = ParseNuv("<a><b x='1'>t<![CDATA[]]></b></a>", true);
        ASSERT_TRUE(sdoc);
        NODEPTR elemCopy = nullptr;
        NODEPTR rootCopy = nullptr;
        ASSERT_EQ(WQX_XML_CloneNode(sdoc->pstFirstChild, &elemCopy), 0u);
        ASSERT_EQ(WQX_XML_CloneNode(sdoc.get(), &rootCopy), 0u);
        NodeOwner hdoc = ParseNuv("<h/>", false);
        ASSERT_EQ(WQX_XML_AppendChildNode(hdoc.get(), elemCopy), 0u);
        ASSERT_EQ(WQX_XML_SetNode(elemCopy, nullptr, "c", "u"), 0u);
        sdoc.reset();
        EXPECT_EQ(TransformNuv(hdoc.get()), "<h>\n<c x=\"1\">u</c>\n</h>\n");
        EXPECT_EQ(TransformNuv(rootCopy), "<a>\n<b x=\"1\">t</b>\n</a>\n");
        WQX_XML_FreeNode(rootCopy);
    }
}
