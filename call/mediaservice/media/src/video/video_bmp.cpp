// Reader of the still pictures of the picture capture: uncompressed 24-bit BMP files.
//
//   offset  size  field
//    0      2     bfType ("BM")
//    2      4     bfSize
//    6      2     bfReserved1
//    8      2     bfReserved2
//   10      4     bfOffBits         where the pixels start (54 or more)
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
// Every read is checked against the file's length before it is made.

#include <cstdio>
#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;  // BITMAPFILEHEADER
constexpr uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// The length test of the file counts the two headers with the padding of the platform's
// BITMAPFILEHEADER (16 bytes) and names them so.
constexpr uint32_t kPaddedFileHeaderSize = 16;
constexpr uint32_t kMinFileLength = kPaddedFileHeaderSize + kInfoHeaderSize;
constexpr uint32_t kBitCount = 24;

uint16_t Le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct BmpHeader {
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

BmpHeader ParseHeader(const uint8_t *p)
{
    BmpHeader h;
    h.bfType = Le16(p + 0);
    h.bfSize = Le32(p + 2);
    h.bfReserved1 = Le16(p + 6);
    h.bfReserved2 = Le16(p + 8);
    h.bfOffBits = Le32(p + 10);
    h.biSize = Le32(p + 14);
    h.biWidth = static_cast<int32_t>(Le32(p + 18));
    h.biHeight = static_cast<int32_t>(Le32(p + 22));
    h.biPlanes = Le16(p + 26);
    h.biBitCount = Le16(p + 28);
    h.biCompression = Le32(p + 30);
    h.biSizeImage = Le32(p + 34);
    h.biXPelsPerMeter = Le32(p + 38);
    h.biYPelsPerMeter = Le32(p + 42);
    h.biClrUsed = Le32(p + 46);
    h.biClrImportant = Le32(p + 50);
    return h;
}

// The file's length, or -1.
long FileLength(FILE *f)
{
    if (fseek(f, 0, SEEK_END) != 0) {
        MMV_LOG_ERR("err>fseek err:%d", -1);
        return -1;
    }
    long len = ftell(f);
    if (len < 0) {
        MMV_LOG_ERR("err>ftell err:%d", static_cast<int>(len));
        return -1;
    }
    return len;
}

// Copies the rows of the pixel area, bottom-up in the file, top-down into the output.
int ReadRows(FILE *f, const BmpHeader &h, uint32_t uiStride, uint8_t *pucOut)
{
    const uint32_t width = static_cast<uint32_t>(h.biWidth);
    const uint32_t height = static_cast<uint32_t>(h.biHeight);
    const uint32_t rowBytes = width * 3;
    if (fseek(f, static_cast<long>(h.bfOffBits), SEEK_SET) != 0) {
        MMV_LOG_ERR("err>fseek err:%d", -1);
        return -1;
    }
    uint8_t row[kMmvMaxWidth * 3 + 3];
    for (uint32_t r = 0; r < height; r++) {
        size_t got = fread(row, 1, uiStride, f);
        if (got != uiStride) {
            MMV_LOG_ERR("err>fread num(%d) != want num(%d)", static_cast<int>(got),
                        static_cast<int>(uiStride));
            return -1;
        }
        memcpy(pucOut + static_cast<size_t>(height - 1 - r) * rowBytes, row, rowBytes);
    }
    return 0;
}

int ReadBmp(FILE *f, uint8_t *pucOut, uint32_t uiOutSize, tagVIDEOBMPINFO *pstInfo)
{
    long length = FileLength(f);
    if (length < 0) {
        return -1;
    }
    if (length <= static_cast<long>(kMinFileLength)) {
        MMV_LOG_ERR(
            "err>file too short:%d <= sizeof(BITMAPFILEHEADER)(%u) + "
            "sizeof(BITMAPINFOHEADER)(%u)",
            static_cast<int>(length), kPaddedFileHeaderSize, kInfoHeaderSize);
        return -1;
    }
    uint8_t raw[kHeadersSize];
    if (fseek(f, 0, SEEK_SET) != 0 || fread(raw, 1, sizeof(raw), f) != sizeof(raw)) {
        MMV_LOG_ERR("err>fread num(%d) != want num(%d)", 0, static_cast<int>(sizeof(raw)));
        return -1;
    }
    BmpHeader h = ParseHeader(raw);
    MMV_LOG_INFO("BITMAPFILEHEADER:bfType:%d bfSize:%d bfReserved1:%d bfReserved2:%d", h.bfType,
                 h.bfSize, h.bfReserved1, h.bfReserved2);
    MMV_LOG_INFO(
        "BITMAPINFOHEADER:bfOffBits:%u biSize:%u biWidth:%d biHeight:%d biPlanes:%d "
        "biBitCount:%d biCompression:%u biSizeImage:%u biXPelsPerMeter:%u "
        "biYPelsPerMeter:%u biClrUsed:%u biClrImportant:%u",
        h.bfOffBits, h.biSize, h.biWidth, h.biHeight, h.biPlanes, h.biBitCount, h.biCompression,
        h.biSizeImage, h.biXPelsPerMeter, h.biYPelsPerMeter, h.biClrUsed, h.biClrImportant);
    if (h.biWidth < 1 || h.biWidth > static_cast<int32_t>(kMmvMaxWidth) || h.biHeight < 1 ||
        h.biHeight > static_cast<int32_t>(kMmvMaxHeight) || h.biBitCount != kBitCount) {
        MMV_LOG_ERR("err>some param not ok:width(%d), height(%d), bitcount(%d)", h.biWidth,
                    h.biHeight, h.biBitCount);
        return -1;
    }
    // The pixels start where the header says, never inside the two headers.
    if (h.bfOffBits < kHeadersSize) {
        MMV_LOG_ERR("err>pixel offset(%u) inside the headers(%u)", h.bfOffBits, kHeadersSize);
        return -1;
    }
    pstInfo->uiWidth = static_cast<uint32_t>(h.biWidth);
    pstInfo->uiHeight = static_cast<uint32_t>(h.biHeight);
    pstInfo->uiBitCount = h.biBitCount;

    const uint32_t stride = (pstInfo->uiWidth * 3 + 3) & ~3u;
    const uint32_t pixels = stride * pstInfo->uiHeight;
    const uint64_t minSize = static_cast<uint64_t>(h.bfOffBits) + pixels;
    if (static_cast<uint64_t>(length) < minSize) {
        MMV_LOG_ERR("err>file too short:%u < minsize(%u)(bmpheader(%u) + bmpsize(%u)",
                    static_cast<unsigned>(length), static_cast<unsigned>(minSize), h.bfOffBits,
                    pixels);
        return -1;
    }
    MMV_LOG_INFO("file length ok:%u >= minsize(%u)(bmpheader(%u) + bmpsize(%u)",
                 static_cast<unsigned>(length), static_cast<unsigned>(minSize), h.bfOffBits,
                 pixels);
    if (pucOut == nullptr || uiOutSize == 0) {
        return 0;
    }
    if (uiOutSize < pstInfo->uiWidth * 3 * pstInfo->uiHeight) {
        // An output too small for the picture gets no pixels.
        return 0;
    }
    return ReadRows(f, h, stride, pucOut);
}

}  // namespace

int VideoBmpReader(const char *pcPath, uint8_t *pucOut, uint32_t uiOutSize,
                   tagVIDEOBMPINFO *pstInfo)
{
    if (pcPath == nullptr || pstInfo == nullptr) {
        MMV_LOG_ERR("err>input is null");
        return -1;
    }
    MMV_LOG_INFO("file: %s", pcPath);
    FILE *f = fopen(pcPath, "rb");
    if (f == nullptr) {
        MMV_LOG_ERR("err>open file err");
        return -1;
    }
    int ret = ReadBmp(f, pucOut, uiOutSize, pstInfo);
    fclose(f);
    return ret;
}
