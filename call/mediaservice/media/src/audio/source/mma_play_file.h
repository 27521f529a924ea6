#ifndef MMA_PLAY_FILE_H_
#define MMA_PLAY_FILE_H_

// Local file play and its file-play channel.

#include <stdint.h>

#include "zev_audio.h"

// The engine's loop value of a play count: n >= 0 gives n - 1 (0, endless, gives -1), -1 gives
// -1 and any other negative count 0 (one play).
int32_t MMAPlayLoopValue(int32_t iLoop);

// The file-play channel's Opus settings: for an "opus" record, 20 ms packets at the file's rate
// and the rate's bit rate (64000 at 48000 Hz, 31000 at 24000 Hz, else 30000); other codecs keep
// their defaults.
void MMAPlayFileOpusRule(uint32_t uiSampleRate, _ZEV_CODEC_PARAMS_STRU *pstCodec);

#endif
