#ifndef MEDIA_AUDIO_CODEC_PLAN_H_
#define MEDIA_AUDIO_CODEC_PLAN_H_
/* What the audio codecs of the host's records can run at, as the audio service and its engine
 * code them: checked where a host opens a channel or stream, so that a combination they would
 * refuse is refused at the call rather than opening a silent channel. The media API's sessions
 * and the RTC media layer share it. */
#include <stdint.h>

/* The sample rate of a host's audio record in kHz. The records give kHz; a value of 8000 or
 * more is a host's Hz (48000 for 48), taken as such. */
uint32_t MediaAudioRateKhz(uint32_t uiRate);

/* Why the codec of a host's audio record cannot run as the record asks, after the codec table
 * (enType, its sample rate in kHz and payload type as the table leaves them, packet time in
 * ms, 0 for 20); null when it can. Opus codes 8, 12, 16, 24 and 48 kHz (0: the engine's 16) in
 * packets of one to three 20 ms frames; a payload type is 0 to 127; a type past the table
 * names no codec. Whether the engine carries the codec is the caller's to ask
 * (CAudio::CodecListed, the RTC layer's engine lookup). */
const char *MediaAudioCodecRefusal(uint32_t enType, uint32_t uiRateKhz, uint32_t uiPacketTime,
                                   uint32_t uiPayloadType);

#endif
