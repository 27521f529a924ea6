// The show-bitmap store: one 24-bit image (or only a size) that the host hands in through the
// Java bridge and that the data and auxiliary captures feed to the engine.
//
// The host's thread writes it, the feeders of several instances read it and a capture close
// releases it, so its lock lives as long as the library: every read, write and release takes
// it, and a feeder holds it while the engine reads the image.

#include <cstring>
#include <mutex>

#include "mmv_capture.h"
#include "mmv_service.h"

namespace {

struct BitmapStore {
    std::recursive_mutex mu;
    bool bInited = false;
    uint8_t *pucData = nullptr;  // the store's copy; null when only a size is held
    uint32_t uiDataSize = 0;     // width x height x 3 while an image is held
    uint32_t uiWidth = 0;
    uint32_t uiHeight = 0;
    uint32_t uiAllocLen = 0;  // the length the host passed with the image
};

BitmapStore &Store()
{
    // Never destroyed: feeders may still read it while the process ends.
    static BitmapStore *store = new BitmapStore();
    return *store;
}

void FreeImage(BitmapStore &s)
{
    if (s.pucData != nullptr) {
        MMV_LOG_INFO("[MMD][MEMORY OSAK_MemFree]");
        OSAK_MemFreeSetNullD(&s.pucData, __LINE__, __FILE__);
    }
    s.uiDataSize = 0;
    s.uiAllocLen = 0;
}

constexpr uint64_t kBytesPerPixel = 3;

// Host sizes arrive as Java ints.
bool Negative(uint32_t v)
{
    return static_cast<int32_t>(v) < 0;
}

void StoreImage(BitmapStore &s, const uint8_t *pucData, uint32_t uiDataLen, uint32_t uiWidth,
                uint32_t uiHeight)
{
    MMV_LOG_INFO("[MMD]mode A:setting buffer");
    if (uiWidth == 0 || uiHeight == 0 || Negative(uiWidth) || Negative(uiHeight)) {
        MMV_LOG_ERR("err>[MMD]input params error--width or height wrong");
        return;
    }
    uint64_t need = kBytesPerPixel * uiWidth * uiHeight;
    if (uiDataLen < need) {
        MMV_LOG_ERR("err>[MMD]input params error--datalen too short");
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(s.mu);
    if (s.pucData != nullptr && uiDataLen == s.uiAllocLen && uiWidth == s.uiWidth &&
        uiHeight == s.uiHeight) {
        MMV_LOG_INFO("[MMD]SetShowBitmap:bitmap size not changed");
    } else {
        MMV_LOG_INFO(
            "[MMD]SetShowBitmap:bitmap size changed, alloc new memory[MEMORY "
            "OSAK_MemMalloc]");
        auto *copy = static_cast<uint8_t *>(OSAK_MemMallocD(uiDataLen, __LINE__, __FILE__));
        if (copy == nullptr) {
            MMV_LOG_ERR("[MMD]SetShowBitmap:bitmap size changed, alloc new memory err");
            return;
        }
        FreeImage(s);
        s.pucData = copy;
        s.uiDataSize = static_cast<uint32_t>(need);
        s.uiWidth = uiWidth;
        s.uiHeight = uiHeight;
        s.uiAllocLen = uiDataLen;
    }
    memcpy(s.pucData, pucData, uiDataLen);
    MMV_LOG_INFO("[MMD]MDSetBitmap ok:no image conversion");
}

}  // namespace

MdStoreView::MdStoreView()
{
    Store().mu.lock();
}

MdStoreView::~MdStoreView()
{
    Store().mu.unlock();
}

const uint8_t *MdStoreView::Data() const
{
    return Store().pucData;
}

uint32_t MdStoreView::Size() const
{
    return Store().pucData != nullptr ? Store().uiDataSize : 0;
}

uint32_t MdStoreView::Width() const
{
    return Store().uiWidth;
}

uint32_t MdStoreView::Height() const
{
    return Store().uiHeight;
}

extern "C" {

ZEV_SVC_VIDEO_API int MDInit(void)
{
    BitmapStore &s = Store();
    std::lock_guard<std::recursive_mutex> lock(s.mu);
    if (s.bInited) {
        MMV_LOG_INFO("[MMD]MDInit inited already");
        return 0;
    }
    s.bInited = true;
    FreeImage(s);
    MMV_LOG_INFO("[MMD]MDInit ok");
    return 0;
}

ZEV_SVC_VIDEO_API void MDSetBitmap(const uint8_t *pucData, uint32_t uiDataLen, uint32_t uiWidth,
                                   uint32_t uiHeight)
{
    BitmapStore &s = Store();
    MDInit();
    MMV_LOG_INFO("[MMD]buffer:%x, len:%d, %d x %d",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(pucData)), uiDataLen, uiWidth,
                 uiHeight);
    if (pucData != nullptr) {
        StoreImage(s, pucData, uiDataLen, uiWidth, uiHeight);
        return;
    }
    MMV_LOG_INFO("[MMD]mode B:setting size(%d x %d)", uiWidth, uiHeight);
    if (Negative(uiWidth) || Negative(uiHeight)) {
        MMV_LOG_ERR("err>[MMD]input params error--width or height wrong");
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(s.mu);
    FreeImage(s);
    s.uiWidth = uiWidth;
    s.uiHeight = uiHeight;
}

ZEV_SVC_VIDEO_API uint32_t MDGetData(uint8_t *pucBuffer, uint32_t *puiWidth, uint32_t *puiHeight)
{
    BitmapStore &s = Store();
    MDInit();
    std::lock_guard<std::recursive_mutex> lock(s.mu);
    if (puiWidth == nullptr || puiHeight == nullptr) {
        MMV_LOG_ERR("err>[MMD]input(size) is null.");
        return 0;
    }
    *puiWidth = s.uiWidth;
    *puiHeight = s.uiHeight;
    if (pucBuffer == nullptr) {
        MMV_LOG_ERR("err>[MMD]input(buffer) is null.");
        return 0;
    }
    if (s.pucData == nullptr) {
        MMV_LOG_ERR("err>[MMD]inner buffer is null");
        return 0;
    }
    // The caller's buffer holds width x height x 3 bytes.
    memcpy(pucBuffer, s.pucData, s.uiDataSize);
    return s.uiDataSize;
}

ZEV_SVC_VIDEO_API int MDUninit(void)
{
    BitmapStore &s = Store();
    std::lock_guard<std::recursive_mutex> lock(s.mu);
    if (!s.bInited) {
        MMV_LOG_INFO("[MMD]MDUninit uninited already");
        return 0;
    }
    FreeImage(s);
    s.bInited = false;
    MMV_LOG_INFO("[MMD]MDUninit ok");
    return 0;
}

}  // extern "C"
