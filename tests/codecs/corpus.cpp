#include "corpus.h"

#include <cmath>
#include <cstdlib>

namespace codec_test {

Pcm AtLevel(const Pcm& pcm, double dbov) {
  double sum = 0;
  for (int16_t s : pcm) sum += static_cast<double>(s) * s;
  double rms = pcm.empty() ? 0 : std::sqrt(sum / pcm.size());
  if (rms == 0) return pcm;
  double gain = 32768 * std::pow(10, dbov / 20) / rms;
  Pcm out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    out[i] = static_cast<int16_t>(std::lround(std::fmax(-32768, std::fmin(32767, pcm[i] * gain))));
  }
  return out;
}

static Pcm Mix(const Pcm& a, const Pcm& b) {
  Pcm out(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    int v = a[i] + (i < b.size() ? b[i] : 0);
    out[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
  return out;
}

// DTMF digits 1, 5, 9, # (row and column tones at -10 dBov each), 100 ms on, 100 ms off.
static Pcm Dtmf(int samples, int rate) {
  const double rows[] = {697, 770, 852, 941};
  const double cols[] = {1209, 1336, 1477, 1633};
  const int burst = rate / 10;
  Pcm out;
  for (int d = 0; static_cast<int>(out.size()) < samples; ++d) {
    Pcm tone =
        Mix(Tone(rows[d % 4], 10362, burst, rate), Tone(cols[(d + 2) % 4], 10362, burst, rate));
    out.insert(out.end(), tone.begin(), tone.end());
    out.insert(out.end(), burst, 0);
  }
  out.resize(samples);
  return out;
}

bool ShortCorpus() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#endif
#endif
  const char* emulated = std::getenv("NUV_EMULATED");
  return emulated != nullptr && emulated[0] == '1';
}

std::vector<CorpusPiece> Corpus(int rate) { return Corpus(rate, ShortCorpus() ? 0.5 : 1.0); }

std::vector<CorpusPiece> Corpus(int rate, double scale) {
  auto frames = [&](double seconds) { return static_cast<int>(seconds * scale * 50) * rate / 50; };
  const Pcm speech = Speech(4.0 * scale, rate);
  std::vector<CorpusPiece> c;
  c.push_back({"speech -16 dBov", AtLevel(speech, -16)});
  c.push_back({"speech -26 dBov", AtLevel(speech, -26)});
  c.push_back({"speech -36 dBov", AtLevel(speech, -36)});
  Pcm noisy = Speech(3.0 * scale, rate);
  c.push_back(
      {"speech in noise", Mix(AtLevel(noisy, -26), AtLevel(Noise(7, 1, frames(3.0)), -46))});
  c.push_back({"dtmf", Dtmf(frames(2.0), rate)});
  c.push_back({"sweep", Sweep(50, rate / 2 - 50, 16000, frames(2.0), rate)});
  c.push_back({"noise -30 dBov", AtLevel(Noise(8, 1, frames(2.0)), -30)});
  c.push_back({"digital silence", Silence(frames(2.0))});
  c.push_back({"square full scale", Square(rate / 250, frames(2.0))});
  for (CorpusPiece& p : c) p.pcm.resize(p.pcm.size() / (rate / 50) * (rate / 50));
  return c;
}

Pcm CorpusSignal(int rate) {
  Pcm all;
  for (const CorpusPiece& p : Corpus(rate)) all.insert(all.end(), p.pcm.begin(), p.pcm.end());
  return all;
}

}  // namespace codec_test
