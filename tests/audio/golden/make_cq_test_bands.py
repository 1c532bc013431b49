#!/usr/bin/env python3
"""Makes cq_test_bands.txt, the band energies of the offline render of "CQ TEST DE K1ABC"
(25 wpm, 600 Hz, amplitude 0.5, direct path, CW filter 600 Hz wide 500 Hz, skirt 10 Hz, no
noise), from a model written here with numpy and scipy from the published formulas: International
Morse timing, the Blackman-Harris keying filter, a phase-continuous sine, the direct path's
analytic band-pass and the Blackman-windowed band-pass filter. Run once by hand
(/usr/bin/python3 with python3-numpy and python3-scipy); the tests only read the table.
"""
import os

import numpy as np
from scipy import signal

RATE = 16000
TEXT = "CQ TEST DE K1ABC"
WPM, PITCH, AMPLITUDE = 25, 600, 0.5
CENTRE, WIDTH, SKIRT = 600, 500, 10
BLOCK = 256

CODES = {"A": ".-", "B": "-...", "C": "-.-.", "D": "-..", "E": ".", "K": "-.-", "Q": "--.-",
         "S": "...", "T": "-", "1": ".----"}


def stream(ch):
    if ch == " ":
        return "000"
    return "".join("10" if e == "." else "1110" for e in CODES[ch]) + "00"


def blackman_harris(m):
    return (0.35875 - 0.48829 * np.cos(2 * np.pi * m / 511) + 0.14128 * np.cos(4 * np.pi * m / 511)
            - 0.01168 * np.cos(6 * np.pi * m / 511))


def delayed_fir(kernel, x):
    """y[i] = sum_k kernel[k] x[i - 1 - k]: one sample later than the plain convolution."""
    y = signal.fftconvolve(x, kernel)[: len(x)]
    return np.concatenate(([0.0], y[:-1]))


def keying_kernel():
    k = np.zeros(512)
    k[255] = 1
    for m in range(1, 256):
        k[255 - m] = k[255 + m] = blackman_harris(256 - m)
    k[:511] /= k[:511].sum()
    k[511] = 0
    return k


def analytic_inphase_kernel(width):
    pb = np.float32(width + 37.6755 * (1 + 0.001401 * (4000 - width) / 1000))
    h = np.zeros(512)
    h[255] = 1
    for k in range(1, 256):
        x = np.pi * float(pb) * k / RATE
        h[255 + k] = h[255 - k] = np.sin(x) / x * blackman_harris(256 - k)
    h[:511] /= h[:511].sum()
    h[511] = 0
    w0 = 2 * np.pi * (100 + float(pb) / 2) / RATE
    i = np.zeros(512)
    i[255] = 2 * h[255]
    for m in range(1, 256):
        i[255 + m] = i[255 - m] = 2 * np.cos(w0 * m) * h[255 + m]
    return i


def cw_filter_taps():
    L = int(np.ceil(4 / (SKIRT / RATE))) | 1
    c = (L - 1) // 2
    n = np.arange(L)
    w = 0.42 - 0.5 * np.cos(2 * np.pi * n / L) + 0.08 * np.cos(4 * np.pi * n / L)
    k = n - c

    def lowpass(f):
        omega = 2 * np.pi * float(np.float32(f / RATE))
        with np.errstate(invalid="ignore", divide="ignore"):
            h = np.where(k == 0, omega, np.sin(omega * k) / np.where(k == 0, 1, k)) * w
        return h / h.sum()

    f1, f2 = CENTRE + WIDTH // 2, CENTRE - WIDTH // 2
    a = -lowpass(f1)
    a[c] += 1
    taps = -(a + lowpass(f2))
    taps[c] += 1
    fft = 1 << int(np.ceil(np.log2(np.float32(L + 1023))))
    return taps, fft - L + 1


def main():
    spd = int(np.float32(19200) / np.float32(WPM))
    units = "".join(stream(c) for c in TEXT)
    env = np.repeat(np.array([np.float32(AMPLITUDE * 0.707) if u == "1" else 0.0 for u in units]), spd)
    # The keying filter runs on from character to character, as does the tone's phase.
    smoothed = delayed_fir(keying_kernel(), env.astype(np.float64))
    dphase = PITCH * 2 * np.pi / RATE
    phase = np.empty(len(env))
    p = 0.0
    for i in range(len(env)):
        phase[i] = p
        p += dphase
        if p > 2 * np.pi:
            p -= 2 * np.pi
    tone = (smoothed * np.sin(phase)).astype(np.float32)
    direct = (delayed_fir(analytic_inphase_kernel(500), tone.astype(np.float64)).astype(np.float32)
              * np.float32(1.41421356)).astype(np.float32)
    taps, block = cw_filter_taps()
    frames = len(direct) + 8000
    latency = (block + BLOCK - 1) // BLOCK * BLOCK - BLOCK  # calls before the first block comes out
    filtered = signal.fftconvolve(np.concatenate((direct, np.zeros(frames))), taps)[:frames]
    heard = np.concatenate((np.zeros(latency), filtered))[:frames]
    spectrum = np.fft.rfft(heard)
    hz = np.fft.rfftfreq(len(heard), 1 / RATE)
    energy = np.abs(spectrum) ** 2 * 2 / len(heard)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "cq_test_bands.txt"), "w") as out:
        out.write("# Band energies (sum of squares of the band's part of the signal) of the offline render of\n")
        out.write("# \"CQ TEST DE K1ABC\", made by make_cq_test_bands.py. Columns: low Hz, high Hz, energy.\n")
        out.write(f"frames {frames}\n")
        for low in range(300, 900, 50):
            band = energy[(hz >= low) & (hz < low + 50)].sum()
            out.write(f"{low} {low + 50} {band:.6e}\n")


if __name__ == "__main__":
    main()
