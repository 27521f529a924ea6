// The built-in resolution tables, the active table, its export, the parameter store and the
// replacement of a table.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "strategy_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using strategytest::StrategyTest;

// The tables as the product documentation lists them: class | min nego | height | width |
// fps min-max | single P min-max | big-little P min-max | reference P min-max.
const char *const kPcTable = R"(
| 3 | 1856 | 720 | 1280 | 15-30 | 1080-2150 | 1400-2795 | 1510-3010 |
| 3 | 1472 | 630 | 1120 | 10-20 | 635-1300 | 825-1690 | 890-1820 |
| 3 | 1216 | 540 | 960 | 10-20 | 500-1100 | 650-1430 | 700-1540 |
| 3 | 1088 | 450 | 800 | 10-20 | 360-720 | 470-935 | 500-1010 |
| 2 | 960 | 360 | 640 | 10-30 | 220-660 | 285-855 | 310-930 |
| 2 | 704 | 270 | 480 | 10-20 | 150-330 | 195-390 | 210-460 |
| 1 | 448 | 180 | 320 | 10-15 | 100-150 | 130-195 | 140-210 |
| 0 | 64 | 90 | 160 | 10-15 | 64-70 | 64-90 | 64-97 |
)";
const char *const kMiddleTable = R"(
| 3 | 1856 | 720 | 1280 | 10-15 | 720-1080 | 940-1400 | 1005-1510 |
| 3 | 1472 | 630 | 1120 | 10-15 | 635-975 | 825-1268 | 890-1365 |
| 3 | 1216 | 540 | 960 | 10-15 | 500-825 | 650-1073 | 700-1155 |
| 3 | 1088 | 450 | 800 | 10-15 | 360-540 | 470-702 | 500-758 |
| 2 | 960 | 360 | 640 | 10-15 | 220-370 | 285-490 | 310-501 |
| 2 | 704 | 270 | 480 | 10-15 | 150-248 | 195-293 | 210-345 |
| 1 | 448 | 180 | 320 | 10-15 | 100-150 | 130-195 | 140-210 |
| 0 | 64 | 90 | 160 | 10-15 | 64-70 | 64-90 | 64-97 |
)";
const char *const kCpuLowTable = R"(
| 2 | 960 | 360 | 640 | 9-10 | 220-660 | 285-570 | 310-930 |
| 2 | 704 | 270 | 480 | 9-10 | 150-330 | 195-390 | 210-460 |
| 1 | 448 | 180 | 320 | 9-10 | 100-150 | 130-195 | 140-210 |
| 0 | 64 | 90 | 160 | 9-10 | 64-70 | 64-90 | 64-97 |
)";
const char *const kMobileSwTable = R"(
| 3 | 1216 | 540 | 960 | 10-15 | 500-825 | 650-1073 | 700-1155 |
| 3 | 1088 | 450 | 800 | 10-15 | 360-540 | 470-702 | 500-758 |
| 3 | 960 | 360 | 640 | 10-15 | 220-370 | 285-490 | 310-501 |
| 2 | 704 | 270 | 480 | 10-15 | 150-248 | 195-295 | 210-345 |
| 2 | 448 | 180 | 320 | 10-15 | 100-150 | 130-195 | 140-210 |
| 0 | 64 | 90 | 160 | 10-15 | 64-70 | 64-90 | 64-97 |
)";

