// The G.729 Annex A/B decoder: one frame of parameter words (host order) to 80 samples,
// speech by Annex A, SID and untransmitted frames by the comfort noise of Annex B, lost frames
// by the standard's concealment; post-filtered and high-pass filtered.
#ifndef G729_DECODER_H
#define G729_DECODER_H

#include "g729_common.h"

// Decoder state, one per instance; fields 16-bit unless noted. Reset values are set by
// QZ_BRV_G729AB_Init_decoder; the other fields reset to 0 (but cur_gain, which the first
// comfort-noise frame sets before it is read).
struct _G729AB_DEC_STATE_STRU {
  Word16 old_exc[G729_EXC_PAST + G729_L_FRAME];  // 154 past samples, then the frame's 80
  Word16 mem_syn[G729_M];   // last 10 synthesised samples of the previous frame
  Word16 syn_past[G729_M];  // the same, kept for the post-filter's residual filter
  Word16 res2_buf[G729_PIT_MAX + G729_L_SUBFR];  // post-filter residual: 143 past, then 40
  Word16 lspSid[G729_M];                         // LSPs of the last SID frame
  Word16 past_qua_en[4];                    // past quantised energies of the gain prediction (Q10)
  Word16 prev_lsp[G729_M];                  // LSFs of the last good speech frame
  Word16 freq_prev[G729_MA_NP][G729_M];     // past LSF codebook vectors of the MA predictor
  Word16 lsp_old[G729_M];                   // previous frame's LSPs
  Word16 synth_buf[G729_M + G729_L_FRAME];  // 10 words of past, then the frame
  Word16 syn_pst_buf[G729_M + G729_L_FRAME];  // post-filter synthesis: 10 past, then frame
  Word16 sharp;                               // pitch sharpening (Q14)
  Word16 old_T0;                              // last good pitch lag
  Word16 gain_pitch;                          // gains of the last subframe (Q14, Q1)
  Word16 gain_code;
  Word16 seed_fer;    // seed of the concealment's fixed codebook
  Word16 past_ftyp;   // standard frame type of the previous frame
  Word16 sh_sid_sav;  // exponent and mantissa of the last good frame's energy
  Word16 sid_sav;
  Word16 sid_gain;   // comfort-noise target gain
  Word16 cur_gain;   // smoothed comfort-noise gain
  Word16 seed;       // seed of the comfort-noise excitation
  Word16 prev_ma;    // MA predictor switch of the last good speech frame
  Word16 mem_pre;    // tilt compensation memory of the post-filter
  Word16 past_gain;  // gain control of the post-filter (Q12)
  Word32 post_x;     // output high-pass filter: the last two inputs (x1 low, x2 high)
  Word32 post_y1;    // its last two outputs, lowest bit cleared
  Word32 post_y2;
  Word16 frame_type;     // plug-in frame type of the frame to decode (set by the adapter)
  Word16 payload_bytes;  // payload length of the frame (set by the adapter)
  Word16 bit_rate;       // 8000 (set by the adapter; not used)
};
typedef struct _G729AB_DEC_STATE_STRU G729AB_DEC_STATE;

extern "C" {

// Brings the state to its initial values.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Init_decoder(G729AB_DEC_STATE* st);

// Decodes the frame that st->frame_type describes from the parameter words at words (5 for
// speech, 1 for SID, not read otherwise) into 80 samples at pcm. Returns 205 for a null
// state, else 0.
QZ_BRV_G729AB_API Word32 QZ_BRV_G729AB_Decode(G729AB_DEC_STATE* st, const Word16* words,
                                              Word16* pcm);

// The steps of one frame.
// Unpacks the frame into the 13-word parameter array: bad-frame flag, standard frame type,
// parameters.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_bit_parm_sample(const G729AB_DEC_STATE* st,
                                                     const Word16* words, Word16* prm);
// Decodes the parameter array into the synthesis (st->synth_buf) and runs the post-filter
// and output filter over it.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Decod_ld8a(G729AB_DEC_STATE* st, Word16* prm);
// Pitch and code gains of a subframe from the gain index (or their attenuation after a loss).
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Dec_gain(G729AB_DEC_STATE* st, Word16 index,
                                              const Word16* code, Word16 bfi);
// The post-filter of both subframes and the 100 Hz output filter, over st->synth_buf.
QZ_BRV_G729AB_API void QZ_BRV_G729AB_Post_Filter(G729AB_DEC_STATE* st, const Word16* az,
                                                 const Word16* t0, Word16 vad);

}  // extern "C"

#endif  // G729_DECODER_H
