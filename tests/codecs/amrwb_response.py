#!/usr/bin/env python3
"""Frequency responses and polynomial roots for the AMR wideband filter tests, computed in
double precision with numpy from the coefficients the test passes.

  amrwb_response.py fir RATE SCALE FREQS H...      gain in dB of sum(h[n] z^-n) / SCALE
  amrwb_response.py iir RATE S O FREQS B... / A...  gain in dB of the high-pass recursion
      y[n] = 2^(S-15) sum(a[k] y[n-1-k]) + 2^(S+1) sum(b[k] x[n-k]), output y 2^(O-16)
  amrwb_response.py isp                            stdin: one line of 17 LP coefficients (Q12)
      per filter; stdout: the 15 cosines of the roots of its sum and difference polynomials,
      largest first
FREQS is a comma-separated list in Hz; one gain per line is printed.
"""
import sys

import numpy as np


def response(num, den, rate, freqs):
    out = []
    for f in freqs:
        z1 = np.exp(-2j * np.pi * f / rate)  # z^-1
        n = sum(c * z1 ** k for k, c in enumerate(num))
        d = sum(c * z1 ** k for k, c in enumerate(den))
        out.append(20 * np.log10(abs(n / d)))
    return out


def unit_circle_cosines(poly):
    r = np.roots(poly)
    ang = np.angle(r)
    ang = ang[(ang > 1e-9) & (ang < np.pi - 1e-9)]
    return sorted(np.cos(ang), reverse=True)


def isp(a):
    a = np.array(a, dtype=float) / 4096.0
    m = 16
    f1 = np.array([a[i] + a[m - i] for i in range(m + 1)])
    f2 = np.array([a[i] - a[m - i] for i in range(m + 1)])
    c1 = unit_circle_cosines(f1)
    c2 = unit_circle_cosines(np.polydiv(f2, [1.0, 0.0, -1.0])[0])
    out = []
    for k in range(15):
        out.append(c1[k // 2] if k % 2 == 0 else c2[k // 2])
    return out


def main():
    kind = sys.argv[1]
    if kind == "isp":
        for line in sys.stdin:
            vals = [int(v) for v in line.split()]
            if vals:
                print(" ".join("%.9f" % c for c in isp(vals)))
        return
    rate = float(sys.argv[2])
    if kind == "fir":
        scale = float(sys.argv[3])
        freqs = [float(f) for f in sys.argv[4].split(",")]
        h = [float(v) / scale for v in sys.argv[5:]]
        gains = response(h, [1.0], rate, freqs)
    else:
        s, o = int(sys.argv[3]), int(sys.argv[4])
        freqs = [float(f) for f in sys.argv[5].split(",")]
        rest = sys.argv[6:]
        cut = rest.index("/")
        b = [float(v) * 2.0 ** (s + 1 + o - 16) for v in rest[:cut]]
        a = [1.0] + [-float(v) * 2.0 ** (s - 15) for v in rest[cut + 1:]]
        gains = response(b, a, rate, freqs)
    for g in gains:
        print("%.6f" % g)


if __name__ == "__main__":
    main()
