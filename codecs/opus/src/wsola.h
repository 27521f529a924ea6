// WSOLA concealment: a waveform-similarity overlap-add stage behind the Opus decoder.
//
// The stage keeps the last 2880 output samples and releases them `sDelay` samples behind the
// newest one. While frames are lost it stretches that history by whole pitch periods found
// through a normalised-correlation search; when a good frame comes back it finds where the
// frame fits the stretched signal and joins the two with a cross-fade. Mono, 16-bit fixed
// point, frames of up to 960 samples, no allocation.
#ifndef OPUS_WSOLA_H
#define OPUS_WSOLA_H

#include <cstdint>

constexpr int QZ_BRV_OPUS_WSOLA_HISTORY = 2880;     // samples of history
constexpr int QZ_BRV_OPUS_WSOLA_MAX_FRAME = 960;    // longest frame the stage processes
constexpr int QZ_BRV_OPUS_WSOLA_LAGS = 720;         // lags tried by both searches
constexpr int QZ_BRV_OPUS_WSOLA_STRETCH_TPL = 480;  // template of the stretch search
constexpr int QZ_BRV_OPUS_WSOLA_JOIN_TPL = 240;     // template of the join search
constexpr int QZ_BRV_OPUS_WSOLA_MAX_XFADE = 480;    // longest cross-fade
constexpr int QZ_BRV_OPUS_WSOLA_LOOKAHEAD = 60;     // samples taken beyond the last CELT frame

typedef struct QZ_BRV_OPUS_WSOLA_STATE {
  int16_t asHistory[QZ_BRV_OPUS_WSOLA_HISTORY];  // oldest first, newest last
  int16_t sSurplus;    // samples held beyond what the coming outputs need; < 0: stretch
  int16_t sInLoss;     // 1 from a lost frame until the next good frame is joined
  int16_t sSkip;       // samples of the first good frame after a CELT concealment left out
  int16_t sLostCount;  // consecutive lost frames, held at 32767
  int16_t sStep;       // the last stretch step (pitch period)
  int16_t sGain;       // fade gain, Q15
  int16_t sPlcUsed;    // the last concealment went through QZ_BRV_OPUS_wsola_plc
  int16_t sFrameLen;   // samples per call
  int16_t sDelay;      // output read this far behind the newest sample
  int16_t sInit;       // 1 once set up
} QZ_BRV_OPUS_WSOLA_STATE;

// Clears the state; the gain starts at full scale.
void QZ_BRV_OPUS_WsolaInitial(QZ_BRV_OPUS_WSOLA_STATE* st);

// One frame of sFrameLen samples. `in` is the decoded frame (unused and may be null when
// `lost` is 1); `out` receives sFrameLen samples (nothing when null) and may be `in`.
void QZ_BRV_OPUS_WsolaProcess(const int16_t* in, int16_t* out, int lost,
                              QZ_BRV_OPUS_WSOLA_STATE* st);

// The lag (0 .. lags) in `search` where `tpl` fits best; *similarity gets the normalised
// correlation at that lag in Q14. `search` holds tpl_len + lags samples; tpl_len <= 480 and
// lags <= 720.
int QZ_BRV_OPUS_FindsBestMatch(const int16_t* tpl, const int16_t* search, int tpl_len, int lags,
                               int32_t* similarity);

// The same search for the playout's time scaling: every lag scored on every sample alike (the
// search above scores lags 0 to 3 on every fourth sample, which halves their similarity, and a
// tone whose period is a few samples aliases in its decimated pass), its sums in 64 bits; the
// similarity at most 16384. Same limits.
int QZ_BRV_OPUS_FindsBestMatchAtEveryLag(const int16_t* tpl, const int16_t* search, int tpl_len,
                                         int lags, int32_t* similarity);

// Writes max(len, 60) samples that fade from b into a.
void QZ_BRV_OPUS_CrossFade(const int16_t* a, const int16_t* b, int16_t* out, int len);

// Stretches the history by whole periods until the missing samples (-sSurplus) are covered;
// returns the number of samples added.
int QZ_BRV_OPUS_WsolaExpand(QZ_BRV_OPUS_WSOLA_STATE* st);
// Later lost frames of a run: repeats the last period until the frame is covered.
void QZ_BRV_OPUS_PitchCopy(QZ_BRV_OPUS_WSOLA_STATE* st);
// Inserts one period of sStep samples with a cross-faded seam.
void QZ_BRV_OPUS_Copy_A_Pitch(QZ_BRV_OPUS_WSOLA_STATE* st);
// Joins the first good frame after a loss to the history; returns the overlap used.
int QZ_BRV_OPUS_OverLapAdd(const int16_t* in, QZ_BRV_OPUS_WSOLA_STATE* st);

#endif  // OPUS_WSOLA_H
