"""The converter's lighting environments end to end: --to ibl, irradiance and
sh on small Radiance panoramas made here, the KTX2 files read back by npm's
ktx-parse (tests/image/ktx2_dump.mjs), KTX1 and DDS read from their layouts
here and compared with the KTX2 file's levels (Debian's OpenImageIO 2.4 reads
no float DDS, with or without the DX10 header), the harmonics against the
exact integral over the panorama's pixels, the DFG table in its three files
(KTX2 through ktx-parse, OpenEXR and 16-bit PNG through OpenImageIO), and the
refusals."""
import json
import math
import os
import struct
import subprocess

import numpy as np
import pytest

CONVERT = os.environ["C2L_CONVERT"]
DUMP = os.environ["C2L_KTX2_DUMP"]
KTX_PARSE = os.path.join(os.environ["C2L_NODE_MODULES"], "ktx-parse", "dist", "index.mjs")


def write_hdr(path, rgb):
    """A Radiance file of flat (uncompressed) RGBE scanlines."""
    height, width, _ = rgb.shape
    largest = rgb.max(axis=2)
    mantissa, exponent = np.frexp(largest)
    scale = np.where(largest > 1e-32, mantissa * 256.0 / np.maximum(largest, 1e-32), 0.0)
    rgbe = np.zeros((height, width, 4), np.uint8)
    rgbe[..., :3] = np.clip(rgb * scale[..., None], 0, 255).astype(np.uint8)
    rgbe[..., 3] = np.where(largest > 1e-32, exponent + 128, 0).astype(np.uint8)
    with open(path, "wb") as f:
        f.write(b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (height, width))
        f.write(rgbe.tobytes())
    # What the file holds, as a reader decodes it.
    exponent_of = rgbe[..., 3].astype(np.int32)
    return np.where(exponent_of[..., None] > 0,
                    (rgbe[..., :3] + 0.5) * np.ldexp(1.0, exponent_of - 136)[..., None], 0.0)


