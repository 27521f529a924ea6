// The voice activity detector of G.729 Annex B: full-band and low-band energy, spectral
// distortion and zero-crossing rate of the frame against running means of the background
// noise, an initial decision by fourteen boundaries in that feature space, then hangover and
// smoothing. Energies are log10 values in Q11 (2048 = 10 dB).
#include "g729_encoder.h"

using namespace g729ab_op;

namespace {

enum { kNoise = 0, kVoice = 1 };
constexpr Word16 kInitFrame = 32;  // frames of the initial mean estimate
constexpr Word16 kInitCount = 20;
constexpr int kZcStart = 120;  // the frame's samples within the analysis window
constexpr int kZcEnd = 200;

// Weights of the background means' update (Q15): of the old mean and of the frame's value,
// for the energies, the zero-crossing rate and the LSFs; stage 0 for the first 20 updates,
// then one stage per 10 more, the last from 60 on. Stage 0's LSF weights are the standard's
// 19661 and 13017, which do not sum to one: the mean LSFs shrink a little with each update.
struct UpdateWeights {
  Word16 energy, energy_new, zc, zc_new, lsf, lsf_new;
};
const UpdateWeights kUpdateWeights[6] = {
    {24576, 8192, 26214, 6554, 19661, 13017}, {31130, 1638, 30147, 2621, 21299, 11469},
    {31785, 983, 30802, 1966, 22938, 9830},   {32440, 328, 31457, 1311, 24576, 8192},
    {32604, 164, 32440, 328, 24576, 8192},    {32604, 164, 32702, 66, 24576, 8192},
};

// log10 of the energy r (hi, lo) x 2^(exp_R0 - 2) per sample of the window, Q11.
Word16 log_energy(Word32 r, Word16 exp_R0) {
  Word16 exp, frac;
  QZ_BRV_G729AB_Log2(r, &exp, &frac);
  Word32 acc0 = Mpy_32_16(exp, frac, 9864);  // log10(2), Q15
  Word16 i = sub(sub(exp_R0, 1), 1);
  acc0 = L_mac(acc0, 9864, i);
  acc0 = L_shl(acc0, 11);
  return sub(extract_h(acc0), 4875);  // less log10(240)
}

// x m + k c, shifted right by sh, plus y in the upper half: one side of a boundary.
Word32 line(Word16 x, Word16 m, Word16 k, Word16 c, Word16 sh, Word16 y) {
  return L_add(L_shr(L_mac(L_mult(x, m), k, c), sh), L_deposit_h(y));
}

// a1 b1 + a2 b2 + a3 b3 as a chain of L_mac.
Word32 sum3(Word16 a1, Word16 b1, Word16 a2, Word16 b2, Word16 a3, Word16 b3) {
  return L_mac(L_mac(L_mult(a1, b1), a2, b2), a3, b3);
}

// The initial decision: voice when the features lie beyond any of fourteen linear
// boundaries. The first two leave noise under a tent over dSZC: voice when SD is above
// 0.00175 dSZC + 0.00085 or above -0.00455 dSZC + 0.00116.
Word16 make_dec(Word16 dSLE, Word16 dSE, Word16 SD, Word16 dSZC) {
  const bool voice =
      // SD against dSZC
      line(dSZC, -14680, 8192, -28521, 8, SD) > 0 || line(dSZC, 19065, 8192, -19446, 7, SD) > 0 ||
      // dSE against dSZC
      line(dSZC, 20480, 8192, 16384, 2, dSE) < 0 || line(dSZC, -16384, 8192, 19660, 2, dSE) < 0 ||
      sum3(dSE, 32767, 1024, 30802, 0, 0) < 0 ||
      // dSE against SD
      sum3(SD, -28160, 64, 19988, dSE, 512) < 0 || sum3(SD, 32767, 32, -30199, 0, 0) > 0 ||
      // dSLE against dSZC
      line(dSZC, -20480, 8192, 22938, 2, dSLE) < 0 || line(dSZC, 23831, 4096, 31576, 2, dSLE) < 0 ||
      sum3(dSLE, 32767, 2048, 17367, 0, 0) < 0 ||
      // dSLE against SD
      sum3(SD, -22400, 32, 25395, dSLE, 256) < 0 ||
      // dSLE against dSE
      line(dSE, -30427, 256, -29959, 0, dSLE) > 0 ||
      sum3(dSE, 24576, dSLE, 16384, 1024, 29491) < 0 || line(dSE, -23406, 512, 28087, 0, dSLE) < 0;
  return voice ? kVoice : kNoise;
}

}  // namespace