std::vector<tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL> ParseRows(const char *text)
{
    std::vector<tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned v[12];
        if (std::sscanf(line.c_str(), "| %u | %u | %u | %u | %u-%u | %u-%u | %u-%u | %u-%u |",
                        &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                        &v[10], &v[11]) != 12) {
            continue;
        }
        tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL r = {};
        r.enResolutionType = v[0];
        r.usMinNegoBandwidth = static_cast<uint16_t>(v[1]);
        r.usHeight = static_cast<uint16_t>(v[2]);
        r.usWidth = static_cast<uint16_t>(v[3]);
        r.usMinFrameRate = static_cast<uint16_t>(v[4]);
        r.usMaxFrameRate = static_cast<uint16_t>(v[5]);
        r.usSinglePMinBitRate = static_cast<uint16_t>(v[6]);
        r.usSinglePMaxBitRate = static_cast<uint16_t>(v[7]);
        r.usBigLittlePMinBitRate = static_cast<uint16_t>(v[8]);
        r.usBigLittlePMaxBitRate = static_cast<uint16_t>(v[9]);
        r.usRefPMinBitRate = static_cast<uint16_t>(v[10]);
        r.usRefPMaxBitRate = static_cast<uint16_t>(v[11]);
        rows.push_back(r);
    }
    return rows;
}

TEST(StrategyTables, EveryCellOfTheFiveBuiltInTables)
{
    struct {
        uint32_t type;
        const char *text;
        const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *data;
        size_t capacity;
    } const tables[] = {
        {0, kPcTable, g_stSvcPCVideoResolutionTable, 8},
        {1, kMiddleTable, g_stSvcPCMiddleVideoResolutionTable, 8},
        {2, kCpuLowTable, g_stSvcCPULowPCVideoResolutionTable, 4},
        {3, kMiddleTable, g_stSvcMobileHDVideoResolutionTable, 8},
        {4, kMobileSwTable, g_stSvcMobileSWVideoResolutionTable, 6},
    };
    for (const auto &t : tables) {
        SCOPED_TRACE("table " + std::to_string(t.type));
        std::vector<tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL> want = ParseRows(t.text);
        ASSERT_EQ(want.size(), t.capacity);
        EXPECT_EQ(g_stSvcResolutionTableCfg[t.type].ulType, t.type);
        EXPECT_EQ(g_stSvcResolutionTableCfg[t.type].ulRowNum, t.capacity);
        EXPECT_EQ(g_stSvcResolutionTableCfg[t.type].pstRows, t.data);
        EXPECT_EQ(SvcStrategyTableCapacity(t.type), t.capacity);
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            EXPECT_EQ(std::memcmp(&want[i], &t.data[i], sizeof(want[i])), 0)
                << t.data[i].usWidth << "x" << t.data[i].usHeight;
        }
    }
}

TEST_F(StrategyTest, ActiveTableIsAskedOfTheCallbackAtEveryLookup)
{
    struct {
        bool registered;
        uint32_t hdEncoders;
        uint16_t rows;
        const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *table;
    } const cases[] = {
        {false, 0, 6, g_stSvcMobileSWVideoResolutionTable},
        {true, 0, 6, g_stSvcMobileSWVideoResolutionTable},
        {true, 2, 6, g_stSvcMobileSWVideoResolutionTable},
        {true, 3, 8, g_stSvcMobileHDVideoResolutionTable},
        {true, 7, 8, g_stSvcMobileHDVideoResolutionTable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.registered) + " " + std::to_string(c.hdEncoders));
        g_stSvcStrategyState.pfnCallBack =
            c.registered ? &strategytest::Recorder::Callback : nullptr;
        rec_.calls.clear();
        rec_.hdEncoders = c.hdEncoders;
        mediatest::LogCapture log;
        for (int lookup = 0; lookup < 2; ++lookup) {
            uint16_t rows = 0;
            EXPECT_EQ(SvcStrategyGetVideoResolutionConfigTable(&rows), c.table);
            EXPECT_EQ(rows, c.rows);
        }
        EXPECT_EQ(rec_.OfType(STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT).size(), c.registered ? 2u : 0u);
        EXPECT_EQ(rec_.calls.size(), rec_.OfType(STRATEGY_CB_GET_HD_ENCODER_MAX_COUNT).size());
        EXPECT_EQ(
            log.With("ulMaxHDEncoderNum:" + std::to_string(c.registered ? c.hdEncoders : 0)).size(),
            2u);
    }
}

