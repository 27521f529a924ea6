// CPU adaptation: the adapter's parameters, the video CPU ladder and its width cap, the CPU
// consumption controller over written and real processor statistics, and the processor
// description.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nuv_test_files.h"
#include "osak_proc.h"
#include "strategy_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using mediatest::kWar;
using strategytest::StrategyTest;

using Level = tagSVCSTRATEGY_CPU_ADAPTER_LEVEL;

std::vector<std::vector<uint16_t>> Levels(const tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE &t)
{
    std::vector<std::vector<uint16_t>> levels;
    for (uint16_t i = 0; i < t.usLevelNum && i < STRATEGY_MAX_CPU_LEVEL; ++i) {
        levels.push_back(
            {t.astLevel[i].usWidth, t.astLevel[i].usHeight, t.astLevel[i].usFrameRate});
    }
    return levels;
}

TEST_F(StrategyTest, CpuLadderFromTheActiveTableAndItsWidthCap)
{
    struct {
        uint32_t hdEncoders;
        std::vector<std::vector<uint16_t>> levels;
    } const cases[] = {
        {0, {{160, 90, 15}, {480, 270, 15}, {960, 540, 15}}},
        {3, {{160, 90, 15}, {320, 180, 15}, {640, 360, 15}, {1280, 720, 15}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("hd " + std::to_string(c.hdEncoders));
        rec_.hdEncoders = c.hdEncoders;
        g_stSvcStrategyState.stCpuLevelTable = {};
        unsigned short cap = 0xAAAA;
        EXPECT_EQ(SvcStrategyGetLimitMaxSendResolution(&cap), 0u);
        EXPECT_EQ(cap, 0) << "no ladder, no cap";

        tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE out = {};
        mediatest::LogCapture log;
        ASSERT_EQ(SvcStrategyGetVideoCpuAdapterTable(&out), 0u);
        EXPECT_EQ(Levels(out), c.levels);
        EXPECT_EQ(out.usLevelNum, c.levels.size());
        EXPECT_EQ(out.usMinLevel, 1);
        EXPECT_EQ(out.usCurLevel, c.levels.size());
        EXPECT_EQ(std::memcmp(&out, &g_stSvcStrategyState.stCpuLevelTable, sizeof(out)), 0);
        EXPECT_EQ(log.With("[CPU]i = ").size(), c.levels.size());
        EXPECT_TRUE(log.Once("[CPU]i = 0, W:160,H:90,F:15", kInf));

        // The cap is the width of the current level.
        for (uint16_t level = 1; level <= out.usLevelNum; ++level) {
            g_stSvcStrategyState.stCpuLevelTable.usCurLevel = level;
            EXPECT_EQ(SvcStrategyGetLimitMaxSendResolution(&cap), 0u);
            EXPECT_EQ(cap, c.levels[level - 1][0]) << "level " << level;
        }
    }
    EXPECT_EQ(SvcStrategyGetLimitMaxSendResolution(nullptr), 1u);
}

TEST_F(StrategyTest, CpuLadderOfAReplacedTable)
{
    // Six class runs: the ladder keeps the first five.
    const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL *pc = g_stSvcPCVideoResolutionTable;
    tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL rows[6] = {pc[0], pc[2], pc[3],
                                                            pc[4], pc[6], pc[7]};
    const uint32_t classes[6] = {3, 2, 3, 2, 1, 0};
    for (int i = 0; i < 6; ++i) {
        rows[i].enResolutionType = classes[i];
    }
    strategytest::ReplaceTable(STRATEGY_TABLE_MOBILE_SW, rows, 6);
    tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE out = {};
    mediatest::LogCapture log;
    ASSERT_EQ(SvcStrategyGetVideoCpuAdapterTable(&out), 0u);
    std::vector<std::vector<uint16_t>> want = {
        {320, 180, 15}, {640, 360, 30}, {800, 450, 20}, {960, 540, 20}, {1280, 720, 30}};
    EXPECT_EQ(Levels(out), want);
    EXPECT_EQ(out.usCurLevel, 5);
    EXPECT_EQ(log.With("more than 5 resolution classes").size(), 1u);
    EXPECT_EQ(log.With("more than 5 resolution classes")[0].level, kWar);

    // A run whose top row is 0x0 ends the ladder; rows of one class count once.
    rows[1] = rows[0];
    rows[2].usWidth = rows[2].usHeight = 0;
    rows[2].enResolutionType = 2;
    strategytest::ReplaceTable(STRATEGY_TABLE_MOBILE_SW, rows, 6);
    ASSERT_EQ(SvcStrategyGetVideoCpuAdapterTable(&out), 0u);
    want = {{1280, 720, 30}};
    EXPECT_EQ(Levels(out), want);

    // No level at all, or no rows: nothing written.
    rows[0].usWidth = rows[0].usHeight = 0;
    strategytest::ReplaceTable(STRATEGY_TABLE_MOBILE_SW, rows, 1);
    log.Clear();
    tagSVCSTRATEGY_CPU_ADAPTER_RESOLUTION_TABLE untouched;
    std::memset(&untouched, 0x77, sizeof(untouched));
    out = untouched;
    EXPECT_EQ(SvcStrategyGetVideoCpuAdapterTable(&out), 1u);
    EXPECT_TRUE(log.Once("[CPU]resolution type num < 1, return", kErr));
    g_stSvcResolutionTableCfg[STRATEGY_TABLE_MOBILE_SW].ulRowNum = 0;
    EXPECT_EQ(SvcStrategyGetVideoCpuAdapterTable(&out), 1u);
    EXPECT_TRUE(log.Once("[CPU]svc resolution config table is not set!", kErr));
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof(out)), 0);
}

