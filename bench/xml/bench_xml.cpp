// Parse and serialize throughput (MB/s) on one 10 MB document, and peak memory per MB of
// document parsed, for libnuv_xml (heap and session documents), libxml2 and pugixml.
//
// Every library allocates through our functions (our memory hooks, xmlMemSetup, pugixml's
// allocation hooks). For the BM_Peak runs they add up the usable size of each live block, so
// "peak_per_MB" is the largest amount of heap held during one parse and release per byte of
// document (MB per MB). pugixml's figure includes its own copy of the text. The timing runs
// count nothing.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>

#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "wqx_xml.h"

namespace {

std::atomic<long> g_live{0};
std::atomic<long> g_peak{0};
std::atomic<bool> g_counting{false};  // on only while a memory figure is taken

void Track(void *p, long sign)
{
    if (p == nullptr || !g_counting.load(std::memory_order_relaxed)) {
        return;
    }
    long delta = sign * static_cast<long>(malloc_usable_size(p));
    long now = g_live.fetch_add(delta) + delta;
    long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
void *CountMalloc(size_t n)
{
    void *p = malloc(n);
    Track(p, 1);
    return p;
}
void CountFree(void *p)
{
    Track(p, -1);
    free(p);
}
void *CountRealloc(void *p, size_t n)
{
    Track(p, -1);
    void *q = realloc(p, n);
    Track(q != nullptr ? q : p, 1);
    return q;
}
char *CountStrdup(const char *s)
{
    size_t n = strlen(s) + 1;
    char *p = static_cast<char *>(CountMalloc(n));
    if (p != nullptr) {
        memcpy(p, s, n);
    }
    return p;
}
void *NuvMalloc(unsigned long n)
{
    return CountMalloc(n);
}
void *NuvCalloc(unsigned long c, unsigned long n)
{
    void *p = calloc(c, n);
    Track(p, 1);
    return p;
}

// A directory of 10 MB: entries with attributes, short texts, entities, UTF-8 and nesting.
const std::string &Document()
{
    static const std::string doc = [] {
        std::mt19937 rng(7);
        std::string d =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<directory version=\"3\" "
            "xmlns:c=\"urn:contact\">\n";
        const char *kinds[] = {"mobile", "work", "home"};
        const char *notes[] = {"Call after 18:00 &amp; not on Sundays", "Prefers video &lt;HD&gt;",
                               "Caf\xC3\xA9 owner", "Met at the conference in M\xC3\xBCnchen",
                               "Team lead; escalations go here"};
        for (int i = 0; d.size() < 10u * 1024 * 1024; i++) {
            d += "  <entry id=\"" + std::to_string(i) + "\" type=\"user\" enabled=\"" +
                 (rng() % 2 ? "true" : "false") + "\">\n";
            d += "    <c:name>User " + std::to_string(rng() % 100000) + " Example</c:name>\n";
            d += "    <uri>sip:user" + std::to_string(i) + "@voice.example.com</uri>\n";
            for (int k = 0; k < 2; k++) {
                // Numbers from a range reserved for fiction (555-0100 to 555-0199).
                d += "    <phone kind=\"" + std::string(kinds[rng() % 3]) + "\">+1 202 555 01" +
                     std::to_string(10 + rng() % 90) + "</phone>\n";
            }
            d += "    <note>" + std::string(notes[rng() % 5]) + "</note>\n";
            d += "    <groups><group>team-" + std::to_string(rng() % 50) + "</group><group>site-" +
                 std::to_string(rng() % 20) + "</group></groups>\n";
            d += "  </entry>\n";
        }
        return d + "</directory>\n";
    }();
    return doc;
}

void SetBytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Document().size()));
}

/* Runs one parse and release with counting on; the counter is the peak heap held, per byte
 * of document. */
template <typename F>
void MeasurePeak(benchmark::State &state, F parseAndRelease)
{
    for (auto _ : state) {
        g_live = 0;
        g_peak = 0;
        g_counting = true;
        parseAndRelease();
        g_counting = false;
    }
    state.counters["peak_per_MB"] =
        static_cast<double>(g_peak.load()) / static_cast<double>(Document().size());
}

// ---- parse -----------------------------------------------------------------------------------

