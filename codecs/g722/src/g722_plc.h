// Wideband loss concealment of the G.722 decoder: periodic waveform extrapolation of the
// 16000 Hz output mixed with LPC-filtered noise, re-encoding of the extrapolation into the
// sub-band decoder states, and re-phasing, time warping and constrained decoding when frames
// arrive again. The per-frame analysis (LPC, pitch, voicing) runs after every frame.
#ifndef G722_PLC_H
#define G722_PLC_H

#include "g722_codec.h"

// Decoder entry with concealment: count samples (a multiple of 160) into pcm from count/2
// code words, or concealed when lost is 1. Returns count.
int QZ_BRV_G722_G722DecWithPLC(const Word16* codes, Word16* pcm, int count, QZ_BRV_G722_STATE* dec,
                               QZ_BRV_G722_WB_PLC_STATE* plc, int lost);

// After each decoded frame: history, recovery of the first good frame, analysis. out may
// alias in.
void QZ_BRV_G722_WB_PLC(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* out, const Word16* in);

// Lost-frame path: synthesis of one frame into pcm (160 samples); work receives the frame
// and the 50 samples after it.
void QZ_BRV_G722_WB_PLC_erasure(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* pcm, Word16* work);
void QZ_BRV_G722_WB_PLC_common(QZ_BRV_G722_WB_PLC_STATE* plc, Word16* pcm, int analyse);

// Re-encoding of the extrapolated sub-band signals into the decoder state.
void QZ_BRV_G722_hsbupd(QZ_BRV_G722_WB_PLC_STATE* plc, QZ_BRV_G722_STATE* dec, const Word16* xh,
                        int n);
void QZ_BRV_G722_lsbupd(QZ_BRV_G722_WB_PLC_STATE* plc, QZ_BRV_G722_STATE* dec, const Word16* xl,
                        int n);
Word16 QZ_BRV_G722_quantl_toupdatescaling_logscl(Word16 ril, Word16 nbl);
void QZ_BRV_G722_CopyG722DecoderMem(QZ_BRV_G722_STATE* dst, const QZ_BRV_G722_STATE* src);
void QZ_BRV_G722_CopyPlcInfo(QZ_BRV_G722_WB_PLC_STATE* plc);
void QZ_BRV_G722_RestorePlcInfo(QZ_BRV_G722_WB_PLC_STATE* plc);

// Signal analysis.
void QZ_BRV_G722_Autocorr(const Word16* x, Word16* r_hi, Word16* r_lo);
void QZ_BRV_G722_Spectral_Smoothing(Word16* r_hi, Word16* r_lo);
// Returns 0 and a[0..8] in Q12, or 1 (a untouched) when the solution is unstable.
int QZ_BRV_G722_Levinson(const Word16* r_hi, const Word16* r_lo, Word16* a);
// x points at the first sample; x[-8..-1] must be valid history.
void QZ_BRV_G722_azfilterQ0_Q1(const Word16* a, const Word16* x, Word16* y, int n);
void QZ_BRV_G722_apfilterQ1_Q0(const Word16* a, const Word16* x, Word16* y, int n, Word16* mem);
void QZ_BRV_G722_apfilterQ0_Q0(const Word16* a, const Word16* x, Word16* y, int n, Word16* mem);
// Decimates the weighted frame to 2000 Hz and returns the 65-sample pitch-search signal.
void QZ_BRV_G722_decim(QZ_BRV_G722_WB_PLC_STATE* plc, const Word16* xw, Word16* ds);
Word16 QZ_BRV_G722_coarsepitch(const Word16* x, Word16 coarsePitchLast);
Word16 QZ_BRV_G722_prfn(QZ_BRV_G722_WB_PLC_STATE* plc, const Word16* x, Word16 cp);
Word16 QZ_BRV_G722_merit(const Word16* hist, Word16 L, Word32 C, Word32 E, Word16 shift);
void QZ_BRV_G722_Log2(Word32 x, Word16* exponent, Word16* fraction);

// Recovery after a loss.
void QZ_BRV_G722_dltdec(const Word16* codes, const QZ_BRV_G722_STATE* dec, Word16* dl);
void QZ_BRV_G722_filtdlt(const Word16* dl, const QZ_BRV_G722_STATE* dec, Word16* est);
int QZ_BRV_G722_testrpc(Word16* est, Word16 merit);
Word16 QZ_BRV_G722_ppchange(const Word16* hist, Word16 pitch, const Word16* est);
// Best alignment of y against x over n samples for lags range..-range; reports the squared
// correlation and the energy at it as mantissa and exponent.
Word16 QZ_BRV_G722_getlag(const Word16* x, const Word16* y, int n, int range, Word16* cc,
                          Word16* ccExp, Word16* en, Word16* enExp);
void QZ_BRV_G722_extractbuf(const Word16* hist, Word16* out, int t0, int n, int pitch);
Word16 QZ_BRV_G722_refinelag(const QZ_BRV_G722_WB_PLC_STATE* plc, const Word16* decoded);
// Returns the number of output samples (144 - c + L).
int QZ_BRV_G722_resample(const Word16* in, Word16* out, int lag);
Word16 QZ_BRV_G722_plc_lsbdec(Word16 ilr, Word16 bound, QZ_BRV_G722_STATE* s);
Word16 QZ_BRV_G722_plc_hsbdec(Word16 ih, QZ_BRV_G722_STATE* s, QZ_BRV_G722_WB_PLC_STATE* plc,
                              const QZ_BRV_G722_DEC_CHOICE* c, Word16 i);
Word16 QZ_BRV_G722_NBPHlpfilter(QZ_BRV_G722_WB_PLC_STATE* plc, Word16 rate, Word16 rateFrac,
                                Word16 nbph, Word16 i);

#endif  // G722_PLC_H
