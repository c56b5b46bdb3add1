# The package's four calls over the native part: each takes Python's own
# kinds of argument (os.PathLike paths, numpy integers and floats), refuses a
# wrong type in one TypeError line naming the argument, says how float arrays
# are encoded (colorspace=), keeps grey arrays grey, and takes py360convert's
# cube maps by their layout's name (cube_format=). The work and every other
# refusal are the native part's (help() shows its docstrings).
import numbers
import operator
import os

import numpy as np

from cube2latlon import _native

# py360convert's faces: its order, its dict's keys and ours.
THEIR_ORDER = ["F", "R", "B", "L", "U", "D"]
OUR_NAMES = {"F": "front", "R": "right", "B": "back", "L": "left", "U": "up", "D": "down"}
CUBE_FORMATS = ["dice", "horizon", "list", "dict"]
COLORSPACES = [None, "srgb", "linear"]


def _kind(value):
    return type(value).__name__


def path_of(value, name):
    """A path as the native part takes it, from a str or an os.PathLike."""
    if isinstance(value, (str, os.PathLike)):
        path = os.fspath(value)
        if isinstance(path, str):
            return path
    raise TypeError(f"{name} needs a str or os.PathLike path, not {_kind(value)}")


def whole(value, name):
    """An integer argument: int or a numpy integer, never a float or bool."""
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        shown = f" {value!r}" if isinstance(value, (numbers.Number, str)) else ""
        raise TypeError(f"{name} needs an integer, not {_kind(value)}{shown}")
    return operator.index(value)


def number(value, name):
    """A real argument (degrees): int or float, numpy's too."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        shown = f" {value!r}" if isinstance(value, str) else ""
        raise TypeError(f"{name} needs a number, not {_kind(value)}{shown}")
    return float(value)


def truth(value, name):
    """A yes or no argument: bool or a numpy bool, never a number."""
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{name} needs True or False, not {_kind(value)}")
    return bool(value)


def _turn_keywords(rorder, h_flip, v_flip, d_flip, h_offset, v_offset):
    """v360's turn options, each checked for its kind."""
    return dict(rorder=text(rorder, "rorder"), h_flip=truth(h_flip, "h_flip"),
                v_flip=truth(v_flip, "v_flip"), d_flip=truth(d_flip, "d_flip"),
                h_offset=number(h_offset, "h_offset"), v_offset=number(v_offset, "v_offset"))


def _frame_keywords(ih_flip, iv_flip, in_trans, out_trans, in_forder, out_forder, in_frot,
                    out_frot):
    """v360's options of how the two sides pack their frames, each checked for its kind."""
    return dict(ih_flip=truth(ih_flip, "ih_flip"), iv_flip=truth(iv_flip, "iv_flip"),
                in_trans=truth(in_trans, "in_trans"), out_trans=truth(out_trans, "out_trans"),
                in_forder=text(in_forder, "in_forder"), out_forder=text(out_forder, "out_forder"),
                in_frot=text(in_frot, "in_frot"), out_frot=text(out_frot, "out_frot"))


def text(value, name, optional=False):
    if value is None and optional:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{name} needs a str, not {_kind(value)}")
    return value


def colorspace_of(value):
    if value not in COLORSPACES:
        shown = repr(value) if isinstance(value, str) else _kind(value)
        raise _native.OptionsError(f"colorspace needs None, \"srgb\" or \"linear\", not {shown}")
    return value


# The sRGB transfer function and its inverse, on floats where 1 is white.
def srgb_encoded(linear):
    linear = np.asarray(linear, np.float32)
    low = linear * np.float32(12.92)
    high = np.float32(1.055) * np.power(np.maximum(linear, 0), np.float32(1 / 2.4)) - np.float32(0.055)
    return np.where(linear <= 0.0031308, low, high).astype(np.float32)