TEST(CpuAdapter, ParametersCallbackAndControllerView)
{
    mediatest::LogCapture log;
    EXPECT_EQ(CpuAdapterStrategyStartCpuDetct(), 0u);
    EXPECT_EQ(CpuAdapterStrategyStopCpuDect(), 0u);

    tagCupAdapterParams saved[2];
    CpuAdapterStrategyGetAdapterParams(0, &saved[0]);
    CpuAdapterStrategyGetAdapterParams(1, &saved[1]);
    tagCupAdapterParams share = {1, 3, 2, 1};
    EXPECT_EQ(CpuAdapterStrategySetAdapterParams(1, &share), 0u);
    EXPECT_TRUE(log.Once(
        "[CPU]Item:1(0:video,1:share), bEnable:1, levelbegin:3, level1:1, level2:2", kInf));
    tagCupAdapterParams got = {};
    EXPECT_EQ(CpuAdapterStrategyGetAdapterParams(1, &got), 0u);
    EXPECT_EQ(std::memcmp(&got, &share, sizeof(got)), 0);

    // Item 2 is logged and stored nowhere.
    tagCupAdapterParams other = {1, 9, 9, 9};
    EXPECT_EQ(CpuAdapterStrategySetAdapterParams(2, &other), 0u);
    EXPECT_EQ(log.With("[CPU]Item:2").size(), 1u);
    tagCupAdapterParams probe = {7, 7, 7, 7};
    EXPECT_EQ(CpuAdapterStrategyGetAdapterParams(2, &probe), 0u);
    EXPECT_EQ(probe.usLevelBegin, 7) << "nothing copied out";
    CpuAdapterStrategyGetAdapterParams(0, &got);
    EXPECT_EQ(std::memcmp(&got, &saved[0], sizeof(got)), 0);
    EXPECT_EQ(CpuAdapterStrategySetAdapterParams(0, nullptr), 1u);
    EXPECT_EQ(CpuAdapterStrategyGetAdapterParams(0, nullptr), 1u);
    CpuAdapterStrategySetAdapterParams(0, &saved[0]);
    CpuAdapterStrategySetAdapterParams(1, &saved[1]);

    log.Clear();
    EXPECT_EQ(CpuAdapterStrategyRegisterCallBack(nullptr, nullptr), 1u);
    EXPECT_EQ(log.With("[CPU]pObjInstance:").size(), 1u);
    EXPECT_TRUE(log.Once("[CPU]pfnCallBack is null", kErr));

    tagCupAdapterAutoCtrlParams ctrl = {};
    EXPECT_EQ(CpuAdapterStrategyGetCupCtrlParams(&ctrl), 0u);
    EXPECT_EQ(ctrl.usPerformanceLevel, GetCpuPerformanceLevel());
    EXPECT_EQ(ctrl.usAboveThreshold, 80);
    EXPECT_EQ(ctrl.usStableThreshold, 73);
    EXPECT_EQ(ctrl.usBelowThreshold, 61);
    EXPECT_EQ(CpuAdapterStrategyGetCupCtrlParams(nullptr), 1u);
    EXPECT_TRUE(log.Once("[CPU]pstCpuAdapterAutoCtrlParams is null", kErr));
}

