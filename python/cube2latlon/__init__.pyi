# Type stubs of the cube2latlon module (its native part, re-exported).
import os
from typing import Any, Literal, Mapping, Sequence, overload

import numpy as np
import numpy.typing as npt

__version__: str

class Error(Exception): ...
class OptionsError(Error, ValueError): ...
class InputError(Error, ValueError): ...
class ReadError(Error, OSError): ...
class WriteError(Error, OSError): ...
class InternalError(Error, RuntimeError): ...
class Warning(UserWarning): ...

ImageArray = npt.NDArray[np.uint8] | npt.NDArray[np.uint16] | npt.NDArray[np.float32] | npt.NDArray[np.float64]
Faces = Mapping[str, ImageArray] | Sequence[ImageArray]
Layout = Literal["hcross", "vcross", "c6x1", "c1x6", "c3x2"]
View = Literal[
    "flat", "fisheye", "cylindrical", "mercator", "dfisheye", "sg", "equisolid", "og", "hequirect", "eac",
    "sinusoidal", "hammer", "cylindricalea", "pannini", "perspective", "barrel", "fb", "barrelsplit",
    "ball", "tetrahedron", "octahedron", "tsp", "rectilinear", "gnomonic"
]
Source = Layout | View | Literal["faces", "auto", "cube", "equirect", "e"]
Filter = Literal["nearest", "bilinear", "bicubic", "lanczos3", "near", "linear", "cubic", "lanczos"]
Geometry = Literal["auto", "exact", "centred", "centered", "center"]
Colorspace = Literal["srgb", "linear"] | None
CubeFormat = Literal["dice", "horizon", "list", "dict"] | None
Path = str | os.PathLike[str]

def read(
    path: Path, *, colorspace: Colorspace = None
) -> npt.NDArray[np.uint8] | npt.NDArray[np.uint16] | npt.NDArray[np.float32]: ...
def write(
    path: Path,
    image: ImageArray,
    *,
    depth: int | None = None,
    compression: int = 1,
    quality: int = 90,
    metadata: Literal["auto", "gpano", "none"] = "auto",
    colorspace: Colorspace = None,
) -> None: ...
@overload
def convert(
    image: ImageArray | Faces,
    to: Literal["faces"],
    src: Source | None = None,
    *,
    filter: Filter = "bicubic",
    supersample: int = 1,
    yaw: float = 0.0,
    pitch: float = 0.0,
    roll: float = 0.0,
    width: int = 2048,
    height: int = 0,
    face_size: int = 0,
    h_fov: float = 0.0,
    v_fov: float = 0.0,
    d_fov: float = 0.0,
    in_h_fov: float = 0.0,
    in_v_fov: float = 0.0,
    in_d_fov: float = 0.0,
    geometry: Geometry = "auto",
    dtype: npt.DTypeLike | None = None,
    alpha: Literal["drop", "keep"] = "drop",
    jobs: int = 0,
    colorspace: Colorspace = None,
    cube_format: None = None,
) -> dict[str, np.ndarray]: ...
@overload
def convert(
    image: ImageArray | Faces,
    to: Layout | View | Literal["equirect", "e", "cube"] = "equirect",
    src: Source | None = None,
    *,
    filter: Filter = "bicubic",
    supersample: int = 1,
    yaw: float = 0.0,
    pitch: float = 0.0,
    roll: float = 0.0,
    width: int = 2048,
    height: int = 0,
    face_size: int = 0,
    h_fov: float = 0.0,
    v_fov: float = 0.0,
    d_fov: float = 0.0,
    in_h_fov: float = 0.0,
    in_v_fov: float = 0.0,
    in_d_fov: float = 0.0,
    geometry: Geometry = "auto",
    dtype: npt.DTypeLike | None = None,
    alpha: Literal["drop", "keep"] = "drop",
    jobs: int = 0,
    colorspace: Colorspace = None,
    cube_format: CubeFormat = None,
) -> Any: ...
def convert_file(
    input: Path,
    output: Path,
    *,
    to: Layout | View | Literal["faces", "equirect", "e"] = "equirect",
    src: Source | None = None,
    filter: Filter = "bicubic",
    supersample: int = 1,
    yaw: float = 0.0,
    pitch: float = 0.0,
    roll: float = 0.0,
    width: int = 2048,
    height: int = 0,
    face_size: int = 0,
    h_fov: float = 0.0,
    v_fov: float = 0.0,
    d_fov: float = 0.0,
    in_h_fov: float = 0.0,
    in_v_fov: float = 0.0,
    in_d_fov: float = 0.0,
    geometry: Geometry = "auto",
    depth: Literal[8, 16] = 8,
    alpha: Literal["drop", "keep"] = "drop",
    compression: int = 1,
    quality: int = 90,
    format: Literal["png", "jpeg", "jpg", "webp", "tiff", "tif", "hdr", "exr"] | None = None,
    jobs: int = 0,
) -> None: ...
