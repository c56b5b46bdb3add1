# The Python module against the converter and on its own: for a table of
# options its arrays hold what cube2latlon-convert's files hold once decoded;
# every dtype and memory layout gives the same result; failures raise the
# module's exceptions with the converter's lines; the work lets other Python
# threads run, and Ctrl+C stops it with KeyboardInterrupt.
import pathlib
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import cube2latlon as c2l

FACES = ["right", "left", "up", "down", "front", "back"]

# (source, converter arguments, convert's keywords): each row a sentence.
CONVERSIONS = [
    ("hcross.png", ["--width", "96"], dict(width=96)),
    ("hcross.png", ["--width", "128", "--filter", "bilinear"], dict(width=128, filter="bilinear")),
    ("hcross.png", ["--width", "64", "--filter", "bicubic", "--supersample", "2", "--yaw", "30",
                    "--pitch", "-10", "--roll", "5"],
     dict(width=64, filter="bicubic", supersample=2, yaw=30, pitch=-10, roll=5)),
    ("c6x1.png", ["--layout", "c6x1", "--width", "128", "--filter", "lanczos3"],
     dict(src="c6x1", width=128, filter="lanczos3")),
    ("c6x1.png", ["--layout", "auto", "--width", "64", "--geometry", "centred"],
     dict(src="auto", width=64, geometry="centred")),
    ("rgba.png", ["--width", "64", "--alpha", "keep", "--filter", "bilinear"],
     dict(width=64, alpha="keep", filter="bilinear")),
    ("deep.png", ["--width", "64", "--depth", "16", "--filter", "bicubic"],
     dict(width=64, filter="bicubic", dtype=np.uint16)),
    ("hcross.png", ["--width", "64", "--depth", "16"], dict(width=64, dtype="uint16")),
    ("faces", ["--layout", "faces", "--width", "64", "--filter", "bilinear"],
     dict(width=64, filter="bilinear")),
    ("pano.png", ["--to", "c3x2", "--face-size", "16"], dict(to="c3x2", face_size=16)),
    ("pano.png", ["--to", "vcross", "--filter", "lanczos3", "--yaw", "90"],
     dict(to="vcross", filter="lanczos3", yaw=90)),
    ("hcross.png", ["--to", "flat", "--width", "48", "--height", "32", "--h-fov", "100",
                    "--yaw", "30", "--filter", "bilinear"],
     dict(to="flat", width=48, height=32, h_fov=100, yaw=30, filter="bilinear")),
    ("pano.png", ["--to", "fisheye", "--from", "equirect", "--width", "40", "--d-fov", "200",
                  "--alpha", "keep"],
     dict(to="fisheye", src="equirect", width=40, d_fov=200, alpha="keep")),
    ("pano.png", ["--to", "cylindrical", "--from", "e", "--width", "48", "--v-fov", "100"],
     dict(to="cylindrical", src="e", width=48, v_fov=100)),
    ("hcross.png", ["--to", "mercator", "--width", "64", "--height", "40", "--filter", "bicubic"],
     dict(to="mercator", width=64, height=40, filter="bicubic")),
    ("pano.png", ["--from", "flat", "--in-h-fov", "100", "--width", "64", "--filter", "bilinear"],
     dict(src="flat", in_h_fov=100, width=64, filter="bilinear")),
    ("hcross.png", ["--from", "fisheye", "--in-d-fov", "200", "--to", "flat", "--width", "32",
                    "--h-fov", "80"],
     dict(src="fisheye", in_d_fov=200, to="flat", width=32, h_fov=80)),
    ("pano.png", ["--from", "cylindrical", "--in-v-fov", "100", "--to", "c3x2", "--face-size", "8"],
     dict(src="cylindrical", in_v_fov=100, to="c3x2", face_size=8)),
    ("pano.png", ["--to", "flat", "--from", "e", "--width", "48", "--height", "32", "--rorder",
                  "rpy", "--yaw", "20", "--roll", "10", "--h-flip", "--v-offset", "0.2", "--filter",
                  "gauss"],
     dict(to="flat", src="e", width=48, height=32, rorder="rpy", yaw=20, roll=10, h_flip=True,
          v_offset=0.2, filter="gauss")),
    ("pano.png", ["--to", "tsp", "--from", "e", "--width", "48", "--d-flip", "--filter", "mitchell"],
     dict(to="tsp", src="e", width=48, d_flip=True, filter="mitchell")),
    ("pano.png", ["--to", "c3x2", "--from", "e", "--face-size", "8", "--out-forder", "fbrlud",
                  "--out-frot", "123012", "--ih-flip", "--out-trans"],
     dict(to="c3x2", src="e", face_size=8, out_forder="fbrlud", out_frot="123012", ih_flip=True,
          out_trans=True)),
    ("pano.png", ["--to", "flat", "--from", "e", "--width", "40", "--height", "24", "--iv-flip",
                  "--in-trans"],
     dict(to="flat", src="e", width=40, height=24, iv_flip=True, in_trans=True)),
]


