// The engine's codec list and its coders. Plug-in codecs are reached only through their tables
// (create, control 2, encode, pack, split, decode with `lost`, destroy); PCMU and PCMA are the
// engine's own.
#ifndef ZEV_AUDIO_CODEC_HOST_H
#define ZEV_AUDIO_CODEC_HOST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zev_audio.h"
#include "zev_codec_plugin.h"

namespace zev {

enum class Builtin { kNone, kPcmu, kPcma };

// One codec as the engine lists it.
struct CodecEntry {
    std::string name;
    int32_t iPayloadType = 0;
    int32_t iSampleRate = 8000;
    int32_t iBitRate = 64000;
    int32_t iFrameSize = 80;    // samples of the default frame
    int32_t iPacketSize = 160;  // default packet: the whole frames closest above 20 ms
    // The rate packet sizes are counted at, here and in the channel's codec records: 0 for the
    // coder's sample rate; 8000 for AMR-WB, whose packet size the service gives as packet
    // time x 8.
    int32_t iPacketClock = 0;
    int32_t iVad = 0;
    // The RTP payload is the codec's frames laid end to end (RFC 3551: G.722, G.729, iLBC): one
    // whose frames the split does not cover byte for byte has the wrong size.
    bool bWholeFrames = false;
    std::vector<uint32_t> frameSizes;  // every frame size the codec takes
    Builtin builtin = Builtin::kNone;
    const _ZEV_CODEC_FUNCS_STRU *pstTable = nullptr;
};

class CodecHost {
public:
    // Lists PCMU and PCMA, then the codec of every non-null slot, in slot order. A slot whose
    // entry gives no table, a table without the slots the engine needs, or a codec that makes
    // no coder (iLBC built without its codec) is left out.
    void Load(const _ZEV_INITPARAMS_STRU &params);
    void Clear() { list_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(list_.size()); }
    const CodecEntry *At(int32_t index) const;
    // Exact name first, then a case-insensitive match.
    const CodecEntry *Find(const char *pszName) const;

private:
    std::vector<CodecEntry> list_;
};

// The settings a channel asks of a coder.
struct CoderSettings {
    int32_t iSampleRate = 0;  // 0: the codec's own
    int32_t iBitRate = 0;     // 0: the codec's default
    int32_t iPacketSize = 0;  // samples per packet
    int32_t iVad = 0;
    int32_t iPayloadFormat = -1;  // AMR: 0 bandwidth-efficient, 1 octet-aligned
    int32_t iComplexity = 0;
    int32_t iFec = 0;
    int32_t iLossPercent = 0;
};

// One RTP payload of a packet time: the bytes [begin, end) of the encoded packet and the frame
// of the packet time it starts at (its timestamp is that frame's).
struct PayloadPiece {
    size_t begin = 0, end = 0;
    int32_t iFirstFrame = 0;
    bool bAfterSilence = false;  // a SID frame or a frame held back came just before it
};

// Encodes whole packets: packet size / frame size frames, joined by the pack slot when there is
// one, else laid one after another. Laid end to end (RFC 3551: G.729, iLBC, G.722), a payload
// is frames sent one after the other: a frame held back (DTX) ends it, and so does a silence
// description (SID) frame, which may only come last (RFC 3551 4.5.6: at most one Annex B frame
// a packet); the frames after either go in a payload of their own.
class Encoder {
public:
    // Fails with a ZEV_ code: ZEV_ERR_BAD_VALUE for a packet size that is not whole frames,
    // ZEV_ERR_CODEC when the plug-in refuses the settings or cannot create an instance.
    static int32_t Create(const CodecEntry &codec, const CoderSettings &settings,
                          std::unique_ptr<Encoder> *out);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    int32_t SampleRate() const { return rate_; }
    int32_t PacketSize() const { return packetSize_; }
    int32_t FrameSize() const { return frameSize_; }
    int32_t BitRate() const { return bitRate_; }
    // Encodes PacketSize() samples into *payload, cut into the RTP payloads of *pieces, in
    // order (none when every frame was held back, DTX); *pFrames gets the frames encoded.
    int32_t EncodePacket(const int16_t *pcm, std::vector<uint8_t> *payload,
                         std::vector<PayloadPiece> *pieces, int32_t *pFrames);
    // Applies the FEC and expected-loss settings to the running coder (control 1), nothing
    // else changing; ZEV_ERR_CODEC when the plug-in refuses them.
    int32_t ApplyFec(const CoderSettings &settings);

private:
    Encoder() = default;
    const CodecEntry *codec_ = nullptr;
    void *handle_ = nullptr;
    _ZEV_CODEC_INFO_STRU info_{};  // the settings the coder runs with
    int32_t rate_ = 0, packetSize_ = 0, frameSize_ = 0, bitRate_ = 0;
    std::vector<uint8_t> frames_;
    std::vector<_ZEV_CODEC_FRAME_ITEM_STRU> items_;
    bool silent_ = false;  // laid end to end: the last frame was a SID frame or held back
};

// Decodes received payloads (split slot first when there is one) and conceals lost packets.
class Decoder {
public:
    static int32_t Create(const CodecEntry &codec, const CoderSettings &settings,
                          std::unique_ptr<Decoder> *out);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    int32_t SampleRate() const { return rate_; }
    int32_t PacketSize() const { return packetSize_; }
    // Appends the samples of one payload to *pcm; *pFrames gets the frames decoded.
    // ZEV_ERR_BAD_PACKET for a payload the codec does not take, ZEV_ERR_BAD_VALUE for one whose
    // frames (G.711: samples) last more than maxSamples (nothing is decoded then). A codec
    // without a split slot takes its payload as one frame, whatever it lasts.
    int32_t DecodePayload(const uint8_t *payload, int32_t len, std::vector<int16_t> *pcm,
                          int32_t *pFrames, size_t maxSamples);
    // What a payload would decode to, without decoding it: *pSamples gets its samples (Opus:
    // what its table of contents says; 0 for another codec without a split slot, whose payload
    // is one frame of a length only its decoder knows); ZEV_ERR_BAD_PACKET for a payload the
    // codec does not take.
    int32_t Measure(const uint8_t *payload, int32_t len, size_t *pSamples);
    // Whether the last frame decoded from a payload was speech (not a SID frame or nothing).
    bool LastSpeech() const { return lastSpeech_; }
    // Appends the concealment of a lost stretch of `samples` (whole frames, at least one).
    int32_t Conceal(std::vector<int16_t> *pcm, int32_t *pFrames, size_t samples);
    // As Encoder::ApplyFec: the FEC setting (Opus: the decoder's FEC delay) on the running
    // coder.
    int32_t ApplyFec(const CoderSettings &settings);

private:
    Decoder() = default;
    int32_t DecodeFrame(const _ZEV_CODEC_FRAME_ITEM_STRU *item, std::vector<int16_t> *pcm);
    // Splits a payload into items_ (split slot codecs): *pCount frames, or ZEV_ERR_BAD_PACKET.
    int32_t Split(const uint8_t *payload, int32_t len, int32_t *pCount);
    const CodecEntry *codec_ = nullptr;
    void *handle_ = nullptr;
    _ZEV_CODEC_INFO_STRU info_{};
    int32_t rate_ = 0, packetSize_ = 0, frameSize_ = 0;
    std::vector<uint8_t> split_;
    std::vector<_ZEV_CODEC_FRAME_ITEM_STRU> items_;
    std::vector<int16_t> scratch_;
    std::vector<int16_t> lastFrame_;  // G.711 concealment repeats it, fading
    int32_t lostRun_ = 0;
    bool lastSpeech_ = true;
};

}  // namespace zev

#endif