// A processor statistics file that the test advances: each sample adds 100 ticks, `usage` of
// them busy (user time) and the rest idle.
class StatFile {
public:
    StatFile() : path_(dir_ / "stat")
    {
        Write();
        SvcCpuSetStatPath(path_.c_str());
    }
    ~StatFile() { SvcCpuSetStatPath(nullptr); }

    void Advance(unsigned usage)
    {
        user_ += usage;
        idle_ += 100 - usage;
        Write();
    }
    void Set(unsigned long long user, unsigned long long idle)
    {
        user_ = user;
        idle_ = idle;
        Write();
    }

private:
    void Write()
    {
        std::ostringstream text;
        text << "cpu  " << user_ << " 0 0 " << idle_ << " 0 0 0 0 0 0\n"
             << "cpu0 " << user_ << " 0 0 " << idle_ << " 0 0 0 0 0 0\nintr 0\n";
        nuvtest::WriteFile(path_, text.str());
    }

    nuvtest::ScratchDir dir_;
    std::string path_;
    unsigned long long user_ = 5000;
    unsigned long long idle_ = 90000;
};

// Steps the controller once per usage and returns its decisions.
std::vector<int> Steps(CAsCpuConsumptionControl &ctl, StatFile &stat, std::vector<unsigned> usages)
{
    std::vector<int> out;
    for (unsigned u : usages) {
        stat.Advance(u);
        out.push_back(ctl.CPUAutoControl());
    }
    return out;
}

std::vector<unsigned> Repeat(unsigned usage, size_t n)
{
    return std::vector<unsigned>(n, usage);
}

