// Renders: each draws the pictures of one capture or decoder into one window.

#include "zv_core.h"
#include "zv_crc32.h"

#include <algorithm>
#include <cstring>

namespace zv {

void StreamSource::AttachRender(const std::shared_ptr<Render> &render)
{
    std::lock_guard<std::mutex> lock(renderMu_);
    renders_.push_back(render);
}

void StreamSource::DetachRender(const Render *render)
{
    std::lock_guard<std::mutex> lock(renderMu_);
    renders_.erase(std::remove_if(renders_.begin(), renders_.end(),
                                  [render](const std::weak_ptr<Render> &w) {
                                      auto r = w.lock();
                                      return !r || r.get() == render;
                                  }),
                   renders_.end());
}

void StreamSource::ShowOnRenders(const PicturePtr &pic)
{
    std::vector<std::shared_ptr<Render>> live;
    {
        std::lock_guard<std::mutex> lock(renderMu_);
        for (auto &w : renders_) {
            if (auto r = w.lock()) {
                live.push_back(std::move(r));
            }
        }
    }
    for (auto &r : live) {
        r->Show(pic, this);
    }
}

Render::Render(std::shared_ptr<Window> window, void *windowHandle, uint32_t flags)
    : Object(Kind::kRender), window_(std::move(window)), windowHandle_(windowHandle), flags_(flags)
{
}

void Render::Publish()
{
    WindowRenderState st;
    st.render = this;
    st.started = started_;
    st.startImageLength = static_cast<uint32_t>(startImage_.size());
    st.startImageCrc = startImage_.empty() ? 0 : Crc32(startImage_.data(), startImage_.size());
    st.params = params_;
    st.orientation = orientation_;
    window_->SetRender(st);
}

void Render::Shutdown()
{
    std::shared_ptr<StreamSource> stream;
    {
        std::lock_guard<std::mutex> lock(mu_);
        started_ = false;
        stream = stream_.lock();
        stream_.reset();
        streamHandle_ = nullptr;
    }
    if (stream) {
        stream->DetachRender(this);
    }
    window_->ClearRender(this);
}

int32_t Render::AddStream(const std::shared_ptr<StreamSource> &stream, ZEV_V_HANDLE handle)
{
    std::shared_ptr<StreamSource> old;
    {
        std::lock_guard<std::mutex> lock(mu_);
        old = stream_.lock();
        stream_ = stream;
        streamHandle_ = handle;
    }
    if (old) {
        old->DetachRender(this);
    }
    stream->AttachRender(shared_from_this());
    return ZEV_V_OK;
}

int32_t Render::RemoveStream()
{
    std::shared_ptr<StreamSource> old;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (streamHandle_ == nullptr) {
            return ZEV_V_ERR_STATE;
        }
        old = stream_.lock();
        stream_.reset();
        streamHandle_ = nullptr;
    }
    if (old) {
        old->DetachRender(this);
    }
    return ZEV_V_OK;
}

int32_t Render::Start()
{
    std::lock_guard<std::mutex> lock(mu_);
    started_ = true;
    Publish();
    return ZEV_V_OK;
}

int32_t Render::Stop()
{
    std::lock_guard<std::mutex> lock(mu_);
    if (!started_) {
        return ZEV_V_ERR_STATE;
    }
    started_ = false;
    Publish();
    return ZEV_V_OK;
}

int32_t Render::SetParams(const ZEV_V_RENDER_PARAMS &p)
{
    std::lock_guard<std::mutex> lock(mu_);
    params_ = p;
    Publish();
    return ZEV_V_OK;
}

int32_t Render::SetStartImage(const uint8_t *data, uint32_t len)
{
    std::lock_guard<std::mutex> lock(mu_);
    startImage_.assign(data, data + len);  // the caller frees its bytes when we return
    Publish();
    return ZEV_V_OK;
}

int32_t Render::SetOrientation(uint32_t v)
{
    std::lock_guard<std::mutex> lock(mu_);
    orientation_ = v;
    Publish();
    return ZEV_V_OK;
}

void Render::Show(const PicturePtr &pic, ZEV_V_HANDLE source)
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!started_) {
            return;
        }
    }
    window_->Show(pic, source);
}