TEST_F(StrategyTest, ExportOfTheActiveTableForEachPFrameType)
{
    struct {
        uint32_t pframe;
        uint32_t hdEncoders;
        uint16_t rows;
        uint16_t firstMax, firstMin;  // rates of the first row
        uint16_t lastMax, lastMin;    // and of the last
    } const cases[] = {
        {1, 0, 6, 1073, 650, 90, 64},
        {0, 0, 6, 825, 500, 70, 64},
        {2, 0, 6, 1155, 700, 97, 64},
        {1, 3, 8, 1400, 940, 90, 64},
        {7, 0, 6, 0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE},  // unknown type: rates untouched
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.pframe) + ", hd " + std::to_string(c.hdEncoders));
        strategytest::SetParams(4096, c.pframe);
        rec_.hdEncoders = c.hdEncoders;
        tagSTRATEGY_GET_CONFIG_PARAMS out;
        std::memset(&out, 0xEE, sizeof(out));
        ASSERT_EQ(SvcStrategyExportResolutionTable(&out), SVC_EXPORT_OK);
        ASSERT_EQ(out.usNum, c.rows);
        const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *table =
            c.rows == 8 ? g_stSvcMobileHDVideoResolutionTable : g_stSvcMobileSWVideoResolutionTable;
        for (uint16_t i = 0; i < out.usNum; ++i) {
            EXPECT_EQ(out.astRow[i].usWidth, table[i].usWidth);
            EXPECT_EQ(out.astRow[i].usHeight, table[i].usHeight);
            EXPECT_EQ(out.astRow[i].ucMaxFrameRate, table[i].usMaxFrameRate);
            EXPECT_EQ(out.astRow[i].ucMinFrameRate, table[i].usMinFrameRate);
        }
        EXPECT_EQ(out.astRow[0].usMaxBitRate, c.firstMax);
        EXPECT_EQ(out.astRow[0].usMinBitRate, c.firstMin);
        EXPECT_EQ(out.astRow[c.rows - 1].usMaxBitRate, c.lastMax);
        EXPECT_EQ(out.astRow[c.rows - 1].usMinBitRate, c.lastMin);
        // Rows beyond the count are not touched.
        EXPECT_EQ(out.astRow[c.rows].usWidth, 0xEEEE);
    }
    EXPECT_EQ(SvcStrategyExportResolutionTable(nullptr), SVC_EXPORT_NULL);
}

TEST_F(StrategyTest, ExportWithoutRowsIsAnError)
{
    g_stSvcResolutionTableCfg[STRATEGY_TABLE_MOBILE_SW].ulRowNum = 0;
    tagSTRATEGY_GET_CONFIG_PARAMS out = {};
    EXPECT_EQ(SvcStrategyExportResolutionTable(&out), SVC_EXPORT_NO_TABLE);
    EXPECT_EQ(out.usNum, 0);
}

