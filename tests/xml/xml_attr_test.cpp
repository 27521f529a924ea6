// Attributes, typed values and copies.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xml_test_util.h"

using namespace xmltest;

namespace {

std::vector<std::string> AttrNames(NODEPTR n)
{
    std::vector<std::string> names;
    ATTRPTR cursor = nullptr;
    char *ns = nullptr;
    char *name = nullptr;
    char *value = nullptr;
    while (WQX_XML_GetNextSiblingAttrEx(n, &ns, &name, &value, &cursor) == 0) {
        names.push_back(QName(ns, name) + "=" + (value != nullptr ? value : "(null)"));
    }
    return names;
}

}  // namespace

TEST(XmlAttr, AddGetSetRemove)
{
    NodeOwner doc = ParseNuv("<a/>", false);
    ASSERT_TRUE(doc);
    NODEPTR a = doc.get();
    EXPECT_EQ(WQX_XML_AddAttr(a, nullptr, "x", "1"), 0u);
    EXPECT_EQ(WQX_XML_AddAttr(a, "p", "x", "2"), 0u);  // another namespace: both remain
    EXPECT_EQ(WQX_XML_AddAttr(a, nullptr, "x", "3"), WQX_E_ERR_XML_SAME_ITEM);
    EXPECT_EQ(WQX_XML_AddAttr(a, nullptr, "e", nullptr), 0u);
    EXPECT_EQ(WQX_XML_AddAttr(a, nullptr, "", "v"), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_AddAttr(nullptr, nullptr, "n", "v"), WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(AttrNames(a), (std::vector<std::string>{"x=1", "p:x=2", "e=(null)"}));

    char *v = nullptr;
    EXPECT_EQ(WQX_XML_GetAttr(a, "p", "x", &v), 0u);
    EXPECT_STREQ(v, "2");
    EXPECT_EQ(WQX_XML_GetAttr(a, "", "x", &v),
              WQX_E_ERR_XML_NOT_FOUND);  // "" is not "no namespace" here
    EXPECT_EQ(WQX_XML_GetAttr(a, nullptr, "zz", &v), WQX_E_ERR_XML_NOT_FOUND);
    EXPECT_EQ(WQX_XML_GetAttr(a, nullptr, "x", nullptr), WQX_E_ERR_XML_INVALID_ARG);

    EXPECT_EQ(WQX_XML_SetAttr(a, "", "x", "10"), 0u);  // ... but it is for SetAttr
    EXPECT_EQ(WQX_XML_SetAttr(a, "p", "x", ""), 0u);   // an empty value removes the value
    EXPECT_EQ(WQX_XML_SetAttr(a, nullptr, "missing", "1"), WQX_E_ERR_XML_NOT_FOUND);
    EXPECT_EQ(AttrNames(a), (std::vector<std::string>{"x=10", "p:x=(null)", "e=(null)"}));

    EXPECT_EQ(WQX_XML_RemoveAttr(a, "", "x"), 0u);
    EXPECT_EQ(WQX_XML_RemoveAttr(a, nullptr, "x"), WQX_E_ERR_XML_NOT_FOUND);
    EXPECT_EQ(AttrNames(a), (std::vector<std::string>{"p:x=(null)", "e=(null)"}));

    // A node without a document root (a top node with siblings) refuses new attributes.
    NodeOwner two = ParseNuv("<a/><b/>", false);
    ASSERT_TRUE(two);
    EXPECT_EQ(WQX_XML_AddAttr(two.get(), nullptr, "k", "v"), WQX_E_ERR_XML_INVALID_ARG);
    WQX_XML_FreeNode(two->pstRight);
}

TEST(XmlAttr, Cursors)
{
    NodeOwner doc = ParseNuv("<a x='1' p:y='2' z='3' xmlns:p='u'/>", false);
    ASSERT_TRUE(doc);
    NODEPTR a = doc.get();
    char *ns = nullptr;
    char *name = nullptr;
    char *value = nullptr;
    ATTRPTR first = nullptr;
    EXPECT_EQ(WQX_XML_GetFirstAttrEx(a, &ns, &name, &value, &first), 0u);
    EXPECT_STREQ(name, "x");
    EXPECT_EQ(reinterpret_cast<NODEPTR>(first), a->pstFirstAttr);
    EXPECT_EQ(WQX_XML_GetFirstAttr(a, &ns, &name, nullptr), WQX_E_ERR_XML_INVALID_ARG);

    EXPECT_EQ(WQX_XML_GetNextSiblingAttr(a, nullptr, "x", &ns, &name, &value), 0u);
    EXPECT_STREQ(ns, "p");
    EXPECT_STREQ(name, "y");
    EXPECT_EQ(WQX_XML_GetNextSiblingAttr(a, "xmlns", "p", &ns, &name, &value),
              WQX_E_ERR_XML_NOT_FOUND);  // last
    EXPECT_EQ(WQX_XML_GetNextSiblingAttr(a, nullptr, "nope", &ns, &name, &value),
              WQX_E_ERR_XML_NOT_FOUND);

    // The cursor visits every attribute, then resets so the next call starts again.
    ATTRPTR cursor = nullptr;
    std::vector<std::string> seen;
    for (int i = 0; i < 5; i++) {
        unsigned int rc = WQX_XML_GetNextSiblingAttrEx(a, &ns, &name, &value, &cursor);
        seen.push_back(rc == 0 ? QName(ns, name) : "end");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "p:y", "z", "xmlns:p", "end"}));
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(WQX_XML_GetNextSiblingAttrEx(a, &ns, &name, &value, &cursor), 0u);
    EXPECT_STREQ(name, "x");
    EXPECT_EQ(WQX_XML_GetNextSiblingAttrEx(a, &ns, &name, &value, nullptr),
              WQX_E_ERR_XML_INVALID_ARG);

    NodeOwner bare = ParseNuv("<b/>", false);
    EXPECT_EQ(WQX_XML_GetFirstAttr(bare.get(), &ns, &name, &value), WQX_E_ERR_XML_NOT_FOUND);
}

