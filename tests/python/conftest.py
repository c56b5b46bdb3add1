# Fixtures of the Python module's tests: the converter the module is held to,
# and small sources with detail in every pixel (a misplaced sample shows).
import os
import subprocess

import numpy as np
import pytest

import cube2latlon as c2l


@pytest.fixture(scope="session")
def converter():
    """Runs cube2latlon-convert with arguments; returns its stderr, or fails."""
    program = os.environ["C2L_CONVERT"]

    def run(*arguments, status=0):
        done = subprocess.run([program, *map(str, arguments)], capture_output=True, text=True)
        assert done.returncode == status, done.stderr
        return done.stderr

    return run


def noise(shape, dtype, seed):
    generator = np.random.default_rng(seed)
    if np.dtype(dtype).kind == "f":
        # Exact in a half float, so the OpenEXR file holds these values.
        return (generator.integers(0, 1024, shape) / 512.0).astype(dtype)
    return generator.integers(0, np.iinfo(dtype).max + 1, shape).astype(dtype)


@pytest.fixture(scope="session")
def sources(tmp_path_factory):
    """Files (and their arrays) the conversions read: crosses in two layouts,
    six faces, a panorama, at 8 and 16 bits and in floats."""
    folder = tmp_path_factory.mktemp("sources")
    face = 24
    made = {
        "hcross.png": noise((3 * face, 4 * face, 3), np.uint8, 1),
        "c6x1.png": noise((face, 6 * face, 3), np.uint8, 2),
        "rgba.png": noise((3 * face, 4 * face, 4), np.uint8, 3),
        "deep.png": noise((3 * face, 4 * face, 3), np.uint16, 4),
        "hcross.exr": noise((3 * face, 4 * face, 3), np.float32, 5),
        "pano.png": noise((64, 128, 3), np.uint8, 6),
    }
    for index, name in enumerate(["right", "left", "up", "down", "front", "back"]):
        made[f"face-{name}.png"] = noise((face, face, 3), np.uint8, 10 + index)
    paths = {}
    for name, pixels in made.items():
        path = folder / name
        c2l.write(str(path), pixels)
        paths[name] = str(path)
    paths["faces"] = str(folder / "face-{face}.png")
    return paths