TEST_F(StrategyTest, ParameterStoreKeepsBandwidthAndReadsRangeEndZeroAsAllOnes)
{
    tagSTRATEGY_SET_CONFIG_PARAMS set = {};
    set.ulBandWidth = 0;
    set.enPFrameType = 2;
    set.ulSsrcStart = 1000;
    set.ulSsrcEnd = 0;
    set.enStrategyType = 9;  // never stored
    mediatest::LogCapture log;
    EXPECT_EQ(StrategyParamsSetParams(&set), 0u);
    EXPECT_TRUE(
        log.Once("[stragyparams]bandwidth:0, ssrc-start:1000, ssrc-end:0, frametype:2", kInf));

    tagSTRATEGY_SET_CONFIG_PARAMS get;
    std::memset(&get, 0x5A, sizeof(get));
    get.enTableType = STRATEGY_TABLE_MOBILE_HD;
    EXPECT_EQ(StrategyParamsGetParams(&get), 0u);
    EXPECT_EQ(get.ulBandWidth, 4096u);
    EXPECT_EQ(get.enPFrameType, 2u);
    EXPECT_EQ(get.ulSsrcStart, 1000u);
    EXPECT_EQ(get.ulSsrcEnd, 0xFFFFFFFFu);
    EXPECT_EQ(get.ulTableSize, 8u);
    EXPECT_EQ(get.pstTableRows, g_stSvcMobileHDVideoResolutionTable);
    EXPECT_EQ(get.enStrategyType, 0x5A5A5A5Au) << "left as the caller set it";
    EXPECT_EQ(get.aucReserved[0], 0x5A);

    // A later call overwrites the range and the type, also with zeros, and a new bandwidth.
    set = {};
    set.ulBandWidth = 1500;
    set.ulSsrcEnd = 77;
    StrategyParamsSetParams(&set);
    get.enTableType = 5;  // no such table: no rows
    StrategyParamsGetParams(&get);
    EXPECT_EQ(get.ulBandWidth, 1500u);
    EXPECT_EQ(get.enPFrameType, 0u);
    EXPECT_EQ(get.ulSsrcStart, 0u);
    EXPECT_EQ(get.ulSsrcEnd, 77u);
    EXPECT_EQ(get.ulTableSize, 0u);
    EXPECT_EQ(get.pstTableRows, nullptr);

    EXPECT_EQ(StrategyParamsSetParams(nullptr), 1u);
    EXPECT_EQ(StrategyParamsGetParams(nullptr), 1u);
}

TEST_F(StrategyTest, TableReplacementAndItsRefusals)
{
    std::vector<tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL> rows(
        8, g_stSvcPCVideoResolutionTable[7]);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].usWidth = static_cast<uint16_t>(2000 + i);
    }
    struct {
        uint32_t type;
        uint32_t size;
        const char *line;  // nullptr: nothing logged about the table
        bool replaced;
    } const cases[] = {
        {2, 5, "size overflow!", false},
        {4, 7, "size overflow!", false},
        {5, 1, "invalid table type!", false},
        {0xFFFFFFFF, 1, "invalid table type!", false},
        {0, 8, "Config Svc Resolution table ok, size:8", true},
        {4, 2, "Config Svc Resolution table ok, size:2", true},
        {3, 0, nullptr, false},  // no rows: nothing to replace
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " size " + std::to_string(c.size));
        strategytest::TableSnapshot restore;
        uint32_t target = c.type < STRATEGY_TABLE_NUM ? c.type : 0;
        std::vector<tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL> before(
            g_stSvcResolutionTableCfg[target].pstRows,
            g_stSvcResolutionTableCfg[target].pstRows + SvcStrategyTableCapacity(target));
        tagSTRATEGY_SET_CONFIG_PARAMS set = {};
        set.ulBandWidth = 2000;
        set.enPFrameType = 0;
        set.enTableType = c.type;
        set.ulTableSize = c.size;
        set.pstTableRows = rows.data();
        mediatest::LogCapture log;
        EXPECT_EQ(StrategyParamsSetParams(&set), 0u);
        if (c.line != nullptr) {
            EXPECT_TRUE(log.Once(c.line, c.replaced ? kInf : kErr));
        }
        const tagSTRATEGY_RESOLUTION_TABLE_CFG &cfg = g_stSvcResolutionTableCfg[target];
        if (c.replaced) {
            EXPECT_EQ(cfg.ulRowNum, c.size);
            for (uint32_t i = 0; i < c.size; ++i) {
                EXPECT_EQ(cfg.pstRows[i].usWidth, 2000 + i);
            }
            // Rows beyond the new count keep their contents.
            for (uint32_t i = c.size; i < before.size(); ++i) {
                EXPECT_EQ(std::memcmp(&cfg.pstRows[i], &before[i], sizeof(before[i])), 0);
            }
        } else {
            EXPECT_EQ(cfg.ulRowNum, before.size());
            EXPECT_EQ(std::memcmp(cfg.pstRows, before.data(), before.size() * sizeof(before[0])),
                      0);
        }
        // The scalar parameters of the same call are stored all the same.
        tagSTRATEGY_SET_CONFIG_PARAMS get = {};
        StrategyParamsGetParams(&get);
        EXPECT_EQ(get.ulBandWidth, 2000u);
        EXPECT_EQ(get.enPFrameType, 0u);
    }
}

