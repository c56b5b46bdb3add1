"""Cube maps and 360-degree images as numpy arrays, on cube2latlon's engine.

read, write, convert, convert_file and tiles; see help(cube2latlon.convert).
"""
from cube2latlon._calls import convert, convert_file, read, tiles, write
from cube2latlon._native import (
    Error,
    InputError,
    InternalError,
    OptionsError,
    ReadError,
    Warning,
    WriteError,
    __version__,
)
from cube2latlon._native import __doc__  # noqa: F401  the native part's, the fuller one

__all__ = [
    "Error",
    "InputError",
    "InternalError",
    "OptionsError",
    "ReadError",
    "Warning",
    "WriteError",
    "convert",
    "convert_file",
    "read",
    "tiles",
    "write",
]
