// The encoder's frame: pre-processing and scaling, voice activity and DTX, LP analysis and
// open-loop pitch, the comfort-noise frame or the four subframes of a speech frame (target,
// adaptive and algebraic codebooks, gains, memories, the 23.85 kbit/s high band), the TX frame
// type, the homing reset and the packing; and the entry that the plug-in calls per frame.
#include "amrwb_dsp.h"
#include "amrwb_enc_search.h"
#include "amrwb_op.h"
#include "amrwb_tables.h"

// A build with AMRWB_GAIN_TRUNCATED_PRODUCTS defined quantises the gains with the standard's
// truncating table products and names its frame QZ_BRV_AMRWB_encode_truncated (without the
// entry), so that tests can hold both forms side by side.
#ifdef AMRWB_GAIN_TRUNCATED_PRODUCTS
extern "C" int16_t QZ_BRV_AMRWB_Q_gain2_truncated(const int16_t* xn, const int16_t* y1,
                                                  int16_t Q_xn, const int16_t* y2,
                                                  const int16_t* code, const int16_t* g_coeff,
                                                  int16_t nbits, int16_t* gain_pit,
                                                  int32_t* gain_cod, int16_t gp_clip,
                                                  int16_t* past_qua_en);
#define AMRWB_Q_GAIN2 QZ_BRV_AMRWB_Q_gain2_truncated
#define AMRWB_ENCODE QZ_BRV_AMRWB_encode_truncated
extern "C" int16_t AMRWB_ENCODE(QZ_BRV_AMRWB_Handle* h);
#else
#define AMRWB_Q_GAIN2 QZ_BRV_AMRWB_Q_gain2
#define AMRWB_ENCODE QZ_BRV_AMRWB_encode
#endif

// A build with AMRWB_ENC_OBSERVED defined hands intermediate values to the observers of
// amrwb_enc_observe.h and names its frame QZ_BRV_AMRWB_encode_observed (without the entry).
#ifdef AMRWB_ENC_OBSERVED
#include "amrwb_enc_observe.h"
#define OBSERVE(f, event, ...)                                         \
  do {                                                                 \
    if ((f)->observer != nullptr && (f)->observer->event != nullptr) { \
      (f)->observer->event((f)->observer->user, __VA_ARGS__);          \
    }                                                                  \
  } while (0)
#else
#define OBSERVE(f, event, ...) \
  do {                         \
  } while (0)
#endif

