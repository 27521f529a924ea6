// The codec library's plain string and memory functions. Counts are signed: a count not above
// 0, or a null buffer, does nothing.
#include <cstring>

#include "g729_common.h"

extern "C" {

int32_t QZ_BRV_G729AB_strlen(const char* text) {
  return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

char* QZ_BRV_G729AB_strcpy(char* dst, const char* src) {
  if (dst != nullptr && src != nullptr) std::strcpy(dst, src);
  return dst;
}

char* QZ_BRV_G729AB_strcat(char* dst, const char* src) {
  if (dst != nullptr && src != nullptr) std::strcat(dst, src);
  return dst;
}

void* QZ_BRV_G729AB_memset(void* buf, int32_t value, int32_t count) {
  if (buf != nullptr && count > 0) std::memset(buf, value, static_cast<size_t>(count));
  return buf;
}

void* QZ_BRV_G729AB_memcpy(void* dst, const void* src, int32_t count) {
  if (dst != nullptr && src != nullptr && count > 0)
    std::memcpy(dst, src, static_cast<size_t>(count));
  return dst;
}

}  // extern "C"
