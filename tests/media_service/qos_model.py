#!/usr/bin/env python3
"""A model of a media session's QoS history, written apart from the session's code: the QoS
samples (49 little-endian 32-bit words, read by position), their six series, the abnormal
counters and the four questions it answers. The series keep the newest RING samples.

  qos_model.py check FILE [RING]   FILE holds JSON lines written by the C++ driver: each line
                                   has "samples" (lists of 49 words) and the driver's answers
                                   "steps", "end" and "endcall". Prints each line whose answers
                                   differ from the model's and exits 1 when any does.
"""
import json
import struct
import sys

RING = 65535
U32 = 0xFFFFFFFF


def f32(word):
    """The float whose bits are the word."""
    return struct.unpack("<f", struct.pack("<I", word))[0]


def bits(value):
    """The bits of a value rounded to a float."""
    return struct.unpack("<I", struct.pack("<f", value))[0]


class Session:
    # (sample word, threshold name) of each series, in the order MOS, loss, network loss,
    # jitter, delay, second loss figure.
    SERIES = ["mos", "lost", "netlost", "jitter", "delay", "rtplost"]
    WORD = {"mos": 0, "lost": 2, "netlost": 3, "jitter": 4, "delay": 1, "rtplost": 11}
    LIMIT = {"mos": "mos", "lost": "lost", "netlost": "netlost", "jitter": "jitter",
             "delay": "delay", "rtplost": "lost"}

    def __init__(self, ring=RING):
        self.ring = ring
        self.num = 0
        self.peak = 0
        self.t = 0
        self.limit = {"mos": 0.0, "lost": 0, "netlost": 0, "jitter": 0, "delay": 0}
        self.hist = {s: {} for s in self.SERIES}  # ring position -> value
        self.count = {s: 0 for s in self.SERIES}
        self.snap = None  # (17 words with word 9 a float, 11 block words)

    def value(self, series, word):
        return f32(word) if series == "mos" else word

    def abnormal(self, series, value):
        limit = self.limit[self.LIMIT[series]]
        return value < limit if series == "mos" else value > limit

    def newest(self, series):
        return self.hist[series][(self.num - 1) % self.ring]

    def save(self, w):
        self.limit = {"mos": f32(w[42]), "lost": w[43], "netlost": w[44], "jitter": w[45],
                      "delay": w[46]}
        self.t = w[47]
        i = self.num % self.ring
        for s in self.SERIES:
            self.hist[s][i] = self.value(s, w[self.WORD[s]])
        if w[9] > self.peak:
            self.peak = w[9]
        if w[30] != 0:
            self.snap = (w[15:24] + [f32(w[10])] + w[24:30] + [w[30]], w[31:42])
        for s in self.SERIES:
            if self.abnormal(s, self.hist[s][i]):
                self.count[s] += 1
        self.num += 1

    def average(self, n, end):
        """Seven figures over the samples end-n .. end-1 that the ring still holds."""
        zero = [0.0, 0, 0, 0, 0, 0, 0]
        if self.t == 0 or self.num == 0 or end < n:
            return zero
        oldest = max(0, self.num - self.ring)
        if end > self.num or end <= oldest or n == 0:
            return zero
        n = min(n, end - oldest)
        idx = [k % self.ring for k in range(end - n, end)]
        mos = 0.0
        for k in idx:
            mos += self.hist["mos"][k]
        out = [f32(bits(mos / n))]
        for s in ["lost", "netlost", "jitter", "delay", "rtplost"]:
            out.append(sum(self.hist[s][k] for k in idx) // n)
        out.append(5 * n)
        return out

    def info(self):
        """(result, notify, seven figures) for a QoS notification event."""
        n, t = self.num, self.t
        if t == 0 or t > n:
            return -1, 0, [0.0, 0, 0, 0, 0, 0, 0]
        result, c = 0, 0
        for s, number in [("rtplost", 5), ("delay", 4), ("jitter", 3), ("lost", 2)]:
            if self.abnormal(s, self.newest(s)):
                continue
            if self.count[s] >= t and self.count[s] + 1 <= n:
                result, c = number, self.count[s]
                break
            self.count[s] = 0
        if result == 0 and not self.abnormal("mos", self.newest("mos")):
            if t <= self.count["mos"] <= n - 1:
                result, c = 1, self.count["mos"]
            else:
                self.count["mos"] = 0
        if result == 0:
            return 0, 0, [0.0, 0, 0, 0, 0, 0, 0]
        figures = self.average(c, n - 1)
        for s in ["mos", "lost", "jitter", "delay", "rtplost"]:
            self.count[s] = 0
        return 0, 1, figures

    def end_check(self):
        """(need-notify flag, seven figures) at the end of the call."""
        n, t = self.num, self.t
        if n == 0 or t == 0:
            return 0, [0.0, 0, 0, 0, 0, 0, 0]
        for s in self.SERIES:
            c = self.count[s]
            if self.abnormal(s, self.newest(s)) and t <= c < n:
                return 1, self.average(c, n)
        return 0, [0.0, 0, 0, 0, 0, 0, 0]

    def end_figures(self, before):
        """The 19 end-of-call outputs (p18 as its 11 words), starting from `before`."""
        p = list(before)
        avg = self.average(self.num, self.num)
        p[0], p[1], p[2], p[3], p[4], p[11], p[5] = avg[0], avg[1], avg[2], avg[3], avg[4], \
            avg[5], avg[6]
        if self.snap is None:
            return p
        s, block = self.snap
        p[6], p[1], p[2], p[3], p[4] = s[0], s[1], s[2], s[3], s[4]
        p[7], p[8], p[9], p[10] = s[5], s[6], s[7], s[9]
        p[11], p[12], p[13], p[14], p[15] = s[10], s[11], s[12], s[13], s[14]
        p[18], p[16], p[17] = self.peak, s[16], list(block)
        return p


def as_words(figures):
    """Seven figures with the MOS as its bits."""
    return [bits(figures[0])] + [int(x) for x in figures[1:]]


# The driver fills the 19 outputs with these before the end-of-call query, so the model can
# tell the outputs left alone: -1.5 in the two floats, 0xA5A5A5A5 in every word.
FILL_FLOAT = -1.5
FILL = 0xA5A5A5A5
ENDCALL_FILL = [FILL_FLOAT] + [FILL] * 9 + [FILL_FLOAT] + [FILL] * 6 + [[FILL] * 11] + [FILL]


def endcall_words(p):
    out = []
    for i, x in enumerate(p):
        if i in (0, 10):
            out.append(bits(x))
        elif i == 17:
            out.extend(x)
        else:
            out.append(int(x))
    return out


def model(samples, ring):
    s = Session(ring)
    steps = []
    for w in samples:
        s.save(w)
        ret, notify, figures = s.info()
        steps.append([ret, notify] + as_words(figures))
    flag, figures = s.end_check()
    end = [flag] + as_words(figures)
    return steps, end, endcall_words(s.end_figures(ENDCALL_FILL))


def check(path, ring):
    bad = 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            case = json.loads(line)
            steps, end, endcall = model(case["samples"], ring)
            for name, mine in [("steps", steps), ("end", end), ("endcall", endcall)]:
                if case[name] != mine:
                    bad += 1
                    if bad > 20:
                        continue
                    if isinstance(mine, list) and name == "steps":
                        first = next(i for i, (a, b) in enumerate(zip(case[name], mine))
                                     if a != b)
                        print(f"line {number}: step {first}: driver {case[name][first]} "
                              f"model {mine[first]}")
                    else:
                        print(f"line {number}: {name}: driver {case[name]} model {mine}")
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else RING))
    print(__doc__)
    sys.exit(2)
