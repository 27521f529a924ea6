#ifndef RTC_AUDIO_MASKS_H_
#define RTC_AUDIO_MASKS_H_

/* The mask bits of _AudioCaps as the RTC media layer reads them, and the gains they carry. */

#include <stdint.h>

#include "media_service_types.h"

/* _AudioCaps.uiParamMask */
constexpr uint32_t kRtcCapsDevice = 0x1;
constexpr uint32_t kRtcCapsParams = 0x2;
constexpr uint32_t kRtcCapsRoute = 0x4;
/* stAudioDevice.uiParamMask */
constexpr uint32_t kRtcDeviceCapture = 0x1;
constexpr uint32_t kRtcDevicePlayback = 0x4;
constexpr uint32_t kRtcDeviceOptions = 0x8;
/* stAudioParams.uiParamMask */
constexpr uint32_t kRtcParamsInGain = 0x1;
constexpr uint32_t kRtcParamsOutGain = 0x2;
constexpr uint32_t kRtcParamsVolume = 0x4;
/* stAudioParams.uiDvMask */
constexpr uint32_t kRtcMuteMic = 0x1;
constexpr uint32_t kRtcMuteSpeaker = 0x2;

/* The input gain (params mask 0x1) and the output gain (0x2) of the record as scales of the
 * engine channel (tenths: 10 is 1.0); failures are recorded. */
void RtcAudioApplyGains(const _AudioCaps &stCaps, int32_t iChannel);

#endif