def source_of(sources, name):
    if name == "faces":
        return {face: c2l.read(sources[f"face-{face}.png"]) for face in FACES}
    return c2l.read(sources[name])


@pytest.mark.parametrize("source, arguments, keywords", CONVERSIONS,
                         ids=[" ".join(row[1]) for row in CONVERSIONS])
def test_arrays_equal_the_converters_files(converter, sources, tmp_path, source, arguments,
                                           keywords):
    output = tmp_path / "out.png"
    converter(sources[source], output, *arguments)
    given = source_of(sources, source)
    before = {key: array.copy() for key, array in given.items()} if isinstance(given, dict) \
        else given.copy()
    made = c2l.convert(given, **keywords)
    expected = c2l.read(str(output))
    # The source is read where it lies, never written.
    if isinstance(given, dict):
        for face in FACES:
            np.testing.assert_array_equal(given[face], before[face])
    else:
        np.testing.assert_array_equal(given, before)
    assert made.dtype == expected.dtype and made.shape == expected.shape
    np.testing.assert_array_equal(made, expected)


def test_floats_equal_the_openexr_file_before_its_half_rounding(converter, sources, tmp_path):
    output = tmp_path / "out.exr"
    converter(sources["hcross.exr"], output, "--width", "64", "--filter", "bicubic")
    made = c2l.convert(c2l.read(sources["hcross.exr"]), width=64, filter="bicubic")
    assert made.dtype == np.float32
    np.testing.assert_array_equal(made.astype(np.float16).astype(np.float32),
                                  c2l.read(str(output)))


def test_six_faces_made_are_the_six_files(converter, sources, tmp_path):
    converter(sources["pano.png"], tmp_path / "{face}.png", "--to", "faces", "--face-size", "16",
              "--filter", "bilinear")
    faces = c2l.convert(c2l.read(sources["pano.png"]), to="faces", face_size=16,
                        filter="bilinear")
    assert list(faces) == FACES
    for face in FACES:
        np.testing.assert_array_equal(faces[face], c2l.read(str(tmp_path / f"{face}.png")))


def test_convert_file_writes_what_the_converter_writes(converter, sources, tmp_path):
    converter(sources["hcross.png"], tmp_path / "cli.png", "--width", "64", "--filter", "bicubic",
              "--depth", "16")
    c2l.convert_file(sources["hcross.png"], str(tmp_path / "module.png"), width=64,
                     filter="bicubic", depth=16)
    np.testing.assert_array_equal(c2l.read(str(tmp_path / "module.png")),
                                  c2l.read(str(tmp_path / "cli.png")))
    converter(sources["pano.png"], tmp_path / "cli-view.exr", "--to", "fisheye", "--from", "e",
              "--width", "32", "--h-fov", "120", "--alpha", "keep")
    c2l.convert_file(sources["pano.png"], str(tmp_path / "module-view.exr"), to="fisheye",
                     src="e", width=32, h_fov=120, alpha="keep")
    np.testing.assert_array_equal(c2l.read(str(tmp_path / "module-view.exr")),
                                  c2l.read(str(tmp_path / "cli-view.exr")))
    converter(sources["pano.png"], tmp_path / "cli-{face}.png", "--to", "faces")
    c2l.convert_file(sources["pano.png"], str(tmp_path / "module-{face}.png"), to="faces")
    for face in FACES:
        np.testing.assert_array_equal(c2l.read(str(tmp_path / f"module-{face}.png")),
                                      c2l.read(str(tmp_path / f"cli-{face}.png")))


