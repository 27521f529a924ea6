// The activate and deactivate slots of the encoder and decoder tables: whole-state copies
// between persistent and working memory (the two codecs' functions are the same copy).
#include "amr_alg_mem.h"

namespace {

void CopyState(void* dst, const void* src, int32_t size) {
  if (dst == src) return;
  QZ_BRV_AMREFR_memcpy(dst, src, size);
}

}  // namespace

void QZ_BRV_AMRENC_algActivate(QZ_BRV_ALG_Handle* handle) {
  CopyState(handle->workMem, handle->persistMem, handle->stateSize);
}
void QZ_BRV_AMRENC_algDeactivate(QZ_BRV_ALG_Handle* handle) {
  CopyState(handle->persistMem, handle->workMem, handle->stateSize);
}
void QZ_BRV_AMRDEC_algActivate(QZ_BRV_ALG_Handle* handle) {
  CopyState(handle->workMem, handle->persistMem, handle->stateSize);
}
void QZ_BRV_AMRDEC_algDeactivate(QZ_BRV_ALG_Handle* handle) {
  CopyState(handle->persistMem, handle->workMem, handle->stateSize);
}
