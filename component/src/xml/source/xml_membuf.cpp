/* The growable text buffer the serializer writes into. Its block always comes from the heap
 * hooks, so the finished text can be handed to the caller (released with WQX_XML_FreeMem). */

#include "xml_internal.h"

namespace {

constexpr uint32_t kDefaultSizeInc = 1024;

/* A source that lies inside the buffer's own block would move or be overwritten while the
 * block is resized or its tail shifted. */
bool xmlAliases(const XML_S_MEMBUF *b, const char *p)
{
    return b->pBuf != nullptr && p >= b->pBuf && p <= b->pBuf + b->ulCapacity;
}

/* New capacity for a text of n bytes: shrinking frees only what exceeds one step, growing adds
 * one step or, when more is needed at once, exactly the growth. */
bool xmlWantedCapacity(const XML_S_MEMBUF *b, uint32_t n, uint64_t *cap)
{
    uint64_t len = b->ulLength;
    uint64_t capNow = b->ulCapacity;
    uint64_t step = b->ulSizeInc;
    if (n < len) {
        if (capNow <= n + step) {
            return false;
        }
        *cap = n + step;
    } else {
        if (n <= capNow) {
            return false;
        }
        *cap = (n - len >= step) ? capNow + (n - len) : capNow + step;
    }
    /* A record whose length ran ahead of its capacity must still end up holding n bytes. */
    if (*cap < n) {
        *cap = n;
    }
    if (*cap >= UINT32_MAX) {
        *cap = n;
    }
    return true;
}

} /* namespace */