TEST_F(StrategyTest, ReplacementLastsAndBoundsTheRowsHandedOut)
{
    // A replaced active table is what the lookups then use.
    tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL rows[2] = {g_stSvcMobileSWVideoResolutionTable[3],
                                                            g_stSvcMobileSWVideoResolutionTable[5]};
    strategytest::ReplaceTable(STRATEGY_TABLE_MOBILE_SW, rows, 2);
    uint16_t count = 0;
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *active =
        SvcStrategyGetVideoResolutionConfigTable(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(active[0].usWidth, 480);
    EXPECT_EQ(active[1].usWidth, 160);

    // The configuration is writable data: a count beyond the storage is never handed out.
    g_stSvcResolutionTableCfg[STRATEGY_TABLE_MOBILE_SW].ulRowNum = 1000;
    SvcStrategyGetVideoResolutionConfigTable(&count);
    EXPECT_EQ(count, 6);
}

TEST(StrategyRows, RateByPFrameTypeAndRowToLayer)
{
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL &row = g_stSvcPCVideoResolutionTable[2];
    struct {
        int32_t type;
        int32_t max;
        uint16_t want;
    } const cases[] = {{0, 1, 1100}, {0, 0, 500}, {1, 1, 1430}, {1, 0, 650},
                       {2, 1, 1540}, {2, 0, 700}, {3, 1, 0},    {-1, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(SvcStrategyGetMaxOrMinDataRateByFrameType(c.type, &row, c.max), c.want)
            << c.type << " " << c.max;
    }
    mediatest::LogCapture log;
    EXPECT_EQ(SvcStrategyGetMaxOrMinDataRateByFrameType(1, nullptr, 1), 1);
    EXPECT_TRUE(log.Once("pstConfigRow is null", kErr));
    SvcStrategyGetMaxOrMinDataRateByFrameType(4, &row, 1);
    EXPECT_TRUE(log.Once("invalid frame type:4", kErr));

    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET src = strategytest::Entry(0x1234, 1280, 720, 300);
    tagSTRATEGY_RECV_WATCH_RESOLUTION_SET dst = strategytest::Entry(9, 1, 1, 1);
    dst.usStatus = 1;
    dst.usReserved = 6;
    SvcStrategyConvertConfigTableRowToRawTableRow(2, &src, &row, &dst);
    EXPECT_EQ(dst.enResolutionType, 3u);
    EXPECT_EQ(dst.ulSsrc, 0x1234u);
    EXPECT_EQ(dst.usWidth, 960);
    EXPECT_EQ(dst.usHeight, 540);
    EXPECT_EQ(dst.usBandWidth, 1540);
    EXPECT_EQ(dst.usMaxFrameRate, 20);
    EXPECT_EQ(dst.usStatus, 1) << "kept";
    EXPECT_EQ(dst.usReserved, 6) << "kept";

    SvcStrategyConvertConfigTableRowToRawTableRow(1, &src, nullptr, &dst);
    EXPECT_EQ(std::memcmp(&dst, &src, sizeof(src)), 0) << "no row: a copy of the source";

    log.Clear();
    SvcStrategyConvertConfigTableRowToRawTableRow(1, nullptr, &row, &dst);
    SvcStrategyConvertConfigTableRowToRawTableRow(1, &src, &row, nullptr);
    EXPECT_EQ(log.With("pstSrcRow(").size(), 2u);
}

}  // namespace
