// The parser: documents libxml2 reads the same way, the places where this parser departs from
// XML on purpose, malformed and hostile input, files and the file hooks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "nuv_test_fifo.h"
#include "nuv_test_file_kinds.h"
#include "xml_test_util.h"

using namespace xmltest;

namespace {

Elem E(std::string name, std::vector<std::pair<std::string, std::string>> attrs = {},
       std::string text = "", std::vector<Elem> kids = {})
{
    return Elem{std::move(name), std::move(attrs), std::move(text), std::move(kids)};
}

}  // namespace

// Well-formed documents: both parsers give the same elements, attributes and text.
TEST(XmlParse, ReadsWhatLibxml2Reads)
{
    const char *docs[] = {
        "<a x='1' y='2'>t</a>",
        "<p:a xmlns:p='u'/>",
        "<a>  x  </a>",
        "<a> </a>",
        "<a>\n \t</a>",
        "<a></a>",
        "<a/>",
        "<a>&#x41;&#65;&lt;&gt;&amp;&apos;&quot;</a>",
        "<a>&#xE9;&#x10FFFF;&#9;</a>",
        "<a><![CDATA[<b>&amp;]]></a>",
        "<a>x<![CDATA[ y ]]>z</a>",
        "<a><b/></a>",
        "<?xml version='1.0' encoding='UTF-8'?>\n<!-- c --><?pi data?>\n"
        "<!DOCTYPE a [\n<!ELEMENT a ANY>\n<!ATTLIST a x CDATA \"d\">\n]>\n<!---->\n<a "
        "x='1'/>\n<!-- after -->",
        "<a x = '1'\n y\t=\"&quot;'\"/>",
        "<a>t</a >",
        "<a><b>1</b><!-- between --><?pi?>\n  <b>2</b>\n</a>",
        "<données clé='valeur'>naïve 名前</données>",
        "<a>x-->y</a>",
        "<a>a=b 'c' \"d\" /e</a>",
        "<a x='&lt;&#10;&#13;&#9;'/>",
        "<a xmlns='urn:d' xmlns:p='urn:p'><p:b p:c='1'/></a>",
    };
    for (const char *doc : docs) {
        for (bool session : {false, true}) {
            Elem want;
            ASSERT_TRUE(LibxmlParse(doc, &want)) << doc;
            unsigned int rc = 0;
            NodeOwner got = ParseNuv(doc, session, &rc);
            ASSERT_EQ(rc, 0u) << doc;
            EXPECT_EQ(FromNuv(got.get()), want) << doc;
        }
    }
}

TEST(XmlParse, NamespacesAreSplitIntoPrefixAndName)
{
    NodeOwner doc = ParseNuv("<p:a xmlns:p='u'><p:b:c/></p:a>", false);
    ASSERT_TRUE(doc);
    EXPECT_STREQ(doc->szNodeNs, "p");
    EXPECT_STREQ(doc->szNodeName, "a");
    EXPECT_STREQ(doc->pstFirstAttr->szNodeNs, "xmlns");
    EXPECT_STREQ(doc->pstFirstAttr->szNodeName, "p");
    EXPECT_STREQ(doc->pstFirstAttr->szNodeValue, "u");
    EXPECT_STREQ(doc->pstFirstChild->szNodeNs, "p");
    EXPECT_STREQ(doc->pstFirstChild->szNodeName, "b:c");  // further colons stay in the name
}

// Where this parser knowingly reads differently from XML (each listed in
// component/src/xml/README.md).
TEST(XmlParse, DeliberateDepartures)
{
    struct Case {
        const char *what;
        const char *doc;
        Elem want;
    };
    const Case cases[] = {
        {"leading line breaks and tabs of text are dropped, spaces kept", "<a>\n\t  x \n</a>",
         E("a", {}, "  x \n")},
        {"a missing end tag of the outer element is accepted", "<a><b/>", E("a", {}, "", {E("b")})},
        {"an outer element closed that way keeps its name unsplit", "<p:a><b/><c/>",
         E("p:a", {}, "", {E("b"), E("c")})},
        {"attribute values keep raw line breaks (no normalisation)", "<a x='1\n2'/>",
         E("a", {{"x", "1\n2"}})},
        {"'<' is accepted in attribute values", "<a x='<'/>", E("a", {{"x", "<"}})},
        {"CDATA sections are read in attribute values", "<a x='<![CDATA[&]]>'/>",
         E("a", {{"x", "&"}})},
    };
    for (const Case &c : cases) {
        unsigned int rc = 0;
        NodeOwner got = ParseNuv(c.doc, false, &rc);
        ASSERT_EQ(rc, 0u) << c.what;
        EXPECT_EQ(FromNuv(got.get()), c.want) << c.what;
    }
    // Two top-level elements: the second is the root record's right sibling, released apart.
    NodeOwner two = ParseNuv("<a/><b/>", false);
    ASSERT_TRUE(two);
    ASSERT_NE(two->pstRight, nullptr);
    EXPECT_STREQ(two->pstRight->szNodeName, "b");
    EXPECT_EQ(two->pstRight->pstLeft, two.get());
    WQX_XML_FreeNode(two->pstRight);
}

