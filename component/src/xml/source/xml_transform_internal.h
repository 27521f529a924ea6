#ifndef XML_TRANSFORM_INTERNAL_H_
#define XML_TRANSFORM_INTERNAL_H_

/* Pieces shared by the serializer's sources (xml_transform*.cpp). */

#include <string.h>

#include "xml_internal.h"

typedef enum tagXML_PRINT_TYPE {
    ePRINT_TYPE_NORMAL = 0, /* the whole text */
    ePRINT_TYPE_HEAD = 1,   /* the opening part: the last element is left open */
    ePRINT_TYPE_TAIL = 2,   /* the closing tags only */
    ePRINT_TYPE_BODY = 3,   /* not used */
    ePRINT_TYPE_BUTT = 4
} XML_PRINT_TYPE;

/* The text as it is written: a first piece inside this record, then heap chunks chained
 * behind it, so that nothing written is copied while the text grows. Once the walk is done
 * the pieces are copied into one block of exactly the text's size (xmlTextOutFinish). */
struct xmlTextChunk {
    xmlTextChunk *pstNext;
    size_t ulCap; /* bytes of acData */
    char acData[1];
};

struct xmlTextOut {
    static constexpr size_t kFirstSize = 2048;
    char *pcCur;              /* where the next byte goes */
    char *pcEnd;              /* end of the piece being filled */
    uint64_t ullFull;         /* bytes in the pieces before the one being filled (all full) */
    xmlTextChunk *pstHead;    /* heap chunks, in order */
    xmlTextChunk *pstTail;    /* the chunk being filled, or NULL while acFirst is */
    bool bFailed;             /* a chunk was refused: nothing more is written */
    char acFirst[kFirstSize]; /* the first piece */
};

void xmlTextOutInit(xmlTextOut *out);
/* Releases the chunks. */
void xmlTextOutRelease(xmlTextOut *out);
/* The slow part of xmlPut: fills the piece and goes on in a new chunk. */
void xmlPutSpill(xmlTextOut *out, const char *pcData, size_t ulLen);

/* Appends bytes. A refused chunk is reported when the text is finished, so this always
 * gives WQX_E_ERR_XML_OK. */
static inline unsigned int xmlPut(xmlTextOut *out, const char *pcData, size_t ulLen)
{
    if (ulLen <= static_cast<size_t>(out->pcEnd - out->pcCur)) {
        memcpy(out->pcCur, pcData, ulLen);
        out->pcCur += ulLen;
    } else {
        xmlPutSpill(out, pcData, ulLen);
    }
    return WQX_E_ERR_XML_OK;
}
#define XML_PUT_LIT(out, s) xmlPut(out, s, sizeof(s) - 1)

/* Where a value is written: element text or a double-quoted attribute value. */
typedef enum tagXML_ESCAPE_CONTEXT { eESCAPE_TEXT, eESCAPE_ATTR } XML_ESCAPE_CONTEXT;

/* Writes a value so that reading it back gives the same bytes: the five markup characters
 * always as entities, line ends and tabs as character references where a reader would
 * otherwise drop or normalise them. A value that no XML document can carry (control
 * characters, malformed UTF-8) gives WQX_E_ERR_XML_INVALID_ARG. */
unsigned int xmlCopyWithEscape(xmlTextOut *out, const char *pszData, XML_ESCAPE_CONTEXT enContext);

/* Writes [ns:]name of a node; with bCheck, WQX_E_ERR_XML_INVALID_ARG when there is no name or
 * either part cannot be written as an XML name (without, the name was checked when it was
 * written before). With bBeforeGt, a name that ends in '-' gets a space after it: "a--" right
 * before '>' would read as the end of a comment, "-->". */
unsigned int xmlPutQName(xmlTextOut *out, const NODE *pstNode, int bBeforeGt, int bCheck);

#endif
