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

Probe ProbeFile(const Bytes &stFile)
{
    Probe probe{};
    probe.ullLength = stFile.ullLength;
    if (probe.ullLength <= kMinFileLength) {
        probe.enStep = Step::kShortFile;
        return probe;
    }
    if (stFile.uiHave < kHeadersSize) {
        probe.enStep = Step::kReadHeader;
        return probe;
    }
    const Header &h = probe.stHeader = Parse(stFile.pucData);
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
    probe.enStep = probe.ullLength < probe.ullMinSize ? Step::kShortPixels : Step::kOk;
    return probe;
}

Step ReadRows(const Bytes &stFile, const Probe &stProbe, uint8_t *pucOut, size_t *puiGot)
{
    const uint32_t width = static_cast<uint32_t>(stProbe.stHeader.biWidth);
    const uint32_t height = static_cast<uint32_t>(stProbe.stHeader.biHeight);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    uint64_t at = stProbe.stHeader.bfOffBits;
    for (uint32_t r = 0; r < height; r++, at += stProbe.uiStride) {
        if (at + stProbe.uiStride > stFile.uiHave) {
            *puiGot = at < stFile.uiHave ? static_cast<size_t>(stFile.uiHave - at) : 0;
            return Step::kReadRows;
        }
        memcpy(pucOut + static_cast<size_t>(height - 1 - r) * rowBytes, stFile.pucData + at,
               rowBytes);
    }
    *puiGot = stProbe.uiStride;
    return Step::kOk;
}

}  // namespace nuvbmp