TEST(XmlAttr, TypedReads)
{
    struct Case {
        const char *text;
        WQX_XML_E_TYPE type;
        bool ok;
        int64_t want;
    };
    const std::string zeros42 = std::string(27, '0') + "42";
    const std::string digits25 = "1" + std::string(24, '0');
    const Case cases[] = {
        {"2147483647", WQX_XML_E_TYPE_INT, true, 2147483647},
        {"-2147483648", WQX_XML_E_TYPE_INT, true, -2147483648LL},
        {"2147483648", WQX_XML_E_TYPE_INT, false, 0},
        {"+17", WQX_XML_E_TYPE_INT, true, 17},
        {"-0", WQX_XML_E_TYPE_INT, true, 0},
        {"4294967295", WQX_XML_E_TYPE_UINT, true, 4294967295LL},
        {"4294967296", WQX_XML_E_TYPE_UINT, false, 0},
        {"+1", WQX_XML_E_TYPE_UINT, false, 0},
        {"-1", WQX_XML_E_TYPE_UINT, false, 0},
        {zeros42.c_str(), WQX_XML_E_TYPE_UINT, true, 42},
        {digits25.c_str(), WQX_XML_E_TYPE_UINT, false, 0},
        {"32767", WQX_XML_E_TYPE_SHORT, true, 32767},
        {"-32768", WQX_XML_E_TYPE_SHORT, true, -32768},
        {"32768", WQX_XML_E_TYPE_SHORT, false, 0},
        {"65535", WQX_XML_E_TYPE_USHORT, true, 65535},
        {"65536", WQX_XML_E_TYPE_USHORT, false, 0},
        {"-128", WQX_XML_E_TYPE_BYTE, true, -128},
        {"128", WQX_XML_E_TYPE_BYTE, false, 0},
        {"255", WQX_XML_E_TYPE_UBYTE, true, 255},
        {"256", WQX_XML_E_TYPE_UBYTE, false, 0},
        {" 1", WQX_XML_E_TYPE_INT, false, 0},
        {"1 ", WQX_XML_E_TYPE_INT, false, 0},
        {"1x", WQX_XML_E_TYPE_INT, false, 0},
        {"-", WQX_XML_E_TYPE_INT, false, 0},
        {"0", WQX_XML_E_TYPE_UBYTE, true, 0},
        {"true", WQX_XML_E_TYPE_BOOLEAN, true, 1},
        {"1", WQX_XML_E_TYPE_BOOLEAN, true, 1},
        {"false", WQX_XML_E_TYPE_BOOLEAN, true, 0},
        {"0", WQX_XML_E_TYPE_BOOLEAN, true, 0},
        {"TRUE", WQX_XML_E_TYPE_BOOLEAN, false, 0},
        {"yes", WQX_XML_E_TYPE_BOOLEAN, false, 0},
    };
    for (const Case &c : cases) {
        NodeOwner n = ParseNuv(std::string("<a v='") + c.text + "'>" + c.text + "</a>", false);
        ASSERT_TRUE(n) << c.text;
        unsigned char out[8];
        memset(out, 0xEE, sizeof(out));
        unsigned int rc = WQX_XML_GetNodeValueEx(n.get(), c.type, out);
        unsigned char outAttr[8];
        EXPECT_EQ(WQX_XML_GetAttrValueEx(n.get(), nullptr, "v", c.type, outAttr), rc) << c.text;
        if (!c.ok) {
            EXPECT_EQ(rc, WQX_E_ERR_XML_INVALID_ARG) << c.text;
            EXPECT_EQ(out[0], 0xEE) << "a failed read writes nothing: " << c.text;
            continue;
        }
        ASSERT_EQ(rc, 0u) << c.text;
        int64_t got = 0;
        switch (c.type) {
        case WQX_XML_E_TYPE_BOOLEAN:
        case WQX_XML_E_TYPE_INT: {
            int32_t x;
            memcpy(&x, out, 4);
            got = x;
            break;
        }
        case WQX_XML_E_TYPE_UINT: {
            uint32_t x;
            memcpy(&x, out, 4);
            got = x;
            break;
        }
        case WQX_XML_E_TYPE_SHORT: {
            int16_t x;
            memcpy(&x, out, 2);
            got = x;
            EXPECT_EQ(out[2], 0xEE);
            break;
        }
        case WQX_XML_E_TYPE_USHORT: {
            uint16_t x;
            memcpy(&x, out, 2);
            got = x;
            EXPECT_EQ(out[2], 0xEE);
            break;
        }
        case WQX_XML_E_TYPE_BYTE: {
            int8_t x;
            memcpy(&x, out, 1);
            got = x;
            EXPECT_EQ(out[1], 0xEE);
            break;
        }
        default: {
            got = out[0];
            EXPECT_EQ(out[1], 0xEE);
            break;
        }
        }
        EXPECT_EQ(got, c.want) << c.text;
    }
    NodeOwner empty = ParseNuv("<a/>", false);
    int32_t x = 0;
    EXPECT_EQ(WQX_XML_GetNodeValueEx(empty.get(), WQX_XML_E_TYPE_INT, &x),
              WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_GetNodeValueEx(empty.get(), static_cast<WQX_XML_E_TYPE>(7), &x),
              WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_GetAttrValueEx(empty.get(), nullptr, "v", WQX_XML_E_TYPE_INT, &x),
              WQX_E_ERR_XML_NOT_FOUND);
}