namespace amrwb {
namespace {

constexpr int kM = 16;
constexpr int kSubfr = 64;
constexpr int kFrame = 256;
constexpr int kFilt = 12;        // look-ahead samples of the LP window
constexpr int kTotal = 384;      // speech buffer: past, frame and look-ahead
constexpr int kOldSpeech = 128;  // kTotal - kFrame
constexpr int kNewSpeech = 116;  // kTotal - kFrame - kFilt: first new sample
constexpr int kSpeechAt = 64;    // first sample of the present frame
constexpr int kOldWsp = 115;     // past decimated weighted speech (longest lag / 2)
constexpr int kPastExc = 248;    // the longest lag (231) plus the interpolation span (17)
constexpr Word16 kQMax = 8;
constexpr Word16 kGamma1 = 30147;       // 0.92: perceptual weighting
constexpr Word16 kPreemphHalf = 11141;  // 0.68 in Q14
constexpr Word16 kModeHighBand = 8;     // the mode with the coded high-band gain
constexpr int kPrms = QZ_BRV_AMRWB_MAX_PRMS;

// Algebraic codebook bits per subframe of modes 1..8.
constexpr Word16 kCodeBits[9] = {12, 20, 36, 44, 52, 64, 72, 88, 88};

// Parameters written in frame order.
struct Params {
  Word16 v[kPrms] = {};
  int n = 0;
  void Put(Word16 x) { v[n++] = x; }
};

// The sums of squares of the comfort-noise energy: the residual back at the input's scale.
Word32 ResidualEnergy(const Word16* exc, Word16 Q_new, Word16* exc2) {
  Word32 L = 0;
  for (int i = 0; i < kFrame; ++i) {
    exc2[i] = shr(exc[i], Q_new);
    L = L_mac(L, exc2[i], exc2[i]);
  }
  return L_shr(L, 1);
}

// Steps 7 and 8: the scaling shift of the frame from the largest pre-emphasised sample, then
// the pre-emphasis with that scaling in place over the 268 new samples. Returns exp, the change
// of scale of the past samples and memories.
Word16 PreemphScale(QZ_BRV_AMRWB_EncState* st, Word16* x, Word16* Q_new_out) {
  constexpr int n = kFrame + kFilt;
  Word32 L_max = L_abs(L_msu(L_mult(x[0], 16384), st->mem_preemph, kPreemphHalf));
  for (int i = 1; i < n; ++i) {
    const Word32 L = L_abs(L_msu(L_mult(x[i], 16384), x[i - 1], kPreemphHalf));
    if (L > L_max) L_max = L;
  }
  const Word16 hi = extract_h(L_max);
  Word16 shift = kQMax;
  if (hi != 0) {
    shift = sub(norm_s(hi), 1);
    if (shift < 0) shift = 0;
    if (shift > kQMax) shift = kQMax;
  }
  Word16 Q_new = shift;
  if (Q_new > st->Q_max[0]) Q_new = st->Q_max[0];
  if (Q_new > st->Q_max[1]) Q_new = st->Q_max[1];
  const Word16 exp = sub(Q_new, st->Q_old);
  st->Q_old = Q_new;
  st->Q_max[1] = st->Q_max[0];
  st->Q_max[0] = shift;
  const Word16 last = x[kFrame - 1];
  for (int i = n - 1; i > 0; --i) {
    x[i] = round_h(L_shl(L_msu(L_mult(x[i], 16384), x[i - 1], kPreemphHalf), Q_new));
  }
  x[0] = round_h(L_shl(L_msu(L_mult(x[0], 16384), st->mem_preemph, kPreemphHalf), Q_new));
  st->mem_preemph = last;
  *Q_new_out = Q_new;
  return exp;
}

// Step 38: the TX frame type of a frame coded in `mode`, with the SID schedule's counters.
Word16 TxFrameType(QZ_BRV_AMRWB_EncState* st, Word16 mode) {
  if (mode != QZ_BRV_AMRWB_MODE_SID) {
    st->sid_update_counter = 8;
    return QZ_BRV_AMRWB_TX_SPEECH;
  }
  st->sid_update_counter = sub(st->sid_update_counter, 1);
  if (st->prev_ft == QZ_BRV_AMRWB_TX_SPEECH) {
    st->sid_update_counter = 3;
    return QZ_BRV_AMRWB_TX_SID_FIRST;
  }
  if (st->sid_handover_debt > 0 && st->sid_update_counter > 2) {
    st->sid_handover_debt = sub(st->sid_handover_debt, 1);
    return QZ_BRV_AMRWB_TX_SID_UPDATE;
  }
  if (st->sid_update_counter == 0) {
    st->sid_update_counter = 8;
    return QZ_BRV_AMRWB_TX_SID_UPDATE;
  }
  return QZ_BRV_AMRWB_TX_NO_DATA;
}

// What the frame works on besides the state: its buffers and the values carried between the
// steps.
struct Frame {
  Word16 mode = 0;      // the mode coded (9 for a comfort-noise frame)
  Word16 req_mode = 0;  // the mode asked for
  Word16 vad_flag = 0;
  Word16 Q_new = 0;
  Word16 exp = 0;    // change of scale of the past samples and memories
  Word16 shift = 0;  // scaling of the weighted speech, the targets and h1
  Word16 stab_fac = 0;
  const Word16* input = nullptr;  // the 320 samples at 16 kHz, low bits cleared
  Word16 old_speech[kTotal];
  Word16 old_wsp[kOldWsp + kFrame];
  Word16 old_exc[kPastExc + kFrame + 1];
  Word16 A[4 * (kM + 1)];
  Word16 Aq[4 * (kM + 1)];
  Word16 isf[kM];
  QZ_BRV_AMRWB_LagTrack track{};
  Params prms;
#ifdef AMRWB_ENC_OBSERVED
  const QZ_BRV_AMRWB_EncObserver* observer = nullptr;
#endif
  Word16* speech() { return old_speech + kSpeechAt; }
  Word16* wsp() { return old_wsp + kOldWsp; }
  Word16* exc() { return old_exc + kPastExc; }
};

// Steps 4 to 9: working buffers, decimation, high-pass, scaling and pre-emphasis.
void PreProcess(QZ_BRV_AMRWB_EncState* st, Frame* f) {
  for (int i = 0; i < kOldSpeech; ++i) f->old_speech[i] = st->old_speech[i];
  for (int i = 0; i < kOldWsp; ++i) f->old_wsp[i] = st->old_wsp[i];
  for (int i = 0; i < kPastExc; ++i) f->old_exc[i] = st->old_exc[i];
  Word16* new_speech = f->old_speech + kNewSpeech;
  QZ_BRV_AMRWB_Decim_12k8(nullptr, f->input, new_speech, st->mem_decim);
  QZ_BRV_AMRWB_HP50_12k8(new_speech, kFrame, &st->mem_sig_in);
  QZ_BRV_AMRWB_HpMem ahead = st->mem_sig_in;
  QZ_BRV_AMRWB_HP50_12k8_12(new_speech + kFrame, kFilt, &ahead);
  const Word16 exp = PreemphScale(st, new_speech, &f->Q_new);
  f->exp = exp;
  QZ_BRV_AMRWB_Scale_sig(f->old_speech, kNewSpeech, exp);
  QZ_BRV_AMRWB_Scale_sig(f->old_exc, kPastExc, exp);
  QZ_BRV_AMRWB_Scale_sig(st->mem_syn, kM, exp);
  QZ_BRV_AMRWB_Scale_sig(st->mem_decim2, 3, exp);
  QZ_BRV_AMRWB_Scale_sig(&st->mem_wsp, 1, exp);
  QZ_BRV_AMRWB_Scale_sig(&st->mem_w0, 1, exp);
}

// Steps 10 to 12: the VAD decision and the DTX hangover, which may turn the mode into 9.
void VoiceActivity(QZ_BRV_AMRWB_EncState* st, Frame* f, bool allow_dtx) {
  Word16 buf[kFrame];
  const Word16* new_speech = f->old_speech + kNewSpeech;
  for (int i = 0; i < kFrame; ++i) buf[i] = new_speech[i];
  QZ_BRV_AMRWB_Scale_sig(buf, kFrame, sub(1, f->Q_new));
  f->vad_flag = QZ_BRV_AMRWB_wb_vad(&st->vadSt, buf);
  st->vad_hist = f->vad_flag == 0 ? add(st->vad_hist, 1) : 0;
  if (allow_dtx) QZ_BRV_AMRWB_tx_dtx_handler(&st->dtx_encSt, f->vad_flag, &f->mode);
  if (f->mode != QZ_BRV_AMRWB_MODE_SID) f->prms.Put(f->vad_flag);
}

// Steps 14 to 19: LP analysis, weighted speech, its decimation and scaling, open-loop lags.
void Analysis(QZ_BRV_AMRWB_EncState* st, Frame* f) {
  Word32 r[kM + 1];
  Word16 rc[kM];
  Word16 Az[kM + 1];
  Word16 ispnew[kM];
  QZ_BRV_AMRWB_Autocorr(nullptr, f->old_speech, r);
  QZ_BRV_AMRWB_Lag_window(r);
  QZ_BRV_AMRWB_Levinson(r, Az, rc, st->mem_levinson);
  QZ_BRV_AMRWB_Az_isp(Az, ispnew, st->ispold);
  QZ_BRV_AMRWB_Int_isp(st->ispold, ispnew, f->A);
  for (int i = 0; i < kM; ++i) st->ispold[i] = ispnew[i];
  QZ_BRV_AMRWB_Isp_isf(ispnew, f->isf);
  QZ_BRV_AMRWB_Gp_clip_test_isf(f->isf, st->gp_clip);

  Word16* wsp = f->wsp();
  Word16 Ap[kM + 1];
  for (int k = 0; k < 4; ++k) {
    QZ_BRV_AMRWB_Weight_a(f->A + k * (kM + 1), Ap, kGamma1, kM);
    QZ_BRV_AMRWB_Residu(Ap, f->speech() + k * kSubfr, wsp + k * kSubfr, kSubfr);
  }
  QZ_BRV_AMRWB_Deemph2(wsp, kFrame, &st->mem_wsp);
  Word16 max = 0;
  for (int i = 0; i < kFrame; ++i) max = std::max(max, abs_s(wsp[i]));
  const Word16 top = std::max(max, st->old_wsp_max);
  st->old_wsp_max = max;
  Word16 shift = sub(norm_s(top), 3);
  if (shift > 0) shift = 0;
  QZ_BRV_AMRWB_LP_Decim2(wsp, kFrame, st->mem_decim2);
  QZ_BRV_AMRWB_Scale_sig(wsp, kFrame / 2, shift);
  const Word16 exp = add(f->exp, sub(shift, st->old_wsp_shift));
  st->old_wsp_shift = shift;
  QZ_BRV_AMRWB_Scale_sig_mul2(f->old_wsp, st->old_hp_wsp, kOldWsp, exp);
  QZ_BRV_AMRWB_scale_mem_Hp_wsp(&st->hp_wsp_mem, exp);
  f->shift = shift;
  OBSERVE(f, open_loop, wsp, st, f->mode);
  QZ_BRV_AMRWB_ol_pitch(st, wsp, f->mode, &f->track);
}

// Step 20: a comfort-noise frame: SID parameters, the high band kept running, partial reset.
void SidFrame(QZ_BRV_AMRWB_EncState* st, Frame* f) {
  Word16 exc[kFrame];
  Word16 exc2[kFrame];
  QZ_BRV_AMRWB_Residu(f->A + 3 * (kM + 1), f->speech(), exc, kFrame);
  const Word32 enr = ResidualEnergy(exc, f->Q_new, exc2);
  QZ_BRV_AMRWB_dtx_buffer(&st->dtx_encSt, f->isf, enr, f->req_mode);
  QZ_BRV_AMRWB_dtx_enc(&st->dtx_encSt, f->isf, exc2, f->prms.v);
  f->prms.n = 7;
  Word16 isp[kM];
  Word16 Aq[kM + 1];
  QZ_BRV_AMRWB_Isf_isp(f->isf, isp, kM);
  QZ_BRV_AMRWB_Isp_Az_m16(isp, Aq);
  for (int i = 0; i < kFrame; i += kSubfr) {
    QZ_BRV_AMRWB_enc_synthesis(Aq, exc2 + i, 0, f->input + i * 5 / 4, st);
  }
  for (int i = 0; i < kM; ++i) st->isfold[i] = f->isf[i];
  QZ_BRV_AMRWB_encode_rset(st);
}

// Steps 21 to 23: ISF quantisation, stability factor, quantised LP coefficients.
void QuantiseIsf(QZ_BRV_AMRWB_EncState* st, Frame* f) {
  Word16 ind[7];
  if (f->mode == 0) {
    QZ_BRV_AMRWB_Qpisf_2s_36b(f->isf, f->isf, st->past_isfq, ind, 4);
    for (int i = 0; i < 5; ++i) f->prms.Put(ind[i]);
  } else {
    QZ_BRV_AMRWB_Qpisf_2s_46b(f->isf, f->isf, st->past_isfq, ind, 4);
    for (int i = 0; i < 7; ++i) f->prms.Put(ind[i]);
  }
  Word32 L = 0;
  for (int i = 0; i < kM - 1; ++i) {
    const Word16 d = sub(f->isf[i], st->isfold[i]);
    L = L_mac(L, d, d);
  }
  const Word16 t = mult(extract_h(L_shl(L, 8)), 26214);
  f->stab_fac = shl(sub(20480, t), 1);
  if (f->stab_fac < 0) f->stab_fac = 0;
  for (int i = 0; i < kM; ++i) st->isfold[i] = f->isf[i];
  Word16 isp[kM];
  QZ_BRV_AMRWB_Isf_isp(f->isf, isp, kM);
  if (st->first_frame != 0) {
    st->first_frame = 0;
    for (int i = 0; i < kM; ++i) st->ispold_q[i] = isp[i];
  }
  QZ_BRV_AMRWB_Int_isp(st->ispold_q, isp, f->Aq);
  for (int i = 0; i < kM; ++i) st->ispold_q[i] = isp[i];
}

// Step 28: the target of the pitch search (xn) of subframe i.
void Target(QZ_BRV_AMRWB_EncState* st, Frame* f, int i, const Word16* A, const Word16* Aq,
            Word16* xn) {
  Word16 error[kM + kSubfr];
  const Word16* speech = f->speech();
  Word16* exc = f->exc();
  for (int k = 0; k < kM; ++k) error[k] = sub(speech[i - kM + k], st->mem_syn[k]);
  QZ_BRV_AMRWB_Residu(Aq, speech + i, exc + i, kSubfr);
  QZ_BRV_AMRWB_Syn_filt(Aq, kM, exc + i, error + kM, kSubfr, error, 0);
  Word16 Ap[kM + 1];
  QZ_BRV_AMRWB_Weight_a(A, Ap, kGamma1, kM);
  QZ_BRV_AMRWB_Residu(Ap, error + kM, xn, kSubfr);
  QZ_BRV_AMRWB_Deemph2(xn, kSubfr, &st->mem_w0);
}

// Step 29: the target in the residual domain (cn) of subframe i.
void ResidualTarget(Frame* f, int i, const Word16* A, const Word16* Aq, const Word16* xn,
                    Word16* cn) {
  Word16 buf[kM + kSubfr / 2];
  for (int k = 0; k < kM; ++k) buf[k] = 0;
  for (int k = 0; k < kSubfr / 2; ++k) buf[kM + k] = xn[k];
  Word16 mem = 0;
  QZ_BRV_AMRWB_Preemph2(buf + kM, &mem);
  Word16 Ap[kM + 1];
  QZ_BRV_AMRWB_Weight_a(A, Ap, kGamma1, kM);
  QZ_BRV_AMRWB_Syn_filt(Ap, kM, buf + kM, buf + kM, kSubfr / 2, buf, 0);
  QZ_BRV_AMRWB_Residu(Aq, buf + kM, cn, kSubfr / 2);
  const Word16* exc = f->exc();
  for (int k = kSubfr / 2; k < kSubfr; ++k) cn[k] = exc[i + k];
}

// Step 30: the impulse response of the weighted synthesis filter, h1 (Q15 with the frame's
// scaling) and h2 (Q12).
void ImpulseResponse([[maybe_unused]] const Frame* f, const Word16* A, const Word16* Aq,
                     Word16 shift, Word16* h1, Word16* h2) {
  Word16 e[kM + kSubfr] = {};
  QZ_BRV_AMRWB_Weight_a(A, e + kM, kGamma1, kM);
  for (int n = 0; n < kSubfr; ++n) {
    Word32 L = L_mult(e[kM + n], 16384);
    for (int j = 1; j <= kM; ++j) L = L_msu(L, Aq[j], e[kM + n - j]);
    e[kM + n] = round_h(L_shl(L, 3));
    h1[n] = e[kM + n];
  }
  Word16 mem = 0;
#ifdef AMRWB_ENC_OBSERVED
  Word16 before[kSubfr];
  for (int n = 0; n < kSubfr; ++n) before[n] = h1[n];
#endif
  QZ_BRV_AMRWB_Deemph2(h1, kSubfr, &mem);
  OBSERVE(f, impulse, A, Aq, before, h1);
  for (int n = 0; n < kSubfr; ++n) h2[n] = h1[n];
  QZ_BRV_AMRWB_Scale_sig(h2, kSubfr, -2);
  QZ_BRV_AMRWB_Scale_sig(h1, kSubfr, add(1, shift));
}

// Step 35: the 23.85 kbit/s high band of a subframe: the enhanced excitation, then its
// high-band gain index.
Word16 HighBand(QZ_BRV_AMRWB_EncState* st, Frame* f, int i, const Word16* Aq, Word32 L_gain_code,
                Word16 voice_fac, Word16 gain_pit, const Word16* code, Word16* exc2) {
  QZ_BRV_AMRWB_enhance_excitation(L_gain_code, f->stab_fac, voice_fac, gain_pit, f->Q_new, code,
                                  &st->L_gc_thres, exc2);
  return QZ_BRV_AMRWB_enc_synthesis(Aq, exc2, f->Q_new, f->input + i * 5 / 4, st);
}

// Steps 24 to 35: a speech frame after its ISF quantisation.
void SpeechSubframes(QZ_BRV_AMRWB_EncState* st, Frame* f) {
  const Word16 mode = f->mode;
  const bool ltp_select = mode > 1;  // modes 2..8 choose between two adaptive vectors
  Word16* exc = f->exc();
  for (int k = 0; k < 4; ++k) {
    QZ_BRV_AMRWB_Residu(f->Aq + k * (kM + 1), f->speech() + k * kSubfr, exc + k * kSubfr, kSubfr);
  }
  if (f->vad_flag == 0) {
    Word16 exc2[kFrame];
    const Word32 enr = ResidualEnergy(exc, f->Q_new, exc2);
    QZ_BRV_AMRWB_dtx_buffer(&st->dtx_encSt, f->isf, enr, f->req_mode);
  }
  const Word16 shift = f->shift;
  for (int i = 0; i < kFrame; i += kSubfr) {
    const Word16* A = f->A + (i / kSubfr) * (kM + 1);
    const Word16* Aq = f->Aq + (i / kSubfr) * (kM + 1);
    Word16 xn[kSubfr];
    Word16 cn[kSubfr];
    Word16 h1[kSubfr];
    Word16 h2[kSubfr];
#ifdef AMRWB_ENC_OBSERVED
    Word16 mem_syn[kM];
    for (int k = 0; k < kM; ++k) mem_syn[k] = st->mem_syn[k];
    const Word16 mem_w0 = st->mem_w0;
#endif
    Target(st, f, i, A, Aq, xn);
    ResidualTarget(f, i, A, Aq, xn, cn);
    OBSERVE(f, targets, A, Aq, f->speech() + i, mem_syn, mem_w0, exc + i, xn, cn);
    ImpulseResponse(f, A, Aq, shift, h1, h2);
    QZ_BRV_AMRWB_Scale_sig(xn, kSubfr, shift);

    // Adaptive codebook.
    Word16 T0;
    Word16 T0_frac;
#ifdef AMRWB_ENC_OBSERVED
    const Word16 pit_flag = QZ_BRV_AMRWB_pit_flag(mode, static_cast<Word16>(i));
    QZ_BRV_AMRWB_LagTrack range = f->track;
    if (pit_flag == 0) {
      QZ_BRV_AMRWB_pitch_range(i == 0 ? range.T_op : range.T_op2, &range.T0_min, &range.T0_max);
    }
#endif
    f->prms.Put(QZ_BRV_AMRWB_closed_loop_lag(exc + i, xn, h1, mode, static_cast<Word16>(i),
                                             &f->track, &T0, &T0_frac));
    OBSERVE(f, pitch, exc + i, xn, h1, range.T0_min, range.T0_max, pit_flag, mode, T0, T0_frac);
    const Word16 clip = QZ_BRV_AMRWB_Gp_clip(st->gp_clip);
    QZ_BRV_AMRWB_Pred_lt4(exc + i, T0, T0_frac);
    Word16 y1[kSubfr];
    Word16 dn[kSubfr];
    Word16 g_coeff[4];
    Word16 gain1 = 0;
    if (ltp_select) {
      QZ_BRV_AMRWB_Convolve(exc + i, h1, y1);
      gain1 = QZ_BRV_AMRWB_G_pitch_clip(xn, y1, g_coeff, clip);
      QZ_BRV_AMRWB_Updt_tar(xn, dn, y1, gain1);
    }
    Word16 code[kSubfr];
    for (int n = 0; n < kSubfr; ++n) {
      const Word16* v = exc + i + n;
      code[n] = round_h(L_mac(L_mac(L_mult(5898, v[-1]), 20972, v[0]), 5898, v[1]));
    }
    Word16 y2[kSubfr];
    Word16 g_coeff2[4];
    Word16 xn2[kSubfr];
    QZ_BRV_AMRWB_Convolve(code, h1, y2);
    const Word16 gain2 = QZ_BRV_AMRWB_G_pitch_clip(xn, y2, g_coeff2, clip);
    QZ_BRV_AMRWB_Updt_tar(xn, xn2, y2, gain2);
    Word16 select = 0;
    if (ltp_select) {
      Word32 L = 0;
      for (int n = 0; n < kSubfr; ++n) {
        L = L_mac(L, dn[n], dn[n]);
        L = L_msu(L, xn2[n], xn2[n]);
      }
      select = L <= 0 ? 1 : 0;
      f->prms.Put(select);
    }
    Word16 gain_pit;
    if (select == 0) {
      gain_pit = gain2;
      for (int n = 0; n < kSubfr; ++n) {
        exc[i + n] = code[n];
        y1[n] = y2[n];
      }
      for (int n = 0; n < 4; ++n) g_coeff[n] = g_coeff2[n];
    } else {
      gain_pit = gain1;
      for (int n = 0; n < kSubfr; ++n) xn2[n] = dn[n];
    }
    QZ_BRV_AMRWB_Updt_tar(cn, cn, exc + i, gain_pit);
    QZ_BRV_AMRWB_Scale_sig(cn, kSubfr, shift);

    // Algebraic codebook.
    Word16 mem = 0;
    QZ_BRV_AMRWB_Preemph(h2, st->tilt_code, &mem);
    const Word16 T0_sharp = T0_frac > 2 ? add(T0, 1) : T0;
    QZ_BRV_AMRWB_Pit_shrp(h2, T0_sharp);
    QZ_BRV_AMRWB_cor_h_x(h2, xn2, dn);
#ifdef AMRWB_ENC_OBSERVED
    Word16 dn_in[kSubfr];
    for (int n = 0; n < kSubfr; ++n) dn_in[n] = dn[n];
#endif
    Word16 ind[8];
    if (mode == 0) {
      QZ_BRV_AMRWB_ACELP_2t64_fx(st, dn, cn, h2, code, y2, ind);
      f->prms.Put(ind[0]);
    } else {
      QZ_BRV_AMRWB_ACELP_4t64_fx(st, dn, cn, h2, code, y2, kCodeBits[mode], mode, ind);
      const int nind = kCodeBits[mode] >= 64 ? 8 : 4;
      for (int n = 0; n < nind; ++n) f->prms.Put(ind[n]);
    }
    OBSERVE(f, search, mode, xn2, h2, dn_in, cn, ind);
    mem = 0;
    QZ_BRV_AMRWB_Preemph(code, st->tilt_code, &mem);
    QZ_BRV_AMRWB_Pit_shrp(code, T0_sharp);

    // Gains.
    Word32 L_gain_code;
    f->prms.Put(AMRWB_Q_GAIN2(xn, y1, add(f->Q_new, shift), y2, code, g_coeff, ltp_select ? 7 : 6,
                              &gain_pit, &L_gain_code, clip, st->qua_gain));
    QZ_BRV_AMRWB_Gp_clip_test_gain_pit(gain_pit, st->gp_clip);
    const Word16 gain_code = round_h(L_shl(L_gain_code, f->Q_new));

    // Memories of the next subframe, the excitation and the synthesis.
    Word16 exc2[kSubfr];
    for (int n = 0; n < kSubfr; ++n) exc2[n] = exc[i + n];
    QZ_BRV_AMRWB_Scale_sig(exc2, kSubfr, shift);
    const Word16 voice_fac = QZ_BRV_AMRWB_voice_factor(exc2, shift, gain_pit, code, gain_code);
    st->tilt_code = add(shr(voice_fac, 2), 8192);
    Word32 L = L_negate(L_shl(L_mult(gain_code, y2[kSubfr - 1]), add(5, shift)));
    L = L_msu(L_mac(L, xn[kSubfr - 1], 16384), y1[kSubfr - 1], gain_pit);
    st->mem_w0 = round_h(L_shl(L, sub(1, shift)));
    if (mode == kModeHighBand) {
      for (int n = 0; n < kSubfr; ++n) exc2[n] = exc[i + n];
    }
    for (int n = 0; n < kSubfr; ++n) {
      const Word32 Lx = L_shl(L_mult(gain_code, code[n]), 5);
      exc[i + n] = round_h(L_shl(L_mac(Lx, exc[i + n], gain_pit), 1));
    }
    Word16 synth[kSubfr];
    QZ_BRV_AMRWB_Syn_filt(Aq, kM, exc + i, synth, kSubfr, st->mem_syn, 1);
    if (mode == kModeHighBand) {
      f->prms.Put(HighBand(st, f, i, Aq, L_gain_code, voice_fac, gain_pit, code, exc2));
    }
  }
}

// The frame, steps 1 to 40.
int16_t EncodeFrame(QZ_BRV_AMRWB_Handle* h, [[maybe_unused]] const void* observer) {
  h->result = 0;
  if ((h->request & QZ_BRV_AMRWB_REQ_SKIP) != 0) return 0;
  auto* st = static_cast<QZ_BRV_AMRWB_EncState*>(h->state);
  const auto* raw = static_cast<const int16_t*>(h->input);
  Frame f;
#ifdef AMRWB_ENC_OBSERVED
  f.observer = static_cast<const QZ_BRV_AMRWB_EncObserver*>(observer);
#endif
  f.mode = static_cast<Word16>(h->request & QZ_BRV_AMRWB_REQ_MODE_MASK);
  if (f.mode > QZ_BRV_AMRWB_MODE_SID - 1) f.mode = QZ_BRV_AMRWB_MODE_SID - 1;
  f.req_mode = f.mode;
  const bool allow_dtx = ((h->request >> QZ_BRV_AMRWB_REQ_TYPE_SHIFT) & 15) != 0;
  const bool homing = (h->request & QZ_BRV_AMRWB_REQ_NO_HOMING) == 0 &&
                      QZ_BRV_AMRWB_encoder_homing_frame_test(raw) != 0;
  // 14-bit input, on a private copy: the caller's samples may be read-only.
  Word16 input[QZ_BRV_AMRWB_L_FRAME16K];
  for (int i = 0; i < QZ_BRV_AMRWB_L_FRAME16K; ++i) input[i] = static_cast<Word16>(raw[i] & ~3);
  f.input = input;

  PreProcess(st, &f);
  VoiceActivity(st, &f, allow_dtx);
  Analysis(st, &f);
  if (f.mode == QZ_BRV_AMRWB_MODE_SID) {
    SidFrame(st, &f);
  } else {
    QuantiseIsf(st, &f);
    SpeechSubframes(st, &f);
    for (int i = 0; i < kPastExc; ++i) st->old_exc[i] = f.old_exc[kFrame + i];
  }
  for (int i = 0; i < kOldSpeech; ++i) st->old_speech[i] = f.old_speech[kFrame + i];
  for (int i = 0; i < kOldWsp; ++i) st->old_wsp[i] = f.old_wsp[kFrame / 2 + i];

  uint16_t result = 0;
  if (homing) {
    result = QZ_BRV_AMRWB_RES_HOMED;
    QZ_BRV_AMRWB_encode_reset(st);
  }
  const Word16 type = TxFrameType(st, f.mode);
  QZ_BRV_ARM_AMRWB_amrPackBits(f.prms.v, static_cast<uint8_t*>(h->output), f.mode);
  st->prev_ft = type;
  h->result = static_cast<uint16_t>(result | (type << QZ_BRV_AMRWB_REQ_TYPE_SHIFT) | f.mode);
  return 0;
}

}  // namespace
}  // namespace amrwb

