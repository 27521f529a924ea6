// libxml2 and xmllint as outside oracles on generated documents and trees:
//  - the parser reads every generated document as libxml2 does (elements, attributes, text);
//  - everything the serializer writes is accepted by `xmllint --noout` and reads back, with
//    libxml2 and with our parser, as the tree that was written.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "xml_test_util.h"

using namespace xmltest;

namespace {

const char *const kNames[] = {"a",
                              "b",
                              "item",
                              "x-y",
                              "_u",
                              "v.w",
                              "z9",
                              ("donn\xC3\xA9"
                               "es"),
                              "\xE5\x90\x8D\xE5\x89\x8D",
                              "\xCE\xA9mega",
                              "list",
                              "entry",
                              "K"};
const char *const kPrefixes[] = {"p", "q"};

class Gen {
public:
    explicit Gen(unsigned seed) : rng_(seed) {}

    int R(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return R(100) < percent; }

    std::string Name() { return kNames[R(sizeof(kNames) / sizeof(kNames[0]))]; }
    std::string Prefix() { return kPrefixes[R(2)]; }
    std::string QName() { return Chance(25) ? Prefix() + ":" + Name() : Name(); }

    // A character reference to a character XML allows, decimal or hexadecimal.
    std::string CharRef()
    {
        static const uint32_t points[] = {0x9,    0xA,     0xD,     0x20,    0x26,   0x3C,
                                          0x41,   0xE9,    0x7FF,   0x800,   0xD7FF, 0xE000,
                                          0xFFFD, 0x10000, 0x1F600, 0x10FFFF};
        uint32_t cp = points[R(sizeof(points) / sizeof(points[0]))];
        char buf[32];
        if (Chance(50)) {
            snprintf(buf, sizeof(buf), "&#%u;", cp);
        } else {
            snprintf(buf, sizeof(buf), Chance(50) ? "&#x%x;" : "&#x%X;", cp);
        }
        return buf;
    }

    // One piece of character data that both parsers read alike; `quote` is the attribute's
    // quote (0 in element text).
    std::string Piece(char quote, bool first)
    {
        static const char *const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        static const char *const utf8[] = {"\xC3\xA9", "\xE5\x90\x8D", "\xF0\x9F\x98\x80",
                                           "\xC2\xA0"};
        switch (R(10)) {
        case 0:
            return entities[R(5)];
        case 1:
            return CharRef();
        case 2:
            return utf8[R(4)];
        case 3:
            return first ? "x" : ">";  // raw '>' is fine, but not where text begins
        case 4:
            return quote == '"' ? "'" : (quote == '\'' ? "\"" : (Chance(50) ? "'" : "\""));
        case 5:
            return quote != 0 || first ? " " : (Chance(50) ? "\n" : "\t");
        case 6:
            return "-->=/";
        default: {
            std::string w;
            int n = 1 + R(6);
            for (int i = 0; i < n; i++) {
                w += "abcXYZ019 ."[R(11)];
            }
            return w;
        }
        }
    }

    std::string AttrValue(char quote)
    {
        std::string v;
        int n = R(5);
        for (int i = 0; i < n; i++) {
            v += Piece(quote, i == 0);
        }
        return v;
    }

    // Text of a leaf element: it never begins with a line break or tab (this parser drops
    // those) and never holds a comment.
    std::string Text()
    {
        if (Chance(10)) {
            static const char *const blanks[] = {" ", "   ", "\n", "\n  \t", " \n "};
            return blanks[R(5)];
        }
        std::string t = Chance(20) ? "  " : "";
        int n = 1 + R(5);
        for (int i = 0; i < n; i++) {
            if (Chance(10)) {
                t += "<![CDATA[" + std::string(Chance(50) ? "<b>&amp;]" : "") + "c d]]>";
            } else {
                t += Piece(0, i == 0);
            }
        }
        size_t first = t.find_first_not_of(" \t\n");
        if (first == std::string::npos) {
            return t;  // whitespace only: kept whole by both
        }
        for (size_t i = 0; i < first; i++) {
            t[i] = ' ';  // leading whitespace of text with content: spaces only
        }
        if (t[first] == '>' || t.compare(first, 2, "/>") == 0) {
            t.insert(first, "x");  // text may not begin with '>' or "/>" here
        }
        return t;
    }

    std::string Misc()
    {
        switch (R(4)) {
        case 0:
            return "<!-- note " + std::to_string(R(100)) + " -->";
        case 1:
            return "<?pi" + std::to_string(R(10)) + " data?>";
        case 2:
            return "<!---->";
        default:
            return "\n  ";
        }
    }

    std::string Ws() { return Chance(70) ? " " : (Chance(50) ? "\n\t" : "  "); }

    std::string Attrs(bool root)
    {
        std::string s;
        if (root) {
            s += " xmlns:p='urn:p'" +
                 std::string(Chance(50) ? " xmlns:q=\"urn:q\"" : " xmlns:q='urn:q'");
        }
        std::vector<std::string> used;
        int n = R(5);
        for (int i = 0; i < n; i++) {
            std::string name = QName();
            bool dup = false;
            for (const std::string &u : used) {
                dup = dup || u == name;
            }
            if (dup) {
                continue;
            }
            used.push_back(name);
            char quote = Chance(50) ? '\'' : '"';
            s += Ws() + name + (Chance(20) ? " = " : "=") + quote + AttrValue(quote) + quote;
        }
        return s;
    }

