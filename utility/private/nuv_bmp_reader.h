#ifndef NUV_BMP_READER_H_
#define NUV_BMP_READER_H_

// The picture reader of the picture captures over nuv_bmp_file.h, with its log lines. The video
// service and the RTC media layer each include it in one source file, after defining their log
// statements NUV_BMP_LOG_ERR(format, ...) and NUV_BMP_LOG_INFO(format, ...) (the formats stay
// literals at the statements, as the log sinks require).
//
// The file is a host's: it is read through OSAK_HostFileRead, a regular file only, at most its
// first kMaxFileBytes (its headers alone for a probe), on a reader thread waited for at most
// OSAK_HOST_FILE_WAIT_MS. A pipe, a device or a mount that hangs never holds the feeder thread
// (nor the capture's stop, which joins it) for longer.

#include "nuv_bmp_file.h"
#include "osak_host_file.h"

namespace nuvbmp {
namespace {

// Logs where the probe of a file stopped; true when the file is accepted so far.
bool LogHeaders(const Probe &probe)
{
    switch (probe.enStep) {
    case Step::kShortFile:
        NUV_BMP_LOG_ERR(
            "err>file too short:%d <= sizeof(BITMAPFILEHEADER)(%u) + "
            "sizeof(BITMAPINFOHEADER)(%u)",
            static_cast<int>(probe.ullLength), kPaddedFileHeaderSize, kInfoHeaderSize);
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
int ReadBytes(const Bytes &stFile, uint8_t *pucOut, uint32_t uiOutSize, Info *pstInfo)
{
    const Probe probe = ProbeFile(stFile);
    if (!LogHeaders(probe)) {
        return -1;
    }
    const Header &h = probe.stHeader;
    pstInfo->uiWidth = static_cast<uint32_t>(h.biWidth);
    pstInfo->uiHeight = static_cast<uint32_t>(h.biHeight);
    pstInfo->uiBitCount = h.biBitCount;
    // bmpheader is where the pixels start (bfOffBits), bmpsize the padded rows.
    if (probe.enStep == Step::kShortPixels) {
        NUV_BMP_LOG_ERR("err>file too short:%llu < minsize(%llu)(bmpheader(%u) + bmpsize(%u)",
                        static_cast<unsigned long long>(probe.ullLength),
                        static_cast<unsigned long long>(probe.ullMinSize), h.bfOffBits,
                        probe.uiPixelSize);
        return -1;
    }
    NUV_BMP_LOG_INFO("file length ok:%llu >= minsize(%llu)(bmpheader(%u) + bmpsize(%u)",
                     static_cast<unsigned long long>(probe.ullLength),
                     static_cast<unsigned long long>(probe.ullMinSize), h.bfOffBits,
                     probe.uiPixelSize);
    // Without an output (a probe), or with one too small for the picture, nothing is copied.
    if (pucOut == nullptr || uiOutSize == 0 ||
        static_cast<uint64_t>(pstInfo->uiWidth) * pstInfo->uiHeight * 3 > uiOutSize) {
        return 0;
    }
    size_t got = 0;
    if (ReadRows(stFile, probe, pucOut, &got) != Step::kOk) {
        NUV_BMP_LOG_ERR("err>fread num(%d) != want num(%d)", static_cast<int>(got),
                        static_cast<int>(probe.uiStride));
        return -1;
    }
    return 0;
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
    const bool bPixels = pucOut != nullptr && uiOutSize != 0;
    OSAK_S_HostFile stFile;
    const int iRead = OSAK_HostFileRead(pcPath, bPixels ? kMaxFileBytes : kHeadersSize,
                                        OSAK_HOST_FILE_HEAD, OSAK_HOST_FILE_WAIT_MS, &stFile);
    if (iRead == OSAK_HOST_FILE_NO_FILE) {
        NUV_BMP_LOG_ERR("err>open file err");
        return -1;
    }
    if (iRead != OSAK_HOST_FILE_OK) {
        NUV_BMP_LOG_ERR("err>open file err: %s", OSAK_HostFileResultText(iRead));
        return -1;
    }
    const int ret = ReadBytes(Bytes{stFile.pucData, stFile.uiLength, stFile.ullFileSize}, pucOut,
                              uiOutSize, pstInfo);
    OSAK_HostFileFree(&stFile);
    return ret;
}

}  // namespace
}  // namespace nuvbmp

#endif