TEST(CpuController, DecisionsOverWrittenSamples)
{
    struct {
        const char *name;
        std::vector<unsigned> usages;
        std::vector<int> decisions;
    } const cases[] = {
        {"two high samples lower", {85, 85}, {0, -1}},
        {"two low samples raise quickly", {50, 50}, {0, 1}},
        {"four middling samples raise slowly", {70, 70, 70, 70}, {0, 0, 0, 1}},
        {"a stable sample resets the counters", {50, 75, 50}, {0, 0, 0}},
        {"a middling sample resets the quick count", {50, 65, 50, 50}, {0, 0, 0, 1}},
        {"one high sample between", {85, 50, 85}, {0, 0, 0}},
        {"the thresholds themselves", {80, 80, 61, 61, 61, 61, 60, 60}, {0, -1, 0, 0, 0, 1, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StatFile stat;
        CAsCpuConsumptionControl ctl;
        EXPECT_EQ(Steps(ctl, stat, c.usages), c.decisions);
    }
}

TEST(CpuController, HoldOffDoublesAfterEachRaiseAnsweredByALowering)
{
    StatFile stat;
    CAsCpuConsumptionControl ctl;
    tagCPU_Info info = {};
    // Low samples needed for a quick raise: 2, then twice as many after each raise that a
    // lowering answers, up to 2 x 32.
    const size_t needed[] = {2, 4, 8, 16, 32, 64, 64};
    for (size_t n : needed) {
        SCOPED_TRACE("needs " + std::to_string(n));
        std::vector<int> want(n - 1, 0);
        want.push_back(1);
        EXPECT_EQ(Steps(ctl, stat, Repeat(50, n)), want);
        EXPECT_EQ(Steps(ctl, stat, {85, 85}), (std::vector<int>{0, -1}));
    }
    ASSERT_EQ(ctl.GetCpuCtrlParams(&info), 1);
    EXPECT_EQ(info.cCoefficient, 5);

    // Two lowerings in a row reset the hold-off.
    EXPECT_EQ(Steps(ctl, stat, {85, 85}), (std::vector<int>{0, -1}));
    ctl.GetCpuCtrlParams(&info);
    EXPECT_EQ(info.cCoefficient, 0);
    EXPECT_EQ(Steps(ctl, stat, {50, 50}), (std::vector<int>{0, 1}));

    // Raise, lower, then two raises in a row: the second one resets it.
    EXPECT_EQ(Steps(ctl, stat, {85, 85}), (std::vector<int>{0, -1}));
    EXPECT_EQ(Steps(ctl, stat, Repeat(50, 4)), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(Steps(ctl, stat, Repeat(50, 4)), (std::vector<int>{0, 0, 0, 1}));
    ctl.GetCpuCtrlParams(&info);
    EXPECT_EQ(info.cCoefficient, 0);
    EXPECT_EQ(info.ulPrevSpeedUp, 1u);
    EXPECT_EQ(Steps(ctl, stat, {50, 50}), (std::vector<int>{0, 1}));

    // Slow raises need four times the hold-off.
    EXPECT_EQ(Steps(ctl, stat, {85, 85}), (std::vector<int>{0, -1}));
    std::vector<int> slow(7, 0);
    slow.push_back(1);
    EXPECT_EQ(Steps(ctl, stat, Repeat(70, 8)), slow);
    EXPECT_EQ(ctl.GetCpuCtrlParams(nullptr), 0);
}

TEST(CpuController, UsageFromSamplesThatDoNotAdvance)
{
    StatFile stat;
    CAsCpuConsumptionControl ctl;
    mediatest::LogCapture log;
    stat.Advance(40);
    EXPECT_EQ(ctl.GetSystemTimesCpuUsage(), 40);
    // Unchanged: 0 and the line, the previous sample kept.
    EXPECT_EQ(ctl.GetSystemTimesCpuUsage(), 0);
    EXPECT_TRUE(log.Once("[CPU]GetCpuUsageRatio, the whole consumption of the system is 0", kErr));
    stat.Advance(30);
    EXPECT_EQ(ctl.GetCpuUsage(), 30);
    // User time alone (idle and kernel time unchanged) is full load.
    stat.Advance(100);
    EXPECT_EQ(ctl.GetSystemTimesCpuUsage(), 100);
    // Counters that go back (processors taken offline) give no usage; that sample becomes the
    // previous one, so the next is measured from it.
    stat.Set(100, 200);
    EXPECT_EQ(ctl.GetSystemTimesCpuUsage(), 0);
    EXPECT_EQ(log.With("[CPU]GetCpuUsageRatio").size(), 2u);
    stat.Advance(90);
    EXPECT_EQ(ctl.GetSystemTimesCpuUsage(), 90);
    // No file: nothing measured, the previous sample kept.
    SvcCpuSetStatPath("/nonexistent/stat");
    EXPECT_EQ(ctl.GetSystemTimesCpuUsage(), 0);
    SvcCpuSetStatPath(nullptr);
    uint64_t idle = 0, kernel = 0, user = 0;
    EXPECT_TRUE(ctl.GetSystemUsageTimes(&idle, &kernel, &user));
    EXPECT_GE(kernel, idle) << "kernel time includes idle time";
    EXPECT_FALSE(ctl.GetSystemUsageTimes(nullptr, &kernel, &user));
}

// The processors this process may run on (all of them, unless it is pinned to some).
cpu_set_t OwnCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        CPU_SET(0, &set);
    }
    return set;
}

// Spins one thread per processor this process may run on until stopped.
class BusyThreads {
public:
    BusyThreads()
    {
        cpu_set_t own = OwnCpus();
        for (int i = 0; i < CPU_COUNT(&own); ++i) {
            threads_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    ++spin;
                }
            });
        }
    }
    ~BusyThreads()
    {
        stop_ = true;
        for (std::thread &t : threads_) {
            t.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Our usage over an interval that brackets the OS adapter's one-second busy rate.
void ExpectUsageAgreesWithBusyRate()
{
    CAsCpuConsumptionControl ctl;
    ctl.SysTimesCpuInit();
    uint32_t rate = 0;
    ASSERT_EQ(OSAK_OS_GetCPUBusyRateAll(&rate), 0u);
    int usage = ctl.GetSystemTimesCpuUsage();
    EXPECT_NEAR(usage, static_cast<int>(rate / 100), 3) << "busy rate " << rate;
}

TEST(CpuControllerProc, UsageAgreesWithTheBusyRateWhenIdle)
{
    ExpectUsageAgreesWithBusyRate();
}

// /proc/stat as a machine of the processors this process may run on would show it: their
// "cpuN" lines, and their sums as the "cpu" line the controller reads. Pinned to some of the
// machine's processors, full load on them is not full load of the whole machine; on them it is,
// whatever else runs there.
class OwnCpusStat {
public:
    OwnCpusStat() : path_(dir_ / "stat")
    {
        Refresh();
        SvcCpuSetStatPath(path_.c_str());
    }
    ~OwnCpusStat() { SvcCpuSetStatPath(nullptr); }

    // Takes the counters as they stand now.
    void Refresh()
    {
        cpu_set_t own = OwnCpus();
        std::ifstream in("/proc/stat");
        std::string line, lines;
        std::vector<unsigned long long> sums;
        while (std::getline(in, line)) {
            unsigned cpu = 0;
            if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || !isdigit(line[3]) ||
                sscanf(line.c_str() + 3, "%u", &cpu) != 1 || cpu >= CPU_SETSIZE ||
                !CPU_ISSET(cpu, &own)) {
                continue;
            }
            std::istringstream fields(line.substr(line.find(' ')));
            unsigned long long v = 0;
            for (size_t i = 0; fields >> v; ++i) {
                sums.resize(std::max(sums.size(), i + 1));
                sums[i] += v;
            }
            lines += line + "\n";
        }
        std::ostringstream text;
        text << "cpu ";
        for (unsigned long long v : sums) {
            text << " " << v;
        }
        text << "\n" << lines;
        nuvtest::WriteFile(path_, text.str());
    }

private:
    nuvtest::ScratchDir dir_;
    std::string path_;
};

TEST(CpuControllerProc, UsageAgreesUnderFullLoadAndTwoStepsLower)
{
    BusyThreads busy;
    ExpectUsageAgreesWithBusyRate();
    OwnCpusStat stat;
    CAsCpuConsumptionControl ctl;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a measuring interval
    stat.Refresh();
    int first = ctl.CPUAutoControl();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stat.Refresh();
    int second = ctl.CPUAutoControl();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, -1);
}

