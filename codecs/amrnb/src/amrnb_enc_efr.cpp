// The GSM EFR transmit side: voice activity detection on the LP analysis results, the DTX
// control word with its hangover, the LSF and code-gain histories behind the comfort-noise
// reference, the comfort-noise excitation gain and its quantisation, and the SID words.
#include "amrnb_enc_efr.h"

#include <cstring>

#include "amrnb_enc_tables.h"
#include "amrnb_tables.h"

using namespace zev_bop;
using amrnb::EfrTxDtxState;
using amrnb::EfrVadConst;
using amrnb::EfrVadState;
using amrnb::kEfrGainHist;
using amrnb::kEfrHangover;
using amrnb::kM;
using amrnb::kSubfr;
using amrnb::Pfloat;

const EfrVadConst AG_SC_ef_vadcnst = {3670, 17, 32500, 19, 21667, 17203, 16927, 10, 20, 27083, 18};

namespace {

constexpr Word16 kEMargin = 27;
constexpr Word16 kBurstConst = 3;
constexpr Word16 kAdaptLimit = 8;
constexpr Word16 kLagThresh = 2;
constexpr Word16 kLagCountThresh = 4;
constexpr Word16 kFreqTh = 3189;
constexpr Word16 kPredTh = 1464;
constexpr Word32 kPnInitialSeed = 0x70816958;
constexpr Word16 kElapsedThreshold = 30;
constexpr Word16 kInvHangoverP1 = 0x7fff / 8;  // 1/8: the frame and its seven predecessors
constexpr Word16 kHalf = 0x3fff;               // 1/2: the frame's two sets
constexpr Word16 kInvGainHistP1 = 0x470;       // 1/29: the subframe and the 28 stored gains

Word16 Hi(Word32 x) { return static_cast<Word16>(x >> 16); }

// Predictor coefficients of order np from reflection coefficients, in Q12 (aav1[0] = 4096).
void StepUp(Word16 np, const Word16 vpar[], Word16 aav1[]) {
  Word32 L_coef[9], L_work[9];
  L_coef[0] = 0x20000000;
  L_coef[1] = L_shl(L_deposit_l(vpar[0]), 14);
  for (Word16 m = 2; m <= np; m++) {
    for (Word16 i = 1; i < m; i++) {
      L_work[i] = L_mac(L_coef[i], vpar[m - 1], extract_h(L_coef[m - i]));
    }
    for (Word16 i = 1; i < m; i++) L_coef[i] = L_work[i];
    L_coef[m] = L_shl(L_deposit_l(vpar[m - 1]), 14);
  }
  for (Word16 i = 0; i <= np; i++) aav1[i] = extract_h(L_shr(L_coef[i], 3));
}

// a < b for pseudo-floats of normalised mantissas.
bool Less(Pfloat a, Pfloat b) { return a.e < b.e || (a.e == b.e && a.m < b.m); }

}  // namespace

namespace amrnb {

Word32 EfrSeed(const EfrTxDtxState* st) {
  return static_cast<Word32>(static_cast<uint32_t>(static_cast<uint16_t>(st->L_pn_seed_tx[0]))
                                 << 16 |
                             static_cast<uint16_t>(st->L_pn_seed_tx[1]));
}

void SetEfrSeed(EfrTxDtxState* st, Word32 seed) {
  st->L_pn_seed_tx[0] = static_cast<int16_t>(static_cast<uint32_t>(seed) >> 16);
  st->L_pn_seed_tx[1] = static_cast<int16_t>(seed & 0xFFFF);
}

void LoadEfrVad(const int16_t* vadWords, EfrVadState* st) {
  std::memcpy(st, vadWords, sizeof(*st));
}

void StoreEfrVad(const EfrVadState* st, int16_t* vadWords) {
  std::memcpy(vadWords, st, sizeof(*st));
}

}  // namespace amrnb

// ---- Voice activity detector ------------------------------------------------------------------

void QZ_BRV_AMREFR_ef_vad_reset(EfrVadState* st, const EfrVadConst* c) {
  const int16_t type = st->vadType;
  std::memset(st, 0, sizeof(*st));
  st->vadType = type;
  st->rvad[0] = 24576;
  st->normrvad = 7;
  st->thvad_e = c->thvad_e;
  st->thvad_m = c->thvad_m;
  st->hangcount = -1;
  st->oldlag = c->oldlag;
  st->ptch = 1;
}

