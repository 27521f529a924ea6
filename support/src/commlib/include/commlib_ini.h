#ifndef COMMLIB_INI_H_
#define COMMLIB_INI_H_

/* INI files of sections and key lines, held in memory as an array of their lines so that an
 * edit keeps every other line (comments, blank lines, letter case) byte for byte. Names are
 * looked up without regard to letter case; the last section of a repeated name and the last
 * line of a repeated key win. An image belongs to one caller at a time. */

#include <stdint.h>
#include <stdio.h>

#include "commlib_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A line is read into this many characters; the line end counts. */
#define OSAK_INI_LINE_MAX 512u

typedef struct OsakIniFileStruct {
    uint32_t ulLabel;      /* 1 once a line was stored or deleted since loading */
    uint32_t ulLineNum;    /* used entries of pStrLine */
    uint32_t ulTotalLine;  /* capacity of pStrLine */
    uint32_t ulIniFileNum; /* physical file lines the image stands for */
    char **pStrLine;       /* line texts with their line ends; null entries are deleted lines */
} OSAK_IN_S_INI_FILE_STRUCT;
typedef struct OsakIniFileStruct OsakIniFileStruct;

typedef enum {
    INI_COMENT_LINE = 0,
    INI_BLANK_LINE = 1,
    INI_SECTION_LINE = 2,
    INI_KEYVALUE_LINE = 3,
    INI_INVALID_LINE = 4,
    INI_ERROR_LINE = 5,
    INI_LINE_BUTT = 255
} OSAK_INI_E_LINE_TYPE;

enum osakIniErrCode {
    OSAK_ERR_INI_OK = 0,
    OSAK_ERR_INI_SECTION_NOT_FOUND = 10,
    OSAK_ERR_INI_KEY_NOT_FOUND = 20,
    OSAK_ERR_INI_OPEN_FILE = 30,
    OSAK_ERR_INI_READ_FILE = 40,
    OSAK_ERR_INI_CREATE_FILE = 50,
    OSAK_ERR_INI_FILE_FORMAT = 60,
    OSAK_ERR_INI_SYSTEM_CALL = 70,
    OSAK_ERR_INI_INTERNAL = 80, /* also a failed allocation */
    OSAK_ERR_INI_EXCEED_BUF_SIZE = 90,
    OSAK_ERR_INI_VALUE_NULL = 100,
    OSAK_ERR_INI_SECTION = 110,
    OSAK_ERR_INI_KEY_NAME = 120,
    OSAK_ERR_INI_FILE_EMPTY = 130, /* also the end of the file while reading */
    OSAK_ERR_INI_LINE_TOO_LONG = 140,
    OSAK_ERR_INI_VALUE_INVALID = 150,
    OSAK_ERR_INI_LINE_UNKNOWN = 160,
    OSAK_ERR_INI_INPUT_PARA_ERR = 170,
    OSAK_ERR_INI_WRITE_FILE = 180,
    OSAK_ERR_INI_KEY_VALUE = 180,
    OSAK_ERR_INI_COMMENT = 190
};

/* Whole-file operations. Only a regular file is read: a pipe, a device or a folder answers
 * OSAK_ERR_INI_READ_FILE at once, a file that cannot be opened OSAK_ERR_INI_OPEN_FILE. */
NUV_COMMLIB_API uint32_t OSAK_IniGetFileContent(const char *pcFileName, OsakIniFileStruct *pstIni);
NUV_COMMLIB_API uint32_t OSAK_IniSaveFileContent(const char *pcFileName, OsakIniFileStruct *pstIni);
NUV_COMMLIB_API uint32_t OSAK_IniGetKeyValue(OsakIniFileStruct *pstIni, const char *pcSection,
                                             const char *pcKey, char **ppcValue);
NUV_COMMLIB_API uint32_t OSAK_IniSetKeyValue(OsakIniFileStruct *pstIni, const char *pcSection,
                                             const char *pcKey, const char *pcValue);
NUV_COMMLIB_API uint32_t OSAK_IniGetSectionList(OsakIniFileStruct *pstIni, uint32_t *pulCount,
                                                char ***pppcList);
NUV_COMMLIB_API uint32_t OSAK_IniGetKeyList(OsakIniFileStruct *pstIni, const char *pcSection,
                                            uint32_t *pulCount, char ***pppcList);
