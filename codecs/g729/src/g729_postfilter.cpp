// The decoder's post-filter (long-term filter on the residual, short-term filter with tilt
// compensation, adaptive gain control) and its 100 Hz output high-pass filter.
#include "g729_decoder.h"
#include "g729_dot.h"

using namespace g729ab_op;

namespace {

constexpr Word16 kMu = 26214;         // tilt factor 0.8
constexpr Word16 kAgcFac = 29491;     // gain smoothing 0.9
constexpr Word16 kAgcFac1 = 3276;     // 1 - 0.9, Q15 (the gain factors are Q12)
constexpr Word16 kGammaP = 16384;     // long-term weight 0.5
constexpr Word16 kInvGammaP = 21845;  // 1 / (1 + 0.5)
constexpr Word16 kGammaP2 = 10923;    // 0.5 / (1 + 0.5)

// Output filter b (Q13) and a (Q13) of the 100 Hz high-pass.
constexpr Word16 kB100[3] = {7699, -15398, 7699};
constexpr Word16 kA100[3] = {8192, 15836, -7667};

// Long-term post-filter: the integer lag in t0_min..t0_max with the largest correlation of
// the residual scaled by 1/4 (the first of equal ones), weighted by the prediction gain, or
// no filtering below 3 dB. signal[-143..39] is the residual with its history.
void pit_pst_filt(const Word16* signal, Word16 t0_min, Word16 t0_max, Word16* signal_pst) {
  Word16 scal_buf[G729_PIT_MAX + G729_L_SUBFR];
  Word16* scal_sig = scal_buf + G729_PIT_MAX;
  for (int j = -t0_max; j < G729_L_SUBFR; ++j) scal_sig[j] = shr(signal[j], 2);

  // |scal| <= 8192; when the region is quieter than 5181 no correlation chain can saturate.
  const int32_t peak = abs_max(scal_sig - t0_max, G729_L_SUBFR + t0_max);
  const bool fit = products_fit(G729_L_SUBFR * peak, peak);
  Word32 cor_max = zev_bop::kMin32;
  Word16 t0 = t0_min;
  for (Word16 i = t0_min; i <= t0_max; ++i) {
    const Word16* deb = scal_sig - i;
    Word32 corr;
    if (fit) {
      int32_t sum = 0;
      for (int j = 0; j < G729_L_SUBFR; ++j) sum += static_cast<int32_t>(scal_sig[j]) * deb[j];
      corr = 2 * sum;
    } else {
      corr = mac_chain(0, scal_sig, deb, G729_L_SUBFR);
    }
    if (L_sub(corr, cor_max) > 0) {
      cor_max = corr;
      t0 = i;
    }
  }
  Word32 ener = energy_chain(1, scal_sig - t0, G729_L_SUBFR);
  Word32 ener0 = energy_chain(1, scal_sig, G729_L_SUBFR);
  if (cor_max < 0) cor_max = 0;

  Word32 temp = cor_max;
  if (ener > temp) temp = ener;
  if (ener0 > temp) temp = ener0;
  Word16 j = norm_l(temp);
  Word16 cmax = round_h(L_shl(cor_max, j));
  Word16 en = round_h(L_shl(ener, j));
  Word16 en0 = round_h(L_shl(ener0, j));

  // cmax^2 - en en0 / 2 < 0: prediction gain below 3 dB.
  temp = L_mult(cmax, cmax);
  temp = L_sub(temp, L_shr(L_mult(en, en0), 1));
  if (temp < 0) {
    Copy(signal, signal_pst, G729_L_SUBFR);
    return;
  }
  Word16 g0, gain;
  if (sub(cmax, en) > 0) {  // pitch gain above 1
    g0 = kInvGammaP;
    gain = kGammaP2;
  } else {
    cmax = shr(mult(cmax, kGammaP), 1);
    en = shr(en, 1);
    Word16 i = add(cmax, en);
    if (i > 0) {
      gain = div_s(cmax, i);
      g0 = sub(32767, gain);
    } else {
      g0 = 32767;
      gain = 0;
    }
  }
  for (int i = 0; i < G729_L_SUBFR; ++i)
    signal_pst[i] = add(mult(g0, signal[i]), mult(gain, signal[i - t0]));
}

// Tilt compensation: x[i] -= g x[i-1], with the last sample of the previous subframe.
void preemphasis(Word16* signal, Word16 g, Word16* mem_pre) {
  Word16 temp = signal[G729_L_SUBFR - 1];
  for (int i = G729_L_SUBFR - 1; i > 0; --i) signal[i] = sub(signal[i], mult(g, signal[i - 1]));
  signal[0] = sub(signal[0], mult(g, *mem_pre));
  *mem_pre = temp;
}

// Scales the post-filtered subframe to the synthesis' energy with a smoothed gain.
void agc(const Word16* sig_in, Word16* sig_out, Word16* past_gain) {
  Word16 scaled[G729_L_SUBFR];
  for (int i = 0; i < G729_L_SUBFR; ++i) scaled[i] = shr(sig_out[i], 2);
  Word32 s = energy_chain(0, scaled, G729_L_SUBFR);
  if (s == 0) {
    *past_gain = 0;
    return;
  }
  Word16 exp = sub(norm_l(s), 1);
  Word16 gain_out = round_h(L_shl(s, exp));

  for (int i = 0; i < G729_L_SUBFR; ++i) scaled[i] = shr(sig_in[i], 2);
  s = energy_chain(0, scaled, G729_L_SUBFR);
  Word16 g0;
  if (s == 0) {
    g0 = 0;
  } else {
    Word16 i = norm_l(s);
    Word16 gain_in = round_h(L_shl(s, i));
    exp = sub(exp, i);
    // g0 = (1 - 0.9) sqrt(gain_in / gain_out), Q12
    s = L_deposit_l(div_s(gain_out, gain_in));
    s = L_shl(s, 7);
    s = L_shr(s, exp);
    s = QZ_BRV_G729AB_Inv_sqrt(s);
    i = round_h(L_shl(s, 9));
    g0 = mult(i, kAgcFac1);
  }
  // The gains are not negative, so L_mult cannot saturate; L_shl by 3 can.
  Word16 gain = *past_gain;
  for (int i = 0; i < G729_L_SUBFR; ++i) {
    gain = mult(gain, kAgcFac);
    gain = add(gain, g0);
    int64_t v = 16 * static_cast<int64_t>(static_cast<int32_t>(sig_out[i]) * gain);
    if (v > zev_bop::kMax32) v = zev_bop::kMax32;
    if (v < zev_bop::kMin32) v = zev_bop::kMin32;
    sig_out[i] = static_cast<Word16>(v >> 16);
  }
  *past_gain = gain;
}

// The output high-pass at 100 Hz with the output doubled (with saturation).
void post_process(G729AB_DEC_STATE* st, Word16* signal) {
  G729_HighpassMemory mem{st->post_x, st->post_y1, st->post_y2};
  G729_highpass(kB100, kA100, 2, 1, signal, signal, &mem);
  st->post_x = mem.x;
  st->post_y1 = mem.y1;
  st->post_y2 = mem.y2;
}

}  // namespace

