// Captures: a camera capture makes pattern pictures at its rate on its own thread; a capture
// without a camera takes pictures from InputData. Either hands each picture to its hook, its
// connected encoders and the renders that show it.

#include "zv_core.h"
#include "zv_crc32.h"

#include <algorithm>
#include <cstring>

namespace zv {
namespace {

constexpr uint32_t kMaxFps = 120;

uint32_t ClampSide(uint32_t v)
{
    return std::min(std::max(v, 16u), kMaxSide);
}

}  // namespace

Capture::Capture(uint32_t kind, int camera)
    : StreamSource(Kind::kCapture, ZEV_V_HOOK_CAPTURE_OUTPUT), kind_(kind), camera_(camera)
{
    params_.uiWidth = 640;
    params_.uiHeight = 480;
    params_.uiFrameRate = 15;
    if (camera >= 0) {
        std::vector<Camera> cams = Cameras();
        if (static_cast<size_t>(camera) < cams.size() && !cams[camera].caps.empty()) {
            params_.uiWidth = cams[camera].caps[0].uiWidth;
            params_.uiHeight = cams[camera].caps[0].uiHeight;
            params_.uiFrameRate = cams[camera].caps[0].uiFrameRate;
        }
    }
}

Capture::~Capture()
{
    if (thread_.joinable()) {
        thread_.detach();  // only reached when the last holder is the thread itself
    }
}

uint64_t Capture::Now90k()
{
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - created_);
    return static_cast<uint64_t>(us.count()) * 9 / 100;
}

void Capture::Run(std::shared_ptr<Capture> self)
{
    Capture &c = *self;
    std::unique_lock<std::mutex> lock(c.mu_);
    uint32_t fps = 0;
    Clock::time_point t0;
    uint64_t base90k = 0;
    uint64_t k = 0;
    while (!c.stopThread_) {
        uint32_t want = std::min(std::max(c.params_.uiFrameRate, 1u), kMaxFps);
        if (want != fps) {
            // A new rate starts a new schedule from now; the 90 kHz times stay monotonic.
            fps = want;
            t0 = Clock::now();
            base90k = c.Now90k();
            k = 0;
        }
        auto due = t0 + std::chrono::microseconds(k * 1000000 / fps);
        // Pacing to the frame rate; Stop wakes the thread at once.
        if (c.cv_.wait_until(lock, due, [&] { return c.stopThread_; })) {
            break;
        }
        const uint32_t w = ClampSide(c.params_.uiWidth);
        const uint32_t h = ClampSide(c.params_.uiHeight);
        const uint32_t number = c.nextNumber_++;
        c.framesMade_++;
        lock.unlock();
        PicturePtr pic = MakePattern(c.pool_, w, h, number);
        c.Deliver(pic, base90k + k * 90000 / fps, fps);
        k++;
        lock.lock();
    }
}

void Capture::Deliver(const PicturePtr &pic, uint64_t time90k, uint32_t fps)
{
    GatePass pass(deliverGate_);
    if (!pass) {
        return;
    }
    std::vector<std::shared_ptr<Encoder>> encs;
    {
        std::lock_guard<std::mutex> lock(mu_);
        last_ = pic;
        for (auto &w : encoders_) {
            if (auto e = w.second.lock()) {
                encs.push_back(std::move(e));
            }
        }
    }
    hook.Call(*pic);
    for (auto &e : encs) {
        e->OnPicture(pic, time90k, fps);
    }
    ShowOnRenders(pic);
}

int32_t Capture::Start()
{
    std::lock_guard<std::mutex> lock(mu_);
    if (started_) {
        return ZEV_V_ERR_STATE;
    }
    if (thread_.joinable()) {
        thread_.join();  // a thread that a callback of its own stopped
    }
    started_ = true;
    starts_++;
    stopThread_ = false;
    deliverGate_.Open();
    if (camera_ >= 0) {
        thread_ = std::thread(Run, shared_from_this());
    }
    return ZEV_V_OK;
}

void Capture::StopThread()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopThread_ = true;
        cv_.notify_all();
        t = std::move(thread_);
    }
    deliverGate_.Close();
    if (!t.joinable()) {
        return;
    }
    if (t.get_id() == std::this_thread::get_id()) {
        t.detach();  // stopped from its own callback: it ends when that returns
    } else {
        t.join();
    }
}