@pytest.mark.parametrize("name, options", [
    ("pano.jpg", dict(quality=85)),
    ("pano.webp", dict(quality=100)),
    ("pano.tif", dict(depth=16)),
])
def test_the_photo_formats_are_the_converters_files_byte_for_byte(converter, sources, tmp_path,
                                                                  name, options):
    flags = {"quality": "--quality", "depth": "--depth"}
    arguments = [item for key, value in options.items() for item in (flags[key], str(value))]
    converter(sources["hcross.png"], tmp_path / ("cli-" + name), "--width", "64", *arguments)
    c2l.convert_file(sources["hcross.png"], str(tmp_path / ("module-" + name)), width=64,
                     **options)
    assert (tmp_path / ("module-" + name)).read_bytes() == (tmp_path / ("cli-" + name)).read_bytes()


def test_write_takes_the_photo_formats(sources, tmp_path):
    pano = c2l.convert(c2l.read(sources["hcross.png"]), width=64)
    for name, tolerance in [("p.tif", 0), ("p.webp", 0), ("p.jpg", 8)]:
        c2l.write(str(tmp_path / name), pano, quality=100)
        back = c2l.read(str(tmp_path / name))
        assert back.shape == pano.shape, name
        difference = np.abs(back.astype(int) - pano.astype(int)).mean()
        assert difference <= tolerance, (name, difference)
    with pytest.raises(c2l.OptionsError, match="quality needs a number from 1 to 100, not 0"):
        c2l.write(str(tmp_path / "p.jpg"), pano, quality=0)


def xmp_of(path):
    done = subprocess.run(["exiftool", "-b", "-XMP", str(path)], capture_output=True, check=True)
    return done.stdout


# (file, the converter's --metadata, write's metadata=): the packet written is
# the converter's, or none where it writes none.
@pytest.mark.parametrize("name, cli, module", [
    ("pano.jpg", "auto", "auto"),
    ("pano.webp", "auto", "auto"),
    ("pano.tif", "auto", "auto"),
    ("pano.png", "auto", "auto"),
    ("pano.png", "gpano", "gpano"),
    ("pano.jpg", "none", "none"),
])
def test_write_tags_a_panorama_as_the_converter_does(converter, sources, tmp_path, name, cli,
                                                     module):
    converter(sources["hcross.png"], tmp_path / ("cli-" + name), "--width", "64", "--metadata",
              cli)
    pano = c2l.convert(c2l.read(sources["hcross.png"]), width=64)
    c2l.write(str(tmp_path / ("module-" + name)), pano, metadata=module)
    expected = xmp_of(tmp_path / ("cli-" + name))
    assert (b"GPano" in expected) == (cli == "gpano" or name != "pano.png" and cli == "auto")
    assert xmp_of(tmp_path / ("module-" + name)) == expected


def test_every_dtype_and_memory_layout_gives_the_same_result(sources):
    cross = c2l.read(sources["hcross.png"])
    expected = c2l.convert(cross, width=64, filter="bilinear", dtype=np.float32)
    wide = np.zeros((cross.shape[0] * 2, cross.shape[1] * 3, 4), np.uint8)
    wide[::2, ::3, :3] = cross
    layouts = {
        "C order": np.ascontiguousarray(cross),
        "Fortran order": np.asfortranarray(cross),
        "strided view": wide[::2, ::3, :3],
        "negative strides": np.flip(np.flip(cross, (0, 1)).copy(), (0, 1)),
        "channels last, planes first": np.moveaxis(np.ascontiguousarray(np.moveaxis(cross, 2, 0)),
                                                   0, 2),
        "rows padded to 4 bytes": np.pad(cross, ((0, 0), (0, 4), (0, 0)))[:, :cross.shape[1]],
        "rows padded unevenly": np.pad(cross, ((0, 0), (0, 5), (0, 0)))[:, :cross.shape[1]],
        "RGBA rows padded": np.pad(cross, ((0, 0), (0, 0), (0, 1)))[:, :, :3],
        "offset start": np.frombuffer(b"\0" + cross.tobytes(), np.uint8, offset=1).reshape(
            cross.shape),
        "read-only": np.frombuffer(cross.tobytes(), np.uint8).reshape(cross.shape),
    }
    for name, array in layouts.items():
        np.testing.assert_array_equal(
            c2l.convert(array, width=64, filter="bilinear", dtype=np.float32), expected, name)
    # Floats: float64 is converted to float32, and any byte order read as such.
    floats = cross.astype(np.float32) / 255
    from_floats = c2l.convert(floats, width=64, filter="bilinear")
    assert from_floats.dtype == np.float32
    np.testing.assert_array_equal(c2l.convert(floats.astype(np.float64), width=64,
                                              filter="bilinear"), from_floats)
    np.testing.assert_array_equal(c2l.convert(floats.astype(">f4"), width=64, filter="bilinear"),
                                  from_floats)
    deep = c2l.read(sources["deep.png"])
    np.testing.assert_array_equal(c2l.convert(deep.astype(">u2"), width=64),
                                  c2l.convert(deep, width=64))
    # Grey as two or three dimensions, each giving grey back in its own shape.
    grey = cross[:, :, 0]
    assert c2l.convert(grey, width=64).shape == (32, 64)
    np.testing.assert_array_equal(c2l.convert(grey, width=64),
                                  c2l.convert(grey[:, :, None], width=64)[:, :, 0])


