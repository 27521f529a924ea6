#ifndef DEBUG_DUMP_CHECK_H_
#define DEBUG_DUMP_CHECK_H_

// The debug dump against debug_dump.py's rendering of the values a test hands it: the whole
// text byte for byte, and for every buffer size the whole pieces that fit, terminated, with
// nothing written past the size.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MediaServiceImpl.h"
#include "nuv_test_files.h"

#ifndef DEBUG_DUMP_PY
#error "DEBUG_DUMP_PY names the dump renderer"
#endif

namespace dumpcheck {

struct Rendered {
    std::string text;
    std::vector<size_t> ends;  // where each piece ends in the text
};

inline Rendered Render(const std::string &json)
{
    nuvtest::ScratchDir dir;
    const std::string input = dir / "values.json";
    nuvtest::WriteFile(input, json);
    const std::string run = std::string(NUV_PYTHON3) + " " + DEBUG_DUMP_PY;
    Rendered r;
    int status = -1;
    r.text = nuvtest::RunCommand(run + " < " + input, &status);
    EXPECT_EQ(status, 0);
    std::istringstream lengths(nuvtest::RunCommand(run + " --pieces < " + input, &status));
    EXPECT_EQ(status, 0);
    size_t end = 0;
    for (size_t n; lengths >> n;) {
        r.ends.push_back(end += n);
    }
    EXPECT_EQ(end, r.text.size());
    return r;
}

// The dump of the command into a buffer of `size` bytes followed by a guard; its result and
// length, and the buffer's bytes.
struct Dump {
    int result;
    unsigned int length;
    std::string buffer;
};

inline Dump Run(const CMediaService &service, NUV_DEBUG_COMMAND cmd, int argc, char **argv,
                unsigned int size)
{
    constexpr size_t kGuard = 16;
    std::vector<char> buf(size + kGuard, '\xA5');
    Dump d;
    d.length = size;
    d.result = service.ExecDebugCommand(cmd, argc, argv, buf.data(), &d.length);
    for (size_t i = size; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], '\xA5') << "byte " << i << " past the size " << size;
    }
    d.buffer.assign(buf.data(), size);
    return d;
}

// The whole text, then every size from 1 to one past it: the longest run of whole pieces that
// leaves room for the terminator; an empty one is -1 with the length 0.
inline void ExpectDump(const CMediaService &service, NUV_DEBUG_COMMAND cmd, int argc, char **argv,
                       const Rendered &want)
{
    const Dump whole =
        Run(service, cmd, argc, argv, static_cast<unsigned int>(want.text.size() + 64));
    EXPECT_EQ(whole.result, 0);
    ASSERT_EQ(whole.buffer.substr(0, whole.length), want.text);
    for (unsigned int size = 1; size <= want.text.size() + 1; ++size) {
        size_t fit = 0;
        for (size_t end : want.ends) {
            if (end >= size) {
                break;
            }
            fit = end;
        }
        const Dump d = Run(service, cmd, argc, argv, size);
        ASSERT_EQ(d.length, fit) << "size " << size;
        ASSERT_EQ(d.result, fit == 0 ? -1 : 0) << "size " << size;
        if (fit != 0) {
            ASSERT_EQ(strnlen(d.buffer.data(), size), fit) << "size " << size;
            ASSERT_EQ(d.buffer.substr(0, fit), want.text.substr(0, fit)) << "size " << size;
        }
    }
}

}  // namespace dumpcheck

#endif
