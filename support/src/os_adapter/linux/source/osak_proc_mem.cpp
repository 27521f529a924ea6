// Memory totals from /proc/meminfo and a memory figure per process.
#include "osak_proc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "osak_proc_stat.h"

namespace {

using osak_proc::ProcStat;
using osak_proc::StatRead;

// The two totals are the first lines of /proc/meminfo, in kB:
//
//   MemTotal:       32791264 kB
//   MemFree:         1234567 kB
const size_t kMeminfoReadMax = 512;

bool FindMeminfoValue(const char *pcText, const char *pcLabel, uint32_t *puiValue)
{
    const char *pcAt = strstr(pcText, pcLabel);
    if (pcAt == nullptr) {
        return false;
    }
    *puiValue = static_cast<uint32_t>(strtoul(pcAt + strlen(pcLabel), nullptr, 10));
    return true;
}

bool ReadMeminfo(uint32_t *puiTotal, uint32_t *puiFree)
{
    FILE *pstFile = fopen("/proc/meminfo", "rb");
    if (pstFile == nullptr) {
        return false;
    }
    char acText[kMeminfoReadMax + 1];
    size_t uiLen = fread(acText, 1, kMeminfoReadMax, pstFile);
    fclose(pstFile);
    acText[uiLen] = '\0';
    return FindMeminfoValue(acText, "MemTotal: ", puiTotal) &&
           FindMeminfoValue(acText, "MemFree: ", puiFree);
}

// The figure of a process: virtual size in bytes (field 23) plus resident pages (field 24),
// kept to the low 32 bits as the record holds no more.
StatRead ReadMemFigure(int iPid, OSAK_S_ProcStat *pstOut)
{
    ProcStat stStat;
    StatRead eRead = osak_proc::ReadProcStatOf(iPid, &stStat);
    if (eRead != StatRead::kOk) {
        return eRead;
    }
    unsigned long long ullVirtual = 0;
    unsigned long long ullResident = 0;
    if (!osak_proc::StatField(stStat, 23, &ullVirtual) ||
        !osak_proc::StatField(stStat, 24, &ullResident)) {
        return StatRead::kMalformed;
    }
    memcpy(pstOut->acName, stStat.acName, sizeof(stStat.acName));
    pstOut->uiValue = static_cast<uint32_t>(ullVirtual + ullResident);
    return StatRead::kOk;
}

}  // namespace

extern "C" {

NUV_OSAK_API uint32_t OSAK_OS_GetMEMAllocRate(uint32_t *puiTotal, uint32_t *puiFree,
                                              uint32_t *puiCount, OSAK_S_ProcStat **ppstList)
{
    // A list that is still set would be lost if it were overwritten.
    if (puiTotal == nullptr || puiFree == nullptr || puiCount == nullptr || ppstList == nullptr ||
        *ppstList != nullptr) {
        osak_proc::PrintNullTexts();
        return OSAK_PROC_ERR_PARAM;
    }
    if (!ReadMeminfo(puiTotal, puiFree)) {
        return OSAK_PROC_ERR_FILE;
    }
    std::vector<int> vecPids;
    if (!osak_proc::ListProcesses(&vecPids)) {
        osak_proc::PrintOpenFailed("/proc");
        return OSAK_PROC_ERR_FILE;
    }
    std::vector<OSAK_S_ProcStat> vecOut;
    for (int iPid : vecPids) {
        OSAK_S_ProcStat stOut = {};
        StatRead eRead = ReadMemFigure(iPid, &stOut);
        // A process that ended while /proc was walked is left out; the walk goes on.
        if (eRead == StatRead::kMissing) {
            continue;
        }
        if (eRead == StatRead::kMalformed) {
            return OSAK_PROC_ERR_FILE;
        }
        vecOut.push_back(stOut);
    }
    *puiCount = 0;
    if (vecOut.empty()) {
        return OSAK_PROC_OK;
    }
    return osak_proc::HandOut(vecOut, ppstList, puiCount);
}

}  // extern "C"
