// Chip encryption and the host's device model.
//
// Chip encryption loads the outside library libpelk_ca_mortl.so by file name (the platform's
// library search applies), takes its encrypt and decrypt functions by their C++ names and
// registers two engine hooks that pass voice buffers to them. The library is unloaded only after
// the hooks are unregistered and the function pointers cleared, and only while no hook call is
// inside it: the hooks hold g_chipCallLock (shared) for the length of a call into the library.
//
// The device model comes from the host's Java class nuvsdk.NuvmediaAudio through its native
// method SetAndroidDeviceModel; a model beginning with "SM-" makes MMAInit give the engine the
// device name "JAVASTRATEGY".

#include <dlfcn.h>
#include <jni.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "mma_chip.h"
#include "mma_log.h"
#include "mma_service.h"
#include "zev_audio.h"

// int pelkVoipEncrypt(signed char *in, int inLen, signed char *out, int *outLen), and its
// decrypt twin.
typedef int (*PFN_CHIP_CRYPT)(signed char *pcIn, int iInLen, signed char *pcOut, int *piOutLen);

void *g_hChipEncryptLib = nullptr;
std::atomic<PFN_CHIP_CRYPT> g_pfnChipEncrypt{nullptr};
std::atomic<PFN_CHIP_CRYPT> g_pfnChipDecrypt{nullptr};

namespace {

constexpr const char *kChipLibrary = "libpelk_ca_mortl.so";
constexpr const char *kEncryptSymbol = "_Z15pelkVoipEncryptPaiS_Pi";
constexpr const char *kDecryptSymbol = "_Z15pelkVoipDecryptPaiS_Pi";
constexpr size_t kModelMin = 3;
constexpr size_t kModelMax = 100;

// Serialises switching on and off (and the service's stop): the handle changes only under it.
std::mutex g_chipSwitchLock;
// Held shared by a hook while it calls into the library, exclusively while the library closes.
std::shared_mutex g_chipCallLock;

int CallChip(const std::atomic<PFN_CHIP_CRYPT> &fn, int8_t *pcIn, int32_t iInLen, int8_t *pcOut,
             int32_t *piOutLen)
{
    std::shared_lock<std::shared_mutex> lock(g_chipCallLock);
    PFN_CHIP_CRYPT pfn = fn.load();
    if (pfn == nullptr) {
        return 0;
    }
    return pfn(pcIn, iInLen, pcOut, piOutLen);
}

int AudioChipEncryptProc(void *, int8_t *pcIn, int32_t iInLen, int8_t *pcOut, int32_t *piOutLen)
{
    return CallChip(g_pfnChipEncrypt, pcIn, iInLen, pcOut, piOutLen);
}

int AudioChipDecryptProc(void *, int8_t *pcIn, int32_t iInLen, int8_t *pcOut, int32_t *piOutLen)
{
    return CallChip(g_pfnChipDecrypt, pcIn, iInLen, pcOut, piOutLen);
}

// Clears the function pointers and closes the library once no hook is inside it. The hooks
// must be unregistered first (or never registered).
void CloseChipLibrary()
{
    std::unique_lock<std::shared_mutex> lock(g_chipCallLock);
    g_pfnChipEncrypt.store(nullptr);
    g_pfnChipDecrypt.store(nullptr);
    if (g_hChipEncryptLib != nullptr) {
        (void)dlclose(g_hChipEncryptLib);
        g_hChipEncryptLib = nullptr;
    }
}

void UnregisterHooks()
{
    (void)ZEV_UnRegDateEncrypt();
    (void)ZEV_UnRegDateDecrypt();
}

bool initChipEncryptAPI()
{
    void *lib = dlopen(kChipLibrary, RTLD_LAZY);
    if (lib == nullptr) {
        MMA_LOG_ERR("load libpelk_ca_mortl.so fail !");
        return false;
    }
    auto encrypt = reinterpret_cast<PFN_CHIP_CRYPT>(dlsym(lib, kEncryptSymbol));
    if (encrypt == nullptr) {
        MMA_LOG_ERR("Get pelkVoipEncrypt API address fail !");
        (void)dlclose(lib);
        return false;
    }
    auto decrypt = reinterpret_cast<PFN_CHIP_CRYPT>(dlsym(lib, kDecryptSymbol));
    if (decrypt == nullptr) {
        MMA_LOG_ERR("Get pelkVoipDecrypt API address fail !");
        (void)dlclose(lib);
        return false;
    }
    std::unique_lock<std::shared_mutex> lock(g_chipCallLock);
    g_hChipEncryptLib = lib;
    g_pfnChipEncrypt.store(encrypt);
    g_pfnChipDecrypt.store(decrypt);
    MMA_LOG_INFO("InitChipEncryptAPI suecess !");
    return true;
}

uint32_t SwitchOn()
{
    if (g_hChipEncryptLib != nullptr) {
        MMA_LOG_INFO("chip encrypt is on already");
        return MMA_OK;
    }
    if (!initChipEncryptAPI()) {
        MMA_LOG_ERR("InitChipEncryptAPI fail !");
        return MMA_FAIL;
    }
    if (ZEV_RegDateEncrypt(0, AudioChipEncryptProc) != 0) {
        MMA_LOG_ERR("ZEV_RegDateEncrypt fail !");
    } else if (ZEV_RegDateDecrypt(0, AudioChipDecryptProc) != 0) {
        MMA_LOG_ERR("ZEV_RegDateDecrypt fail !");
    } else {
        return MMA_OK;
    }
    // No half registration is left over a library about to close.
    UnregisterHooks();
    CloseChipLibrary();
    return MMA_FAIL;
}

}  // namespace

void MMAChipEncryptExit()
{
    std::lock_guard<std::mutex> lock(g_chipSwitchLock);
    if (g_hChipEncryptLib == nullptr) {
        return;
    }
    UnregisterHooks();
    CloseChipLibrary();
}

extern "C" {

uint32_t MMAEnableChipEncrypt(uint32_t uiEnable)
{
    MMA_LOG_INFO("MMASetEnableChipEncrypt(%u)", uiEnable);
    std::lock_guard<std::mutex> lock(g_chipSwitchLock);
    if (uiEnable == 1) {
        return SwitchOn();
    }
    UnregisterHooks();
    CloseChipLibrary();
    return MMA_OK;
}

uint32_t MMASetAndroidDeviceModel(const char *pszModel)
{
    size_t len = pszModel == nullptr ? 0 : strnlen(pszModel, kModelMax + 1);
    if (len < kModelMin || len > kModelMax) {
        MMA_LOG_INFO("invalid input param");
        return MMA_FAIL;
    }
    MMA_LOG_INFO("Android device model:%s", pszModel);
    if (strncmp(pszModel, "SM-", 3) == 0) {
        g_bSmDeviceModel.store(1);
    }
    return MMA_OK;
}

ZEV_SVC_AUDIO_API jint Java_nuvsdk_NuvmediaAudio_SetAndroidDeviceModel(JNIEnv *env, jobject,
                                                                       jstring jstrModel)
{
    if (env == nullptr || jstrModel == nullptr) {
        return 0;
    }
    const char *model = env->GetStringUTFChars(jstrModel, nullptr);
    if (model == nullptr) {
        return 0;  // out of memory: the VM has an exception pending for the caller
    }
    (void)MMASetAndroidDeviceModel(model);
    env->ReleaseStringUTFChars(jstrModel, model);
    return 0;
}

}  // extern "C"
