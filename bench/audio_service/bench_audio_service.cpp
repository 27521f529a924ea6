// CPU cost of one full-duplex G.722 + SRTP call leg, in real time.
//
// BM_ServiceLeg: a channel of the audio service over the engine stand-in on 127.0.0.1, both
// directions protected (AES-CM-128, HMAC-SHA1-80), against a far end on 127.0.0.2 that runs in
// a child process (so its work is not counted). Every thread of this process is read from
// /proc/self/task/*/ over each period of the call.
// BM_BareLeg: one thread doing the same work by hand every 20 ms: spandsp's G.722 encode and
// decode, libsrtp2 protect and unprotect, one datagram from one loopback UDP socket to another.
//
// The reported time of an iteration is CPU seconds per second of call; legs_per_core is its
// inverse, stand_in_share the part spent on the engine's thread (which also runs the service's
// send callback), and ms_<thread> each thread's CPU milliseconds per second of call: the
// service's receive and statistics threads, the engine's 10 ms tick and the OS adapter's timer
// thread (both shared by every channel of a process).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <srtp2/srtp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio_peer.h"
#include "mma_api.h"
#include "nuv_srtp_life.h"
#include "zev_audio.h"
#include "zev_audio_sim.h"

// spandsp's headers redefine some math functions: standard headers first.
#include <spandsp/telephony.h>
#include <spandsp/g722.h>

namespace {

constexpr int kSamplesPerPacket = 320;  // 20 ms at 16 kHz
constexpr int kPayloadBytes = 160;
constexpr auto kPacketTime = std::chrono::milliseconds(20);
constexpr auto kPeriod = std::chrono::seconds(2);
constexpr unsigned long kBoth = 0x30003;

// ---- Keys and packets ---------------------------------------------------------------------

void KeyOf(uint8_t seed, uint8_t *key)
{
    for (int i = 0; i < 30; ++i) {
        key[i] = static_cast<uint8_t>(seed + i * 7);
    }
}

srtp_t Session(const uint8_t *key, bool inbound)
{
    static bool ready = false;
    if (!ready) {
        nuv_srtp_acquire();  // held for the program's life
        ready = true;
    }
    srtp_policy_t p;
    std::memset(&p, 0, sizeof(p));
    srtp_crypto_policy_set_rtp_default(&p.rtp);
    srtp_crypto_policy_set_rtcp_default(&p.rtcp);
    p.ssrc.type = inbound ? ssrc_any_inbound : ssrc_any_outbound;
    p.window_size = 128;
    p.key = const_cast<uint8_t *>(key);
    srtp_t s = nullptr;
    return srtp_create(&s, &p) == srtp_err_status_ok ? s : nullptr;
}

// A 440 Hz tone, one packet's worth from sample `at`.
void Tone(uint64_t at, int16_t *pcm)
{
    for (int i = 0; i < kSamplesPerPacket; ++i) {
        pcm[i] = static_cast<int16_t>(std::lround(
            8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(at + i) / 16000.0)));
    }
}

// The RTP header of packet `seq` (the payload follows).
void Header(uint8_t *p, uint16_t seq, uint32_t ssrc)
{
    uint32_t ts = static_cast<uint32_t>(seq) * kPayloadBytes;
    const uint8_t h[12] = {0x80,
                           9,
                           static_cast<uint8_t>(seq >> 8),
                           static_cast<uint8_t>(seq),
                           static_cast<uint8_t>(ts >> 24),
                           static_cast<uint8_t>(ts >> 16),
                           static_cast<uint8_t>(ts >> 8),
                           static_cast<uint8_t>(ts),
                           static_cast<uint8_t>(ssrc >> 24),
                           static_cast<uint8_t>(ssrc >> 16),
                           static_cast<uint8_t>(ssrc >> 8),
                           static_cast<uint8_t>(ssrc)};
    std::memcpy(p, h, sizeof(h));
}

sockaddr_in Address(const char *addr, uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, addr, &a.sin_addr);
    return a;
}

// ---- CPU of this process's threads ---------------------------------------------------------

struct TaskCpu {
    std::string comm;
    uint64_t ns;
};

