// No SRTP master key outlives its use in the heap: from the host's MEDIA_SetCryptoInfo to the end
// of MEDIA_Uninit, the sanitizer's free hook scans every block the process frees for the call's
// master keys, audio and video. (The hook exists in the sanitizer builds; elsewhere the tests
// skip.)
#include <string.h>

#include <atomic>
#include <initializer_list>
#include <memory>

#include "api_call_fixture.h"

extern "C" {
// Weak: a build without a sanitizer has neither, and the tests skip there.
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                              void (*)(const volatile void *))
    __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void *) __attribute__((weak));
}

namespace {

using apicall::ApiCallTest;
using apicall::ApiVideoTest;
using apicall::LocalAddr;

constexpr size_t kKeyBytes = 16;  // the master key; the salt follows it in the host's record

// What the hook looks for, set before it is installed and read only afterwards.
uint8_t g_aucKeys[4][kKeyBytes];
std::atomic<size_t> g_uiKeys{0};
std::atomic<uint32_t> g_uiHits{0};
std::atomic<size_t> g_uiFirstHitSize{0};

// The runtime takes hooks in pairs.
void OnMalloc(const volatile void *, size_t) {}

void OnFree(const volatile void *pv)
{
    if (pv == nullptr) {
        return;
    }
    const size_t size = __sanitizer_get_allocated_size(pv);
    const void *block = const_cast<const void *>(pv);
    for (size_t k = 0; k < g_uiKeys.load(std::memory_order_acquire); ++k) {
        if (size >= kKeyBytes && memmem(block, size, g_aucKeys[k], kKeyBytes) != nullptr) {
            if (g_uiHits.fetch_add(1) == 0) {
                g_uiFirstHitSize = size;
            }
        }
    }
}

// Scans every freed block for the keys (their first kKeyBytes bytes) from construction to
// destruction. The keys are given as pointers: the scan's own arguments leave nothing in the heap.
class FreedBlockScan {
public:
    FreedBlockScan(std::initializer_list<const uint8_t *> keys)
    {
        g_uiHits = 0;
        g_uiFirstHitSize = 0;
        size_t n = 0;
        for (const uint8_t *key : keys) {
            if (n < 4) {
                memcpy(g_aucKeys[n++], key, kKeyBytes);
            }
        }
        g_uiKeys.store(n, std::memory_order_release);
        // Hooks cannot be taken back: one for the process, idle while no key is set.
        static const bool s_bInstalled =
            __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        installed_ = s_bInstalled;
    }
    ~FreedBlockScan() { g_uiKeys = 0; }
    bool Installed() const { return installed_; }

private:
    bool installed_ = false;
};

// Key bytes without the runs of equal steps that the stand-ins' test pictures are made of.
void ScatteredKey(uint32_t seed, uint8_t *pucKey, size_t len)
{
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < len; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        pucKey[i] = static_cast<uint8_t>(x >> 24);
    }
}

bool HooksAvailable()
{
    return __sanitizer_install_malloc_and_free_hooks != nullptr &&
           __sanitizer_get_allocated_size != nullptr;
}

// An SRTP audio call both ways to the far end, hung up, and the layer stopped.
TEST_F(ApiCallTest, NoFreedBlockHoldsAnAudioMasterKey)
{
    if (!HooksAvailable()) {
        GTEST_SKIP() << "no allocator hooks in this build";
    }
    uint32_t id = 0;
    ASSERT_EQ(MEDIA_CreateSession(&id), 0);
    const uint16_t port = LocalAddr(id).usRtpPort;
    ASSERT_NE(port, 0);
    uint16_t farPort = 0;
    std::unique_ptr<audiopeer::Peer> far = sessioncall::FarEnd(port, &farPort);
    ASSERT_TRUE(far);
    audiopeer::SrtpSetup out = audiopeer::KeyOf(101, 10, 1);
    audiopeer::SrtpSetup in = audiopeer::KeyOf(102, 10, 0);
    ScatteredKey(101, out.aucKey, sizeof(out.aucKey));
    ScatteredKey(102, in.aucKey, sizeof(in.aucKey));
    ASSERT_TRUE(far->UnprotectRecv(out));
    ASSERT_TRUE(far->ProtectSend(in, 0x99));
    {
        FreedBlockScan scan({out.aucKey, in.aucKey});
        ASSERT_TRUE(scan.Installed());
        const _MEDIA_CRYPTO_PARAMS sendKey = sessioncall::HostKey(out);
        const _MEDIA_CRYPTO_PARAMS recvKey = sessioncall::HostKey(in);
        ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_SEND, 0, &sendKey), 0);
        ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_RECV, 0, &recvKey), 0);
        const tagMEDIA_CHAN_PARAMS chan = sessioncall::SrtpG722To(farPort);
        ASSERT_EQ(MEDIA_OpenChannel(id, &chan), 0);
        ASSERT_EQ(MEDIA_StartChannel(id, MEDIA_CHANNEL_AUDIO, MEDIA_DIR_BOTH), 0);
        const int32_t channel = Channel(id);
        ASSERT_TRUE(far->WaitFor(3, false, 5000));
        // The start runs on the audio thread after the call returns: the far end sends a packet
        // every 20 ms until three have been received (at most 5 s).
        bool received = false;
        for (int k = 0; k < 250 && !received; ++k) {
            (void)far->SendG722(audiopeer::Tones(20), 9, 0x99);
            received = nuvtest::Eventually(
                [&] { return sessioncall::Stats(channel).uiPacketsReceived >= 3; }, 20);
        }
        ASSERT_TRUE(received);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    }
    EXPECT_EQ(g_uiHits.load(), 0u) << "the first of " << g_uiHits.load() << " was a block of "
                                   << g_uiFirstHitSize.load() << " bytes";
}

// An SRTP camera stream to a far end's socket, closed, its session deleted and the layer stopped.
TEST_F(ApiVideoTest, NoFreedBlockHoldsAVideoMasterKey)
{
    if (!HooksAvailable()) {
        GTEST_SKIP() << "no allocator hooks in this build";
    }
    ASSERT_NO_FATAL_FAILURE(VideoRange());
    uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(VideoSession(&id));
    uint8_t key[30];
    ScatteredKey(103, key, sizeof(key));
    {
        FreedBlockScan scan({key});
        ASSERT_TRUE(scan.Installed());
        _MEDIA_CRYPTO_PARAMS crypto;
        memset(&crypto, 0, sizeof(crypto));
        crypto.enCryptoType = 2;
        crypto.uiCryptoSuite = 1;
        crypto.uiKeyLen = 30;
        memcpy(crypto.aucKey, key, sizeof(key));
        ASSERT_EQ(MEDIA_SetCryptoInfo(id, MEDIA_CHANNEL_VIDEO, MEDIA_DIR_BOTH, 0, &crypto), 0);
        ASSERT_NO_FATAL_FAILURE(OpenStream(id, 1));
        ASSERT_TRUE(SinkReceives());
        EXPECT_EQ(MEDIA_CloseStream(id, MEDIA_CHANNEL_VIDEO), 0);
        EXPECT_EQ(MEDIA_DeleteSession(id), 0);
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
    }
    EXPECT_EQ(g_uiHits.load(), 0u) << "the first of " << g_uiHits.load() << " was a block of "
                                   << g_uiFirstHitSize.load() << " bytes";
}

}  // namespace
