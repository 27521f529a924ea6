#ifndef SVC_CPU_CONTROL_H_
#define SVC_CPU_CONTROL_H_

/* The processor beside the adaptation strategy: the CPU consumption controller, which turns
 * successive samples of the system's processor times into a usage and decides whether the
 * media load should go down, up or stay, and the description of the processor with its
 * performance level. */

#include <stdint.h>

#include "zev_media_export.h"

/* The controller's decision values and thresholds (percent). */
typedef struct tagCPU_Info {
    uint8_t ucCpuUsage;        /* last usage */
    uint8_t ucAboveTimes;      /* samples in a row at or above the upper threshold */
    uint8_t ucBelowSlowTimes;  /* samples in a row below the stable threshold */
    uint8_t ucBelowQuickTimes; /* samples in a row below the lower threshold */
    int8_t cCoefficient;       /* hold-off exponent, 0 to 5 */
    uint8_t ucAboveThreshold;  /* 80 */
    uint8_t ucStableThreshold; /* 73 */
    uint8_t ucBelowThreshold;  /* 61 */
    uint32_t ulPrevSpeedUp;    /* 1 when the last decision was a speed-up */
} tagCPU_Info;

#define CPUINFO_VENDOR_LEN 32
#define CPUINFO_MODEL_LEN 64
#define CPUINFO_NAME_LEN 128

/* The processor as the machine describes it; filled once, on first use. */
typedef struct CPUINFO_T {
    int32_t iCoreCount;   /* physical cores of the online processors */
    int32_t iThreadCount; /* online processors */
    int32_t iFrequency;   /* highest clock, MHz; 0 when unknown */
    char szVendor[CPUINFO_VENDOR_LEN];
    char szDeviceModel[CPUINFO_MODEL_LEN];
    char szProcessorName[CPUINFO_NAME_LEN];
} CPUINFO_T;

#ifdef __cplusplus

/* One instance, g_CpuConsumptionControl, is built when the library is loaded. Its steps are
 * not serialised: step one controller from one thread. */
class ZEV_MEDIA_API CAsCpuConsumptionControl {
public:
    /* Thresholds 80, 73, 61; the first sample becomes the previous one. */
    CAsCpuConsumptionControl();
    virtual ~CAsCpuConsumptionControl();

    /* Takes a sample and keeps it as the previous one. */
    void SysTimesCpuInit();
    /* Forgets the previous sample. */
    void SysTimesCpuUninit();
    /* The processor times of all processors since boot, in clock ticks: idle, kernel
     * (including idle) and user. False, and nothing written, when they cannot be read. */
    bool GetSystemUsageTimes(uint64_t *pullIdleTime, uint64_t *pullKernelTime,
                             uint64_t *pullUserTime);
    /* Usage percent since the previous sample, which the new sample replaces; 0 when the
     * times have not advanced (or went backwards). */
    uint8_t GetSystemTimesCpuUsage();
    uint8_t GetCpuUsage();
    /* Copies the decision values out: 1; 0 for null. */
    int32_t GetCpuCtrlParams(tagCPU_Info *pstCpuInfo);
    /* One control step on a fresh usage sample: -1 speed down, 1 speed up, 0 keep. */
    int32_t CPUAutoControl();

private:
    tagCPU_Info m_stCpuInfo;
    uint64_t m_ullPrevIdleTime;
    uint64_t m_ullPrevKernelTime;
    uint64_t m_ullPrevUserTime;
};

ZEV_MEDIA_API extern CAsCpuConsumptionControl g_CpuConsumptionControl;

extern "C" {
#endif

/* The processor description, read on first use and never refreshed. */
ZEV_MEDIA_API int32_t GetCpuCoreCount(void);
ZEV_MEDIA_API int32_t GetCpuThreadCount(void);
ZEV_MEDIA_API int32_t GetCpuFrequency(void);
ZEV_MEDIA_API const char *GetCpuVendor(void);
ZEV_MEDIA_API const char *GetCpuProcessorName(void);
/* 0, 1 or 2 from the core and thread counts (and an "i7" in the processor name). */
ZEV_MEDIA_API uint32_t GetCpuPerformanceLevel(void);
/* Logs the description. */
ZEV_MEDIA_API void DumpCpuInfo(void);

#ifdef __cplusplus
}
#endif

#endif