NUV_COMMLIB_API uint32_t OSAK_IniDelSection(OsakIniFileStruct *pstIni, const char *pcSection);
NUV_COMMLIB_API uint32_t OSAK_IniDelKey(OsakIniFileStruct *pstIni, const char *pcSection,
                                        const char *pcKey);
NUV_COMMLIB_API uint32_t OSAK_IniCheckFile(OsakIniFileStruct *pstIni, uint32_t *pulLineNo);
NUV_COMMLIB_API uint32_t OSAK_IniFreeIniStruct(OsakIniFileStruct *pstIni);
NUV_COMMLIB_API uint32_t OSAK_IniFreeList(char **ppcList);

/* Steps of the above, exported under their own names. Text outputs take the buffer and its
 * capacity; a null output is skipped. */
NUV_COMMLIB_API uint32_t INI_StrLen(const char *pcText);
/* Advances over spaces and tabs, never past pcEnd. */
NUV_COMMLIB_API char *IniSkimBeginSpace(char *pcBegin, char *pcEnd);
/* Given the text [pcBegin, pcEnd), returns the end after dropping trailing spaces, tabs, CR
 * and LF, never before pcBegin. */
NUV_COMMLIB_API char *IniSkimEndSpaceAndEnd(char *pcBegin, char *pcEnd);
/* Reads one logical line (continuations joined) into pcLine, which holds at least
 * OSAK_INI_LINE_MAX + 2 bytes; *pulLen gets its byte count, *pulPhysLines the physical lines
 * it covered. OSAK_ERR_INI_FILE_EMPTY at the end of the file. */
NUV_COMMLIB_API uint32_t IniGetOneLine(FILE *pFile, char *pcLine, uint32_t ulLineSize,
                                       uint32_t *pulLen, uint32_t *pulPhysLines);
/* An OSAK_INI_E_LINE_TYPE; INI_ERROR_LINE for a null or empty text. */
NUV_COMMLIB_API uint32_t IniGetLineType(const char *pcLine);
NUV_COMMLIB_API uint32_t IniParseCommentLine(const char *pcLine, char *pcComment,
                                             uint32_t ulCommentSize);
NUV_COMMLIB_API uint32_t IniParseSectionLine(const char *pcLine, char *pcName, uint32_t ulNameSize,
                                             char *pcComment, uint32_t ulCommentSize);
/* *pulHasValue is 0 when nothing but white space follows the "=" (or the comment). */
NUV_COMMLIB_API uint32_t IniParseKeyLine(const char *pcLine, char *pcKey, uint32_t ulKeySize,
                                         char *pcValue, uint32_t ulValueSize, uint32_t *pulHasValue,
                                         char *pcComment, uint32_t ulCommentSize);
/* Stores a copy of the text in entry ulIndex (below ulTotalLine), releasing what was there. */
NUV_COMMLIB_API uint32_t IniSaveStringToIniStruct(OsakIniFileStruct *pstIni, uint32_t ulIndex,
                                                  const char *pcText);
NUV_COMMLIB_API uint32_t IniSaveSectionToIniStruct(OsakIniFileStruct *pstIni, uint32_t ulIndex,
                                                   const char *pcSection, const char *pcComment);
NUV_COMMLIB_API uint32_t IniSaveKeyToIniStruct(OsakIniFileStruct *pstIni, uint32_t ulIndex,
                                               const char *pcKey, const char *pcValue,
                                               const char *pcComment);
/* Grows the line array by half its size, at least 50 entries. */
NUV_COMMLIB_API uint32_t IniRemallocIniLine(OsakIniFileStruct *pstIni);
/* Inserts a new key line after entry ulAfter. */
NUV_COMMLIB_API uint32_t IniInsertKeyInIniStruct(OsakIniFileStruct *pstIni, uint32_t ulAfter,
                                                 const char *pcKey, const char *pcValue);
/* Appends a section line at the end of the image. */
NUV_COMMLIB_API uint32_t IniInsertSectionToIniStruct(OsakIniFileStruct *pstIni,
                                                     const char *pcSection);
NUV_COMMLIB_API uint32_t IniCheckSectionLine(const char *pcLine);
NUV_COMMLIB_API uint32_t IniCheckKeyLine(const char *pcLine);
/* Writes one stored line, folding it into physical lines of at most 80 bytes. */
NUV_COMMLIB_API uint32_t IniSaveStringToIniFile(FILE *pFile, const char *pcLine);

#ifdef __cplusplus
}
#endif

#endif
