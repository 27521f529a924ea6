// The serializer: layout, head and tail, escaping, refusals, subtrees and files (of every kind
// a host may name).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "nuv_test_host_files.h"
#include "xml_test_util.h"

using namespace xmltest;

namespace {

std::string Write(unsigned int (*fn)(NODEPTR, char **), NODEPTR n, unsigned int *rc = nullptr)
{
    char *text = reinterpret_cast<char *>(1);
    unsigned int r = fn(n, &text);
    if (rc != nullptr) {
        *rc = r;
    }
    TextOwner owner(r == 0 ? text : nullptr);
    return (r == 0 && text != nullptr) ? std::string(text) : (r == 0 ? "(null)" : "(error)");
}

}  // namespace

TEST(XmlTransform, NormalHeadAndTail)
{
    NodeOwner doc = ParseNuv("<a x='1'><b>t</b><c/></a>", false);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Write(WQX_XML_Transform, doc.get()), "<a x=\"1\">\n<b>t</b>\n<c/>\n</a>\n");
    EXPECT_EQ(Write(WQX_XML_TransformHead, doc.get()), "<a x=\"1\">\n<b>t</b>\n<c>\n");
    EXPECT_EQ(Write(WQX_XML_TransformTail, doc.get()), "</c>\n</a>\n");

    NodeOwner lone = ParseNuv("<a/>", false);
    EXPECT_EQ(Write(WQX_XML_Transform, lone.get()), "<a/>\n");
    EXPECT_EQ(Write(WQX_XML_TransformHead, lone.get()), "<a>\n");
    EXPECT_EQ(Write(WQX_XML_TransformTail, lone.get()), "(null)");  // nothing written: 0 and NULL

    NodeOwner nested = ParseNuv("<a><b><c/><d/></b><e>v</e></a>", false);
    EXPECT_EQ(Write(WQX_XML_Transform, nested.get()),
              "<a>\n<b>\n<c/>\n<d/>\n</b>\n<e>v</e>\n</a>\n");
    EXPECT_EQ(Write(WQX_XML_TransformHead, nested.get()), "<a>\n<b>\n<c/>\n<d>\n<e>v</e>\n");
    EXPECT_EQ(Write(WQX_XML_TransformTail, nested.get()), "</d>\n</b>\n</e>\n</a>\n");

    char *text = nullptr;
    EXPECT_EQ(WQX_XML_Transform(nullptr, &text), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_TransformHead(doc.get(), nullptr), WQX_E_ERR_XML_INVALID_ARG);
}

TEST(XmlTransform, NamespacesAndEmptyValues)
{
    NODEPTR root = nullptr;
    ASSERT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ROOT, "p", "name", nullptr, &root), 0u);
    NodeOwner owner(root);
    ASSERT_EQ(WQX_XML_AddAttr(root, "xmlns", "p", "urn:p"), 0u);
    ASSERT_EQ(WQX_XML_AddAttr(root, nullptr, "empty", nullptr), 0u);
    NODEPTR child = nullptr;
    ASSERT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ELEMENT, "p", "c", "v", &child), 0u);
    ASSERT_EQ(WQX_XML_AppendChildNode(root, child), 0u);
    EXPECT_EQ(Write(WQX_XML_Transform, root),
              "<p:name xmlns:p=\"urn:p\" empty=\"\">\n<p:c>v</p:c>\n</p:name>\n");
}

// Values hold decoded text, so every markup character is escaped, '&' included: text that
// only looks like a reference used to be written as a reference and read back as something
// else (or, like "&#;", not at all).
TEST(XmlTransform, Escaping)
{
    struct Case {
        const char *value;
        const char *text;  // as element text
        const char *attr;  // as attribute value
    };
    const Case cases[] = {
        {"a<b&c\"d'", "a&lt;b&amp;c&quot;d&apos;", "a&lt;b&amp;c&quot;d&apos;"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"&#65;", "&amp;#65;", "&amp;#65;"},
        {"&#;&#x;", "&amp;#;&amp;#x;", "&amp;#;&amp;#x;"},
        {"&#1114112;", "&amp;#1114112;", "&amp;#1114112;"},
        {"]]>", "]]&gt;", "]]&gt;"},
        {"x\ny\tz", "x\ny\tz", "x&#10;y&#9;z"},
        {"\n\tx\r", "&#10;&#9;x&#13;", "&#10;&#9;x&#13;"},
        {" \n x", " &#10; x", " &#10; x"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const Case &c : cases) {
        NODEPTR n = nullptr;
        ASSERT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ROOT, nullptr, "a", c.value, &n), 0u);
        NodeOwner owner(n);
        EXPECT_EQ(Write(WQX_XML_Transform, n), std::string("<a>") + c.text + "</a>\n") << c.value;
        ASSERT_EQ(WQX_XML_SetNode(n, nullptr, nullptr, ""), 0u);
        ASSERT_EQ(WQX_XML_AddAttr(n, nullptr, "v", c.value), 0u);
        EXPECT_EQ(Write(WQX_XML_Transform, n), std::string("<a v=\"") + c.attr + "\"/>\n")
            << c.value;
        // Whatever was written reads back as the same value.
        NodeOwner back = ParseNuv(Write(WQX_XML_Transform, n), false);
        ASSERT_TRUE(back) << c.value;
        char *v = nullptr;
        ASSERT_EQ(WQX_XML_GetAttr(back.get(), nullptr, "v", &v), 0u);
        EXPECT_STREQ(v, c.value);
    }
}