void Render::SimInfo(ZEV_VIDEO_SIM_RENDER *info)
{
    std::lock_guard<std::mutex> lock(mu_);
    info->hWindow = windowHandle_;
    info->hStream = streamHandle_;
    info->uiFlags = flags_;
    info->bStarted = started_ ? 1 : 0;
    info->stParams = params_;
    info->uiOrientation = orientation_;
    info->uiStartImageLength = static_cast<uint32_t>(startImage_.size());
}

}  // namespace zv

using namespace zv;

namespace {

constexpr uint32_t kMaxStartImage = 64u << 20;

std::shared_ptr<Render> FindRender(ZEV_V_HANDLE h)
{
    return Find<Render>(h, Kind::kRender);
}

}  // namespace

extern "C" {

ZEV_V_API int32_t ZEV_V_Render_Create(ZEV_V_HANDLE *phRender, void *hWindow, uint32_t uiFlags)
{
    ZV_FAIL_POINT();
    if (phRender == nullptr || hWindow == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    if (!EngineInited()) {
        return ZEV_V_ERR_NOT_INIT;
    }
    // Only a window the platform made is used; any other value is refused unread.
    std::shared_ptr<Window> win = FindWindow(hWindow);
    if (!win) {
        return ZEV_V_ERR_HANDLE;
    }
    auto render = std::make_shared<Render>(std::move(win), hWindow, uiFlags);
    AddObject(render);
    *phRender = render.get();
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Render_Delete(ZEV_V_HANDLE hRender)
{
    ZV_FAIL_POINT();
    return RemoveObject(hRender, Kind::kRender) ? ZEV_V_OK : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Render_AddStream(ZEV_V_HANDLE hRender, ZEV_V_HANDLE hStream)
{
    ZV_FAIL_POINT();
    auto render = FindRender(hRender);
    if (!render) {
        return ZEV_V_ERR_HANDLE;
    }
    std::shared_ptr<Object> obj = FindObject(hStream);
    if (!obj || (obj->kind != Kind::kCapture && obj->kind != Kind::kDecoder)) {
        return ZEV_V_ERR_HANDLE;
    }
    return render->AddStream(std::static_pointer_cast<StreamSource>(obj), hStream);
}

ZEV_V_API int32_t ZEV_V_Render_RemoveStream(ZEV_V_HANDLE hRender)
{
    ZV_FAIL_POINT();
    auto render = FindRender(hRender);
    return render ? render->RemoveStream() : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Render_Start(ZEV_V_HANDLE hRender)
{
    ZV_FAIL_POINT();
    auto render = FindRender(hRender);
    return render ? render->Start() : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Render_Stop(ZEV_V_HANDLE hRender)
{
    ZV_FAIL_POINT();
    auto render = FindRender(hRender);
    return render ? render->Stop() : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Render_SetParams(ZEV_V_HANDLE hRender, const ZEV_V_RENDER_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    auto render = FindRender(hRender);
    return render ? render->SetParams(*pstParams) : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Render_SetStartImage(ZEV_V_HANDLE hRender,
                                             const ZEV_V_START_IMAGE *pstImage)
{
    ZV_FAIL_POINT();
    if (pstImage == nullptr || pstImage->pucData == nullptr || pstImage->uiLength == 0 ||
        pstImage->uiLength > kMaxStartImage) {
        return ZEV_V_ERR_PARAM;
    }
    if (pstImage->uiFormat != ZEV_V_FORMAT_BMP) {
        return ZEV_V_ERR_UNSUPPORTED;
    }
    auto render = FindRender(hRender);
    return render ? render->SetStartImage(pstImage->pucData, pstImage->uiLength) : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Render_SetHighExtAttribute(ZEV_V_HANDLE hRender, uint32_t uiAttribute,
                                                   const void *pValue, uint32_t uiSize)
{
    ZV_FAIL_POINT();
    if (pValue == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    if (uiAttribute != ZEV_V_RENDER_DEV_ORITATION) {
        return ZEV_V_ERR_UNSUPPORTED;
    }
    if (uiSize != sizeof(uint32_t)) {
        return ZEV_V_ERR_PARAM;
    }
    auto render = FindRender(hRender);
    if (!render) {
        return ZEV_V_ERR_HANDLE;
    }
    uint32_t v;
    memcpy(&v, pValue, sizeof(v));
    return render->SetOrientation(v);
}

ZEV_V_API int32_t ZEV_V_Render_UseIndex(void)
{
    ZV_FAIL_POINT();
    std::lock_guard<std::mutex> lock(Eng().mu);
    Eng().useIndexCalls++;
    return ZEV_V_OK;
}

}  // extern "C"
