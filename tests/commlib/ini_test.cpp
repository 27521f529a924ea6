// INI files: plain files read as Python's configparser reads them, edits that leave every
// other line byte for byte, the reader's continuation and length rules, the writer's folding
// and its temporary file, the lists, deletions and the strict checker.

#include "commlib_ini.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ini_internal.h"
#include "nuv_os_adapter.h"
#include "nuv_test_fifo.h"
#include "nuv_test_file_kinds.h"
#include "test_util.h"

using commlib_test::ReadFile;
using commlib_test::TempDir;
using commlib_test::WriteFile;

// Renames fail on request: the adapter's rename reaches this definition first, so a save
// can be made to fail at its last step. Otherwise the real rename runs (as renameat).
static bool g_failRename = false;

extern "C" __attribute__((visibility("default"))) int rename(const char *from, const char *to)
{
    if (g_failRename) {
        errno = EXDEV;
        return -1;
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

class Image {
public:
    Image() { memset(&ini_, 0, sizeof(ini_)); }
    ~Image() { OSAK_IniFreeIniStruct(&ini_); }
    uint32_t Load(const std::string &path) { return OSAK_IniGetFileContent(path.c_str(), &ini_); }
    uint32_t Save(const std::string &path) { return OSAK_IniSaveFileContent(path.c_str(), &ini_); }
    OsakIniFileStruct *operator&() { return &ini_; }
    OsakIniFileStruct *get() { return &ini_; }

    // The value, "<none>" for a key without value, or "<N>" for result N.
    std::string Get(const char *section, const char *key)
    {
        char *v = reinterpret_cast<char *>(1);
        uint32_t r = OSAK_IniGetKeyValue(&ini_, section, key, &v);
        if (r != 0) {
            return "<" + std::to_string(r) + ">";
        }
        std::string s = v != nullptr ? v : "<none>";
        OSAK_MemFreeD(v, __LINE__, __FILE__);
        return s;
    }
    uint32_t Set(const char *section, const char *key, const char *value)
    {
        return OSAK_IniSetKeyValue(&ini_, section, key, value);
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> v;
        for (uint32_t i = 0; i < ini_.ulLineNum; i++) {
            v.push_back(ini_.pStrLine[i] != nullptr ? ini_.pStrLine[i] : "<deleted>");
        }
        return v;
    }

private:
    OsakIniFileStruct ini_;
};

std::vector<std::string> TakeList(uint32_t r, uint32_t count, char **list)
{
    std::vector<std::string> v;
    if (r != 0) {
        EXPECT_EQ(list, nullptr);
        v.push_back("<" + std::to_string(r) + ">");
        return v;
    }
    for (uint32_t i = 0; i < count; i++) {
        v.push_back(list[i]);
    }
    EXPECT_EQ(list[count], nullptr);
    OSAK_IniFreeList(list);
    return v;
}

std::vector<std::string> Sections(Image &img)
{
    uint32_t n = 0;
    char **list = nullptr;
    uint32_t r = OSAK_IniGetSectionList(img.get(), &n, &list);
    return TakeList(r, n, list);
}

std::vector<std::string> Keys(Image &img, const char *section)
{
    uint32_t n = 0;
    char **list = nullptr;
    uint32_t r = OSAK_IniGetKeyList(img.get(), section, &n, &list);
    return TakeList(r, n, list);
}

// Lines of a file with their line ends.
std::vector<std::string> FileLines(const std::string &text)
{
    std::vector<std::string> v;
    size_t b = 0;
    while (b < text.size()) {
        size_t e = text.find('\n', b);
        e = e == std::string::npos ? text.size() : e + 1;
        v.push_back(text.substr(b, e - b));
        b = e;
    }
    return v;
}

class Ini : public testing::Test {
protected:
    std::string Write(const std::string &name, const std::string &text)
    {
        std::string path = dir_ / name;
        WriteFile(path, text);
        return path;
    }
    TempDir dir_;
};

TEST_F(Ini, PlainFilesReadAsConfigparserReadsThem)
{
    std::string out =
        commlib_test::Run(commlib_test::Python() + " " + commlib_test::Script("ini_oracle.py") +
                          " '" + dir_.Path() + "' 40");
    std::map<std::string, std::vector<std::string>> sections;
    int keys = 0;
    for (const std::string &line : commlib_test::SplitLines(out)) {
        std::vector<std::string> f = commlib_test::SplitTabs(line);
        Image img;
        ASSERT_EQ(img.Load(f[1]), 0u) << f[1];
        if (f[0] == "S") {
            std::vector<std::string> want(f.begin() + 2, f.end());
            EXPECT_EQ(Sections(img), want) << f[1];
            continue;
        }
        ASSERT_EQ(f.size(), 5u) << line;
        std::string got = img.Get(f[2].c_str(), f[3].c_str());
        EXPECT_EQ(got == "<none>" ? "" : got, f[4]) << f[1] << " [" << f[2] << "] " << f[3];
        keys++;
    }
    EXPECT_GT(keys, 100);
}

TEST_F(Ini, EditsLeaveOtherLinesByteForByte)
{
    const std::string text =
        "; head comment\r\n"
        "[Net]\r\n"
        "  Port = 5 ;the port\r\n"
        "Host=example\r\n"
        "\r\n"
        "[Audio] ;devices\r\n"
        "Mic=1\r\n"
        "# trailing comment\r\n"
        "Gone=x\r\n"
        "[Last]\r\n"
        "a=b";
    std::string path = Write("edit.ini", text);
    Image img;
    ASSERT_EQ(img.Load(path), 0u);
    EXPECT_EQ(img.Set("net", "PORT", "6"), 0u);        // existing: key as written, comment kept
    EXPECT_EQ(img.Set("audio", "Speaker", "2"), 0u);   // new key after the section's last line
    EXPECT_EQ(img.Set("Video", "Codec", "H264"), 0u);  // new section at the end
    EXPECT_EQ(img.Set("last", "c", nullptr), 0u);      // a key without value
    EXPECT_EQ(OSAK_IniDelKey(&img, "AUDIO", "gone"), 0u);
    EXPECT_EQ(img.Save(path), 0u);
    EXPECT_EQ(img.get()->pStrLine, nullptr);  // a save releases the image

    std::string want =
        "; head comment\r\n"
        "[Net]\r\n"
        "Port=6 ;the port\n"
        "Host=example\r\n"
        "\r\n"
        "[Audio] ;devices\r\n"
        "Mic=1\r\n"
        "# trailing comment\r\n"
        "Speaker=2\n"
        "[Last]\r\n"
        "a=b\r"
        "c=\n"
        "[Video]\n"
        "Codec=H264\n";
    EXPECT_EQ(ReadFile(path), want);
    // No temporary file is left behind.
    EXPECT_EQ(commlib_test::Run("ls '" + dir_.Path() + "'"), "edit.ini\n");

    Image again;
    ASSERT_EQ(again.Load(path), 0u);
    EXPECT_EQ(again.Get("NET", "port"), "6");
    EXPECT_EQ(again.Get("video", "codec"), "H264");
    EXPECT_EQ(again.Get("last", "c"), "<none>");
    EXPECT_EQ(again.Get("audio", "gone"), "<20>");
}

// On generated files: change one value in each file through the library, and every line that
// does not hold that key must come back unchanged and in order.
TEST_F(Ini, EditsOfGeneratedFilesKeepTheRest)
{
    std::string out =
        commlib_test::Run(commlib_test::Python() + " " + commlib_test::Script("ini_oracle.py") +
                          " '" + dir_.Path() + "' 20");
    std::map<std::string, std::vector<std::string>> firstKey;  // file -> section, key
    for (const std::string &line : commlib_test::SplitLines(out)) {
        std::vector<std::string> f = commlib_test::SplitTabs(line);
        if (f[0] == "K" && firstKey.count(f[1]) == 0) {
            firstKey[f[1]] = {f[2], f[3]};
        }
    }
    ASSERT_GT(firstKey.size(), 10u);
    for (const auto &kv : firstKey) {
        const std::string &path = kv.first;
        std::string before = ReadFile(path);
        Image img;
        ASSERT_EQ(img.Load(path), 0u);
        ASSERT_EQ(img.Set(kv.second[0].c_str(), kv.second[1].c_str(), "edited value"), 0u);
        ASSERT_EQ(img.Save(path), 0u);
        std::vector<std::string> a = FileLines(before);
        std::vector<std::string> b = FileLines(ReadFile(path));
        ASSERT_EQ(a.size(), b.size()) << path;
        // A last line without a line end was stored with a CR and is written with it.
        if (!a.empty() && a.back().back() != '\n' && a.back().back() != '\r') {
            a.back() += '\r';
        }
        int changed = 0;
        for (size_t i = 0; i < a.size(); i++) {
            if (a[i] != b[i]) {
                changed++;
                EXPECT_NE(b[i].find("=edited value"), std::string::npos)
                    << path << " line " << i + 1;
            }
        }
        EXPECT_EQ(changed, 1) << path;
        Image again;
        ASSERT_EQ(again.Load(path), 0u);
        EXPECT_EQ(again.Get(kv.second[0].c_str(), kv.second[1].c_str()), "edited value");
    }
}

TEST_F(Ini, LookupRules)
{
    std::string path = Write("look.ini",
                             "[Net]\n"
                             "Port=5\n"
                             "key = a ;note\n"
                             "q = \"x ;y\" ;real\n"
                             "semi=a;b ;c\n"
                             "empty=\n"
                             "port=7\n"
                             "[dup]\n"
                             "k=1\n"
                             "[DUP]\n"
                             "k=2\n");
    Image img;
    ASSERT_EQ(img.Load(path), 0u);
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"net", "PORT", "7"},  // the last line of a repeated key wins
        {"net", "key", "a"},        {"net", "q", "\"x ;y\""},
        {"net", "semi", "a;b ;c"},                      // a ";" after no space: no comment at all
        {"net", "empty", "<none>"}, {"dup", "k", "2"},  // the last section of a repeated name wins
        {"net", "missing", "<20>"}, {"nosuch", "k", "<10>"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(img.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
    char parsedKey[64], value[64], comment[64];
    uint32_t hasValue = 9;
    EXPECT_EQ(IniParseKeyLine("key = a ;note\n", parsedKey, 64, value, 64, &hasValue, comment, 64),
              0u);
    EXPECT_STREQ(parsedKey, "key");
    EXPECT_STREQ(value, "a");
    EXPECT_STREQ(comment, "note");
    EXPECT_EQ(hasValue, 1u);
    EXPECT_EQ(IniParseKeyLine("key = a ;note\n", parsedKey, 3, value, 64, &hasValue, comment, 64),
              90u);
    EXPECT_EQ(Sections(img), std::vector<std::string>({"Net", "dup", "DUP"}));
    EXPECT_EQ(Keys(img, "NET"),
              std::vector<std::string>({"Port", "key", "q", "semi", "empty", "port"}));
}

TEST_F(Ini, ReaderContinuationsAndLimits)
{
    Image img;
    ASSERT_EQ(img.Load(Write("c.ini", "[s]\nk=one\\\ntwo\nw=a\\\r\nb\nx=\\\\\ny=1\\2\n")), 0u);
    EXPECT_EQ(img.Get("s", "k"), "onetwo");
    EXPECT_EQ(img.Get("s", "w"), "ab");
    EXPECT_EQ(img.Get("s", "x"), "\\\\");  // a pair of backslashes stands for itself
    EXPECT_EQ(img.Get("s", "y"), "1\\2");
    EXPECT_EQ(img.get()->ulLineNum, 5u);
    EXPECT_EQ(img.get()->ulIniFileNum, 7u);

    // Line ends are kept as read; a last line without one gets a CR.
    Image ends;
    ASSERT_EQ(ends.Load(Write("e.ini", "[a]\r\nb=1\n\rc=2\rd=3")), 0u);
    EXPECT_EQ(ends.Lines(), std::vector<std::string>({"[a]\r\n", "b=1\n\r", "c=2\r", "d=3\r"}));

    // 511 characters with the line end load; one more stops loading and empties the image.
    Image fits;
    EXPECT_EQ(fits.Load(Write("ok.ini", "[s]\nk=" + std::string(508, 'v') + "\n")), 0u);
    EXPECT_EQ(fits.Get("s", "k"), std::string(508, 'v'));
    Image tooLong;
    EXPECT_EQ(tooLong.Load(Write("long.ini", "[s]\nk=" + std::string(509, 'v') + "\n")), 140u);
    EXPECT_EQ(tooLong.get()->pStrLine, nullptr);
    EXPECT_EQ(tooLong.get()->ulLineNum, 0u);

    Image empty;
    EXPECT_EQ(empty.Load(Write("empty.ini", "")), 0u);
    EXPECT_EQ(empty.get()->ulLineNum, 0u);
    EXPECT_EQ(empty.Get("s", "k"), "<130>");
    Image none;
    EXPECT_EQ(none.Load(dir_ / "absent.ini"), 30u);

    // More lines than the first array holds.
    std::string many = "[s]\n";
    for (int i = 0; i < 500; i++) {
        many += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    Image big;
    ASSERT_EQ(big.Load(Write("many.ini", many)), 0u);
    EXPECT_EQ(big.get()->ulLineNum, 501u);
    EXPECT_EQ(big.Get("s", "k499"), "499");
}

TEST_F(Ini, WriterFoldsLongLinesSoTheyReadBack)
{
    // 100 ASCII bytes: 78, backslash, LF, then the other 22.
    std::string line100 = "k=" + std::string(97, 'x') + "\n";
    std::string path = Write("fold.ini", "[s]\n" + line100);
    {
        Image img;
        ASSERT_EQ(img.Load(path), 0u);
        img.get()->ulLabel = 1;
        ASSERT_EQ(img.Save(path), 0u);
    }
    EXPECT_EQ(ReadFile(path), "[s]\n" + line100.substr(0, 78) + "\\\n" + line100.substr(78));

    // Values that put a double-byte character, a backslash or the line end on a fold.
    struct Case {
        const char *what;
        std::string value;
    } cases[] = {
        {"double-byte across the fold",
         std::string(75, 'a') + "\xb0\xa1\xb0\xa1" + std::string(100, 'b')},
        {"backslash at the fold", std::string(75, 'a') + "\\" + std::string(100, 'b')},
        {"line end alone after the fold", std::string(76, 'a')},
        {"several folds", std::string(300, 'c')},
    };
    for (const Case &c : cases) {
        std::string p = Write("v.ini", "[s]\r\nk=" + c.value + "\r\nnext=1\r\n");
        Image img;
        ASSERT_EQ(img.Load(p), 0u) << c.what;
        img.get()->ulLabel = 1;
        ASSERT_EQ(img.Save(p), 0u) << c.what;
        for (const std::string &l : FileLines(ReadFile(p))) {
            EXPECT_LE(l.size(), 81u) << c.what;
        }
        Image back;
        ASSERT_EQ(back.Load(p), 0u) << c.what;
        EXPECT_EQ(back.Get("s", "k"), c.value) << c.what;
        EXPECT_EQ(back.Get("s", "next"), "1") << c.what;
    }
}

TEST_F(Ini, SaveWritesOnlyChangesAndKeepsTheTempBesideTheFile)
{
    // Unchanged: nothing written, the image released.
    std::string path = Write("same.ini", "[s]\nk=1\n");
    Image img;
    ASSERT_EQ(img.Load(path), 0u);
    EXPECT_EQ(img.Save(dir_ / "other.ini"), 0u);
    EXPECT_EQ(img.get()->pStrLine, nullptr);
    EXPECT_EQ(access((dir_ / "other.ini").c_str(), F_OK), -1);

    // A dot in a folder name must not take the temporary file out of the folder: the file
    // "conf.d/settings" has no extension and its temporary is "conf.d/settings<ms>.ibk".
    ASSERT_EQ(mkdir((dir_ / "conf.d").c_str(), 0755), 0);
    std::string nested = Write("conf.d/settings", "[s]\nk=1\n");
    g_failRename = true;
    Image edit;
    ASSERT_EQ(edit.Load(nested), 0u);
    ASSERT_EQ(edit.Set("s", "k", "2"), 0u);
    // The rename is the last step: when it fails the old file is still there, whole.
    EXPECT_EQ(edit.Save(nested), 50u);
    g_failRename = false;
    EXPECT_EQ(ReadFile(nested), "[s]\nk=1\n");
    std::string listing = commlib_test::Run("ls '" + (dir_ / "conf.d") + "'");
    std::vector<std::string> names = commlib_test::SplitLines(listing);
    ASSERT_EQ(names.size(), 2u) << listing;
    EXPECT_EQ(names[0], "settings");
    EXPECT_EQ(names[1].rfind("settings", 0), 0u);
    EXPECT_EQ(names[1].substr(names[1].size() - 4), ".ibk");
    EXPECT_EQ(ReadFile(dir_ / "conf.d/" + names[1]), "[s]\nk=2\n");
    EXPECT_EQ(commlib_test::Run("ls '" + dir_.Path() + "'"), "conf.d\nsame.ini\n");

    // An image that changed is written under an extension-less temporary name too.
    Image ext;
    ASSERT_EQ(ext.Load(path), 0u);
    ASSERT_EQ(ext.Set("s", "k", "3"), 0u);
    EXPECT_EQ(ext.Save(""), 130u);
    EXPECT_EQ(ext.get()->pStrLine, nullptr);
}

TEST_F(Ini, SetRefusesTextsThatWouldBreakTheFile)
{
    std::string path = Write("r.ini", "[s]\nk=1\n");
    Image img;
    ASSERT_EQ(img.Load(path), 0u);
    struct Case {
        const char *section, *key, *value;
        uint32_t result;
    } cases[] = {
        {"s", "k", "1\n[evil]\nx=1", 150},  // a line end would start lines of its own
        {"s", "k\r", "1", 120},
        {"new\n", "k", "1", 110},
        {"s", "k", "C:\\dir\\", 150},  // a trailing backslash would join the next line
        {"s", "k", "C:\\dir\\\\", 0},  // an even run stands for itself
        {"s", nullptr, "1", 170},
        {nullptr, "k", "1", 170},
        // What the reader would cut or take for a comment: refused, never stored.
        {"s", "k", "hello ;world", 150},
        {"s", "k", "a ;", 150},
        {"s", "k", " a ", 150},
        {"s", "k", "a\t", 150},
        {"s", "k", "a;b", 0},              // no space before the ";": no comment
        {"s", "k", "x #y", 0},             // "#" starts only a comment line
        {"s", "k", "say \"a ;b\" ok", 0},  // " ;" inside a quoted text
        {"s", "k", "", 0},                 // reads back as no value, like null
        {"s", " k2", "1", 120},
        {"s", "a=b", "1", 120},
        {"s", "#k", "1", 120},
        {"s", "[k", "1", 120},
        {"s", "", "1", 120},
        {"a]b", "k", "1", 110},
        {" t", "k", "1", 110},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(img.Set(c.section, c.key, c.value), c.result)
            << (c.value != nullptr ? c.value : "");
    }
    // The longest line the reader takes back: key + value + comment up to 507 with a comment.
    std::string with = "[s]\nk=1 ;" + std::string(100, 'c') + "\n";
    Image lim;
    ASSERT_EQ(lim.Load(Write("lim.ini", with)), 0u);
    EXPECT_EQ(lim.Set("s", "k", std::string(406, 'v').c_str()), 0u);
    EXPECT_EQ(lim.Set("s", "k", std::string(407, 'v').c_str()), 170u);
    EXPECT_EQ(lim.Set("s", "k2", std::string(506, 'v').c_str()), 0u);
    EXPECT_EQ(lim.Set("s", "k2", std::string(507, 'v').c_str()), 170u);
    std::string out = dir_ / "lim.ini";
    ASSERT_EQ(lim.Save(out), 0u);
    Image back;
    ASSERT_EQ(back.Load(out), 0u);
    EXPECT_EQ(back.Get("s", "k"), std::string(406, 'v'));
    EXPECT_EQ(back.Get("s", "k2"), std::string(506, 'v'));
    // The comment of a line is kept when its value is replaced: a value that would turn it
    // off or swallow it is refused, and so is a new comment that would not read back.
    Image noted;
    ASSERT_EQ(noted.Load(Write("noted.ini", "[s]\nk=1 ;note\n")), 0u);
    EXPECT_EQ(noted.Set("s", "k", "a;b"), 150u);
    EXPECT_EQ(noted.Set("s", "k", "a ;b \"c"), 0u);  // the quote hides " ;b" from the reader
    struct KeyCase {
        const char *value, *comment;
        uint32_t result;
    } keyCases[] = {
        {"v", "say \"hi\"", 190}, {"v", " padded", 190}, {"v", "fine", 0},
        {"a;b", "c", 150},        {nullptr, "c", 0},     {"v", "", 0},
    };
    for (const KeyCase &c : keyCases) {
        EXPECT_EQ(IniSaveKeyToIniStruct(noted.get(), 1, "k", c.value, c.comment), c.result)
            << c.value << " ;" << c.comment;
    }
    EXPECT_EQ(IniSaveSectionToIniStruct(noted.get(), 0, "s", " x"), 190u);
    EXPECT_EQ(IniSaveSectionToIniStruct(noted.get(), 0, "s", "x"), 0u);
    EXPECT_EQ(noted.Lines(), std::vector<std::string>({"[s] ;x\n", "k=v ;\n"}));
    // No lines at all: nothing to add to.
    Image empty;
    ASSERT_EQ(empty.Load(Write("empty.ini", "")), 0u);
    EXPECT_EQ(empty.Set("s", "k", "1"), 130u);
}

// Random values through set, save and load: every value the writer accepts comes back
// identical; every value it refuses would indeed have come back otherwise (the line loaded
// from a file says so), and only for that reason. Long values are folded by the writer.
TEST_F(Ini, AcceptedValuesReadBackIdentical)
{
    std::mt19937 rng(20240611);
    const std::string alphabet = std::string("abcXYZ019 ;#\"\\=[]\t,") + "\xb0\xa1";
    auto value = [&](size_t n) {
        std::string v;
        for (size_t i = 0; i < n; i++) {
            v += alphabet[rng() % alphabet.size()];
        }
        return v;
    };
    // Half the keys exist already with a comment, which a replacement keeps.
    std::string text = "[s]\n";
    const int kKeys = 400;
    for (int i = 0; i < kKeys; i += 2) {
        text += "k" + std::to_string(i) + "=old ;note " + std::to_string(i) + "\n";
    }
    std::string path = Write("random.ini", text);
    Image img;
    ASSERT_EQ(img.Load(path), 0u);
    std::map<std::string, std::string> accepted;
    int refused = 0;
    for (int i = 0; i < kKeys; i++) {
        // Mostly short texts, dense in the characters that matter; a quarter folded.
        size_t n = rng() % 4 == 0 ? 80 + rng() % 300 : rng() % 12;
        std::string v = value(n);
        std::string key = "k" + std::to_string(i);
        uint32_t r = img.Set("s", key.c_str(), v.c_str());
        if (r == 0) {
            accepted[key] = v;
            continue;
        }
        ASSERT_EQ(r, 150u) << '"' << v << '"';
        refused++;
        // The line as it would have been written, loaded back: not the value that went in.
        std::string line = key + "=" + v + (i % 2 == 0 ? " ;note " + std::to_string(i) : "") + "\n";
        Image probe;
        ASSERT_EQ(probe.Load(Write("probe.ini", "[s]\n" + line + "next=1\n")), 0u);
        EXPECT_NE(probe.Get("s", key.c_str()), v.empty() ? "<none>" : v) << '"' << v << '"';
    }
    EXPECT_GT(accepted.size(), static_cast<size_t>(kKeys / 2));
    EXPECT_GT(refused, 10);
    ASSERT_EQ(img.Save(path), 0u);
    Image back;
    ASSERT_EQ(back.Load(path), 0u);
    for (const auto &[key, v] : accepted) {
        EXPECT_EQ(back.Get("s", key.c_str()), v.empty() ? "<none>" : v) << key;
    }
    // A replaced line kept its comment.
    for (const std::string &l : back.Lines()) {
        char key[512], val[512], comment[512];
        uint32_t has = 0;
        if (IniParseKeyLine(l.c_str(), key, sizeof(key), val, sizeof(val), &has, comment,
                            sizeof(comment)) != 0 ||
            accepted.count(key) == 0) {
            continue;
        }
        int i = std::stoi(key + 1);
        EXPECT_EQ(comment, i % 2 == 0 ? "note " + std::to_string(i) : "") << key;
    }
}

// Allocation sizes are formed in 64 bits and must fit the OS adapter's u32 size: a larger
// count is refused, never cut to a smaller block.
TEST(IniSizes, CountsBeyondTheAllocatorAreRefused)
{
    struct Case {
        uint64_t bytes;
        bool fits;
    } cases[] = {{0, false},
                 {1, true},
                 {UINT32_MAX, true},
                 {uint64_t{UINT32_MAX} + 1, false},
                 {uint64_t{1} << 40, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(commlib::ini::FitsAllocator(c.bytes), c.fits) << c.bytes;
    }
}

TEST_F(Ini, DeletionsAndLists)
{
    std::string path = Write("d.ini", "[a]\nx=1\n;c\n[b]\nx=2\ny=3\n[A]\nx=4\n");
    Image img;
    ASSERT_EQ(img.Load(path), 0u);
    EXPECT_EQ(OSAK_IniDelKey(&img, "a", "x"), 0u);  // in every section named a
    EXPECT_EQ(OSAK_IniDelKey(&img, "a", "x"), 20u);
    EXPECT_EQ(OSAK_IniDelKey(&img, "zz", "x"), 10u);
    EXPECT_EQ(img.get()->ulIniFileNum, 6u);
    EXPECT_EQ(Keys(img, "a"), std::vector<std::string>({"<20>"}));
    EXPECT_EQ(OSAK_IniDelSection(&img, "B"), 0u);
    EXPECT_EQ(OSAK_IniDelSection(&img, "B"), 10u);
    EXPECT_EQ(img.Lines(),
              std::vector<std::string>({"[a]\n", "<deleted>", ";c\n", "<deleted>", "<deleted>",
                                        "<deleted>", "[A]\n", "<deleted>"}));
    // An insertion after a line reuses a deleted entry that follows it.
    EXPECT_EQ(IniInsertKeyInIniStruct(&img, 0, "z", "9"), 0u);
    EXPECT_EQ(img.Lines()[1], "z=9\n");
    EXPECT_EQ(img.get()->ulLineNum, 8u);
    EXPECT_EQ(Sections(img), std::vector<std::string>({"a", "A"}));
    // A new key goes after the last line of the last section of that name.
    EXPECT_EQ(img.Set("a", "w", "8"), 0u);
    EXPECT_EQ(img.Lines().back(), "w=8\n");
    EXPECT_EQ(Keys(img, "a"), std::vector<std::string>({"w"}));

    // A line that is no line of a section body stops a deletion before anything changes.
    Image bad;
    ASSERT_EQ(bad.Load(Write("bad.ini", "[a]\nx=1\nnonsense\n")), 0u);
    EXPECT_EQ(OSAK_IniDelSection(&bad, "a"), 160u);
    EXPECT_EQ(bad.get()->ulLabel, 0u);
    EXPECT_EQ(bad.Get("a", "x"), "<160>");
}

TEST_F(Ini, CheckFile)
{
    struct Case {
        const char *text;
        uint32_t result;
        uint32_t line;
    } cases[] = {
        {"[a]\nk=v\n; c\n\nk2 = \"q, ;\", two ;note\n", 0, 5},
        {"k=v\n[a]\n", 60, 1},
        {"[a]\n[ ]\n", 110, 2},
        {"[a]\n [b]\n", 110, 2},
        {"[a];c\n", 110, 1},
        {"[a] x\n", 110, 1},
        {"[a]\nk v=1\n", 120, 2},
        {"[a]\n=1\n", 120, 2},
        {"[a]\nk=v;c\n", 190, 2},
        {"[a]\nk=;c\n", 190, 2},
        {"[a]\nk=a,b\n", 180, 2},
        {"[a]\nk=a, \n", 180, 2},
        {"[a]\nk=, a\n", 180, 2},
        {"[a]\nk=\"open\n", 180, 2},
        {"[a]\nk=a, b, \"c\" ;ok\n", 0, 2},
        {"[a]\nnothing here\n", 160, 2},
    };
    for (const Case &c : cases) {
        Image img;
        ASSERT_EQ(img.Load(Write("chk.ini", c.text)), 0u) << c.text;
        uint32_t line = 0;
        EXPECT_EQ(OSAK_IniCheckFile(&img, &line), c.result) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST_F(Ini, NullArguments)
{
    Image img;
    char *v = nullptr;
    uint32_t n = 0;
    char **list = nullptr;
    EXPECT_EQ(OSAK_IniGetFileContent(nullptr, &img), 170u);
    EXPECT_EQ(OSAK_IniGetFileContent("x", nullptr), 170u);
    EXPECT_EQ(OSAK_IniGetKeyValue(&img, "s", "k", &v), 170u);  // no line array
    EXPECT_EQ(OSAK_IniGetKeyValue(nullptr, "s", "k", &v), 170u);
    EXPECT_EQ(OSAK_IniSetKeyValue(&img, "s", "k", "v"), 170u);
    EXPECT_EQ(OSAK_IniGetSectionList(&img, &n, &list), 170u);
    EXPECT_EQ(OSAK_IniCheckFile(&img, nullptr), 170u);
    EXPECT_EQ(OSAK_IniSaveFileContent("x", nullptr), 170u);
    EXPECT_EQ(OSAK_IniFreeList(nullptr), 170u);
    EXPECT_EQ(INI_StrLen(nullptr), 0u);
    EXPECT_EQ(IniGetLineType(""), static_cast<uint32_t>(INI_ERROR_LINE));
    EXPECT_EQ(IniGetLineType("  ;x\n"), static_cast<uint32_t>(INI_COMENT_LINE));
    EXPECT_EQ(IniGetLineType("abc\n"), static_cast<uint32_t>(INI_INVALID_LINE));
}

// Only a regular file is read, and the open never waits: a pipe nobody writes (which a plain
// open would wait on for good), a device without end and a folder answer 40 at once and leave
// the image empty; a file that is not there answers 30.
TEST_F(Ini, OnlyARegularFileIsRead)
{
    for (nuvtest::FileKind kind : nuvtest::kFileKinds) {
        SCOPED_TRACE(nuvtest::FileKindName(kind));
        const std::string path = dir_ / ("kind" + std::to_string(static_cast<int>(kind)) + ".ini");
        std::unique_ptr<nuvtest::BlockingFifo> fifo;
        if (kind == nuvtest::FileKind::kPipe) {
            fifo = std::make_unique<nuvtest::BlockingFifo>(path);
        } else {
            ASSERT_TRUE(nuvtest::MakeFileKind(path, kind));
        }
        auto img = std::make_shared<Image>();
        auto load = std::make_unique<nuvtest::CallOnThread>(
            [img, path] { return static_cast<int>(img->Load(path)); });
        if (!load->Wait(nuvtest::kBoundMs)) {
            ADD_FAILURE() << "the load waits on the file";
            fifo.reset();  // frees it
            continue;
        }
        EXPECT_EQ(load->Result(), OSAK_ERR_INI_READ_FILE);
        EXPECT_EQ(img->get()->pStrLine, nullptr);
        EXPECT_EQ(img->get()->ulLineNum, 0u);
    }
    Image none;
    EXPECT_EQ(none.Load(dir_ / "absent.ini"), 30u);
}

// A long file loads whole: every line in order, the physical lines counted, the last section's
// keys found (400,000 lines; a tenth under the emulator).
TEST_F(Ini, AFileOfManyLinesLoadsWhole)
{
    const int lines = nuvtest::Emulated() ? 40000 : 400000;
    constexpr int kKeysPerSection = 999;
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 16);
    for (int i = 0; i < lines; i++) {
        if (i % (kKeysPerSection + 1) == 0) {
            text += "[s" + std::to_string(i / (kKeysPerSection + 1)) + "]\n";
        } else {
            text += "k" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
        }
    }
    Image img;
    ASSERT_EQ(img.Load(Write("long.ini", text)), 0u);
    EXPECT_EQ(img.get()->ulLineNum, static_cast<uint32_t>(lines));
    EXPECT_EQ(img.get()->ulIniFileNum, static_cast<uint32_t>(lines));
    EXPECT_GE(img.get()->ulTotalLine, img.get()->ulLineNum);
    EXPECT_STREQ(img.get()->pStrLine[0], "[s0]\n");
    EXPECT_EQ(img.Get("s0", "k1"), "7");
    const int last = lines - 1;
    const std::string section = "s" + std::to_string(last / (kKeysPerSection + 1));
    const std::string key = "k" + std::to_string(last);
    EXPECT_EQ(img.Get(section.c_str(), key.c_str()), std::to_string(last * 7));
    EXPECT_EQ(img.get()->pStrLine[last], key + "=" + std::to_string(last * 7) + "\n");
}

// The line array grows by a share of its size, not by a fixed step: every growth copies the
// whole array, so reaching the 400,000 entries of a long file takes a few dozen growths, not
// eight thousand (which made such a file take minutes). The entries stay as they were.
TEST(IniSizes, TheLineArrayReachesALongFilesSizeInFewGrowths)
{
    OsakIniFileStruct ini;
    memset(&ini, 0, sizeof(ini));
    static char marker[] = "[first]\n";
    ASSERT_EQ(IniRemallocIniLine(&ini), 0u);
    ini.pStrLine[0] = marker;
    ini.ulLineNum = 1;
    int growths = 1;
    while (ini.ulTotalLine < 400000 && growths < 64) {
        ASSERT_EQ(IniRemallocIniLine(&ini), 0u);
        ++growths;
    }
    EXPECT_GE(ini.ulTotalLine, 400000u);
    EXPECT_LE(growths, 40);
    EXPECT_EQ(ini.pStrLine[0], marker);
    EXPECT_EQ(ini.pStrLine[1], nullptr);
    ini.pStrLine[0] = nullptr;
    OSAK_MemFreeD(ini.pStrLine, __LINE__, __FILE__);
}

}  // namespace
