// media_host: a host of the media layer for the end-to-end calls. It drives the media API as an
// application does, one JSON request a line on standard input, one reply a line on standard
// output, with every notification of its callback written between them (README.md, "The host
// protocol"). It links libZEV_Media and libnuv_msg only and runs the bus monitor on a thread of
// its own; the video stand-in's test controls are looked up by name in the running process.
#include <dirent.h>
#include <dlfcn.h>
#include <pthread.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "nuv_media_api.h"
#include "nuv_msg.h"

namespace {

using nlohmann::json;

// ---- Output: whole lines under one lock ---------------------------------------------------

std::mutex g_outMutex;

void WriteLine(const json &line)
{
    // Texts from records may hold bytes that are not UTF-8: they are replaced, never fatal.
    const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    std::lock_guard<std::mutex> lock(g_outMutex);
    fwrite(text.data(), 1, text.size(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

std::string Hex(const void *data, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    const auto *p = static_cast<const uint8_t *>(data);
    std::string s(len * 2, '0');
    for (size_t i = 0; i < len; ++i) {
        s[2 * i] = digits[p[i] >> 4];
        s[2 * i + 1] = digits[p[i] & 0xF];
    }
    return s;
}

// ---- Requests: members and their checks ---------------------------------------------------

struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const json &Member(const json &req, const char *name)
{
    auto it = req.find(name);
    if (it == req.end() || it->is_null()) {
        throw BadRequest(std::string("missing member ") + name);
    }
    return *it;
}

// A member of the type; an integer out of the type's range is refused, not wrapped.
template <class T>
T Get(const json &req, const char *name)
{
    const json &m = Member(req, name);
    if constexpr (std::is_integral<T>::value) {
        bool fits = false;
        if (m.is_number_unsigned()) {
            fits = m.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        } else if constexpr (std::is_signed<T>::value) {
            fits = m.is_number_integer() &&
                   m.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min());
        }
        if (!fits) {
            throw BadRequest(std::string("member ") + name + " is not an integer in range");
        }
    }
    return m.get<T>();
}

template <class T>
T GetOr(const json &req, const char *name, T fallback)
{
    auto it = req.find(name);
    return it == req.end() || it->is_null() ? fallback : Get<T>(req, name);
}

std::vector<uint8_t> Unhex(const std::string &text)
{
    if (text.size() % 2 != 0) {
        throw BadRequest("bad hex: odd length");
    }
    std::vector<uint8_t> out(text.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char digit[2] = {text[i], '\0'};
        char *end = nullptr;
        const long v = strtol(digit, &end, 16);
        if (end != digit + 1) {
            throw BadRequest("bad hex: not a hex digit");
        }
        out[i / 2] = static_cast<uint8_t>(out[i / 2] << 4 | v);
    }
    return out;
}

template <class T>
T FromTable(const std::map<std::string, T> &table, const json &req, const char *name)
{
    const std::string value = Get<std::string>(req, name);
    auto it = table.find(value);
    if (it == table.end()) {
        throw BadRequest(std::string("unknown ") + name + " " + value);
    }
    return it->second;
}

_MEDIA_CHANNEL_TYPE_E Medium(const json &req)
{
    static const std::map<std::string, _MEDIA_CHANNEL_TYPE_E> media = {
        {"audio", MEDIA_CHANNEL_AUDIO}, {"video", MEDIA_CHANNEL_VIDEO}};
    return FromTable(media, req, "medium");
}

_MEDIA_DIRECTION_E Direction(const json &req)
{
    static const std::map<std::string, _MEDIA_DIRECTION_E> dirs = {
        {"send", MEDIA_DIR_SEND}, {"recv", MEDIA_DIR_RECV}, {"both", MEDIA_DIR_BOTH}};
    if (req.find("dir") == req.end()) {
        return MEDIA_DIR_BOTH;
    }
    return FromTable(dirs, req, "dir");
}

// A text into a fixed field, its terminator within the field.
void CopyText(char *field, size_t size, const std::string &text, const char *name)
{
    if (text.size() >= size) {
        throw BadRequest(std::string(name) + " too long");
    }
    memset(field, 0, size);
    memcpy(field, text.data(), text.size());
}

uint16_t Port(const json &req, const char *name)
{
    const uint32_t v = Get<uint32_t>(req, name);
    if (v > 0xFFFF) {
        throw BadRequest(std::string(name) + " out of range");
    }
    return static_cast<uint16_t>(v);
}

void SetIp(_MEDIA_NET_ADDR_S *addr, const std::string &ip)
{
    addr->enAddrType = ip.find(':') == std::string::npos ? 2 : 23;
    CopyText(addr->unAddrIP.addrIpV6, sizeof(addr->unAddrIP.addrIpV6), ip, "ip");
    if (addr->enAddrType == 2 && ip.size() >= sizeof(addr->unAddrIP.addrIpV4)) {
        throw BadRequest("ip too long");
    }
}

_MEDIA_NET_ADDR_S Remote(const json &req)
{
    const json &r = Member(req, "remote");
    _MEDIA_NET_ADDR_S addr;
    memset(&addr, 0, sizeof(addr));
    SetIp(&addr, Get<std::string>(r, "ip"));
    addr.usRtpPort = Port(r, "rtp");
    addr.usRtcpPort = Port(r, "rtcp");
    return addr;
}

std::pair<uint16_t, uint16_t> Range(const json &req, const char *name)
{
    const json &r = Member(req, name);
    if (!r.is_array() || r.size() != 2) {
        throw BadRequest(std::string(name) + " is not [start, end]");
    }
    const json pair = {{"start", r[0]}, {"end", r[1]}};
    return {Port(pair, "start"), Port(pair, "end")};
}

// ---- Records by field name ----------------------------------------------------------------

json Field(uint32_t v)
{
    return v;
}
json Field(uint64_t v)
{
    return v;
}
json Field(uint8_t v)
{
    return v;
}
json Field(float v)
{
    return v;
}
json Field(void *v)
{
    return reinterpret_cast<uintptr_t>(v);
}
json Field(const _SessVideoStatisticEntry &s);
template <size_t N>
json Field(const char (&v)[N])
{
    return std::string(v, strnlen(v, N));
}
template <class T, size_t N>
json Field(const T (&v)[N])
{
    json list = json::array();
    for (const T &e : v) {
        list.push_back(Field(e));
    }
    return list;
}

// Each table names every field of its record once, in order. The sum of the field sizes is
// checked against the record's size where the record has no padding, so that a field added to
// a record and not to its table stops the build.
// clang-format off
#define SESS_AUDIO_STATISTIC_FIELDS(F)                                                            \
    F(uiReserved0) F(auiLink4to7) F(uiZero) F(fMos) F(auiReserved1) F(uiPacketsLost)              \
    F(auiReserved2) F(auiLink0to3) F(auiReserved3) F(uiPacketsLost2) F(uiBytesSent)               \
    F(uiBytesRecv) F(uiStat136) F(uiLink8) F(uiRecvRate) F(uiZero2) F(acSendCodecName)            \
    F(acRecvCodecName) F(aucReserved4) F(bSrtp) F(acRemoteIp)
#define SESS_VIDEO_STATISTIC_ENTRY_FIELDS(F)                                                      \
    F(acEncCodecName) F(acDecCodecName) F(acSendFrameSize) F(acRecvFrameSize) F(aucReserved)      \
    F(uiSendFrameRate) F(uiRecvFrameRate) F(uiSendBitRate) F(uiRecvBitRate) F(acSendProfile)      \
    F(acRecvProfile) F(uiSendLossRate) F(uiSendDelay) F(uiSendJitter) F(uiRecvLossRate)           \
    F(uiRecvDelay) F(uiRecvJitter) F(bEncrypted) F(uiSsrc) F(uiSendHeight) F(uiSendWidth)         \
    F(uiRecvHeight) F(uiRecvWidth) F(aullChr)
#define SESS_VIDEO_STATISTIC_FIELDS(F)                                                            \
    F(stMain) F(stData) F(astSvc) F(acRemoteIp) F(acDataRemoteIp)
// clang-format on

#define SIZE_OF_FIELD(f) +sizeof(s.f)
#define TO_JSON_FIELD(f) j[#f] = Field(s.f);
#define RECORD_TO_JSON(Type, FIELDS)                           \
    json Field(const Type &s)                                  \
    {                                                          \
        static_assert(0 FIELDS(SIZE_OF_FIELD) == sizeof(Type), \
                      #Type " has a field its table lacks");   \
        json j = json::object();                               \
        FIELDS(TO_JSON_FIELD)                                  \
        return j;                                              \
    }

RECORD_TO_JSON(_SessAudioStatistic, SESS_AUDIO_STATISTIC_FIELDS)
RECORD_TO_JSON(_SessVideoStatisticEntry, SESS_VIDEO_STATISTIC_ENTRY_FIELDS)
RECORD_TO_JSON(_SessVideoStatistic, SESS_VIDEO_STATISTIC_FIELDS)

// ---- The video stand-in's controls, found in the process ----------------------------------

// The stand-in's window record as zev_video_sim.h lays it out.
struct SimWindow {
    uint32_t uiWidth;
    uint32_t uiHeight;
    uint32_t uiFrames;
    uint32_t uiLastFrameNumber;
    uint32_t uiCrcFailures;
    uint32_t uiPicWidth;
    uint32_t uiPicHeight;
    uint32_t uiPicLength;
    uint32_t uiPicCrc;
    void *hSource;
    void *hRender;
    uint32_t bStarted;
    uint32_t bStartImageShown;
    uint32_t uiStartImageLength;
    uint32_t uiStartImageCrc;
    uint32_t uiDisplayMode;
    uint32_t uiRotation;
    uint32_t bMirror;
    uint32_t uiOrientation;
    uint32_t uiFrameRate;
};
// The reply's names: the four the checks read most, then the record's own.
// clang-format off
#define SIM_WINDOW_FIELDS(F)                                                                      \
    F("width", uiWidth) F("height", uiHeight) F("frames", uiFrames)                               \
    F("uiLastFrameNumber", uiLastFrameNumber) F("crc_failures", uiCrcFailures)                    \
    F("uiPicWidth", uiPicWidth) F("uiPicHeight", uiPicHeight) F("uiPicLength", uiPicLength)       \
    F("uiPicCrc", uiPicCrc) F("hSource", hSource) F("hRender", hRender) F("bStarted", bStarted)   \
    F("bStartImageShown", bStartImageShown) F("uiStartImageLength", uiStartImageLength)           \
    F("uiStartImageCrc", uiStartImageCrc) F("uiDisplayMode", uiDisplayMode)                       \
    F("uiRotation", uiRotation) F("bMirror", bMirror) F("uiOrientation", uiOrientation)           \
    F("uiFrameRate", uiFrameRate)
// clang-format on

using PfnCreateWindow = void *(*)(uint32_t, uint32_t);
using PfnDestroyWindow = int32_t (*)(void *);
using PfnGetWindow = int32_t (*)(void *, SimWindow *, uint8_t *, uint32_t);
using PfnSetBandwidthCap = int32_t (*)(uint32_t);

// The stand-in is loaded with libZEV_Media (and by the services at MEDIA_Init); its controls are
// taken from the process's global scope, else from the library by its file name if it is loaded.
template <class Pfn>
Pfn StandIn(const char *name)
{
    void *sym = dlsym(RTLD_DEFAULT, name);
    if (sym == nullptr) {
        void *lib = dlopen("libZEV-Video.so", RTLD_NOW | RTLD_NOLOAD);
        if (lib != nullptr) {
            sym = dlsym(lib, name);
            dlclose(lib);
        }
    }
    if (sym == nullptr) {
        throw BadRequest(std::string(name) + " is not loaded");
    }
    return reinterpret_cast<Pfn>(sym);
}

// ---- Notifications ----------------------------------------------------------------------

// The raw event whose hand-back runs on this thread, -1 when none: the notifications raised
// inside MEDIA_DoAudioCallBack / MEDIA_DoVideoCallBack come back here on the same thread.
thread_local int64_t t_fromEvent = -1;

void OnNotify(void *, _CallBackParams *params)
{
    json line = {{"ntf", params->uiType},
                 {"session", params->uiSessionId},
                 {"payload", Hex(params->aucPayload, sizeof(params->aucPayload))}};
    if (t_fromEvent >= 0) {
        line["from"] = t_fromEvent;
    }
    const bool audio = params->uiType == MEDIA_NTF_AUDIO_EVENT;
    if (!audio && params->uiType != MEDIA_NTF_VIDEO_EVENT) {
        WriteLine(line);
        return;
    }
    tagMEDIA_NTF_RAW_EVENT raw;
    memcpy(&raw, params, sizeof(raw));
    const std::string data =
        raw.pEventData != nullptr ? Hex(raw.pEventData, raw.uiDataLen) : std::string();
    line["raw"] = {{"medium", audio ? 1 : 2}, {"event", raw.uiEventId}, {"data", data}};
    WriteLine(line);
    const int64_t outer = t_fromEvent;
    t_fromEvent = raw.uiEventId;
    if (audio) {
        (void)MEDIA_DoAudioCallBack(raw.pHandle, raw.uiEventId, raw.pEventData);
    } else {
        (void)MEDIA_DoVideoCallBack(raw.pHandle, raw.uiEventId, raw.pEventData);
    }
    t_fromEvent = outer;
}

// ---- The host ---------------------------------------------------------------------------

// The names of the process's threads, by kernel id, so in the order the threads were made (a
// thread that ends meanwhile is left out); empty when /proc cannot be read.
std::vector<std::string> ThreadNames()
{
    std::vector<std::pair<long, std::string>> threads;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return {};
    }
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (comm && std::getline(comm, name)) {
            threads.emplace_back(strtol(e->d_name, nullptr, 10), name);
        }
    }
    closedir(dir);
    std::sort(threads.begin(), threads.end());
    std::vector<std::string> names;
    for (const auto &t : threads) {
        names.push_back(t.second);
    }
    return names;
}

class Host {
public:
    using Handler = std::function<int(const json &, json &)>;

    Host()
    {
        ops_ = {
            {"MEDIA_SetLog", [this](const json &r, json &out) { return SetLog(r, out); }},
            {"MEDIA_SetSupportLog", [](const json &r, json &) { return SetSupportLog(r); }},
            {"MEDIA_SetNotifyCallback",
             [](const json &, json &) { return MEDIA_SetNotifyCallback(&OnNotify, nullptr); }},
            {"MEDIA_Init", [this](const json &r, json &out) { return Init(r, out); }},
            {"MEDIA_Config", [](const json &r, json &out) { return Config(r, out); }},
            {"MEDIA_CreateSession",
             [](const json &, json &out) {
                 uint32_t id = 0;
                 const int ret = MEDIA_CreateSession(&id);
                 out["session"] = id;
                 return ret;
             }},
            {"MEDIA_GetLocalAddr", [](const json &r, json &out) { return GetLocalAddr(r, out); }},
            {"MEDIA_SetCryptoInfo", [](const json &r, json &) { return SetCryptoInfo(r); }},
            {"MEDIA_OpenChannel", [](const json &r, json &) { return OpenChannel(r); }},
            {"MEDIA_StartChannel", ChannelOp(&MEDIA_StartChannel)},
            {"MEDIA_StopChannel", ChannelOp(&MEDIA_StopChannel)},
            {"MEDIA_CloseChannel", ChannelOp(&MEDIA_CloseChannel)},
            {"MEDIA_OpenStream", [](const json &r, json &) { return OpenStream(r); }},
            {"MEDIA_SetVideoCaps", [this](const json &r, json &) { return SetVideoCaps(r); }},
            {"MEDIA_UpdateStream", [this](const json &r, json &) { return UpdateStream(r); }},
            {"MEDIA_CloseStream",
             [](const json &r, json &) {
                 return MEDIA_CloseStream(Get<uint32_t>(r, "session"), Medium(r));
             }},
            {"MEDIA_GetSessVideoStatistic", StatisticOp(&MEDIA_GetSessVideoStatistic)},
            {"MEDIA_GetSessSvcVideoStatistic", StatisticOp(&MEDIA_GetSessSvcVideoStatistic)},
            {"MEDIA_GetSessAudioStatistic", StatisticOp(&MEDIA_GetSessAudioStatistic)},
            {"MEDIA_DeleteSession",
             [](const json &r, json &) {
                 return MEDIA_DeleteSession(Get<uint32_t>(r, "session"));
             }},
            {"MEDIA_Uninit", [this](const json &, json &) { return Uninit(); }},
            {"threads", [](const json &, json &out) { return Threads(out); }},
            {"ZevVideoSim_CreateWindow",
             [this](const json &r, json &out) { return CreateWindow(r, out); }},
            {"ZevVideoSim_GetWindow",
             [this](const json &r, json &out) { return GetWindow(r, out); }},
            {"ZevVideoSim_SetBandwidthCap",
             [](const json &r, json &) {
                 return StandIn<PfnSetBandwidthCap>("ZevVideoSim_SetBandwidthCap")(
                     Get<uint32_t>(r, "kbps"));
             }},
            {"quit",
             [this](const json &r, json &) {
                 quit_ = true;
                 // "stop": 0 ends the host as one that returns from main without
                 // MEDIA_Uninit: the layer stays started and the bus monitor running.
                 if (GetOr<uint32_t>(r, "stop", 1) == 0) {
                     inited_ = false;
                     leaveRunning_ = true;
                 }
                 return 0;
             }},
        };
    }

    // The start, stop and close of a session's channel.
    static Handler ChannelOp(int (*call)(uint32_t, _MEDIA_CHANNEL_TYPE_E, _MEDIA_DIRECTION_E))
    {
        return [call](const json &r, json &) {
            return call(Get<uint32_t>(r, "session"), Medium(r), Direction(r));
        };
    }

    // A session's statistics record, its fields by name.
    template <class Record>
    static Handler StatisticOp(int (*call)(uint32_t, Record *))
    {
        return [call](const json &r, json &out) {
            Record stat;
            memset(&stat, 0, sizeof(stat));
            const int ret = call(Get<uint32_t>(r, "session"), &stat);
            out["stat"] = Field(stat);
            return ret;
        };
    }

    // Whether the host ends with the layer started and the monitor running ("stop": 0).
    bool LeavesRunning() const { return leaveRunning_; }

    // Answers one request line; false once the host should end.
    bool Serve(const std::string &text)
    {
        json reply = {{"id", nullptr}, {"op", nullptr}};
        try {
            const json req = json::parse(text);
            if (!req.is_object()) {
                throw BadRequest("a request is an object");
            }
            reply["id"] = Member(req, "id");
            reply["op"] = Member(req, "op");
            const std::string op = Get<std::string>(req, "op");
            auto it = ops_.find(op);
            if (it == ops_.end()) {
                throw BadRequest("unknown op " + op);
            }
            reply["ret"] = it->second(req, reply);
        } catch (const std::exception &e) {
            reply["ret"] = -1;
            reply["error"] = e.what();
        }
        WriteLine(reply);
        return !quit_;
    }

    // What the host started and the layer has not stopped is stopped at the end: the layer,
    // then the host's windows.
    void Finish()
    {
        if (inited_) {
            std::cerr << "media_host: MEDIA_Uninit at the end\n";
            (void)Uninit();
        }
        if (!windows_.empty()) {
            PfnDestroyWindow destroy = StandIn<PfnDestroyWindow>("ZevVideoSim_DestroyWindow");
            for (void *w : windows_) {
                (void)destroy(w);
            }
            windows_.clear();
        }
    }

private:
    int SetLog(const json &r, json &)
    {
        tagMEDIA_LOG_SET set;
        memset(&set, 0, sizeof(set));
        set.uiSwitch = 1;
        set.cMode = 0;  // a file in the folder
        CopyText(set.acLogPath, sizeof(set.acLogPath), Get<std::string>(r, "path"), "path");
        set.cLogLevel = static_cast<uint8_t>(GetOr<uint32_t>(r, "level", 4));
        return MEDIA_SetLog(&set);
    }

    // The engines' log folder and the levels and sizes of the audio and video engine logs; the
    // audio trace off.
    static int SetSupportLog(const json &r)
    {
        tagMEDIA_SUPPORT_LOG_SET set;
        memset(&set, 0, sizeof(set));
        CopyText(set.acLogPath, sizeof(set.acLogPath), Get<std::string>(r, "path"), "path");
        set.iAudioLogLevel = Get<int32_t>(r, "audio_level");
        set.iAudioMaxSize = Get<int32_t>(r, "audio_size");
        set.iVideoLogLevel = Get<int32_t>(r, "video_level");
        set.iVideoMaxSize = Get<int32_t>(r, "video_size");
        return MEDIA_SetSupportLog(&set);
    }

    int Init(const json &r, json &)
    {
        _MediaInit init;
        memset(&init, 0, sizeof(init));
        init.uiAudioEnable = Get<uint32_t>(r, "audio");
        init.uiVideoEnable = Get<uint32_t>(r, "video");
        const int ret = MEDIA_Init(&init);
        inited_ = true;  // started even when the start failed
        return ret;
    }

    int Uninit()
    {
        inited_ = false;
        return MEDIA_Uninit();
    }

    // A medium's port range (its part's group 0x1) when the request gives it.
    template <class Part>
    static void TakeRange(const json &r, const char *name, uint32_t partBit, Part *part,
                          uint32_t *mask)
    {
        if (r.contains(name)) {
            const auto ports = Range(r, name);
            *mask |= partBit;
            part->uiParamMask = 0x1;
            part->usStartPort = ports.first;
            part->usEndPort = ports.second;
        }
    }

    static int Config(const json &r, json &)
    {
        _MediaConfig config;
        memset(&config, 0, sizeof(config));
        TakeRange(r, "audio_ports", 0x1, &config.stAudioConfig, &config.uiParamMask);
        TakeRange(r, "video_ports", 0x2, &config.stVideoConfig, &config.uiParamMask);
        return MEDIA_Config(&config);
    }

    static int GetLocalAddr(const json &r, json &out)
    {
        _MEDIA_NET_ADDR_S addr;
        memset(&addr, 0, sizeof(addr));
        SetIp(&addr, Get<std::string>(r, "ip"));
        const int ret = MEDIA_GetLocalAddr(Get<uint32_t>(r, "session"), Medium(r), &addr);
        out["ip"] = Field(addr.unAddrIP.addrIpV6);
        out["rtp"] = addr.usRtpPort;
        out["rtcp"] = addr.usRtcpPort;
        return ret;
    }

    static int SetCryptoInfo(const json &r)
    {
        _MEDIA_CRYPTO_PARAMS crypto;
        memset(&crypto, 0, sizeof(crypto));
        crypto.enCryptoType = 2;  // SRTP
        crypto.uiCryptoSuite = Get<uint32_t>(r, "suite");
        const std::vector<uint8_t> key = Unhex(Get<std::string>(r, "key"));
        if (key.size() > sizeof(crypto.aucKey)) {
            throw BadRequest("key longer than the record's field");
        }
        memcpy(crypto.aucKey, key.data(), key.size());
        crypto.uiKeyLen = static_cast<uint32_t>(key.size());
        return MEDIA_SetCryptoInfo(Get<uint32_t>(r, "session"), Medium(r), Direction(r), 0,
                                   &crypto);
    }

    static int OpenChannel(const json &r)
    {
        static const std::map<std::string, uint32_t> codecs = {
            {"PCMU", AUDIO_PROTOCOL_PCMU}, {"PCMA", AUDIO_PROTOCOL_PCMA},
            {"G722", AUDIO_PROTOCOL_G722}, {"G729", AUDIO_PROTOCOL_G729A},
            {"AMR", AUDIO_PROTOCOL_AMR},   {"AMR-WB", AUDIO_PROTOCOL_AMR_WB},
            {"OPUS", AUDIO_PROTOCOL_OPUS},
        };
        tagMEDIA_CHAN_PARAMS chan;
        memset(&chan, 0, sizeof(chan));
        chan.enMediaType = MEDIA_CHANNEL_AUDIO;
        chan.enMediaDir = Direction(r);
        chan.bSrtp = Get<uint32_t>(r, "srtp");
        chan.bandwidth = Get<uint32_t>(r, "bandwidth");
        tagMEDIA_AUDIO_CHAN_PARAMS &a = chan.stAudio;
        a.enProtocolType = FromTable(codecs, r, "codec");
        // G.729's VAD is its codec type: Annex B (type 8) or without it (type 9).
        if (a.enProtocolType == AUDIO_PROTOCOL_G729A && GetOr<uint32_t>(r, "vad", 0) != 0) {
            a.enProtocolType = AUDIO_PROTOCOL_G729;
        }
        a.ulPayloadType = Get<uint32_t>(r, "pt");
        a.ulPacketTime = Get<uint32_t>(r, "ptime");
        a.ulSampleRate = Get<uint32_t>(r, "rate");
        a.stRemoteAddr = Remote(r);
        // The channel record carries the bit rate in kbit/s ("bandwidth") and no AMR mode or
        // payload format: those members are taken as said and not passed on.
        for (const char *unused : {"mode", "octet_align", "bitrate"}) {
            if (r.contains(unused)) {
                std::cerr << "media_host: MEDIA_OpenChannel: " << unused
                          << " has no field in the channel record\n";
            }
        }
        return MEDIA_OpenChannel(Get<uint32_t>(r, "session"), &chan);
    }

    static int OpenStream(const json &r)
    {
        static const std::map<std::string, uint32_t> codecs = {{"H264", 0}};
        constexpr uint8_t kBaseline = 66;
        tagMEDIA_STREAM_PARAMS stream;
        memset(&stream, 0, sizeof(stream));
        stream.enMediaType = MEDIA_CHANNEL_VIDEO;
        stream.bSrtp = Get<uint32_t>(r, "srtp");
        stream.bandwidth = Get<uint32_t>(r, "bandwidth");
        tagMEDIA_VIDEO_STREAM_PARAMS &v = stream.stVideo;
        v.enProtocolType = FromTable(codecs, r, "codec");
        v.ulPayloadType = Get<uint32_t>(r, "pt");
        v.ucProfile = kBaseline;
        v.uiWidth = Get<uint32_t>(r, "width");
        v.uiHeight = Get<uint32_t>(r, "height");
        v.uiFrameRate = Get<uint32_t>(r, "fps");
        v.uiMaxBitRate = Get<uint32_t>(r, "max_bitrate");
        v.ucPacketMode = 1;  // non-interleaved
        v.stRemoteAddr = Remote(r);
        v.astDecPt[0].uiCodecType = v.enProtocolType;
        v.astDecPt[0].usPayloadType = static_cast<uint16_t>(v.ulPayloadType);
        v.astDecPt[0].usProfile = kBaseline;
        v.usDecPtNum = 1;
        v.uiSvcSwitch = Get<uint32_t>(r, "svc");
        v.bTmmbrEnabled = Get<uint32_t>(r, "tmmbr");
        const json &ssrc = Member(r, "ssrc");
        if (!ssrc.is_array() || ssrc.size() != 2) {
            throw BadRequest("ssrc is not [first, last]");
        }
        const json ends = {{"first", ssrc[0]}, {"last", ssrc[1]}};
        v.uiSsrcSendStart = Get<uint32_t>(ends, "first");
        v.uiSsrcSendEnd = Get<uint32_t>(ends, "last");
        return MEDIA_OpenStream(Get<uint32_t>(r, "session"), &stream);
    }

    // The session's camera: the device part (0x1) with its camera group (0x1) and, with a
    // "preview" window of this host, its local render group (0x10) showing the camera there.
    int SetVideoCaps(const json &r) const
    {
        _VideoCaps caps;
        memset(&caps, 0, sizeof(caps));
        caps.uiSessionId = Get<uint32_t>(r, "session");
        caps.uiParamMask = 0x1;
        caps.stVideoDevice.uiParamMask = 0x1;
        caps.stVideoDevice.iCaptureIdx = Get<int32_t>(r, "camera");
        if (r.contains("preview")) {
            caps.stVideoDevice.uiParamMask |= 0x10;
            caps.stVideoDevice.stLocalRender.pRender = Window(json{{"window", r.at("preview")}});
            caps.stVideoDevice.stLocalRender.uiParamMask = 0x1;
        }
        return MEDIA_SetVideoCaps(&caps);
    }

    int UpdateStream(const json &r)
    {
        const uint32_t session = Get<uint32_t>(r, "session");
        tagMEDIA_S_SVC_STREAM svc;
        memset(&svc, 0, sizeof(svc));
        svc.enMediaType = MEDIA_CHANNEL_VIDEO;
        if (r.contains("up")) {
            const json &rows = Member(r, "up");
            tagMEDIA_S_UP_STREAM_INFO up;
            memset(&up, 0, sizeof(up));
            if (!rows.is_array() || rows.size() > MEDIA_UP_STREAM_NUM) {
                throw BadRequest("up is not a list of at most 16 rows");
            }
            snprintf(up.acSeqNo, sizeof(up.acSeqNo), "%u", ++upSequence_);
            up.ulNum = static_cast<uint32_t>(rows.size());
            for (size_t k = 0; k < rows.size(); ++k) {
                up.astRow[k].ulSsrc = Get<uint32_t>(rows[k], "ssrc");
                up.astRow[k].usWidth = Port(rows[k], "width");
                up.astRow[k].usHeight = Port(rows[k], "height");
                up.astRow[k].usBandWidth = Port(rows[k], "kbps");
            }
            svc.enDir = MEDIA_STREAM_DIR_UP;
            svc.pStreamInfo = &up;
            return MEDIA_UpdateStream(session, &svc);
        }
        const json &rows = Member(r, "down");
        tagMEDIA_S_DOWN_STREAM_INFO down;
        memset(&down, 0, sizeof(down));
        if (!rows.is_array() || rows.size() > STRATEGY_MAX_WND_NUM) {
            throw BadRequest("down is not a list of at most 24 windows");
        }
        down.ulNum = static_cast<uint32_t>(rows.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            down.astWnd[k].ulRender = reinterpret_cast<uintptr_t>(Window(rows[k]));
            down.astWnd[k].ulSsrc = Get<uint32_t>(rows[k], "ssrc");
            down.astWnd[k].ulWidth = Get<uint32_t>(rows[k], "width");
            down.astWnd[k].ulHeight = Get<uint32_t>(rows[k], "height");
        }
        svc.enDir = MEDIA_STREAM_DIR_DOWN;
        svc.pStreamInfo = &down;
        return MEDIA_UpdateStream(session, &svc);
    }

    static int Threads(json &out)
    {
        const std::vector<std::string> list = ThreadNames();
        if (list.empty()) {
            throw std::runtime_error("cannot read /proc/self/task");
        }
        out["count"] = list.size();
        out["names"] = list;
        return 0;
    }

    int CreateWindow(const json &r, json &out)
    {
        void *window = StandIn<PfnCreateWindow>("ZevVideoSim_CreateWindow")(
            Get<uint32_t>(r, "width"), Get<uint32_t>(r, "height"));
        if (window == nullptr) {
            out["window"] = 0;
            return 1;
        }
        windows_.insert(window);
        out["window"] = reinterpret_cast<uintptr_t>(window);
        return 0;
    }

    // A window this host made: any other handle would reach the stand-in as a wild pointer.
    void *Window(const json &r) const
    {
        void *window = reinterpret_cast<void *>(static_cast<uintptr_t>(Get<uint64_t>(r, "window")));
        if (windows_.count(window) == 0) {
            throw BadRequest("no window of this host has that handle");
        }
        return window;
    }

    int GetWindow(const json &r, json &out)
    {
        SimWindow s;
        memset(&s, 0, sizeof(s));
        const int ret = StandIn<PfnGetWindow>("ZevVideoSim_GetWindow")(Window(r), &s, nullptr, 0);
#define WINDOW_TO_JSON(name, f) out[name] = Field(s.f);
        SIM_WINDOW_FIELDS(WINDOW_TO_JSON)
#undef WINDOW_TO_JSON
        return ret;
    }

    std::map<std::string, Handler> ops_;
    std::set<void *> windows_;
    bool inited_ = false;
    bool quit_ = false;
    bool leaveRunning_ = false;
    uint32_t upSequence_ = 0;
};

// ---- The bus monitor --------------------------------------------------------------------

// OSAK_MSGP_Main on a thread of its own, from before MEDIA_Init until after MEDIA_Uninit.
class Monitor {
public:
    bool Start()
    {
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "host_monitor");
            result_ = OSAK_MSGP_Main();
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (OSAK_MSGP_IsRuning() != 1) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // polled, bounded
        }
        // The monitor starts the timer thread, which names itself once running: the host's
        // thread list is settled only when the name shows (polled: the name has no other
        // signal; bounded by the same time).
        const auto named = [] {
            const std::vector<std::string> names = ThreadNames();
            return std::find(names.begin(), names.end(), "NUV_TIMER_TASK") != names.end();
        };
        while (!named() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The monitor goes on running until the process ends.
    void Leave() { thread_.detach(); }
    // 0 when the monitor ran and ended cleanly.
    uint32_t Stop()
    {
        const uint32_t asked = OSAK_MSGP_Uninit();
        if (thread_.joinable()) {
            thread_.join();
        }
        return asked != 0 ? asked : result_.load();
    }

private:
    std::thread thread_;
    std::atomic<uint32_t> result_{0};
};

}  // namespace

int main()
{
    Monitor monitor;
    if (!monitor.Start()) {
        std::cerr << "media_host: the bus monitor did not start within 10 s\n";
        (void)monitor.Stop();
        return 1;
    }
    int rc = 0;
    bool leaveRunning = false;
    {
        Host host;
        std::string line;
        bool quit = false;
        while (!quit && std::getline(std::cin, line)) {
            if (!line.empty()) {
                quit = !host.Serve(line);
            }
        }
        if (!quit) {
            std::cerr << "media_host: end of input without quit\n";
        }
        try {
            host.Finish();
        } catch (const std::exception &e) {
            std::cerr << "media_host: " << e.what() << "\n";
            rc = 1;
        }
        leaveRunning = host.LeavesRunning();
    }
    if (leaveRunning) {
        monitor.Leave();
        return rc;
    }
    const uint32_t stopped = monitor.Stop();
    if (stopped != 0) {
        std::cerr << "media_host: the bus monitor ended with " << stopped << "\n";
        rc = 1;
    }
    return rc;
}
