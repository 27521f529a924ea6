#include "ilbc_double.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ilbc_codec.h"

struct QZ_BRV_ILBC_CODEC {
  QZ_BRV_ILBC_KIND kind;
  int mode;
};

namespace ilbc_double {

bool fail_create = false;
bool fail_decode = false;

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

void Reset() {
  Calls().clear();
  fail_create = false;
  fail_decode = false;
}

}  // namespace ilbc_double

namespace {

const char* Side(const QZ_BRV_ILBC_CODEC* c) {
  return c->kind == QZ_BRV_ILBC_ENCODER ? "enc" : "dec";
}
int Samples(int mode) { return mode == 30 ? 240 : 160; }
int Bytes(int mode) { return mode == 30 ? 50 : 38; }

}  // namespace

QZ_BRV_ILBC_CODEC* QZ_BRV_ILBC_Create(QZ_BRV_ILBC_KIND kind) {
  ilbc_double::Calls().push_back(kind == QZ_BRV_ILBC_ENCODER ? "create enc" : "create dec");
  if (ilbc_double::fail_create) return nullptr;
  auto* c = static_cast<QZ_BRV_ILBC_CODEC*>(std::malloc(sizeof(QZ_BRV_ILBC_CODEC)));
  c->kind = kind;
  c->mode = 0;
  return c;
}

void QZ_BRV_ILBC_Free(QZ_BRV_ILBC_CODEC* c) {
  if (c == nullptr) return;
  ilbc_double::Calls().push_back(std::string("free ") + Side(c));
  std::free(c);
}

int QZ_BRV_ILBC_Init(QZ_BRV_ILBC_CODEC* c, int mode) {
  ilbc_double::Calls().push_back(std::string("init ") + Side(c) + " " + std::to_string(mode));
  c->mode = mode;
  return 0;
}

int QZ_BRV_ILBC_Mode(const QZ_BRV_ILBC_CODEC* c) { return c->mode; }

int QZ_BRV_ILBC_EncodeBlock(QZ_BRV_ILBC_CODEC* c, const int16_t* pcm, uint8_t* out) {
  ilbc_double::Calls().push_back("encode " + std::to_string(c->mode));
  const int n = Bytes(c->mode);
  std::memset(out, 0xEE, n);
  out[0] = static_cast<uint8_t>(0xE0 + c->mode / 10);
  out[1] = static_cast<uint8_t>(pcm[0] & 0xff);
  // Touch the whole block, so that the sanitizer sees a short input.
  volatile int16_t last = pcm[Samples(c->mode) - 1];
  (void)last;
  return n;
}

int QZ_BRV_ILBC_DecodeFrame(QZ_BRV_ILBC_CODEC* c, const uint8_t* frame, int len, int16_t* out,
                            int16_t* speech_type) {
  ilbc_double::Calls().push_back("decode " + std::to_string(c->mode) + " " + std::to_string(len));
  if (ilbc_double::fail_decode || len != Bytes(c->mode)) return -1;
  volatile uint8_t last = frame[len - 1];
  (void)last;
  for (int i = 0; i < Samples(c->mode); ++i)
    out[i] = static_cast<int16_t>(1000 * c->mode / 10 + frame[0] + i);
  *speech_type = 1;
  return Samples(c->mode);
}

int QZ_BRV_ILBC_Conceal(QZ_BRV_ILBC_CODEC* c, int16_t* out) {
  ilbc_double::Calls().push_back("conceal " + std::to_string(c->mode));
  for (int i = 0; i < Samples(c->mode); ++i) out[i] = -7;
  return Samples(c->mode);
}