extern "C" {

NUV_XML_API void XML_MembufInit(XML_S_MEMBUF *pstMemBuf)
{
    if (pstMemBuf == nullptr) {
        return;
    }
    nuv_memset_s(pstMemBuf, sizeof(*pstMemBuf), 0, sizeof(*pstMemBuf));
    pstMemBuf->ulSizeInc = kDefaultSizeInc;
}

NUV_XML_API void XML_MembufDestroy(XML_S_MEMBUF *pstMemBuf)
{
    if (pstMemBuf == nullptr) {
        return;
    }
    XML_Free(nullptr, pstMemBuf->pBuf);
    XML_MembufInit(pstMemBuf);
}

NUV_XML_API unsigned int XML_MembufSetSize(XML_S_MEMBUF *pstMemBuf, uint32_t ulLength)
{
    if (pstMemBuf == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    uint64_t cap = 0;
    if (!xmlWantedCapacity(pstMemBuf, ulLength, &cap)) {
        return WQX_E_ERR_XML_OK;
    }
    /* The block holds the capacity and a NUL: cap + 1 bytes, which on a 32-bit target does not
     * fit the hook's size type for a capacity of 0xFFFFFFFF. Such a size is refused, never
     * wrapped; the record keeps the capacity of the block it holds. */
    char *block = static_cast<char *>(xmlMallocBytes(cap + 1));
    if (block == nullptr) {
        cap = ulLength; /* second try: exactly what was asked for */
        block = static_cast<char *>(xmlMallocBytes(cap + 1));
        if (block == nullptr) {
            return WQX_E_ERR_XML_MALLOC_FAIL;
        }
    }
    uint32_t keep = pstMemBuf->ulLength < cap ? pstMemBuf->ulLength : static_cast<uint32_t>(cap);
    if (pstMemBuf->pBuf != nullptr && keep != 0) {
        nuv_memcpy_s(block, static_cast<size_t>(cap) + 1, pstMemBuf->pBuf, keep);
    }
    block[keep] = '\0';
    if (pstMemBuf->pBuf != nullptr) {
        g_fnXMLFree(pstMemBuf->pBuf);
    }
    pstMemBuf->pBuf = block;
    pstMemBuf->ulCapacity = static_cast<uint32_t>(cap);
    /* Shrinking below the text cuts the text: the length must never exceed the capacity, or
     * the next insert would write past the block. */
    pstMemBuf->ulLength = keep;
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int XML_MemBufAssign(XML_S_MEMBUF *pstMemBuf, const char *pBuf,
                                          uint32_t ulBufLen)
{
    if (pstMemBuf == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (pBuf == nullptr) {
        XML_MembufDestroy(pstMemBuf);
        return WQX_E_ERR_XML_OK;
    }
    /* A source inside the block survives the resize at the same offset: the old text is kept. */
    ptrdiff_t alias = xmlAliases(pstMemBuf, pBuf) ? pBuf - pstMemBuf->pBuf : -1;
    if (alias >= 0 && static_cast<uint64_t>(alias) + ulBufLen > pstMemBuf->ulLength) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    unsigned int rc = XML_MembufSetSize(pstMemBuf, ulBufLen);
    if (rc != WQX_E_ERR_XML_OK) {
        return rc;
    }
    if (pstMemBuf->pBuf == nullptr) {
        /* Empty content and no block yet: the buffer stays empty (pBuf NULL means ""). */
        pstMemBuf->ulLength = 0;
        return WQX_E_ERR_XML_OK;
    }
    if (alias >= 0) {
        pBuf = pstMemBuf->pBuf + alias;
    }
    if (ulBufLen != 0) {
        nuv_memmove_s(pstMemBuf->pBuf, static_cast<size_t>(pstMemBuf->ulCapacity) + 1, pBuf,
                      ulBufLen);
    }
    pstMemBuf->pBuf[ulBufLen] = '\0';
    pstMemBuf->ulLength = ulBufLen;
    return WQX_E_ERR_XML_OK;
}

NUV_XML_API unsigned int XML_MemBufAssignStr(XML_S_MEMBUF *pstMemBuf, const char *pszStr)
{
    return XML_MemBufAssign(pstMemBuf, pszStr, pszStr != nullptr ? OSAK_StrLen(pszStr) : 0);
}

NUV_XML_API unsigned int XML_MemBufInsert(XML_S_MEMBUF *pstMemBuf, const char *pBuf,
                                          uint32_t ulBufLen, uint32_t ulIndex)
{
    if (pstMemBuf == nullptr || ulIndex > pstMemBuf->ulLength) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    if (pBuf == nullptr || ulBufLen == 0) {
        return WQX_E_ERR_XML_OK;
    }
    uint64_t newLength = static_cast<uint64_t>(pstMemBuf->ulLength) + ulBufLen;
    if (newLength >= UINT32_MAX) {
        return WQX_E_ERR_XML_MALLOC_FAIL;
    }
    /* Inserting a piece of the buffer into itself: take a private copy first. */
    char *copy = nullptr;
    if (xmlAliases(pstMemBuf, pBuf)) {
        copy = static_cast<char *>(g_fnXMLMalloc(ulBufLen));
        if (copy == nullptr) {
            return WQX_E_ERR_XML_MALLOC_FAIL;
        }
        nuv_memcpy_s(copy, ulBufLen, pBuf, ulBufLen);
        pBuf = copy;
    }
    unsigned int rc = XML_MembufSetSize(pstMemBuf, static_cast<uint32_t>(newLength));
    if (rc == WQX_E_ERR_XML_OK) {
        char *base = pstMemBuf->pBuf;
        size_t room = static_cast<size_t>(pstMemBuf->ulCapacity) + 1;
        uint32_t tail = pstMemBuf->ulLength - ulIndex;
        if (tail != 0) {
            nuv_memmove_s(base + ulIndex + ulBufLen, room - ulIndex - ulBufLen, base + ulIndex,
                          tail);
        }
        nuv_memcpy_s(base + ulIndex, room - ulIndex, pBuf, ulBufLen);
        pstMemBuf->ulLength = static_cast<uint32_t>(newLength);
        base[newLength] = '\0';
    }
    if (copy != nullptr) {
        g_fnXMLFree(copy);
    }
    return rc;
}

NUV_XML_API unsigned int XML_MemBufAppend(XML_S_MEMBUF *pstMemBuf, const char *buf)
{
    if (pstMemBuf == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return XML_MemBufInsert(pstMemBuf, buf, 1, pstMemBuf->ulLength);
}

NUV_XML_API unsigned int XML_MemBufAppendStr(XML_S_MEMBUF *pstMemBuf, const char *pszStr)
{
    if (pstMemBuf == nullptr) {
        return WQX_E_ERR_XML_INVALID_ARG;
    }
    return XML_MemBufInsert(pstMemBuf, pszStr, pszStr != nullptr ? OSAK_StrLen(pszStr) : 0,
                            pstMemBuf->ulLength);
}

} /* extern "C" */