void QZ_BRV_AMREFR_ef_energy_computation(const Word32 rShifted[], const Word16 rvad[],
                                         Word16 normrvad, Pfloat acf0, Pfloat* pvad) {
  pvad->e = sub(add(acf0.e, 14), normrvad);
  Word32 L_temp = 0;
  for (int i = 1; i <= 8; i++) L_temp = L_mac(L_temp, Hi(rShifted[i]), rvad[i]);
  L_temp = L_add(L_temp, L_shr(L_mult(Hi(rShifted[0]), rvad[0]), 1));
  if (L_temp <= 0) L_temp = 1;
  const Word16 norm_prod = norm_l(L_temp);
  pvad->e = sub(pvad->e, norm_prod);
  pvad->m = extract_h(L_shl(L_temp, norm_prod));
}

void QZ_BRV_AMREFR_ef_acf_averaging(EfrVadState* st, const Word32 r[], Word16 scale, Word32 L_av0[],
                                    Word32 L_av1[]) {
  // The write positions come from a block that other detectors share.
  Word16 pt_sacf = st->pt_sacf, pt_sav0 = st->pt_sav0;
  if (pt_sacf < 0 || pt_sacf > 18 || pt_sacf % 9 != 0) pt_sacf = 0;
  if (pt_sav0 < 0 || pt_sav0 > 27 || pt_sav0 % 9 != 0) pt_sav0 = 0;
  for (int i = 0; i <= 8; i++) {
    const Word32 L_temp = L_shr(r[i], scale);
    L_av0[i] = L_add(st->L_sacf[i], L_temp);
    L_av0[i] = L_add(st->L_sacf[i + 9], L_av0[i]);
    L_av0[i] = L_add(st->L_sacf[i + 18], L_av0[i]);
    st->L_sacf[pt_sacf + i] = L_temp;
    L_av1[i] = st->L_sav0[pt_sav0 + i];
    st->L_sav0[pt_sav0 + i] = L_av0[i];
  }
  st->pt_sacf = static_cast<int16_t>(pt_sacf == 18 ? 0 : pt_sacf + 9);
  st->pt_sav0 = static_cast<int16_t>(pt_sav0 == 27 ? 0 : pt_sav0 + 9);
}

void QZ_BRV_AMREFR_ef_schur_recursion(const Word32 L_av1[], Word16 vpar[]) {
  if (L_av1[0] == 0) {
    for (int i = 0; i < 8; i++) vpar[i] = 0;
    return;
  }
  Word16 acf[9], pp[9], kk[9];
  const Word16 temp = norm_l(L_av1[0]);
  for (int k = 0; k <= 8; k++) acf[k] = extract_h(L_shl(L_av1[k], temp));
  for (int i = 1; i <= 7; i++) kk[9 - i] = acf[i];
  for (int i = 0; i <= 8; i++) pp[i] = acf[i];
  for (int n = 0; n < 8; n++) {
    if (pp[0] == 0 || pp[0] < abs_s(pp[1])) {
      for (int i = n; i < 8; i++) vpar[i] = 0;
      return;
    }
    vpar[n] = div_s(abs_s(pp[1]), pp[0]);
    if (pp[1] > 0) vpar[n] = negate(vpar[n]);
    if (n == 7) return;
    pp[0] = add(pp[0], mult_r(pp[1], vpar[n]));
    for (int m = 1; m <= 7 - n; m++) {
      pp[m] = add(pp[1 + m], mult_r(kk[9 - m], vpar[n]));
      kk[9 - m] = add(kk[9 - m], mult_r(pp[1 + m], vpar[n]));
    }
  }
}

void QZ_BRV_AMREFR_ef_step_up8(const Word16 vpar[], Word16 aav1[]) { StepUp(8, vpar, aav1); }

void QZ_BRV_AMREFR_ef_step_up2(const Word16 vpar[], Word16 aav1[]) { StepUp(2, vpar, aav1); }

void QZ_BRV_AMREFR_ef_compute_rav1(const Word16 aav1[], Word16 rav1[], Word16* scal_rav1) {
  Word32 L_work[9];
  for (int i = 0; i <= 8; i++) {
    L_work[i] = 0;
    for (int k = 0; k <= 8 - i; k++) L_work[i] = L_mac(L_work[i], aav1[k], aav1[k + i]);
  }
  *scal_rav1 = L_work[0] == 0 ? 0 : norm_l(L_work[0]);
  for (int i = 0; i <= 8; i++) rav1[i] = extract_h(L_shl(L_work[i], *scal_rav1));
}

