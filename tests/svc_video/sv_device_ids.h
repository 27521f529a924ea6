#ifndef SV_DEVICE_IDS_H_
#define SV_DEVICE_IDS_H_
// The outside reading of the cameras' device ids: the complement of Python's zlib.crc32 of the
// camera id text, top bit cleared.

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "nuv_test_files.h"

namespace svtest {

// ~zlib.crc32(id) & 0x7FFFFFFF of each id, computed by one python3 run from the ids' bytes in
// hex.
inline std::vector<uint32_t> PythonDeviceIds(const std::vector<std::string> &ids)
{
    std::string args;
    char two[3];
    for (const std::string &id : ids) {
        args += " '";
        for (unsigned char c : id) {
            snprintf(two, sizeof(two), "%02x", c);
            args += two;
        }
        args += "'";
    }
    int status = -1;
    std::string out = nuvtest::RunCommand(
        std::string(NUV_PYTHON3) +
            " -c 'import sys,zlib\nfor h in sys.argv[1:]: print(~zlib.crc32(bytes.fromhex(h)) "
            "& 0x7FFFFFFF)'" +
            args,
        &status);
    EXPECT_EQ(status, 0);
    std::vector<uint32_t> values;
    std::istringstream lines(out);
    uint32_t v = 0;
    while (lines >> v) {
        values.push_back(v);
    }
    EXPECT_EQ(values.size(), ids.size());
    values.resize(ids.size());
    return values;
}

}  // namespace svtest

#endif
