// Throughput of CRC-32, MD5 and base64 beside zlib and OpenSSL, hash-table insert and lookup
// beside std::unordered_map, and loading an INI file of 400,000 lines beside reading its lines
// with std::getline. Targets: CRC-32 at least half of zlib's throughput, MD5 within 1.5 times
// OpenSSL's time, base64 encoding at least 1 GB/s, the INI load well under a second.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "nuv_commlib.h"
#include "nuv_os_adapter.h"

namespace {

constexpr size_t kBufSize = 1 << 20;

const std::vector<uint8_t> &Data()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kBufSize);
        std::mt19937 rng(1);
        for (auto &b : d) {
            b = static_cast<uint8_t>(rng());
        }
        return d;
    }();
    return data;
}

void BM_Crc32_Ours(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state) {
        uint32_t c = 0;
        OSAK_CRC_32(d.data(), static_cast<uint32_t>(d.size()), &c);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufSize));
}
BENCHMARK(BM_Crc32_Ours);

void BM_Crc32_Zlib(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state) {
        uLong c = crc32(0, d.data(), static_cast<uInt>(d.size()));
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufSize));
}
BENCHMARK(BM_Crc32_Zlib);

void BM_Crc16_Ours(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state) {
        uint16_t c = 0;
        OSAK_CRC_16(d.data(), static_cast<uint32_t>(d.size()), &c);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufSize));
}
BENCHMARK(BM_Crc16_Ours);

void BM_Md5_Ours(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state) {
        MD5_S_CTX ctx;
        uint8_t digest[16];
        OSAK_MD5_Init(&ctx);
        OSAK_MD5_Update(&ctx, d.data(), static_cast<unsigned>(d.size()));
        OSAK_MD5_Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufSize));
}
BENCHMARK(BM_Md5_Ours);

void BM_Md5_OpenSSL(benchmark::State &state)
{
    const auto &d = Data();
    for (auto _ : state) {
        unsigned char digest[16];
        unsigned int n = 0;
        EVP_Digest(d.data(), d.size(), digest, &n, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufSize));
}
BENCHMARK(BM_Md5_OpenSSL);

// Our encoder allocates its output on every call; the peer writes into a ready buffer.
void BM_Base64Encode_Ours(benchmark::State &state)
{
    std::vector<uint8_t> d = Data();
    for (auto _ : state) {
        uint8_t *out = nullptr;
        int32_t n = WQX_BASE64Encode(d.data(), static_cast<int32_t>(d.size()), &out);
        benchmark::DoNotOptimize(n);
        WQX_BASE64Free(&out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufSize));
}
BENCHMARK(BM_Base64Encode_Ours);

void BM_Base64Encode_OpenSSL(benchmark::State &state)
{
    const auto &d = Data();
    std::vector<unsigned char> out(kBufSize * 4 / 3 + 5);
    for (auto _ : state) {
        int n = EVP_EncodeBlock(out.data(), d.data(), static_cast<int>(d.size()));
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBufSize));
}
BENCHMARK(BM_Base64Encode_OpenSSL);

