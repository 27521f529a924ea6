// The algorithm-instance framework: a handle ties a table of instance functions to
// caller-owned state memory, and a state word ("BRVC" created, "BRVI" initialised, "BRVG"
// deleted) gates which calls are allowed. With distinct working and persistent blocks every
// frame runs on the working copy, which goes back to persistent memory only when the frame
// succeeded.
#include <cstdint>

#include "zev_amrnb.h"

namespace {

bool Aligned8(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 7) == 0; }

int32_t Apply(QZ_BRV_ALG_Handle* handle, const void* in, void* out, void* extra) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  if (in == nullptr) return QZ_BRV_ALG_ERR_NULL_INPUT;
  if (out == nullptr) return QZ_BRV_ALG_ERR_NULL_OUTPUT;
  if (handle->algState != QZ_BRV_ALG_STATE_INITED) return QZ_BRV_ALG_ERR_NOT_INITED;
  const QZ_BRV_ALG_Fxns* fxns = handle->fxns;
  if (fxns == nullptr || fxns->apply == nullptr) return QZ_BRV_ALG_ERR_NO_FXN;
  if (handle->workMem == handle->persistMem) return fxns->apply(handle->workMem, in, out, extra);
  if (fxns->activate == nullptr) return QZ_BRV_ALG_ERR_NO_FXN;
  fxns->activate(handle);
  int32_t r = fxns->apply(handle->workMem, in, out, extra);
  if (r != 0) return r;  // persistent memory keeps the state from before the frame
  if (fxns->deactivate == nullptr) return QZ_BRV_ALG_ERR_NO_FXN;
  fxns->deactivate(handle);
  return QZ_BRV_ALG_EOK;
}

}  // namespace

extern "C" {

int32_t QZ_BRV_ALG_create(const QZ_BRV_ALG_Fxns* fxns, void* const* mem,
                          QZ_BRV_ALG_Handle* handle) {
  if (fxns == nullptr) return QZ_BRV_ALG_ERR_NULL_FXNS;
  if (mem == nullptr) return QZ_BRV_ALG_ERR_NULL_MEMTAB;
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  void* persist = mem[0];
  void* work = mem[1];
  if (persist == nullptr) return QZ_BRV_ALG_ERR_NULL_PERSIST;
  if (!Aligned8(persist)) return QZ_BRV_ALG_ERR_PERSIST_ALIGN;
  if (work != nullptr && !Aligned8(work)) return QZ_BRV_ALG_ERR_WORK_ALIGN;
  if (work != nullptr && work != persist) {
    uintptr_t a = reinterpret_cast<uintptr_t>(persist);
    uintptr_t b = reinterpret_cast<uintptr_t>(work);
    uintptr_t distance = a > b ? a - b : b - a;
    if (handle->stateSize > 0 && distance < static_cast<uintptr_t>(handle->stateSize)) {
      return QZ_BRV_ALG_ERR_MEM_OVERLAP;
    }
  }
  handle->persistMem = persist;
  handle->workMem = work != nullptr ? work : persist;
  handle->fxns = fxns;
  handle->algState = QZ_BRV_ALG_STATE_CREATED;
  return QZ_BRV_ALG_EOK;
}

int32_t QZ_BRV_ALG_control(QZ_BRV_ALG_Handle* handle, int32_t cmd, void* params) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  if (params == nullptr) return QZ_BRV_ALG_ERR_NULL_PARAMS;
  if (handle->algState != QZ_BRV_ALG_STATE_INITED && handle->algState != QZ_BRV_ALG_STATE_CREATED) {
    return QZ_BRV_ALG_ERR_NOT_CREATED;
  }
  // A caller-filled handle without a control slot is refused rather than called through.
  if (handle->fxns == nullptr || handle->fxns->control == nullptr) return QZ_BRV_ALG_ERR_NO_FXN;
  return handle->fxns->control(handle, cmd, params);
}

int32_t QZ_BRV_ALG_ENC_apply(QZ_BRV_ALG_Handle* handle, const void* in, void* out, void* extra) {
  return Apply(handle, in, out, extra);
}

int32_t QZ_BRV_ALG_DEC_apply(QZ_BRV_ALG_Handle* handle, const void* in, void* out, void* extra) {
  return Apply(handle, in, out, extra);
}

int32_t QZ_BRV_ALG_activate(QZ_BRV_ALG_Handle* handle) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  if (handle->fxns == nullptr || handle->fxns->activate == nullptr) return QZ_BRV_ALG_ERR_NO_FXN;
  handle->fxns->activate(handle);
  return QZ_BRV_ALG_EOK;
}

int32_t QZ_BRV_ALG_deactivate(QZ_BRV_ALG_Handle* handle) {
  if (handle == nullptr) return QZ_BRV_ALG_ERR_NULL_HANDLE;
  if (handle->fxns == nullptr || handle->fxns->deactivate == nullptr) return QZ_BRV_ALG_ERR_NO_FXN;
  handle->fxns->deactivate(handle);
  return QZ_BRV_ALG_EOK;
}

}  // extern "C"
