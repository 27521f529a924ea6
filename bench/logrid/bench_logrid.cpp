// Records per second into a rotating log file: Logrid against spdlog's rotating file sink
// (synchronous, thread-safe), writing the same lines, with one thread and with eight.
//
// Logrid flushes every line to the file. spdlog is measured twice: as it comes (buffered,
// flushed when its buffer fills) and flushing every line like Logrid. The *AfterPause
// benchmarks time one line after a millisecond without any (not timed), as a media thread logs
// now and then.
#include <benchmark/benchmark.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "nuv_logrid.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxBytes = 5 * 1024 * 1024;  // both rotate at 5 MB
constexpr int kBackups = 3;

fs::path BenchDirPath()
{
    return fs::temp_directory_path() / ("bench_logrid_" + std::to_string(getpid()));
}

const fs::path &BenchDir()
{
    static const fs::path dir = [] {
        fs::path d = BenchDirPath();
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Removes the folder at exit. It names the folder itself: BenchDir's path, made at its first
// use, after this record, is destroyed before it.
struct Cleanup {
    ~Cleanup()
    {
        std::error_code ec;
        fs::remove_all(BenchDirPath(), ec);
    }
} g_cleanup;

Logrid *OurLog()
{
    static Logrid *log = [] {
        Logrid *l = Logrid_Open((BenchDir() / "logrid.log").c_str());
        l->SetMaxSizeKB(static_cast<int>(kMaxBytes / 1024));
        l->SetFileCount(kBackups);
        return l;
    }();
    return log;
}

std::shared_ptr<spdlog::logger> PeerLog(bool flushEveryLine)
{
    static std::shared_ptr<spdlog::logger> loggers[2];
    static std::once_flag once[2];
    int i = flushEveryLine ? 1 : 0;
    std::call_once(once[i], [&] {
        std::string name = flushEveryLine ? "spdlog_flush" : "spdlog";
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            (BenchDir() / (name + ".log")).string(), kMaxBytes, kBackups);
        auto logger = std::make_shared<spdlog::logger>(name, sink);
        // The same line as Logrid writes: time, process and thread, level, module, source.
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "[%Y-%m-%d %H:%M:%S.%e][P:%P/T:%t][Inf][Bench][bench_logrid.cpp:42 Writer]%v",
            spdlog::pattern_time_type::local, "\r\n"));
        logger->set_level(spdlog::level::info);
        if (flushEveryLine) {
            logger->flush_on(spdlog::level::trace);
        }
        loggers[i] = logger;
    });
    return loggers[i];
}

void BM_Logrid(benchmark::State &state)
{
    Logrid *log = OurLog();
    int i = 0;
    for (auto _ : state) {
        log->TraceOut("Bench", "Writer", "bench_logrid.cpp", 42, E_LOG_INFO,
                      "record %d of the benchmark, value %.2f, %s", i, i * 0.5, "some text");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void Peer(benchmark::State &state, bool flushEveryLine)
{
    auto log = PeerLog(flushEveryLine);
    int i = 0;
    for (auto _ : state) {
        log->info("record {} of the benchmark, value {:.2f}, {}", i, i * 0.5, "some text");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LogridAfterPause(benchmark::State &state)
{
    Logrid *log = OurLog();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        usleep(1000);
        state.ResumeTiming();
        log->TraceOut("Bench", "Writer", "bench_logrid.cpp", 42, E_LOG_INFO,
                      "record %d of the benchmark, value %.2f, %s", i, i * 0.5, "some text");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SpdlogFlushEveryLineAfterPause(benchmark::State &state)
{
    auto log = PeerLog(true);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        usleep(1000);
        state.ResumeTiming();
        log->info("record {} of the benchmark, value {:.2f}, {}", i, i * 0.5, "some text");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Spdlog(benchmark::State &state)
{
    Peer(state, false);
}

void BM_SpdlogFlushEveryLine(benchmark::State &state)
{
    Peer(state, true);
}

}  // namespace

BENCHMARK(BM_Logrid)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Spdlog)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogFlushEveryLine)->Threads(1)->Threads(8)->UseRealTime();
// A few seconds each: most of an iteration is the untimed pause.
BENCHMARK(BM_LogridAfterPause)->Iterations(3000)->UseRealTime();
BENCHMARK(BM_SpdlogFlushEveryLineAfterPause)->Iterations(3000)->UseRealTime();

BENCHMARK_MAIN();
