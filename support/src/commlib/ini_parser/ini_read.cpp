// Reading an INI file into an image: one stored line per logical line.
//
// A backslash directly before a line end continues the line on the next physical line: the
// backslash and the line end are dropped and the next line's characters follow. Two
// backslashes stand for themselves, and a backslash before any other character stays in the
// text. A line end is LF, CR, CR LF or LF CR and is kept in the stored line; a last line
// without one gets a CR. A stored line holds at most OSAK_INI_LINE_MAX - 1 characters.

#include <stdio.h>
#include <string.h>

#include "ini_internal.h"
#include "nuv_os_adapter.h"

using namespace commlib::ini;

namespace {

// The two-character line ends are LF CR and CR LF.
bool IsComplement(char cFirst, char cSecond)
{
    return (cFirst == '\n' && cSecond == '\r') || (cFirst == '\r' && cSecond == '\n');
}

class LineReader {
public:
    LineReader(FILE *pFile, char *pcLine) : m_pFile(pFile), m_pcLine(pcLine) {}

    uint32_t Read(uint32_t *pulLen, uint32_t *pulPhysLines);

private:
    bool Store(char c)
    {
        if (m_ulLen + 1 >= OSAK_INI_LINE_MAX) {
            return false;
        }
        m_pcLine[m_ulLen++] = c;
        return true;
    }

    // Gives a character that belongs to the next line back to the file.
    bool PushBack() { return OSAK_Fseek(m_pFile, -1, SEEK_CUR) == 0; }

    FILE *m_pFile;
    char *m_pcLine;
    uint32_t m_ulLen = 0;
};

uint32_t LineReader::Read(uint32_t *pulLen, uint32_t *pulPhysLines)
{
    uint32_t ulPhys = 1;
    bool bAny = false;
    bool bBackslash = false;  // a backslash waits for what follows it
    char cEnd = 0;            // the line end met last: '\n', '\r', or 'P' for a complete pair
    for (;;) {
        int ch = OSAK_Fgetc(m_pFile);
        if (ch == EOF) {
            if (!bAny) {
                return OSAK_ERR_INI_FILE_EMPTY;
            }
            if (bBackslash && cEnd == 0 && !Store('\\')) {
                return OSAK_ERR_INI_LINE_TOO_LONG;
            }
            break;
        }
        bAny = true;
        char c = static_cast<char>(ch);
        bool bLineEnd = c == '\n' || c == '\r';

        if (cEnd != 0 && !bBackslash) {
            // The line end is stored; only its second half may still follow.
            if (IsComplement(cEnd, c)) {
                if (!Store(c)) {
                    return OSAK_ERR_INI_LINE_TOO_LONG;
                }
            } else if (!PushBack()) {
                return OSAK_ERR_INI_INTERNAL;
            }
            break;
        }
        if (cEnd != 0) {
            // After backslash + line end: a continuation, unless the next line is empty.
            if (bLineEnd && cEnd != 'P' && IsComplement(cEnd, c)) {
                cEnd = 'P';
                continue;
            }
            ulPhys++;
            cEnd = 0;
            if (c == '\\') {
                continue;  // a new pending backslash on the continued line
            }
            bBackslash = false;
            if (!Store(c)) {
                return OSAK_ERR_INI_LINE_TOO_LONG;
            }
            if (bLineEnd) {
                cEnd = c;  // an empty continuation: its line end ends the line
            }
            continue;
        }
        if (c == '\\') {
            if (bBackslash && !(Store('\\') && Store('\\'))) {
                return OSAK_ERR_INI_LINE_TOO_LONG;
            }
            bBackslash = !bBackslash;
            continue;
        }
        if (bLineEnd) {
            cEnd = c;
            if (!bBackslash && !Store(c)) {
                return OSAK_ERR_INI_LINE_TOO_LONG;
            }
            continue;
        }
        if (bBackslash && !Store('\\')) {
            return OSAK_ERR_INI_LINE_TOO_LONG;
        }
        bBackslash = false;
        if (!Store(c)) {
            return OSAK_ERR_INI_LINE_TOO_LONG;
        }
    }
    if (m_ulLen == 0 || !IsLineEnd(m_pcLine[m_ulLen - 1])) {
        m_pcLine[m_ulLen++] = '\r';
    }
    m_pcLine[m_ulLen] = '\0';
    *pulLen = m_ulLen;
    *pulPhysLines = ulPhys;
    return 0;
}

void FreeLines(OsakIniFileStruct *pstIni)
{
    if (pstIni->pStrLine != nullptr) {
        for (uint32_t i = 0; i < pstIni->ulLineNum; i++) {
            OSAK_MemFreeD(pstIni->pStrLine[i], __LINE__, __FILE__);
        }
        OSAK_MemFreeD(pstIni->pStrLine, __LINE__, __FILE__);
    }
    memset(pstIni, 0, sizeof(*pstIni));
}

uint32_t LoadLines(FILE *pFile, OsakIniFileStruct *pstIni)
{
    char acLine[kLineBufSize];
    for (;;) {
        if (pstIni->ulTotalLine - pstIni->ulLineNum < 2) {
            uint32_t ulRet = IniRemallocIniLine(pstIni);
            if (ulRet != 0) {
                return ulRet;
            }
        }
        uint32_t ulLen = 0;
        uint32_t ulPhys = 0;
        uint32_t ulRet = IniGetOneLine(pFile, acLine, sizeof(acLine), &ulLen, &ulPhys);
        if (ulRet == OSAK_ERR_INI_FILE_EMPTY) {
            return 0;
        }
        if (ulRet != 0) {
            return ulRet;
        }
        char *pcCopy = CopySpan(Span{acLine, ulLen});
        if (pcCopy == nullptr) {
            return OSAK_ERR_INI_INTERNAL;
        }
        pstIni->pStrLine[pstIni->ulLineNum++] = pcCopy;
        pstIni->ulIniFileNum += ulPhys;
    }
}

}  // namespace