def sun_sky(width=128):
    height = width // 2
    y, x = np.mgrid[0:height, 0:width]
    latitude = math.pi / 2 - (y + 0.5) / height * math.pi
    rgb = np.zeros((height, width, 3))
    rgb[...] = (0.2 + 0.5 * np.maximum(np.sin(latitude), 0))[..., None] * [0.6, 0.8, 1.0]
    rgb[height // 4: height // 4 + 2, width // 3: width // 3 + 2] = [3000.0, 2500.0, 2000.0]
    return rgb


def run(*arguments):
    return subprocess.run([CONVERT, *map(str, arguments)], capture_output=True, text=True)


def ktx_parse(path):
    lines = subprocess.run(["node", DUMP, KTX_PARSE, str(path)], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    facts, levels, keys = {}, [], {}
    for line in lines:
        word, _, rest = line.partition(" ")
        if word == "level":
            index, length, data = rest.split(" ")
            levels.append(bytes.fromhex(data))
        elif word == "key":
            key, _, value = rest.partition(" ")
            keys[key] = json.loads(value)
        else:
            facts[word] = rest
    return facts, levels, keys


@pytest.fixture(scope="module")
def panorama(tmp_path_factory):
    path = tmp_path_factory.mktemp("lighting") / "sun.hdr"
    held = write_hdr(path, sun_sky())
    return path, held


@pytest.mark.parametrize("options, levels, vk_format, texel_bytes, mapping", [
    ([], 5, 97, 8, "k / (L - 1)"),
    (["--min-size", "4", "--texel-format", "rgba32f"], 3, 109, 16, "k / (L - 1)"),
    (["--roughness-mapping", "cmgen", "--texel-format", "r11g11b10f"], 5, 122, 4, "Filament"),
])
def test_ibl_writes_every_level_and_face_that_ktx_parse_reads(panorama, tmp_path, options, levels,
                                                             vk_format, texel_bytes, mapping):
    out = tmp_path / "sky.ktx2"
    result = run("--to", "ibl", "--face-size", 16, *options, panorama[0], out)
    assert result.returncode == 0, result.stderr
    facts, data, keys = ktx_parse(out)
    assert (facts["vkFormat"], facts["faceCount"], facts["levelCount"]) == (
        str(vk_format), "6", str(levels))
    assert [len(level) for level in data] == [6 * (16 >> k) ** 2 * texel_bytes
                                              for k in range(levels)]
    assert mapping in keys["cube2latlon.roughness"]
    if vk_format == 97:
        # Rough levels are smooth: the last level's six texels differ by far less
        # than the sun's own contrast, and none is dark.
        last = np.frombuffer(data[-1], np.float16).reshape(6, 4).astype(np.float64)
        assert last[:, :3].min() > 0.1 and last[:, :3].max() / last[:, :3].min() < 50


def read_dds(path):
    """A DDS file with the DX10 header read from its layout: the header's fields and
    each face's levels, largest first."""
    data = path.read_bytes()
    assert data[:4] == b"DDS "
    size, flags, height, width, pitch, depth, mips = struct.unpack_from("<7I", data, 4)
    pixel_format = struct.unpack_from("<8I", data, 76)
    caps = struct.unpack_from("<4I", data, 108)
    dxgi, dimension, misc, array_size, misc2 = struct.unpack_from("<5I", data, 128)
    header = dict(size=size, flags=flags, height=height, width=width, mips=mips,
                  fourcc=pixel_format[2].to_bytes(4, "little"), caps=caps[0], caps2=caps[1],
                  dxgi=dxgi, dimension=dimension, misc=misc, array_size=array_size)
    return header, data[148:]


def test_dds_holds_a_dx10_cube_with_every_level_of_every_face(panorama, tmp_path):
    out = tmp_path / "sky.dds"
    result = run("--to", "ibl", "--face-size", 16, "--texel-format", "rgba32f", panorama[0], out)
    assert result.returncode == 0, result.stderr
    header, data = read_dds(out)
    assert (header["size"], header["width"], header["height"], header["mips"]) == (124, 16, 16, 5)
    assert header["fourcc"] == b"DX10" and header["flags"] & 0x20000  # a mip count
    assert header["caps"] & 0x400008 == 0x400008 and header["caps2"] == 0xFE00  # cube, six faces
    assert (header["dxgi"], header["dimension"], header["misc"], header["array_size"]) == (2, 3, 4, 1)
    ktx2 = tmp_path / "sky.ktx2"
    assert run("--to", "ibl", "--face-size", 16, "--texel-format", "rgba32f", panorama[0],
               ktx2).returncode == 0
    _, levels, _ = ktx_parse(ktx2)
    # DDS goes face by face, each with its levels; KTX2 level by level, each with its faces.
    expected = b"".join(levels[k][f * len(levels[k]) // 6:(f + 1) * len(levels[k]) // 6]
                        for f in range(6) for k in range(5))
    assert data == expected


def read_ktx1(path):
    """KTX 1.1 read from its layout: the header's words, key/values, each level's faces."""
    data = path.read_bytes()
    assert data[:12] == b"\xabKTX 11\xbb\r\n\x1a\n"
    words = struct.unpack_from("<13I", data, 12)
    header = dict(zip(["endianness", "glType", "glTypeSize", "glFormat", "glInternalFormat",
                       "glBaseInternalFormat", "pixelWidth", "pixelHeight", "pixelDepth",
                       "numberOfArrayElements", "numberOfFaces", "numberOfMipmapLevels",
                       "bytesOfKeyValueData"], words))
    at = 64 + header["bytesOfKeyValueData"]
    keys, kv = {}, data[64:at]
    while kv:
        (length,) = struct.unpack_from("<I", kv)
        key, _, value = kv[4:4 + length].partition(b"\0")
        keys[key.decode()] = value.rstrip(b"\0").decode()
        kv = kv[4 + (length + 3) // 4 * 4:]
    levels = []
    for _ in range(header["numberOfMipmapLevels"]):
        (size,) = struct.unpack_from("<I", data, at)
        at += 4
        levels.append([data[at + f * size: at + (f + 1) * size] for f in range(6)])
        at += 6 * size
    assert at == len(data)
    return header, keys, levels


def test_ktx1_holds_the_gl_formats_and_every_level(panorama, tmp_path):
    out = tmp_path / "sky.ktx"
    result = run("--to", "ibl", "--face-size", 16, panorama[0], out)
    assert result.returncode == 0, result.stderr
    header, keys, levels = read_ktx1(out)
    assert (header["endianness"], header["glType"], header["glInternalFormat"],
            header["glBaseInternalFormat"]) == (0x04030201, 0x140B, 0x881A, 0x1908)
    assert (header["numberOfFaces"], header["numberOfMipmapLevels"]) == (6, 5)
    assert keys["KTXorientation"] == "S=r,T=d" and "roughness" in keys["cube2latlon.roughness"]
    ktx2 = tmp_path / "sky.ktx2"
    assert run("--to", "ibl", "--face-size", 16, panorama[0], ktx2).returncode == 0
    _, ktx2_levels, _ = ktx_parse(ktx2)
    for k, faces in enumerate(levels):
        assert b"".join(faces) == ktx2_levels[k], f"level {k}"


def exact_sh_dc(held):
    """L00 of the panorama: each pixel's radiance times its exact solid angle times Y00."""
    height, width, _ = held.shape
    edges = math.pi / 2 - np.arange(height + 1) / height * math.pi
    solid = (2 * math.pi / width) * (np.sin(edges[:-1]) - np.sin(edges[1:]))
    return (held * solid[:, None, None]).sum(axis=(0, 1)) * 0.28209479177387814


@pytest.mark.parametrize("convention, scale", [
    ("radiance", 1.0), ("irradiance", math.pi), ("filament", 0.28209479177387814)])
def test_sh_json_states_its_convention_and_keeps_the_sun(panorama, tmp_path, convention, scale):
    out = tmp_path / "sky.json"
    result = run("--to", "sh", "--sh-convention", convention, panorama[0], out)
    assert result.returncode == 0, result.stderr
    sh = json.loads(out.read_text())
    assert (sh["bands"], sh["convention"], len(sh["coefficients"])) == (3, convention, 9)
    assert "+X -X +Y -Y +Z -Z" in sh["frame"]
    expected = exact_sh_dc(panorama[1]) * scale
    assert np.allclose(sh["coefficients"][0], expected, rtol=5e-3), (sh["coefficients"][0], expected)


def test_irradiance_of_a_white_furnace_is_one(tmp_path):
    source = tmp_path / "white.hdr"
    write_hdr(source, np.ones((32, 64, 3)))
    out = tmp_path / "irradiance.ktx2"
    result = run("--to", "irradiance", "--face-size", 8, source, out)
    assert result.returncode == 0, result.stderr
    facts, data, _ = ktx_parse(out)
    assert facts["levelCount"] == "1"
    texels = np.frombuffer(data[0], np.float16).reshape(-1, 4).astype(np.float64)
    assert np.abs(texels - 1.0).max() < 2e-3


def test_face_files_of_every_level_hold_the_containers_levels(panorama, tmp_path):
    import OpenImageIO as oiio

    ktx2 = tmp_path / "sky.ktx2"
    assert run("--to", "ibl", "--face-size", 8, "--texel-format", "rgba32f", panorama[0],
               ktx2).returncode == 0
    _, levels, _ = ktx_parse(ktx2)
    result = run("--to", "ibl", "--face-size", 8, "--face-names", "gl", panorama[0],
                 tmp_path / "sky_{level}_{face}.exr")
    assert result.returncode == 0, result.stderr
    for k, data in enumerate(levels):
        s = 8 >> k
        faces = np.frombuffer(data, np.float32).reshape(6, s, s, 4)[..., :3]
        for f, name in enumerate(["px", "nx", "py", "ny", "pz", "nz"]):
            path = tmp_path / f"sky_{k}_{name}.exr"
            pixels = oiio.ImageBuf(str(path)).get_pixels(oiio.FLOAT)
            assert pixels.shape == (s, s, 3), path
            assert np.allclose(pixels, faces[f], rtol=1e-3, atol=1e-6), path
    assert len(list(tmp_path.glob("sky_*.exr"))) == 6 * len(levels)


def test_a_lighting_cube_reads_back_as_a_panorama(tmp_path):
    """Our KTX2 is a source too: its top level, the c6x1 layout by its shape, gives
    back the panorama it was made of."""
    import OpenImageIO as oiio

    height, width = 64, 128
    y, x = np.mgrid[0:height, 0:width]
    latitude = math.pi / 2 - (y + 0.5) / height * math.pi
    longitude = (x + 0.5) / width * 2 * math.pi
    # Smooth on the sphere (the direction's components), the poles too.
    rgb = np.stack([1.0 + 0.5 * np.sin(latitude), 1.0 + 0.3 * np.cos(longitude) * np.cos(latitude),
                    0.5 + 0.2 * np.sin(longitude) * np.cos(latitude)], axis=2)
    source = tmp_path / "smooth.hdr"
    held = write_hdr(source, rgb)
    cube = tmp_path / "smooth.ktx2"
    result = run("--to", "ibl", "--face-size", 32, "--texel-format", "rgba32f", source, cube)
    assert result.returncode == 0, result.stderr
    back = tmp_path / "back.exr"
    result = run("--width", width, cube, back)
    assert result.returncode == 0, result.stderr
    pixels = oiio.ImageBuf(str(back)).get_pixels(oiio.FLOAT).astype(np.float64)
    assert pixels.shape == (height, width, 3)
    # Two resamples and half floats' steps apart; a face misplaced or turned is 20 % off.
    assert np.abs(pixels / held - 1).max() < 0.03


def test_dfg_table_is_the_same_in_each_file_and_form(tmp_path):
    import OpenImageIO as oiio

    def made(name, *options):
        out = tmp_path / name
        result = run("--to", "dfg", "--dfg-size", 32, *options, out)
        assert result.returncode == 0, result.stderr
        return out

    facts, data, keys = ktx_parse(made("dfg.ktx2", "--texel-format", "rg32f"))
    assert (facts["vkFormat"], facts["faceCount"], facts["levelCount"], facts["pixelWidth"],
            facts["pixelHeight"]) == ("103", "1", "1", "32", "32")
    assert facts["dfd.bytesPlane"].startswith("8,") and "scale" in keys["cube2latlon.content"]
    table = np.frombuffer(data[0], np.float32).reshape(32, 32, 2).astype(np.float64)
    # Row 0 is the smoothest surface: head-on it reflects nearly all (scale + bias ~ 1), and
    # at every roughness the bias grows towards grazing.
    assert abs(table[0, -1].sum() - 1.0) < 0.02
    assert (np.diff(table[:, :, 1], axis=1) < 0).all()
    _, half_data, _ = ktx_parse(made("half.ktx2"))
    half = np.frombuffer(half_data[0], np.float16).reshape(32, 32, 2).astype(np.float64)
    assert np.abs(half - table).max() < 1e-3
    for name, step in [("dfg.exr", 1e-3), ("dfg.png", 1.0 / 65535)]:
        pixels = oiio.ImageBuf(str(made(name))).get_pixels(oiio.FLOAT).astype(np.float64)
        assert pixels.shape == (32, 32, 3), name
        assert np.abs(pixels[..., :2] - table).max() <= step and not pixels[..., 2].any(), name
    _, multiple, _ = ktx_parse(made("multiple.ktx2", "--texel-format", "rg32f", "--dfg-form",
                                    "multiple"))
    multiple = np.frombuffer(multiple[0], np.float32).reshape(32, 32, 2).astype(np.float64)
    assert np.allclose(multiple[..., 0], table[..., 1], atol=1e-6)
    assert np.allclose(multiple[..., 1], table.sum(axis=2), atol=1e-6)


@pytest.mark.parametrize("arguments, status, words", [
    (["--to", "ibl", "{in}", "{out}.png"], 64, "written as .ktx2"),
    (["--to", "ibl", "--face-size", "24", "{in}", "{out}.ktx2"], 64, "power of two"),
    (["--to", "sh", "--sh-bands", "6", "{in}", "{out}.json"], 64, "--sh-bands needs a number"),
    (["--to", "sh", "--sh-convention", "filament", "--sh-bands", "4", "{in}", "{out}.json"], 64,
     "filament harmonics take 1 to 3 bands"),
    (["--min-size", "4", "{in}", "{out}.png"], 64, "--min-size applies to --to ibl"),
    (["--to", "ibl", "--width", "512", "{in}", "{out}.ktx2"], 64, "--width does not apply"),
    (["--to", "sh", "--filter", "nearest", "{in}", "{out}.json"], 64, "--filter does not apply"),
    (["--to", "ibl", "{nan}", "{out}.ktx2"], 1, "holds NaN"),
    (["--to", "ibl", "{in}", "{out}_{{face}}.exr"], 64, "need {level} in OUTPUT beside {face}"),
    (["--to", "ibl", "{in}", "{out}_{{level}}_{{face}}.png"], 64, "written in a format of floats"),
    (["--to", "ibl", "--face-names", "gl", "{in}", "{out}.ktx2"], 64, "needs {face} in OUTPUT"),
    (["--to", "dfg", "{out}.dds"], 64, "a DFG table is written as .ktx2, .exr, .png"),
    (["--to", "dfg", "{in}", "{out}.ktx2"], 64, "reads no INPUT"),
    (["--to", "dfg", "--texel-format", "rgba16f", "{out}.ktx2"], 64, "takes rg16f or rg32f"),
    (["--to", "ibl", "--texel-format", "rg16f", "{in}", "{out}.ktx2"], 64, "holds two channels"),
    (["--to", "ibl", "--dfg-size", "64", "{in}", "{out}.ktx2"], 64, "--dfg-size applies to"),
])
def test_refusals_say_why_in_one_line(panorama, tmp_path, arguments, status, words):
    nan = tmp_path / "nan.exr"
    if "{nan}" in arguments:
        # OpenEXR holds a NaN as it is: oiiotool writes one from a raw float file.
        values = np.ones((16, 32, 3), np.float32)
        values[5, 7, 1] = np.nan
        raw = tmp_path / "nan.raw"
        raw.write_bytes(values.tobytes())
        subprocess.run(["oiiotool", "-i:type=float", str(raw), "-o", str(nan)], check=False)
        if not nan.exists():
            pytest.skip("oiiotool could not write the NaN fixture")
    filled = [a.format(**{"in": panorama[0], "out": tmp_path / "out", "nan": nan}) for a in arguments]
    result = run(*filled)
    assert result.returncode == status, result.stderr
    assert words in result.stderr and result.stderr.count("\n") == 1, result.stderr
