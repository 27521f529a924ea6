// The layout of the records on both targets: the listing program's output for the native
// build and for armhf under qemu, the checked-in listings, and the listings computed from
// the records' field lists by record_layout.py.

#include <gtest/gtest.h>

#include <string>

#include "nuv_test_files.h"

namespace {

const std::string kLayoutDir = RECORD_LAYOUT_DIR;
const std::string kScript = kLayoutDir + "/record_layout.py";
const std::string kListing32 = kLayoutDir + "/armhf.txt";
const std::string kListing64 = kLayoutDir + "/lp64.txt";

std::string RunOk(const std::string &command)
{
    int status = 0;
    std::string out = nuvtest::RunCommand(command, &status);
    EXPECT_EQ(status, 0) << command;
    return out;
}

bool Runnable(const std::string &command)
{
    int status = 0;
    nuvtest::RunCommand(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

TEST(RecordLayout, NativeListingEqualsTheCheckedInOne)
{
    const std::string &checkedIn = sizeof(void *) == 8 ? kListing64 : kListing32;
    EXPECT_EQ(RunOk(RECORD_LAYOUT_BIN), nuvtest::ReadFile(checkedIn));
}

TEST(RecordLayout, ArmhfListingUnderEmulationEqualsTheCheckedInOne)
{
    const std::string program = RECORD_LAYOUT_ARMHF_BIN;
    if (!Runnable("test -x " + program) || !Runnable("command -v qemu-arm")) {
        GTEST_SKIP() << "no armhf build of the listing or no qemu-arm (scripts/deps/records.test)";
    }
    EXPECT_EQ(RunOk("qemu-arm " + program), nuvtest::ReadFile(kListing32));
}

// The field lists of the records, laid out with natural alignment by a separate reading,
// give the same listings.
TEST(RecordLayout, ListingsEqualTheOnesComputedFromTheFieldLists)
{
    EXPECT_EQ(RunOk(std::string(NUV_PYTHON3) + " " + kScript + " ilp32"),
              nuvtest::ReadFile(kListing32));
    EXPECT_EQ(RunOk(std::string(NUV_PYTHON3) + " " + kScript + " lp64"),
              nuvtest::ReadFile(kListing64));
}

TEST(RecordLayout, SixtyFourBitDiffersOnlyInRecordsWithPointerSizedFields)
{
    int status = 0;
    std::string out = nuvtest::RunCommand(std::string(NUV_PYTHON3) + " " + kScript + " compare " +
                                              kListing32 + " " + kListing64 + " 2>&1",
                                          &status);
    EXPECT_EQ(status, 0) << out;
}

}  // namespace