// A name or value that no XML document can hold is refused rather than written malformed.
TEST(XmlTransform, RefusesWhatXmlCannotHold)
{
    struct Case {
        const char *ns, *name, *value;
    };
    const Case cases[] = {
        {nullptr, "a b", nullptr},      {nullptr, "a>", nullptr},       {nullptr, "1a", nullptr},
        {nullptr, "a\"", nullptr},      {"p:q", "a", nullptr},          {"1", "a", nullptr},
        {nullptr, "a", "bell\x07"},     {nullptr, "a", "nul\x01"},      {nullptr, "a", "bad\xC3"},
        {nullptr, "a", "\xED\xA0\x80"}, {nullptr, "a", "\xEF\xBF\xBE"}, {nullptr, "\xFF", nullptr},
        {nullptr, "a:", nullptr},       {nullptr, ":a", nullptr},       {"p", "a:", nullptr},
    };
    for (const Case &c : cases) {
        NODEPTR root = nullptr;
        ASSERT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ROOT, nullptr, "r", nullptr, &root), 0u);
        NodeOwner owner(root);
        NODEPTR child = nullptr;
        ASSERT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ELEMENT, c.ns, c.name, c.value, &child), 0u);
        ASSERT_EQ(WQX_XML_AppendChildNode(root, child), 0u);
        unsigned int rc = 0;
        EXPECT_EQ(Write(WQX_XML_Transform, root, &rc), "(error)") << c.name;
        EXPECT_EQ(rc, WQX_E_ERR_XML_INVALID_ARG);
        EXPECT_EQ(root->pstFirstChild, child);  // the tree is untouched
    }
    // A node without a name anywhere in the subtree.
    NODEPTR root = nullptr;
    ASSERT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ROOT, nullptr, "r", nullptr, &root), 0u);
    NodeOwner owner(root);
    NODEPTR unnamed = nullptr;
    ASSERT_EQ(WQX_XML_CreateNode(WQX_XML_E_CONTENT_ELEMENT, nullptr, nullptr, "v", &unnamed), 0u);
    ASSERT_EQ(WQX_XML_AppendChildNode(root, unnamed), WQX_E_ERR_XML_OK);
    EXPECT_EQ(Write(WQX_XML_TransformTail, root), "(error)");
}

