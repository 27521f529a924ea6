/* Memory sessions: a chain of zero-filled blocks from which a document's records and strings
 * are carved back to back, released in one step when the session ends.
 *
 *   handle ──► first block                         later blocks
 *              ┌──────────────┐                     ┌──────────────┐
 *              │ XML_MEMITEM  │ pstNext ──────────► │ XML_MEMITEM  │ ──► ...
 *              ├──────────────┤                     ├──────────────┤
 *              │ data area    │ lActualSize bytes   │ data area    │
 *              ├──────────────┤                     └──────────────┘
 *              │ session aux  │ (first block only, after its data area)
 *              └──────────────┘
 *
 * The free part of a block's data area is [pRemainPtr, pRemainPtr + lRemainSize). Callers of
 * XML_MemSpecialMalloc get first-fit pieces from its front. The library's own records come
 * from the front of the current block, 8-byte aligned, and its strings from the back, so
 * neither wastes bytes on the other's alignment.
 */

#include "xml_internal.h"

namespace {

constexpr size_t kHeader = offsetof(XML_MEMITEM, acBuf);
constexpr size_t kAlign = XML_SESSION_RECORD_ALIGN;

XML_MEMITEM *xmlFirstBlock(XML_HMEM hMem)
{
    return reinterpret_cast<XML_MEMITEM *>(hMem);
}

/* One zero-filled block with a data area of ulDataSize bytes and ulExtra bytes after it. */
XML_MEMITEM *xmlNewBlock(size_t ulDataSize, size_t ulExtra)
{
    uint64_t head = static_cast<uint64_t>(kHeader) + ulDataSize;
    uint64_t total = ulExtra != 0 ? ((head + kAlign - 1) & ~uint64_t{kAlign - 1}) + ulExtra : head;
    unsigned long bytes = 0;
    if (!xmlAllocBytes(total, &bytes)) {
        return nullptr;
    }
    auto *item = static_cast<XML_MEMITEM *>(g_fnXMLCalloc(1, bytes));
    if (item == nullptr) {
        return nullptr;
    }
    item->pRemainPtr = item->acBuf;
    item->lRemainSize = static_cast<int32_t>(ulDataSize);
    item->lActualSize = static_cast<int32_t>(ulDataSize);
    item->pstNext = nullptr;
    return item;
}

/* Data size of a block that follows one of lBase bytes and must hold ulNeed: the base size,
 * doubled until the piece fits. */
size_t xmlNextBlockSize(int32_t lBase, size_t ulNeed)
{
    uint64_t size = lBase > 0 ? static_cast<uint64_t>(lBase) : XML_SESSION_INIT_SIZE;
    while (size < ulNeed) {
        size *= 2;
    }
    if (size > INT32_MAX) {
        size = ulNeed; /* a huge piece gets a block of its own size, never a wrapped one */
    }
    return static_cast<size_t>(size);
}

void *xmlCarve(XML_MEMITEM *item, size_t ulSize, int bRecord)
{
    return bRecord ? xmlCarveFront(item, ulSize, kAlign) : xmlCarveBack(item, ulSize);
}

void xmlAppendBlock(XML_HMEM hMem, XML_MEMITEM *item)
{
    xmlSessionAux *aux = xmlAuxOf(hMem);
    aux->pstLast->pstNext = item;
    aux->pstLast = item;
}

} /* namespace */

extern "C" {

NUV_XML_API XML_HMEM XML_MemSessionBegin(int32_t lInitSize)
{
    if (lInitSize <= 0) {
        return 0;
    }
    XML_MEMITEM *first = xmlNewBlock(static_cast<size_t>(lInitSize), sizeof(xmlSessionAux));
    if (first == nullptr) {
        return 0;
    }
    XML_HMEM hMem = reinterpret_cast<XML_HMEM>(first);
    xmlSessionAux *aux = xmlAuxOf(hMem);
    aux->pstLast = first;
    aux->pstCur = first;
    aux->bMixed = 0;
    return hMem;
}

NUV_XML_API void *XML_MemSpecialMalloc(XML_HMEM hMemBlock, int32_t lMemSize)
{
    if (hMemBlock == 0 || lMemSize <= 0) {
        return nullptr;
    }
    size_t size = static_cast<size_t>(lMemSize);
    /* First fit: earlier blocks with room keep serving small pieces after later ones exist. */
    for (XML_MEMITEM *item = xmlFirstBlock(hMemBlock); item != nullptr; item = item->pstNext) {
        void *piece = xmlCarveFront(item, size, 1);
        if (piece != nullptr) {
            return piece;
        }
    }
    XML_MEMITEM *item =
        xmlNewBlock(xmlNextBlockSize(xmlAuxOf(hMemBlock)->pstLast->lActualSize, size), 0);
    if (item == nullptr) {
        return nullptr;
    }
    xmlAppendBlock(hMemBlock, item);
    return xmlCarveFront(item, size, 1);
}

NUV_XML_API int XML_MemSessionEnd(XML_HMEM hMemBlock)
{
    if (hMemBlock == 0) {
        return 0;
    }
    XML_MEMITEM *item = xmlFirstBlock(hMemBlock);
    while (item != nullptr) {
        XML_MEMITEM *next = item->pstNext;
        g_fnXMLFree(item);
        item = next;
    }
    return 1;
}

} /* extern "C" */

void *xmlSessionCarve(XML_HMEM hMem, size_t ulSize, int bRecord)
{
    if (ulSize == 0 || ulSize > INT32_MAX - kAlign) {
        return nullptr;
    }
    xmlSessionAux *aux = xmlAuxOf(hMem);
    XML_MEMITEM *cur = aux->pstCur;
    void *piece = xmlCarve(cur, ulSize, bRecord);
    if (piece != nullptr) {
        return piece;
    }
    XML_MEMITEM *item =
        xmlNewBlock(xmlNextBlockSize(cur->lActualSize, ulSize + (bRecord ? kAlign : 0)), 0);
    if (item == nullptr) {
        return nullptr;
    }
    xmlAppendBlock(hMem, item);
    piece = xmlCarve(item, ulSize, bRecord);
    /* Carry on in whichever block has more room: a block made for one large piece does not
     * strand the free tail of the current one. */
    if (item->lRemainSize > cur->lRemainSize) {
        aux->pstCur = item;
    }
    return piece;
}

void xmlSessionMarkMixed(XML_HMEM hMem)
{
    xmlAuxOf(hMem)->bMixed = 1;
}

int xmlSessionIsMixed(XML_HMEM hMem)
{
    return xmlAuxOf(hMem)->bMixed != 0;
}