// Refused by this parser and by libxml2 alike.
TEST(XmlParse, MalformedInputIsRefused)
{
    const char *docs[] = {
        "   ",
        "<",
        "<a",
        "<a x='1",
        "<a x='1'",
        "<a>text",
        "<a><!-- c",
        "<a><?pi",
        "<a><![CDATA[x",
        "<a><![CDATA[x]]",
        "<!DOCTYPE a [",
        "<!DOCTYPE a \"x>",
        "<?xml version='1.0'",
        "</a>",
        "<a></b>",
        "<a><b></a>",
        "<a>&amp</a>",
        "<a>&foo;</a>",
        "<a>&#X41;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#;</a>",
        "<a>&#x;</a>",
        "<a>&#12a;</a>",
        "<a x=1/>",
        "<a x/>",
        "<a x='1'y='2'/>",
        "<a x='1' x='2'/>",
        ">",
        "<a/>>",
        "<a/>text",
        "<>",
        "<a><!-- x ---></a>",
        "<a>t</a b>",
        "<a x='1' <b/>",
        "</>",
        "<a></>",
    };
    for (const char *doc : docs) {
        for (bool session : {false, true}) {
            unsigned int rc = 0;
            NODEPTR root = reinterpret_cast<NODEPTR>(1);
            rc = session ? WQX_XML_ParseEx(doc, &root) : WQX_XML_Parse(doc, &root);
            EXPECT_EQ(rc, WQX_E_ERR_XML_PARSE_FAIL) << doc;
            EXPECT_EQ(root, nullptr) << doc;
        }
        EXPECT_FALSE(LibxmlParse(doc, nullptr)) << "libxml2 accepts " << doc;
    }
    NODEPTR root = nullptr;
    EXPECT_EQ(WQX_XML_Parse("", &root), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_Parse(nullptr, &root), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_ParseEx("<a/>", nullptr), WQX_E_ERR_XML_INVALID_ARG);
}

// Well-formed XML that this parser refuses on purpose (each listed in
// component/src/xml/README.md).
TEST(XmlParse, DeliberateRefusals)
{
    const char *docs[] = {
        "<a>t<b/></a>",  // mixed content
        "<a><b/>t</a>",
        "<a>x<!-- c -->y</a>",                       // a comment inside text
        "\xEF\xBB\xBF<a/>",                          // a byte order mark
        "<a>>x</a>",                                 // text that begins with '>'
        "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",  // entities declared in the document type
        "<:a/>",
        "<a:/>",
        "<a :x='1'/>",
        "<a x:='1'/>",  // a name that begins or ends with ':'
    };
    for (const char *doc : docs) {
        unsigned int rc = 0;
        NodeOwner got = ParseNuv(doc, false, &rc);
        EXPECT_EQ(rc, WQX_E_ERR_XML_PARSE_FAIL) << doc;
        EXPECT_TRUE(LibxmlParse(doc, nullptr)) << doc;
    }
}