def srgb_decoded(encoded):
    encoded = np.asarray(encoded, np.float32)
    low = encoded / np.float32(12.92)
    high = np.power((np.maximum(encoded, 0) + np.float32(0.055)) / np.float32(1.055), np.float32(2.4))
    return np.where(encoded <= 0.04045, low, high).astype(np.float32)


def _colour_of(result, colorspace, alpha):
    """A linear float result in colorspace (alpha, the last channel of 2 or 4, stays)."""
    if colorspace != "srgb":
        return result
    encoded = result.copy()
    colour = slice(0, 3) if alpha else slice(None)
    encoded[..., colour] = srgb_encoded(result[..., colour])
    return encoded


def _is_faces(image):
    return isinstance(image, (dict, list, tuple))


def _arrays_of(image):
    if isinstance(image, dict):
        return list(image.values())
    if isinstance(image, (list, tuple)):
        return list(image)
    return [image]


def _grey(array):
    return isinstance(array, np.ndarray) and (array.ndim == 2 or (array.ndim == 3 and array.shape[2] in (1, 2)))


def _greyed(result, two_dimensions, alpha):
    """A result made of a grey source, grey again: red (= green = blue), and alpha."""
    if alpha:
        return np.ascontiguousarray(result[..., [0, 3]])
    if two_dimensions:
        return np.ascontiguousarray(result[..., 0])
    return np.ascontiguousarray(result[..., :1])


def _their_faces(image, cube_format):
    """py360convert's cube map as our six faces, a dict by our face names."""
    if cube_format == "dice":
        return None  # their dice is our hcross, read as it is
    if cube_format == "horizon":
        if not isinstance(image, np.ndarray) or image.ndim < 2 or image.shape[1] != 6 * image.shape[0]:
            shape = image.shape if isinstance(image, np.ndarray) else _kind(image)
            raise _native.OptionsError(f"cube_format=\"horizon\" needs one array six faces wide, "
                                       f"F R B L U D, not {shape}")
        faces = np.split(image, 6, axis=1)
    elif cube_format == "list":
        if not isinstance(image, (list, tuple)) or len(image) != 6:
            raise _native.OptionsError("cube_format=\"list\" needs a list of six arrays, F R B L U D")
        faces = list(image)
    else:
        if not isinstance(image, dict) or sorted(image) != sorted(THEIR_ORDER):
            keys = sorted(image) if isinstance(image, dict) else _kind(image)
            raise _native.OptionsError(f"cube_format=\"dict\" needs a dict with keys F, R, B, L, U "
                                       f"and D, not {keys}")
        faces = [image[key] for key in THEIR_ORDER]
    return {OUR_NAMES[key]: face for key, face in zip(THEIR_ORDER, faces)}


def _in_their_format(faces, cube_format):
    """Our six faces (a dict) in py360convert's layout."""
    ordered = [faces[OUR_NAMES[key]] for key in THEIR_ORDER]
    if cube_format == "horizon":
        return np.concatenate(ordered, axis=1)
    if cube_format == "list":
        return ordered
    return dict(zip(THEIR_ORDER, ordered))


def _takes_their_dict(image):
    return isinstance(image, dict) and sorted(image) == sorted(THEIR_ORDER)


def read(path, *, colorspace=None):
    array = _native.read(path_of(path, "path"))
    if array.ndim == 3 and array.shape[2] == 1:
        array = array[:, :, 0]  # grey as height x width
    colorspace = colorspace_of(colorspace)
    if colorspace is None:
        return array
    alpha = array.ndim == 3 and array.shape[2] == 4
    if array.dtype.kind == "f":
        return _colour_of(array, colorspace, alpha)
    floats = array.astype(np.float32) / np.float32(np.iinfo(array.dtype).max)
    if colorspace == "linear":
        colour = slice(0, 3) if alpha else slice(None)
        floats[..., colour] = srgb_decoded(floats[..., colour])
    return floats


