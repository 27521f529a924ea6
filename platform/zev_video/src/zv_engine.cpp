// The engine family: start and stop, logs and settings, message registrations, the codec and
// camera lists, and the clock thread of the once-a-second work.

#include "zv_core.h"

#include <algorithm>
#include <cstring>

namespace zv {

EngineState &Eng()
{
    static EngineState *state = new EngineState();  // lives to the process end: threads of
                                                    // other libraries may still call in
    return *state;
}

bool EngineInited()
{
    std::lock_guard<std::mutex> lock(Eng().mu);
    return Eng().inited;
}

void AddObject(const std::shared_ptr<Object> &obj)
{
    std::lock_guard<std::mutex> lock(Eng().mu);
    Eng().objects[obj.get()] = obj;
}

std::shared_ptr<Object> FindObject(const void *handle)
{
    if (handle == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(Eng().mu);
    auto it = Eng().objects.find(handle);
    return it == Eng().objects.end() ? nullptr : it->second;
}

bool RemoveObject(const void *handle, Kind kind)
{
    std::shared_ptr<Object> obj;
    std::vector<std::shared_ptr<MsgReg>> regs;
    {
        std::lock_guard<std::mutex> lock(Eng().mu);
        auto it = Eng().objects.find(handle);
        if (it == Eng().objects.end() || it->second->kind != kind) {
            return false;
        }
        obj = it->second;
        Eng().objects.erase(it);
        // Registrations keyed by this object go with it: a later object at the same address
        // must not inherit them.
        auto &all = Eng().regs;
        for (auto r = all.begin(); r != all.end();) {
            if ((*r)->object == handle) {
                regs.push_back(*r);
                r = all.erase(r);
            } else {
                ++r;
            }
        }
    }
    for (auto &r : regs) {
        r->gate.Close();
    }
    obj->Shutdown();
    return true;
}

void RaiseMessage(uint32_t id, const void *object, void *data)
{
    std::vector<std::shared_ptr<MsgReg>> hits;
    {
        std::lock_guard<std::mutex> lock(Eng().mu);
        for (auto &r : Eng().regs) {
            if (r->id == id && (r->object == nullptr || r->object == object)) {
                hits.push_back(r);
            }
        }
    }
    for (auto &r : hits) {
        GatePass pass(r->gate);
        if (pass) {
            r->fn(r->user, id, data);
        }
    }
}

std::vector<ZEV_V_CODEC_INFO> CodecList()
{
    std::lock_guard<std::mutex> lock(Eng().mu);
    if (Eng().codecsSet) {
        return Eng().codecs;
    }
    // A device with software H.264 and H.265 coders beside a hardware H.264 encoder (two at
    // once, two temporal layers) and decoder.
    return {{1000, 1920, 1080, 30, 0, 1},
            {1001, 1920, 1080, 30, 2, 2},
            {2000, 1920, 1080, 60, 0, 1},
            {2001, 1920, 1080, 60, 0, 1},
            {2030, 1920, 1080, 30, 0, 1}};
}

namespace {

void ClockLoop()
{
    EngineState &e = Eng();
    std::unique_lock<std::mutex> lock(e.mu);
    while (!e.clockStop) {
        // Pacing of the once-a-second work; Exit wakes the thread at once.
        e.clockCv.wait_for(lock, std::chrono::milliseconds(20));
        if (e.clockStop) {
            break;
        }
        std::vector<std::shared_ptr<Object>> objs;
        objs.reserve(e.objects.size());
        for (auto &kv : e.objects) {
            if (kv.second->kind == Kind::kEncoder || kv.second->kind == Kind::kDecoder) {
                objs.push_back(kv.second);
            }
        }
        lock.unlock();
        const Clock::time_point now = Clock::now();
        for (auto &o : objs) {
            if (o->kind == Kind::kEncoder) {
                std::static_pointer_cast<Encoder>(o)->Tick(now);
            } else {
                std::static_pointer_cast<Decoder>(o)->Tick(now);
            }
        }
        objs.clear();
        lock.lock();
    }
}

const char kVersion[] = "ZEV-Video 1.0.0 (synthetic)";

// The camera a caller's record names, for the capability and orientation queries.
int32_t NamedCamera(const ZEV_V_CAMERA_INFO *info, const void *out, Camera *cam)
{
    if (info == nullptr || out == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    int idx = FindCamera(info);
    if (idx < 0) {
        return ZEV_V_ERR_PARAM;
    }
    *cam = Cameras()[idx];
    return ZEV_V_OK;
}

}  // namespace

}  // namespace zv

using namespace zv;

extern "C" {

ZEV_V_API int32_t ZEV_V_Engine_Init(const ZEV_V_INIT_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    EngineState &e = Eng();
    std::lock_guard<std::mutex> lock(e.mu);
    e.init = *pstParams;
    e.init.acLogPath[sizeof(e.init.acLogPath) - 1] = '\0';
    if (e.inited) {
        return ZEV_V_OK;  // the video service and the RTC media layer may both start it
    }
    e.inited = true;
    e.clockStop = false;
    e.clock = std::thread(ClockLoop);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_Exit(void)
{
    ZV_FAIL_POINT();
    EngineState &e = Eng();
    std::thread clock;
    std::vector<std::shared_ptr<Object>> objs;
    std::vector<std::shared_ptr<MsgReg>> regs;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        if (!e.inited) {
            return ZEV_V_ERR_NOT_INIT;
        }
        e.inited = false;
        e.clockStop = true;
        e.clockCv.notify_all();
        clock = std::move(e.clock);
        for (auto &kv : e.objects) {
            objs.push_back(kv.second);
        }
        e.objects.clear();
        regs.swap(e.regs);
    }
    if (clock.joinable()) {
        clock.join();
    }
    for (auto &r : regs) {
        r->gate.Close();
    }
    // Renders first, so no picture is shown by a stream that is going away.
    std::stable_partition(objs.begin(), objs.end(), [](const std::shared_ptr<Object> &o) {
        return o->kind == Kind::kRender;
    });
    for (auto &o : objs) {
        o->Shutdown();
    }
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_GetVersion(char *pcVersion, uint32_t uiSize)
{
    ZV_FAIL_POINT();
    if (pcVersion == nullptr || uiSize == 0) {
        return ZEV_V_ERR_PARAM;
    }
    size_t n = std::min<size_t>(strlen(kVersion), uiSize - 1);
    memcpy(pcVersion, kVersion, n);
    pcVersion[n] = '\0';
    return n == strlen(kVersion) ? ZEV_V_OK : ZEV_V_ERR_SHORT_BUFFER;
}

ZEV_V_API int32_t ZEV_V_Engine_GetInitParams(ZEV_V_INIT_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(Eng().mu);
    if (!Eng().inited) {
        return ZEV_V_ERR_NOT_INIT;
    }
    *pstParams = Eng().init;
    return PartialAnswer(__func__) ? ZEV_V_PARTIAL : ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_SetParams(const ZEV_V_INIT_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(Eng().mu);
    if (!Eng().inited) {
        return ZEV_V_ERR_NOT_INIT;
    }
    Eng().init = *pstParams;
    Eng().init.acLogPath[sizeof(Eng().init.acLogPath) - 1] = '\0';
    Eng().setParamsCalls++;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_SetMsgCallback(uint64_t ullUser, uint32_t uiMsgId,
                                              ZEV_V_HANDLE hObject, ZEV_V_PFN_MSG pfnCallback)
{
    ZV_FAIL_POINT();
    EngineState &e = Eng();
    std::shared_ptr<MsgReg> old;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        if (pfnCallback != nullptr && hObject != nullptr && e.objects.count(hObject) == 0) {
            return ZEV_V_ERR_HANDLE;
        }
        for (auto it = e.regs.begin(); it != e.regs.end(); ++it) {
            if ((*it)->user == ullUser && (*it)->id == uiMsgId && (*it)->object == hObject) {
                old = *it;
                e.regs.erase(it);
                break;
            }
        }
        if (pfnCallback != nullptr) {
            auto reg = std::make_shared<MsgReg>();
            reg->user = ullUser;
            reg->id = uiMsgId;
            reg->object = hObject;
            reg->fn = pfnCallback;
            e.regs.push_back(reg);
        }
    }
    if (old) {
        old->gate.Close();
    }
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_SetNetATEMode(int32_t iMode)
{
    ZV_FAIL_POINT();
    std::lock_guard<std::mutex> lock(Eng().mu);
    if (!Eng().inited) {
        return ZEV_V_ERR_NOT_INIT;
    }
    Eng().netAte = iMode;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_SetAppState(uint32_t uiState)
{
    ZV_FAIL_POINT();
    if (uiState > 2) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(Eng().mu);
    if (!Eng().inited) {
        return ZEV_V_ERR_NOT_INIT;
    }
    Eng().appState = uiState;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_SetBWEParam(const ZEV_V_BWE_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::lock_guard<std::mutex> lock(Eng().mu);
    if (!Eng().inited) {
        return ZEV_V_ERR_NOT_INIT;
    }
    Eng().bwe = *pstParams;
    Eng().bweCalls++;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_SetAndroidObjects(void *pJavaVM, void *pContext)
{
    ZV_FAIL_POINT();
    std::lock_guard<std::mutex> lock(Eng().mu);
    Eng().javaVm = pJavaVM;
    Eng().context = pContext;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_GetCodecCount(uint32_t *puiCount)
{
    ZV_FAIL_POINT();
    if (puiCount == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    *puiCount = static_cast<uint32_t>(CodecList().size());
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_EnumCodec(uint32_t uiIndex, ZEV_V_CODEC_INFO *pstCodec)
{
    ZV_FAIL_POINT();
    if (pstCodec == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::vector<ZEV_V_CODEC_INFO> list = CodecList();
    if (uiIndex >= list.size()) {
        return ZEV_V_ERR_PARAM;
    }
    *pstCodec = list[uiIndex];
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_GetCameraCount(uint32_t *puiCount)
{
    ZV_FAIL_POINT();
    if (puiCount == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    *puiCount = static_cast<uint32_t>(Cameras().size());
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_EnumCamera(uint32_t uiIndex, ZEV_V_CAMERA_INFO *pstCamera)
{
    ZV_FAIL_POINT();
    if (pstCamera == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::vector<Camera> cams = Cameras();
    if (uiIndex >= cams.size()) {
        return ZEV_V_ERR_PARAM;
    }
    memset(pstCamera, 0, sizeof(*pstCamera));
    const Camera &c = cams[uiIndex];
    memcpy(pstCamera->szCameraName, c.name.data(),
           std::min(c.name.size(), sizeof(pstCamera->szCameraName) - 1));
    memcpy(pstCamera->szCameraID, c.id.data(),
           std::min(c.id.size(), sizeof(pstCamera->szCameraID) - 1));
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_GetCapabilityCount(const ZEV_V_CAMERA_INFO *pstCamera,
                                                  uint32_t *puiCount)
{
    ZV_FAIL_POINT();
    Camera cam;
    int32_t ret = NamedCamera(pstCamera, puiCount, &cam);
    if (ret == ZEV_V_OK) {
        *puiCount = static_cast<uint32_t>(cam.caps.size());
    }
    return ret;
}

ZEV_V_API int32_t ZEV_V_Engine_EnumCapability(const ZEV_V_CAMERA_INFO *pstCamera, uint32_t uiIndex,
                                              ZEV_V_CAMERA_CAPABILITY *pstCap)
{
    ZV_FAIL_POINT();
    Camera cam;
    int32_t ret = NamedCamera(pstCamera, pstCap, &cam);
    if (ret != ZEV_V_OK) {
        return ret;
    }
    if (uiIndex >= cam.caps.size()) {
        return ZEV_V_ERR_PARAM;
    }
    *pstCap = cam.caps[uiIndex];
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Engine_GetOrientation(const ZEV_V_CAMERA_INFO *pstCamera,
                                              uint32_t *puiOrientation)
{
    ZV_FAIL_POINT();
    Camera cam;
    int32_t ret = NamedCamera(pstCamera, puiOrientation, &cam);
    if (ret == ZEV_V_OK) {
        *puiOrientation = cam.orientation;
    }
    return ret;
}

ZEV_V_API int32_t ZEV_V_DFX_SetHookCallback(ZEV_V_HANDLE hObject, ZEV_V_PFN_HOOK pfnHook,
                                            uint64_t ullUser, uint32_t uiHookId,
                                            ZEV_V_PFN_HOOK pfnHookAgain)
{
    ZV_FAIL_POINT();
    if (pfnHookAgain != nullptr && pfnHookAgain != pfnHook) {
        return ZEV_V_ERR_PARAM;
    }
    std::shared_ptr<Object> obj = FindObject(hObject);
    if (!obj) {
        return ZEV_V_ERR_HANDLE;
    }
    Kind want = uiHookId == ZEV_V_HOOK_CAPTURE_OUTPUT   ? Kind::kCapture
                : uiHookId == ZEV_V_HOOK_DECODER_OUTPUT ? Kind::kDecoder
                                                        : Kind::kRender;
    if (want == Kind::kRender) {
        return ZEV_V_ERR_UNSUPPORTED;
    }
    if (obj->kind != want) {
        return ZEV_V_ERR_HANDLE;
    }
    std::static_pointer_cast<StreamSource>(obj)->hook.Set(pfnHook, ullUser);
    return ZEV_V_OK;
}

}  // extern "C"