// Nesting 100,000 levels deep: parsed, copied, written and released without recursion.
TEST(XmlParse, DeepDocuments)
{
    const int depth = 100000;
    std::string open;
    std::string close;
    for (int i = 0; i < depth; i++) {
        open += "<e>";
        close += "</e>";
    }
    for (bool session : {false, true}) {
        unsigned int rc = 0;
        NodeOwner doc = ParseNuv(open + "x" + close, session, &rc);
        ASSERT_EQ(rc, 0u);
        int levels = 1;
        NODEPTR n = doc.get();
        while (n->pstFirstChild != nullptr) {
            n = n->pstFirstChild;
            levels++;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_STREQ(n->szNodeValue, "x");
        NODEPTR copy = nullptr;
        ASSERT_EQ(WQX_XML_CloneNode(doc.get(), &copy), 0u);
        NodeOwner copyOwner(copy);
        std::string text = TransformNuv(copy, &rc);
        ASSERT_EQ(rc, 0u);
        EXPECT_EQ(text.size(), static_cast<size_t>(depth) * 9);  // "<e>\n" and "</e>\n" per level
        EXPECT_EQ(ParseNuv(open, session, &rc), nullptr);        // never closed
        EXPECT_EQ(rc, WQX_E_ERR_XML_PARSE_FAIL);
        EXPECT_EQ(ParseNuv(open + "x" + close.substr(4) + "</f>", session, &rc),
                  nullptr);  // mismatched at the top
        EXPECT_EQ(rc, WQX_E_ERR_XML_PARSE_FAIL);
    }
}

// A 100 MB attribute value: read when it is whole; refused quickly when it does not end or
// ends in a bad reference.
TEST(XmlParse, HugeAttributeValues)
{
    const size_t size = 100u * 1024 * 1024;
    std::string doc = "<a v='";
    doc.append(size, 'x');
    for (bool session : {false, true}) {
        unsigned int rc = 0;
        EXPECT_EQ(ParseNuv(doc, session, &rc), nullptr);
        EXPECT_EQ(rc, WQX_E_ERR_XML_PARSE_FAIL);
    }
    doc += "&bad;'/>";
    EXPECT_EQ(ParseNuv(doc, false, nullptr), nullptr);
    doc.replace(doc.size() - 8, 8, "&amp;'/>");
    for (bool session : {false, true}) {
        unsigned int rc = 0;
        NodeOwner ok = ParseNuv(doc, session, &rc);
        ASSERT_EQ(rc, 0u);
        char *v = nullptr;
        ASSERT_EQ(WQX_XML_GetAttr(ok.get(), nullptr, "v", &v), 0u);
        EXPECT_EQ(strlen(v), size + 1);
        EXPECT_EQ(v[size], '&');
    }
}

// Many attributes on one element cost linear time; a duplicate among them is still found.
TEST(XmlParse, ManyAttributes)
{
    const int count = 200000;
    std::string doc = "<a";
    for (int i = 0; i < count; i++) {
        doc += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    }
    auto start = std::chrono::steady_clock::now();
    NodeOwner ok = ParseNuv(doc + "/>", true);
    ASSERT_TRUE(ok);
    char *v = nullptr;
    ASSERT_EQ(WQX_XML_GetAttr(ok.get(), nullptr, "n199999", &v), 0u);
    EXPECT_STREQ(v, "199999");
    unsigned int rc = 0;
    EXPECT_EQ(ParseNuv(doc + " n7='again'/>", false, &rc), nullptr);
    EXPECT_EQ(rc, WQX_E_ERR_XML_PARSE_FAIL);
    EXPECT_EQ(ParseNuv(doc + " p:n7='other namespace' n7x='1'/>", false, &rc) != nullptr, true);
    // A quadratic duplicate check would take minutes here; this bound only catches that.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(XmlParse, Files)
{
    nuvtest::ScratchDir scratch;
    const std::string &dir = scratch.Path();
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/ok.xml", "<?xml version='1.0'?>\n<a x='1'><b>t</b></a>\n");
    WriteFile(dir + "/empty.xml", "");
    WriteFile(dir + "/bad.xml", "<a>");
    WriteFile(dir + "/nul.xml", std::string("<a/>\0garbage", 12));
    for (bool session : {false, true}) {
        auto parse = session ? WQX_XML_ParseFileEx : WQX_XML_ParseFile;
        NODEPTR root = nullptr;
        ASSERT_EQ(parse((dir + "/ok.xml").c_str(), &root), 0u);
        EXPECT_EQ(FromNuv(root), E("a", {{"x", "1"}}, "", {E("b", {}, "t")}));
        WQX_XML_FreeNode(root);
        ASSERT_EQ(parse((dir + "/nul.xml").c_str(), &root), 0u);  // the text ends at its first NUL
        WQX_XML_FreeNode(root);

        NODEPTR keep = reinterpret_cast<NODEPTR>(0x1);
        EXPECT_EQ(parse((dir + "/missing.xml").c_str(), &keep), WQX_E_ERR_XML_OPENFILE_ERR);
        EXPECT_EQ(parse((dir + "/empty.xml").c_str(), &keep), WQX_E_ERR_XML_PARSE_FAIL);
        EXPECT_EQ(parse((dir + "/bad.xml").c_str(), &keep), WQX_E_ERR_XML_PARSE_FAIL);
        EXPECT_EQ(parse(dir.c_str(), &keep),
                  WQX_E_ERR_XML_READFILE_ERR);  // a folder cannot be read whole
        // Only the Ex form clears the caller's pointer first.
        EXPECT_EQ(keep, session ? nullptr : reinterpret_cast<NODEPTR>(0x1));
        EXPECT_EQ(parse(nullptr, &root), WQX_E_ERR_XML_INVALID_ARG);
    }
}

// With the default file functions only a regular file is read, and the open never waits: a pipe
// nobody writes (which fopen would wait on for good), a device without end and a folder answer
// that the file cannot be read, at once, in both forms.
TEST(XmlParse, OnlyARegularFileIsRead)
{
    nuvtest::ScratchDir scratch;
    int n = 0;
    for (nuvtest::FileKind kind : nuvtest::kFileKinds) {
        for (bool session : {false, true}) {
            SCOPED_TRACE(std::string(nuvtest::FileKindName(kind)) + (session ? ", Ex" : ""));
            const std::string path = scratch / ("kind" + std::to_string(n++) + ".xml");
            std::unique_ptr<nuvtest::BlockingFifo> fifo;
            if (kind == nuvtest::FileKind::kPipe) {
                fifo = std::make_unique<nuvtest::BlockingFifo>(path);
            } else {
                ASSERT_TRUE(nuvtest::MakeFileKind(path, kind));
            }
            auto root = std::make_shared<NODEPTR>(nullptr);
            auto parse = std::make_unique<nuvtest::CallOnThread>([root, path, session] {
                return static_cast<int>(
                    (session ? WQX_XML_ParseFileEx : WQX_XML_ParseFile)(path.c_str(), root.get()));
            });
            if (!parse->Wait(nuvtest::kBoundMs)) {
                ADD_FAILURE() << "the parse waits on the file";
                fifo.reset();  // frees it
                continue;
            }
            EXPECT_EQ(static_cast<unsigned int>(parse->Result()), WQX_E_ERR_XML_READFILE_ERR);
            EXPECT_EQ(*root, nullptr);
        }
    }
}

namespace {
int g_shortRead = 0;
int g_failSeek = 0;
int g_opens = 0;
void *HookOpen(const char *n, const char *m)
{
    g_opens++;
    return fopen(n, m);
}
int HookSeek(void *s, int32_t o, int w)
{
    return (g_failSeek != 0 && w == SEEK_SET) ? -1 : fseek(static_cast<FILE *>(s), o, w);
}
int HookClose(void *s)
{
    return fclose(static_cast<FILE *>(s));
}
uint32_t HookRead(void *b, uint32_t sz, uint32_t n, void *s)
{
    uint32_t got = static_cast<uint32_t>(fread(b, sz, n, static_cast<FILE *>(s)));
    return g_shortRead != 0 && got > 0 ? got - 1 : got;
}
int HookTell(void *s)
{
    return static_cast<int>(ftell(static_cast<FILE *>(s)));
}
}  // namespace

TEST(XmlParse, FileHooksAreUsedForReading)
{
    nuvtest::ScratchDir scratch;
    const std::string &dir = scratch.Path();
    WriteFile(dir + "/ok.xml", "<a/>");
    ASSERT_EQ(WQX_XML_RegFileFunc(HookOpen, HookSeek, HookClose, HookRead, HookTell), 0u);
    NODEPTR root = nullptr;
    EXPECT_EQ(WQX_XML_ParseFile((dir + "/ok.xml").c_str(), &root), 0u);
    WQX_XML_FreeNode(root);
    EXPECT_EQ(g_opens, 1);
    g_shortRead = 1;
    EXPECT_EQ(WQX_XML_ParseFile((dir + "/ok.xml").c_str(), &root), WQX_E_ERR_XML_READFILE_ERR);
    g_shortRead = 0;
    g_failSeek = 1;
    EXPECT_EQ(WQX_XML_ParseFileEx((dir + "/ok.xml").c_str(), &root), WQX_E_ERR_XML_READFILE_ERR);
    g_failSeek = 0;
    // Writing a file does not go through the hooks.
    NodeOwner doc = ParseNuv("<w/>", false);
    EXPECT_EQ(WQX_XML_TransformFile(doc.get(), (dir + "/out.xml").c_str()), 0u);
    EXPECT_EQ(g_opens, 3);
    ASSERT_EQ(WQX_XML_RegFileFunc(
                  [](const char *n, const char *m) -> void * { return fopen(n, m); },
                  [](void *s, int32_t o, int w) { return fseek(static_cast<FILE *>(s), o, w); },
                  HookClose,
                  [](void *b, uint32_t sz, uint32_t n, void *s) {
                      return static_cast<uint32_t>(fread(b, sz, n, static_cast<FILE *>(s)));
                  },
                  HookTell),
              0u);
}