void QZ_BRV_AMREFR_ef_predictor_values(const Word32 L_av1[], Word16 rav1[], Word16* scal_rav1) {
  Word16 vpar[8], aav1[9];
  QZ_BRV_AMREFR_ef_schur_recursion(L_av1, vpar);
  QZ_BRV_AMREFR_ef_step_up8(vpar, aav1);
  QZ_BRV_AMREFR_ef_compute_rav1(aav1, rav1, scal_rav1);
}

Word16 QZ_BRV_AMREFR_ef_spectral_comparison(const EfrVadConst* c, const Word16 rav1[],
                                            Word16 scal_rav1, const Word32 L_av0[],
                                            EfrVadState* st) {
  Word16 sav0[9];
  if (L_av0[0] == 0) {
    for (int i = 0; i <= 8; i++) sav0[i] = 0x0FFF;
  } else {
    const Word16 shift = sub(norm_l(L_av0[0]), 3);
    for (int i = 0; i <= 8; i++) sav0[i] = extract_h(L_shl(L_av0[i], shift));
  }
  Word32 L_sump = 0;
  for (int i = 1; i <= 8; i++) L_sump = L_mac(L_sump, rav1[i], sav0[i]);
  Word32 L_temp = L_sump < 0 ? L_negate(L_sump) : L_sump;
  Word32 L_dm;
  Word16 shift;
  if (L_temp == 0) {
    L_dm = 0;
    shift = 0;
  } else {
    // The partial sum over sav0[0], as a quotient with one integer bit.
    sav0[0] = shl(sav0[0], 3);
    shift = norm_l(L_temp);
    Word16 temp = extract_h(L_shl(L_temp, shift));
    Word16 divshift = 0;
    if (sav0[0] >= temp) {
      temp = div_s(temp, sav0[0]);
    } else {
      divshift = 1;
      temp = div_s(sub(temp, sav0[0]), sav0[0]);
    }
    L_dm = divshift == 1 ? 0x8000 : 0;
    L_dm = L_shl(L_add(L_dm, L_deposit_l(temp)), 1);
    if (L_sump < 0) L_dm = L_negate(L_dm);
  }
  L_dm = L_shl(L_dm, 14);
  L_dm = L_shr(L_dm, shift);
  L_dm = L_add(L_dm, L_shl(L_deposit_l(rav1[0]), 11));
  L_dm = L_shr(L_dm, scal_rav1);
  L_temp = L_sub(L_dm, st->L_lastdm);
  st->L_lastdm = L_dm;
  if (L_temp < 0) L_temp = L_negate(L_temp);
  return L_sub(L_temp, c->stat_thresh) < 0 ? 1 : 0;
}

Word16 QZ_BRV_AMREFR_ef_tone_detection(const Word16 rc[]) {
  Word16 a[3];
  QZ_BRV_AMREFR_ef_step_up2(rc, a);
  // 4 a2 - a1^2 (scaled): no tone without a complex pole pair.
  Word16 temp = shl(a[1], 3);
  Word32 L_den = L_mult(temp, temp);
  const Word32 L_num = L_sub(L_shl(L_deposit_h(a[2]), 3), L_den);
  if (L_num <= 0) return 0;
  // A pole below 385 Hz is no tone.
  if (a[1] < 0) {
    L_den = L_mult(extract_h(L_den), kFreqTh);
    if (L_sub(L_num, L_den) < 0) return 0;
  }
  Word16 prederr = 0x7FFF;
  for (int i = 0; i < 4; i++) prederr = mult(prederr, sub(0x7FFF, mult(rc[i], rc[i])));
  return prederr < kPredTh ? 1 : 0;
}

