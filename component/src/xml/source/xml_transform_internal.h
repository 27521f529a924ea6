#ifndef XML_TRANSFORM_INTERNAL_H_
#define XML_TRANSFORM_INTERNAL_H_

/* Pieces shared by the serializer's sources (xml_transform*.cpp). */

#include "xml_internal.h"

typedef enum tagXML_PRINT_TYPE {
    ePRINT_TYPE_NORMAL = 0, /* the whole text */
    ePRINT_TYPE_HEAD = 1,   /* the opening part: the last element is left open */
    ePRINT_TYPE_TAIL = 2,   /* the closing tags only */
    ePRINT_TYPE_BODY = 3,   /* not used */
    ePRINT_TYPE_BUTT = 4
} XML_PRINT_TYPE;

/* Appends bytes, growing the buffer geometrically so that writing a large document stays
 * linear. */
unsigned int xmlPut(XML_S_MEMBUF *pstMemBuf, const char *pcData, size_t ulLen);

/* Where a value is written: element text or a double-quoted attribute value. */
typedef enum tagXML_ESCAPE_CONTEXT { eESCAPE_TEXT, eESCAPE_ATTR } XML_ESCAPE_CONTEXT;

/* Writes a value so that reading it back gives the same bytes: the five markup characters
 * always as entities, line ends and tabs as character references where a reader would
 * otherwise drop or normalise them. A value that no XML document can carry (control
 * characters, malformed UTF-8) gives WQX_E_ERR_XML_INVALID_ARG. */
unsigned int xmlCopyWithEscape(XML_S_MEMBUF *pstMemBuf, const char *pszData,
                               XML_ESCAPE_CONTEXT enContext);

/* Writes [ns:]name of a node; WQX_E_ERR_XML_INVALID_ARG when there is no name or either part
 * cannot be written as an XML name. With bBeforeGt, a name that ends in '-' gets a space
 * after it: "a--" right before '>' would read as the end of a comment, "-->". */
unsigned int xmlPutQName(XML_S_MEMBUF *pstMemBuf, const NODE *pstNode, int bBeforeGt);

#endif
