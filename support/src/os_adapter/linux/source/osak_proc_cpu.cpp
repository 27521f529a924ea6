// Busy share of all processors and of every process, measured over one second.
#include "osak_proc.h"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "osak_proc_stat.h"

namespace {

using osak_proc::ProcStat;
using osak_proc::StatRead;

const uint32_t kFullRate = 10000;  // hundredths of a percent

// The "cpu " line of /proc/stat sums all processors, in clock ticks:
//
//   cpu  user nice system idle iowait irq softirq ...
//
// Busy time is user + nice + system. Tick counts of a long-running machine with many
// processors outgrow 32 bits, so they are read as 64-bit numbers.
struct CpuSample {
    unsigned long long ullBusy;
    unsigned long long ullIdle;
};

bool ReadCpuSample(CpuSample *pstSample)
{
    FILE *pstFile = fopen("/proc/stat", "r");
    if (pstFile == nullptr) {
        return false;
    }
    char acLine[512];
    bool bFound = false;
    while (!bFound && fgets(acLine, sizeof(acLine), pstFile) != nullptr) {
        unsigned long long ullUser = 0;
        unsigned long long ullNice = 0;
        unsigned long long ullSystem = 0;
        unsigned long long ullIdle = 0;
        if (strncmp(acLine, "cpu ", 4) == 0 && sscanf(acLine, "cpu %llu %llu %llu %llu", &ullUser,
                                                      &ullNice, &ullSystem, &ullIdle) == 4) {
            pstSample->ullBusy = ullUser + ullNice + ullSystem;
            pstSample->ullIdle = ullIdle;
            bFound = true;
        }
    }
    fclose(pstFile);
    return bFound;
}

void SleepOneSecond()
{
    struct timespec stLeft = {1, 0};
    while (nanosleep(&stLeft, &stLeft) != 0 && errno == EINTR) {
    }
}

uint32_t Rate(unsigned long long ullPart, unsigned long long ullTotal)
{
    if (ullTotal == 0) {
        return 0;
    }
    unsigned long long ullRate = ullPart * kFullRate / ullTotal;
    return ullRate > kFullRate ? kFullRate : static_cast<uint32_t>(ullRate);
}

// One process of the first pass, with its user + system ticks.
struct ProcTicks {
    int iPid;
    OSAK_S_ProcStat stOut;
    unsigned long long ullTicks;
};

bool ReadTicks(int iPid, ProcStat *pstStat, unsigned long long *pullTicks)
{
    unsigned long long ullUser = 0;
    unsigned long long ullSystem = 0;
    if (osak_proc::ReadProcStatOf(iPid, pstStat) != StatRead::kOk ||
        !osak_proc::StatField(*pstStat, 14, &ullUser) ||
        !osak_proc::StatField(*pstStat, 15, &ullSystem)) {
        return false;
    }
    *pullTicks = ullUser + ullSystem;
    return true;
}

// First pass: every process with its ticks. Processes come and go while /proc is walked;
// one that is gone by the time its file is read is simply not counted.
void TakeFirstPass(const std::vector<int> &vecPids, std::vector<ProcTicks> *pvecProcs)
{
    ProcStat stStat;
    for (int iPid : vecPids) {
        ProcTicks stProc = {};
        if (!ReadTicks(iPid, &stStat, &stProc.ullTicks)) {
            continue;
        }
        stProc.iPid = iPid;
        memcpy(stProc.stOut.acName, stStat.acName, sizeof(stStat.acName));
        pvecProcs->push_back(stProc);
    }
}

// Second pass: a process is the same one when both its id and its name still agree, so a
// reused id never yields a tick count that went backwards.
void TakeSecondPass(const std::vector<int> &vecPids, unsigned long long ullTotal,
                    const std::vector<ProcTicks> &vecProcs, std::vector<OSAK_S_ProcStat> *pvecOut)
{
    ProcStat stStat;
    size_t uiNext = 0;
    for (int iPid : vecPids) {
        unsigned long long ullTicks = 0;
        if (!ReadTicks(iPid, &stStat, &ullTicks)) {
            continue;
        }
        for (; uiNext < vecProcs.size() && vecProcs[uiNext].iPid < iPid; ++uiNext) {
        }
        if (uiNext == vecProcs.size()) {
            break;
        }
        const ProcTicks &stProc = vecProcs[uiNext];
        if (stProc.iPid != iPid || strcmp(stProc.stOut.acName, stStat.acName) != 0) {
            continue;
        }
        OSAK_S_ProcStat stOut = stProc.stOut;
        stOut.uiValue =
            ullTicks >= stProc.ullTicks ? Rate(ullTicks - stProc.ullTicks, ullTotal) : 0;
        pvecOut->push_back(stOut);
    }
}

}  // namespace

extern "C" {

NUV_OSAK_API uint32_t OSAK_OS_GetCPUBusyRateAll(uint32_t *puiRate)
{
    if (puiRate == nullptr) {
        osak_proc::PrintNullTexts();
        return OSAK_PROC_ERR_PARAM;
    }
    CpuSample stFirst;
    CpuSample stSecond;
    if (!ReadCpuSample(&stFirst)) {
        return OSAK_PROC_ERR_FILE;
    }
    SleepOneSecond();
    if (!ReadCpuSample(&stSecond)) {
        return OSAK_PROC_ERR_FILE;
    }
    unsigned long long ullBusy = stSecond.ullBusy - stFirst.ullBusy;
    unsigned long long ullTotal = ullBusy + (stSecond.ullIdle - stFirst.ullIdle);
    *puiRate = Rate(ullBusy, ullTotal);
    return OSAK_PROC_OK;
}

NUV_OSAK_API uint32_t OSAK_OS_GetCPUBusyRate(uint32_t *puiCount, OSAK_S_ProcStat **ppstList)
{
    if (puiCount == nullptr || ppstList == nullptr) {
        osak_proc::PrintNullTexts();
        return OSAK_PROC_ERR_PARAM;
    }
    *puiCount = 0;
    *ppstList = nullptr;

    CpuSample stFirst;
    if (!ReadCpuSample(&stFirst)) {
        return OSAK_PROC_ERR_FILE;
    }
    std::vector<int> vecPids;
    if (!osak_proc::ListProcesses(&vecPids)) {
        osak_proc::PrintOpenFailed("/proc");
        return OSAK_PROC_ERR_FILE;
    }
    std::vector<ProcTicks> vecProcs;
    TakeFirstPass(vecPids, &vecProcs);
    if (vecProcs.empty()) {
        return OSAK_PROC_ERR_NOT_FOUND;
    }

    SleepOneSecond();
    CpuSample stSecond;
    if (!ReadCpuSample(&stSecond)) {
        return OSAK_PROC_ERR_FILE;
    }
    unsigned long long ullTotal =
        (stSecond.ullBusy + stSecond.ullIdle) - (stFirst.ullBusy + stFirst.ullIdle);
    if (!osak_proc::ListProcesses(&vecPids)) {
        osak_proc::PrintOpenFailed("/proc");
        return OSAK_PROC_ERR_FILE;
    }
    std::vector<OSAK_S_ProcStat> vecOut;
    TakeSecondPass(vecPids, ullTotal, vecProcs, &vecOut);
    if (vecOut.empty()) {
        return OSAK_PROC_ERR_NOT_FOUND;
    }
    return osak_proc::HandOut(vecOut, ppstList, puiCount);
}

}  // extern "C"