int32_t Capture::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!started_) {
            return ZEV_V_ERR_STATE;
        }
        started_ = false;
        stops_++;
    }
    StopThread();
    return ZEV_V_OK;
}

void Capture::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mu_);
        started_ = false;
        encoders_.clear();
    }
    StopThread();
    hook.Set(nullptr, 0);
}

int32_t Capture::SetParams(const ZEV_V_CAPTURE_PARAMS &p)
{
    if (p.uiWidth == 0 || p.uiHeight == 0 || p.uiWidth > kMaxSide || p.uiHeight > kMaxSide ||
        p.uiFrameRate > kMaxFps) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(mu_);
    params_ = p;
    if (params_.uiFrameRate == 0) {
        params_.uiFrameRate = 15;
    }
    cv_.notify_all();
    return ZEV_V_OK;
}

void Capture::GetParams(ZEV_V_CAPTURE_PARAMS *p)
{
    std::lock_guard<std::mutex> lock(mu_);
    *p = params_;
}

void Capture::SetProcess(const ZEV_V_CAPTURE_PROCESS_PARAMS &p)
{
    std::lock_guard<std::mutex> lock(mu_);
    process_ = p;
}

void Capture::SetChr(uint32_t v)
{
    std::lock_guard<std::mutex> lock(mu_);
    chr_ = v;
}

int32_t Capture::Input(const ZEV_V_FRAME &frame)
{
    static const ZEV_V_FRAME kZero{};
    const bool isDefault = memcmp(&frame, &kZero, sizeof(frame)) == 0;
    uint32_t w = frame.uiWidth;
    uint32_t h = frame.uiHeight;
    if (!isDefault) {
        bool ok = frame.pucData != nullptr && w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
        size_t need = 0;
        if (ok && frame.uiFormat == ZEV_V_FORMAT_I420) {
            need = I420Size(w, h);
        } else if (ok && frame.uiFormat == ZEV_V_FORMAT_RGB24) {
            need = static_cast<size_t>(w) * h * 3;
        } else if (ok) {
            std::lock_guard<std::mutex> lock(mu_);
            inputsRejected_++;
            return ZEV_V_ERR_UNSUPPORTED;
        }
        if (!ok || frame.uiLength < need) {
            std::lock_guard<std::mutex> lock(mu_);
            inputsRejected_++;
            return ZEV_V_ERR_PARAM;
        }
    }
    uint32_t fps;
    uint32_t number = 0;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (!started_) {
            inputsRejected_++;
            return ZEV_V_ERR_STATE;
        }
        fps = params_.uiFrameRate;
        if (isDefault) {
            w = ClampSide(params_.uiWidth);
            h = ClampSide(params_.uiHeight);
            number = nextNumber_++;
        }
    }
    std::lock_guard<std::recursive_mutex> order(inputMu_);
    PicturePtr pic;
    if (isDefault) {
        pic = MakePattern(pool_, w, h, number);
    } else if (frame.uiFormat == ZEV_V_FORMAT_I420) {
        pic = PictureFromI420(pool_, w, h, frame.pucData);
    } else {
        pic = PictureFromRgb24(pool_, w, h, frame.pucData);
    }
    {
        std::lock_guard<std::mutex> lock(mu_);
        inputs_++;
        lastInputPic_ = pic;
        lastInputFormat_ = isDefault ? 0 : frame.uiFormat;
        if (!isDefault && frame.uiFormat == ZEV_V_FORMAT_RGB24) {
            lastRgb_.assign(frame.pucData, frame.pucData + static_cast<size_t>(w) * h * 3);
        } else {
            lastRgb_.clear();
        }
    }
    Deliver(pic, Now90k(), fps);
    return ZEV_V_OK;
}

