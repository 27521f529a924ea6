#ifndef COMMLIB_TEST_UTIL_H_
#define COMMLIB_TEST_UTIL_H_

// Helpers of the common library tests: a private temporary folder, whole-file reads and
// writes, and running an outside program (Python, coreutils) as an oracle.

#include <gtest/gtest.h>

#include "nuv_test_files.h"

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

using nuvtest::ReadFile;
using nuvtest::WriteFile;
using TempDir = nuvtest::ScratchDir;

// Runs a shell command and returns its standard output; fails the test on a non-zero exit.
inline std::string Run(const std::string &cmd)
{
    int status = -1;
    std::string out = nuvtest::RunCommand(cmd, &status);
    EXPECT_EQ(status, 0) << "command failed: " << cmd;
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

}  // namespace commlib_test

#endif
