#!/usr/bin/env python3
"""The Python module against a numpy/scipy baseline of the same job, side by side.

The job: a cube map of 1024-texel faces (a horizontal cross, uint8 RGB) into an
equirectangular panorama 4096 columns wide, bilinear, in memory. The baseline
does it as the pure-numpy libraries (py360convert and its kin) do: the cross cut
into six faces, a grid of face and texel coordinates computed for every
panorama pixel, then scipy.ndimage.map_coordinates (order 1) per channel on the
stacked faces. Each side runs REPEATS times; the best times and their ratio are
printed, the module's on every core (jobs=0) and on one. Run with the module on the path:
    PYTHONPATH=build/python /usr/bin/python3 bench/python_vs_scipy.py [FACE] [WIDTH]
"""
import sys
import time

import numpy as np
from scipy import ndimage

import cube2latlon as c2l

REPEATS = 3


def cut_faces(cross, size):
    """The six faces of a horizontal cross, in the order right, left, up, down, front, back."""
    blocks = {"right": (1, 2), "left": (1, 0), "up": (0, 1), "down": (2, 1), "front": (1, 1),
              "back": (1, 3)}
    return np.stack([cross[row * size:(row + 1) * size, column * size:(column + 1) * size]
                     for row, column in blocks.values()])


def baseline(cross, size, width):
    """The panorama as the numpy libraries make it: a grid, then map_coordinates."""
    faces = cut_faces(cross, size)
    height = width // 2
    longitude = ((np.arange(width) + 0.5) / width - 0.5) * 2 * np.pi
    latitude = (0.5 - (np.arange(height) + 0.5) / height) * np.pi
    longitude, latitude = np.meshgrid(longitude, latitude)
    x = np.cos(latitude) * np.sin(longitude)
    y = np.sin(latitude)
    z = np.cos(latitude) * np.cos(longitude)
    ax, ay, az = np.abs(x), np.abs(y), np.abs(z)
    face = np.where((ax >= ay) & (ax >= az), np.where(x > 0, 0, 1),
                    np.where(ay >= az, np.where(y > 0, 2, 3), np.where(z > 0, 4, 5)))
    major = np.choose(face, [ax, ax, ay, ay, az, az])
    s = np.choose(face, [-z, z, x, x, x, -x]) / major
    t = np.choose(face, [-y, -y, z, -z, -y, -y]) / major
    column = (s + 1) / 2 * size - 0.5
    row = (t + 1) / 2 * size - 0.5
    coordinates = np.stack([face.astype(np.float64), row, column])
    panorama = np.empty((height, width, 3), np.uint8)
    for channel in range(3):
        panorama[:, :, channel] = ndimage.map_coordinates(faces[:, :, :, channel], coordinates,
                                                          order=1, mode="nearest")
    return panorama


def module(cross, width, jobs=0):
    return c2l.convert(cross, width=width, filter="bilinear", jobs=jobs)


def best_time(work):
    best = float("inf")
    for _ in range(REPEATS):
        started = time.perf_counter()
        result = work()
        best = min(best, time.perf_counter() - started)
    return best, result


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 1024
    width = int(sys.argv[2]) if len(sys.argv) > 2 else 4096
    generator = np.random.default_rng(1)
    cross = generator.integers(0, 256, (3 * size, 4 * size, 3), dtype=np.uint8)
    ours, made = best_time(lambda: module(cross, width))
    ours_alone, _ = best_time(lambda: module(cross, width, jobs=1))
    theirs, expected = best_time(lambda: baseline(cross, size, width))
    assert made.shape == expected.shape
    print(f"{size}-texel faces into {width} columns, bilinear, best of {REPEATS}:")
    print(f"  cube2latlon.convert       {ours * 1000:9.1f} ms")
    print(f"  numpy + map_coordinates   {theirs * 1000:9.1f} ms")
    print(f"  ratio (baseline / module) {theirs / ours:9.1f} x")
    print(f"  cube2latlon.convert, jobs=1 {ours_alone * 1000:7.1f} ms, ratio {theirs / ours_alone:.1f} x"
          " (the baseline runs on one core)")


if __name__ == "__main__":
    main()
