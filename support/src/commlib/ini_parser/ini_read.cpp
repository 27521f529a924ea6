// Reading an INI file into an image: one stored line per logical line.
//
// A backslash directly before a line end continues the line on the next physical line: the
// backslash and the line end are dropped and the next line's characters follow. Two
// backslashes stand for themselves, and a backslash before any other character stays in the
// text. A line end is LF, CR, CR LF or LF CR and is kept in the stored line; a last line
// without one gets a CR. A stored line holds at most OSAK_INI_LINE_MAX - 1 characters.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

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

    // Gives a character that belongs to the next line back to the stream (one position back in
    // the file, as a seek would, without dropping the stream's buffer).
    bool PushBack(char c) { return ungetc(static_cast<unsigned char>(c), m_pFile) != EOF; }

    FILE *m_pFile;
    char *m_pcLine;
    uint32_t m_ulLen = 0;
};

// Holds the stream's lock for one line, so that its characters are read without taking the lock
// for each (a long file spent most of its load there).
class StreamLock {
public:
    explicit StreamLock(FILE *pFile) : m_pFile(pFile) { flockfile(m_pFile); }
    ~StreamLock() { funlockfile(m_pFile); }
    StreamLock(const StreamLock &) = delete;
    StreamLock &operator=(const StreamLock &) = delete;

private:
    FILE *m_pFile;
};

uint32_t LineReader::Read(uint32_t *pulLen, uint32_t *pulPhysLines)
{
    StreamLock lock(m_pFile);
    uint32_t ulPhys = 1;
    bool bAny = false;
    bool bBackslash = false;  // a backslash waits for what follows it
    char cEnd = 0;            // the line end met last: '\n', '\r', or 'P' for a complete pair
    for (;;) {
        int ch = getc_unlocked(m_pFile);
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
            } else if (!PushBack(c)) {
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

// The file as a stream when it is a regular file: opened without waiting for the other end of a
// pipe (a plain fopen of a pipe waits for a writer forever) and checked on the descriptor, so
// that a pipe, a device or a folder is refused at once. OSAK_ERR_INI_OPEN_FILE when it cannot
// be opened, OSAK_ERR_INI_READ_FILE when it is not a regular file.
uint32_t OpenRegularFile(const char *pcFileName, FILE **ppFile)
{
    int fd = OSAK_OpenRegular(pcFileName, O_RDONLY, 0);
    if (fd < 0) {
        return errno == EINVAL ? OSAK_ERR_INI_READ_FILE : OSAK_ERR_INI_OPEN_FILE;
    }
    *ppFile = fdopen(fd, "rb");
    if (*ppFile == nullptr) {
        OSAK_Close(fd);
        return OSAK_ERR_INI_OPEN_FILE;
    }
    return 0;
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
    if (pstIni == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    // Grown by half its size, at least kGrowLines and at most to what the allocator's byte count
    // holds: every growth copies the whole array, so a fixed step made a long file quadratic
    // (400,000 lines took minutes at 50 entries a step).
    const uint64_t ullOld = pstIni->ulTotalLine;
    const uint64_t ullMax = UINT32_MAX / sizeof(char *);
    if (ullOld + kGrowLines > ullMax) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    const uint64_t ullWanted = ullOld + (ullOld / 2 > kGrowLines ? ullOld / 2 : kGrowLines);
    const uint32_t ulTotal = static_cast<uint32_t>(ullWanted < ullMax ? ullWanted : ullMax);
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
    FILE *pFile = nullptr;
    uint32_t ulOpen = OpenRegularFile(pcFileName, &pFile);
    if (ulOpen != 0) {
        return ulOpen;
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
