#!/usr/bin/env python3
"""Writes the seed inputs of the plug-in's fuzz targets into corpus/host_calls and
corpus/dispatcher (short host sessions in the byte form each target reads) and corpus/state
(state blobs). The MIDI reader's
seeds are small Standard MIDI Files copied from the renderer's test fixtures. The files named
subnormal_sample_rate are inputs the fuzzers found (a chord, then a rate of about 1e-42 Hz);
they are kept as they were found, not written here."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def f32(x):
    return struct.pack(">f", x)


def word(x):
    return struct.pack(">I", x & 0xFFFFFFFF)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(bytes(data))


# --- host_calls: 0 events, 1 any parameter value, 2 parameter 0..1, 3 render, 4 rate,
# 5 suspend/resume, 6 program.
def hc_events(*events):
    data = [0, len(events)]
    for delta, status, d1, d2 in events:
        data += [1, delta & 0xFF, status, d1, d2]
    return data


def hc_render(sixteenths):
    return [3, sixteenths]


chord = hc_events((0, 0x90, 72, 100), (10, 0x91, 60, 100), (20, 0x92, 36, 100))
write("host_calls", "chord", chord + hc_render(0x40) + hc_render(0xFF))
write("host_calls", "wild_parameters",
      chord + hc_render(0x40) + [1, 10] + list(f32(1e30)) + hc_render(0x40) + [1, 44] + list(f32(float("nan")))
      + [1, 3] + list(f32(float("inf"))) + [1, 58] + list(f32(-3e9)) + hc_render(0x40))
write("host_calls", "sample_rates",
      [4] + list(f32(8000.0)) + chord + hc_render(0x40) + [4] + list(f32(-1.0)) + [4] + list(f32(192000.0))
      + hc_render(0x40) + [4] + list(f32(11025.0)) + hc_render(0x80))
write("host_calls", "programs",
      [6, 21] + chord + hc_render(0x20) + [6, 5, 5, 1, 5, 0] + hc_render(0x20) + [6, 0xFF, 2, 0, 50] + hc_render(0x20))
write("host_calls", "controllers",
      chord + hc_events((0, 0xB0, 1, 127), (5, 0xB0, 7, 100), (6, 0xB0, 64, 127), (7, 0xB1, 75, 127),
                        (8, 0xB2, 83, 0), (9, 0xE0, 0, 127), (10, 0xC0, 3, 0), (11, 0xB0, 123, 0))
      + hc_render(0x40) + hc_render(0x40))


# --- dispatcher: 0..2 a request (2: without a pointer), 3 set parameter, 4 get parameter,
# 5 and 6 render, 7 the accumulating render.
def small(n):
    return [0, n & 0xFF]  # the integer reader: a small signed number


def request(opcode, index=0, value=0, opt=0.0, extra=(), action=0):
    return [action, opcode] + small(index) + [0, value & 0xFF] + list(f32(opt)) + list(extra)


def text(s):
    raw = s.encode()
    return [len(raw)] + list(raw)


def d_render(sixteenths, samples=()):
    data = [5, sixteenths, 0, len(samples)]
    for at, value in samples:
        data += [at, 1] + list(f32(value))
    return data


def d_events(*events):
    data = [len(events)]
    for delta, status, d1, d2 in events:
        data += [1, 0, delta & 0xFF, status, d1, d2]
    return data


identity = []
for opcode in (3, 5, 45, 47, 48, 49, 58, 35, 52, 78, 79):
    identity += request(opcode)
for index in (0, 65, 66, -1):
    identity += request(6, index) + request(7, index) + request(8, index)
identity += request(51, extra=text("receiveVstEvents")) + request(51, extra=text("bypass"))
identity += request(29, 31) + request(29, 32) + request(33, 0) + request(34, 1) + request(34, 2)
write("dispatcher", "identity", identity)

write("dispatcher", "editor",
      request(13) + request(14) + request(19) + request(19) + request(13) + request(15) + request(14)
      + d_render(0x40) + request(19) + request(1) + request(14) + request(19))

notes = request(25, extra=d_events((0, 0x90, 72, 100), (10, 0x91, 60, 100), (20, 0x92, 36, 100)))
write("dispatcher", "events", notes + d_render(0x40) + d_render(0x40, [(3, float("nan")), (9, 1e30)])
      + [7, 0x20, 0, 0] + request(25, action=2) + d_render(0x10))

write("dispatcher", "host_settings",
      request(10, opt=48000.0) + request(11, value=64) + request(12, value=0) + request(12, value=1) + notes
      + d_render(0x40) + request(10, opt=8000.0) + d_render(0x40) + request(10, opt=-1.0) + request(71)
      + request(72) + request(44, value=1) + d_render(0x10))

write("dispatcher", "programs",
      request(2, value=5) + request(4, extra=text("a name longer than any program name")) + request(5)
      + request(2, value=40) + request(67) + request(68) + notes + d_render(0x20)
      + [3] + small(10) + list(f32(1e30)) + d_render(0x20) + [3] + small(44) + list(f32(50.0)) + d_render(0x20)
      + [4] + small(81) + request(24, value=16) + request(23))

# --- state: the organ's state blob (little-endian: magic, version 1, current program, then 32
# programs of 66 floats and a 24-byte name), whole and cut.
def state(current, value_of, name_of):
    data = b"TWX9" + struct.pack("<II", 1, current)
    for p in range(32):
        data += b"".join(struct.pack("<f", value_of(p, i)) for i in range(66))
        data += name_of(p).encode("utf-8")[:23].ljust(24, b"\0")
    return data


write("state", "halfway", state(0, lambda p, i: 0.5, lambda p: "Seed %d" % p))
write("state", "spread", state(17, lambda p, i: ((p * 66 + i) % 101) / 100.0,
                               lambda p: "Programm \u00e4 %02d drawbars" % p))
write("state", "wild", state(31, lambda p, i: (-1.0) ** i * 10.0 ** (i % 9), lambda p: ""))
write("state", "cut", state(3, lambda p, i: 0.25, lambda p: "cut")[:4000])

# --- midi: small files of the renderer's fixtures.
fixtures = os.path.join(HERE, "..", "render", "fixtures")
for name in ("format0.mid", "format1_tempo.mid", "running_status.mid", "empty_track.mid", "truncated.mid"):
    folder = os.path.join(HERE, "corpus", "midi")
    os.makedirs(folder, exist_ok=True)
    shutil.copyfile(os.path.join(fixtures, name), os.path.join(folder, name))