def write(path, image, *, depth=None, compression=1, quality=90, metadata="auto", colorspace=None):
    path = path_of(path, "path")
    depth = None if depth is None else whole(depth, "depth")
    colorspace = colorspace_of(colorspace)
    _native.write(path, image, depth=depth, compression=whole(compression, "compression"),
                  quality=whole(quality, "quality"), metadata=text(metadata, "metadata"),
                  colorspace=colorspace or "")


def convert(image, to="equirect", src=None, *, filter="bicubic", supersample=1, yaw=0.0,
            pitch=0.0, roll=0.0, width=2048, height=0, face_size=0, h_fov=0.0, v_fov=0.0,
            d_fov=0.0, in_h_fov=0.0, in_v_fov=0.0, in_d_fov=0.0, geometry="auto", dtype=None,
            alpha="drop", jobs=0, colorspace=None, cube_format=None, rorder="ypr", h_flip=False,
            v_flip=False, d_flip=False, h_offset=0.0, v_offset=0.0, ih_flip=False, iv_flip=False,
            in_trans=False, out_trans=False, in_forder="rludfb", out_forder="rludfb",
            in_frot="000000", out_frot="000000"):
    to = text(to, "to")
    src = text(src, "src", optional=True)
    colorspace = colorspace_of(colorspace)
    if cube_format is not None and cube_format not in CUBE_FORMATS:
        shown = repr(cube_format) if isinstance(cube_format, str) else _kind(cube_format)
        raise _native.OptionsError(f"cube_format needs dice, horizon, list or dict "
                                   f"(py360convert's), not {shown}")
    # Their layout is the cube map's, on whichever side the cube map is.
    result_format = None
    if cube_format is not None and to == "cube":
        result_format = cube_format
        to = "hcross" if cube_format == "dice" else "faces"
    elif cube_format is not None:
        if src not in (None, "cube"):
            raise _native.OptionsError(f"cube_format gives the cube map's layout: src needs None "
                                       f"or \"cube\" with it, not \"{src}\"")
        faces = _their_faces(image, cube_format)
        src = "hcross" if faces is None else "faces"
        image = image if faces is None else faces
    elif to == "cube":
        raise _native.OptionsError("to=\"cube\" needs cube_format (dice, horizon, list or dict); "
                                   "or name a layout: hcross, vcross, c6x1, c1x6, c3x2, faces")
    elif _takes_their_dict(image):
        image = _their_faces(image, "dict")
    arrays = _arrays_of(image)
    # Floats as they are unless said otherwise: into floats linear light (as
    # HDR files are read), into integers sRGB-encoded (scaled, not encoded).
    result_dtype = None if dtype is None else np.dtype(dtype)
    first = arrays[0] if arrays and isinstance(arrays[0], np.ndarray) else None
    floats_out = (result_dtype.kind == "f" if result_dtype is not None
                  else first is not None and first.dtype.kind == "f")
    floats_in = colorspace or ("linear" if floats_out else "srgb")
    made = _native.convert(
        image, to, src, filter=text(filter, "filter"), supersample=whole(supersample, "supersample"),
        yaw=number(yaw, "yaw"), pitch=number(pitch, "pitch"), roll=number(roll, "roll"),
        width=whole(width, "width"), height=whole(height, "height"),
        face_size=whole(face_size, "face_size"), h_fov=number(h_fov, "h_fov"),
        v_fov=number(v_fov, "v_fov"), d_fov=number(d_fov, "d_fov"),
        in_h_fov=number(in_h_fov, "in_h_fov"), in_v_fov=number(in_v_fov, "in_v_fov"),
        in_d_fov=number(in_d_fov, "in_d_fov"), geometry=text(geometry, "geometry"), dtype=dtype,
        alpha=text(alpha, "alpha"), jobs=whole(jobs, "jobs"), colorspace=floats_in,
        **_turn_keywords(rorder, h_flip, v_flip, d_flip, h_offset, v_offset),
        frame=_frame_keywords(ih_flip, iv_flip, in_trans, out_trans, in_forder, out_forder,
                              in_frot, out_frot))
    keep = alpha == "keep"
    grey = arrays and all(_grey(array) for array in arrays)
    two_dimensions = grey and all(array.ndim == 2 for array in arrays)

    def finished(result):
        if result.dtype.kind == "f":
            result = _colour_of(result, colorspace, keep)
        return _greyed(result, two_dimensions, keep) if grey else result

    if isinstance(made, dict):
        made = {name: finished(face) for name, face in made.items()}
        return _in_their_format(made, result_format) if result_format else made
    return finished(made)


