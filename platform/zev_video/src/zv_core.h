#ifndef ZV_CORE_H_
#define ZV_CORE_H_

// The engine's objects and process-wide state. Every object is owned by the engine's registry
// (shared_ptr) from its Create to its Delete; a handle is the object's address and is looked up
// in the registry on every call, so a stale or foreign handle is refused without being read.
//
// Locks: the registry lock (Eng().mu) may be taken before an object's own lock, never after.
// No object's state lock is held while another object's state lock is taken or while a
// callback runs.

#include "zev_video.h"
#include "zev_video_sim.h"
#include "zv_estimator.h"
#include "zv_picture.h"
#include "zv_rtcp.h"
#include "zv_second.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zv {

using Clock = std::chrono::steady_clock;

// ---- Failure injection (zv_sim.cpp) ----
extern std::atomic<int> g_failArmed;
int32_t TakeFailure(const char *function);
bool PartialAnswer(const char *function);
#define ZV_FAIL_POINT()                                             \
    do {                                                            \
        if (zv::g_failArmed.load(std::memory_order_relaxed) != 0) { \
            if (int32_t zvFail = zv::TakeFailure(__func__)) {       \
                return zvFail;                                      \
            }                                                       \
        }                                                           \
    } while (0)

// Lets callbacks run while open; Close waits until none runs on another thread, so the owner
// may release what the callbacks use. A callback that closes its own gate does not wait for
// itself.
class Gate {
public:
    bool Enter();
    void Leave();
    void Close();
    void Open();
    bool IsOpen();

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = true;
    std::vector<std::thread::id> inside_;
};

// Runs Leave at the end of a scope that Enter opened.
class GatePass {
public:
    explicit GatePass(Gate &gate) : gate_(gate), in_(gate.Enter()) {}
    ~GatePass()
    {
        if (in_) {
            gate_.Leave();
        }
    }
    GatePass(const GatePass &) = delete;
    GatePass &operator=(const GatePass &) = delete;
    explicit operator bool() const { return in_; }

private:
    Gate &gate_;
    bool in_;
};

enum class Kind : uint32_t { kCapture = 1, kEncoder, kDecoder, kRender };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    // Stops threads and closes gates; after it no callback of the object runs.
    virtual void Shutdown() {}
    const Kind kind;
};

// One frame hook of a capture (1) or decoder (7).
class HookSlot {
public:
    explicit HookSlot(uint32_t id) : id_(id) {}
    // A null function removes the hook and waits for a running call of it.
    void Set(ZEV_V_PFN_HOOK fn, uint64_t user);
    void Call(const Picture &pic);
    bool IsSet();

private:
    struct Reg {
        ZEV_V_PFN_HOOK fn;
        uint64_t user;
        Gate gate;
    };
    const uint32_t id_;
    std::mutex mu_;
    std::shared_ptr<Reg> reg_;
};

// ---- Windows (zv_window.cpp) ----
struct WindowRenderState {
    ZEV_V_HANDLE render = nullptr;
    bool started = false;
    uint32_t startImageLength = 0;
    uint32_t startImageCrc = 0;
    ZEV_V_RENDER_PARAMS params{};
    uint32_t orientation = 0;
};

class Window {
public:
    Window(uint32_t w, uint32_t h) : width_(w), height_(h) {}
    void Show(const PicturePtr &pic, ZEV_V_HANDLE source);
    void SetRender(const WindowRenderState &state);
    void ClearRender(ZEV_V_HANDLE render);
    void Info(ZEV_VIDEO_SIM_WINDOW *info, uint8_t *pic, uint32_t size);
    bool WaitFrames(uint32_t frames, uint32_t timeoutMs);

private:
    std::mutex mu_;
    std::condition_variable cv_;
    const uint32_t width_;
    const uint32_t height_;
    uint32_t frames_ = 0;
    uint32_t framesAtStart_ = 0;
    uint32_t lastNumber_ = 0;
    uint32_t crcFailures_ = 0;
    PicturePtr last_;
    ZEV_V_HANDLE source_ = nullptr;
    WindowRenderState render_;
};
std::shared_ptr<Window> FindWindow(const void *handle);

