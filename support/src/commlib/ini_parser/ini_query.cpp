// Looking values, sections and keys up in an image. Section and key names compare without
// regard to letter case. Lookups scan from the bottom, so the last section of a repeated
// name and the last line of a repeated key win; lists come out in file order.

#include <string.h>

#include "ini_internal.h"
#include "nuv_os_adapter.h"

namespace commlib {
namespace ini {

namespace {

// A line met by a scan for section headers: 0 with *pbHeader set and the fields in
// *pstFields for a header; 0 without for a line the scan passes over (deleted, key, comment,
// blank); else the line's error.
uint32_t ReadHeaderLine(const char *pcLine, SectionFields *pstFields, bool *pbHeader)
{
    *pbHeader = false;
    if (pcLine == nullptr) {
        return 0;
    }
    uint32_t ulType = LineType(pcLine);
    if (ulType != INI_SECTION_LINE) {
        return BodyLineResult(ulType);
    }
    uint32_t ulRet = ParseSection(pcLine, pstFields);
    *pbHeader = ulRet == 0;
    return ulRet;
}

// A line of a section body whose type the scan has read: 0 with *pbKey set and the fields in
// *pstFields for a key line; 0 without for a comment or blank line; else the line's error.
uint32_t ReadKeyLine(const char *pcLine, uint32_t ulType, KeyFields *pstFields, bool *pbKey)
{
    *pbKey = false;
    if (ulType != INI_KEYVALUE_LINE) {
        return BodyLineResult(ulType);
    }
    uint32_t ulRet = ParseKey(pcLine, pstFields);
    *pbKey = ulRet == 0;
    return ulRet;
}

}  // namespace

uint32_t FindSection(const OsakIniFileStruct *pstIni, const char *pcSection, SectionPos *pstPos)
{
    uint32_t ulLast = pstIni->ulLineNum - 1;
    for (uint32_t i = pstIni->ulLineNum; i-- > 0;) {
        SectionFields st;
        bool bHeader = false;
        uint32_t ulRet = ReadHeaderLine(pstIni->pStrLine[i], &st, &bHeader);
        if (ulRet != 0) {
            return ulRet;
        }
        if (!bHeader) {
            continue;
        }
        if (SpanEqualsNoCase(st.name, pcSection)) {
            pstPos->header = i;
            pstPos->last = ulLast;
            return 0;
        }
        ulLast = i - 1;  // the line above this header ends the section met next
    }
    return OSAK_ERR_INI_SECTION_NOT_FOUND;
}

uint32_t FindKey(const OsakIniFileStruct *pstIni, const SectionPos &stPos, const char *pcKey,
                 uint32_t *pulIndex, KeyFields *pstFields)
{
    for (uint32_t i = stPos.last; i > stPos.header; i--) {
        const char *pcLine = pstIni->pStrLine[i];
        if (pcLine == nullptr) {
            continue;
        }
        uint32_t ulType = LineType(pcLine);
        if (ulType == INI_SECTION_LINE) {
            return OSAK_ERR_INI_KEY_NOT_FOUND;
        }
        bool bKey = false;
        uint32_t ulRet = ReadKeyLine(pcLine, ulType, pstFields, &bKey);
        if (ulRet != 0) {
            return ulRet;
        }
        if (bKey && SpanEqualsNoCase(pstFields->key, pcKey)) {
            *pulIndex = i;
            return 0;
        }
    }
    return OSAK_ERR_INI_KEY_NOT_FOUND;
}

}  // namespace ini
}  // namespace commlib

using namespace commlib::ini;

namespace {

// Collects names into a new null-ended list: the caller first counts them (pass 1), then
// fills the list (pass 2) with the same walk.
class NameList {
public:
    explicit NameList(bool bCollect, char **ppcList) : m_bCollect(bCollect), m_ppcList(ppcList) {}

    bool Add(Span s)
    {
        if (m_bCollect) {
            m_ppcList[m_ulCount] = CopySpan(s);
            if (m_ppcList[m_ulCount] == nullptr) {
                return false;
            }
        }
        m_ulCount++;
        return true;
    }

