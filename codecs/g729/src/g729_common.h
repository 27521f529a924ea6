// Routines that the G.729 encoder and decoder share: the math functions, the LP/LSP
// conversions, the filters, the LSP quantiser's common steps, the gain prediction, the
// parameter words and the comfort-noise excitation. Each is the standard's routine of the same
// name unless its comment says otherwise; all keep their state in the caller's records.
#ifndef G729_COMMON_H
#define G729_COMMON_H

#include "g729_tables.h"

extern "C" {

// ---- Math (table lookup with linear interpolation) ----------------------------------------

// 2^(exponent + fraction), fraction in Q15, exponent 0..30; result in Q0.
QZ_BRV_G729AB_API Word32 QZ_BRV_G729AB_Pow2(Word16 exponent, Word16 fraction);
// log2(x) as an integer part (0..30) and a Q15 fraction; 0 and 0 for x <= 0.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Log2(Word32 x, Word16* exponent, Word16* fraction);
// 1 / sqrt(x) in Q30; 0x3fffffff for x <= 0.
QZ_BRV_G729AB_API Word32 QZ_BRV_G729AB_Inv_sqrt(Word32 x);

// ---- LP and LSP ---------------------------------------------------------------------------

// LSPs (Q15) to LP coefficients a[0..10] (Q12).
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_Az(const Word16* lsp, Word16* a);
// LP coefficients (Q12) to LSPs (Q15); when fewer than 10 roots are found, old_lsp.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Az_lsp(const Word16* a, Word16* lsp, const Word16* old_lsp);
// The Chebyshev polynomial of the sum or difference polynomial f[0..5] at x (Q15), for
// coefficients in Q11 and, when those do not fit 16 bits, in Q10; result in Q14.
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Chebps_11(Word16 x, const Word16* f, Word16 n);
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Chebps_10(Word16 x, const Word16* f, Word16 n);
// LSP (Q15) to LSF normalised to 0..0.5 (Q15), the VAD's conversion.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_lsf(const Word16* lsp, Word16* lsf, Word16 m);
// LSF (0..pi, Q13) to LSP (Q15).
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsf_lsp2(const Word16* lsf, Word16* lsp, Word16 m);
// A(z/0.75): the ten factors are the standard's rounded powers of 0.75.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Weight_Az(const Word16* a, Word16* ap);
// The same for the two subframes' filters a[0..21] at once.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Weight_Az_2(const Word16* a, Word16* ap);
// LP filters of the two subframes: the mean of lsp_old and lsp_new, then lsp_new.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Int_qlpc(const Word16* lsp_old, const Word16* lsp_new,
                                              Word16* az);

// ---- Filters (40 samples) -----------------------------------------------------------------

// Residual of x[0..39] through A(z); x[-10..-1] is the filter's past.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Residu(const Word16* a, const Word16* x, Word16* y);
// Synthesis of x[0..39] through 1/A(z) into y[0..39]; y[-10..-1] are the filter's past
// outputs. Returns 1 when the standard's arithmetic overflows on the way (the outputs are then
// saturated), else 0.
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Syn_filt_short(const Word16* a, const Word16* x, Word16* y);
// The adaptive-codebook vector exc[0..39] from the past excitation at lag t0 and fraction
// frac (-1, 0, 1), in place (later samples may read earlier ones when t0 < 40).
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Pred_lt_3_de(Word16* exc, Word16 t0, Word16 frac);

// ---- LSP quantiser ------------------------------------------------------------------------

// lsp = lsp_ele * fg_sum + sum over k of freq_prev[k] * fg[k] (Q13).
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_prev_compose(const Word16* lsp_ele, Word16* lsp,
                                                      const Word16 (*fg)[G729_M],
                                                      const Word16 (*freq_prev)[G729_M],
                                                      const Word16* fg_sum);
// The codebook vector that the predictor would need to give lsp.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_prev_extract(const Word16* lsp, Word16* lsp_ele,
                                                      const Word16 (*fg)[G729_M],
                                                      const Word16 (*freq_prev)[G729_M],
                                                      const Word16* fg_sum_inv);
// Pushes lsp_ele into freq_prev as the newest past vector.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_prev_update(const Word16* lsp_ele,
                                                     Word16 (*freq_prev)[G729_M]);
// Orders the LSFs and keeps them 321 apart within 40..25681.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_stability(Word16* buf);
// Moves neighbouring LSFs apart to at least gap (the whole vector, then each half).
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_expand_1_2(Word16* buf, Word16 gap);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_expand_1(Word16* buf, Word16 gap);
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Lsp_expand_2(Word16* buf, Word16 gap);
// The quantised LSFs of a speech frame from its codebook indices, with the MA prediction
// over freq_prev, which takes the new codebook vector.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_get_lsfq(Word16 code0, Word16 code1, Word16 code2,
                                              const Word16 (*fg)[G729_M],
                                              Word16 (*freq_prev)[G729_M], Word16* lsfq,
                                              const Word16* fg_sum);

