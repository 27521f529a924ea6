// Reader of /proc/<pid>/stat lines and of the process list.
#include "osak_proc_stat.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "osak_mem.h"

namespace osak_proc {

namespace {

// The statistics read no more than this of any stat file; the fields used end well before.
const size_t kStatReadMax = 512;

bool IsFieldSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool AllDigits(const char *pcText)
{
    if (*pcText == '\0') {
        return false;
    }
    for (; *pcText != '\0'; ++pcText) {
        if (!isdigit(static_cast<unsigned char>(*pcText))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void PrintOpenFailed(const char *pcPath)
{
    printf("%s,%s \n", "Open proc file system failed", pcPath != nullptr ? pcPath : "");
}

void PrintNullTexts()
{
    printf("%s,%s \n", "(null)", "(null)");
}

StatRead ReadProcStat(const char *pcPath, ProcStat *pstStat)
{
    FILE *pstFile = fopen(pcPath, "rb");
    if (pstFile == nullptr) {
        return StatRead::kMissing;
    }
    size_t uiLen = fread(pstStat->acText, 1, kStatReadMax, pstFile);
    fclose(pstFile);
    pstStat->acText[uiLen] = '\0';

    char *pcOpen = strchr(pstStat->acText, '(');
    char *pcClose = strrchr(pstStat->acText, ')');
    if (pcOpen == nullptr || pcClose == nullptr || pcClose < pcOpen) {
        return StatRead::kMalformed;
    }
    size_t uiNameLen = static_cast<size_t>(pcClose - pcOpen - 1);
    uiNameLen = std::min(uiNameLen, sizeof(pstStat->acName) - 1);
    memcpy(pstStat->acName, pcOpen + 1, uiNameLen);
    pstStat->acName[uiNameLen] = '\0';

    const char *pcField = pcClose + 1;
    while (IsFieldSpace(*pcField)) {
        ++pcField;
    }
    if (*pcField == '\0') {
        return StatRead::kMalformed;
    }
    pstStat->pcField3 = pcField;
    return StatRead::kOk;
}

StatRead ReadProcStatOf(int iPid, ProcStat *pstStat)
{
    char acPath[32];
    snprintf(acPath, sizeof(acPath), "/proc/%d/stat", iPid);
    return ReadProcStat(acPath, pstStat);
}

bool StatField(const ProcStat &stStat, int iField, unsigned long long *pullValue)
{
    const char *pcField = stStat.pcField3;
    for (int i = 3; i < iField; ++i) {
        pcField = strchr(pcField, ' ');
        if (pcField == nullptr) {
            return false;
        }
        while (IsFieldSpace(*pcField)) {
            ++pcField;
        }
    }
    if (!isdigit(static_cast<unsigned char>(*pcField))) {
        return false;
    }
    *pullValue = strtoull(pcField, nullptr, 10);
    return true;
}

bool ListIds(const char *pcDir, std::vector<int> *pvecIds)
{
    DIR *pstDir = opendir(pcDir);
    if (pstDir == nullptr) {
        return false;
    }
    pvecIds->clear();
    while (struct dirent *pstEntry = readdir(pstDir)) {
        if (AllDigits(pstEntry->d_name)) {
            pvecIds->push_back(atoi(pstEntry->d_name));
        }
    }
    closedir(pstDir);
    std::sort(pvecIds->begin(), pvecIds->end());
    return true;
}

bool ListProcesses(std::vector<int> *pvecPids)
{
    return ListIds("/proc", pvecPids);
}

void *CopyOut(const void *pData, size_t uiBytes)
{
    if (uiBytes == 0) {
        return nullptr;
    }
    void *pOut = OSAK_MemMallocD(static_cast<uint32_t>(uiBytes), __LINE__, __FILE__);
    if (pOut != nullptr) {
        memcpy(pOut, pData, uiBytes);
    }
    return pOut;
}

}  // namespace osak_proc
