// stdio streams.
#include "osak_file.h"

#include "osak_text_arg.h"

#include <stdarg.h>

extern "C" FILE *OSAK_Fopen(const char *pcPath, const char *pcMode)
{
    if (osak::IsNullOrEmpty(pcPath) || osak::IsNullOrEmpty(pcMode)) {
        return nullptr;
    }
    return fopen(pcPath, pcMode);
}

extern "C" int OSAK_Fflush(FILE *pstFile)
{
    return pstFile == nullptr ? -1 : fflush(pstFile);
}

extern "C" int OSAK_Fclose(FILE *pstFile)
{
    return pstFile == nullptr ? -1 : fclose(pstFile);
}

extern "C" int OSAK_Fgetc(FILE *pstFile)
{
    return pstFile == nullptr ? -1 : fgetc(pstFile);
}

extern "C" int OSAK_Feof(FILE *pstFile)
{
    return pstFile == nullptr ? -1 : feof(pstFile);
}

extern "C" int OSAK_Ferror(FILE *pstFile)
{
    return pstFile == nullptr ? -1 : ferror(pstFile);
}

extern "C" int OSAK_Fileno(FILE *pstFile)
{
    return pstFile == nullptr ? -1 : fileno(pstFile);
}

extern "C" int OSAK_Fputc(int iChar, FILE *pstFile)
{
    return pstFile == nullptr ? -1 : fputc(iChar, pstFile);
}

extern "C" char *OSAK_Fgets(char *pcBuf, int iSize, FILE *pstFile)
{
    if (pcBuf == nullptr || pstFile == nullptr) {
        return nullptr;
    }
    return fgets(pcBuf, iSize, pstFile);
}

extern "C" int OSAK_Fputs(const char *pcText, FILE *pstFile)
{
    if (pcText == nullptr || pstFile == nullptr) {
        return -1;
    }
    return fputs(pcText, pstFile);
}

extern "C" uint32_t OSAK_Fread(void *pBuf, uint32_t uiSize, uint32_t uiCount, FILE *pstFile)
{
    if (pBuf == nullptr || pstFile == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(fread(pBuf, uiSize, uiCount, pstFile));
}

extern "C" uint32_t OSAK_Fwrite(const void *pData, uint32_t uiSize, uint32_t uiCount, FILE *pstFile)
{
    if (pData == nullptr || pstFile == nullptr) {
        return 0;
    }
    return static_cast<uint32_t>(fwrite(pData, uiSize, uiCount, pstFile));
}

extern "C" int OSAK_Fseek(FILE *pstFile, int iOffset, int iOrigin)
{
    return pstFile == nullptr ? -1 : fseek(pstFile, iOffset, iOrigin);
}

extern "C" long OSAK_Ftell(FILE *pstFile)
{
    return pstFile == nullptr ? -1 : ftell(pstFile);
}

extern "C" void OSAK_Rewind(FILE *pstFile)
{
    if (pstFile != nullptr) {
        rewind(pstFile);
    }
}

extern "C" void OSAK_Clearerr(FILE *pstFile)
{
    if (pstFile != nullptr) {
        clearerr(pstFile);
    }
}

extern "C" int OSAK_Fgetpos(FILE *pstFile, fpos_t *pstPos)
{
    if (pstFile == nullptr || pstPos == nullptr) {
        return -1;
    }
    return fgetpos(pstFile, pstPos);
}

extern "C" int OSAK_Fsetpos(FILE *pstFile, const fpos_t *pstPos)
{
    if (pstFile == nullptr || pstPos == nullptr) {
        return -1;
    }
    return fsetpos(pstFile, pstPos);
}

extern "C" int OSAK_Fprintf(FILE *pstFile, const char *pcFormat, ...)
{
    if (pstFile == nullptr || osak::IsNullOrEmpty(pcFormat)) {
        return -1;
    }
    va_list ap;
    va_start(ap, pcFormat);
    int n = vfprintf(pstFile, pcFormat, ap);
    va_end(ap);
    return n;
}

extern "C" int OSAK_Printf(const char *pcFormat, ...)
{
    if (pcFormat == nullptr) {
        return -1;
    }
    va_list ap;
    va_start(ap, pcFormat);
    int n = vprintf(pcFormat, ap);
    va_end(ap);
    return n;
}

extern "C" FILE *OSAK_TmpFile(void)
{
    return tmpfile();
}