TEST(CpuInfo, CountsAgreeWithLscpu)
{
    int status = -1;
    std::string out = nuvtest::RunCommand("lscpu -p=CPU,CORE,SOCKET 2>/dev/null", &status);
    if (status != 0) {
        GTEST_SKIP() << "no lscpu";
    }
    std::istringstream lines(out);
    std::string line;
    int threads = 0;
    std::set<std::string> cores;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        ++threads;
        std::string core = line.substr(line.find(',') + 1);
        cores.insert(core);
    }
    EXPECT_EQ(GetCpuThreadCount(), threads);
    EXPECT_EQ(GetCpuCoreCount(), static_cast<int>(cores.size()));
    int nproc = std::atoi(nuvtest::RunCommand("nproc").c_str());
    EXPECT_GE(GetCpuThreadCount(), nproc);
    EXPECT_GT(GetCpuFrequency(), 0);
    EXPECT_NE(GetCpuVendor(), nullptr);
    EXPECT_NE(GetCpuProcessorName(), nullptr);
    std::string name =
        nuvtest::RunCommand("sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1");
    if (!name.empty()) {
        name.pop_back();
        EXPECT_EQ(GetCpuProcessorName(), name);
    }

    mediatest::LogCapture log;
    DumpCpuInfo();
    const std::string want[] = {
        "=== DumpCpuInfo. >>>>",
        "=== DumpCpuInfo. processor name:" + std::string(GetCpuProcessorName()) + " ",
        "=== DumpCpuInfo. vendor        :" + std::string(GetCpuVendor()) + " ",
        "=== DumpCpuInfo. device model  :",
        "=== DumpCpuInfo. core count    :" + std::to_string(GetCpuCoreCount()) + " ",
        "=== DumpCpuInfo. thread count  :" + std::to_string(GetCpuThreadCount()) + " ",
        "=== DumpCpuInfo. frequency     :" + std::to_string(GetCpuFrequency()) + " ",
        "=== DumpCpuInfo. <<<<",
    };
    ASSERT_EQ(log.Get().size(), 8u) << log.Dump();
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_NE(log.Get()[i].text.find(want[i]), std::string::npos) << log.Get()[i].text;
        EXPECT_EQ(log.Get()[i].level, kInf);
    }
}