// Every thread's CPU time so far: the scheduler's nanoseconds where the kernel keeps them, else
// the clock ticks of stat.
std::map<std::string, TaskCpu> Tasks()
{
    std::map<std::string, TaskCpu> out;
    DIR *d = opendir("/proc/self/task");
    if (d == nullptr) {
        return out;
    }
    static const uint64_t tick = static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::string dir = std::string("/proc/self/task/") + e->d_name;
        TaskCpu t{{}, 0};
        std::ifstream(dir + "/comm") >> t.comm;
        std::ifstream sched(dir + "/schedstat");
        if (!(sched >> t.ns)) {
            std::ifstream stat(dir + "/stat");
            std::string all((std::istreambuf_iterator<char>(stat)), {});
            size_t close = all.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            // Fields after the name: state is field 3; utime and stime are 14 and 15.
            std::vector<std::string> f;
            size_t at = close + 2;
            while (at < all.size() && f.size() < 13) {
                size_t sp = all.find(' ', at);
                f.push_back(all.substr(at, sp - at));
                at = sp == std::string::npos ? all.size() : sp + 1;
            }
            if (f.size() < 13) {
                continue;
            }
            t.ns = (std::stoull(f[11]) + std::stoull(f[12])) * 1000000000ull / tick;
        }
        out[e->d_name] = t;
    }
    closedir(d);
    return out;
}

struct CpuSplit {
    double total = 0;   // seconds
    double engine = 0;  // of which the engine's thread
    std::map<std::string, double> byName;
};

CpuSplit Delta(const std::map<std::string, TaskCpu> &before,
               const std::map<std::string, TaskCpu> &after)
{
    CpuSplit s;
    for (const auto &[tid, t] : after) {
        auto was = before.find(tid);
        uint64_t ns = was == before.end() ? t.ns : t.ns - was->second.ns;
        s.total += static_cast<double>(ns) / 1e9;
        s.byName[t.comm] += static_cast<double>(ns) / 1e9;
        if (t.comm == "ZevAudioEngine") {
            s.engine += static_cast<double>(ns) / 1e9;
        }
    }
    return s;
}

// ---- The far end --------------------------------------------------------------------------

volatile sig_atomic_t g_stopFarEnd = 0;

// The test peer: protected G.722 every 20 ms to the service, what comes back unprotected, until
// SIGTERM (or two minutes); then writes the counts of RTP packets sent and of RTP packets that
// authenticated to `report`.
[[noreturn]] void FarEnd(uint16_t port, uint16_t servicePort, int report)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGTERM, [](int) { g_stopFarEnd = 1; });
    audiopeer::SrtpSetup in = {{}, 10, 0, 0};   // what the service receives
    audiopeer::SrtpSetup out = {{}, 10, 0, 0};  // what it sends
    KeyOf(91, in.aucKey);
    KeyOf(3, out.aucKey);
    audiopeer::Peer peer("127.0.0.2", port);
    peer.Target("127.0.0.1", servicePort);
    if (!peer.Ok() || !peer.ProtectSend(in, 0x77) || !peer.UnprotectRecv(out)) {
        _exit(2);
    }
    const audiopeer::Pcm second = audiopeer::Tones(1000);
    uint64_t counts[2] = {0, 0};
    for (int i = 0; i < 120 && g_stopFarEnd == 0; ++i) {
        counts[0] += peer.SendG722(second, 9, 0x77).size();
    }
    for (const audiopeer::Arrival &a : peer.Arrivals()) {
        counts[1] += !a.bRtcp && !a.clear.empty() ? 1 : 0;
    }
    (void)!write(report, counts, sizeof(counts));
    _exit(0);
}

// ---- The service leg ----------------------------------------------------------------------

tagMMACODEC G722()
{
    tagMMACODEC c;
    std::memset(&c, 0, sizeof(c));
    std::snprintf(c.acCodecName, sizeof(c.acCodecName), "G722");
    c.uiPayloadType = 9;
    c.uiSampleRate = 16;
    c.uiBandWidth = 64;
    c.uiPacketTime = 20;
    c.ui2833Pt = 255;
    return c;
}