void QZ_BRV_AMREFR_ef_threshold_adaptation(EfrVadState* st, const EfrVadConst* c, Word16 stat,
                                           Word16 tone, const Word16 rav1[], Word16 scal_rav1,
                                           Pfloat pvad, Pfloat acf0) {
  // A quiet frame holds the threshold at its floor.
  if (acf0.e < c->e_pth || (acf0.e == c->e_pth && acf0.m < c->m_pth)) {
    st->thvad_e = c->e_plev;
    st->thvad_m = c->m_plev;
    return;
  }
  // No adaptation in periodic, tonal or spectrally changing frames.
  if (st->ptch == 1 || stat == 0 || tone == 1) {
    st->adaptcount = 0;
    return;
  }
  st->adaptcount = add(st->adaptcount, 1);
  if (st->adaptcount <= kAdaptLimit) return;

  Pfloat thvad{st->thvad_e, st->thvad_m};
  // thvad - thvad/32
  thvad.m = sub(thvad.m, shr(thvad.m, 5));
  if (thvad.m < 0x4000) {
    thvad.m = shl(thvad.m, 1);
    thvad.e = sub(thvad.e, 1);
  }
  // pvad * fac
  Word32 L_temp = L_shr(L_mult(pvad.m, c->fac), 15);
  Pfloat p_temp{add(pvad.e, 1), 0};
  if (L_temp > 0x7FFF) {
    L_temp = L_shr(L_temp, 1);
    p_temp.e = add(p_temp.e, 1);
  }
  p_temp.m = extract_l(L_temp);
  // Below pvad * fac the threshold grows by 1/16, up to pvad * fac.
  if (Less(thvad, p_temp)) {
    L_temp = L_add(L_deposit_l(thvad.m), L_deposit_l(shr(thvad.m, 4)));
    if (L_sub(L_temp, 0x7FFF) > 0) {
      thvad.m = extract_l(L_shr(L_temp, 1));
      thvad.e = add(thvad.e, 1);
    } else {
      thvad.m = extract_l(L_temp);
    }
    if (Less(p_temp, thvad)) thvad = p_temp;
  }
  // pvad + margin caps the threshold.
  if (pvad.e == kEMargin) {
    L_temp = L_add(L_deposit_l(pvad.m), L_deposit_l(c->m_margin));
    p_temp.m = extract_l(L_shr(L_temp, 1));
    p_temp.e = add(pvad.e, 1);
  } else if (pvad.e > kEMargin) {
    L_temp = L_add(L_deposit_l(pvad.m), L_deposit_l(shr(c->m_margin, sub(pvad.e, kEMargin))));
    if (L_sub(L_temp, 0x7FFF) > 0) {
      p_temp.e = add(pvad.e, 1);
      p_temp.m = extract_l(L_shr(L_temp, 1));
    } else {
      p_temp.e = pvad.e;
      p_temp.m = extract_l(L_temp);
    }
  } else {
    L_temp = L_add(L_deposit_l(c->m_margin), L_deposit_l(shr(pvad.m, sub(kEMargin, pvad.e))));
    if (L_sub(L_temp, 0x7FFF) > 0) {
      p_temp.e = add(kEMargin, 1);
      p_temp.m = extract_l(L_shr(L_temp, 1));
    } else {
      p_temp.e = kEMargin;
      p_temp.m = extract_l(L_temp);
    }
  }
  if (Less(p_temp, thvad)) thvad = p_temp;
  st->thvad_e = thvad.e;
  st->thvad_m = thvad.m;
  // The reference predictor follows the averaged spectrum.
  st->normrvad = scal_rav1;
  std::memcpy(st->rvad, rav1, sizeof(st->rvad));
  st->adaptcount = 9;
}

Word16 QZ_BRV_AMREFR_ef_vad_decision(Word16 pvad_e, Word16 pvad_m, Word16 thvad_e, Word16 thvad_m) {
  return Less(Pfloat{thvad_e, thvad_m}, Pfloat{pvad_e, pvad_m}) ? 1 : 0;
}

Word16 QZ_BRV_AMREFR_ef_vad_hangover(const EfrVadConst* c, Word16 vvad, Word16* burstcount,
                                     Word16* hangcount) {
  *burstcount = vvad == 1 ? add(*burstcount, 1) : 0;
  if (*burstcount >= kBurstConst) {
    *hangcount = c->hangconst;
    *burstcount = kBurstConst;
  }
  if (*hangcount >= 0) {
    *hangcount = sub(*hangcount, 1);
    return 1;
  }
  return vvad;
}

