// Windows in memory: what a render draws ends here, to be read by tests.

#include "zv_core.h"
#include "zv_crc32.h"

#include <cstring>

namespace zv {
namespace {

std::mutex g_winMu;
std::unordered_map<const void *, std::shared_ptr<Window>> &Windows()
{
    static auto *windows = new std::unordered_map<const void *, std::shared_ptr<Window>>();
    return *windows;
}

}  // namespace

std::shared_ptr<Window> FindWindow(const void *handle)
{
    if (handle == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_winMu);
    auto it = Windows().find(handle);
    return it == Windows().end() ? nullptr : it->second;
}

void Window::Show(const PicturePtr &pic, ZEV_V_HANDLE source)
{
    // The stamp is checked outside the lock: readers of the window do not wait for it.
    uint32_t number = 0;
    const bool good = CheckStamp(pic->data.data(), pic->data.size(), &number);
    std::lock_guard<std::mutex> lock(mu_);
    frames_++;
    lastNumber_ = number;
    if (!good) {
        crcFailures_++;
    }
    last_ = pic;
    source_ = source;
    cv_.notify_all();
}

void Window::SetRender(const WindowRenderState &state)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (state.started && !(render_.started && render_.render == state.render)) {
        framesAtStart_ = frames_;
    }
    render_ = state;
}

void Window::ClearRender(ZEV_V_HANDLE render)
{
    std::lock_guard<std::mutex> lock(mu_);
    if (render_.render == render) {
        render_ = WindowRenderState();
    }
}

void Window::Info(ZEV_VIDEO_SIM_WINDOW *info, uint8_t *pic, uint32_t size)
{
    std::lock_guard<std::mutex> lock(mu_);
    memset(info, 0, sizeof(*info));
    info->uiWidth = width_;
    info->uiHeight = height_;
    info->uiFrames = frames_;
    info->uiLastFrameNumber = lastNumber_;
    info->uiCrcFailures = crcFailures_;
    if (last_) {
        info->uiPicWidth = last_->width;
        info->uiPicHeight = last_->height;
        info->uiPicLength = static_cast<uint32_t>(last_->data.size());
        info->uiPicCrc = PictureCrc(last_->data.data(), last_->data.size());
        if (pic != nullptr && size >= last_->data.size()) {
            memcpy(pic, last_->data.data(), last_->data.size());
        }
    }
    info->hSource = source_;
    info->hRender = render_.render;
    info->bStarted = render_.started ? 1 : 0;
    info->bStartImageShown =
        render_.started && render_.startImageLength > 0 && frames_ == framesAtStart_ ? 1 : 0;
    info->uiStartImageLength = render_.startImageLength;
    info->uiStartImageCrc = render_.startImageCrc;
    info->uiDisplayMode = render_.params.eDisplayMode;
    info->uiRotation = render_.params.eRotateAngle;
    info->bMirror = render_.params.bMirror;
    info->uiOrientation = render_.orientation;
    info->uiFrameRate = render_.params.uiFrameRate;
}

bool Window::WaitFrames(uint32_t frames, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return frames_ >= frames; });
}

}  // namespace zv

using namespace zv;

extern "C" {

ZEV_V_API void *ZevVideoSim_CreateWindow(uint32_t uiWidth, uint32_t uiHeight)
{
    auto win = std::make_shared<Window>(uiWidth, uiHeight);
    std::lock_guard<std::mutex> lock(g_winMu);
    Windows()[win.get()] = win;
    return win.get();
}

ZEV_V_API int32_t ZevVideoSim_DestroyWindow(void *hWindow)
{
    std::lock_guard<std::mutex> lock(g_winMu);
    return Windows().erase(hWindow) == 1 ? ZEV_V_OK : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZevVideoSim_GetWindow(void *hWindow, ZEV_VIDEO_SIM_WINDOW *pstInfo,
                                        uint8_t *pucPicture, uint32_t uiSize)
{
    if (pstInfo == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::shared_ptr<Window> win = FindWindow(hWindow);
    if (!win) {
        return ZEV_V_ERR_HANDLE;
    }
    win->Info(pstInfo, pucPicture, uiSize);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZevVideoSim_WaitWindowFrames(void *hWindow, uint32_t uiFrames,
                                               uint32_t uiTimeoutMs)
{
    std::shared_ptr<Window> win = FindWindow(hWindow);
    if (!win) {
        return ZEV_V_ERR_HANDLE;
    }
    return win->WaitFrames(uiFrames, uiTimeoutMs) ? ZEV_V_OK : ZEV_V_ERR_STATE;
}

}  // extern "C"