def convert_file(input, output, *, to="equirect", src=None, filter="bicubic", supersample=1,
                 yaw=0.0, pitch=0.0, roll=0.0, width=2048, height=0, face_size=0, h_fov=0.0,
                 v_fov=0.0, d_fov=0.0, in_h_fov=0.0, in_v_fov=0.0, in_d_fov=0.0, geometry="auto",
                 depth=8, alpha="drop", compression=1, quality=90, format=None, jobs=0,
                 rorder="ypr", h_flip=False, v_flip=False, d_flip=False, h_offset=0.0,
                 v_offset=0.0, ih_flip=False, iv_flip=False, in_trans=False, out_trans=False,
                 in_forder="rludfb", out_forder="rludfb", in_frot="000000", out_frot="000000"):
    _native.convert_file(
        path_of(input, "input"), path_of(output, "output"), to=text(to, "to"),
        src=text(src, "src", optional=True), filter=text(filter, "filter"),
        supersample=whole(supersample, "supersample"), yaw=number(yaw, "yaw"),
        pitch=number(pitch, "pitch"), roll=number(roll, "roll"), width=whole(width, "width"),
        height=whole(height, "height"), face_size=whole(face_size, "face_size"),
        h_fov=number(h_fov, "h_fov"), v_fov=number(v_fov, "v_fov"), d_fov=number(d_fov, "d_fov"),
        in_h_fov=number(in_h_fov, "in_h_fov"), in_v_fov=number(in_v_fov, "in_v_fov"),
        in_d_fov=number(in_d_fov, "in_d_fov"), geometry=text(geometry, "geometry"),
        depth=whole(depth, "depth"), alpha=text(alpha, "alpha"),
        compression=whole(compression, "compression"), quality=whole(quality, "quality"),
        format=text(format, "format", optional=True), jobs=whole(jobs, "jobs"),
        **_turn_keywords(rorder, h_flip, v_flip, d_flip, h_offset, v_offset),
        frame=_frame_keywords(ih_flip, iv_flip, in_trans, out_trans, in_forder, out_forder,
                              in_frot, out_frot))


def tiles(input, output, *, viewer="pannellum", tile_size=512, face_size=0, fallback_size=1024,
          format="jpeg", quality=75, viewer_base="", force=False, src=None, filter="bicubic",
          yaw=0.0, pitch=0.0, roll=0.0, jobs=0):
    _native.tiles(
        path_of(input, "input"), path_of(output, "output"), viewer=text(viewer, "viewer"),
        tile_size=whole(tile_size, "tile_size"), face_size=whole(face_size, "face_size"),
        fallback_size=whole(fallback_size, "fallback_size"), format=text(format, "format"),
        quality=whole(quality, "quality"), viewer_base=text(viewer_base, "viewer_base"),
        force=truth(force, "force"), src=text(src, "src", optional=True),
        filter=text(filter, "filter"), yaw=number(yaw, "yaw"), pitch=number(pitch, "pitch"),
        roll=number(roll, "roll"), jobs=whole(jobs, "jobs"))


for _call in (read, write, convert, convert_file, tiles):
    _call.__doc__ = getattr(_native, _call.__name__).__doc__
    _call.__module__ = "cube2latlon"
