// Writing an image back: to a temporary file beside the target, then renamed over it.
//
// The temporary name is the target's name without its extension, the wall-clock time in
// milliseconds and ".ibk" ("conf/net.ini" -> "conf/net1718000000000.ibk"). Only the last
// path component loses its extension, so the temporary file always lands in the target's
// folder (a dot in a folder name, as in "conf.d/net", must not move it elsewhere).
//
// The temporary file replaces the target by one rename: the target is never deleted first,
// so a failed rename leaves the old file in place (and the new content in the temporary).
//
// Lines of 80 bytes or more are folded into physical lines of 78 bytes (79 when the 78th
// byte leads a double-byte character) each followed by "\\\n", which the reader joins back.

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "ini_internal.h"
#include "nuv_os_adapter.h"

using namespace commlib::ini;

namespace {

constexpr uint32_t kFoldAt = 80;
constexpr uint32_t kChunk = 78;

// The length of the run of bytes matching pred that ends at p[n - 1].
template <typename Pred>
uint32_t RunBefore(const uint8_t *p, uint32_t n, Pred pred)
{
    uint32_t k = 0;
    while (k < n && pred(p[n - 1 - k])) {
        k++;
    }
    return k;
}

bool IsHighByte(uint8_t b)
{
    return b >= 0x80;
}

bool IsBackslash(uint8_t b)
{
    return b == '\\';
}

// Where to cut the next chunk of p (at least kFoldAt bytes left).
uint32_t ChunkLength(const uint8_t *p)
{
    uint32_t n = kChunk;
    // An odd run of high bytes ending at the cut means the last one leads a double-byte
    // character: take its second byte too.
    if ((RunBefore(p, n, IsHighByte) & 1u) != 0) {
        n++;
    }
    // An odd run of backslashes ending at the cut would pair with the fold's own backslash on
    // reading ("\\\\" is a literal pair): leave the last one for the next chunk.
    if ((RunBefore(p, n, IsBackslash) & 1u) != 0) {
        n--;
    }
    return n;
}

bool WriteAll(FILE *pFile, const void *p, uint32_t n)
{
    return n == 0 || OSAK_Fwrite(p, 1, n, pFile) == n;
}

// The temporary file name, or null when there is no memory.
char *TempName(const char *pcFileName)
{
    const char *pcBase = strrchr(pcFileName, '/');
    pcBase = pcBase != nullptr ? pcBase + 1 : pcFileName;
    const char *pcDot = strrchr(pcBase, '.');
    size_t ulStem = pcDot != nullptr ? static_cast<size_t>(pcDot - pcFileName) : strlen(pcFileName);
    uint64_t ullSize = static_cast<uint64_t>(ulStem) + 20 + sizeof(".ibk");
    auto *pcName = static_cast<char *>(AllocBytes(ullSize, false));
    if (pcName == nullptr) {
        return nullptr;
    }
    memcpy(pcName, pcFileName, ulStem);
    nuv_sprintf_s(pcName + ulStem, static_cast<size_t>(ullSize) - ulStem, "%llu.ibk",
                  static_cast<unsigned long long>(OSAK_GetSystemTime()));
    return pcName;
}

uint32_t WriteImage(FILE *pFile, const OsakIniFileStruct *pstIni)
{
    for (uint32_t i = 0; i < pstIni->ulLineNum; i++) {
        if (pstIni->pStrLine[i] == nullptr) {
            continue;
        }
        uint32_t ulRet = IniSaveStringToIniFile(pFile, pstIni->pStrLine[i]);
        if (ulRet != 0) {
            return ulRet;
        }
    }
    return 0;
}

uint32_t SaveTo(const char *pcFileName, const OsakIniFileStruct *pstIni)
{
    if (pcFileName == nullptr || pcFileName[0] == '\0') {
        return OSAK_ERR_INI_FILE_EMPTY;
    }
    char *pcTemp = TempName(pcFileName);
    if (pcTemp == nullptr) {
        return OSAK_ERR_INI_INTERNAL;
    }
    uint32_t ulRet = 0;
    FILE *pFile = nullptr;
    if (OSAK_Access(pcTemp, F_OK) == 0) {
        ulRet = OSAK_ERR_INI_WRITE_FILE;
    } else if ((pFile = OSAK_Fopen(pcTemp, "wb")) == nullptr) {
        ulRet = OSAK_ERR_INI_CREATE_FILE;
    } else {
        ulRet = WriteImage(pFile, pstIni);
        // Buffered data reaches the file at the close: a failed close is a failed write.
        if (OSAK_Fclose(pFile) != 0 && ulRet == 0) {
            ulRet = OSAK_ERR_INI_WRITE_FILE;
        }
        if (ulRet != 0) {
            OSAK_Remove(pcTemp);
        } else if (OSAK_Rename(pcTemp, pcFileName) != 0) {
            ulRet = OSAK_ERR_INI_CREATE_FILE;
        }
    }
    OSAK_MemFreeD(pcTemp, __LINE__, __FILE__);
    return ulRet;
}

}  // namespace

extern "C" {

uint32_t IniSaveStringToIniFile(FILE *pFile, const char *pcLine)
{
    if (pFile == nullptr || pcLine == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    const auto *p = reinterpret_cast<const uint8_t *>(pcLine);
    uint32_t ulLeft = static_cast<uint32_t>(strlen(pcLine));
    uint32_t ulEnd = RunBefore(p, ulLeft, [](uint8_t b) { return b == '\r' || b == '\n'; });
    while (ulLeft >= kFoldAt) {
        uint32_t n = ChunkLength(p);
        // A chunk holding nothing but the line end would read as an empty continuation and
        // swallow the next line: such a rest goes out with the chunk, unfolded.
        if (ulLeft - n <= ulEnd) {
            break;
        }
        if (!WriteAll(pFile, p, n) || !WriteAll(pFile, "\\\n", 2)) {
            return OSAK_ERR_INI_WRITE_FILE;
        }
        p += n;
        ulLeft -= n;
    }
    return WriteAll(pFile, p, ulLeft) ? 0 : OSAK_ERR_INI_WRITE_FILE;
}

// The image is released in every case, whether anything was written or not.
uint32_t OSAK_IniSaveFileContent(const char *pcFileName, OsakIniFileStruct *pstIni)
{
    if (pstIni == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulRet = 0;
    if (pstIni->ulLabel == 1) {
        ulRet = pstIni->pStrLine != nullptr ? SaveTo(pcFileName, pstIni)
                                            : static_cast<uint32_t>(OSAK_ERR_INI_INPUT_PARA_ERR);
    }
    OSAK_IniFreeIniStruct(pstIni);
    return ulRet;
}

}  // extern "C"
