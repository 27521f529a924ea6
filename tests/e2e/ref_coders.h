// The reference coders of the end-to-end checks (codec_ref) and of the media tests' far ends,
// on the Debian codec libraries alone (spandsp, bcg729, opencore-amrnb, vo-amrwbenc with
// opencore-amrwb, libopus): a 20 ms packet of samples into one RTP payload as the media layer
// sends it, and a payload, or a lost packet, back into samples.
//
// Settings, by default those the media layer's channel uses: G.711 and G.722 at 64 kbit/s;
// G.729 two 10-byte frames a packet, VAD off; AMR 12.2 (mode 7) and AMR-WB 23.85 (mode 8), DTX
// off, bandwidth-efficient (the audio service sets payload format 0; octet 1 for the other
// form); Opus VoIP at 16000 Hz, 30000 bit/s, complexity 1, unconstrained VBR, 20 ms frames, no
// FEC or DTX.
#ifndef TESTS_E2E_REF_CODERS_H
#define TESTS_E2E_REF_CODERS_H

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace refcoders {

using Pcm = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    int mode = -1;        // AMR mode index; -1 takes the codec's default
    int octet = 0;        // AMR payload form: 1 octet-aligned, 0 bandwidth-efficient
    int bitrate = 30000;  // Opus, bit/s
    int complexity = 1;   // Opus
    int rate = 16000;     // Opus, Hz: 8000, 12000, 16000, 24000 or 48000
    int fec = 0;          // Opus in-band FEC
    int lossPercent = 0;  // the loss Opus codes its FEC for
};

// One codec: encode a 20 ms packet of samples into a payload; decode a payload, or conceal a
// lost packet (an empty payload), appending the samples. A payload the library cannot read
// throws Fail.
class Coder {
public:
    virtual ~Coder() = default;
    virtual int Rate() const = 0;  // Hz of the samples on either side
    virtual Bytes Encode(const int16_t *pcm) = 0;
    virtual void Decode(const Bytes &payload, Pcm *out) = 0;
};

// name: PCMU, PCMA, G722, G729, AMR, AMR-WB or OPUS; null for another.
std::unique_ptr<Coder> MakeCoder(const std::string &name, const Options &o);

// The 20 ms payloads of one coder as a single payload of their whole length, as a sender with a
// longer packet time makes it: AMR and AMR-WB frames behind one ToC (RFC 4867), Opus frames
// repacketized (RFC 6716), the frames of the other codecs one after the other.
Bytes JoinPayloads(const std::string &name, const std::vector<Bytes> &payloads, bool octet = false);

// The frame type (the mode of a speech frame) of each frame of an AMR (or, wideband, AMR-WB)
// payload in either form; throws Fail for a payload its ToC does not describe.
std::vector<int> AmrFrameTypes(bool wideband, const Bytes &payload, bool octet);

}  // namespace refcoders

#endif
