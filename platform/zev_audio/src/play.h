// File plays (to the speaker or into a channel's send signal), recordings and DTMF sending: the
// parts of a tick that the device functions start and stop.
#ifndef ZEV_AUDIO_PLAY_H
#define ZEV_AUDIO_PLAY_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "devices.h"
#include "play_source.h"
#include "record_file.h"
#include "zev_audio.h"

namespace zev {

// A file being played: its samples come from memory (play_source.h), whatever its size and
// however its file behaves.
struct FilePlay {
    int32_t iIndex = 0;     // plays to the speaker: 1 and up
    int32_t iChannel = -1;  // plays into a channel's send signal
    std::unique_ptr<PlaySource> source;
    float fScale = 1.0f;
    Resampler resampler;
};

// Checks the arguments of a play and opens its file (format 0 raw 16-bit PCM at 8000 Hz, 1 a
// mono WAV at 8000 to 48000 Hz, 2 raw 16-bit PCM at 16000 Hz) on the file's own thread.
// ZEV_ERR_FILE when it cannot be read or is not such a file, ZEV_ERR_BAD_VALUE for another
// format. It takes no engine state: callers run it before they take the engine's lock.
int32_t LoadPlay(const _ZEV_FILE_PARAMS_STRU *file, int32_t format, float scale, int32_t loop,
                 FilePlay *out);
// Appends `count` samples at `rate` (scaled, looping as asked; silence after the end, and where
// the file has not delivered in time). False once the last play has ended.
bool PullPlay(FilePlay &play, size_t count, int32_t rate, std::vector<int16_t> *out);

struct Recorder {
    int32_t iChannel = -1;
    int32_t iMode = 0;  // 0 sent side, 1 received side, 2 both mixed
    int32_t iRate = 8000;
    bool bPaused = false;
    std::unique_ptr<RecordFile> file;  // written on the file's own thread
    ZEV_PFN_RECORD_CALLBACK pfnCallback = nullptr;
    Resampler sentResampler, recvResampler;
    std::vector<int16_t> sent, recv;  // at the recording rate, waiting to be written
    uint64_t ulSamples = 0;
    bool bFailureRaised = false;  // the file took no more and the host was told
};

// Opens the sink of a recording: a WAV (8-bit for "L8") on the file's own thread, or the
// callback copied from the descriptor now. Callers run it before they take the engine's lock.
int32_t OpenRecorder(const _ZEV_FILE_PARAMS_STRU *file, const _ZEV_CODEC_PARAMS_STRU *codec,
                     Recorder *rec);
// Ends a recording's file: its header written with what the file took. ZEV_ERR_FILE when a
// write failed (a full disk) or the file could not be finished in time. Callers run it after
// they released the engine's lock.
int32_t CloseRecorder(Recorder *rec);

struct DtmfJob {
    int32_t iEvent = 0;
    bool bOutBand = true;
};

struct DtmfSender {
    std::deque<DtmfJob> queue;
    bool bActive = false;
    DtmfJob job;
    int32_t iTick = 0;  // ticks since the job began
    uint32_t uiTimestamp = 0;
    bool bLastReceived = false;
    uint32_t uiLastReceivedTs = 0;
};

// RFC 4733 event code of a digit: 0..15 as they are, or the characters 0-9 * # A-D.
int32_t DtmfEventOf(int32_t digit);
// Adds the tone pair of the event (or nothing past the tone's end) to `count` samples at `rate`,
// starting `offset` samples into the tone.
void AddDtmfTone(int32_t event, int32_t rate, size_t offset, int16_t *pcm, size_t count);

}  // namespace zev

#endif
