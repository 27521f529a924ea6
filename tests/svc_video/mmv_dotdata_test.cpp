// Folding of dot-data reports, held against an outside reader of the record (dotdata_max.py)
// that takes the maxima at the byte offsets of the report's definition.

#include <random>

#include "nuv_test_files.h"
#include "sv_test.h"

namespace {

using svtest::VideoLogCapture;

std::string Bytes(const tagMMVDOTDATAREPORT &r)
{
    return std::string(reinterpret_cast<const char *>(&r), sizeof(r));
}

void Fill(tagMMVDOTDATAREPORT *r, std::mt19937 &rng)
{
    auto *p = reinterpret_cast<uint8_t *>(r);
    for (size_t i = 0; i < sizeof(*r); i++) {
        p[i] = static_cast<uint8_t>(rng());
    }
}

TEST(ReProcessDotdataTest, MaximaEqualAnOutsideReader)
{
    nuvtest::ScratchDir dir;
    std::mt19937 rng(20240611);
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        tagMMVDOTDATAREPORT kept;
        tagMMVDOTDATAREPORT fresh;
        Fill(&kept, rng);
        Fill(&fresh, rng);
        // Delays where a signed and an unsigned comparison disagree, both ways round.
        kept.astUpStream[0].iSendDelay = -1;
        fresh.astUpStream[0].iSendDelay = 5;
        kept.astUpStream[1].iSendDelay = 5;
        fresh.astUpStream[1].iSendDelay = -7;
        kept.astDownStream[3].usRecvLost = 0xFFFF;
        fresh.astDownStream[3].usRecvLost = 1;
        nuvtest::WriteFile(dir / "kept", Bytes(kept));
        nuvtest::WriteFile(dir / "fresh", Bytes(fresh));

        ReProcessDotdataStatistic(&kept, &fresh);

        int status = -1;
        nuvtest::RunCommand(std::string(NUV_PYTHON3) + " " SVC_VIDEO_TEST_DIR "/dotdata_max.py '" +
                                (dir / "kept") + "' '" + (dir / "fresh") + "' '" + (dir / "want") +
                                "'",
                            &status);
        ASSERT_EQ(status, 0);
        std::string want = nuvtest::ReadFile(dir / "want");
        ASSERT_EQ(want.size(), sizeof(kept));
        EXPECT_TRUE(want == Bytes(kept));
        EXPECT_EQ(kept.astUpStream[0].iSendDelay, 5);
        EXPECT_EQ(kept.astUpStream[1].iSendDelay, 5);
        EXPECT_EQ(kept.astDownStream[3].usRecvLost, 0xFFFF);
    }
}

TEST(ReProcessDotdataTest, NullRecordsWriteNothing)
{
    VideoLogCapture logs;
    tagMMVDOTDATAREPORT r{};
    ReProcessDotdataStatistic(nullptr, &r);
    ReProcessDotdataStatistic(&r, nullptr);
    EXPECT_EQ(logs.Count("pstLastStat is NULL"), 1u);
    EXPECT_EQ(logs.Count("pstSvcVideoChr is NULL"), 1u);
    tagMMVDOTDATAREPORT zero{};
    EXPECT_EQ(memcmp(&r, &zero, sizeof(r)), 0);
}

}  // namespace
