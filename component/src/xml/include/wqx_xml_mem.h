#ifndef WQX_XML_MEM_H_
#define WQX_XML_MEM_H_

/*
 * The allocation layer of libnuv_xml: allocation that follows a node's document (heap or
 * memory session), the file hooks, memory sessions (arenas released in one step) and the
 * growable text buffer of the serializer.
 */

#include "wqx_xml.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One block of a memory session, followed by its data area. Pieces are carved from
 * pRemainPtr onwards and never returned one by one. */
typedef struct tagXML_MEMITEM {
    char *pRemainPtr;               /* first free byte of the data area */
    int32_t lRemainSize;            /* bytes still free */
    int32_t lActualSize;            /* size of the data area */
    struct tagXML_MEMITEM *pstNext; /* next block, NULL for the last */
    char acBuf[];                   /* the data area begins here */
} XML_MEMITEM;

/* Growable text buffer; pBuf holds ulCapacity + 1 bytes and is NUL-terminated when not NULL. */
typedef struct tagXML_S_MEMBUF {
    char *pBuf;
    uint32_t ulLength;   /* bytes of text without the NUL */
    uint32_t ulCapacity; /* bytes of text the block can hold without the NUL */
    uint32_t ulSizeInc;  /* growth step, 1024 */
} XML_S_MEMBUF;

/* Memory of a node's document: its session when it has one, else the malloc hook. */
NUV_XML_API void *XML_Malloc(NODEPTR pstNode, unsigned long ulSize);
NUV_XML_API void *XML_Calloc(unsigned long ulNum, unsigned long ulSize);
/* Releases heap memory of a node's document; never hands session memory to the free hook. */
NUV_XML_API void XML_Free(NODEPTR pstNode, void *pMem);
/* Copy of a string in the node's document; NULL for the empty string. */
NUV_XML_API char *XML_Strdup(NODEPTR pstNode, const char *pszSrc);

NUV_XML_API void *XML_Fopen(const char *pszName, const char *pszMode);
NUV_XML_API int XML_Fseek(void *pStream, int32_t lOffset, int iWhence);
NUV_XML_API int XML_Fclose(void *pStream);
NUV_XML_API uint32_t XML_Fread(void *pBuffer, uint32_t ulSize, uint32_t ulCount, void *pStream);
NUV_XML_API int XML_Ftell(void *pStream);

/* A session whose first block has a data area of lInitSize bytes; 0 on failure. */
NUV_XML_API XML_HMEM XML_MemSessionBegin(int32_t lInitSize);
/* A piece of lMemSize bytes from the first block with room, or from a new block. */
NUV_XML_API void *XML_MemSpecialMalloc(XML_HMEM hMemBlock, int32_t lMemSize);
/* Releases every block; 1, or 0 for a 0 handle. */
NUV_XML_API int XML_MemSessionEnd(XML_HMEM hMemBlock);

NUV_XML_API void XML_MembufInit(XML_S_MEMBUF *pstMemBuf);
NUV_XML_API void XML_MembufDestroy(XML_S_MEMBUF *pstMemBuf);
NUV_XML_API unsigned int XML_MembufSetSize(XML_S_MEMBUF *pstMemBuf, uint32_t ulLength);
NUV_XML_API unsigned int XML_MemBufAssign(XML_S_MEMBUF *pstMemBuf, const char *pBuf,
                                          uint32_t ulBufLen);
NUV_XML_API unsigned int XML_MemBufAssignStr(XML_S_MEMBUF *pstMemBuf, const char *pszStr);
NUV_XML_API unsigned int XML_MemBufInsert(XML_S_MEMBUF *pstMemBuf, const char *pBuf,
                                          uint32_t ulBufLen, uint32_t ulIndex);
/* Appends the one byte at buf. */
NUV_XML_API unsigned int XML_MemBufAppend(XML_S_MEMBUF *pstMemBuf, const char *buf);
NUV_XML_API unsigned int XML_MemBufAppendStr(XML_S_MEMBUF *pstMemBuf, const char *pszStr);

#ifdef __cplusplus
}
#endif

#endif