class Render;

// A capture or decoder: the renders it feeds and its frame hook.
class StreamSource : public Object {
public:
    StreamSource(Kind k, uint32_t hookId) : Object(k), hook(hookId) {}
    void AttachRender(const std::shared_ptr<Render> &render);
    void DetachRender(const Render *render);
    void ShowOnRenders(const PicturePtr &pic);
    HookSlot hook;

private:
    std::mutex renderMu_;
    std::vector<std::weak_ptr<Render>> renders_;
};

class Encoder;
class Decoder;
struct RtpPacket;

// ---- Cameras (zv_camera.cpp) ----
struct Camera {
    std::string name;
    std::string id;
    uint32_t orientation = 0;
    std::vector<ZEV_V_CAMERA_CAPABILITY> caps;
};
std::vector<Camera> Cameras();
bool ParseCameraList(const char *list, std::vector<Camera> *out);
void SetCameraList(const char *list);
int FindCamera(const ZEV_V_CAMERA_INFO *info);  // index, or -1

// ---- Capture (zv_capture.cpp) ----
class Capture : public StreamSource, public std::enable_shared_from_this<Capture> {
public:
    Capture(uint32_t kind, int camera);
    ~Capture() override;
    void Shutdown() override;
    int32_t Start();
    int32_t Stop();
    int32_t SetParams(const ZEV_V_CAPTURE_PARAMS &p);
    void GetParams(ZEV_V_CAPTURE_PARAMS *p);
    void SetProcess(const ZEV_V_CAPTURE_PROCESS_PARAMS &p);
    void SetChr(uint32_t v);
    int32_t Input(const ZEV_V_FRAME &frame);
    int32_t Snapshot(ZEV_V_SNAPSHOT *snap);
    int32_t Connect(const std::shared_ptr<Encoder> &enc);
    int32_t Disconnect(const Encoder *enc);
    void ChrStats(ZEV_V_CAPTURE_CHR_STAT *st);
    void SimInfo(ZEV_VIDEO_SIM_CAPTURE *info);
    int32_t LastInput(ZEV_VIDEO_SIM_INPUT *info, uint8_t *data, uint32_t size);

private:
    static void Run(std::shared_ptr<Capture> self);
    void Deliver(const PicturePtr &pic, uint64_t time90k, uint32_t fps);
    uint64_t Now90k();
    void StopThread();

    const uint32_t kind_;
    const int camera_;
    std::mutex mu_;
    std::condition_variable cv_;
    ZEV_V_CAPTURE_PARAMS params_{};
    ZEV_V_CAPTURE_PROCESS_PARAMS process_{};
    uint32_t chr_ = 0;
    bool started_ = false;
    bool stopThread_ = false;
    std::thread thread_;
    uint32_t nextNumber_ = 0;
    uint32_t framesMade_ = 0;
    uint32_t inputs_ = 0;
    uint32_t inputsRejected_ = 0;
    uint32_t starts_ = 0;  // successful Start and Stop calls
    uint32_t stops_ = 0;
    // Connected encoders, with their address to recognise one that is gone already.
    std::vector<std::pair<const void *, std::weak_ptr<Encoder>>> encoders_;
    PicturePtr last_;
    // The last InputData picture: I420 input is the picture itself; 24-bit input is kept too.
    PicturePtr lastInputPic_;
    std::vector<uint8_t> lastRgb_;
    uint32_t lastInputFormat_ = 0;
    Gate deliverGate_;
    Clock::time_point created_ = Clock::now();
    PicturePool pool_;
    // Serialises pictures of InputData callers against each other, so they reach the encoders
    // in order; recursive, as a callback may hand in the next picture.
    std::recursive_mutex inputMu_;
};

