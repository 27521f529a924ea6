// The statistics thread's records against inspect_records.py, which lays them out from their
// tables: a patterned engine record and reports over two cycles (counters that wrap past 32
// bits, no time passed, the receive-rate word for no and for few bytes, a MOS above 5, a loss
// count that went back).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "mma_inspect.h"
#include "nuv_test_files.h"

namespace {

std::string Hex(const void *p, size_t n)
{
    static const char *kDigits = "0123456789abcdef";
    std::string out;
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i) {
        out += kDigits[b[i] >> 4];
        out += kDigits[b[i] & 0xF];
    }
    return out;
}

// The value of "key" in the script's one-line JSON answer.
std::string Field(const std::string &json, const std::string &key)
{
    size_t at = json.find("\"" + key + "\": \"");
    if (at == std::string::npos) {
        return "";
    }
    at += key.size() + 5;
    return json.substr(at, json.find('"', at) - at);
}

struct Cycle {
    const char *what;
    uint32_t bytesSentNow, bytesRecvNow;  // stat 16, stat 24
    uint32_t packetsRecvNow, lostNow;     // stat 20, stat 28
    MmaMosPrev mosPrev;
    MmaDotPrev dotPrev;
    uint64_t elapsedMs;
    float mos;
    uint32_t last36;
};

