"""The specular chain's error per level against the brute-force prefilter of the
panorama itself (every pixel, its exact solid angle, D_GGX(h) (n.l), double
precision), at a sample of each level's texels: ours (KTX2, RGBA32F) and
cmgen's (KTX1, R11G11B10F, mirrored as cmgen writes it), each at the roughness
its own mapping gives the level. Prints a table of relative RMS errors.

Usage: /usr/bin/python3 bench/ibl_accuracy.py PANORAMA.hdr OURS.ktx2 [CMGEN.ktx]
"""
import math
import struct
import sys

import numpy as np
import OpenImageIO as oiio

SAMPLES = 96  # texels a level, spread over the six faces


def panorama_texels(path):
    pixels = oiio.ImageBuf(path).get_pixels(oiio.FLOAT).astype(np.float64)[..., :3]
    height, width, _ = pixels.shape
    polar = (np.arange(height) + 0.5) / height * math.pi
    # Column c holds the sample a quarter turn before it (PanoramaColumn): the
    # front face at the centre.
    turn = (np.arange(width) + 0.5) / width - 0.25
    lon = -2 * math.pi * turn
    # Our frame (right at -X, front at -Z), then OpenGL's: (-x, y, -z).
    x = np.cos(lon)[None, :] * np.sin(polar)[:, None]
    z = np.sin(lon)[None, :] * np.sin(polar)[:, None]
    y = np.repeat(np.cos(polar)[:, None], width, axis=1)
    directions = np.stack([-x, y, -z], axis=-1).reshape(-1, 3)
    edges = math.pi / 2 - np.arange(height + 1) / height * math.pi
    solid = (2 * math.pi / width) * (np.sin(edges[:-1]) - np.sin(edges[1:]))
    return directions, np.repeat(solid, width), pixels.reshape(-1, 3)


def face_direction(face, u, v, s):
    """OpenGL's cube map: texel (u, v) of face (+X -X +Y -Y +Z -Z) of size s."""
    sc = 2 * (u + 0.5) / s - 1
    tc = 2 * (v + 0.5) / s - 1
    d = {0: (1, -tc, -sc), 1: (-1, -tc, sc), 2: (sc, 1, tc), 3: (sc, -1, -tc),
         4: (sc, -tc, 1), 5: (-sc, -tc, -1)}[face]
    d = np.array(d, float)
    return d / np.linalg.norm(d)


def reference(texels, n, alpha):
    directions, solid, rgb = texels
    t = directions @ n
    ahead = np.maximum(t, 0)
    a2 = alpha * alpha
    cos2 = 0.5 * (1 + t)
    w = a2 / (math.pi * (cos2 * (a2 - 1) + 1) ** 2) * ahead * solid
    return (w[:, None] * rgb).sum(axis=0) / w.sum()


def read_ktx2(path):
    data = open(path, "rb").read()
    vk, _, w, _, _, _, faces, levels, _ = struct.unpack_from("<9I", data, 12)
    assert vk == 109, "RGBA32F expected"
    out = []
    for k in range(levels):
        offset, length, _ = struct.unpack_from("<3Q", data, 80 + 24 * k)
        s = max(w >> k, 1)
        out.append(np.frombuffer(data, np.float32, length // 4, offset).reshape(6, s, s, 4)[..., :3])
    return out


def unpack_r11g11b10(words):
    def small(code, mantissa_bits):
        e = (code >> mantissa_bits).astype(np.int64)
        m = (code & ((1 << mantissa_bits) - 1)).astype(np.float64)
        return np.where(e == 0, np.ldexp(m, -14 - mantissa_bits),
                        np.ldexp(1 + m / (1 << mantissa_bits), e - 15))
    return np.stack([small(words & 0x7FF, 6), small(words >> 11 & 0x7FF, 6),
                     small(words >> 22, 5)], axis=-1)


def read_ktx1(path):
    data = open(path, "rb").read()
    words = struct.unpack_from("<13I", data, 12)
    width, levels, kv = words[6], words[11], words[12]
    at = 64 + kv
    out = []
    for k in range(levels):
        (size,) = struct.unpack_from("<I", data, at)
        at += 4
        s = max(width >> k, 1)
        faces = []
        for _ in range(6):
            faces.append(unpack_r11g11b10(np.frombuffer(data, "<u4", size // 4, at)).reshape(s, s, 3))
            at += (size + 3) // 4 * 4
        out.append(np.stack(faces))
    return out


def unmirror(levels):
    """cmgen mirrors its cube: each face flipped across, +X and -X swapped."""
    return [level[[1, 0, 2, 3, 4, 5]][:, :, ::-1] for level in levels]


def error_of(levels, texels, roughness_of, rng):
    rows = []
    for k, level in enumerate(levels):
        s = level.shape[1]
        r = roughness_of(k, len(levels))
        if r == 0:
            rows.append((k, s, r, float("nan")))
            continue
        picks = [(rng.integers(6), rng.integers(s), rng.integers(s)) for _ in range(SAMPLES)]
        error = norm = 0.0
        for face, u, v in picks:
            want = reference(texels, face_direction(face, u, v, s), r * r)
            error += ((level[face, v, u] - want) ** 2).sum()
            norm += (want ** 2).sum()
        rows.append((k, s, r, math.sqrt(error / norm)))
    return rows


def linear(k, levels):
    return k / (levels - 1)


def cmgen_mapping(k, levels):
    return 1 - math.sqrt(1 - k / (levels - 1))


texels = panorama_texels(sys.argv[1])
ours = read_ktx2(sys.argv[2])
mapping = linear if len(sys.argv) < 5 or sys.argv[4] == "linear" else cmgen_mapping
print("ours: level, face size, roughness, relative RMS error")
for row in error_of(ours, texels, mapping, np.random.default_rng(1)):
    print("  %d %4d %.3f %.4f" % row)
if len(sys.argv) > 3:
    cmgen = unmirror(read_ktx1(sys.argv[3]))
    print("cmgen (its roughness mapping as above):")
    for row in error_of(cmgen, texels, mapping, np.random.default_rng(1)):
        print("  %d %4d %.3f %.4f" % row)