// Found by fuzzing: text that parses but would not read back as written.
TEST(XmlTransform, WritesOnlyWhatReadsBack)
{
    // A name ending in "--" right before '>' would read as the end of a comment.
    NodeOwner dashes = ParseNuv("<a-- ><b-- >t</b-- ><c-- /></a-- >", false);
    ASSERT_TRUE(dashes);
    EXPECT_STREQ(dashes->szNodeName, "a--");
    std::string text = Write(WQX_XML_Transform, dashes.get());
    EXPECT_EQ(text, "<a-- >\n<b-- >t</b-- >\n<c-- />\n</a-- >\n");
    NodeOwner back = ParseNuv(text, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(FromNuv(back.get()), FromNuv(dashes.get()));
    // Two attributes of the tree that the text would show as one: (none, "a:b") and ("a", "b").
    NodeOwner dup = ParseNuv("<r a&#x3A;b='1' a:b='2'/>", false);
    ASSERT_TRUE(dup);
    unsigned int rc = 0;
    EXPECT_EQ(Write(WQX_XML_Transform, dup.get(), &rc), "(error)");
    EXPECT_EQ(rc, WQX_E_ERR_XML_INVALID_ARG);
    ASSERT_EQ(WQX_XML_RemoveAttr(dup.get(), nullptr, "a:b"), 0u);
    EXPECT_EQ(Write(WQX_XML_Transform, dup.get()), "<r a:b=\"2\"/>\n");
}

TEST(XmlTransform, SubtreeLeavesItsLinksAsTheyWere)
{
    NodeOwner doc = ParseNuv("<a><b/><c><d>1</d><e/></c><f/></a>", false);
    ASSERT_TRUE(doc);
    NODEPTR c = doc->pstFirstChild->pstRight;
    NODEPTR b = c->pstLeft;
    NODEPTR f = c->pstRight;
    EXPECT_EQ(Write(WQX_XML_Transform, c), "<c>\n<d>1</d>\n<e/>\n</c>\n");
    EXPECT_EQ(c->pstParent, doc.get());
    EXPECT_EQ(c->pstLeft, b);
    EXPECT_EQ(c->pstRight, f);
    EXPECT_EQ(Write(WQX_XML_Transform, f), "<f/>\n");
    EXPECT_EQ(Write(WQX_XML_TransformTail, c->pstLastChild), "(null)");
}

TEST(XmlTransform, Files)
{
    nuvtest::ScratchDir scratch;
    const std::string &dir = scratch.Path();
    NodeOwner doc = ParseNuv("<a x='&amp;'><b>t</b></a>", false);
    ASSERT_TRUE(doc);
    ASSERT_EQ(WQX_XML_TransformFile(doc.get(), (dir + "/out.xml").c_str()), 0u);
    EXPECT_EQ(ReadFile(dir + "/out.xml"), "<a x=\"&amp;\">\n<b>t</b>\n</a>\n");
    EXPECT_EQ(WQX_XML_TransformFile(doc.get(), (dir + "/no/such/dir/out.xml").c_str()),
              WQX_E_ERR_XML_OPENFILE_ERR);
    // A device is never opened: the always-full one refuses at the open, not at a write.
    EXPECT_EQ(WQX_XML_TransformFile(doc.get(), "/dev/full"), WQX_E_ERR_XML_OPENFILE_ERR);
    EXPECT_EQ(WQX_XML_TransformFile(nullptr, "x"), WQX_E_ERR_XML_INVALID_ARG);

    // A save over the document that the storage refuses half way (the process's file size
    // limit, as a full disk): the document saved before stays as it was, and nothing else.
    NodeOwner longer = ParseNuv("<a><b>a longer document than the one saved</b></a>", false);
    ASSERT_TRUE(longer);
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 8;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const unsigned int rc = WQX_XML_TransformFile(longer.get(), (dir + "/out.xml").c_str());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(rc, WQX_E_ERR_XML_WRITEFILE_ERR);
    EXPECT_EQ(ReadFile(dir + "/out.xml"), "<a x=\"&amp;\">\n<b>t</b>\n</a>\n");
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>({"out.xml"}));
}

// A document saved to a path of every kind a host may name, on a thread of its own: only
// regular files are made or replaced, nothing else is opened (an open failure), and none holds
// the call up (a pipe opened for writing would wait for a reader, or for room, for good).
TEST(XmlTransform, EveryKindOfHostFile)
{
    nuvtest::ScratchDir dir;
    nuvtest::WriteFile(dir / "old.xml", "<old/>");
    nuvtest::HostFileKinds kinds(dir, dir / "old.xml");
    // Larger than a pipe holds: a writer of a pipe with a silent reader would wait for room.
    std::string xml = "<a>";
    for (int i = 0; i < 8000; ++i) {
        xml += "<b>" + std::to_string(i) + "</b>";
    }
    xml += "</a>";
    NodeOwner doc = ParseNuv(xml, false);
    ASSERT_TRUE(doc);
    const std::string text = Write(WQX_XML_Transform, doc.get());
    ASSERT_GT(text.size(), 65536u);
    for (const nuvtest::HostFileKinds::Kind &kind : kinds.All()) {
        SCOPED_TRACE(kind.what);
        nuvtest::CallOnThread &save = kinds.Run(
            [&] { return static_cast<int>(WQX_XML_TransformFile(doc.get(), kind.path.c_str())); });
        ASSERT_TRUE(save.Wait(nuvtest::kBoundMs));
        EXPECT_EQ(static_cast<unsigned int>(save.Result()),
                  kind.written ? WQX_E_ERR_XML_OK : WQX_E_ERR_XML_OPENFILE_ERR);
        if (kind.written) {
            EXPECT_TRUE(ReadFile(kind.path) == text);
        }
    }
}
