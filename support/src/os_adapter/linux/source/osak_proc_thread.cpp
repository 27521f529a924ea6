// The thread list of a process found by its name.
#include "osak_proc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "osak_proc_stat.h"

namespace {

using osak_proc::ProcStat;
using osak_proc::StatRead;

// The kernel keeps 15 characters of a program name; a longer name given by the caller
// matches a process whose kept name is its first 15 characters.
const size_t kKeptNameLen = 15;

struct StateLetter {
    char cLetter;
    int32_t iState;
};

const StateLetter kStates[] = {
    {'R', OSAK_THREAD_RUNNING}, {'S', OSAK_THREAD_SLEEPING}, {'D', OSAK_THREAD_DISK},
    {'T', OSAK_THREAD_STOPPED}, {'W', OSAK_THREAD_PAGING},
};

int32_t StateOf(char cLetter)
{
    for (const StateLetter &stState : kStates) {
        if (stState.cLetter == cLetter) {
            return stState.iState;
        }
    }
    return OSAK_THREAD_OTHER;
}

bool NameMatches(const char *pcStatName, const char *pcName)
{
    if (strcmp(pcStatName, pcName) == 0) {
        return true;
    }
    return strlen(pcStatName) == kKeptNameLen && strncmp(pcStatName, pcName, kKeptNameLen) == 0;
}

// A process of that name counts as the one searched for unless its parent has the name too
// (then it is a child of the program, and the walk goes on to find the program itself).
// A parent that cannot be read (id 0, or ended meanwhile) does not have the name.
bool IsProgramRoot(const ProcStat &stStat, const char *pcName)
{
    unsigned long long ullParent = 0;
    if (!osak_proc::StatField(stStat, 4, &ullParent) || ullParent == 0) {
        return true;
    }
    ProcStat stParent;
    if (osak_proc::ReadProcStatOf(static_cast<int>(ullParent), &stParent) != StatRead::kOk) {
        return true;
    }
    return !NameMatches(stParent.acName, pcName);
}

bool FindProgram(const std::vector<int> &vecPids, const char *pcName, int *piPid)
{
    ProcStat stStat;
    for (int iPid : vecPids) {
        if (osak_proc::ReadProcStatOf(iPid, &stStat) == StatRead::kOk &&
            NameMatches(stStat.acName, pcName) && IsProgramRoot(stStat, pcName)) {
            *piPid = iPid;
            return true;
        }
    }
    return false;
}

bool ReadThread(int iId, OSAK_S_ThreadStat *pstOut)
{
    ProcStat stStat;
    if (osak_proc::ReadProcStatOf(iId, &stStat) != StatRead::kOk) {
        char acPath[32];
        snprintf(acPath, sizeof(acPath), "/proc/%d/stat", iId);
        osak_proc::PrintOpenFailed(acPath);
        return false;
    }
    pstOut->uiId = static_cast<uint32_t>(iId);
    pstOut->iState = StateOf(stStat.pcField3[0]);
    return true;
}

// Threads from the task folder: the process itself first, then the others by id.
void ListTasks(int iPid, const std::vector<int> &vecTids, std::vector<OSAK_S_ThreadStat> *pvecOut)
{
    OSAK_S_ThreadStat stThread;
    if (ReadThread(iPid, &stThread)) {
        pvecOut->push_back(stThread);
    }
    for (int iTid : vecTids) {
        if (iTid != iPid && ReadThread(iTid, &stThread)) {
            pvecOut->push_back(stThread);
        }
    }
}

// Kernels without task folders run threads as processes of the same name: the program,
// its children of that name, and the children of the last such child.
void ListChildProcesses(int iPid, const std::vector<int> &vecPids, const char *pcName,
                        std::vector<OSAK_S_ThreadStat> *pvecOut)
{
    OSAK_S_ThreadStat stThread;
    if (ReadThread(iPid, &stThread)) {
        pvecOut->push_back(stThread);
    }
    int iParent = iPid;
    for (int iLevel = 0; iLevel < 2; ++iLevel) {
        int iLastChild = -1;
        ProcStat stStat;
        for (int iChild : vecPids) {
            unsigned long long ullParent = 0;
            if (osak_proc::ReadProcStatOf(iChild, &stStat) == StatRead::kOk &&
                NameMatches(stStat.acName, pcName) && osak_proc::StatField(stStat, 4, &ullParent) &&
                ullParent == static_cast<unsigned long long>(iParent)) {
                pvecOut->push_back({static_cast<uint32_t>(iChild), StateOf(stStat.pcField3[0])});
                iLastChild = iChild;
            }
        }
        if (iLastChild < 0) {
            return;
        }
        iParent = iLastChild;
    }
}

}  // namespace

extern "C" {

NUV_OSAK_API uint32_t OSAK_OS_GetProcThread(const char *pcName, uint32_t *puiCount,
                                            OSAK_S_ThreadStat **ppstList)
{
    if (pcName == nullptr || puiCount == nullptr || ppstList == nullptr) {
        osak_proc::PrintNullTexts();
        return OSAK_PROC_ERR_PARAM;
    }
    std::vector<int> vecPids;
    if (!osak_proc::ListProcesses(&vecPids)) {
        printf("OSAK_ScanDir ERROR: %s\n", strerror(errno));
        return OSAK_PROC_ERR_FILE;
    }
    int iPid = 0;
    if (!FindProgram(vecPids, pcName, &iPid)) {
        printf("%s,%s \n", "Can not find this process: ", pcName);
        return OSAK_PROC_ERR_FILE;
    }

    std::vector<OSAK_S_ThreadStat> vecOut;
    char acTaskDir[32];
    snprintf(acTaskDir, sizeof(acTaskDir), "/proc/%d/task", iPid);
    std::vector<int> vecTids;
    if (osak_proc::ListIds(acTaskDir, &vecTids)) {
        ListTasks(iPid, vecTids, &vecOut);
    } else {
        ListChildProcesses(iPid, vecPids, pcName, &vecOut);
    }
    if (vecOut.empty()) {
        printf("%s,%s \n", "Can not find this process: ", pcName);
        return OSAK_PROC_ERR_FILE;
    }
    return osak_proc::HandOut(vecOut, ppstList, puiCount);
}

}  // extern "C"
