/* Reading a whole file, through the replaceable file functions, into a heap buffer that the
 * parser owns. */

#include <stdio.h>

#include "xml_parse_internal.h"

unsigned int Parser_readFileOrBuffer(XML_S_PARSER *p, const char *pszFile)
{
    void *f = XML_Fopen(pszFile, "rb");
    if (f == nullptr) {
        return WQX_E_ERR_XML_OPENFILE_ERR;
    }
    if (XML_Fseek(f, 0, SEEK_END) != 0) {
        XML_Fclose(f);
        return WQX_E_ERR_XML_READFILE_ERR;
    }
    int size = XML_Ftell(f);
    if (size <= 0) {
        XML_Fclose(f);
        return size == 0 ? WQX_E_ERR_XML_PARSE_FAIL : WQX_E_ERR_XML_READFILE_ERR;
    }
    uint32_t ulSize = static_cast<uint32_t>(size);
    char *text = static_cast<char *>(xmlMallocBytes(static_cast<uint64_t>(ulSize) + 1));
    if (text == nullptr) {
        XML_Fclose(f);
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    if (XML_Fseek(f, 0, SEEK_SET) != 0 || XML_Fread(text, 1, ulSize, f) != ulSize) {
        XML_Free(nullptr, text);
        XML_Fclose(f);
        return WQX_E_ERR_XML_READFILE_ERR;
    }
    text[ulSize] = '\0';
    XML_Fclose(f);
    /* The text ends at its first NUL, as a text handed in by a caller does. */
    p->pcDataBuffer = text;
    p->pcCurPtr = text;
    p->pcEnd = text + strnlen(text, ulSize);
    p->bFreeBuf = 0;
    return WQX_E_ERR_XML_OK;
}
