/* The processor description: core and thread counts, clock, vendor, device model and
 * processor name, read once from /proc/cpuinfo and /sys, and the performance level derived
 * from them. */

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "SvcStrategyInternal.h"
#include "nuv_safe.h"
#include "osak_file.h"
#include "osak_string.h"

namespace {

/* Processor numbers beyond this are not looked at. */
constexpr int kMaxCpuId = 4095;

/* The first line of a small file without its line end; empty when it cannot be read. */
std::string SvcCpuReadFirstLine(const std::string &path)
{
    FILE *pstFile = OSAK_Fopen(path.c_str(), "r");
    if (pstFile == nullptr) {
        return std::string();
    }
    char acLine[256];
    std::string line;
    if (OSAK_Fgets(acLine, sizeof(acLine), pstFile) != nullptr) {
        line = acLine;
    }
    OSAK_Fclose(pstFile);
    /* Device-tree texts end in a zero byte, which ends the copy; others in a line end. */
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

std::string SvcCpuTrim(const std::string &text)
{
    size_t ulBegin = 0;
    size_t ulEnd = text.size();
    while (ulBegin < ulEnd && isspace(static_cast<unsigned char>(text[ulBegin]))) {
        ++ulBegin;
    }
    while (ulEnd > ulBegin && isspace(static_cast<unsigned char>(text[ulEnd - 1]))) {
        --ulEnd;
    }
    return text.substr(ulBegin, ulEnd - ulBegin);
}

/* What /proc/cpuinfo says, first value of each key ("key<tabs>: value" lines). */
struct SvcCpuInfoText {
    std::string vendorId;     /* x86 */
    std::string implementer;  /* ARM: hexadecimal implementer code */
    std::string modelName;    /* x86 and newer ARM kernels */
    std::string processor;    /* older ARM kernels: the processor's name */
    std::string hardware;     /* ARM: the board or SoC */
    int iProcessorLines = 0;  /* "processor" entries */
    int iCoresPerPackage = 0; /* x86 "cpu cores" */
    std::set<std::string> packages;
    double dMaxMHz = 0.0; /* x86 "cpu MHz" */
};

void SvcCpuReadCpuinfo(const std::string &path, SvcCpuInfoText *pstText)
{
    FILE *pstFile = OSAK_Fopen(path.c_str(), "r");
    if (pstFile == nullptr) {
        return;
    }
    char acLine[1024];
    while (OSAK_Fgets(acLine, sizeof(acLine), pstFile) != nullptr) {
        const char *pcColon = OSAK_StrChr(acLine, ':');
        if (pcColon == nullptr) {
            continue;
        }
        std::string key = SvcCpuTrim(std::string(acLine, static_cast<size_t>(pcColon - acLine)));
        std::string value = SvcCpuTrim(std::string(pcColon + 1));
        auto first = [&value](std::string &field) {
            if (field.empty()) {
                field = value;
            }
        };
        if (key == "processor") {
            /* ARM kernels name the processor under the same key as the numbered entries. */
            if (!value.empty() && isdigit(static_cast<unsigned char>(value[0]))) {
                ++pstText->iProcessorLines;
            } else {
                first(pstText->processor);
            }
        } else if (key == "Processor") {
            first(pstText->processor);
        } else if (key == "vendor_id") {
            first(pstText->vendorId);
        } else if (key == "CPU implementer") {
            first(pstText->implementer);
        } else if (key == "model name") {
            first(pstText->modelName);
        } else if (key == "Hardware") {
            first(pstText->hardware);
        } else if (key == "cpu cores") {
            pstText->iCoresPerPackage = atoi(value.c_str());
        } else if (key == "physical id") {
            pstText->packages.insert(value);
        } else if (key == "cpu MHz") {
            double dMHz = atof(value.c_str());
            pstText->dMaxMHz = dMHz > pstText->dMaxMHz ? dMHz : pstText->dMaxMHz;
        }
    }
    OSAK_Fclose(pstFile);
}

/* The processors of a list such as "0-3,6,8-11". */
std::set<int> SvcCpuParseList(const std::string &list)
{
    std::set<int> cpus;
    const char *pc = list.c_str();
    while (*pc != '\0') {
        char *pcEnd = nullptr;
        long lFirst = strtol(pc, &pcEnd, 10);
        if (pcEnd == pc) {
            break;
        }
        long lLast = lFirst;
        pc = pcEnd;
        if (*pc == '-') {
            ++pc;
            lLast = strtol(pc, &pcEnd, 10);
            if (pcEnd == pc) {
                break;
            }
            pc = pcEnd;
        }
        for (long l = lFirst < 0 ? 0 : lFirst; l <= lLast && l <= kMaxCpuId; ++l) {
            cpus.insert(static_cast<int>(l));
        }
        if (*pc != ',') {
            break;
        }
        ++pc;
    }
    return cpus;
}

/* Vendors by their ARM implementer code. */
const char *SvcCpuImplementerName(const std::string &code)
{
    static const struct {
        unsigned long ulCode;
        const char *pcName;
    } kVendors[] = {{0x41, "ARM"},    {0x42, "Broadcom"}, {0x43, "Cavium"},  {0x48, "HiSilicon"},
                    {0x4e, "NVIDIA"}, {0x51, "Qualcomm"}, {0x53, "Samsung"}, {0x61, "Apple"}};
    char *pcEnd = nullptr;
    unsigned long ulCode = strtoul(code.c_str(), &pcEnd, 0);
    if (pcEnd == code.c_str()) {
        return nullptr;
    }
    for (const auto &v : kVendors) {
        if (v.ulCode == ulCode) {
            return v.pcName;
        }
    }
    return nullptr;
}

void SvcCpuCopyText(char *pcDest, size_t ulSize, const std::string &text)
{
    nuv_strncpy_s(pcDest, ulSize, text.c_str(), text.size() < ulSize ? text.size() : ulSize - 1);
}

CPUINFO_T s_stCpuInfo;
std::once_flag s_cpuInfoOnce;

void InitializeCpuInfo()
{
    MEDIASERVICE_LOG(E_LOG_INFO, "=== InitializeCpuInfo. begin.");
    SvcCpuInfoRead(&s_stCpuInfo, "/proc", "/sys");
    MEDIASERVICE_LOG(E_LOG_INFO, "=== InitializeCpuInfo. end.");
}

const CPUINFO_T &SvcCpuInfo()
{
    /* Filled once, whichever thread asks first. */
    std::call_once(s_cpuInfoOnce, InitializeCpuInfo);
    return s_stCpuInfo;
}

}  // namespace

void SvcCpuInfoRead(CPUINFO_T *pstInfo, const char *pcProcRoot, const char *pcSysRoot)
{
    *pstInfo = CPUINFO_T();
    const std::string proc(pcProcRoot);
    const std::string cpuDir = std::string(pcSysRoot) + "/devices/system/cpu";

    SvcCpuInfoText stText;
    SvcCpuReadCpuinfo(proc + "/cpuinfo", &stText);

    /* Threads: the online processors; cores: their distinct (package, core) pairs. */
    std::set<int> online = SvcCpuParseList(SvcCpuReadFirstLine(cpuDir + "/online"));
    std::set<std::pair<std::string, std::string>> cores;
    long lMaxKHz = 0;
    for (int iCpu : online) {
        const std::string dir = cpuDir + "/cpu" + std::to_string(iCpu);
        std::string core = SvcCpuReadFirstLine(dir + "/topology/core_id");
        if (!core.empty()) {
            cores.insert({SvcCpuReadFirstLine(dir + "/topology/physical_package_id"), core});
        }
        long lKHz = atol(SvcCpuReadFirstLine(dir + "/cpufreq/cpuinfo_max_freq").c_str());
        lMaxKHz = lKHz > lMaxKHz ? lKHz : lMaxKHz;
    }
    int iThreads = static_cast<int>(online.size());
    if (iThreads == 0) {
        iThreads = stText.iProcessorLines;
    }
    int iCores = static_cast<int>(cores.size());
    if (iCores == 0 && stText.iCoresPerPackage > 0) {
        int iPackages = stText.packages.empty() ? 1 : static_cast<int>(stText.packages.size());
        iCores = stText.iCoresPerPackage * iPackages;
    }
    if (iCores == 0 || iCores > iThreads) {
        iCores = iThreads;
    }
    pstInfo->iCoreCount = iCores;
    pstInfo->iThreadCount = iThreads;
    /* The highest clock of any processor (the big cores of a big.LITTLE device), MHz. */
    pstInfo->iFrequency = lMaxKHz > 0 ? static_cast<int32_t>(lMaxKHz / 1000)
                                      : static_cast<int32_t>(stText.dMaxMHz + 0.5);

    std::string vendor = stText.vendorId;
    if (vendor.empty() && !stText.implementer.empty()) {
        const char *pcName = SvcCpuImplementerName(stText.implementer);
        vendor = pcName != nullptr ? pcName : stText.implementer;
    }
    std::string model =
        SvcCpuReadFirstLine(std::string(pcSysRoot) + "/firmware/devicetree/base/model");
    if (model.empty()) {
        model = SvcCpuReadFirstLine(std::string(pcSysRoot) + "/class/dmi/id/product_name");
    }
    if (model.empty()) {
        model = stText.hardware;
    }
    std::string name = !stText.modelName.empty()   ? stText.modelName
                       : !stText.processor.empty() ? stText.processor
                                                   : stText.hardware;
    SvcCpuCopyText(pstInfo->szVendor, sizeof(pstInfo->szVendor), vendor);
    SvcCpuCopyText(pstInfo->szDeviceModel, sizeof(pstInfo->szDeviceModel), model);
    SvcCpuCopyText(pstInfo->szProcessorName, sizeof(pstInfo->szProcessorName), name);
}

uint32_t SvcCpuPerformanceLevelOf(const CPUINFO_T *pstInfo)
{
    const bool bI7 = OSAK_StrStr(pstInfo->szProcessorName, "i7") != nullptr;
    if (pstInfo->iCoreCount <= 3) {
        return pstInfo->iThreadCount <= 3 ? 0 : (bI7 ? 1 : 0);
    }
    if (pstInfo->iCoreCount == 4) {
        return pstInfo->iThreadCount <= 7 ? 1 : (bI7 ? 2 : 1);
    }
    return 2;
}

int32_t GetCpuCoreCount(void)
{
    return SvcCpuInfo().iCoreCount;
}

int32_t GetCpuThreadCount(void)
{
    return SvcCpuInfo().iThreadCount;
}

int32_t GetCpuFrequency(void)
{
    return SvcCpuInfo().iFrequency;
}

const char *GetCpuVendor(void)
{
    return SvcCpuInfo().szVendor;
}

const char *GetCpuProcessorName(void)
{
    return SvcCpuInfo().szProcessorName;
}

uint32_t GetCpuPerformanceLevel(void)
{
    return SvcCpuPerformanceLevelOf(&SvcCpuInfo());
}

void DumpCpuInfo(void)
{
    const CPUINFO_T &st = SvcCpuInfo();
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. >>>>");
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. processor name:%s ", st.szProcessorName);
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. vendor        :%s ", st.szVendor);
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. device model  :%s ", st.szDeviceModel);
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. core count    :%d ", st.iCoreCount);
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. thread count  :%d ", st.iThreadCount);
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. frequency     :%d ", st.iFrequency);
    MEDIASERVICE_LOG(E_LOG_INFO, "=== DumpCpuInfo. <<<<");
}
