// The BMP picture files of the picture captures (nuv_bmp_file.h draws the fields).

#include "nuv_bmp_file.h"

#include <string.h>

namespace nuvbmp {

namespace {

uint16_t Le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

Header Parse(const uint8_t *p)
{
    Header h;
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

}  // namespace

Probe ProbeFile(FILE *pFile)
{
    Probe probe{};
    if (fseek(pFile, 0, SEEK_END) != 0) {
        probe.enStep = Step::kSeek;
        return probe;
    }
    probe.lLength = ftell(pFile);
    if (probe.lLength < 0) {
        probe.enStep = Step::kTell;
        return probe;
    }
    if (probe.lLength <= static_cast<long>(kMinFileLength)) {
        probe.enStep = Step::kShortFile;
        return probe;
    }
    if (fseek(pFile, 0, SEEK_SET) != 0) {
        probe.enStep = Step::kSeek;
        return probe;
    }
    uint8_t raw[kHeadersSize];
    if (fread(raw, 1, sizeof(raw), pFile) != sizeof(raw)) {
        probe.enStep = Step::kReadHeader;
        return probe;
    }
    const Header &h = probe.stHeader = Parse(raw);
    if (h.biWidth < 1 || h.biWidth > static_cast<int32_t>(kMaxWidth) || h.biHeight < 1 ||
        h.biHeight > static_cast<int32_t>(kMaxHeight) || h.biBitCount != kBitCount) {
        probe.enStep = Step::kBadParams;
        return probe;
    }
    if (h.bfOffBits < kHeadersSize) {
        probe.enStep = Step::kBadOffset;
        return probe;
    }
    probe.uiStride = (static_cast<uint32_t>(h.biWidth) * 3 + 3) & ~3u;
    probe.uiPixelSize = probe.uiStride * static_cast<uint32_t>(h.biHeight);
    probe.ullMinSize = static_cast<uint64_t>(h.bfOffBits) + probe.uiPixelSize;
    probe.enStep =
        static_cast<uint64_t>(probe.lLength) < probe.ullMinSize ? Step::kShortPixels : Step::kOk;
    return probe;
}

Step ReadRows(FILE *pFile, const Probe &stProbe, uint8_t *pucOut, size_t *puiGot)
{
    const uint32_t width = static_cast<uint32_t>(stProbe.stHeader.biWidth);
    const uint32_t height = static_cast<uint32_t>(stProbe.stHeader.biHeight);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (fseek(pFile, static_cast<long>(stProbe.stHeader.bfOffBits), SEEK_SET) != 0) {
        return Step::kSeek;
    }
    uint8_t row[kMaxWidth * 3 + 3];
    for (uint32_t r = 0; r < height; r++) {
        *puiGot = fread(row, 1, stProbe.uiStride, pFile);
        if (*puiGot != stProbe.uiStride) {
            return Step::kReadRows;
        }
        memcpy(pucOut + static_cast<size_t>(height - 1 - r) * rowBytes, row, rowBytes);
    }
    return Step::kOk;
}

}  // namespace nuvbmp