int32_t Capture::Snapshot(ZEV_V_SNAPSHOT *snap)
{
    PicturePtr pic;
    {
        std::lock_guard<std::mutex> lock(mu_);
        pic = last_;
        const bool stale = pic && (pic->width != ClampSide(params_.uiWidth) ||
                                   pic->height != ClampSide(params_.uiHeight));
        if ((!pic || stale) && camera_ >= 0) {
            // A camera that has not delivered yet (at its current size) shows its next picture.
            pic = MakePattern(pool_, ClampSide(params_.uiWidth), ClampSide(params_.uiHeight),
                              nextNumber_);
        }
    }
    if (!pic) {
        return ZEV_V_ERR_STATE;
    }
    const size_t need = BmpSize(pic->width, pic->height);
    snap->uiWidth = pic->width;
    snap->uiHeight = pic->height;
    if (snap->uiLength < need) {
        snap->uiLength = static_cast<uint32_t>(need);
        return ZEV_V_ERR_SHORT_BUFFER;
    }
    WriteBmp(*pic, snap->pucBuffer);
    snap->uiLength = static_cast<uint32_t>(need);
    return ZEV_V_OK;
}

int32_t Capture::Connect(const std::shared_ptr<Encoder> &enc)
{
    std::lock_guard<std::mutex> lock(mu_);
    for (auto &w : encoders_) {
        if (w.first == enc.get() && !w.second.expired()) {
            return ZEV_V_ERR_STATE;
        }
    }
    encoders_.emplace_back(enc.get(), enc);
    return ZEV_V_OK;
}

int32_t Capture::Disconnect(const Encoder *enc)
{
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = encoders_.begin(); it != encoders_.end(); ++it) {
        if (it->first == enc) {
            encoders_.erase(it);
            return ZEV_V_OK;
        }
    }
    return ZEV_V_ERR_STATE;
}

void Capture::ChrStats(ZEV_V_CAPTURE_CHR_STAT *st)
{
    std::lock_guard<std::mutex> lock(mu_);
    memset(st, 0, sizeof(*st));
    st->uiFramesCaptured = framesMade_;
    st->uiFramesInput = inputs_;
    st->uiWidth = params_.uiWidth;
    st->uiHeight = params_.uiHeight;
    st->uiFrameRate = params_.uiFrameRate;
    st->uiInputRejected = inputsRejected_;
}

void Capture::SimInfo(ZEV_VIDEO_SIM_CAPTURE *info)
{
    std::lock_guard<std::mutex> lock(mu_);
    info->uiKind = kind_;
    info->iCamera = camera_;
    info->bStarted = started_ ? 1 : 0;
    info->stParams = params_;
    info->stProcess = process_;
    info->uiChrParam = chr_;
    info->uiFramesMade = framesMade_;
    info->uiInputs = inputs_;
    info->uiInputsRejected = inputsRejected_;
    info->uiStarts = starts_;
    info->uiStops = stops_;
    uint32_t n = 0;
    for (auto &w : encoders_) {
        n += w.second.expired() ? 0 : 1;
    }
    info->uiEncoders = n;
    info->bHook = hook.IsSet() ? 1 : 0;
}

int32_t Capture::LastInput(ZEV_VIDEO_SIM_INPUT *info, uint8_t *data, uint32_t size)
{
    PicturePtr pic;
    std::vector<uint8_t> rgb;
    uint32_t format;
    {
        std::lock_guard<std::mutex> lock(mu_);
        pic = lastInputPic_;
        rgb = lastRgb_;
        format = lastInputFormat_;
    }
    if (!pic) {
        return ZEV_V_ERR_STATE;
    }
    const std::vector<uint8_t> &bytes = format == ZEV_V_FORMAT_RGB24 ? rgb : pic->data;
    info->uiFormat = format;
    info->uiWidth = pic->width;
    info->uiHeight = pic->height;
    info->uiLength = static_cast<uint32_t>(bytes.size());
    info->uiCrc = Crc32(bytes.data(), bytes.size());
    if (data != nullptr && size >= bytes.size()) {
        memcpy(data, bytes.data(), bytes.size());
    }
    return ZEV_V_OK;
}

}  // namespace zv

using namespace zv;

namespace {

std::shared_ptr<Capture> FindCapture(ZEV_V_HANDLE h)
{
    return Find<Capture>(h, Kind::kCapture);
}

}  // namespace