    std::string Element(int depth, bool root)
    {
        std::string name = root ? Name() : QName();
        std::string start = "<" + name + Attrs(root);
        std::string end = "</" + name + (Chance(10) ? " >" : ">");
        int kind = depth >= 5 ? R(3) : R(5);
        if (kind == 0) {
            return start + (Chance(50) ? (Chance(30) ? " />" : "/>") : ">" + end);
        }
        if (kind == 1 || kind == 2) {
            return start + ">" + Text() + end;
        }
        std::string s = start + ">";
        int kids = 1 + R(4);
        for (int i = 0; i < kids; i++) {
            if (Chance(40)) {
                s += Misc();
            }
            s += Element(depth + 1, false);
        }
        if (Chance(40)) {
            s += Misc();
        }
        return s + end;
    }

    std::string Document()
    {
        std::string d;
        if (Chance(50)) {
            d += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        }
        if (Chance(30)) {
            d += Misc();
        }
        if (Chance(30)) {
            d += Chance(50) ? "<!DOCTYPE r [\n<!ELEMENT r ANY>\n<!-- inside -->\n]>\n"
                            : "<!DOCTYPE r SYSTEM \"r.dtd\">";
        }
        d += Element(0, true);
        if (Chance(30)) {
            d += Misc() + "\n";
        }
        return d;
    }

    // Values for trees built through the API: anything a document can hold, markup
    // characters, reference look-alikes and line ends included.
    std::string NastyValue()
    {
        static const char *const pieces[] = {"&",
                                             "&amp;",
                                             "&#65;",
                                             "&#;",
                                             "<",
                                             ">",
                                             "]]>",
                                             "\"",
                                             "'",
                                             "\t",
                                             "\n",
                                             "\r",
                                             " ",
                                             "x",
                                             "text",
                                             "\xC3\xA9",
                                             "\xF0\x9F\x98\x80",
                                             "<![CDATA[",
                                             "-->",
                                             "/>",
                                             "="};
        std::string v;
        int n = R(6);
        for (int i = 0; i < n; i++) {
            v += pieces[R(sizeof(pieces) / sizeof(pieces[0]))];
        }
        return v;
    }

    // A random tree built through the API.
    NODEPTR Tree(int depth, NODEPTR parent)
    {
        NODEPTR n = nullptr;
        std::string ns = (parent != nullptr && Chance(25)) ? Prefix() : "";
        std::string value = NastyValue();
        WQX_XML_CreateNode(parent == nullptr ? WQX_XML_E_CONTENT_ROOT : WQX_XML_E_CONTENT_ELEMENT,
                           ns.c_str(), Name().c_str(), value.c_str(), &n);
        if (parent == nullptr) {
            WQX_XML_AddAttr(n, "xmlns", "p", "urn:p");
            WQX_XML_AddAttr(n, "xmlns", "q", "urn:q");
        } else {
            WQX_XML_AppendChildNode(parent, n);
        }
        int attrs = R(4);
        for (int i = 0; i < attrs; i++) {
            std::string ans = Chance(30) ? Prefix() : "";
            WQX_XML_AddAttr(n, ans.c_str(), Name().c_str(),
                            NastyValue().c_str());  // a duplicate is refused
        }
        int kids = depth < 4 && Chance(60) ? R(4) : 0;
        for (int i = 0; i < kids; i++) {
            Tree(depth + 1, n);
        }
        return n;
    }

private:
    std::mt19937 rng_;
};

std::string XmllintPath()
{
    return RunCommand("command -v xmllint >/dev/null 2>&1") == 0 ? "xmllint" : "";
}

}  // namespace

TEST(XmlOracle, ParserReadsGeneratedDocumentsAsLibxml2Does)
{
    Gen gen(20240607);
    for (int i = 0; i < 600; i++) {
        std::string doc = gen.Document();
        Elem want;
        ASSERT_TRUE(LibxmlParse(doc, &want)) << "generator made a malformed document:\n" << doc;
        for (bool session : {false, true}) {
            unsigned int rc = 0;
            NodeOwner got = ParseNuv(doc, session, &rc);
            ASSERT_EQ(rc, 0u) << doc;
            ASSERT_EQ(FromNuv(got.get()), want) << doc;
        }
    }
}

TEST(XmlOracle, SerializerOutputIsWellFormedAndReadsBackTheSame)
{
    std::string xmllint = XmllintPath();
    ASSERT_FALSE(xmllint.empty()) << "xmllint (libxml2-utils) is needed";
    nuvtest::ScratchDir scratch;
    const std::string &dir = scratch.Path();
    ASSERT_FALSE(dir.empty());
    std::vector<std::string> files;
    auto check = [&](NODEPTR tree, const std::string &origin) {
        Elem model = FromNuv(tree);
        unsigned int rc = 0;
        std::string text = TransformNuv(tree, &rc);
        ASSERT_EQ(rc, 0u) << origin;
        Elem viaLibxml;
        ASSERT_TRUE(LibxmlParse(text, &viaLibxml)) << text;
        EXPECT_EQ(viaLibxml, model) << text;
        NodeOwner back = ParseNuv(text, false, &rc);
        ASSERT_EQ(rc, 0u) << text;
        EXPECT_EQ(FromNuv(back.get()), model) << text;
        std::string path = dir + "/" + std::to_string(files.size()) + ".xml";
        WriteFile(path, text);
        files.push_back(path);
    };
    Gen gen(777);
    for (int i = 0; i < 300; i++) {
        std::string doc = gen.Document();
        NodeOwner parsed = ParseNuv(doc, i % 2 == 0);
        ASSERT_TRUE(parsed) << doc;
        check(parsed.get(), doc);
    }
    for (int i = 0; i < 300; i++) {
        NodeOwner tree(gen.Tree(0, nullptr));
        check(tree.get(), "tree " + std::to_string(i));
    }
    std::string cmd = xmllint + " --noout";
    for (const std::string &f : files) {
        cmd += " " + f;
    }
    EXPECT_EQ(RunCommand(cmd), 0) << "xmllint refused a written document";
}
