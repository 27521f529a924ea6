// The far side of the two-process test: a second video service at 127.0.0.2 that sends its up
// stream to the test's service and shows the test's up stream on a stand-in window. Arguments:
// the test's port at 127.0.0.1, and another address of its own (127.0.0.1 too: two services on
// one address, other ports). It prints "PORT <port>" once its pair is pre-opened and "READY"
// once its side is open, then answers one line per command read from standard input:
//   WINDOW <n>  waits at most 10 s for n pictures: "WINDOW <rc> <frames> <last> <crc failures>
//               <shown by its down stream's decoder>"
//   TMMBR <n>   waits at most 5 s for n bandwidth events: "TMMBR <events> <first word>"
//   HANDED <n>  waits at most 5 s until the decoder of the test's up stream has been handed n RTP
//               packets: "HANDED <packets handed> <packets its decoder ignored>"
//   QUIT        (or the end of input) closes the side: "BYE <engine objects left>"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nuv_test_files.h"
#include "sv_side.h"

namespace {

// The down stream of the test's up stream: its decoder, the RTP packets handed to it and those
// the decoder ignored, read together under the lock the receive thread hands packets under.
struct TestDown {
    ZEV_V_HANDLE hDec = nullptr;
    uint32_t uiHanded = 0;
    uint32_t uiIgnored = 0;
};

TestDown FindTestDown(tagMMVINSTANCE *pstMmv)
{
    MmvDownStreamLocked locked(pstMmv);
    for (const tagMMVDOWNSTREAM &d : pstMmv->astSvcDownStream) {
        if (d.uiSsrc == svtest::kTestUp) {
            ZEV_VIDEO_SIM_DECODER dec{};
            ZevVideoSim_GetDecoder(d.hDecChannel, &dec);
            return {d.hDecChannel, d.uiRecvRtpCount, dec.uiIgnoredPackets};
        }
    }
    return {};
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s <test port> [own address]\n", argv[0]);
        return 2;
    }
    const auto testPort = static_cast<uint16_t>(strtoul(argv[1], nullptr, 10));
    const char *own = argc == 3 ? argv[2] : "127.0.0.2";
    char path[4] = "";
    tagMMVINITPARAMS init{};
    init.pszLogPath = path;
    if (MMVInit(&init) != 0) {
        return 3;
    }
    const uint16_t port = svtest::PreOpenAt(own, 36000);
    printf("PORT %u\n", port);
    fflush(stdout);
    void *window = ZevVideoSim_CreateWindow(svtest::kSideWidth, svtest::kSideHeight);
    void *h = nullptr;
    const svtest::SideParams side = {
        own, port, "127.0.0.1", testPort, svtest::kPeerUp, svtest::kTestUp, window};
    const uint32_t step = port != 0 ? svtest::OpenSide(side, &h) : 9;
    if (step != 0) {
        printf("FAILED %u\n", step);
        fflush(stdout);
        return 4;
    }
    printf("READY\n");
    fflush(stdout);
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(h);
    char line[128];
    while (fgets(line, sizeof(line), stdin) != nullptr) {
        unsigned n = 0;
        if (sscanf(line, "WINDOW %u", &n) == 1) {
            const int32_t rc = ZevVideoSim_WaitWindowFrames(window, n, 10000);
            ZEV_VIDEO_SIM_WINDOW w{};
            ZevVideoSim_GetWindow(window, &w, nullptr, 0);
            const ZEV_V_HANDLE dec = FindTestDown(pstMmv).hDec;
            printf("WINDOW %d %u %u %u %d\n", rc, w.uiFrames, w.uiLastFrameNumber, w.uiCrcFailures,
                   dec != nullptr && dec == w.hSource ? 1 : 0);
        } else if (sscanf(line, "TMMBR %u", &n) == 1) {
            svtest::EventLog &log = svtest::EventLog::Get();
            nuvtest::Eventually([&] { return log.Of(MMV_RECV_SVC_TMMBR).size() >= n; }, 5000);
            const std::vector<svtest::Event> ev = log.Of(MMV_RECV_SVC_TMMBR);
            printf("TMMBR %zu %u\n", ev.size(), ev.empty() ? 0u : svtest::Word(ev[0], 0));
        } else if (sscanf(line, "HANDED %u", &n) == 1) {
            nuvtest::Eventually([&] { return FindTestDown(pstMmv).uiHanded >= n; }, 5000);
            const TestDown down = FindTestDown(pstMmv);
            printf("HANDED %u %u\n", down.uiHanded, down.uiIgnored);
        } else {
            break;
        }
        fflush(stdout);
    }
    const uint32_t closed = MMVCloseStream(h) | MMVCloseChannel(h);
    MMVPostClose();
    ZevVideoSim_DestroyWindow(window);
    printf("BYE %u\n", closed != 0 ? 0xFFFFFFFFu : svtest::EngineObjects());
    fflush(stdout);
    return MMVExit() == 0 ? 0 : 5;
}