// ---- Encoder (zv_encoder.cpp) ----
class Encoder : public Object {
public:
    Encoder(uint32_t mode, uint32_t role);
    void Shutdown() override;
    uint32_t Role() const { return role_; }
    int32_t Start();
    int32_t Stop();
    // A picture of a connected capture: time90k is its capture time on the 90 kHz clock, fps
    // the capture's rate.
    void OnPicture(const PicturePtr &pic, uint64_t time90k, uint32_t fps);
    // Feedback role: a full intra request for `target` through the packet callback.
    bool SendFir(uint32_t target);
    void Tick(Clock::time_point now);
    void RequestKeyFrame();
    void SetTmmbr(uint64_t bps);
    void SetAssigned(uint32_t units1024);
    void SetPeer(const std::shared_ptr<Decoder> &dec);
    std::shared_ptr<Decoder> Peer();
    uint32_t SenderSsrc();
    uint32_t MediaSsrc();
    void ReportFromFarEnd(const ReportBlock &b);
    int32_t EmitRaw(const uint8_t *pkt, uint32_t len);

    std::mutex mu;  // guards the records below
    ZEV_V_ENCODER_PARAMS params{};
    ZEV_V_H264_PARAMS h264{};
    ZEV_V_PREPROCESS_PARAMS preProcess{};
    uint32_t qualityMode = 0;
    ZEV_V_QUALITY_PARAMS quality{};
    uint32_t enableArs = 0;
    ZEV_V_ARS_PARAMS ars{};
    uint32_t arq = 0;
    ZEV_V_FEC_PARAMS fec{};
    uint32_t firInterval = 0;
    ZEV_V_RTCP_PARAMS rtcp{};
    ZEV_V_LOCAL_SSRC ssrc{};
    ZEV_V_CODER_CHR_PARAMS chr{};
    uint8_t harqId = 0;
    uint32_t stopRtcp = 0;
    ZEV_V_PFN_PACKET packetFn = nullptr;
    uint64_t packetUser = 0;
    ZEV_V_PFN_UNSENT unsentFn = nullptr;
    uint64_t unsentUser = 0;

    void Stats(ZEV_V_ENCODER_STAT *st);
    void ChrStats(ZEV_V_ENCODER_CHR_STAT *st);
    void SimInfo(ZEV_VIDEO_SIM_ENCODER *info);
    void SetNextSeq(uint16_t seq);

private:
    bool Emit(bool rtcp, const uint8_t *pkt, size_t len);
    size_t BuildReport(uint8_t *out, size_t cap);
    uint32_t RateBps(uint32_t *fpsOut, uint32_t sourceFps);

    const uint32_t mode_;
    const uint32_t role_;
    Gate gate_;
    bool started_ = false;
    std::weak_ptr<Decoder> peer_;
    // One picture at a time, so its packets leave in sequence order; recursive, as a callback
    // may hand in the next picture.
    std::recursive_mutex encodeMu_;
    uint16_t seq_;
    std::atomic<int32_t> pendingSeq_{-1};  // attribute 104, taken by the next picture
    std::atomic<uint32_t> seqShadow_{0};   // seq_ for readers outside encodeMu_
    uint32_t rtpBase_;
    uint32_t lastRtpTime_ = 0;
    int64_t lastAccepted90k_ = -1;
    uint32_t framesSinceKey_ = 0;
    bool forceKey_ = true;
    std::atomic<bool> keyRequest_{false};
    std::atomic<uint64_t> tmmbrBps_{0};
    std::atomic<uint32_t> assigned_{0};
    uint8_t firSeq_ = 0;
    std::vector<uint8_t> coded_;
    std::vector<uint8_t> packet_;
    // counters (under mu)
    uint32_t frames_ = 0, keyFrames_ = 0, rtpPackets_ = 0, rtcpPackets_ = 0, firs_ = 0;
    uint32_t dropped_ = 0, keyRequests_ = 0, unsent_ = 0;
    uint64_t octets_ = 0, rtcpOctets_ = 0, codedBytes_ = 0;
    uint32_t rateBps_ = 0;
    uint32_t lastWidth_ = 0, lastHeight_ = 0;
    double encodeMsTotal_ = 0;
    Clock::time_point lastFrameAt_{};
    // once-a-second figures
    Clock::time_point nextRtcp_{};
    SecondWindow second_{Clock::now()};
};