void BM_Base64Decode_Ours(benchmark::State &state)
{
    uint8_t *text = nullptr;
    std::vector<uint8_t> d = Data();
    int32_t len = WQX_BASE64Encode(d.data(), static_cast<int32_t>(d.size()), &text);
    for (auto _ : state) {
        uint8_t *out = nullptr;
        int32_t n = WQX_BASE64Decode(text, len, &out);
        benchmark::DoNotOptimize(n);
        WQX_BASE64Free(&out);
    }
    WQX_BASE64Free(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}
BENCHMARK(BM_Base64Decode_Ours);

void BM_Base64Decode_OpenSSL(benchmark::State &state)
{
    uint8_t *text = nullptr;
    std::vector<uint8_t> d = Data();
    int32_t len = WQX_BASE64Encode(d.data(), static_cast<int32_t>(d.size()), &text);
    std::vector<unsigned char> out(kBufSize + 4);
    for (auto _ : state) {
        int n = EVP_DecodeBlock(out.data(), text, len);
        benchmark::DoNotOptimize(n);
    }
    WQX_BASE64Free(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}
BENCHMARK(BM_Base64Decode_OpenSSL);

// Hash tables of 8-byte keys with the same FNV-1a hash on both sides.
constexpr int kKeys = 100000;

uint32_t Fnv(const void *key)
{
    uint32_t h = 2166136261u;
    for (int i = 0; i < 8; i++) {
        h = (h ^ static_cast<const uint8_t *>(key)[i]) * 16777619u;
    }
    return h;
}

uint32_t HashCb(void *key, uint32_t *hash)
{
    *hash = Fnv(key);
    return 0;
}

uint32_t CmpCb(void *a, void *b)
{
    return memcmp(a, b, 8) == 0 ? 0 : 1;
}

void FreeKeyCb(void *key)
{
    OSAK_MemFreeD(key, __LINE__, __FILE__);
}

void FreeItemCb(void *) {}

const std::vector<uint64_t> &Keys()
{
    static std::vector<uint64_t> keys = [] {
        std::vector<uint64_t> k(kKeys);
        std::mt19937_64 rng(2);
        for (auto &x : k) {
            x = rng();
        }
        return k;
    }();
    return keys;
}

struct FnvHasher {
    size_t operator()(uint64_t k) const { return Fnv(&k); }
};

void BM_HashInsert_Ours(benchmark::State &state)
{
    auto keys = Keys();
    static int item = 1;
    for (auto _ : state) {
        void *table = nullptr;
        OSAK_Hash_Init(kKeys, HashCb, CmpCb, FreeKeyCb, FreeItemCb, &table);
        for (auto &k : keys) {
            OSAK_Hash_SaveNode(table, &k, 8, &item);
        }
        state.PauseTiming();
        OSAK_Hash_DeInit(table, OSAK_HASH_FreeUserNode_No);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}
BENCHMARK(BM_HashInsert_Ours);

void BM_HashInsert_UnorderedMap(benchmark::State &state)
{
    const auto &keys = Keys();
    static int item = 1;
    for (auto _ : state) {
        auto *m = new std::unordered_map<uint64_t, int *, FnvHasher>();
        m->reserve(kKeys);
        for (auto k : keys) {
            m->emplace(k, &item);
        }
        state.PauseTiming();
        delete m;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}
BENCHMARK(BM_HashInsert_UnorderedMap);

void BM_HashLookup_Ours(benchmark::State &state)
{
    auto keys = Keys();
    static int item = 1;
    void *table = nullptr;
    OSAK_Hash_Init(kKeys, HashCb, CmpCb, FreeKeyCb, FreeItemCb, &table);
    for (auto &k : keys) {
        OSAK_Hash_SaveNode(table, &k, 8, &item);
    }
    for (auto _ : state) {
        for (auto &k : keys) {
            void *found = nullptr;
            OSAK_Hash_QueryNode(table, &k, &found);
            benchmark::DoNotOptimize(found);
        }
    }
    OSAK_Hash_DeInit(table, OSAK_HASH_FreeUserNode_No);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}
BENCHMARK(BM_HashLookup_Ours);

void BM_HashLookup_UnorderedMap(benchmark::State &state)
{
    const auto &keys = Keys();
    static int item = 1;
    std::unordered_map<uint64_t, int *, FnvHasher> m;
    m.reserve(kKeys);
    for (auto k : keys) {
        m.emplace(k, &item);
    }
    for (auto _ : state) {
        for (auto k : keys) {
            auto it = m.find(k);
            benchmark::DoNotOptimize(it);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kKeys));
}
BENCHMARK(BM_HashLookup_UnorderedMap);

// An INI file of 400,000 lines (a section every 1,000), written once into the temporary folder.
constexpr int kIniLines = 400000;

const std::string &IniFile()
{
    static const std::string path = [] {
        std::string p =
            std::string(P_tmpdir) + "/bench_commlib_" + std::to_string(getpid()) + ".ini";
        std::ofstream f(p, std::ios::binary);
        for (int i = 0; i < kIniLines; ++i) {
            if (i % 1000 == 0) {
                f << "[s" << i / 1000 << "]\n";
            } else {
                f << "k" << i << "=" << i * 7 << "\n";
            }
        }
        std::atexit([] { std::remove(IniFile().c_str()); });
        return p;
    }();
    return path;
}

void BM_IniLoad400k_Ours(benchmark::State &state)
{
    const std::string &path = IniFile();
    for (auto _ : state) {
        OsakIniFileStruct ini;
        if (OSAK_IniGetFileContent(path.c_str(), &ini) != 0 || ini.ulLineNum != kIniLines) {
            state.SkipWithError("load failed");
            break;
        }
        OSAK_IniFreeIniStruct(&ini);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kIniLines);
}
BENCHMARK(BM_IniLoad400k_Ours)->Unit(benchmark::kMillisecond);

// The peer: the same file's lines read into strings, which is all the load does besides
// joining continued lines and keeping each line's end.
void BM_IniLoad400k_Getline(benchmark::State &state)
{
    const std::string &path = IniFile();
    for (auto _ : state) {
        std::ifstream f(path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(f, line)) {
            lines.push_back(line);
        }
        if (lines.size() != kIniLines) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kIniLines);
}
BENCHMARK(BM_IniLoad400k_Getline)->Unit(benchmark::kMillisecond);

}  // namespace
