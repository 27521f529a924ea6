// The G.722 64 kbit/s sub-band ADPCM codec: one routine per block of the standard.
//
// Code word layout (one per pair of 16000 Hz samples):
//
//    7   6   5   4   3   2   1   0
//  +-------+-----------------------+
//  |  IH   |          IL           |   IH: 2-bit higher band code, IL: 6-bit lower band code
//  +-------+-----------------------+
#ifndef G722_CODEC_H
#define G722_CODEC_H

#include "g722_state.h"
// The per-sample blocks are inline so that the frame loops compile to straight code.
#include "g722_predictor.h"
#include "g722_qmf.h"
#include "g722_quant.h"

// Functions the decoder calls through references chosen once per frame, so that the
// concealment can steer the first frames after a loss.
typedef Word16 (*QZ_BRV_G722_NBPH_FN)(QZ_BRV_G722_WB_PLC_STATE* plc, Word16 rate, Word16 rateFrac,
                                      Word16 nbph, Word16 i);
typedef Word16 (*QZ_BRV_G722_DC_FN)(Word16 x, Word16* yMem, Word16* xMem);

struct QZ_BRV_G722_DEC_CHOICE;
typedef Word16 (*QZ_BRV_G722_LSBDEC_FN)(Word16 ilr, Word16 bound, QZ_BRV_G722_STATE* s);
typedef Word16 (*QZ_BRV_G722_HSBDEC_FN)(Word16 ih, QZ_BRV_G722_STATE* s,
                                        QZ_BRV_G722_WB_PLC_STATE* plc,
                                        const QZ_BRV_G722_DEC_CHOICE* c, Word16 i);

struct QZ_BRV_G722_DEC_CHOICE {
  QZ_BRV_G722_LSBDEC_FN lsbdec;
  QZ_BRV_G722_HSBDEC_FN hsbdec;
  QZ_BRV_G722_NBPH_FN nbph;  // log-scale filter of the higher band
  Word16 rate;               // its growth rate (integer and Q15 fraction)
  Word16 rateFrac;
  QZ_BRV_G722_DC_FN dc;  // DC function of the higher band
  Word16 lbBound;        // pole bound of the lower band (15360 in plain G.722)
};

// The decoding functions of the next frame, from the recovery state in plc.
QZ_BRV_G722_DEC_CHOICE QZ_BRV_G722_DecodeChoice(const QZ_BRV_G722_WB_PLC_STATE* plc);

// Frame level.
void QZ_BRV_G722_reset_encoder(QZ_BRV_G722_STATE* s);
void QZ_BRV_G722_reset_decoder(QZ_BRV_G722_STATE* s);
int QZ_BRV_G722_encode(const Word16* pcm, Word16* codes, int count, QZ_BRV_G722_STATE* s);
int QZ_BRV_G722_decode(const Word16* codes, Word16* pcm, int count, QZ_BRV_G722_STATE* s,
                       QZ_BRV_G722_WB_PLC_STATE* plc);

// Sub-band coder and decoder resets (the coders and decoders are in g722_subband.h).
void QZ_BRV_G722_lsbcod_reset(QZ_BRV_G722_STATE* s);
void QZ_BRV_G722_hsbcod_reset(QZ_BRV_G722_STATE* s);
void QZ_BRV_G722_reset_lsbdec(QZ_BRV_G722_STATE* s);
void QZ_BRV_G722_hsbdec_resetg722(QZ_BRV_G722_STATE* s);

// The concealment state's reset; the decoder reset goes with it.
void QZ_BRV_G722_Reset_WB_PLC(QZ_BRV_G722_WB_PLC_STATE* plc);

#include "g722_subband.h"

#endif  // G722_CODEC_H