TEST(XmlAttr, TypedWrites)
{
    struct Case {
        WQX_XML_E_TYPE type;
        int64_t value;
        const char *text;
    };
    const Case cases[] = {
        {WQX_XML_E_TYPE_BOOLEAN, 5, "true"},
        {WQX_XML_E_TYPE_BOOLEAN, 0, "false"},
        {WQX_XML_E_TYPE_INT, -2147483648LL, "-2147483648"},
        {WQX_XML_E_TYPE_UINT, 4294967295LL, "4294967295"},
        {WQX_XML_E_TYPE_SHORT, -32768, "-32768"},
        {WQX_XML_E_TYPE_USHORT, 65535, "65535"},
        {WQX_XML_E_TYPE_BYTE, -128, "-128"},
        {WQX_XML_E_TYPE_UBYTE, 255, "255"},
    };
    NodeOwner doc = ParseNuv("<a k='old'/>", true);
    ASSERT_TRUE(doc);
    for (const Case &c : cases) {
        unsigned char in[8];
        int32_t i32 = static_cast<int32_t>(c.value);
        int16_t i16 = static_cast<int16_t>(c.value);
        int8_t i8 = static_cast<int8_t>(c.value);
        size_t width =
            (c.type <= WQX_XML_E_TYPE_UINT) ? 4 : (c.type <= WQX_XML_E_TYPE_USHORT ? 2 : 1);
        memcpy(in,
               width == 4   ? static_cast<void *>(&i32)
               : width == 2 ? static_cast<void *>(&i16)
                            : &i8,
               width);
        ASSERT_EQ(WQX_XML_SetNodeValueEx(doc.get(), c.type, in), 0u);
        EXPECT_STREQ(doc->szNodeValue, c.text);
        ASSERT_EQ(WQX_XML_SetAttrValueEx(doc.get(), nullptr, "k", c.type, in),
                  0u);  // existing: value only
        char *v = nullptr;
        ASSERT_EQ(WQX_XML_GetAttr(doc.get(), nullptr, "k", &v), 0u);
        EXPECT_STREQ(v, c.text);
    }
    int32_t one = 1;
    ASSERT_EQ(WQX_XML_SetAttrValueEx(doc.get(), "p", "new", WQX_XML_E_TYPE_INT, &one),
              0u);  // created at the end
    EXPECT_EQ(AttrNames(doc.get()), (std::vector<std::string>{"k=255", "p:new=1"}));
    EXPECT_EQ(
        WQX_XML_SetAttrValueEx(doc.get(), nullptr, "bad", static_cast<WQX_XML_E_TYPE>(9), &one),
        WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(AttrNames(doc.get()).size(), 2u);  // the failed creation left nothing behind
    EXPECT_EQ(WQX_XML_SetNodeValueEx(doc.get(), WQX_XML_E_TYPE_BUTT, &one),
              WQX_E_ERR_XML_INVALID_ARG);
    EXPECT_EQ(WQX_XML_SetAttrValueEx(doc.get(), nullptr, "", WQX_XML_E_TYPE_INT, &one),
              WQX_E_ERR_XML_INVALID_ARG);
}

TEST(XmlCopy, CloneKeepsShapeAndIsIndependent)
{
    const std::string text =
        "<r xmlns:p='u' a='1'><p:b x='1' y='2'>t</p:b><c><d/><e>v</e></c><f/></r>";
    for (bool session : {false, true}) {
        NodeOwner doc = ParseNuv(text, session);
        ASSERT_TRUE(doc);
        Elem before = FromNuv(doc.get());
        NODEPTR copy = nullptr;
        ASSERT_EQ(WQX_XML_CloneNode(doc.get(), &copy), 0u);
        NodeOwner copyOwner(copy);
        EXPECT_EQ(FromNuv(copy), before);
        EXPECT_EQ(copy->isRootNode, 1);
        EXPECT_EQ(copy->pstParent, nullptr);
        EXPECT_EQ(copy->pstRight, nullptr);
        ASSERT_EQ(WQX_XML_SetNode(copy->pstFirstChild, nullptr, "changed", "w"), 0u);
        ASSERT_EQ(WQX_XML_SetAttr(copy, nullptr, "a", "2"), 0u);
        EXPECT_EQ(FromNuv(doc.get()), before);

        NODEPTR self = nullptr;
        ASSERT_EQ(WQX_XML_CloneNodeSelf(doc->pstFirstChild, &self), 0u);
        NodeOwner selfOwner(self);
        EXPECT_EQ(self->pstFirstChild, nullptr);
        EXPECT_EQ(self->pstParent, nullptr);
        EXPECT_EQ(self->isRootNode, 0);
        EXPECT_EQ(AttrNames(self), (std::vector<std::string>{"x=1", "y=2"}));
        // The source goes first: the copies live on.
        doc.reset();
        EXPECT_EQ(TransformNuv(self), "<p:b x=\"1\" y=\"2\">t</p:b>\n");
        EXPECT_NE(TransformNuv(copy), "");
    }
    NODEPTR out = nullptr;
    EXPECT_EQ(WQX_XML_CloneNode(nullptr, &out), WQX_E_ERR_XML_INVALID_ARG);
    NodeOwner two = ParseNuv("<a/><b/>", false);
    EXPECT_EQ(WQX_XML_CloneNode(two.get(), &out), WQX_E_ERR_XML_INVALID_ARG);  // no document root
    WQX_XML_FreeNode(two->pstRight);
}
