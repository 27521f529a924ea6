#ifndef ZV_PICTURE_H_
#define ZV_PICTURE_H_

// Pictures of the engine: I420 buffers stamped with their frame number (bytes 0..3) and their
// picture CRC (bytes 4..7), both little-endian. The picture CRC is the CRC-32 of the whole
// buffer with bytes 4..7 read as zero, so the stamp can be checked in one pass.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zv {

constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kStampBytes = 8;

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t number = 0;
    uint32_t crc = 0;        // picture CRC of data
    bool canonical = false;  // data is exactly the pattern of (number, width, height)
    std::vector<uint8_t> data;
};
using PicturePtr = std::shared_ptr<const Picture>;

// Bytes of an I420 picture; odd sides round their chroma planes up.
size_t I420Size(uint32_t width, uint32_t height);

uint32_t PictureCrc(const uint8_t *data, size_t len);
// True when the buffer holds a stamp that matches its content.
bool CheckStamp(const uint8_t *data, size_t len, uint32_t *number);

// Buffers for pictures of one producer, reused once nobody holds them any more.
class PicturePool {
public:
    std::shared_ptr<Picture> Take(size_t bytes);

private:
    std::mutex mu_;
    std::vector<std::shared_ptr<Picture>> free_;
};

// The engine's pattern picture of frame `number`: luma and chroma ramps that move with the
// number. With knownCrc set (the picture CRC of this very pattern, as a coded frame carries
// it) the stamp is written without computing it again.
std::shared_ptr<Picture> MakePattern(PicturePool &pool, uint32_t width, uint32_t height,
                                     uint32_t number, const uint32_t *knownCrc = nullptr);

// A picture from caller pixels: I420 as given, or 24-bit pixels (B, G, R byte order, rows
// top-down) converted to I420 (BT.601, studio range).
std::shared_ptr<Picture> PictureFromI420(PicturePool &pool, uint32_t width, uint32_t height,
                                         const uint8_t *data);
std::shared_ptr<Picture> PictureFromRgb24(PicturePool &pool, uint32_t width, uint32_t height,
                                          const uint8_t *data);

// A complete 24-bit BMP file of the picture: 14-byte file header, 40-byte info header, rows
// bottom-up padded to 4 bytes, pixels B, G, R. Pictures at least 3 pixels wide carry a stamp
// in the first 8 bytes of the top row: the frame number, then the CRC-32 of the whole file with
// those 4 CRC bytes read as zero (both little-endian).
size_t BmpSize(uint32_t width, uint32_t height);
void WriteBmp(const Picture &pic, uint8_t *out);

}  // namespace zv

#endif
