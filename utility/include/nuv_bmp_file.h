#ifndef NUV_BMP_FILE_H_
#define NUV_BMP_FILE_H_

// The BMP picture files of the picture captures, read by the video service and the RTC media
// layer (each compiles this code and logs the steps with its own texts).
//
//   offset  size  field
//    0      2     bfType ("BM")
//    2      4     bfSize
//    6      2     bfReserved1
//    8      2     bfReserved2
//   10      4     bfOffBits         where the pixels start: 54 or more
//   14      4     biSize            40 for BITMAPINFOHEADER, more for the later headers
//   18      4     biWidth           1..1920
//   22      4     biHeight          1..1200 (bottom-up rows; negative heights are refused)
//   26      2     biPlanes
//   28      2     biBitCount        24
//   30      4     biCompression
//   34      4     biSizeImage
//   38      4     biXPelsPerMeter
//   42      4     biYPelsPerMeter
//   46      4     biClrUsed
//   50      4     biClrImportant
//   bfOffBits     height rows of width x 3 bytes (B, G, R), each padded to a multiple of 4
//                 bytes, bottom row first
//
// Only the headers and the pixel rows are looked at, each read checked against what was read of
// the file and against its length.

#include <stddef.h>
#include <stdint.h>

namespace nuvbmp {

constexpr uint32_t kFileHeaderSize = 14;  // BITMAPFILEHEADER
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// The first length test counts the file header with the padding of the platform's
// BITMAPFILEHEADER structure (16 bytes), and its log lines name it so.
constexpr uint32_t kPaddedFileHeaderSize = 16;
constexpr uint32_t kMinFileLength = kPaddedFileHeaderSize + kInfoHeaderSize;
constexpr uint32_t kBitCount = 24;
constexpr uint32_t kMaxWidth = 1920;
constexpr uint32_t kMaxHeight = 1200;

struct Header {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    uint32_t biXPelsPerMeter;
    uint32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

// The most of a picture file that is read: a file of the largest picture (1920 x 1200) at 32
// bits a pixel behind the longest standard header (138 bytes). A 24-bit picture of that size
// leaves room for longer headers; bytes beyond the bound are never looked at.
constexpr uint32_t kMaxFileBytes = 138 + kMaxWidth * kMaxHeight * 4;

// What was read of a file: its first uiHave bytes, and its length.
struct Bytes {
    const uint8_t *pucData;
    size_t uiHave;
    uint64_t ullLength;
};

// Where reading a file stopped, in the order of the steps.
enum class Step {
    kShortFile,    // not longer than kMinFileLength
    kReadHeader,   // the headers could not be read
    kBadParams,    // width, height or bit count refused (the header was read)
    kBadOffset,    // the pixels would start inside the headers
    kShortPixels,  // the file ends before its pixels do
    kReadRows,     // a pixel row could not be read
    kOk,
};

struct Probe {
    Step enStep;
    uint64_t ullLength;    // the file's length
    Header stHeader;       // from kBadParams on
    uint32_t uiStride;     // bytes of a stored row, from kShortPixels on
    uint32_t uiPixelSize;  // stride x height
    uint64_t ullMinSize;   // bfOffBits + stride x height
};

// Whether the probe got as far as the headers, and as the size checks.
inline bool HeaderRead(const Probe &stProbe)
{
    return stProbe.enStep >= Step::kBadParams;
}
inline bool SizeChecked(const Probe &stProbe)
{
    return stProbe.enStep >= Step::kShortPixels;
}

// Reads and checks the headers of a file (its first kHeadersSize bytes suffice); kOk when its
// pixels can be read.
Probe ProbeFile(const Bytes &stFile);

// Copies the pixel rows of a file that ProbeFile accepted into pucOut, top row first, width x
// 3 bytes a row without padding (pucOut holds width x height x 3 bytes). kOk, or kReadRows
// with the bytes of the first row that was not read whole in *puiGot (the file was read only
// up to its bound, or shrank).
Step ReadRows(const Bytes &stFile, const Probe &stProbe, uint8_t *pucOut, size_t *puiGot);

}  // namespace nuvbmp

#endif