namespace commlib {
namespace ini {

uint32_t CheckImage(const OsakIniFileStruct *pstIni)
{
    if (pstIni == nullptr || pstIni->pStrLine == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    return pstIni->ulLineNum == 0 ? OSAK_ERR_INI_FILE_EMPTY : 0;
}

}  // namespace ini
}  // namespace commlib

extern "C" {

uint32_t IniGetOneLine(FILE *pFile, char *pcLine, uint32_t ulLineSize, uint32_t *pulLen,
                       uint32_t *pulPhysLines)
{
    if (pFile == nullptr || pcLine == nullptr || ulLineSize < kLineBufSize || pulLen == nullptr ||
        pulPhysLines == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    return LineReader(pFile, pcLine).Read(pulLen, pulPhysLines);
}

uint32_t IniRemallocIniLine(OsakIniFileStruct *pstIni)
{
    if (pstIni == nullptr || pstIni->ulTotalLine > UINT32_MAX / sizeof(char *) - kGrowLines) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulTotal = pstIni->ulTotalLine + kGrowLines;
    auto **ppcNew =
        static_cast<char **>(AllocBytes(static_cast<uint64_t>(ulTotal) * sizeof(char *), true));
    if (ppcNew == nullptr) {
        return OSAK_ERR_INI_INTERNAL;
    }
    if (pstIni->pStrLine != nullptr) {
        memcpy(ppcNew, pstIni->pStrLine, pstIni->ulLineNum * sizeof(char *));
        OSAK_MemFreeD(pstIni->pStrLine, __LINE__, __FILE__);
    }
    pstIni->pStrLine = ppcNew;
    pstIni->ulTotalLine = ulTotal;
    return 0;
}

uint32_t OSAK_IniGetFileContent(const char *pcFileName, OsakIniFileStruct *pstIni)
{
    if (pcFileName == nullptr || pstIni == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    memset(pstIni, 0, sizeof(*pstIni));
    FILE *pFile = OSAK_Fopen(pcFileName, "rb");
    if (pFile == nullptr) {
        return OSAK_ERR_INI_OPEN_FILE;
    }
    pstIni->pStrLine = static_cast<char **>(
        OSAK_MemMallocS(kInitialLines * sizeof(char *), 0, __LINE__, __FILE__));
    uint32_t ulRet = OSAK_ERR_INI_INTERNAL;
    if (pstIni->pStrLine != nullptr) {
        pstIni->ulTotalLine = kInitialLines;
        ulRet = LoadLines(pFile, pstIni);
    }
    OSAK_Fclose(pFile);
    if (ulRet != 0) {
        FreeLines(pstIni);
    }
    return ulRet;
}

uint32_t OSAK_IniFreeIniStruct(OsakIniFileStruct *pstIni)
{
    if (pstIni == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    FreeLines(pstIni);
    return 0;
}

uint32_t OSAK_IniFreeList(char **ppcList)
{
    if (ppcList == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    for (char **pp = ppcList; *pp != nullptr; pp++) {
        OSAK_MemFreeD(*pp, __LINE__, __FILE__);
    }
    OSAK_MemFreeD(ppcList, __LINE__, __FILE__);
    return 0;
}

}  // extern "C"
