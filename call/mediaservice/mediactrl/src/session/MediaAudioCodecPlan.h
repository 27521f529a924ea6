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

/* Opus at a sample rate of 0 runs at the rate the header names for it. */
constexpr uint32_t kMediaOpusDefaultRateKhz = 16;

/* The rate (kHz) a codec runs at for the record's rate in kHz: a default (0) is the value it
 * stands for, so that the packet size and the reports follow it. */
uint32_t MediaAudioCodecRateKhz(uint32_t enType, uint32_t uiRateKhz);

/* Why the codec of a host's audio record cannot run as the record asks; null when it can.
 * enType and uiPayloadType are the record's (a payload type above 127 is refused for every
 * codec, those with a static type of their own too), uiRateKhz the rate in kHz as the codec
 * table leaves it, uiPacketTime in ms (0 for 20). Opus codes 8, 12, 16, 24 and 48 kHz (0: 16)
 * in packets of one to three 20 ms frames; PCMU, PCMA, G.722 and G.729 carry 10 to 180 ms in
 * steps of 10, AMR and AMR-WB 20 to 240 ms in steps of 20, iLBC 20 or 30 ms; a type past the
 * table names no codec. Whether the engine carries the codec is the caller's to ask
 * (CAudio::CodecListed, the RTC layer's engine lookup). */
const char *MediaAudioCodecRefusal(uint32_t enType, uint32_t uiRateKhz, uint32_t uiPacketTime,
                                   uint32_t uiPayloadType);

#endif
