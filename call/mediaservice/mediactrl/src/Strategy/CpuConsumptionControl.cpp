/* The CPU consumption controller: usage from successive samples of the system's processor
 * times, and the decision to lower the media load (usage high twice in a row), raise it (usage
 * low for long enough) or keep it. A raise answered by a lowering doubles the low samples the
 * next raise needs, up to 32 times; two raises, or two lowerings, in a row reset that. */

#include <math.h>
#include <string.h>

#include "SvcStrategyInternal.h"
#include "nuv_safe.h"
#include "osak_file.h"

namespace {

constexpr uint8_t kAboveThreshold = 80;
constexpr uint8_t kStableThreshold = 73;
constexpr uint8_t kBelowThreshold = 61;
constexpr int8_t kMaxCoefficient = 5;

/* Constant-initialised, so the instance built at load can read it. */
char s_acStatPath[256] = "/proc/stat";

/* The "cpu " line of the statistics file sums all processors, in clock ticks:
 *
 *   cpu  user nice system idle iowait irq softirq steal ...
 *
 * The controller's sample is user = user + nice, kernel = system + idle (kernel time includes
 * the idle time), idle = idle: busy time is then user + nice + system, as the OS adapter's
 * busy rate counts it. */
bool SvcCpuReadStatLine(uint64_t *pullIdle, uint64_t *pullKernel, uint64_t *pullUser)
{
    FILE *pstFile = OSAK_Fopen(s_acStatPath, "r");
    if (pstFile == nullptr) {
        return false;
    }
    char acLine[512];
    bool bRead = false;
    while (OSAK_Fgets(acLine, sizeof(acLine), pstFile) != nullptr) {
        if (strncmp(acLine, "cpu ", 4) != 0) {
            continue;
        }
        unsigned long long ullUser = 0;
        unsigned long long ullNice = 0;
        unsigned long long ullSystem = 0;
        unsigned long long ullIdle = 0;
        if (nuv_sscanf_s(acLine, "cpu %llu %llu %llu %llu", &ullUser, &ullNice, &ullSystem,
                         &ullIdle) == 4) {
            *pullIdle = ullIdle;
            *pullKernel = ullSystem + ullIdle;
            *pullUser = ullUser + ullNice;
            bRead = true;
        }
        break;
    }
    OSAK_Fclose(pstFile);
    return bRead;
}

void SvcCpuLogNoAdvance()
{
    MEDIASERVICE_LOG(E_LOG_ERROR,
                     "[CPU]GetCpuUsageRatio, the whole consumption of the system is %u", 0u);
}

}  // namespace

void SvcCpuSetStatPath(const char *pcPath)
{
    const char *pcUse = pcPath != nullptr ? pcPath : "/proc/stat";
    nuv_strcpy_s(s_acStatPath, sizeof(s_acStatPath), pcUse);
}

CAsCpuConsumptionControl g_CpuConsumptionControl;

CAsCpuConsumptionControl::CAsCpuConsumptionControl()
    : m_stCpuInfo(), m_ullPrevIdleTime(0), m_ullPrevKernelTime(0), m_ullPrevUserTime(0)
{
    m_stCpuInfo.ucAboveThreshold = kAboveThreshold;
    m_stCpuInfo.ucStableThreshold = kStableThreshold;
    m_stCpuInfo.ucBelowThreshold = kBelowThreshold;
    SysTimesCpuInit();
}

CAsCpuConsumptionControl::~CAsCpuConsumptionControl()
{
    m_stCpuInfo = tagCPU_Info();
}

void CAsCpuConsumptionControl::SysTimesCpuInit()
{
    uint64_t ullIdle = 0;
    uint64_t ullKernel = 0;
    uint64_t ullUser = 0;
    GetSystemUsageTimes(&ullIdle, &ullKernel, &ullUser);
    m_ullPrevIdleTime = ullIdle;
    m_ullPrevKernelTime = ullKernel;
    m_ullPrevUserTime = ullUser;
}

void CAsCpuConsumptionControl::SysTimesCpuUninit()
{
    m_ullPrevIdleTime = 0;
    m_ullPrevKernelTime = 0;
    m_ullPrevUserTime = 0;
}

bool CAsCpuConsumptionControl::GetSystemUsageTimes(uint64_t *pullIdleTime, uint64_t *pullKernelTime,
                                                   uint64_t *pullUserTime)
{
    if (pullIdleTime == nullptr || pullKernelTime == nullptr || pullUserTime == nullptr) {
        return false;
    }
    return SvcCpuReadStatLine(pullIdleTime, pullKernelTime, pullUserTime);
}

