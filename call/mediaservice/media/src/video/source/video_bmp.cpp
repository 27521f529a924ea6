// Reader of the still pictures of the picture capture: uncompressed 24-bit BMP files, read by
// the reader shared with the RTC media layer (nuv_bmp_reader.h) into the service's log.

#include "mmv_capture.h"
#include "mmv_service.h"

#define NUV_BMP_LOG_ERR MMV_LOG_ERR
#define NUV_BMP_LOG_INFO MMV_LOG_INFO
#include "nuv_bmp_reader.h"

int VideoBmpReader(const char *pcPath, uint8_t *pucOut, uint32_t uiOutSize,
                   tagVIDEOBMPINFO *pstInfo)
{
    return nuvbmp::ReadFile(pcPath, pucOut, uiOutSize, pstInfo);
}
