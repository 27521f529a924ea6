#ifndef NUV_BMP_READER_H_
#define NUV_BMP_READER_H_

// The picture reader of the picture captures over nuv_bmp_file.h, with its log lines. The video
// service and the RTC media layer each include it in one source file, after defining their log
// statements NUV_BMP_LOG_ERR(format, ...) and NUV_BMP_LOG_INFO(format, ...) (the formats stay
// literals at the statements, as the log sinks require).

#include <stdio.h>

#include "nuv_bmp_file.h"

namespace nuvbmp {
namespace {

// Logs where the probe of a file stopped; true when the file is accepted so far.
bool LogHeaders(const Probe &probe)
{
    switch (probe.enStep) {
    case Step::kSeek:
        NUV_BMP_LOG_ERR("err>fseek err:%d", -1);
        return false;
    case Step::kTell:
        NUV_BMP_LOG_ERR("err>ftell err:%d", static_cast<int>(probe.lLength));
        return false;
    case Step::kShortFile:
        NUV_BMP_LOG_ERR(
            "err>file too short:%d <= sizeof(BITMAPFILEHEADER)(%u) + "
            "sizeof(BITMAPINFOHEADER)(%u)",
            static_cast<int>(probe.lLength), kPaddedFileHeaderSize, kInfoHeaderSize);
        return false;
    case Step::kReadHeader:
        NUV_BMP_LOG_ERR("err>fread num(%d) != want num(%d)", 0, static_cast<int>(kHeadersSize));
        return false;
    default:
        break;
    }
    const Header &h = probe.stHeader;
    NUV_BMP_LOG_INFO("BITMAPFILEHEADER:bfType:%d bfSize:%d bfReserved1:%d bfReserved2:%d", h.bfType,
                     h.bfSize, h.bfReserved1, h.bfReserved2);
    NUV_BMP_LOG_INFO(
        "BITMAPINFOHEADER:biSize:%d biWidth:%d biHeight:%d biPlanes:%d biBitCount:%d "
        "biCompression:%d biSizeImage:%d biXPelsPerMeter:%d biYPelsPerMeter:%d biClrUsed:%d "
        "biClrImportant:%d",
        h.biSize, h.biWidth, h.biHeight, h.biPlanes, h.biBitCount, h.biCompression, h.biSizeImage,
        h.biXPelsPerMeter, h.biYPelsPerMeter, h.biClrUsed, h.biClrImportant);
    if (probe.enStep == Step::kBadParams) {
        NUV_BMP_LOG_ERR("err>some param not ok:width(%d), height(%d), bitcount(%d)", h.biWidth,
                        h.biHeight, h.biBitCount);
        return false;
    }
    if (probe.enStep == Step::kBadOffset) {
        NUV_BMP_LOG_ERR("err>pixel offset(%u) inside the headers(%u)", h.bfOffBits, kHeadersSize);
        return false;
    }
    return true;
}

template <class Info>
int ReadOpenFile(FILE *pFile, uint8_t *pucOut, uint32_t uiOutSize, Info *pstInfo)
{
    const Probe probe = ProbeFile(pFile);
    if (!LogHeaders(probe)) {
        return -1;
    }
    const Header &h = probe.stHeader;
    pstInfo->uiWidth = static_cast<uint32_t>(h.biWidth);
    pstInfo->uiHeight = static_cast<uint32_t>(h.biHeight);
    pstInfo->uiBitCount = h.biBitCount;
    // bmpheader is where the pixels start (bfOffBits), bmpsize the padded rows.
    if (probe.enStep == Step::kShortPixels) {
        NUV_BMP_LOG_ERR("err>file too short:%u < minsize(%u)(bmpheader(%u) + bmpsize(%u)",
                        static_cast<unsigned>(probe.lLength),
                        static_cast<unsigned>(probe.ullMinSize), h.bfOffBits, probe.uiPixelSize);
        return -1;
    }
    NUV_BMP_LOG_INFO("file length ok:%u >= minsize(%u)(bmpheader(%u) + bmpsize(%u)",
                     static_cast<unsigned>(probe.lLength), static_cast<unsigned>(probe.ullMinSize),
                     h.bfOffBits, probe.uiPixelSize);
    // Without an output (a probe), or with one too small for the picture, nothing is copied.
    if (pucOut == nullptr || uiOutSize == 0 ||
        static_cast<uint64_t>(pstInfo->uiWidth) * pstInfo->uiHeight * 3 > uiOutSize) {
        return 0;
    }
    size_t got = 0;
    switch (ReadRows(pFile, probe, pucOut, &got)) {
    case Step::kOk:
        return 0;
    case Step::kSeek:
        NUV_BMP_LOG_ERR("err>fseek err:%d", -1);
        return -1;
    default:
        NUV_BMP_LOG_ERR("err>fread num(%d) != want num(%d)", static_cast<int>(got),
                        static_cast<int>(probe.uiStride));
        clearerr(pFile);
        return -1;
    }
}

// 0 when the file is accepted (info filled; the pixels copied top-down, unpadded, into an
// output of at least width x height x 3 bytes); -1 otherwise.
template <class Info>
int ReadFile(const char *pcPath, uint8_t *pucOut, uint32_t uiOutSize, Info *pstInfo)
{
    if (pcPath == nullptr || pstInfo == nullptr) {
        NUV_BMP_LOG_ERR("err>input is null");
        return -1;
    }
    NUV_BMP_LOG_INFO("file: %s", pcPath);
    FILE *pFile = fopen(pcPath, "rb");
    if (pFile == nullptr) {
        NUV_BMP_LOG_ERR("err>open file err");
        return -1;
    }
    int ret = ReadOpenFile(pFile, pucOut, uiOutSize, pstInfo);
    fclose(pFile);
    return ret;
}

}  // namespace
}  // namespace nuvbmp

#endif
