// Lower and higher sub-band ADPCM encoders and decoders of G.722 (6-bit lower band codes with
// a 4-bit predictor loop, 2-bit higher band codes), and the higher band's DC functions and
// pass-through log-scale filter that the decoder calls per frame. Inline, so that the frame
// loops compile to straight code.
#ifndef G722_SUBBAND_H
#define G722_SUBBAND_H

// High-band DC removal, a one-pole high-pass y = 31785/32768 (yMem - xMem + x) on the input
// shifted left by 4; the output is scaled back. The products are doubled and summed as
// round(L_mac(L_msu(L_mult(31785, yMem), 31785, xMem), 31785, x)), formed here in 64 bits with
// the same saturation after each step (L_mult itself cannot saturate with this factor).
inline Word16 QZ_BRV_G722_DCremoval(Word16 x, Word16* yMem, Word16* xMem) {
  constexpr int64_t kTwiceGain = 2 * 31785;
  Word16 x4 = QZ_BRV_G722_shl(x, 4);
  // The first step's product and difference as one product of the difference: the same value
  // before it is limited.
  int64_t acc = zev_bop::L_saturate(kTwiceGain * (*yMem - *xMem));
  acc = zev_bop::L_saturate(acc + kTwiceGain * x4);
  Word16 y = static_cast<Word16>(zev_bop::L_saturate(acc + 0x8000) >> 16);
  *yMem = y;
  *xMem = x4;
  return QZ_BRV_G722_shr(QZ_BRV_G722_add(y, 8), 4);
}

// Keeps the DC memories running while the signal passes unchanged.
inline Word16 QZ_BRV_G722_DCremovalMemUpdate(Word16 x, Word16* yMem, Word16* xMem) {
  QZ_BRV_G722_DCremoval(x, yMem, xMem);
  return x;
}

// The identity log-scale filter of plain G.722 decoding.
inline Word16 QZ_BRV_G722_NBPHnofilter(QZ_BRV_G722_WB_PLC_STATE*, Word16, Word16, Word16 nbph,
                                       Word16) {
  return nbph;
}

// Scale factor and predictor update shared by both directions (blocks 3L and 4L), given the
// 6-bit code; dlt[0] is the 4-bit quantised difference.
inline void QZ_BRV_G722_lsb_update(Word16 il, Word16 bound, QZ_BRV_G722_STATE* s) {
  s->nbl = QZ_BRV_G722_logscl(il, s->nbl);
  s->detl = QZ_BRV_G722_scalel(s->nbl);
  s->plt[0] = QZ_BRV_G722_add(s->dlt[0], s->szl);
  s->rlt[0] = QZ_BRV_G722_add(s->sl, s->dlt[0]);
  QZ_BRV_G722_upzero(s->dlt, s->bl);
  QZ_BRV_G722_uppol2(s->al, s->plt);
  QZ_BRV_G722_uppol1(s->al, s->plt, bound);
  s->szl = QZ_BRV_G722_filtez(s->dlt, s->bl);
  s->spl = QZ_BRV_G722_filtep(s->rlt, s->al);
  s->sl = QZ_BRV_G722_add(s->spl, s->szl);
}

inline Word16 QZ_BRV_G722_lsbcod(Word16 xl, QZ_BRV_G722_STATE* s) {
  Word16 el = QZ_BRV_G722_sub(xl, s->sl);
  Word16 il = QZ_BRV_G722_quantl(el, s->detl);
  s->dlt[0] = QZ_BRV_G722_invqal(il, s->detl);
  QZ_BRV_G722_lsb_update(il, 15360, s);
  return il;
}

// Decodes the 6-bit code ilr; the pole predictor bound is the caller's (15360 in G.722).
inline Word16 QZ_BRV_G722_lsbdec(Word16 ilr, Word16 bound, QZ_BRV_G722_STATE* s) {
  Word16 dl = QZ_BRV_G722_invqbl(ilr, s->detl);
  Word16 rl = QZ_BRV_G722_limit(QZ_BRV_G722_add(s->sl, dl));
  s->dlt[0] = QZ_BRV_G722_invqal(ilr, s->detl);
  QZ_BRV_G722_lsb_update(ilr, bound, s);
  return rl;
}

// Predictor update of the higher band (block 4H) once ph[0], rh[0] and dh[0] are set.
inline void QZ_BRV_G722_hsb_predict(QZ_BRV_G722_STATE* s) {
  QZ_BRV_G722_upzero(s->dh, s->bh);
  QZ_BRV_G722_uppol2(s->ah, s->ph);
  QZ_BRV_G722_uppol1(s->ah, s->ph, 15360);
  s->szh = QZ_BRV_G722_filtez(s->dh, s->bh);
  s->sph = QZ_BRV_G722_filtep(s->rh, s->ah);
  s->sh = QZ_BRV_G722_add(s->sph, s->szh);
}

inline Word16 QZ_BRV_G722_hsbcod(Word16 xh, QZ_BRV_G722_STATE* s) {
  Word16 eh = QZ_BRV_G722_sub(xh, s->sh);
  Word16 ih = QZ_BRV_G722_quanth(eh, s->deth);
  s->dh[0] = QZ_BRV_G722_invqah(ih, s->deth);
  s->nbh = QZ_BRV_G722_logsch(ih, s->nbh);
  s->deth = QZ_BRV_G722_scaleh(s->nbh);
  s->ph[0] = QZ_BRV_G722_add(s->dh[0], s->szh);
  s->rh[0] = QZ_BRV_G722_add(s->sh, s->dh[0]);
  QZ_BRV_G722_hsb_predict(s);
  return ih;
}

// Decodes the 2-bit code ih. The state keeps the unfiltered log scale factor; only deth
// follows the caller's log-scale filter. The partially reconstructed and the reconstructed
// signal pass through the caller's DC function (a pass-through in plain G.722). i is the
// index of this sample within the frame.
inline Word16 QZ_BRV_G722_hsbdec(Word16 ih, QZ_BRV_G722_STATE* s, QZ_BRV_G722_WB_PLC_STATE* plc,
                                 const QZ_BRV_G722_DEC_CHOICE* c, Word16 i) {
  Word16 dh = QZ_BRV_G722_invqah(ih, s->deth);
  s->nbh = QZ_BRV_G722_logsch(ih, s->nbh);
  s->deth = QZ_BRV_G722_scaleh(c->nbph(plc, c->rate, c->rateFrac, s->nbh, i));
  s->ph[0] = c->dc(QZ_BRV_G722_add(dh, s->szh), &plc->dcMemPh[0], &plc->dcMemPh[1]);
  Word16 rh = c->dc(QZ_BRV_G722_add(s->sh, dh), &plc->dcMemRh[0], &plc->dcMemRh[1]);
  s->rh[0] = rh;
  s->dh[0] = dh;
  QZ_BRV_G722_hsb_predict(s);
  return QZ_BRV_G722_limit(rh);
}

#endif  // G722_SUBBAND_H