// ---- Gains --------------------------------------------------------------------------------

// The predicted fixed-codebook gain gcode0 (with its exponent) from the energy of code[0..39]
// and the past quantised energies.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Gain_predict(const Word16* past_qua_en, const Word16* code,
                                                  Word16* gcode0, Word16* exp_gcode0);
// Pushes 20 log10 of the chosen gain correction (Q13 sum of the two codebooks) into the past
// energies.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Gain_update(Word16* past_qua_en, Word32 L_gbk12);
// After a lost frame: the mean of the past energies less 4 dB, not below -14 dB.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Gain_update_erasure(Word16* past_qua_en);

// ---- Pitch lag parity and the random generator --------------------------------------------

// 1 plus bits 2..7 of the subframe-1 pitch index, modulo 2.
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Parity_Pitch(Word16 pitch_index);
// The standard's generator: seed = seed * 31821 + 13849 in 16 bits; returns the new seed.
QZ_BRV_G729AB_API Word16 QZ_BRV_G729AB_Random(Word16* seed);

// ---- Comfort noise ------------------------------------------------------------------------

// Quantises the mean of nb_ener (1 or 2) residual energies ener[i] x 2^sh_ener[i], or with
// nb_ener 0 the decoder's saved energy of the last good frame, into the SID energy index idx
// and its value in dB.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Qua_Sidgain(const Word16* ener, const Word16* sh_ener,
                                                 Word16 nb_ener, Word16* enerq, Word16* idx);

// The decoder's random excitation of one frame (80 samples at exc, 154 past samples before
// it) for the smoothed comfort-noise gain cur_gain.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Dec_Calc_exc_rand(Word16 cur_gain, Word16* exc, Word16* seed);

// The LSP-to-LSF conversion of the speech and of the SID quantiser (LSF in 0..pi, Q13): the
// standard's second conversion, under the two names its quantisers use.
QZ_BRV_G729AB_API void lsp2lsf(const Word16* lsp, Word16* lsf, Word16 m);
QZ_BRV_G729AB_API void lsp2lsf_lsfq(const Word16* lsp, Word16* lsf, Word16 m);

// ---- Plain string and memory functions (exported; the codec does not call them) -----------

QZ_BRV_G729AB_API int32_t QZ_BRV_G729AB_strlen(const char* text);
QZ_BRV_G729AB_API char* QZ_BRV_G729AB_strcpy(char* dst, const char* src);
QZ_BRV_G729AB_API char* QZ_BRV_G729AB_strcat(char* dst, const char* src);
// Nothing happens for a null buffer or a count not above 0; each returns buf or dst.
QZ_BRV_G729AB_API void* QZ_BRV_G729AB_memset(void* buf, int32_t value, int32_t count);
QZ_BRV_G729AB_API void* QZ_BRV_G729AB_memcpy(void* dst, const void* src, int32_t count);

}  // extern "C"

// ---- Parameter words (host order) ---------------------------------------------------------

// Widths of the 11 speech parameters and the 4 SID parameters.
extern const Word16 G729_SPEECH_BITS[G729_PRM_SIZE];
extern const Word16 G729_SID_BITS[G729_SID_PRM];

// Writes count parameters of the given widths into words, most significant bit first; the
// bits after the last parameter in its word are 0. Reads them back.
void G729_pack_params(const Word16* prm, const Word16* bits, int count, Word16* words);
void G729_unpack_params(const Word16* words, const Word16* bits, int count, Word16* prm);

// The encoder's taming memory (L_exc_err, 4 words) after a subframe with pitch gain gain_pit
// (Q14) and integer lag t0.
void G729_update_exc_err(Word32* L_exc_err, Word16 gain_pit, Word16 t0);

// The random excitation shared by the encoder's and the decoder's comfort noise; the encoder
// passes its taming memory (L_exc_err, 4 words), the decoder null.
void G729_calc_exc_rand(Word16 cur_gain, Word16* exc, Word16* seed, Word32* L_exc_err);

// Bandwidth expansion a[i] x powers[i-1] (rounded), i = 1..10.
void G729_weight_az(const Word16* a, const Word16* powers, Word16* ap);

// Synthesis through 1/A(z) of lg samples with the past in y[-10..-1]; returns the overflow
// flag as QZ_BRV_G729AB_Syn_filt_short does.
Word16 G729_syn_filt(const Word16* a, const Word16* x, Word16* y, int lg);

// The second-order high-pass filters of the input and the output over a frame of 80 samples:
// y = (b x + a y) << y_shift with y in double precision, out = round(y << out_shift); in and
// out may be the same. The memory holds the previous two inputs (x: older high, newer low) and
// outputs (each with its lowest bit cleared).
struct G729_HighpassMemory {
  Word32 x, y1, y2;
};
void G729_highpass(const Word16* b, const Word16* a, Word16 y_shift, Word16 out_shift,
                   const Word16* in, Word16* out, G729_HighpassMemory* mem);

#endif  // G729_COMMON_H
