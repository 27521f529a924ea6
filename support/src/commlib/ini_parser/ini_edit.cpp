// Changing an image: setting a key, adding a section, deleting sections and keys. Every
// stored or deleted line sets ulLabel, so that a save knows the file must be written.
//
// Lines the library makes end in LF:  key=value ;comment   key=value   key= ;comment   key=
//                                     [section] ;comment   [section]
// A text that would break the line structure is refused: a CR or LF inside it (it would
// start a line of its own on the next load), or an odd run of backslashes at the end of the
// line (the reader would take the backslash as a continuation and join the next line).
// Beyond that, every built line is parsed back with the reader's own functions and refused
// unless it gives exactly the texts that went in: the reader trims blanks around names,
// values and comments, starts an inline comment at " ;", and takes a line that begins with
// ";", "#" or "[" for another kind of line. Otherwise "hello ;world" would be saved as a
// value and read back as "hello" with the comment "world".

#include <stdio.h>
#include <string.h>

#include "ini_internal.h"
#include "nuv_os_adapter.h"

namespace commlib {
namespace ini {

namespace {

constexpr size_t kMaxKeyLineText = 508;      // key + value + comment
constexpr size_t kMaxSectionLineText = 507;  // name + comment

size_t Len(const char *pc)
{
    return pc == nullptr ? 0 : strlen(pc);
}

bool HasLineEnd(const char *pc)
{
    return pc != nullptr && strpbrk(pc, "\r\n") != nullptr;
}

bool EndsInOddBackslashes(const char *pc)
{
    size_t n = Len(pc);
    size_t k = 0;
    while (k < n && pc[n - 1 - k] == '\\') {
        k++;
    }
    return (k & 1u) != 0;
}

bool SpanIs(Span s, const char *pc)
{
    size_t n = Len(pc);
    return s.n == n && (n == 0 || memcmp(s.p, pc, n) == 0);
}

// Whether the comment alone reads back from a key line (120 when the key does not): a comment
// that holds a double quote, or begins or ends with blanks, does not.
uint32_t KeyCommentReadsBack(const char *pcKey, const char *pcComment)
{
    char acLine[kLineBufSize];
    int n = nuv_sprintf_s(acLine, sizeof(acLine), "%s= ;%s\n", pcKey, pcComment);
    KeyFields st;
    if (n < 0 || ParseKey(acLine, &st) != 0) {
        return OSAK_ERR_INI_KEY_NAME;
    }
    return st.hasComment && SpanIs(st.comment, pcComment) ? 0 : OSAK_ERR_INI_COMMENT;
}

// The reader's view of a built key line against what went in (a null value reads back as no
// value, and so does an empty one).
uint32_t KeyLineReadsBack(const char *pcLine, const char *pcKey, const char *pcValue,
                          const char *pcComment)
{
    KeyFields st;
    if (LineType(pcLine) != INI_KEYVALUE_LINE || ParseKey(pcLine, &st) != 0 ||
        !SpanIs(st.key, pcKey)) {
        return OSAK_ERR_INI_KEY_NAME;
    }
    // The comment reads back on its own (checked first): a value that swallows it, or turns
    // it off (a ";" without a space before it), is the value's fault.
    if (!SpanIs(st.value, pcValue) || st.hasComment != (pcComment != nullptr) ||
        (pcComment != nullptr && !SpanIs(st.comment, pcComment))) {
        return OSAK_ERR_INI_VALUE_INVALID;
    }
    return 0;
}

uint32_t SectionLineReadsBack(const char *pcLine, const char *pcSection, const char *pcComment)
{
    SectionFields st;
    if (LineType(pcLine) != INI_SECTION_LINE || ParseSection(pcLine, &st) != 0 ||
        !SpanIs(st.name, pcSection)) {
        return OSAK_ERR_INI_SECTION;
    }
    if (st.hasComment != (pcComment != nullptr) ||
        (pcComment != nullptr && !SpanIs(st.comment, pcComment))) {
        return OSAK_ERR_INI_COMMENT;
    }
    return 0;
}

// A built line must load again: the reader keeps at most OSAK_INI_LINE_MAX - 1 characters.
uint32_t FinishLine(int iWritten, char *pcOut)
{
    if (iWritten < 0 || static_cast<uint32_t>(iWritten) >= OSAK_INI_LINE_MAX) {
        pcOut[0] = '\0';
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    return 0;
}

}  // namespace

uint32_t BuildKeyLine(const char *pcKey, const char *pcValue, const char *pcComment, char *pcOut)
{
    if (pcKey == nullptr || Len(pcKey) + Len(pcValue) + Len(pcComment) > kMaxKeyLineText) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    if (HasLineEnd(pcKey)) {
        return OSAK_ERR_INI_KEY_NAME;
    }
    if (HasLineEnd(pcValue)) {
        return OSAK_ERR_INI_VALUE_INVALID;
    }
    if (HasLineEnd(pcComment)) {
        return OSAK_ERR_INI_COMMENT;
    }
    if (pcComment != nullptr && EndsInOddBackslashes(pcComment)) {
        return OSAK_ERR_INI_COMMENT;
    }
    if (pcComment == nullptr && pcValue != nullptr && EndsInOddBackslashes(pcValue)) {
        return OSAK_ERR_INI_VALUE_INVALID;
    }
    if (pcComment != nullptr) {
        uint32_t ulRet = KeyCommentReadsBack(pcKey, pcComment);
        if (ulRet != 0) {
            return ulRet;
        }
    }
    int n;
    if (pcValue != nullptr && pcComment != nullptr) {
        n = nuv_sprintf_s(pcOut, kLineBufSize, "%s=%s ;%s\n", pcKey, pcValue, pcComment);
    } else if (pcValue != nullptr) {
        n = nuv_sprintf_s(pcOut, kLineBufSize, "%s=%s\n", pcKey, pcValue);
    } else if (pcComment != nullptr) {
        n = nuv_sprintf_s(pcOut, kLineBufSize, "%s= ;%s\n", pcKey, pcComment);
    } else {
        n = nuv_sprintf_s(pcOut, kLineBufSize, "%s=\n", pcKey);
    }
    uint32_t ulRet = FinishLine(n, pcOut);
    if (ulRet == 0) {
        ulRet = KeyLineReadsBack(pcOut, pcKey, pcValue, pcComment);
    }
    if (ulRet != 0) {
        pcOut[0] = '\0';
    }
    return ulRet;
}

uint32_t BuildSectionLine(const char *pcSection, const char *pcComment, char *pcOut)
{
    if (pcSection == nullptr || Len(pcSection) + Len(pcComment) > kMaxSectionLineText) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    if (HasLineEnd(pcSection)) {
        return OSAK_ERR_INI_SECTION;
    }
    if (HasLineEnd(pcComment) || (pcComment != nullptr && EndsInOddBackslashes(pcComment))) {
        return OSAK_ERR_INI_COMMENT;
    }
    int n = pcComment != nullptr
                ? nuv_sprintf_s(pcOut, kLineBufSize, "[%s] ;%s\n", pcSection, pcComment)
                : nuv_sprintf_s(pcOut, kLineBufSize, "[%s]\n", pcSection);
    uint32_t ulRet = FinishLine(n, pcOut);
    if (ulRet == 0) {
        ulRet = SectionLineReadsBack(pcOut, pcSection, pcComment);
    }
    if (ulRet != 0) {
        pcOut[0] = '\0';
    }
    return ulRet;
}

void DeleteLine(OsakIniFileStruct *pstIni, uint32_t ulIndex)
{
    OSAK_MemFreeD(pstIni->pStrLine[ulIndex], __LINE__, __FILE__);
    pstIni->pStrLine[ulIndex] = nullptr;
    pstIni->ulLabel = 1;
    pstIni->ulIniFileNum--;
}

}  // namespace ini
}  // namespace commlib

using namespace commlib::ini;

namespace {

// Makes entry ulPos (at most ulLineNum) free for a new line: a null entry inside the image is
// reused, an entry in use is shifted down with everything below it.
uint32_t MakeRoomAt(OsakIniFileStruct *pstIni, uint32_t ulPos)
{
    if (pstIni->ulTotalLine - pstIni->ulLineNum < 2) {
        uint32_t ulRet = IniRemallocIniLine(pstIni);
        if (ulRet != 0) {
            return ulRet;
        }
    }
    if (ulPos == pstIni->ulLineNum) {
        pstIni->ulLineNum++;
    } else if (pstIni->pStrLine[ulPos] != nullptr) {
        memmove(&pstIni->pStrLine[ulPos + 1], &pstIni->pStrLine[ulPos],
                (pstIni->ulLineNum - ulPos) * sizeof(char *));
        pstIni->pStrLine[ulPos] = nullptr;
        pstIni->ulLineNum++;
    }
    pstIni->ulIniFileNum++;
    return 0;
}

uint32_t InsertText(OsakIniFileStruct *pstIni, uint32_t ulPos, const char *pcText)
{
    uint32_t ulRet = MakeRoomAt(pstIni, ulPos);
    return ulRet != 0 ? ulRet : IniSaveStringToIniStruct(pstIni, ulPos, pcText);
}

bool IsNamedSection(const char *pcLine, const char *pcSection, uint32_t *pulRet)
{
    SectionFields st;
    *pulRet = ParseSection(pcLine, &st);
    return *pulRet == 0 && SpanEqualsNoCase(st.name, pcSection);
}

// Walks the image top-down and decides, line by line, what a deletion removes. Run once to
// check (nothing changes when a line is in error) and once to delete.
template <typename Decide>
uint32_t DeleteWalk(OsakIniFileStruct *pstIni, const char *pcSection, bool bApply, Decide decide)
{
    bool bInside = false;
    for (uint32_t i = 0; i < pstIni->ulLineNum; i++) {
        const char *pcLine = pstIni->pStrLine[i];
        if (pcLine == nullptr) {
            continue;
        }
        uint32_t ulType = LineType(pcLine);
        uint32_t ulRet = 0;
        if (ulType == INI_SECTION_LINE) {
            bInside = IsNamedSection(pcLine, pcSection, &ulRet);
        } else if (bInside) {
            ulRet = BodyLineResult(ulType);
        }
        if (ulRet != 0) {
            return ulRet;
        }
        bool bDelete = false;
        ulRet = decide(pcLine, ulType, bInside, &bDelete);
        if (ulRet != 0) {
            return ulRet;
        }
        if (bApply && bDelete) {
            DeleteLine(pstIni, i);
        }
    }
    return 0;
}

}  // namespace

extern "C" {

uint32_t IniSaveStringToIniStruct(OsakIniFileStruct *pstIni, uint32_t ulIndex, const char *pcText)
{
    if (pstIni == nullptr || pstIni->pStrLine == nullptr || pcText == nullptr ||
        ulIndex >= pstIni->ulTotalLine) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    char *pcCopy = CopySpan(Span{pcText, strlen(pcText)});
    if (pcCopy == nullptr) {
        return OSAK_ERR_INI_INTERNAL;
    }
    OSAK_MemFreeD(pstIni->pStrLine[ulIndex], __LINE__, __FILE__);
    pstIni->pStrLine[ulIndex] = pcCopy;
    pstIni->ulLabel = 1;
    return 0;
}

uint32_t IniSaveSectionToIniStruct(OsakIniFileStruct *pstIni, uint32_t ulIndex,
                                   const char *pcSection, const char *pcComment)
{
    char acLine[kLineBufSize];
    uint32_t ulRet = BuildSectionLine(pcSection, pcComment, acLine);
    return ulRet != 0 ? ulRet : IniSaveStringToIniStruct(pstIni, ulIndex, acLine);
}

uint32_t IniSaveKeyToIniStruct(OsakIniFileStruct *pstIni, uint32_t ulIndex, const char *pcKey,
                               const char *pcValue, const char *pcComment)
{
    char acLine[kLineBufSize];
    uint32_t ulRet = BuildKeyLine(pcKey, pcValue, pcComment, acLine);
    return ulRet != 0 ? ulRet : IniSaveStringToIniStruct(pstIni, ulIndex, acLine);
}

uint32_t IniInsertKeyInIniStruct(OsakIniFileStruct *pstIni, uint32_t ulAfter, const char *pcKey,
                                 const char *pcValue)
{
    if (pstIni == nullptr || pstIni->pStrLine == nullptr || ulAfter >= pstIni->ulLineNum) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    char acLine[kLineBufSize];
    uint32_t ulRet = BuildKeyLine(pcKey, pcValue, nullptr, acLine);
    return ulRet != 0 ? ulRet : InsertText(pstIni, ulAfter + 1, acLine);
}

uint32_t IniInsertSectionToIniStruct(OsakIniFileStruct *pstIni, const char *pcSection)
{
    if (pstIni == nullptr || pstIni->pStrLine == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    char acLine[kLineBufSize];
    uint32_t ulRet = BuildSectionLine(pcSection, nullptr, acLine);
    return ulRet != 0 ? ulRet : InsertText(pstIni, pstIni->ulLineNum, acLine);
}

uint32_t OSAK_IniSetKeyValue(OsakIniFileStruct *pstIni, const char *pcSection, const char *pcKey,
                             const char *pcValue)
{
    if (pcSection == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulRet = CheckImage(pstIni);
    if (ulRet != 0) {
        return ulRet;
    }
    SectionPos stPos;
    ulRet = FindSection(pstIni, pcSection, &stPos);
    if (ulRet == OSAK_ERR_INI_SECTION_NOT_FOUND) {
        // Check both new lines before adding either, so that a refused key adds no section.
        char acLine[kLineBufSize];
        ulRet = pcKey != nullptr ? BuildKeyLine(pcKey, pcValue, nullptr, acLine) : 0;
        if (ulRet == 0) {
            ulRet = IniInsertSectionToIniStruct(pstIni, pcSection);
        }
        if (ulRet == 0 && pcKey != nullptr) {
            ulRet = InsertText(pstIni, pstIni->ulLineNum, acLine);
        }
        return ulRet;
    }
    if (ulRet != 0) {
        return ulRet;
    }
    if (pcKey == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulIndex = 0;
    KeyFields stKey;
    ulRet = FindKey(pstIni, stPos, pcKey, &ulIndex, &stKey);
    if (ulRet == OSAK_ERR_INI_KEY_NOT_FOUND) {
        return IniInsertKeyInIniStruct(pstIni, stPos.last, pcKey, pcValue);
    }
    if (ulRet != 0) {
        return ulRet;
    }
    // The replacement keeps the key as written in the file and the line's old comment; both
    // are copied out before the old line is released.
    char acKey[kLineBufSize];
    char acComment[kLineBufSize];
    SpanToBuffer(stKey.key, acKey, sizeof(acKey));
    SpanToBuffer(stKey.comment, acComment, sizeof(acComment));
    return IniSaveKeyToIniStruct(pstIni, ulIndex, acKey, pcValue,
                                 stKey.hasComment ? acComment : nullptr);
}

uint32_t OSAK_IniDelSection(OsakIniFileStruct *pstIni, const char *pcSection)
{
    if (pcSection == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulRet = CheckImage(pstIni);
    if (ulRet != 0) {
        return ulRet;
    }
    bool bAny = false;
    auto decide = [&bAny](const char *, uint32_t, bool bInside, bool *pbDelete) -> uint32_t {
        *pbDelete = bInside;
        bAny = bAny || bInside;
        return 0;
    };
    ulRet = DeleteWalk(pstIni, pcSection, false, decide);
    if (ulRet != 0) {
        return ulRet;
    }
    if (!bAny) {
        return OSAK_ERR_INI_SECTION_NOT_FOUND;
    }
    return DeleteWalk(pstIni, pcSection, true, decide);
}

uint32_t OSAK_IniDelKey(OsakIniFileStruct *pstIni, const char *pcSection, const char *pcKey)
{
    if (pcSection == nullptr || pcKey == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulRet = CheckImage(pstIni);
    if (ulRet != 0) {
        return ulRet;
    }
    bool bSection = false;
    bool bKey = false;
    auto decide = [&](const char *pcLine, uint32_t ulType, bool bInside,
                      bool *pbDelete) -> uint32_t {
        *pbDelete = false;
        if (!bInside) {
            return 0;
        }
        bSection = true;
        if (ulType != INI_KEYVALUE_LINE) {
            return 0;
        }
        KeyFields st;
        uint32_t ulErr = ParseKey(pcLine, &st);
        if (ulErr != 0) {
            return ulErr;
        }
        *pbDelete = SpanEqualsNoCase(st.key, pcKey);
        bKey = bKey || *pbDelete;
        return 0;
    };
    ulRet = DeleteWalk(pstIni, pcSection, false, decide);
    if (ulRet != 0) {
        return ulRet;
    }
    if (!bKey) {
        return bSection ? OSAK_ERR_INI_KEY_NOT_FOUND : OSAK_ERR_INI_SECTION_NOT_FOUND;
    }
    return DeleteWalk(pstIni, pcSection, true, decide);
}

}  // extern "C"