tagMMASRTPPARAMS Srtp(uint8_t seed)
{
    tagMMASRTPPARAMS p;
    std::memset(&p, 0, sizeof(p));
    p.uiCipherType = 1;
    p.uiKeyLen = 30;
    p.uiAuthType = 3;
    p.uiAuthKeyLen = 20;
    p.uiAuthTagLen = 10;
    p.uiSecServices = 3;
    KeyOf(seed, p.aucKey);
    return p;
}

// An even port p with p, p + 1 free on 127.0.0.1 and p + 2, p + 3 on 127.0.0.2.
uint16_t FreePorts()
{
    for (uint16_t p = static_cast<uint16_t>(42000 + getpid() % 3000 * 4); p < 60000; p += 4) {
        int fds[4] = {audiopeer::BindUdp("127.0.0.1", p),
                      audiopeer::BindUdp("127.0.0.1", static_cast<uint16_t>(p + 1)),
                      audiopeer::BindUdp("127.0.0.2", static_cast<uint16_t>(p + 2)),
                      audiopeer::BindUdp("127.0.0.2", static_cast<uint16_t>(p + 3))};
        bool free = true;
        for (int fd : fds) {
            free = free && fd >= 0;
            if (fd >= 0) {
                close(fd);
            }
        }
        if (free) {
            return p;
        }
    }
    return 0;
}

void BM_ServiceLeg(benchmark::State &state)
{
    setenv("ZEV_AUDIO_MIC", "tone:440:-12", 1);
    unsetenv("ZEV_AUDIO_SPEAKER");
    unsetenv("ZEV_AUDIO_TAP_DIR");
    tagMMAINITPARAMS init;
    std::memset(&init, 0, sizeof(init));
    uint16_t port = FreePorts();
    if (port == 0 || MMAInit(&init) != 0) {
        state.SkipWithError("no ports or no service");
        return;
    }
    tagMMAPREOPENPARAMS pre;
    std::memset(&pre, 0, sizeof(pre));
    std::snprintf(pre.acLocalIp, sizeof(pre.acLocalIp), "127.0.0.1");
    pre.usPort = port;
    pre.iRange = 2;
    void *pre_handle = nullptr;
    void *h = nullptr;
    if (MMAPreOpen(&pre_handle, &pre) != 0 || MMAOpenChannel(&h) != 0) {
        state.SkipWithError("no sockets or channel");
        (void)MMAExit();
        return;
    }
    uint16_t far = static_cast<uint16_t>(pre.usPort + 2);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        FarEnd(far, pre.usPort, pipeFds[1]);
    }
    close(pipeFds[1]);

    tagMMAOPENPARAMS p;
    std::memset(&p, 0, sizeof(p));
    p.stEncoder = G722();
    p.stDecoder = G722();
    std::snprintf(p.stTrans.acLocalIp, sizeof(p.stTrans.acLocalIp), "127.0.0.1");
    p.stTrans.usLocalPort = pre.usPort;
    std::snprintf(p.stTrans.acRemoteIp, sizeof(p.stTrans.acRemoteIp), "127.0.0.2");
    p.stTrans.usRemotePort = far;
    p.stTrans.usRemoteRtcpPort = static_cast<uint16_t>(far + 1);
    p.ucRedundancyPT = 255;
    tagMMASRTPPARAMS send = Srtp(3);
    tagMMASRTPPARAMS recv = Srtp(91);
    tagMMASTREAMINFO info = {1, 0x5A5A1234};
    if (MMAOpen(h, &p, kBoth) != 0 || MMAEnableSrtpInfo(h, &send, 1) != 0 ||
        MMAEnableSrtpInfo(h, &recv, 0) != 0 || MMAStart(h, kBoth, &info) != 0) {
        state.SkipWithError("channel set-up failed");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // playout under way

    CpuSplit sum;
    double wall = 0;
    for (auto _ : state) {
        auto before = Tasks();
        auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kPeriod);
        auto after = Tasks();
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        CpuSplit d = Delta(before, after);
        sum.total += d.total;
        sum.engine += d.engine;
        for (const auto &[name, secs] : d.byName) {
            sum.byName[name] += secs;
        }
        wall += secs;
        state.SetIterationTime(d.total / secs);
    }

    int32_t channel = -1;
    for (int32_t c = 0; c < 64 && channel < 0; ++c) {
        ZEV_SIM_CHANNEL_STATE s;
        if (ZevAudioSim_GetChannelState(c, &s) == 0 && s.iExists != 0) {
            channel = c;
        }
    }
    _ZEV_CHANNEL_STATISTICS_STRU stats;
    std::memset(&stats, 0, sizeof(stats));
    (void)ZEV_GetChannelStatistics(channel, &stats);
    (void)MMAStop(h, kBoth);
    (void)MMAClose(h, kBoth);
    (void)MMACloseChannel(h);
    (void)MMAPostClose();
    (void)MMAExit();
    kill(child, SIGTERM);
    uint64_t counts[2] = {0, 0};
    (void)!read(pipeFds[0], counts, sizeof(counts));
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);

    double perSecond = wall > 0 ? sum.total / wall : 0;
    state.counters["legs_per_core"] = perSecond > 0 ? 1.0 / perSecond : 0;
    state.counters["stand_in_share"] = sum.total > 0 ? sum.engine / sum.total : 0;
    // Each thread's CPU milliseconds per second of call, by thread name.
    for (const auto &[name, secs] : sum.byName) {
        state.counters["ms_" + name] = wall > 0 ? secs / wall * 1e3 : 0;
    }
    state.counters["rx_pkts"] = stats.uiPacketsReceived;
    state.counters["far_end_auth"] = static_cast<double>(counts[1]);
    if (stats.uiPacketsReceived == 0 || counts[1] == 0) {
        state.SkipWithError("the call leg carried no media");
    }
}