TEST(InspectRecordsTest, BuildersLayRecordsOutAsTheirTables)
{
    const Cycle cycles[] = {
        {"first cycle: counters from 0",
         0x00012345,
         0x00023456,
         900,
         40,
         {0, 0, 0},
         {0, 0, 0, 0, 0},
         1500,
         3.5f,
         0},
        {"counters past the 32-bit wrap, no time passed, few bytes received",
         0x00000100,
         0x00000064,
         5,
         3,
         {0xFFFFFF00u, 0xFFFFFF00u, 7},
         {0xFFFFFFF0u, 0xFFFFFF00u, 0xFFFFFFFEu, 0xFFFFFF00u, 0xFFFFFFFFu},
         0,
         5.5f,
         0xFFFFFFFFu},
        // The engine expected the packets of a source that went quiet, and took them back when it
        // was heard again without a gap: no loss in the interval, not 4 billion.
        {"the loss went back",
         0x00003000,
         0x00002000,
         300,
         40,
         {0x1000, 0x1000, 0},
         {0, 0, 250, 0x1000, 90},
         5000,
         4.25f,
         0},
        {"nothing received since the last cycle",
         0x00002000,
         0x00001000,
         0,
         0,
         {0x1000, 0x1000, 0},
         {0, 0, 0, 0, 0},
         999,
         1.25f,
         3},
    };
    for (const Cycle &c : cycles) {
        SCOPED_TRACE(c.what);
        _ZEV_CHANNEL_STATISTICS_STRU st;
        uint8_t *raw = reinterpret_cast<uint8_t *>(&st);
        for (size_t i = 0; i < sizeof(st); ++i) {
            raw[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        st.uiBytesSent = c.bytesSentNow;
        st.uiBytesReceived = c.bytesRecvNow;
        st.uiPacketsReceived = c.packetsRecvNow;
        st.uiPacketsLost = c.lostNow;
        _ZEV_RTCP_REPORT_STRU r1, r3;
        for (size_t i = 0; i < sizeof(r1); ++i) {
            reinterpret_cast<uint8_t *>(&r1)[i] = static_cast<uint8_t>(0x91 + i * 5);
            reinterpret_cast<uint8_t *>(&r3)[i] = static_cast<uint8_t>(0x13 + i * 11);
        }
        const tagMMAQOSINFO qos = {1, 23, 2.75f, 11, 12, 13, 14};
        const float mic = 0.75f;
        const uint32_t interval = 5;

        tagMMANETINFO info;
        memset(&info, 0, sizeof(info));
        MmaMosPrev mosPrev = c.mosPrev;
        MMANetInfoCodec(&info, "G722", "PCMA", 8, 64000);
        MMANetInfoStats(&info, st, &mosPrev, interval);
        MMANetInfoReports(&info, r1, r3);
        EXPECT_EQ(mosPrev.uiBytesSent, st.uiBytesSent);
        EXPECT_EQ(mosPrev.uiBytesRecv, st.uiBytesReceived);
        EXPECT_EQ(mosPrev.uiStat36, st.uiPacketsDiscarded);
        tagMMAQOSREPORT sample;
        MMABuildQosReport(&sample, st, c.mos, r3, c.last36, qos);
        tagMMADOTDATAREPORT dot;
        MmaDotPrev dotPrev = c.dotPrev;
        MMABuildDotData(&dot, st, c.mos, mic, &dotPrev, c.elapsedMs);
        EXPECT_EQ(dotPrev.uiPacketsLost, st.uiPacketsLost);
        tagMMASTATISTIC snap;
        memset(&snap, 0, sizeof(snap));
        MMAStatisticFromEngine(&snap, st);

        char input[4096];
        snprintf(
            input, sizeof(input),
            "{\"stats\": \"%s\", \"r1\": \"%s\", \"r3\": \"%s\", \"mos\": %.9g, \"mic\": %.9g,"
            " \"interval\": %u, \"prev_mos\": [%u, %u, %u], \"prev_dot\": [%u, %u, %u, %u, %u],"
            " \"elapsed\": %llu, \"qos\": [1, 23, 2.75, 11, 12, 13, 14], \"last36\": %u,"
            " \"send\": \"G722\", \"recv\": \"PCMA\", \"recv_pt\": 8, \"recv_bitrate\": 64000}",
            Hex(&st, sizeof(st)).c_str(), Hex(&r1, sizeof(r1)).c_str(),
            Hex(&r3, sizeof(r3)).c_str(), static_cast<double>(c.mos), static_cast<double>(mic),
            interval, c.mosPrev.uiBytesSent, c.mosPrev.uiBytesRecv, c.mosPrev.uiStat36,
            c.dotPrev.uiPacketsSent, c.dotPrev.uiBytesSent, c.dotPrev.uiPacketsRecv,
            c.dotPrev.uiBytesRecv, c.dotPrev.uiPacketsLost,
            static_cast<unsigned long long>(c.elapsedMs), c.last36);
        nuvtest::ScratchDir dir;
        nuvtest::WriteFile(dir / "case.json", input);
        int status = -1;
        std::string out = nuvtest::RunCommand(
            std::string("python3 ") + AUDIO_TEST_DIR + "/inspect_records.py < " + dir / "case.json",
            &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(Hex(&info, sizeof(info)), Field(out, "netinfo"));
        EXPECT_EQ(Hex(&sample, sizeof(sample)), Field(out, "qos"));
        EXPECT_EQ(Hex(&dot, sizeof(dot)), Field(out, "dot"));
        EXPECT_EQ(Hex(&snap.uiStat48, 4) + Hex(&snap.uiStat56, 8) + Hex(&snap.uiStat0, 8),
                  Field(out, "snapshot"));
    }
    // Word 9: nothing received gives 0, a few bytes give 1 (the cases above hold both).
    tagMMANETINFO info;
    memset(&info, 0, sizeof(info));
    _ZEV_CHANNEL_STATISTICS_STRU st;
    memset(&st, 0, sizeof(st));
    MmaMosPrev prev = {0, 0, 0};
    MMANetInfoStats(&info, st, &prev, 5);
    EXPECT_EQ(info.uiRecvRate, 0u);
    st.uiBytesReceived = 10;
    MMANetInfoStats(&info, st, &prev, 5);
    EXPECT_EQ(info.uiRecvRate, 1u);
    st.uiBytesReceived = 10 + 5000;
    MMANetInfoStats(&info, st, &prev, 5);
    EXPECT_EQ(info.uiRecvRate, 8u);
}

TEST(InspectRecordsTest, MosLevelThresholds)
{
    const struct {
        float mos;
        uint32_t level;
    } kLevels[] = {{4.4f, 5}, {2.81f, 5}, {2.8f, 4}, {2.41f, 4}, {2.4f, 3},
                   {2.0f, 2}, {1.61f, 2}, {1.6f, 1}, {0.0f, 1}};
    for (const auto &c : kLevels) {
        EXPECT_EQ(MMAMosLevel(c.mos), c.level) << c.mos;
    }
}

}  // namespace
