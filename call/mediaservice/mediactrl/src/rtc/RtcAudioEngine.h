#ifndef RTC_AUDIO_ENGINE_H_
#define RTC_AUDIO_ENGINE_H_

/* The audio engine's state as the RTC media layer keeps it (CRTCAudio::s_bRTCAudioInited). */

#include <stdint.h>

/* The engine has started. */
constexpr uint32_t kRtcAudioStarted = 0x1;
/* The engine is the audio service's: the layer shares it and never stops it. */
constexpr uint32_t kRtcAudioShared = 0x2;

/* A failed ZEV_GetNofCodecs (iResult) outside the start: recorded and logged; an engine that
 * the layer started is terminated, and the layer counts as not started once its engine no
 * longer runs (terminated here, or a shared engine that its owner stopped). */
void RtcAudioCodecCountFailed(int32_t iResult);

struct tagMEDIA_STREAM_PARAMS;

/* True, with a line, when the layer cannot run the stream record's codec as it asks: a
 * protocol type other than Opus (14) and AAC-LD (12), a codec the running engine does not list
 * (AAC-LD), or what MediaAudioCodecRefusal refuses (Opus at a rate it does not code). */
bool RtcAudioStreamRefused(const tagMEDIA_STREAM_PARAMS *pstParams);

/* The layer's stop: terminates the engine when the layer started it (a shared engine is its
 * owner's to stop) and counts the layer as not started. */
void RtcAudioEngineStop();

#endif