extern "C" void QZ_BRV_G729AB_Post_Filter(G729AB_DEC_STATE* st, const Word16* az, const Word16* t0,
                                          Word16 vad) {
  Word16* syn = st->synth_buf + G729_M;
  Word16* syn_pst = st->syn_pst_buf + G729_M;
  Word16* res2 = st->res2_buf + G729_PIT_MAX;
  Copy(st->syn_past, st->synth_buf, G729_M);

  for (int i_subfr = 0, k = 0; i_subfr < G729_L_FRAME; i_subfr += G729_L_SUBFR, ++k) {
    const Word16* a = az + k * G729_MP1;
    Word16 t0_min = sub(t0[k], 3);
    Word16 t0_max = add(t0_min, 6);
    if (sub(t0_max, G729_PIT_MAX) > 0) {
      t0_max = G729_PIT_MAX;
      t0_min = sub(t0_max, 6);
    }
    Word16 ap3[G729_MP1], ap4[G729_MP1];
    G729_weight_az(a, QZ_BRV_G729AB_gamma_n, ap3);
    G729_weight_az(a, QZ_BRV_G729AB_gamma_d, ap4);

    // Residual through A(z/0.55), with its history.
    QZ_BRV_G729AB_Residu(ap3, &syn[i_subfr], res2);
    Word16 res2_pst[G729_L_SUBFR];
    if (sub(vad, 1) == 0) {
      pit_pst_filt(res2, t0_min, t0_max, res2_pst);
    } else {
      Copy(res2, res2_pst, G729_L_SUBFR);
    }

    // Tilt from the impulse response of A(z/0.55) / A(z/0.70).
    Word16 h_buf[G729_M + G729_L_H] = {0};
    Word16* h = h_buf + G729_M;
    Copy(ap3, h, G729_MP1);
    G729_syn_filt(ap4, h, h, G729_L_H);
    Word16 temp1 = extract_h(energy_chain(0, h, G729_L_H));
    Word16 temp2 = extract_h(mac_chain(0, h, h + 1, G729_L_H - 1));
    if (temp2 <= 0) {
      temp2 = 0;
    } else {
      temp2 = mult(temp2, kMu);
      temp2 = div_s(temp2, temp1);
    }
    preemphasis(res2_pst, temp2, &st->mem_pre);

    // Synthesis through 1/A(z/0.70) (its past is its own output before the gain control,
    // kept in syn_pst_buf[0..9]) and gain control.
    Word16 pst[G729_M + G729_L_SUBFR];
    Copy(st->syn_pst_buf, pst, G729_M);
    G729_syn_filt(ap4, res2_pst, pst + G729_M, G729_L_SUBFR);
    Copy(pst + G729_L_SUBFR, st->syn_pst_buf, G729_M);
    Copy(pst + G729_M, &syn_pst[i_subfr], G729_L_SUBFR);
    agc(&syn[i_subfr], &syn_pst[i_subfr], &st->past_gain);

    Copy(&st->res2_buf[G729_L_SUBFR], st->res2_buf, G729_PIT_MAX);
  }
  Copy(&syn[G729_L_FRAME - G729_M], st->syn_past, G729_M);
  Copy(syn_pst, syn, G729_L_FRAME);
  post_process(st, syn);
}
