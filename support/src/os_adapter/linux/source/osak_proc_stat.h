// Reading the kernel's per-process files under /proc, shared by the statistics functions.
#ifndef OSAK_PROC_STAT_H_
#define OSAK_PROC_STAT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "osak_proc.h"

namespace osak_proc {

// Messages the statistics functions print to standard output.
void PrintOpenFailed(const char *pcPath);
void PrintNullTexts();

// One /proc/<pid>/stat line, as far as its first 512 bytes reach:
//
//   1234 (name) S 1 1234 1234 0 -1 4194560 ... 17 5 ... 51654656 1301 ...
//   pid  comm   3 4 ...                        14 15     23       24
//
// Field 2 is the command name in parentheses. The name may itself hold blanks and
// parentheses, so it ends at the last ")" and fields are counted from there on.
struct ProcStat {
    char acText[513];
    char acName[18];       // the name, at most 17 characters
    const char *pcField3;  // the state letter, just after ") "
};

enum class StatRead { kOk, kMissing, kMalformed };

StatRead ReadProcStat(const char *pcPath, ProcStat *pstStat);
StatRead ReadProcStatOf(int iPid, ProcStat *pstStat);

// Field number iField (3 or more) as an unsigned number; false when the line ends first.
bool StatField(const ProcStat &stStat, int iField, unsigned long long *pullValue);

// Ids of every process, from the all-digit entries of /proc; false when /proc cannot be read.
bool ListProcesses(std::vector<int> *pvecPids);
// All-digit entries of a folder, in increasing order; false when it cannot be read.
bool ListIds(const char *pcDir, std::vector<int> *pvecIds);

// Copies a work list into a block from OSAK_MemMallocD for the caller; null for none.
void *CopyOut(const void *pData, size_t uiBytes);

// Hands a non-empty work list to the caller in a block from CopyOut: OSAK_PROC_OK with the
// list and its count, else the null-texts message and OSAK_PROC_ERR_NOT_FOUND.
template <typename T>
uint32_t HandOut(const std::vector<T> &vecList, T **ppList, uint32_t *puiCount)
{
    void *pList = CopyOut(vecList.data(), vecList.size() * sizeof(T));
    if (pList == nullptr) {
        PrintNullTexts();
        return OSAK_PROC_ERR_NOT_FOUND;
    }
    *ppList = static_cast<T *>(pList);
    *puiCount = static_cast<uint32_t>(vecList.size());
    return OSAK_PROC_OK;
}

}  // namespace osak_proc

#endif
