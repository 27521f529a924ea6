// The layout of the records on every target: the listing program's output for the build's
// target (armhf and arm64 under the emulator), the checked-in listings, and the listings
// computed from the records' field lists by record_layout.py.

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

// The build's own listing: the 64-bit one on x86_64 and arm64, the armhf one on armhf.
TEST(RecordLayout, ListingOfThisBuildEqualsTheCheckedInOne)
{
    const std::string &checkedIn = sizeof(void *) == 8 ? kListing64 : kListing32;
    EXPECT_EQ(RunOk(nuvtest::OwnProgramCommand(RECORD_LAYOUT_BIN)), nuvtest::ReadFile(checkedIn));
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