    uint32_t Count() const { return m_ulCount; }

private:
    bool m_bCollect;
    char **m_ppcList;
    uint32_t m_ulCount = 0;
};

uint32_t WalkSections(const OsakIniFileStruct *pstIni, NameList *pstNames)
{
    for (uint32_t i = 0; i < pstIni->ulLineNum; i++) {
        SectionFields st;
        bool bHeader = false;
        uint32_t ulRet = ReadHeaderLine(pstIni->pStrLine[i], &st, &bHeader);
        if (ulRet != 0) {
            return ulRet;
        }
        if (bHeader && !pstNames->Add(st.name)) {
            return OSAK_ERR_INI_INTERNAL;
        }
    }
    return 0;
}

uint32_t WalkKeys(const OsakIniFileStruct *pstIni, const SectionPos &stPos, NameList *pstNames)
{
    for (uint32_t i = stPos.header + 1; i <= stPos.last; i++) {
        const char *pcLine = pstIni->pStrLine[i];
        if (pcLine == nullptr) {
            continue;
        }
        KeyFields st;
        bool bKey = false;
        uint32_t ulRet = ReadKeyLine(pcLine, LineType(pcLine), &st, &bKey);
        if (ulRet != 0) {
            return ulRet;
        }
        if (bKey && !pstNames->Add(st.key)) {
            return OSAK_ERR_INI_INTERNAL;
        }
    }
    return 0;
}

template <typename Walk>
uint32_t MakeList(Walk walk, uint32_t ulNoneResult, uint32_t *pulCount, char ***pppcList)
{
    NameList stCount(false, nullptr);
    uint32_t ulRet = walk(&stCount);
    if (ulRet != 0) {
        return ulRet;
    }
    if (stCount.Count() == 0) {
        return ulNoneResult;
    }
    uint64_t ullBytes = (static_cast<uint64_t>(stCount.Count()) + 1) * sizeof(char *);
    auto **ppcList = static_cast<char **>(AllocBytes(ullBytes, true));
    if (ppcList == nullptr) {
        return OSAK_ERR_INI_INTERNAL;
    }
    NameList stFill(true, ppcList);
    ulRet = walk(&stFill);
    if (ulRet != 0) {
        OSAK_IniFreeList(ppcList);
        return ulRet;
    }
    *pulCount = stFill.Count();
    *pppcList = ppcList;
    return 0;
}

}  // namespace

extern "C" {

uint32_t OSAK_IniGetKeyValue(OsakIniFileStruct *pstIni, const char *pcSection, const char *pcKey,
                             char **ppcValue)
{
    if (pcSection == nullptr || pcKey == nullptr || ppcValue == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    uint32_t ulRet = CheckImage(pstIni);
    if (ulRet != 0) {
        return ulRet;
    }
    *ppcValue = nullptr;
    SectionPos stPos;
    ulRet = FindSection(pstIni, pcSection, &stPos);
    if (ulRet != 0) {
        return ulRet;
    }
    uint32_t ulIndex = 0;
    KeyFields stKey;
    ulRet = FindKey(pstIni, stPos, pcKey, &ulIndex, &stKey);
    if (ulRet != 0) {
        return ulRet;
    }
    if (!stKey.hasValue) {
        return 0;
    }
    *ppcValue = CopySpan(stKey.value);
    return *ppcValue != nullptr ? 0 : OSAK_ERR_INI_INTERNAL;
}

uint32_t OSAK_IniGetSectionList(OsakIniFileStruct *pstIni, uint32_t *pulCount, char ***pppcList)
{
    if (pulCount == nullptr || pppcList == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    *pulCount = 0;
    *pppcList = nullptr;
    uint32_t ulRet = CheckImage(pstIni);
    if (ulRet != 0) {
        return ulRet;
    }
    return MakeList([pstIni](NameList *pst) { return WalkSections(pstIni, pst); },
                    OSAK_ERR_INI_SECTION_NOT_FOUND, pulCount, pppcList);
}

uint32_t OSAK_IniGetKeyList(OsakIniFileStruct *pstIni, const char *pcSection, uint32_t *pulCount,
                            char ***pppcList)
{
    if (pcSection == nullptr || pulCount == nullptr || pppcList == nullptr) {
        return OSAK_ERR_INI_INPUT_PARA_ERR;
    }
    *pulCount = 0;
    *pppcList = nullptr;
    uint32_t ulRet = CheckImage(pstIni);
    if (ulRet != 0) {
        return ulRet;
    }
    SectionPos stPos;
    ulRet = FindSection(pstIni, pcSection, &stPos);
    if (ulRet != 0) {
        return ulRet;
    }
    return MakeList([pstIni, &stPos](NameList *pst) { return WalkKeys(pstIni, stPos, pst); },
                    OSAK_ERR_INI_KEY_NOT_FOUND, pulCount, pppcList);
}

}  // extern "C"