def test_results_are_new_packed_arrays_of_their_own(sources, tmp_path):
    cross = c2l.read(sources["hcross.png"])
    before = cross.copy()
    for result in [c2l.convert(cross, width=66), c2l.convert(cross, width=66, dtype=np.float32),
                   c2l.read(sources["deep.png"])]:
        assert result.flags.c_contiguous and result.flags.writeable
        assert not np.shares_memory(result, cross)
        result[...] = 0  # writing it touches nothing else
    np.testing.assert_array_equal(cross, before)
    assert c2l.convert(cross, width=66).shape == (33, 66, 3)
    # Grey is read as height x width and written back as it was.
    grey = np.arange(12 * 16, dtype=np.uint8).reshape(12, 16)
    c2l.write(str(tmp_path / "grey.png"), grey)
    np.testing.assert_array_equal(c2l.read(str(tmp_path / "grey.png")), grey)


# (call, exception class, the line's words): a wrong shape, dtype, name or
# number, and the files that cannot be had.
def refusals(sources, folder):
    cross = c2l.read(sources["hcross.png"])
    return [
        (lambda: c2l.convert(np.zeros(10, np.uint8)), c2l.OptionsError,
         "image needs a shape of height x width or height x width x 1 to 4 channels, not (10,)"),
        (lambda: c2l.convert(np.zeros((6, 8, 5), np.uint8)), c2l.OptionsError, "not (6, 8, 5)"),
        (lambda: c2l.convert(np.zeros((0, 8, 3), np.uint8)), c2l.OptionsError,
         "image: an image needs a width and height from 1 to 65536, not 8 x 0"),
        (lambda: c2l.convert(cross.astype(np.int32)), c2l.OptionsError,
         "image needs uint8, uint16, float32 or float64 samples, not int32"),
        (lambda: c2l.convert("sky.png"), c2l.OptionsError, "image needs a numpy array, not str"),
        (lambda: c2l.convert([cross] * 5), c2l.OptionsError, "six faces are six arrays, not 5"),
        (lambda: c2l.convert({"right": cross}), c2l.OptionsError, "the left face is missing"),
        (lambda: c2l.convert(cross, to="sphere"), c2l.OptionsError,
         'to needs one of hcross, vcross, c6x1, c1x6, c3x2, faces, flat, fisheye, dfisheye, sg, '
         'equisolid, og, cylindrical, mercator, hequirect, eac, sinusoidal, hammer, cylindricalea, '
         'pannini, perspective, barrel, barrelsplit, ball, tetrahedron, octahedron, tsp, equirect, '
         'not "sphere"'),
        (lambda: c2l.convert(cross, src="sphere"), c2l.OptionsError, 'src needs one of'),
        (lambda: c2l.convert(cross, filter="box"), c2l.OptionsError,
         'filter needs nearest, bilinear, bicubic, lanczos3, lagrange9, spline16, gaussian or '
         'mitchell, not "box"'),
        (lambda: c2l.convert(cross, width=3), c2l.OptionsError,
         "width needs an even number from 2 to 32768, not 3"),
        (lambda: c2l.convert(cross, yaw=400), c2l.OptionsError,
         "yaw needs degrees from -360 to 360, not 400"),
        (lambda: c2l.convert(cross, supersample=9), c2l.OptionsError,
         "supersample needs a number from 1 to 8, not 9"),
        (lambda: c2l.convert(cross, jobs=-1), c2l.OptionsError, "jobs needs"),
        (lambda: c2l.convert(cross, dtype=np.int8), c2l.OptionsError, "dtype needs"),
        (lambda: c2l.convert(cross, alpha="some"), c2l.OptionsError, 'alpha needs drop or keep'),
        (lambda: c2l.convert(cross, h_fov=90), c2l.OptionsError, "apply to a view"),
        (lambda: c2l.convert(cross, to="flat", h_fov=190), c2l.OptionsError, "under 180"),
        (lambda: c2l.convert(cross, to="mercator", h_fov=90), c2l.OptionsError,
         "takes no field of view"),
        (lambda: c2l.convert(cross, in_h_fov=90), c2l.OptionsError,
         "in_h_fov, in_v_fov and in_d_fov apply to a view source"),
        (lambda: c2l.convert(cross, src="eac", in_h_fov=90), c2l.OptionsError,
         "from eac shows a fixed part of the sphere"),
        (lambda: c2l.convert(cross, src="flat", in_d_fov=90, in_v_fov=40), c2l.OptionsError,
         "in-d-fov sets both fields of view"),
        (lambda: c2l.convert(cross, filter="bilinear", geometry="exact"), c2l.OptionsError,
         "needs geometry centred"),
        (lambda: c2l.convert(np.concatenate([cross, cross[:, :4]], axis=1)), c2l.InputError,
         "input image: a 100 x 72 image has none of the shapes --layout auto knows"),
        (lambda: c2l.convert(cross, src="c6x1"), c2l.InputError, "input image:"),
        (lambda: c2l.read(str(folder / "missing.png")), c2l.ReadError,
         f"{folder}/missing.png: cannot open (No such file or directory)"),
        (lambda: c2l.write(str(folder / "no" / "pano.png"), cross), c2l.WriteError,
         f"{folder}/no/pano.png"),
        (lambda: c2l.write(str(folder / "pano.bmp"), cross), c2l.OptionsError,
         'unknown kind of file ".bmp"'),
        (lambda: c2l.write(str(folder / "pano.png"), cross, compression=10), c2l.OptionsError,
         "compression needs a level from 0 to 9, not 10"),
        (lambda: c2l.write(str(folder / "pano.jpg"), cross, metadata="gpano"), c2l.OptionsError,
         "GPano metadata is for an equirectangular panorama, its width twice its height, not "
         "96 x 72"),
        (lambda: c2l.write(str(folder / "pano.jpg"), cross, metadata="xmp"), c2l.OptionsError,
         'metadata needs auto, gpano or none, not "xmp"'),
        (lambda: c2l.convert_file(sources["hcross.png"], str(folder / "o.hdr"), alpha="keep"),
         c2l.OptionsError, "Radiance HDR have no alpha"),
        (lambda: c2l.convert_file(sources["hcross.png"], str(folder / "o.png"), depth=12),
         c2l.OptionsError, "depth needs 8 or 16, not 12"),
        (lambda: c2l.convert([cross, cross, cross, cross.astype(np.float32), cross, cross]),
         c2l.OptionsError, "six faces need one dtype: the right face is uint8, the down face float32"),
        (lambda: c2l.write(str(folder / "pano.jpg"), np.dstack([cross, cross[:, :, :1]])),
         c2l.OptionsError, "an image with alpha needs PNG, OpenEXR, WebP or TIFF output; JPEG and"),
        (lambda: c2l.write(str(folder / "pano.hdr"), np.zeros((4, 8, 4), np.float32)),
         c2l.OptionsError, "Radiance HDR have no alpha"),
        (lambda: c2l.convert(cross, colorspace="rec709"), c2l.OptionsError,
         'colorspace needs None, "srgb" or "linear", not \'rec709\''),
    ]


