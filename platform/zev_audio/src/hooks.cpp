// The chip hooks. A hook is called only while registered: a call holds the hooks' shared lock
// for its whole length, and unregistering takes the lock exclusively, so it returns only when no
// call into the hook is running. The send and receive paths call the hooks while they hold the
// engine lock: a hook must not call the engine.
#include <atomic>
#include <shared_mutex>

#include "engine.h"

namespace zev {
namespace {

std::shared_mutex g_hookMu;
ZEV_PFN_DATA_CRYPT g_encrypt = nullptr;
ZEV_PFN_DATA_CRYPT g_decrypt = nullptr;
std::atomic<bool> g_haveEncrypt{false};
std::atomic<bool> g_haveDecrypt{false};
std::atomic<uint32_t> g_calls{0};
std::atomic<uint32_t> g_refused{0};
thread_local bool t_inHook = false;

int32_t Run(bool encrypt, const uint8_t *in, size_t len, std::vector<uint8_t> *out)
{
    std::shared_lock<std::shared_mutex> lock(g_hookMu);
    ZEV_PFN_DATA_CRYPT hook = encrypt ? g_encrypt : g_decrypt;
    if (hook == nullptr) {
        out->assign(in, in + len);
        return ZEV_OK;
    }
    // Room for what a hook may add (padding, a header); more than that is refused.
    std::vector<int8_t> input(in, in + len);
    out->resize(len + 256);
    int32_t outLen = static_cast<int32_t>(out->size());
    ++g_calls;
    t_inHook = true;
    int rc = hook(nullptr, input.data(), static_cast<int32_t>(len),
                  reinterpret_cast<int8_t *>(out->data()), &outLen);
    t_inHook = false;
    if (rc != 0 || outLen < 0 || static_cast<size_t>(outLen) > out->size()) {
        ++g_refused;
        return ZEV_ERR_CRYPTO;
    }
    out->resize(static_cast<size_t>(outLen));
    return ZEV_OK;
}

int32_t Register(const char *name, ZEV_PFN_DATA_CRYPT *slot, ZEV_PFN_DATA_CRYPT hook)
{
    int32_t simCode = 0;
    if (SimShouldFail(name, &simCode)) {
        return Fail(simCode);
    }
    if (t_inHook) {
        return Fail(ZEV_ERR_STATE);  // would wait for itself
    }
    std::unique_lock<std::shared_mutex> lock(g_hookMu);
    *slot = hook;
    g_haveEncrypt = g_encrypt != nullptr;
    g_haveDecrypt = g_decrypt != nullptr;
    return Ok();
}

}  // namespace

int32_t EncryptPayload(Engine &e, const uint8_t *in, size_t len, std::vector<uint8_t> *out)
{
    (void)e;
    return Run(true, in, len, out);
}

int32_t DecryptPayload(Engine &e, const uint8_t *in, size_t len, std::vector<uint8_t> *out)
{
    (void)e;
    return Run(false, in, len, out);
}

bool HookRegistered(bool encrypt)
{
    return encrypt ? g_haveEncrypt.load() : g_haveDecrypt.load();
}

uint32_t HookCalls()
{
    return g_calls.load();
}

uint32_t HookRefused()
{
    return g_refused.load();
}

}  // namespace zev

using namespace zev;

extern "C" {

int32_t ZEV_RegDateEncrypt(int32_t iReserved, ZEV_PFN_DATA_CRYPT pfnHook)
{
    (void)iReserved;
    if (pfnHook == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return Register("ZEV_RegDateEncrypt", &g_encrypt, pfnHook);
}

int32_t ZEV_RegDateDecrypt(int32_t iReserved, ZEV_PFN_DATA_CRYPT pfnHook)
{
    (void)iReserved;
    if (pfnHook == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return Register("ZEV_RegDateDecrypt", &g_decrypt, pfnHook);
}

int32_t ZEV_UnRegDateEncrypt(void)
{
    return Register("ZEV_UnRegDateEncrypt", &g_encrypt, nullptr);
}

int32_t ZEV_UnRegDateDecrypt(void)
{
    return Register("ZEV_UnRegDateDecrypt", &g_decrypt, nullptr);
}

}  // extern "C"
