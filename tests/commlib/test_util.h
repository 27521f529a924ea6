#ifndef COMMLIB_TEST_UTIL_H_
#define COMMLIB_TEST_UTIL_H_

// Helpers of the common library tests: a private temporary folder, whole-file reads and
// writes, and running an outside program (Python, coreutils) as an oracle.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace commlib_test {

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Runs a shell command and returns its standard output; fails the test on a non-zero exit.
inline std::string Run(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        ADD_FAILURE() << "cannot run: " << cmd;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
        out.append(buf, n);
    }
    int rc = pclose(p);
    EXPECT_EQ(rc, 0) << "command failed: " << cmd;
    return out;
}

inline std::string Python()
{
    return NUV_PYTHON3;
}

inline std::string Script(const char *name)
{
    return std::string(NUV_SOURCE_DIR) + "/tests/commlib/" + name;
}

inline std::vector<std::string> SplitLines(const std::string &s)
{
    std::vector<std::string> lines;
    std::stringstream ss(s);
    std::string line;
    while (std::getline(ss, line)) {
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::string> SplitTabs(const std::string &s)
{
    std::vector<std::string> f;
    size_t b = 0;
    for (;;) {
        size_t e = s.find('\t', b);
        f.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) {
            return f;
        }
        b = e + 1;
    }
}

inline std::string Hex(const uint8_t *p, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

inline std::string RandomBytes(std::mt19937 &rng, size_t n)
{
    std::string s(n, '\0');
    for (auto &c : s) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return s;
}

// A fresh folder under the build tree, removed with its files at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = std::string(NUV_BINARY_DIR) + "/commlib_test_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char *p = mkdtemp(buf.data());
        EXPECT_NE(p, nullptr);
        path_ = p != nullptr ? p : "";
    }
    ~TempDir()
    {
        if (!path_.empty()) {
            std::string cmd = "rm -rf '" + path_ + "'";
            (void)system(cmd.c_str());
        }
    }
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace commlib_test

#endif