Word16 QZ_BRV_AMREFR_ef_vad_computation(EfrVadState* st, const EfrVadConst* c,
                                        const Word32 rShifted[], const Word32 r[], Pfloat acf0,
                                        Word16 scale, Word16 tone) {
  Pfloat pvad;
  if (r[0] == 0) {
    // No energy: both at the lowest exponent.
    acf0 = Pfloat{-32768, 0};
    pvad = acf0;
  } else {
    QZ_BRV_AMREFR_ef_energy_computation(rShifted, st->rvad, st->normrvad, acf0, &pvad);
  }
  Word32 L_av0[9], L_av1[9];
  QZ_BRV_AMREFR_ef_acf_averaging(st, r, scale, L_av0, L_av1);
  Word16 rav1[9], scal_rav1;
  QZ_BRV_AMREFR_ef_predictor_values(L_av1, rav1, &scal_rav1);
  const Word16 stat = QZ_BRV_AMREFR_ef_spectral_comparison(c, rav1, scal_rav1, L_av0, st);
  QZ_BRV_AMREFR_ef_threshold_adaptation(st, c, stat, tone, rav1, scal_rav1, pvad, acf0);
  const Word16 vvad = QZ_BRV_AMREFR_ef_vad_decision(pvad.e, pvad.m, st->thvad_e, st->thvad_m);
  return QZ_BRV_AMREFR_ef_vad_hangover(c, vvad, &st->burstcount, &st->hangcount);
}

void QZ_BRV_AMREFR_ef_periodicity_update(EfrVadState* st, const Word16 lags[]) {
  Word16 lagcount = 0;
  for (int i = 0; i < 2; i++) {
    const Word16 minlag = st->oldlag > lags[i] ? lags[i] : st->oldlag;
    const Word16 maxlag = st->oldlag > lags[i] ? st->oldlag : lags[i];
    if (sub(maxlag, minlag) < kLagThresh) lagcount = add(lagcount, 1);
    st->oldlag = lags[i];
  }
  st->veryoldlagcount = st->oldlagcount;
  st->oldlagcount = lagcount;
  st->ptch = add(st->oldlagcount, st->veryoldlagcount) >= kLagCountThresh ? 1 : 0;
}

// ---- Transmit DTX ------------------------------------------------------------------------------

void QZ_BRV_AMREFR_ef_ram_reset(EfrTxDtxState* st) {
  std::memset(st, 0, sizeof(*st));
  // As after an endless speech period.
  st->txdtx_ctrl = amrnb::TX_SP_FLAG | amrnb::TX_VAD_FLAG;
  st->txdtx_hangover = kEfrHangover;
  st->txdtx_N_elapsed = 0x7FFF;
  for (int i = 0; i < kEfrHangover; i++) {
    std::memcpy(&st->lsf_old_tx[i * kM], QZ_BRV_AMREFR_amr_mean_lsf_5, kM * sizeof(Word16));
  }
  amrnb::SetEfrSeed(st, kPnInitialSeed);
}

void QZ_BRV_AMREFR_ef_Dtx_Tx(EfrTxDtxState* st, Word16 vad_flag) {
  using namespace amrnb;
  st->txdtx_N_elapsed = add(st->txdtx_N_elapsed, 1);
  const Word16 prev = st->txdtx_ctrl;
  if (vad_flag == 1) {
    st->txdtx_hangover = kEfrHangover;
    st->txdtx_ctrl = TX_SP_FLAG | TX_VAD_FLAG;
  } else if (st->txdtx_hangover == 0) {
    // The hangover is over: a SID update.
    st->txdtx_N_elapsed = 0;
    if ((prev & TX_HANGOVER_ACTIVE) != 0) {
      st->txdtx_ctrl = TX_PREV_HANGOVER_ACTIVE | TX_SID_UPDATE;
      SetEfrSeed(st, kPnInitialSeed);
    } else {
      st->txdtx_ctrl = TX_SID_UPDATE;
    }
  } else {
    st->txdtx_hangover = sub(st->txdtx_hangover, 1);
    // Soon after the last SID update the old SID is sent again instead of a hangover.
    if (add(st->txdtx_N_elapsed, st->txdtx_hangover) < kElapsedThreshold) {
      st->txdtx_ctrl = TX_USE_OLD_SID;
    } else {
      st->txdtx_ctrl = TX_HANGOVER_ACTIVE | TX_SP_FLAG;
      if ((prev & TX_HANGOVER_ACTIVE) != 0) st->txdtx_ctrl |= TX_PREV_HANGOVER_ACTIVE;
    }
  }
}

void QZ_BRV_AMREFR_ef_aver_lsf_history(const Word16* hist, const Word16* lsf1, const Word16* lsf2,
                                       Word16* lsf_aver) {
  for (int j = 0; j < kM; j++) {
    // The mean of the frame's two sets, truncated (not rounded), then weighted as one more
    // history entry.
    Word32 L_temp = L_mult(kHalf, lsf1[j]);
    L_temp = L_mac(L_temp, kHalf, lsf2[j]);
    L_temp = L_mult(kInvHangoverP1, extract_h(L_temp));
    for (int i = 0; i < kEfrHangover; i++) L_temp = L_mac(L_temp, kInvHangoverP1, hist[i * kM + j]);
    lsf_aver[j] = extract_h(L_temp);
  }
}