def test_failures_raise_the_modules_exceptions_in_one_line(sources, tmp_path):
    for call, kind, words in refusals(sources, tmp_path):
        with pytest.raises(kind) as raised:
            call()
        message = str(raised.value)
        assert words in message and "\n" not in message, message
        assert isinstance(raised.value, c2l.Error)
    assert issubclass(c2l.OptionsError, ValueError) and issubclass(c2l.InputError, ValueError)
    assert issubclass(c2l.ReadError, OSError) and issubclass(c2l.WriteError, OSError)


# The memory behind an array of zero strides is one pixel; its size is what a
# copy would take, refused before any copy (a child with a bounded address
# space, so a copy attempted fails there, not on this machine).
HUGE = """
import resource, sys
import numpy as np
import cube2latlon as c2l
limit = 3 << 30
resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
strided = np.lib.stride_tricks.as_strided
huge = strided(np.zeros(3, np.uint8), shape=(49152, 65536, 3), strides=(0, 0, 1))
huge_floats = strided(np.zeros(3), shape=(49152, 65536, 3), strides=(0, 0, 8))
for call in (lambda: c2l.convert(huge, width=64), lambda: c2l.write(sys.argv[1], huge),
             lambda: c2l.convert(huge_floats, width=64)):
    try:
        call()
    except c2l.OptionsError as refused:
        print(refused)
"""