uint8_t CAsCpuConsumptionControl::GetSystemTimesCpuUsage()
{
    uint64_t ullIdle = 0;
    uint64_t ullKernel = 0;
    uint64_t ullUser = 0;
    if (!GetSystemUsageTimes(&ullIdle, &ullKernel, &ullUser)) {
        /* Nothing measured: keep the previous sample for the next try. */
        SvcCpuLogNoAdvance();
        return 0;
    }
    if (ullIdle < m_ullPrevIdleTime || ullKernel < m_ullPrevKernelTime ||
        ullUser < m_ullPrevUserTime) {
        /* Counters went back (processors taken offline): no usage from this pair, and later
         * samples are measured from this one. */
        SvcCpuLogNoAdvance();
        m_ullPrevIdleTime = ullIdle;
        m_ullPrevKernelTime = ullKernel;
        m_ullPrevUserTime = ullUser;
        return 0;
    }
    const uint64_t ullIdleDelta = ullIdle - m_ullPrevIdleTime;
    const uint64_t ullKernelDelta = ullKernel - m_ullPrevKernelTime;
    const uint64_t ullUserDelta = ullUser - m_ullPrevUserTime;
    const uint64_t ullTotal = ullKernelDelta + ullUserDelta;
    /* No time passed. (Idle plus kernel time alone stands still under pure user load, which is
     * full load, not none.) */
    if (ullTotal == 0) {
        SvcCpuLogNoAdvance();
        return 0;
    }
    const uint64_t ullBusy = ullTotal > ullIdleDelta ? ullTotal - ullIdleDelta : 0;
    m_ullPrevIdleTime = ullIdle;
    m_ullPrevKernelTime = ullKernel;
    m_ullPrevUserTime = ullUser;
    return static_cast<uint8_t>(ullBusy * 100 / ullTotal);
}

uint8_t CAsCpuConsumptionControl::GetCpuUsage()
{
    return GetSystemTimesCpuUsage();
}

int32_t CAsCpuConsumptionControl::GetCpuCtrlParams(tagCPU_Info *pstCpuInfo)
{
    if (pstCpuInfo == nullptr) {
        return 0;
    }
    *pstCpuInfo = m_stCpuInfo;
    return 1;
}

int32_t CAsCpuConsumptionControl::CPUAutoControl()
{
    tagCPU_Info &st = m_stCpuInfo;
    const uint8_t ucUsage = GetCpuUsage();
    st.ucCpuUsage = ucUsage;
    MEDIASERVICE_LOG(E_LOG_INFO, "[CPU]CPUAutoControl cpu usage:%u, threshold:%u - %u - %u",
                     ucUsage, st.ucAboveThreshold, st.ucStableThreshold, st.ucBelowThreshold);
    if (ucUsage >= st.ucAboveThreshold) {
        st.ucBelowSlowTimes = 0;
        st.ucBelowQuickTimes = 0;
        ++st.ucAboveTimes;
        if (st.ucAboveTimes >= 2) {
            MEDIASERVICE_LOG(E_LOG_INFO,
                             "[CPU]CPUAutoControl, speed down, aboveTimes:%u, belowSlowTimes:%u, "
                             "belowQuickTimes:%u",
                             st.ucAboveTimes, st.ucBelowSlowTimes, st.ucBelowQuickTimes);
            st.ucAboveTimes = 0;
            st.ucBelowSlowTimes = 0;
            st.ucBelowQuickTimes = 0;
            if (st.ulPrevSpeedUp == 1) {
                st.cCoefficient = static_cast<int8_t>(
                    st.cCoefficient < kMaxCoefficient ? st.cCoefficient + 1 : kMaxCoefficient);
            } else {
                st.cCoefficient = 0;
            }
            st.ulPrevSpeedUp = 0;
            return -1;
        }
    } else if (ucUsage < st.ucBelowThreshold) {
        st.ucAboveTimes = 0;
        ++st.ucBelowSlowTimes;
        ++st.ucBelowQuickTimes;
    } else if (ucUsage < st.ucStableThreshold) {
        st.ucAboveTimes = 0;
        st.ucBelowQuickTimes = 0;
        ++st.ucBelowSlowTimes;
    } else {
        st.ucAboveTimes = 0;
        st.ucBelowSlowTimes = 0;
        st.ucBelowQuickTimes = 0;
        return 0;
    }

    /* c = 2 to the power of the hold-off exponent; compared in single precision. */
    const float fHold = ldexpf(1.0f, st.cCoefficient);
    if (static_cast<float>(st.ucBelowQuickTimes) >= 2.0f * fHold) {
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "[CPU]CPUAutoControl, speed up quick, aboveTimes:%u, belowSlowTimes:%u, "
                         "belowQuickTimes:%u, Coefficient is:%u",
                         st.ucAboveTimes, st.ucBelowSlowTimes, st.ucBelowQuickTimes,
                         static_cast<unsigned int>(st.cCoefficient));
    } else if (static_cast<float>(st.ucBelowSlowTimes) >= 4.0f * fHold) {
        MEDIASERVICE_LOG(E_LOG_INFO,
                         "[CPU]CPUAutoControl, speed up slow, aboveTimes:%u, belowSlowTimes:%u, "
                         "belowQuickTimes:%u, Coefficient is:%u ",
                         st.ucAboveTimes, st.ucBelowSlowTimes, st.ucBelowQuickTimes,
                         static_cast<unsigned int>(st.cCoefficient));
    } else {
        return 0;
    }
    st.ucAboveTimes = 0;
    st.ucBelowSlowTimes = 0;
    st.ucBelowQuickTimes = 0;
    if (st.ulPrevSpeedUp == 1) {
        st.cCoefficient = 0;
    }
    st.ulPrevSpeedUp = 1;
    return 1;
}