// ---- Decoder (zv_decoder.cpp) ----
class Decoder : public StreamSource {
public:
    Decoder(uint32_t mode, uint32_t role);
    void Shutdown() override;
    uint32_t Role() const { return role_; }
    uint32_t RemoteSsrc();  // SSRC of the RTP taken, 0 before any
    int32_t Start();
    int32_t Stop();
    int32_t Input(const uint8_t *pkt, uint32_t len, bool rtcp);
    void Tick(Clock::time_point now);
    void SetPeer(const std::shared_ptr<Encoder> &enc);
    std::shared_ptr<Encoder> Peer();
    // The receiver report block about the stream taken, for the feedback encoder.
    bool MakeReport(ReportBlock *b, uint32_t fallbackSsrc);

    std::mutex mu;                  // guards the records and counters below
    ZEV_V_DECODER_PARAMS params{};  // the last given
    uint32_t paramsCalls = 0;
    // The payload types of every parameter record given: RTP of any other type is not for this
    // decoder. None given: it takes every type.
    std::bitset<128> payloadTypes;
    ZEV_V_JB_PARAMS jb{};
    uint32_t arq = 0;
    uint32_t firMethod = 0;
    uint32_t pxtEnable = 0;
    ZEV_V_PXT_PARAMS pxt{};
    ZEV_V_CODER_CHR_PARAMS chr{};
    uint8_t harqId = 0;
    uint32_t assigned = 0;

    void RecvStats(ZEV_V_DECODER_RECV_STAT *st);
    void SendStats(ZEV_V_DECODER_SEND_STAT *st);
    void ChrStats(ZEV_V_DECODER_CHR_STAT *st);
    void SimInfo(ZEV_VIDEO_SIM_DECODER *info);
    void NoteFarEndReport(const ReportBlock &b, uint32_t rttMs);
    void NoteTmmbr(uint64_t bps);
    void NoteTmmbn();
    void NoteKeyRequest();
    void NoteSenderReport(uint32_t ssrc, const SenderInfo &info);

private:
    struct Decoded {
        PicturePtr pic;
        bool sizeChanged = false;
        bool answeredRequest = false;
    };
    int32_t InputRtp(const uint8_t *pkt, uint32_t len, std::vector<Decoded> *out, bool *needFir);
    void StartNumbering(uint16_t seq);
    void Hold(const RtpPacket &p, const uint8_t *pkt, uint32_t len, Clock::time_point now);
    void Release(Clock::time_point now, std::vector<Decoded> *out, bool *needFir);
    void NoteArrival(const RtpPacket &p, uint32_t len, Clock::time_point now);
    // The pictures of the packets taken and a key-frame request when one is due; takes mu.
    void Deliver(std::vector<Decoded> *out, bool needFir);
    int32_t TakeMedia(const RtpPacket &p, std::vector<Decoded> *out, bool *needFir);
    void FinishFrame(std::vector<Decoded> *out, bool *needFir);
    void LoseSync(bool *needFir);
    void RequestKey(uint32_t ssrc);

