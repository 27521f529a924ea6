// Constants of the G.729 Annex A/B codec: frame layout, analysis sizes, quantiser sizes,
// the parameter set of a frame and its two frame-type codings.
//
// A frame is 10 ms, 80 samples at 8000 Hz, in two subframes of 40. A speech frame has 11
// parameters (80 bits), a silence-description (SID) frame 4 (15 bits):
//
//   speech  #  bits  content
//           1   8    MA predictor switch (MSB) and first-stage LSP index (7)
//           2  10    second-stage LSP indices, lower half (5, MSB) and upper half (5)
//           3   8    pitch delay, subframe 1
//           4   1    parity of bits 2..7 of parameter 3 (odd parity)
//           5  13    pulse positions, subframe 1
//           6   4    pulse signs, subframe 1
//           7   7    gain indices, subframe 1: first stage (3, MSB), second stage (4)
//           8   5    pitch delay of subframe 2, relative to subframe 1
//           9  13    pulse positions, subframe 2
//          10   4    pulse signs, subframe 2
//          11   7    gain indices, subframe 2
//   SID     1   1    noise MA predictor switch
//           2   5    first-stage index (through PtrTab_1)
//           3   4    second-stage index (through PtrTab_2)
//           4   5    energy index (into tab_Sidgain)
//
// Parameter words: the bits, most significant first and parameter after parameter, fill
// 16-bit words from their most significant bit: 5 words for speech, the 15 high bits of one
// word for SID (its lowest bit is 0). Inside the codec the words are in host byte order.
#ifndef G729_DEFS_H
#define G729_DEFS_H

#include "g729_basic_op.h"

enum {
  G729_L_FRAME = 80,     // frame
  G729_L_SUBFR = 40,     // subframe
  G729_M = 10,           // LP order
  G729_MP1 = 11,         // LP order + 1
  G729_NP = 12,          // autocorrelation order of the VAD
  G729_L_TOTAL = 240,    // analysis window: 120 past, 80 present, 40 look-ahead
  G729_L_WINDOW = 240,   // LP analysis window
  G729_L_NEXT = 40,      // look-ahead
  G729_PIT_MIN = 20,     // shortest pitch lag
  G729_PIT_MAX = 143,    // longest pitch lag
  G729_L_INTERPOL = 11,  // interpolation filter length of the excitation, plus 1
  G729_L_INTER10 = 10,   // half length of the 1/3 interpolation filter
  G729_UP_SAMP = 3,      // pitch resolution
  G729_EXC_PAST = G729_PIT_MAX + G729_L_INTERPOL,  // 154 past excitation samples
  G729_GRID_POINTS = 50,                           // cosine grid of the LSP search
  G729_NC = 5,                                     // half the LP order
  G729_MA_NP = 4,                                  // MA prediction order of the LSP quantiser
  G729_MODE = 2,                                   // number of MA predictors
  G729_NC0_B = 7,                                  // first-stage LSP codebook: 7 bits
  G729_NC0 = 128,
  G729_NC1_B = 5,  // second-stage codebooks: 5 bits each
  G729_NC1 = 32,
  G729_NCODE1_B = 3,  // gain codebooks: 3 and 4 bits
  G729_NCODE1 = 8,
  G729_NCODE2_B = 4,
  G729_NCODE2 = 16,
  G729_NCAN1 = 4,  // gain pre-selection candidates per stage
  G729_NCAN2 = 8,
  G729_L_H = 22,          // impulse response length of the post-filter's tilt estimate
  G729_PRM_SIZE = 11,     // parameters of a speech frame
  G729_SID_PRM = 4,       // parameters of a SID frame
  G729_SPEECH_WORDS = 5,  // parameter words of a speech frame
  G729_SID_WORDS = 1,     // parameter words of a SID frame
  G729_SPEECH_BYTES = 10,
  G729_SID_BYTES = 2,
  G729_ENC_ANA = 12,  // encoder parameter array: frame type, then the parameters
  G729_DEC_PRM = 13   // decoder parameter array: bad-frame flag, frame type, parameters
};

// LSF limits and gaps (Q13).
enum { G729_L_LIMIT = 40, G729_M_LIMIT = 25681, G729_GAP1 = 10, G729_GAP2 = 5, G729_GAP3 = 321 };

// Pitch sharpening limits (Q14) and seeds.
enum {
  G729_SHARPMAX = 13017,
  G729_SHARPMIN = 3277,
  G729_INIT_SEED = 11111,  // comfort-noise excitation seed after a reset
  G729_FER_SEED = 21845    // concealment seed of the decoder's fixed codebook
};

// The standard's frame type, first word of the encoder's parameter array and second of the
// decoder's.
enum { G729_FTYP_NONE = 0, G729_FTYP_SPEECH = 1, G729_FTYP_SID = 2 };

// The plug-in frame type, which the encoder reports and the decoder takes: 0 speech
// (10 bytes), 1 SID (2 bytes), 2 (or any other value for the decoder) nothing.
enum { G729_FRAME_SPEECH = 0, G729_FRAME_SID = 1, G729_FRAME_NONE = 2 };

#endif  // G729_DEFS_H
