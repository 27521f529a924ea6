#ifndef XML_TEST_UTIL_H_
#define XML_TEST_UTIL_H_

// Helpers shared by the libnuv_xml tests: a plain model of an element tree that both our
// tree and a libxml2 tree convert into (so the two can be compared), owners that release
// documents, and memory hooks that count or refuse allocations.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "nuv_test_files.h"
#include "wqx_xml.h"
#include "wqx_xml_mem.h"

namespace xmltest {

// One element: qualified name, attributes in order, text (leaf elements only) and children.
struct Elem {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string text;
    std::vector<Elem> kids;
    bool operator==(const Elem &o) const
    {
        return name == o.name && attrs == o.attrs && text == o.text && kids == o.kids;
    }
};

std::string Quote(const std::string &s);
void PrintTo(const Elem &e, std::ostream *os);

inline std::string QName(const char *ns, const char *name)
{
    std::string q = ns != nullptr ? std::string(ns) + ":" : std::string();
    return q + (name != nullptr ? name : "");
}

// Our tree below n. The value of an element with children is not part of the model: the
// serializer writes such an element with its children only.
Elem FromNuv(NODEPTR n);
// libxml2's tree below n. Namespace declarations come first among the attributes (libxml2
// keeps them apart from the other attributes); text is the text and CDATA of a leaf element.
Elem FromLibxml(xmlNodePtr n);
// Parses text with libxml2 (no network, no entity substitution beyond the predefined ones);
// false when libxml2 does not accept it as well-formed XML.
bool LibxmlParse(const std::string &text, Elem *out);

// Releases a document (or detached node) when it goes out of scope.
struct NodeDeleter {
    void operator()(NODE *n) const { WQX_XML_FreeNode(n); }
};
using NodeOwner = std::unique_ptr<NODE, NodeDeleter>;

struct TextDeleter {
    void operator()(char *s) const { WQX_XML_FreeMem(s); }
};
using TextOwner = std::unique_ptr<char, TextDeleter>;

// Parses with the heap (Parse) or session (ParseEx) entry; nullptr on failure, with the code.
NodeOwner ParseNuv(const std::string &text, bool session, unsigned int *rc = nullptr);

// Serializes n with WQX_XML_Transform; empty string and the code on failure.
std::string TransformNuv(NODEPTR n, unsigned int *rc = nullptr);

// Memory hooks that count allocations and can refuse the one numbered failAt (0-based) and
// every one after it. Installed for the lifetime of the object, plain ones afterwards.
class FailingHooks {
public:
    explicit FailingHooks(long failAt = -1);
    ~FailingHooks();
    static long Calls();
    static long Live();
};

// Runs a command through the shell; its exit status.
int RunCommand(const std::string &cmd);
using nuvtest::ReadFile;
using nuvtest::WriteFile;

}  // namespace xmltest

#endif
