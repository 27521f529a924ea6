#ifndef ZV_CODED_H_
#define ZV_CODED_H_

// The coded frame of the synthetic picture code; its layout is drawn in zv_encoder.cpp.

#include <cstddef>
#include <cstdint>

namespace zv {

constexpr size_t kCodedHeaderBytes = 32;

struct CodedHeader {
    uint32_t number = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool key = false;
    bool canonical = false;
    uint32_t rtpTime = 0;
    uint32_t rateKbps = 0;
    uint32_t pictureCrc = 0;
};

// Writes the header, the filler and the frame CRC into len bytes (len >= 32).
void WriteCodedFrame(uint8_t *out, size_t len, const CodedHeader &hdr);
// Checks magic, sides (1..4096), the zero bytes and the frame CRC.
bool ParseCodedFrame(const uint8_t *data, size_t len, CodedHeader *hdr);

}  // namespace zv

#endif