using namespace amrwb;

extern "C" {

#ifdef AMRWB_ENC_OBSERVED
int16_t QZ_BRV_AMRWB_encode_observed(QZ_BRV_AMRWB_Handle* h,
                                     const QZ_BRV_AMRWB_EncObserver* observer) {
  return EncodeFrame(h, observer);
}
#else
int16_t AMRWB_ENCODE(QZ_BRV_AMRWB_Handle* h) { return EncodeFrame(h, nullptr); }
#endif

#if !defined(AMRWB_GAIN_TRUNCATED_PRODUCTS) && !defined(AMRWB_ENC_OBSERVED)
int32_t QZ_BRV_ARM_AMRWB_code_main(QZ_BRV_AMRWB_Handle* h, const QZ_BRV_AMRWB_EncInput* in,
                                   QZ_BRV_AMRWB_EncOutput* out) {
  if (h == nullptr || in == nullptr || out == nullptr || h->state == nullptr ||
      in->pcm == nullptr || out->buffer == nullptr) {
    return -1;
  }
  const uint32_t m = QZ_BRV_ARM_AMRWB_CheckRate_AMRWB(in->bitRate);
  if (m == QZ_BRV_AMRWB_BAD_RATE) return -1;
  h->request = static_cast<uint16_t>(m | (static_cast<uint32_t>(h->dtx & 15u) << 4));
  h->output = out->buffer;
  h->input = const_cast<int16_t*>(in->pcm);  // read only: the encoder masks a copy
  QZ_BRV_AMRWB_encode(h);
  const int32_t t = (h->result >> QZ_BRV_AMRWB_REQ_TYPE_SHIFT) & 15;
  const int16_t bits =
      QZ_BRV_ARM_AMRWB_NumberBitsTbl[t == QZ_BRV_AMRWB_TX_SPEECH ? m : QZ_BRV_AMRWB_MODE_SID];
  out->byteCount = (bits + 7) / 8;
  out->frameType = t;
  out->bitRate = QZ_BRV_ARM_AMRWB_BitRateTbl[m];
  return 0;
}

#endif

}  // extern "C"
