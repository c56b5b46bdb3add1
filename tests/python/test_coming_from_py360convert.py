# What a py360convert user brings: their cube maps by their layout's name
# (dice, horizon, list, dict) in their face order F R B L U D, float arrays
# holding sRGB values, pathlib paths, and arguments of the wrong type.
import pathlib

import numpy as np
import pytest

import cube2latlon as c2l

THEIR_ORDER = ["F", "R", "B", "L", "U", "D"]
OURS = {"F": "front", "R": "right", "B": "back", "L": "left", "U": "up", "D": "down"}
FACE = 16


@pytest.fixture(scope="module")
def compass():
    """A panorama coloured by where it looks: each face's direction its own
    colour (front at the centre, right a quarter turn to the right, up the top
    rows), with detail in every pixel."""
    height, width = 64, 128
    pano = np.zeros((height, width, 3), np.uint8)
    longitude = (np.arange(width) + 0.5) / width * 360 - 180
    quarter = np.round(longitude / 90).astype(int) % 4  # 0 front, 1 right, 2 back, 3 left
    colours = {"F": (200, 40, 40), "R": (40, 200, 40), "B": (40, 40, 200), "L": (200, 200, 40),
               "U": (200, 40, 200), "D": (40, 200, 200)}
    for index, key in enumerate(["F", "R", "B", "L"]):
        pano[:, quarter == index] = colours[key]
    pano[: height // 5] = colours["U"]
    pano[-height // 5:] = colours["D"]
    noise = np.random.default_rng(7).integers(0, 16, pano.shape)
    return (pano + noise).astype(np.uint8), colours


@pytest.fixture(scope="module")
def faces(compass):
    return c2l.convert(compass[0], to="faces", face_size=FACE, filter="nearest")


def theirs(faces, cube_format):
    """Our six faces laid out as py360convert lays them out."""
    ordered = [faces[OURS[key]] for key in THEIR_ORDER]
    if cube_format == "dice":
        dice = np.zeros((3 * FACE, 4 * FACE, 3), np.uint8)
        for key, (column, row) in zip(THEIR_ORDER, [(1, 1), (2, 1), (3, 1), (0, 1), (1, 0), (1, 2)]):
            dice[row * FACE:(row + 1) * FACE, column * FACE:(column + 1) * FACE] = faces[OURS[key]]
        return dice
    if cube_format == "horizon":
        return np.concatenate(ordered, axis=1)
    if cube_format == "list":
        return ordered
    return dict(zip(THEIR_ORDER, ordered))


def test_their_faces_are_where_they_look(compass, faces):
    _, colours = compass
    for key in THEIR_ORDER:
        centre = faces[OURS[key]][FACE // 4:-FACE // 4, FACE // 4:-FACE // 4].reshape(-1, 3)
        assert np.abs(centre.astype(int) - colours[key]).max() < 20, key


@pytest.mark.parametrize("cube_format", ["dice", "horizon", "list", "dict"])
def test_their_cube_maps_convert_as_they_mean_them(compass, faces, cube_format):
    their = theirs(faces, cube_format)
    expected = c2l.convert(faces, width=64, filter="bilinear")
    np.testing.assert_array_equal(c2l.convert(their, cube_format=cube_format, width=64,
                                              filter="bilinear"), expected)
    # And made in their layout, the faces where they look.
    made = c2l.convert(compass[0], to="cube", cube_format=cube_format, face_size=FACE,
                       filter="nearest")
    if isinstance(their, np.ndarray):
        np.testing.assert_array_equal(made, their)
    elif isinstance(their, list):
        assert len(made) == 6
        for made_face, their_face in zip(made, their):
            np.testing.assert_array_equal(made_face, their_face)
    else:
        assert list(made) == THEIR_ORDER
        for key in THEIR_ORDER:
            np.testing.assert_array_equal(made[key], their[key])


def test_their_dict_is_known_by_its_keys(faces):
    np.testing.assert_array_equal(c2l.convert(theirs(faces, "dict"), width=64),
                                  c2l.convert(faces, width=64))


@pytest.mark.parametrize("call, words", [
    (lambda f: c2l.convert(theirs(f, "dice"), cube_format="horizon"),
     'cube_format="horizon" needs one array six faces wide'),
    (lambda f: c2l.convert(theirs(f, "list")[:5], cube_format="list"),
     'cube_format="list" needs a list of six arrays'),
    (lambda f: c2l.convert(f, cube_format="dict"), 'cube_format="dict" needs a dict with keys F'),
    (lambda f: c2l.convert(theirs(f, "dice"), cube_format="cross"),
     "cube_format needs dice, horizon, list or dict"),
    (lambda f: c2l.convert(theirs(f, "dice"), src="c6x1", cube_format="dice"),
     'src needs None or "cube" with it, not "c6x1"'),
    (lambda f: c2l.convert(theirs(f, "dice"), to="cube"), 'to="cube" needs cube_format'),
])
def test_their_layouts_misnamed_are_refused_in_one_line(faces, call, words):
    with pytest.raises(c2l.OptionsError) as raised:
        call(faces)
    assert words in str(raised.value) and "\n" not in str(raised.value), str(raised.value)


def linear_of(values):
    """8-bit sRGB values as linear light, by the sRGB curve."""
    encoded = values.astype(np.float64) / 255
    return np.where(encoded <= 0.04045, encoded / 12.92,
                    ((encoded + 0.055) / 1.055) ** 2.4).astype(np.float32)


@pytest.fixture(scope="module")
def photo():
    """A cross of 8-bit sRGB values, with its float copy as OpenCV or
    py360convert users keep it (values / 255)."""
    cross = np.random.default_rng(3).integers(0, 256, (48, 64, 3)).astype(np.uint8)
    return cross, cross.astype(np.float32) / 255


# (what is done with the float array, what it must equal): the values are
# sRGB-encoded, kept as they are unless said otherwise.
FLOATS = [
    ("convert into uint8", lambda c, f: c2l.convert(f, width=64, filter="nearest", dtype=np.uint8),
     lambda c, f: c2l.convert(c, width=64, filter="nearest")),
    ("convert, srgb said", lambda c, f: c2l.convert(f, width=64, filter="nearest",
                                                    dtype=np.uint8, colorspace="srgb"),
     lambda c, f: c2l.convert(c, width=64, filter="nearest")),
    ("floats out stay sRGB", lambda c, f: np.round(c2l.convert(
        f, width=64, filter="nearest", colorspace="srgb") * 255),
     lambda c, f: c2l.convert(c, width=64, filter="nearest")),
    ("linear said is encoded", lambda c, f: c2l.convert(
        linear_of(c), width=64, filter="nearest", dtype=np.uint8, colorspace="linear"),
     lambda c, f: c2l.convert(c, width=64, filter="nearest")),
]


@pytest.mark.parametrize("name, made, expected", FLOATS, ids=[row[0] for row in FLOATS])
def test_float_arrays_keep_their_encoding(photo, name, made, expected):
    cross, floats = photo
    got = made(cross, floats)
    want = expected(cross, floats)
    assert np.abs(got.astype(int) - want.astype(int)).max() <= 1, name


@pytest.mark.parametrize("name", ["pano.png", "pano.jpg", "pano.webp", "pano.tif"])
def test_a_float_array_written_is_scaled_not_encoded(photo, tmp_path, name):
    pano = c2l.convert(photo[0], width=64)
    floats = pano.astype(np.float32) / 255
    depth = dict(depth=8) if name == "pano.png" else {}
    c2l.write(tmp_path / name, floats, quality=100, **depth)
    c2l.write(tmp_path / ("int-" + name), pano, quality=100)
    back = c2l.read(tmp_path / name)
    if name == "pano.tif":
        # A float TIFF holds the values themselves.
        np.testing.assert_allclose(back, floats, atol=1e-6)
    else:
        np.testing.assert_array_equal(back, c2l.read(tmp_path / ("int-" + name)))


def test_linear_floats_said_so_are_encoded_and_read_back(photo, tmp_path):
    cross = photo[0]
    linear = linear_of(cross)
    c2l.write(tmp_path / "x.png", linear, colorspace="linear", depth=8)
    np.testing.assert_array_equal(c2l.read(tmp_path / "x.png"), cross)
    np.testing.assert_allclose(c2l.read(tmp_path / "x.png", colorspace="linear"), linear,
                               atol=1e-6)
    np.testing.assert_allclose(c2l.read(tmp_path / "x.png", colorspace="srgb"), photo[1],
                               atol=1e-7)
    # A linear file read as sRGB floats, and as it is.
    c2l.write(tmp_path / "x.exr", linear)
    exr = c2l.read(tmp_path / "x.exr")
    np.testing.assert_allclose(exr, linear, atol=2e-3)
    np.testing.assert_allclose(c2l.read(tmp_path / "x.exr", colorspace="srgb"), photo[1],
                               atol=2e-3)


def test_paths_may_be_pathlib(photo, tmp_path):
    folder = pathlib.Path(tmp_path)
    c2l.write(folder / "cross.png", photo[0])
    np.testing.assert_array_equal(c2l.read(folder / "cross.png"), photo[0])
    c2l.convert_file(folder / "cross.png", folder / "pano.png", width=64)
    np.testing.assert_array_equal(c2l.read(folder / "pano.png"), c2l.convert(photo[0], width=64))


# (call, the argument the line names): a wrong type raises TypeError in one
# line, never the signature and the array.
TYPES = [
    (lambda c: c2l.convert(c, width=1024.0), "width needs an integer, not float 1024.0"),
    (lambda c: c2l.convert(c, face_size="8"), "face_size needs an integer, not str '8'"),
    (lambda c: c2l.convert(c, yaw="30"), "yaw needs a number, not str '30'"),
    (lambda c: c2l.convert(c, to=3), "to needs a str, not int"),
    (lambda c: c2l.convert(c, out=c), "unexpected keyword argument 'out'"),
    (lambda c: c2l.write(3, c), "path needs a str or os.PathLike path, not int"),
    (lambda c: c2l.read(None), "path needs a str or os.PathLike path, not NoneType"),
    (lambda c: c2l.convert_file("a.png", ["b.png"]),
     "output needs a str or os.PathLike path, not list"),
    (lambda c: c2l.write("x.png", c, compression=1.5), "compression needs an integer"),
]


@pytest.mark.parametrize("call, words", TYPES, ids=[row[1] for row in TYPES])
def test_a_wrong_type_is_one_line_naming_the_argument(photo, call, words):
    with pytest.raises(TypeError) as raised:
        call(photo[0])
    message = str(raised.value)
    assert words in message and "\n" not in message and "array" not in message, message


def test_numpy_numbers_are_taken(photo):
    np.testing.assert_array_equal(c2l.convert(photo[0], width=np.int64(64), yaw=np.float32(0)),
                                  c2l.convert(photo[0], width=64))