// ---- The bare loop ------------------------------------------------------------------------

double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_BareLeg(benchmark::State &state)
{
    uint16_t port = FreePorts();
    int a = audiopeer::BindUdp("127.0.0.1", port);
    int b = audiopeer::BindUdp("127.0.0.2", static_cast<uint16_t>(port + 2));
    uint8_t key[30];
    KeyOf(3, key);
    srtp_t tx = Session(key, false);
    srtp_t rx = Session(key, true);
    if (a < 0 || b < 0 || tx == nullptr || rx == nullptr) {
        state.SkipWithError("no sockets or sessions");
        return;
    }
    sockaddr_in to = Address("127.0.0.2", static_cast<uint16_t>(port + 2));
    g722_encode_state_t *enc = g722_encode_init(nullptr, 64000, 0);
    g722_decode_state_t *dec = g722_decode_init(nullptr, 64000, 0);
    int16_t pcm[kSamplesPerPacket];
    int16_t out[kSamplesPerPacket + 2];
    uint8_t pkt[12 + kPayloadBytes + SRTP_MAX_TRAILER_LEN + 4];
    uint8_t in[2048];
    uint16_t seq = 1;
    uint64_t received = 0;
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        double c0 = ThreadSeconds();
        auto t0 = std::chrono::steady_clock::now();
        auto next = t0;
        for (int i = 0; i < kPeriod / kPacketTime; ++i, ++seq) {
            Tone(static_cast<uint64_t>(seq) * kSamplesPerPacket, pcm);
            Header(pkt, seq, 0x77);
            g722_encode(enc, pkt + 12, pcm, kSamplesPerPacket);
            int len = 12 + kPayloadBytes;
            srtp_protect(tx, pkt, &len);
            (void)sendto(a, pkt, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr *>(&to),
                         sizeof(to));
            ssize_t n = recv(b, in, sizeof(in), MSG_DONTWAIT);
            int got = static_cast<int>(n);
            if (n > 0 && srtp_unprotect(rx, in, &got) == srtp_err_status_ok) {
                g722_decode(dec, out, in + 12, got - 12);
                ++received;
            }
            benchmark::DoNotOptimize(out);
            next += kPacketTime;
            std::this_thread::sleep_until(next);
        }
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double used = ThreadSeconds() - c0;
        wall += secs;
        cpu += used;
        state.SetIterationTime(used / secs);
    }
    state.counters["legs_per_core"] = cpu > 0 ? wall / cpu : 0;
    state.counters["rx_pkts"] = static_cast<double>(received);
    g722_encode_free(enc);
    g722_decode_free(dec);
    srtp_dealloc(tx);
    srtp_dealloc(rx);
    close(a);
    close(b);
}

BENCHMARK(BM_BareLeg)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServiceLeg)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