Word16 QZ_BRV_AMREFR_ef_compute_CN_excitation_gain(const Word16 res2[]) {
  // Energy of the residual, scaled down until the sum does not saturate.
  Word16 norm = 0;
  Word32 L_temp;
  for (;;) {
    L_temp = 0;
    for (int i = 0; i < kSubfr; i++) {
      const Word16 temp = shr(res2[i], norm);
      L_temp = L_mac(L_temp, temp, temp);
    }
    if (L_temp != kMax32) break;
    norm = add(norm, 1);
  }
  L_temp = L_add(L_temp, 1);
  // Square root by a second-order series on the normalised energy.
  Word16 norm1 = norm_l(L_temp);
  Word16 temp = extract_h(L_shl(L_temp, norm1));
  L_temp = L_mult(temp, temp);
  L_temp = L_sub(805306368, L_shr(L_temp, 3));
  L_temp = L_add(L_temp, L_mult(24576, temp));
  temp = extract_h(L_temp);
  if ((norm1 & 1) != 0) {
    temp = mult_r(temp, 23170);
    norm1 = sub(norm1, 1);
  }
  // Over sqrt(10), then back to the signal's scale.
  temp = mult_r(temp, 10362);
  norm1 = sub(shr(norm1, 1), norm);
  return norm1 >= 0 ? shr(temp, norm1) : shl(temp, abs_s(norm1));
}

Word16 QZ_BRV_AMREFR_ef_aver_gain_code_history(Word16 CN_excitation_gain, const Word16* hist) {
  Word32 L_ret = L_mult(kInvGainHistP1, CN_excitation_gain);
  for (int i = 0; i < kEfrGainHist; i++) L_ret = L_mac(L_ret, kInvGainHistP1, hist[i]);
  return extract_h(L_ret);
}

Word16 QZ_BRV_AMREFR_ef_q_gain_code(EfrTxDtxState* st, const Word16 code[], Word16* gain,
                                    Word16 txdtx_ctrl, Word16 i_subfr) {
  (void)code;  // the comfort-noise gain does not depend on the innovation
  using namespace amrnb;
  if ((txdtx_ctrl & TX_PREV_HANGOVER_ACTIVE) != 0 && i_subfr == 0) {
    st->gcode0_CN = shl(QZ_BRV_AMREFR_ef_update_gcode0_CN(st->gain_code_old_tx), 4);
  }
  *gain = st->CN_excitation_gain;
  Word16 index = 0;
  if ((txdtx_ctrl & TX_SID_UPDATE) != 0) {
    const Word16 aver_gain =
        QZ_BRV_AMREFR_ef_aver_gain_code_history(st->CN_excitation_gain, st->gain_code_old_tx);
    const Word16* table = QZ_BRV_AMREFR_amr_qua_gain_code;
    Word16 err_min = abs_s(sub(aver_gain, mult(st->gcode0_CN, table[0])));
    for (Word16 i = 1; i < 32; i++) {
      const Word16 err = abs_s(sub(aver_gain, mult(st->gcode0_CN, table[3 * i])));
      if (err < err_min) {
        err_min = err;
        index = i;
      }
    }
  }
  QZ_BRV_AMREFR_ef_update_gain_code_history(*gain, st->gain_code_old_tx, &st->buf_p_tx);
  return index;
}

void QZ_BRV_AMREFR_ef_CN_encode(Word16 prm[], EfrTxDtxState* st) {
  using namespace amrnb;
  // The gain words of the four subframes (13 words each after the 5 LSF words).
  constexpr int kGainWords[4] = {17, 30, 43, 56};
  if ((st->txdtx_ctrl & TX_SID_UPDATE) != 0) {
    for (int i = 0; i < 5; i++) st->old_CN_mem_tx[i] = prm[i];
    st->old_CN_mem_tx[5] = prm[kGainWords[3]];
  }
  if ((st->txdtx_ctrl & TX_USE_OLD_SID) != 0) {
    for (int i = 0; i < 5; i++) prm[i] = st->old_CN_mem_tx[i];
    for (int w : kGainWords) prm[w] = st->old_CN_mem_tx[5];
  }
}