def test_an_array_over_the_memory_limit_is_refused_before_any_copy(tmp_path):
    done = subprocess.run([sys.executable, "-c", HUGE, str(tmp_path / "huge.png")],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 3, done.stdout
    assert lines[0].startswith("image: a 65536 x 49152 image of 3 u8 channels is 9216 MiB, over "
                               "the "), lines[0]
    assert lines[1] == lines[0]
    assert "of 3 f32 channels is 36864 MiB" in lines[2]
    assert not (tmp_path / "huge.png").exists()


def test_an_output_that_is_its_input_is_refused_however_named(sources, tmp_path):
    (tmp_path / "sub").mkdir()
    cross = tmp_path / "in.png"
    cross.write_bytes(pathlib.Path(sources["hcross.png"]).read_bytes())
    (tmp_path / "link.png").symlink_to(cross)
    before = cross.read_bytes()
    for output in [cross, f"{tmp_path}/./in.png", tmp_path / "link.png",
                   f"{tmp_path}/sub/../in.png"]:
        with pytest.raises(c2l.OptionsError) as raised:
            c2l.convert_file(cross, output, width=64)
        assert str(raised.value) == (f"OUTPUT {output} is the same file as INPUT {cross}; "
                                     "writing there would destroy the input")
    assert cross.read_bytes() == before


def test_convert_file_fails_as_convert_does_and_before_the_work(sources, tmp_path):
    # A source that is no cube map: InputError, as convert says of the same array.
    pano = c2l.read(sources["pano.png"])
    with pytest.raises(c2l.InputError) as in_memory:
        c2l.convert(pano, src="hcross")
    with pytest.raises(c2l.InputError) as from_file:
        c2l.convert_file(sources["pano.png"], tmp_path / "out.png", src="hcross")
    assert str(from_file.value).split(": ", 1)[1] == str(in_memory.value).split(": ", 1)[1]
    # A folder that is not there is found before the input is even opened.
    with pytest.raises(c2l.WriteError, match="the folder .*/none does not exist"):
        c2l.convert_file(tmp_path / "missing.png", tmp_path / "none" / "out.png")


def test_write_compresses_as_the_converter_does(sources, tmp_path):
    pano = c2l.convert(c2l.read(sources["hcross.png"]), width=128)
    c2l.write(tmp_path / "default.png", pano)
    c2l.write(tmp_path / "one.png", pano, compression=1)
    c2l.write(tmp_path / "six.png", pano, compression=6)
    assert (tmp_path / "default.png").read_bytes() == (tmp_path / "one.png").read_bytes()
    assert (tmp_path / "default.png").read_bytes() != (tmp_path / "six.png").read_bytes()


def test_the_help_and_the_read_refusal_name_every_format(tmp_path):
    notes = tmp_path / "notes.png"
    notes.write_text("notes\n")
    with pytest.raises(c2l.ReadError) as raised:
        c2l.read(notes)
    for text in [str(raised.value), c2l.read.__doc__]:
        for name in ["PNG", "JPEG", "WebP", "TIFF", "Radiance HDR", "OpenEXR"]:
            assert name in text, (name, text)
    for words in ["2 to 32768", "1 to 8192", "colorspace", "cube_format", "os.PathLike"]:
        assert words in c2l.convert.__doc__ + c2l.convert_file.__doc__, words


def test_file_failures_say_the_converters_line(converter, sources, tmp_path):
    not_an_image = tmp_path / "notes.png"
    not_an_image.write_text("notes\n")
    cases = [
        (str(not_an_image), sources["hcross.png"]),
        (str(tmp_path / "missing.png"), sources["hcross.png"]),
    ]
    for source, _ in cases:
        line = converter(source, tmp_path / "out.png", status=1).strip()
        with pytest.raises(c2l.ReadError) as raised:
            c2l.convert_file(source, str(tmp_path / "out.png"))
        assert "cube2latlon-convert: " + str(raised.value) == line


def test_warnings_of_a_source_converted_all_the_same(sources, tmp_path):
    cross = c2l.read(sources["hcross.png"])
    with pytest.warns(c2l.Warning, match="input image: a 48 x 72 image looks like a block"):
        c2l.convert(cross[:, :48], src="hcross", width=32)


def test_help_reads_like_the_converters_help():
    text = c2l.convert.__doc__
    for words in ["filter", "lanczos3", "supersample", "yaw, pitch, roll", "face_size",
                  "h_fov, v_fov, d_fov", "in_h_fov, in_v_fov, in_d_fov", "mercator", "jobs",
                  "KeyboardInterrupt", "OptionsError"]:
        assert words in text, words
    assert c2l.convert_file.__doc__.startswith("convert_file(input, output, *")


def test_the_work_lets_another_python_thread_run(sources):
    big = np.tile(c2l.read(sources["hcross.png"]), (8, 8, 1))  # faces of 192
    ticks = []
    done = threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    started = time.perf_counter()
    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        c2l.convert(big, width=2048, filter="lanczos3", supersample=4, jobs=1)
    finally:
        finished = time.perf_counter()
        done.set()
        ticker.join()
    during = [t for t in ticks if started < t < finished]
    # Held by the conversion, the GIL would let the ticker run at most once or twice.
    assert finished - started > 0.05
    assert len(during) >= 10, (len(during), finished - started)


def test_two_threads_converting_at_once_give_their_own_results(sources):
    cross = c2l.read(sources["hcross.png"])
    alone = [c2l.convert(cross, width=128, filter="bicubic", yaw=yaw) for yaw in (0, 45)]
    results = [None, None]

    def run(index, yaw):
        results[index] = c2l.convert(cross, width=128, filter="bicubic", yaw=yaw, jobs=1)

    threads = [threading.Thread(target=run, args=(i, yaw)) for i, yaw in enumerate((0, 45))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for made, expected in zip(results, alone):
        np.testing.assert_array_equal(made, expected)


# A conversion far longer than the timeout (a minute or more) unless Ctrl+C
# stops it: a view of 64 lanczos3 samples a pixel, on one thread.
INTERRUPTED = """
import sys
import numpy as np
import cube2latlon as c2l
cross = np.zeros((96, 128, 3), np.uint8)
print("converting", flush=True)
if sys.argv[1] == "convert":
    c2l.convert(cross, to="flat", width=6144, height=4096, h_fov=90, filter="lanczos3",
                supersample=8, jobs=1)
else:
    c2l.write(sys.argv[2] + ".png", cross)
    c2l.convert_file(sys.argv[2] + ".png", sys.argv[2], to="flat", width=6144, height=4096,
                     h_fov=90, filter="lanczos3", supersample=8, jobs=1)
print("finished", flush=True)
"""


@pytest.mark.parametrize("call", ["convert", "convert_file"])
def test_ctrl_c_stops_a_conversion_with_keyboard_interrupt(tmp_path, call):
    output = tmp_path / "view.png"
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED, call, str(output)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "converting\n"
        time.sleep(1)  # well into the pass
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert "KeyboardInterrupt" in err and "finished" not in out, err
    assert child.returncode == -signal.SIGINT
    assert not output.exists()  # a cancelled file is never written