extern "C" void QZ_BRV_G729AB_vad(G729AB_ENC_STATE* st, Word16 rc, const Word16* lsf,
                                  const Word16* r_h, const Word16* r_l, Word16 exp_R0,
                                  const Word16* sigpp) {
  // The frame count runs from 1; after 32767 it continues at 256, past the initial phase.
  st->frm_count = (st->frm_count == zev_bop::kMax16) ? 256 : add(st->frm_count, 1);
  const Word16 frm_count = st->frm_count;
  Word16 marker;

  // Full-band and low-band energy.
  const Word16 ENERGY = log_energy(L_Comp(r_h[0], r_l[0]), exp_R0);
  // 2 (sum over i >= 1 of 2 r_h[i] lbf[i]) + 2 r_h[0] lbf[0]; the inner sum stays below 2^31
  // (the lags' correlations sum to less than 16627 in magnitude).
  Word32 acc0 = 0;
  for (int i = 1; i <= G729_NP; ++i)
    acc0 += static_cast<int32_t>(r_h[i]) * QZ_BRV_G729AB_lbf_corr2[i];
  acc0 = L_shl(acc0, 1);
  acc0 = L_add(acc0, static_cast<int32_t>(r_h[0]) * QZ_BRV_G729AB_lbf_corr2[0]);
  const Word16 ENERGY_low = log_energy(acc0, exp_R0);

  // Spectral distortion against the mean LSFs.
  acc0 = 0;
  for (int i = 0; i < G729_M; ++i) {
    Word16 j = sub(lsf[i], st->MeanLSF[i]);
    acc0 = L_mac(acc0, j, j);
  }
  const Word16 SD = extract_h(acc0);

  // Zero crossings of the frame (Q15, 1/80 each).
  Word16 ZC = 0;
  for (int i = kZcStart + 1; i <= kZcEnd; ++i)
    if (mult(sigpp[i - 1], sigpp[i]) < 0) ZC = add(ZC, 410);

  // The minimum energy of the last 128 frames, in blocks of 8.
  if (sub(frm_count, 129) < 0) {
    if (sub(ENERGY, st->Min) < 0) {
      st->Min = ENERGY;
      st->Prev_Min = ENERGY;
    }
    if ((frm_count & 0x0007) == 0) {
      st->Min_buffer[sub(shr(frm_count, 3), 1)] = st->Min;
      st->Min = zev_bop::kMax16;
    }
  }
  if ((frm_count & 0x0007) == 0) {
    st->Prev_Min = st->Min_buffer[0];
    for (int i = 1; i < 16; ++i)
      if (sub(st->Min_buffer[i], st->Prev_Min) < 0) st->Prev_Min = st->Min_buffer[i];
  }
  if (sub(frm_count, 129) >= 0) {
    if ((frm_count & 0x0007) == 1) {
      st->Min = st->Prev_Min;
      st->Next_Min = zev_bop::kMax16;
    }
    if (sub(ENERGY, st->Min) < 0) st->Min = ENERGY;
    if (sub(ENERGY, st->Next_Min) < 0) st->Next_Min = ENERGY;
    if ((frm_count & 0x0007) == 0) {
      for (int i = 0; i < 15; ++i) st->Min_buffer[i] = st->Min_buffer[i + 1];
      st->Min_buffer[15] = st->Next_Min;
      st->Prev_Min = st->Min_buffer[0];
      for (int i = 1; i < 16; ++i)
        if (sub(st->Min_buffer[i], st->Prev_Min) < 0) st->Prev_Min = st->Min_buffer[i];
    }
  }

  // The first 32 frames: the means of the frames above 15 dB.
  if (sub(frm_count, kInitFrame) <= 0) {
    if (sub(ENERGY, 3072) < 0) {
      marker = kNoise;
      st->less_count = add(st->less_count, 1);
    } else {
      marker = kVoice;
      acc0 = L_deposit_h(st->MeanE);
      acc0 = L_mac(acc0, ENERGY, 1024);
      st->MeanE = extract_h(acc0);
      acc0 = L_deposit_h(st->MeanSZC);
      acc0 = L_mac(acc0, ZC, 1024);
      st->MeanSZC = extract_h(acc0);
      for (int i = 0; i < G729_M; ++i) {
        acc0 = L_deposit_h(st->MeanLSF[i]);
        acc0 = L_mac(acc0, lsf[i], 1024);
        st->MeanLSF[i] = extract_h(acc0);
      }
    }
  }

  if (sub(frm_count, kInitFrame) >= 0) {
    if (sub(frm_count, kInitFrame) == 0) {
      // Sums of 32 - less_count frames to means.
      const Word16 factor = QZ_BRV_G729AB_factor_fx[st->less_count];
      const Word16 shift = QZ_BRV_G729AB_shift_fx2[st->less_count];
      st->MeanE = extract_h(L_shl(static_cast<int32_t>(st->MeanE) * factor, shift));
      st->MeanSZC = extract_h(L_shl(static_cast<int32_t>(st->MeanSZC) * factor, shift));
      for (int i = 0; i < G729_M; ++i)
        st->MeanLSF[i] = extract_h(L_shl(static_cast<int32_t>(st->MeanLSF[i]) * factor, shift));
      st->MeanSE = sub(st->MeanE, 2048);   // 10 dB below
      st->MeanSLE = sub(st->MeanE, 2458);  // 12 dB below
    }

    const Word16 dSE = sub(st->MeanSE, ENERGY);
    const Word16 dSLE = sub(st->MeanSLE, ENERGY_low);
    const Word16 dSZC = sub(st->MeanSZC, ZC);

    if (sub(ENERGY, 3072) < 0) {
      marker = kNoise;
    } else {
      marker = make_dec(dSLE, dSE, SD, dSZC);
    }

    // Smoothing: a short dip after voice stays voice; up to four frames of hangover.
    st->v_flag = 0;
    if (st->pastVad == kVoice && marker == kNoise && add(dSE, 410) < 0 && sub(ENERGY, 3072) > 0) {
      marker = kVoice;
      st->v_flag = 1;
    }
    if (st->flag == 1) {
      if (st->ppastVad == kVoice && st->pastVad == kVoice && marker == kNoise &&
          sub(abs_s(sub(st->prev_energy_vad, ENERGY)), 614) <= 0) {
        st->count_ext = add(st->count_ext, 1);
        marker = kVoice;
        st->v_flag = 1;
        if (sub(st->count_ext, 4) <= 0) {
          st->flag = 1;
        } else {
          st->count_ext = 0;
          st->flag = 0;
        }
      }
    } else {
      st->flag = 1;
    }
    if (marker == kNoise) st->count_sil = add(st->count_sil, 1);
    if (marker == kVoice && sub(st->count_sil, 10) > 0 &&
        sub(sub(ENERGY, st->prev_energy_vad), 614) <= 0) {
      marker = kNoise;
      st->count_sil = 0;
    }
    if (marker == kVoice) st->count_sil = 0;
    if (sub(sub(ENERGY, 614), st->MeanSE) < 0 && sub(frm_count, 128) > 0 && st->v_flag == 0 &&
        sub(rc, 19661) < 0)
      marker = kNoise;

    // Background update on quiet, flat frames, fast at first, then slower.
    if (sub(sub(ENERGY, 614), st->MeanSE) < 0 && sub(rc, 24576) < 0 && sub(SD, 83) < 0) {
      st->count_update = add(st->count_update, 1);
      // The weights of the old mean and of the frame, by the updates so far.
      const Word16 stage = st->count_update < kInitCount + 40
                               ? static_cast<Word16>(st->count_update < kInitCount
                                                         ? 0
                                                         : (st->count_update - kInitCount) / 10 + 1)
                               : 5;
      const UpdateWeights& w = kUpdateWeights[stage];
      const auto mix = [](Word16 keep, Word16 mean, Word16 take, Word16 value) {
        return extract_h(L_mac(L_mult(keep, mean), take, value));
      };
      st->MeanSE = mix(w.energy, st->MeanSE, w.energy_new, ENERGY);
      st->MeanSLE = mix(w.energy, st->MeanSLE, w.energy_new, ENERGY_low);
      st->MeanSZC = mix(w.zc, st->MeanSZC, w.zc_new, ZC);
      for (int i = 0; i < G729_M; ++i)
        st->MeanLSF[i] = mix(w.lsf, st->MeanLSF[i], w.lsf_new, lsf[i]);
    }

    if (sub(frm_count, 128) > 0 &&
        ((sub(st->MeanSE, st->Min) < 0 && sub(SD, 83) < 0) || sub(st->MeanSE, st->Min) > 2048)) {
      st->MeanSE = st->Min;
      st->count_update = 0;
    }
  }
  st->prev_energy_vad = ENERGY;
  st->Vad = marker;
}
