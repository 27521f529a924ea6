// Byte and text utilities of the codec library. They never write through a null pointer and
// take counts of 0 or below as nothing to do.
#include <cstring>

#include "zev_amrnb.h"

extern "C" {

void* QZ_BRV_AMREFR_memset(void* buf, int32_t value, int32_t count) {
  if (buf != nullptr && count > 0) std::memset(buf, value, static_cast<size_t>(count));
  return buf;
}

void* QZ_BRV_AMREFR_memset1(void* buf, int32_t value, int32_t count) {
  return QZ_BRV_AMREFR_memset(buf, value, count);
}

void* QZ_BRV_AMREFR_memcpy(void* dst, const void* src, int32_t count) {
  if (dst != nullptr && src != nullptr && count > 0) {
    std::memcpy(dst, src, static_cast<size_t>(count));
  }
  return dst;
}

void* QZ_BRV_AMREFR_memmove(void* dst, const void* src, int32_t count) {
  // memmove copies backwards when the source lies below the destination.
  if (dst != nullptr && src != nullptr && count > 0) {
    std::memmove(dst, src, static_cast<size_t>(count));
  }
  return dst;
}

int32_t QZ_BRV_AMREFR_strlen(const char* text) {
  return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

char* QZ_BRV_AMREFR_strcpy(char* dst, const char* src) {
  if (dst == nullptr) return dst;
  if (src == nullptr) src = "";
  return std::strcpy(dst, src);
}

char* QZ_BRV_AMREFR_strcat(char* dst, const char* src) {
  if (dst == nullptr || src == nullptr) return dst;
  return std::strcat(dst, src);
}

char* QZ_BRV_AMREFR_strCpy(char* dst, const char* src) {
  if (dst != nullptr && src != nullptr) std::strcpy(dst, src);
  return dst;
}

}  // extern "C"
