#ifndef MMA_CODEC_H_
#define MMA_CODEC_H_

// Codecs of the audio service: the service's codec numbers, the codec rule that sizes a codec's
// packets and rate, and the engine's default description of a codec.

#include <stdint.h>

#include "mma_records.h"
#include "zev_audio.h"

// Codec numbers, by exact codec name.
enum MmaCodecNo : int32_t {
    kMmaCodecNone = -1,
    kMmaCodecPcmu = 0,
    kMmaCodecPcma = 1,
    kMmaCodecIlbc = 2,
    kMmaCodecOpus = 3,
    kMmaCodecAmr = 4,
    kMmaCodecAmrWb = 5,
    kMmaCodecG722 = 6,
    kMmaCodecG729 = 7,
    kMmaCodecAacLd = 8,
    kMmaCodecG7231 = 9,
    kMmaCodecG728 = 10,
    kMmaCodecQzaLd = 11,
    kMmaCodecG7221 = 12,
    kMmaCodecG7222 = 13,
};

// The number of a codec name; kMmaCodecNone for a name not in the table or null.
int32_t MMACodecNumber(const char *pszName);

// The numbers record of a codec lookup: send and receive number, and the VAD word of a
// looked-up "G729" (1 otherwise).
struct MmaCodecNumbers {
    int32_t iEncNo;
    int32_t iDecNo;
    int32_t iVad;
};

// Looks the codec up: with switch 0x30000 into iEncNo, else into iDecNo. 0; 1 for a name not
// in the table ("Failed to find codec(%s,%d)"); 4 for a null argument.
uint32_t AudioGetCodec(const tagMMACODEC *pstCodec, MmaCodecNumbers *pstNumbers,
                       unsigned long ulSwitch);

// The codec rule: sets iRate and iPacketSize of the record for the codec number, the packet
// time (ms) and the sample rate (Hz), iRate holding the channel's bandwidth in bit/s (0 none)
// on entry; for AMR it also sets the engine channel's payload formats.
void ConfigAMRFormat(int32_t iCodecNo, uint32_t uiPacketTime, uint32_t uiSampleRate,
                     int32_t iChannel, _ZEV_CODEC_PARAMS_STRU *pstCodec);

// The bit rate of a codec with a plug-in for a bandwidth of iBitRate bit/s, by the codec's own
// description at the sample rate (Hz): AMR and AMR-WB the highest mode at or below it (the
// lowest below them all), Opus the bandwidth within the rate's range; 0 gives the codec's
// default. A codec without a plug-in keeps iBitRate.
int32_t MMACodecBitRate(int32_t iCodecNo, uint32_t uiSampleRate, int32_t iBitRate);

// Opus at a sample rate (Hz): its default bit rate (12000 at 8000 Hz, 15000 at 12000 Hz,
// 30000 at 16000 Hz, 31000 at 24000 Hz, 64000 at 48000 Hz) and the samples of a 20 ms packet.
int32_t MMAOpusBitRate(uint32_t uiSampleRate);
int32_t MMAOpus20MsSamples(uint32_t uiSampleRate);

// The engine's description and encode mode of the first codec whose name contains the given
// name. 0 found; 1 not found or a null argument.
uint32_t GetDefaultCodecInfo(const char *pszCodecName, _ZEV_CODEC_PARAMS_STRU *pstCodec,
                             _ZEV_ENCODE_MODE_STRU *pstMode);

// The sample rate (Hz) of the codec whose name equals the given one; 8000 when none does or
// for null; 2 while the service is not initialised.
uint32_t GetSampleRate(const char *pszCodecName);

// What the codec capabilities say of an engine codec: the name given (null: the engine's own),
// frames per packet and packet time (ms), by exact engine name.
struct MmaCodecCapsRow {
    const char *pszEngineName;
    const char *pszName;
    uint32_t uiFrames;
    uint32_t uiPacketTime;
};
const MmaCodecCapsRow &MMACodecCapsOf(const char *pszEngineName);

#endif