    const uint32_t mode_;
    const uint32_t role_;
    Gate gate_;
    bool started_ = false;
    std::weak_ptr<Encoder> peer_;
    // Serialises the packets of one decoder with their callbacks, so pictures leave in order;
    // recursive, as a callback may hand in the next packet.
    std::recursive_mutex inputMu_;
    PicturePool pool_;
    // reassembly
    bool haveSeq_ = false;
    uint16_t nextSeq_ = 0;
    // Packets not yet taken, by their number counted on from the stream's first (32 bits, so
    // that the order holds across the wrap): in sequence they are taken at once; one after a
    // missing number waits at most the reorder window after its arrival, then the numbers
    // before it count as lost.
    struct Held {
        std::vector<uint8_t> bytes;
        Clock::time_point at;
    };
    std::map<uint32_t, Held> reorder_;
    uint32_t extNext_ = 0;  // the number of nextSeq_ counted so
    // A packet far from the number expected, kept until its successor shows whether the
    // sender started over.
    std::vector<uint8_t> held_;
    uint16_t heldSeq_ = 0;
    bool haveHeld_ = false;
    bool frameActive_ = false;
    bool frameBroken_ = false;
    uint32_t frameTs_ = 0;
    std::vector<uint8_t> frame_;
    bool waitKey_ = true;
    bool keyAsked_ = false;
    Clock::time_point lastFir_{};
    uint32_t remoteSsrc_ = 0;
    uint32_t width_ = 0, height_ = 0;
    bool haveSize_ = false;
    // counters
    uint32_t frames_ = 0, badFrames_ = 0, droppedFrames_ = 0, lost_ = 0, rtp_ = 0, rtcp_ = 0;
    uint32_t badPackets_ = 0, ignoredPackets_ = 0, firs_ = 0, lastNumber_ = 0, restarts_ = 0;
    uint64_t bytes_ = 0, frameBytes_ = 0;
    // reception report state (RFC 3550, A.3 and A.8)
    uint32_t cycles_ = 0, baseSeq_ = 0, maxSeq_ = 0, received_ = 0;
    uint32_t expectedPrior_ = 0, receivedPrior_ = 0;
    double jitter_ = 0;
    int64_t lastTransit_ = 0;
    bool haveTransit_ = false;
    uint32_t lsr_ = 0;
    Clock::time_point lsrAt_{};
    // the receive-bandwidth estimate (message 620): each second, and at once when it fell
    RateEstimator estimator_;
    // once-a-second figures
    SecondWindow second_{Clock::now()};
    uint32_t secondLost_ = 0, secondExpected_ = 0;
    uint32_t lastEstimate_ = 0;
    float lastLoss_ = 0;
    // what the far end says about the connected encoder's stream
    ZEV_V_DECODER_SEND_STAT send_{};
};

// ---- Render (zv_render.cpp) ----
class Render : public Object, public std::enable_shared_from_this<Render> {
public:
    Render(std::shared_ptr<Window> window, void *windowHandle, uint32_t flags);
    void Shutdown() override;
    int32_t AddStream(const std::shared_ptr<StreamSource> &stream, ZEV_V_HANDLE handle);
    int32_t RemoveStream();
    int32_t Start();
    int32_t Stop();
    int32_t SetParams(const ZEV_V_RENDER_PARAMS &p);
    int32_t SetStartImage(const uint8_t *data, uint32_t len);
    int32_t SetOrientation(uint32_t v);
    void Show(const PicturePtr &pic, ZEV_V_HANDLE source);
    void SimInfo(ZEV_VIDEO_SIM_RENDER *info);

private:
    void Publish();  // under mu_

    std::mutex mu_;
    const std::shared_ptr<Window> window_;
    void *const windowHandle_;
    const uint32_t flags_;
    std::weak_ptr<StreamSource> stream_;
    ZEV_V_HANDLE streamHandle_ = nullptr;
    bool started_ = false;
    ZEV_V_RENDER_PARAMS params_{};
    uint32_t orientation_ = 0;
    std::vector<uint8_t> startImage_;
};

// ---- Engine state (zv_engine.cpp) ----
struct MsgReg {
    uint64_t user;
    uint32_t id;
    const void *object;
    ZEV_V_PFN_MSG fn;
    Gate gate;
};

