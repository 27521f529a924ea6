/* Replaceable memory and file functions, and allocation that follows a node's document. */

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "xml_internal.h"

/* The defaults wrap the C library so that the hook types stay exactly as declared. */
static void *xmlDefaultMalloc(unsigned long size)
{
    return malloc(size);
}
static void *xmlDefaultCalloc(unsigned long count, unsigned long size)
{
    return calloc(count, size);
}
static void xmlDefaultFree(void *block)
{
    free(block);
}
/* As fopen, but the open never waits: fopen of a pipe waits for its other end, forever when
 * nobody opens it. What is opened is judged by the seek below. */
static void *xmlDefaultFopen(const char *name, const char *mode)
{
    if (name == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = O_RDONLY;
        break;
    case 'w':
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    if (strchr(mode, '+') != nullptr) {
        flags = (flags & ~O_WRONLY) | O_RDWR;
    }
    int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}
/* Only a regular file has a size and a start to seek to: a pipe, a device or a folder fails
 * here, checked on the descriptor, so that the parser reports a file it cannot read
 * (WQX_E_ERR_XML_READFILE_ERR) instead of waiting on a pipe or reading a device without end. */
static int xmlDefaultFseek(void *stream, int32_t offset, int whence)
{
    struct stat st;
    if (fstat(fileno(static_cast<FILE *>(stream)), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = ESPIPE;
        return -1;
    }
    return fseek(static_cast<FILE *>(stream), offset, whence);
}
static int xmlDefaultFclose(void *stream)
{
    return fclose(static_cast<FILE *>(stream));
}
static uint32_t xmlDefaultFread(void *buffer, uint32_t size, uint32_t count, void *stream)
{
    return static_cast<uint32_t>(fread(buffer, size, count, static_cast<FILE *>(stream)));
}
/* The hook reports positions as int: a file too large for that reads as a failure (-1), not as
 * a truncated size. */
static int xmlDefaultFtell(void *stream)
{
    long pos = ftell(static_cast<FILE *>(stream));
    return (pos < 0 || pos > INT_MAX) ? -1 : static_cast<int>(pos);
}

WQX_XML_FN_MALLOC g_fnXMLMalloc = xmlDefaultMalloc;
WQX_XML_FN_CALLOC g_fnXMLCalloc = xmlDefaultCalloc;
WQX_XML_FN_FREE g_fnXMLFree = xmlDefaultFree;
static WQX_XML_FN_FOPEN g_fnXMLFopen = xmlDefaultFopen;
static WQX_XML_FN_FSEEK g_fnXMLFseek = xmlDefaultFseek;
static WQX_XML_FN_FCLOSE g_fnXMLFclose = xmlDefaultFclose;
static WQX_XML_FN_FREAD g_fnXMLFread = xmlDefaultFread;
static WQX_XML_FN_FTELL g_fnXMLFtell = xmlDefaultFtell;

extern "C" {

NUV_XML_API unsigned int WQX_XML_RegMemFunc(WQX_XML_FN_MALLOC pfnMalloc,
                                            WQX_XML_FN_CALLOC pfnCalloc, WQX_XML_FN_FREE pfnFree,
                                            WQX_XML_FN_REALLOC pfnRealloc)
{
    (void)pfnRealloc; /* accepted for compatibility; nothing reallocates */
    if (pfnMalloc == nullptr || pfnCalloc == nullptr || pfnFree == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    g_fnXMLMalloc = pfnMalloc;
    g_fnXMLCalloc = pfnCalloc;
    g_fnXMLFree = pfnFree;
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_RegFileFunc(WQX_XML_FN_FOPEN pfnFopen, WQX_XML_FN_FSEEK pfnFseek,
                                             WQX_XML_FN_FCLOSE pfnFclose, WQX_XML_FN_FREAD pfnFread,
                                             WQX_XML_FN_FTELL pfnFtell)
{
    if (pfnFopen == nullptr || pfnFseek == nullptr || pfnFclose == nullptr || pfnFread == nullptr ||
        pfnFtell == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    g_fnXMLFopen = pfnFopen;
    g_fnXMLFseek = pfnFseek;
    g_fnXMLFclose = pfnFclose;
    g_fnXMLFread = pfnFread;
    g_fnXMLFtell = pfnFtell;
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int WQX_XML_RegDebugFunc(WQX_XML_FN_DEBUG fnDebug)
{
    (void)fnDebug; /* the library prints nothing */
    return WQX_E_ERR_XML_NOT_FOUND;
}

NUV_XML_API void WQX_XML_FreeMem(void *pMem)
{
    XML_Free(nullptr, pMem);
}

/* The memory context of a node for the exported allocation pair: its own session when the
 * record came from one, else the session of the topmost node above it. A document whose top
 * node has siblings (two top-level elements) still finds its session this way, so session
 * memory is never mistaken for heap memory. */
static XML_HMEM xmlContextOf(NODEPTR pstNode)
{
    if (pstNode->hMemBlock != 0) {
        return pstNode->hMemBlock;
    }
    return xmlTopNode(pstNode)->hMemBlock;
}

NUV_XML_API void *XML_Malloc(NODEPTR pstNode, unsigned long ulSize)
{
    if (pstNode == nullptr) {
        return g_fnXMLMalloc(ulSize);
    }
    XML_HMEM hMem = xmlContextOf(pstNode);
    if (hMem == 0) {
        return g_fnXMLMalloc(ulSize);
    }
    if (ulSize > INT32_MAX) {
        return nullptr;
    }
    return XML_MemSpecialMalloc(hMem, static_cast<int32_t>(ulSize));
}

NUV_XML_API void *XML_Calloc(unsigned long ulNum, unsigned long ulSize)
{
    return g_fnXMLCalloc(ulNum, ulSize);
}

NUV_XML_API void XML_Free(NODEPTR pstNode, void *pMem)
{
    if (pMem == nullptr) {
        return;
    }
    if (pstNode != nullptr && xmlContextOf(pstNode) != 0) {
        return; /* the session owns it */
    }
    g_fnXMLFree(pMem);
}

NUV_XML_API char *XML_Strdup(NODEPTR pstNode, const char *pszSrc)
{
    if (pszSrc == nullptr) {
        return nullptr;
    }
    uint32_t len = OSAK_StrLen(pszSrc);
    if (len == 0) {
        return nullptr;
    }
    unsigned long size = 0;
    if (!xmlAllocBytes(static_cast<uint64_t>(len) + 1, &size)) {
        return nullptr;
    }
    char *copy = static_cast<char *>(XML_Malloc(pstNode, size));
    if (copy == nullptr) {
        return nullptr;
    }
    nuv_memcpy_s(copy, static_cast<size_t>(len) + 1, pszSrc, static_cast<size_t>(len) + 1);
    return copy;
}

NUV_XML_API void *XML_Fopen(const char *pszName, const char *pszMode)
{
    return g_fnXMLFopen(pszName, pszMode);
}
NUV_XML_API int XML_Fseek(void *pStream, int32_t lOffset, int iWhence)
{
    return g_fnXMLFseek(pStream, lOffset, iWhence);
}
NUV_XML_API int XML_Fclose(void *pStream)
{
    return g_fnXMLFclose(pStream);
}
NUV_XML_API uint32_t XML_Fread(void *pBuffer, uint32_t ulSize, uint32_t ulCount, void *pStream)
{
    return g_fnXMLFread(pBuffer, ulSize, ulCount, pStream);
}
NUV_XML_API int XML_Ftell(void *pStream)
{
    return g_fnXMLFtell(pStream);
}

} /* extern "C" */

void *xmlMallocBytes(uint64_t ullBytes)
{
    unsigned long ulBytes = 0;
    return xmlAllocBytes(ullBytes, &ulBytes) ? g_fnXMLMalloc(ulBytes) : nullptr;
}

void *xmlMemAllocRecord(XML_HMEM hMem, uint64_t ullSize)
{
    size_t ulSize = 0;
    if (hMem == 0) {
        return xmlMallocBytes(ullSize);
    }
    return xmlAllocBytes(ullSize, &ulSize) ? xmlSessionCarve(hMem, ulSize, 1) : nullptr;
}

void xmlMemRelease(XML_HMEM hMem, void *pMem)
{
    if (hMem == 0 && pMem != nullptr) {
        g_fnXMLFree(pMem);
    }
}

char *xmlMemStrndup(XML_HMEM hMem, const char *pszSrc, size_t ulLen)
{
    if (ulLen == 0) {
        return nullptr;
    }
    char *copy = xmlMemAllocText(hMem, static_cast<uint64_t>(ulLen) + 1);
    if (copy == nullptr) {
        return nullptr;
    }
    nuv_memcpy_s(copy, ulLen + 1, pszSrc, ulLen);
    copy[ulLen] = '\0';
    return copy;
}

char *xmlMemStrdup(XML_HMEM hMem, const char *pszSrc)
{
    if (pszSrc == nullptr) {
        return nullptr;
    }
    return xmlMemStrndup(hMem, pszSrc, OSAK_StrLen(pszSrc));
}