extern "C" {

ZEV_V_API int32_t ZEV_V_Capture_Create(ZEV_V_HANDLE *phCapture, const ZEV_V_CAMERA_INFO *pstCamera,
                                       uint32_t uiKind)
{
    ZV_FAIL_POINT();
    if (phCapture == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    if (!EngineInited()) {
        return ZEV_V_ERR_NOT_INIT;
    }
    int camera = -1;
    if (pstCamera != nullptr) {
        camera = FindCamera(pstCamera);
        if (camera < 0) {
            return ZEV_V_ERR_PARAM;
        }
    }
    auto cap = std::make_shared<Capture>(uiKind, camera);
    AddObject(cap);
    *phCapture = cap.get();
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Capture_Delete(ZEV_V_HANDLE hCapture)
{
    ZV_FAIL_POINT();
    return RemoveObject(hCapture, Kind::kCapture) ? ZEV_V_OK : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Capture_Connect(ZEV_V_HANDLE hCapture, ZEV_V_HANDLE hEncoder)
{
    ZV_FAIL_POINT();
    auto cap = FindCapture(hCapture);
    auto enc = Find<Encoder>(hEncoder, Kind::kEncoder);
    if (!cap || !enc) {
        return ZEV_V_ERR_HANDLE;
    }
    if (enc->Role() != ZEV_V_ROLE_MEDIA) {
        return ZEV_V_ERR_PARAM;
    }
    return cap->Connect(enc);
}

ZEV_V_API int32_t ZEV_V_Capture_Disconnect(ZEV_V_HANDLE hCapture, ZEV_V_HANDLE hEncoder)
{
    ZV_FAIL_POINT();
    auto cap = FindCapture(hCapture);
    if (!cap) {
        return ZEV_V_ERR_HANDLE;
    }
    // The encoder may be gone already; the capture forgets it all the same.
    return cap->Disconnect(static_cast<const Encoder *>(hEncoder));
}

ZEV_V_API int32_t ZEV_V_Capture_Start(ZEV_V_HANDLE hCapture)
{
    ZV_FAIL_POINT();
    auto cap = FindCapture(hCapture);
    return cap ? cap->Start() : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Capture_Stop(ZEV_V_HANDLE hCapture)
{
    ZV_FAIL_POINT();
    auto cap = FindCapture(hCapture);
    return cap ? cap->Stop() : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Capture_SetParams(ZEV_V_HANDLE hCapture,
                                          const ZEV_V_CAPTURE_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    auto cap = FindCapture(hCapture);
    return cap ? cap->SetParams(*pstParams) : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Capture_GetParams(ZEV_V_HANDLE hCapture, ZEV_V_CAPTURE_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    auto cap = FindCapture(hCapture);
    if (!cap) {
        return ZEV_V_ERR_HANDLE;
    }
    cap->GetParams(pstParams);
    return PartialAnswer(__func__) ? ZEV_V_PARTIAL : ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Capture_SetProcessParams(ZEV_V_HANDLE hCapture,
                                                 const ZEV_V_CAPTURE_PROCESS_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return OnObject<Capture>(hCapture, Kind::kCapture, pstParams, [&](Capture &c) {
        c.SetProcess(*pstParams);
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Capture_InputData(ZEV_V_HANDLE hCapture, const ZEV_V_FRAME *pstFrame)
{
    ZV_FAIL_POINT();
    if (pstFrame == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    auto cap = FindCapture(hCapture);
    return cap ? cap->Input(*pstFrame) : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Capture_GetSnapshot(ZEV_V_HANDLE hCapture, ZEV_V_SNAPSHOT *pstSnapshot)
{
    ZV_FAIL_POINT();
    if (pstSnapshot == nullptr || pstSnapshot->pucBuffer == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    if (pstSnapshot->uiFormat != ZEV_V_FORMAT_BMP) {
        return ZEV_V_ERR_UNSUPPORTED;
    }
    auto cap = FindCapture(hCapture);
    return cap ? cap->Snapshot(pstSnapshot) : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Capture_SetChrParams(ZEV_V_HANDLE hCapture, uint32_t uiChrParam)
{
    ZV_FAIL_POINT();
    auto cap = FindCapture(hCapture);
    if (!cap) {
        return ZEV_V_ERR_HANDLE;
    }
    cap->SetChr(uiChrParam);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Capture_GetChrStatistics(ZEV_V_HANDLE hCapture,
                                                 ZEV_V_CAPTURE_CHR_STAT *pstStat)
{
    ZV_FAIL_POINT();
    return ReadRecord(hCapture, Kind::kCapture, pstStat, &Capture::ChrStats);
}

}  // extern "C"