TEST(CpuInfo, ReadsAnArmDevice)
{
    // A phone with two clusters of four cores.
    nuvtest::ScratchDir root;
    const std::string cpu = root / "sys/devices/system/cpu";
    std::string cpuinfo;
    for (int i = 0; i < 8; ++i) {
        const std::string dir = cpu + "/cpu" + std::to_string(i);
        std::filesystem::create_directories(dir + "/topology");
        std::filesystem::create_directories(dir + "/cpufreq");
        nuvtest::WriteFile(dir + "/topology/core_id", std::to_string(i % 4) + "\n");
        nuvtest::WriteFile(dir + "/topology/physical_package_id", std::to_string(i / 4) + "\n");
        nuvtest::WriteFile(dir + "/cpufreq/cpuinfo_max_freq", i < 4 ? "1804800\n" : "2841600\n");
        cpuinfo += "processor\t: " + std::to_string(i) +
                   "\nBogoMIPS\t: 38.40\nCPU implementer\t: 0x51\nCPU part\t: 0x805\n\n";
    }
    cpuinfo += "Processor\t: AArch64 Processor rev 14 (aarch64)\nHardware\t: Example SoC 8150\n";
    nuvtest::WriteFile(cpu + "/online", "0-7\n");
    std::filesystem::create_directories(root / "proc");
    nuvtest::WriteFile(root / "proc/cpuinfo", cpuinfo);
    std::filesystem::create_directories(root / "sys/firmware/devicetree/base");
    nuvtest::WriteFile(root / "sys/firmware/devicetree/base/model",
                       std::string("Example Phone 9\0", 16));

    CPUINFO_T info;
    SvcCpuInfoRead(&info, (root / "proc").c_str(), (root / "sys").c_str());
    EXPECT_EQ(info.iCoreCount, 8);
    EXPECT_EQ(info.iThreadCount, 8);
    EXPECT_EQ(info.iFrequency, 2841);
    EXPECT_STREQ(info.szVendor, "Qualcomm");
    EXPECT_STREQ(info.szDeviceModel, "Example Phone 9");
    EXPECT_STREQ(info.szProcessorName, "AArch64 Processor rev 14 (aarch64)");
    EXPECT_EQ(SvcCpuPerformanceLevelOf(&info), 2u);

    // Two processors offline, no cpufreq, no device tree: counts from what is online, the
    // board from /proc/cpuinfo.
    nuvtest::WriteFile(cpu + "/online", "0-3,6\n");
    std::filesystem::remove_all(root / "sys/firmware");
    for (int i = 0; i < 8; ++i) {
        std::filesystem::remove_all(cpu + "/cpu" + std::to_string(i) + "/cpufreq");
    }
    SvcCpuInfoRead(&info, (root / "proc").c_str(), (root / "sys").c_str());
    EXPECT_EQ(info.iThreadCount, 5);
    EXPECT_EQ(info.iCoreCount, 5);
    EXPECT_EQ(info.iFrequency, 0);
    EXPECT_STREQ(info.szDeviceModel, "Example SoC 8150");

    // Nothing readable at all.
    SvcCpuInfoRead(&info, (root / "none").c_str(), (root / "none").c_str());
    EXPECT_EQ(info.iThreadCount, 0);
    EXPECT_EQ(info.iCoreCount, 0);
    EXPECT_STREQ(info.szProcessorName, "");
}

TEST(CpuInfo, PerformanceLevel)
{
    struct {
        int cores, threads;
        const char *name;
        uint32_t level;
    } const cases[] = {
        {4, 8, "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", 2},
        {4, 8, "Intel(R) Core(TM) i5-4670 CPU @ 3.40GHz", 1},
        {2, 4, "Intel(R) Core(TM) i7-7500U CPU @ 2.70GHz", 1},
        {2, 4, "AArch64 Processor", 0},
        {3, 3, "i7", 0},
        {4, 4, "", 1},
        {4, 7, "i7", 1},
        {5, 5, "", 2},
        {8, 8, "AArch64 Processor", 2},
        {0, 0, "", 0},
    };
    for (const auto &c : cases) {
        CPUINFO_T info = {};
        info.iCoreCount = c.cores;
        info.iThreadCount = c.threads;
        std::snprintf(info.szProcessorName, sizeof(info.szProcessorName), "%s", c.name);
        EXPECT_EQ(SvcCpuPerformanceLevelOf(&info), c.level)
            << c.cores << "/" << c.threads << " " << c.name;
    }
}

}  // namespace
