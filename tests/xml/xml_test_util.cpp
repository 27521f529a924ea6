#include "xml_test_util.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace xmltest {

std::string Quote(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            snprintf(buf, sizeof(buf), "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

static void Print(const Elem &e, std::ostream *os, int depth)
{
    *os << std::string(depth * 2, ' ') << "<" << e.name;
    for (const auto &a : e.attrs) {
        *os << " " << a.first << "=" << Quote(a.second);
    }
    *os << ">";
    if (!e.text.empty()) {
        *os << " text=" << Quote(e.text);
    }
    *os << "\n";
    for (const Elem &k : e.kids) {
        Print(k, os, depth + 1);
    }
}

void PrintTo(const Elem &e, std::ostream *os)
{
    *os << "\n";
    Print(e, os, 0);
}

Elem FromNuv(NODEPTR n)
{
    Elem e;
    char *ns = nullptr;
    char *name = nullptr;
    char *value = nullptr;
    WQX_XML_GetNodeValue(n, nullptr, &ns, &name, &value);
    e.name = QName(ns, name);
    ATTRPTR cursor = nullptr;
    char *ans = nullptr;
    char *aname = nullptr;
    char *avalue = nullptr;
    while (WQX_XML_GetNextSiblingAttrEx(n, &ans, &aname, &avalue, &cursor) == WQX_E_ERR_XML_OK) {
        e.attrs.emplace_back(QName(ans, aname), avalue != nullptr ? avalue : "");
    }
    for (NODEPTR c = WQX_XML_GetNodeFirstChild(n); c != nullptr;
         c = WQX_XML_GetNodeNextSibling(c)) {
        e.kids.push_back(FromNuv(c));
    }
    if (e.kids.empty() && value != nullptr) {
        e.text = value;
    }
    return e;
}

Elem FromLibxml(xmlNodePtr n)
{
    Elem e;
    std::string prefix = (n->ns != nullptr && n->ns->prefix != nullptr)
                             ? reinterpret_cast<const char *>(n->ns->prefix)
                             : "";
    e.name = prefix.empty() ? reinterpret_cast<const char *>(n->name)
                            : prefix + ":" + reinterpret_cast<const char *>(n->name);
    for (xmlNsPtr d = n->nsDef; d != nullptr; d = d->next) {
        std::string key = d->prefix != nullptr
                              ? std::string("xmlns:") + reinterpret_cast<const char *>(d->prefix)
                              : "xmlns";
        e.attrs.emplace_back(key, reinterpret_cast<const char *>(d->href));
    }
    for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) {
        std::string aprefix = (a->ns != nullptr && a->ns->prefix != nullptr)
                                  ? reinterpret_cast<const char *>(a->ns->prefix)
                                  : "";
        std::string key = aprefix.empty() ? reinterpret_cast<const char *>(a->name)
                                          : aprefix + ":" + reinterpret_cast<const char *>(a->name);
        xmlChar *v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
        e.attrs.emplace_back(key, v != nullptr ? reinterpret_cast<const char *>(v) : "");
        xmlFree(v);
    }
    bool hasElementKids = false;
    for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            hasElementKids = true;
            e.kids.push_back(FromLibxml(c));
        }
    }
    if (!hasElementKids) {
        for (xmlNodePtr c = n->children; c != nullptr; c = c->next) {
            if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) &&
                c->content != nullptr) {
                e.text += reinterpret_cast<const char *>(c->content);
            }
        }
    }
    return e;
}

static void SilentError(void *, const char *, ...) {}

bool LibxmlParse(const std::string &text, Elem *out)
{
    xmlSetGenericErrorFunc(nullptr, SilentError);
    xmlDocPtr doc =
        xmlReadMemory(text.data(), static_cast<int>(text.size()), "t.xml", "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (doc == nullptr) {
        return false;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (root != nullptr && out != nullptr) {
        *out = FromLibxml(root);
    }
    xmlFreeDoc(doc);
    return root != nullptr;
}

NodeOwner ParseNuv(const std::string &text, bool session, unsigned int *rc)
{
    NODEPTR root = nullptr;
    unsigned int r =
        session ? WQX_XML_ParseEx(text.c_str(), &root) : WQX_XML_Parse(text.c_str(), &root);
    if (rc != nullptr) {
        *rc = r;
    }
    return NodeOwner(r == WQX_E_ERR_XML_OK ? root : nullptr);
}

std::string TransformNuv(NODEPTR n, unsigned int *rc)
{
    char *text = nullptr;
    unsigned int r = WQX_XML_Transform(n, &text);
    if (rc != nullptr) {
        *rc = r;
    }
    TextOwner owner(text);
    return (r == WQX_E_ERR_XML_OK && text != nullptr) ? std::string(text) : std::string();
}

namespace {
std::atomic<long> g_calls{0};
std::atomic<long> g_live{0};
long g_failAt = -1;

bool Refuse()
{
    long n = g_calls++;
    return g_failAt >= 0 && n >= g_failAt;
}
void *CountMalloc(unsigned long size)
{
    if (Refuse()) {
        return nullptr;
    }
    void *p = malloc(size);
    if (p != nullptr) {
        g_live++;
    }
    return p;
}
void *CountCalloc(unsigned long count, unsigned long size)
{
    if (Refuse()) {
        return nullptr;
    }
    void *p = calloc(count, size);
    if (p != nullptr) {
        g_live++;
    }
    return p;
}
void CountFree(void *p)
{
    if (p != nullptr) {
        g_live--;
    }
    free(p);
}
void *PlainMalloc(unsigned long size)
{
    return malloc(size);
}
void *PlainCalloc(unsigned long count, unsigned long size)
{
    return calloc(count, size);
}
void PlainFree(void *p)
{
    free(p);
}
}  // namespace

FailingHooks::FailingHooks(long failAt)
{
    g_calls = 0;
    g_live = 0;
    g_failAt = failAt;
    WQX_XML_RegMemFunc(CountMalloc, CountCalloc, CountFree, nullptr);
}

FailingHooks::~FailingHooks()
{
    WQX_XML_RegMemFunc(PlainMalloc, PlainCalloc, PlainFree, nullptr);
}

long FailingHooks::Calls()
{
    return g_calls;
}
long FailingHooks::Live()
{
    return g_live;
}

int RunCommand(const std::string &cmd)
{
    int status = std::system(cmd.c_str());
    if (status == -1 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace xmltest
