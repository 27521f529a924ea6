// The classes of the strategy that hosts use are exported with their members (the plain names
// are checked with the library's other exports, tests/media/exports).
#include <gtest/gtest.h>

#include <string>

#include "nuv_test_files.h"

namespace {

TEST(StrategyExports, ClassMembersAreExported)
{
    const std::string lib = std::string(NUV_BINARY_DIR) + "/lib/libZEV_Media.so";
    int status = -1;
    const std::string symbols = nuvtest::RunCommand("nm -DC --defined-only '" + lib + "'", &status);
    ASSERT_EQ(status, 0) << lib;
    const char *const members[] = {
        "CAsCpuConsumptionControl::CAsCpuConsumptionControl()",
        "CAsCpuConsumptionControl::~CAsCpuConsumptionControl()",
        "CAsCpuConsumptionControl::SysTimesCpuInit()",
        "CAsCpuConsumptionControl::SysTimesCpuUninit()",
        "CAsCpuConsumptionControl::GetSystemUsageTimes(",
        "CAsCpuConsumptionControl::GetSystemTimesCpuUsage()",
        "CAsCpuConsumptionControl::GetCpuUsage()",
        "CAsCpuConsumptionControl::GetCpuCtrlParams(tagCPU_Info*)",
        "CAsCpuConsumptionControl::CPUAutoControl()",
        "Strategy::Strategy()",
        "Strategy::Strategy(Strategy const&)",
        "Strategy::~Strategy()",
        "Strategy::StrategySetParams(tagSTRATEGY_SET_CONFIG_PARAMS*)",
        "Strategy::StrategyGetParams(tagSTRATEGY_GET_CONFIG_PARAMS*)",
        "Strategy::StrategyGetStragyType()",
        "Strategy::StrategySetAllUpStream(tagSTRATEGY_S_UP_STREAM_INFO*)",
        "Strategy::StrategySetAllDownStream(tagSTRATEGY_DOWND_STREAM_WND_TBL*)",
        "Strategy::StrategySetAllUpStreamBitrate(unsigned int)",
        "Strategy::StrategySetAllDownStreamBitrate(unsigned int)",
        ("Strategy::Strategy_RegisterCallBack(void*, void (*)(void*, unsigned int, "
         "tagSTRATEGY_CB_MSG_INFO*))"),
        "Strategy::StrategyUpdateShareStatus(void*)",
    };
    for (const char *member : members) {
        EXPECT_NE(symbols.find(std::string(" ") + member), std::string::npos) << member;
    }
}

}  // namespace
