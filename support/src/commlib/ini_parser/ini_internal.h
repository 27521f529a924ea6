#ifndef COMMLIB_INI_INTERNAL_H_
#define COMMLIB_INI_INTERNAL_H_

// Line parsing shared by the INI reader, editor and checker. The fields of a line are spans into
// the stored text, copied out only when a caller needs them.

#include <stddef.h>
#include <stdint.h>

#include "commlib_ini.h"

namespace commlib {
namespace ini {

// Room for one line as the reader stores it: the characters, an appended CR and the zero.
constexpr uint32_t kLineBufSize = OSAK_INI_LINE_MAX + 2;
constexpr uint32_t kInitialLines = 200;
constexpr uint32_t kGrowLines = 50;  // the least a growth adds; it adds half the array's size

struct Span {
    const char *p = nullptr;
    size_t n = 0;
};

struct SectionFields {
    Span name;
    Span comment;
    bool hasComment = false;
};

struct KeyFields {
    Span key;
    Span value;
    bool hasValue = false;
    Span comment;
    bool hasComment = false;
};

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

const char *SkipBlanks(const char *p);
Span TrimEnd(const char *b, const char *e);

uint32_t LineType(const char *pcLine);
// What a scan makes of a line of a section body by its type: comment, blank and key lines
// pass (0), an empty text is OSAK_ERR_INI_INPUT_PARA_ERR, anything else
// OSAK_ERR_INI_LINE_UNKNOWN.
uint32_t BodyLineResult(uint32_t ulType);
// 0, OSAK_ERR_INI_SECTION (no "]" or an empty name) or OSAK_ERR_INI_LINE_UNKNOWN (text after
// the "]" without a " ;" comment).
uint32_t ParseSection(const char *pcLine, SectionFields *pst);
// 0, OSAK_ERR_INI_LINE_UNKNOWN (no "=") or OSAK_ERR_INI_KEY_NAME (empty key).
uint32_t ParseKey(const char *pcLine, KeyFields *pst);

// Byte counts of the INI allocations are formed in 64 bits: the OS adapter's allocator takes a
// u32 (and size_t has 32 bits on a 32-bit target), so a count beyond either is refused, never
// cut to a smaller block.
constexpr bool FitsAllocator(uint64_t ullBytes)
{
    return ullBytes != 0 && ullBytes <= UINT32_MAX && ullBytes <= SIZE_MAX;
}
// A block of ullBytes (zero-filled when bZero) from the OS adapter's allocator, or null.
void *AllocBytes(uint64_t ullBytes, bool bZero);

bool SpanEqualsNoCase(Span s, const char *pcName);
// A new zero-terminated copy from the OS adapter's allocator, or null.
char *CopySpan(Span s);
// Copies into a caller's buffer: 0, or OSAK_ERR_INI_EXCEED_BUF_SIZE when it does not fit.
uint32_t SpanToBuffer(Span s, char *pcOut, uint32_t ulSize);

// Where a section is: its header line and the last line of its body (the header itself when
// the body is empty). Searched bottom-up, so the last section of the name wins.
struct SectionPos {
    uint32_t header = 0;
    uint32_t last = 0;
};

// 0, OSAK_ERR_INI_SECTION_NOT_FOUND, or the error of a line met on the way.
uint32_t FindSection(const OsakIniFileStruct *pstIni, const char *pcSection, SectionPos *pstPos);
// The last key line of that name in the section body: 0 with its index and fields,
// OSAK_ERR_INI_KEY_NOT_FOUND, or the error of a line met on the way.
uint32_t FindKey(const OsakIniFileStruct *pstIni, const SectionPos &stPos, const char *pcKey,
                 uint32_t *pulIndex, KeyFields *pstFields);

// The common argument test: 170 for a null image or line array, 130 without lines.
uint32_t CheckImage(const OsakIniFileStruct *pstIni);

// Marks a line deleted: releases its text and leaves a null entry.
void DeleteLine(OsakIniFileStruct *pstIni, uint32_t ulIndex);

// Builds the text of a new key or section line into pcOut (kLineBufSize bytes).
uint32_t BuildKeyLine(const char *pcKey, const char *pcValue, const char *pcComment, char *pcOut);
uint32_t BuildSectionLine(const char *pcSection, const char *pcComment, char *pcOut);

}  // namespace ini
}  // namespace commlib

#endif