struct EngineState {
    std::mutex mu;
    bool inited = false;
    ZEV_V_INIT_PARAMS init{};
    uint32_t setParamsCalls = 0;
    uint32_t appState = 0;
    int32_t netAte = 0;
    ZEV_V_BWE_PARAMS bwe{};
    uint32_t bweCalls = 0;
    void *javaVm = nullptr;
    void *context = nullptr;
    uint32_t useIndexCalls = 0;
    std::unordered_map<const void *, std::shared_ptr<Object>> objects;
    std::vector<std::shared_ptr<MsgReg>> regs;
    std::vector<ZEV_V_CODEC_INFO> codecs;
    bool codecsSet = false;
    std::atomic<uint32_t> bandwidthCap{0};
    std::atomic<int32_t> firstSeq{-1};  // of the encoders made from now on; -1 random
    // the clock thread of the once-a-second work
    std::thread clock;
    std::condition_variable clockCv;
    bool clockStop = false;
};
EngineState &Eng();

bool EngineInited();
void AddObject(const std::shared_ptr<Object> &obj);
std::shared_ptr<Object> FindObject(const void *handle);
template <class T>
std::shared_ptr<T> Find(const void *handle, Kind kind)
{
    std::shared_ptr<Object> o = FindObject(handle);
    if (!o || o->kind != kind) {
        return nullptr;
    }
    return std::static_pointer_cast<T>(o);
}
// The frame of most family calls: a null record is refused, then the handle is looked up, then
// fn runs on the object.
template <class T, class R, class Fn>
int32_t OnObject(const void *handle, Kind kind, R *record, Fn fn)
{
    if (record == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    std::shared_ptr<T> obj = Find<T>(handle, kind);
    return obj ? fn(*obj) : ZEV_V_ERR_HANDLE;
}
// Stores a copy of the record into the object's field under its record lock.
template <class T, class R>
int32_t StoreRecord(const void *handle, Kind kind, const R *record, R T::*field)
{
    return OnObject<T>(handle, kind, record, [&](T &o) {
        std::lock_guard<std::mutex> lock(o.mu);
        o.*field = *record;
        return ZEV_V_OK;
    });
}
// Fills the caller's record with one of the object's readers.
template <class T, class R>
int32_t ReadRecord(const void *handle, Kind kind, R *out, void (T::*read)(R *))
{
    return OnObject<T>(handle, kind, out, [&](T &o) {
        (o.*read)(out);
        return ZEV_V_OK;
    });
}
// Runs an action of the object behind the handle.
template <class T>
int32_t Act(const void *handle, Kind kind, int32_t (T::*action)())
{
    std::shared_ptr<T> obj = Find<T>(handle, kind);
    return obj ? ((*obj).*action)() : ZEV_V_ERR_HANDLE;
}
// Create of an encoder or decoder: a role of 0 or 2, an engine that runs.
template <class T>
int32_t CreateCoder(ZEV_V_HANDLE *out, uint32_t mode, uint32_t role);
// Removes the object from the registry and shuts it down; false when it is not there.
bool RemoveObject(const void *handle, Kind kind);
// Hands a message to every registration of (id, object) and of (id, null).
void RaiseMessage(uint32_t id, const void *object, void *data);
std::vector<ZEV_V_CODEC_INFO> CodecList();

template <class T>
int32_t CreateCoder(ZEV_V_HANDLE *out, uint32_t mode, uint32_t role)
{
    if (out == nullptr || (role != ZEV_V_ROLE_MEDIA && role != ZEV_V_ROLE_RTCP)) {
        return ZEV_V_ERR_PARAM;
    }
    if (!EngineInited()) {
        return ZEV_V_ERR_NOT_INIT;
    }
    auto obj = std::make_shared<T>(mode, role);
    AddObject(obj);
    *out = obj.get();
    return ZEV_V_OK;
}

}  // namespace zv

#endif