void BM_Parse_Nuv(benchmark::State &state)
{
    const bool session = state.range(0) != 0;
    const std::string &doc = Document();
    for (auto _ : state) {
        NODEPTR root = nullptr;
        unsigned int rc =
            session ? WQX_XML_ParseEx(doc.c_str(), &root) : WQX_XML_Parse(doc.c_str(), &root);
        if (rc != 0) {
            state.SkipWithError("parse failed");
            break;
        }
        WQX_XML_FreeNode(root);
    }
    SetBytes(state);
}
BENCHMARK(BM_Parse_Nuv)->Arg(0)->Arg(1)->ArgName("session")->Unit(benchmark::kMillisecond);

void BM_Parse_Libxml2(benchmark::State &state)
{
    const std::string &doc = Document();
    for (auto _ : state) {
        xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "bench.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_HUGE);
        if (d == nullptr) {
            state.SkipWithError("parse failed");
            break;
        }
        xmlFreeDoc(d);
    }
    SetBytes(state);
}
BENCHMARK(BM_Parse_Libxml2)->Unit(benchmark::kMillisecond);

void BM_Parse_Pugixml(benchmark::State &state)
{
    const std::string &doc = Document();
    for (auto _ : state) {
        pugi::xml_document d;
        if (!d.load_buffer(doc.data(), doc.size())) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    SetBytes(state);
}
BENCHMARK(BM_Parse_Pugixml)->Unit(benchmark::kMillisecond);

// ---- peak memory -------------------------------------------------------------------------------

void BM_Peak_Nuv(benchmark::State &state)
{
    const bool session = state.range(0) != 0;
    MeasurePeak(state, [&] {
        NODEPTR root = nullptr;
        if ((session ? WQX_XML_ParseEx(Document().c_str(), &root)
                     : WQX_XML_Parse(Document().c_str(), &root)) == 0) {
            WQX_XML_FreeNode(root);
        }
    });
}
BENCHMARK(BM_Peak_Nuv)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("session")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Peak_Libxml2(benchmark::State &state)
{
    MeasurePeak(state, [] {
        xmlFreeDoc(xmlReadMemory(Document().data(), static_cast<int>(Document().size()),
                                 "bench.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE));
    });
}
BENCHMARK(BM_Peak_Libxml2)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Peak_Pugixml(benchmark::State &state)
{
    MeasurePeak(state, [] {
        pugi::xml_document d;
        d.load_buffer(Document().data(), Document().size());
    });
}
BENCHMARK(BM_Peak_Pugixml)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- serialize -------------------------------------------------------------------------------

void BM_Serialize_Nuv(benchmark::State &state)
{
    NODEPTR root = nullptr;
    if (WQX_XML_Parse(Document().c_str(), &root) != 0) {
        state.SkipWithError("parse failed");
        return;
    }
    for (auto _ : state) {
        char *text = nullptr;
        if (WQX_XML_Transform(root, &text) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        WQX_XML_FreeMem(text);
    }
    WQX_XML_FreeNode(root);
    SetBytes(state);
}
BENCHMARK(BM_Serialize_Nuv)->Unit(benchmark::kMillisecond);

void BM_Serialize_Libxml2(benchmark::State &state)
{
    const std::string &doc = Document();
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "bench.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
    for (auto _ : state) {
        xmlChar *text = nullptr;
        int len = 0;
        xmlDocDumpMemory(d, &text, &len);
        benchmark::DoNotOptimize(len);
        xmlFree(text);
    }
    xmlFreeDoc(d);
    SetBytes(state);
}
BENCHMARK(BM_Serialize_Libxml2)->Unit(benchmark::kMillisecond);

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override
    {
        out.append(static_cast<const char *>(data), size);
    }
};

void BM_Serialize_Pugixml(benchmark::State &state)
{
    pugi::xml_document d;
    d.load_buffer(Document().data(), Document().size());
    for (auto _ : state) {
        StringWriter w;
        d.save(w, "", pugi::format_raw);
        benchmark::DoNotOptimize(w.out.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_Serialize_Pugixml)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Counting allocators for all three, set before any other call into each library.
    if (getenv("BENCH_XML_PLAIN_LIBXML2") == nullptr) {
        xmlMemSetup(CountFree, CountMalloc, CountRealloc, CountStrdup);
    }
    xmlInitParser();
    pugi::set_memory_management_functions(CountMalloc, CountFree);
    WQX_XML_RegMemFunc(NuvMalloc, NuvCalloc, CountFree, nullptr);
    Document();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xmlCleanupParser();
    return 0;
}
