// Decoding of the pitch and code gains of one subframe, with the concealment of bad frames
// from the medians of the last five gains.
#include "amrwb_dsp.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

namespace amrwb {
namespace {

constexpr Word16 kPred[4] = {4096, 3277, 2458, 1638};  // MA prediction, Q13
constexpr Word16 kMeanEner = 30;                       // dB

// Attenuations by the bad-frame state 0..6 (Q15): pitch and code gain, for unusable frames
// and for bad frames whose parameters are usable.
constexpr Word16 kPdownUnusable[7] = {32767, 31130, 29491, 24576, 7537, 1638, 328};
constexpr Word16 kPdownUsable[7] = {32767, 32113, 31457, 24576, 7537, 1638, 328};
constexpr Word16 kCdownUnusable[7] = {32767, 16384, 8192, 8192, 8192, 4915, 3277};
constexpr Word16 kCdownUsable[7] = {32767, 32113, 32113, 32113, 32113, 32113, 22938};

// Layout of the decoder's gain memory (22 words).
constexpr int kPastQuaEn = 0, kPbuf = 4, kPrevGc = 9, kPastGainPit = 10, kPastGainCode = 11,
              kGbuf = 12, kPbuf2 = 17;

void Push5(Word16* buf, Word16 value) {
  for (int i = 0; i < 4; ++i) buf[i] = buf[i + 1];
  buf[4] = value;
}

void PushEnergy(Word16* past_qua_en, Word16 value) {
  for (int i = 3; i > 0; --i) past_qua_en[i] = past_qua_en[i - 1];
  past_qua_en[0] = value;
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

void QZ_BRV_AMRWB_D_gain2(int16_t index, int16_t nbits, const int16_t* code, int16_t* gain_pit,
                          int32_t* gain_cod, const int16_t* bfi, int16_t prev_bfi, int16_t state,
                          int16_t unusable_frame, int16_t vad_hist, int16_t* mem) {
  Word16* past_qua_en = mem + kPastQuaEn;
  Word16* pbuf = mem + kPbuf;
  Word16* gbuf = mem + kGbuf;
  Word16& prev_gc = mem[kPrevGc];
  Word16& past_gain_pit = mem[kPastGainPit];
  Word16& past_gain_code = mem[kPastGainCode];

  // 1 / sqrt(energy of the code / 64), Q12.
  Word16 exp;
  Word32 L = QZ_BRV_AMRWB_Dot_product12(code, code, 64, &exp);
  exp = sub(exp, 24);  // code in Q9, divided by 64
  Isqrt_n(&L, &exp);
  const Word16 gcode_inov = extract_h(L_shl(L, sub(exp, 3)));

  if (*bfi != 0) {
    Word16 m = QZ_BRV_AMRWB_median5(pbuf + 2);
    past_gain_pit = m > 15565 ? 15565 : m;  // at most 0.95
    *gain_pit =
        mult(unusable_frame != 0 ? kPdownUnusable[state] : kPdownUsable[state], past_gain_pit);
    m = QZ_BRV_AMRWB_median5(gbuf + 2);
    if (vad_hist > 2) {
      past_gain_code = m;
    } else {
      past_gain_code = mult(unusable_frame != 0 ? kCdownUnusable[state] : kCdownUsable[state], m);
    }
#ifdef AMRWB_OPENCORE_GAIN_HISTORY
    // Test builds only: opencore-amrwb's form, half the mean, the oldest energy kept.
    L = 0;
    for (int i = 0; i < 4; ++i) L += past_qua_en[i];
    Word16 qua_ener = static_cast<Word16>(static_cast<Word16>(L >> 3) - 3072);
    if (qua_ener < -14336) qua_ener = -14336;
    past_qua_en[2] = past_qua_en[1];
    past_qua_en[1] = past_qua_en[0];
    past_qua_en[0] = qua_ener;
#else
    // The mean of the past energies, 3 dB down, at least -14 dB.
    L = 0;
    for (int i = 0; i < 4; ++i) L = L_mac(L, past_qua_en[i], 8192);
    Word16 qua_ener = sub(extract_h(L), 3072);
    if (qua_ener < -14336) qua_ener = -14336;
    PushEnergy(past_qua_en, qua_ener);
#endif
    Push5(gbuf, past_gain_code);
    Push5(pbuf, past_gain_pit);
    *gain_cod = L_mult(past_gain_code, gcode_inov);  // Q3 x Q12 -> Q16
    return;
  }

  // Predicted gain, as in the encoder.
  L = L_shl(L_deposit_h(kMeanEner), 8);
  for (int i = 0; i < 4; ++i) L = L_mac(L, kPred[i], past_qua_en[i]);
  Word16 gcode0 = extract_h(L);
  L = L_shr(L_mult(gcode0, 5443), 8);
  Word16 exp_gcode0, frac;
  L_Extract(L, &exp_gcode0, &frac);
  gcode0 = extract_l(Pow2(14, frac));
  exp_gcode0 = sub(exp_gcode0, 14);

  const Word16* entry =
      (nbits == 6 ? QZ_BRV_AMRWB_t_qua_gain6b : QZ_BRV_AMRWB_t_qua_gain7b) + 2 * index;
  *gain_pit = entry[0];
  const Word16 g_code = entry[1];
  *gain_cod = L_shl(L_mult(g_code, gcode0), add(exp_gcode0, 4));

  // After a bad frame, a gain above 100 is held to 1.25 times the last good one.
  if (prev_bfi == 1) {
    L = L_mult(prev_gc, 5120);
    if (L_sub(*gain_cod, 6553600) > 0 && L_sub(*gain_cod, L) > 0) *gain_cod = L;
  }

  past_gain_code = round_h(L_shl(*gain_cod, 3));
  prev_gc = past_gain_code;
  past_gain_pit = *gain_pit;
#ifdef AMRWB_OPENCORE_GAIN_HISTORY
  // Test builds only: opencore-amrwb's shift, which repeats the second entry and loses the
  // newest.
  gbuf[0] = gbuf[1];
  pbuf[0] = pbuf[1];
  mem[kPbuf2] = mem[kPbuf2 + 1];
  gbuf[4] = past_gain_code;
  pbuf[4] = past_gain_pit;
  mem[kPbuf2 + 4] = past_gain_pit;
#else
  Push5(gbuf, past_gain_code);
  Push5(pbuf, past_gain_pit);
  Push5(mem + kPbuf2, past_gain_pit);
#endif

  Word16 hi, lo;
  L_Extract(*gain_cod, &hi, &lo);
  *gain_cod = L_shl(Mpy_32_16(hi, lo, gcode_inov), 3);

  Log2(L_deposit_l(g_code), &exp, &frac);
  L = Mpy_32_16(sub(exp, 11), frac, 24660);
  PushEnergy(past_qua_en, extract_l(L_shr(L, 3)));
}

}  // extern "C"
