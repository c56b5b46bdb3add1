# Installs the Python module cube2latlon from this checkout, offline, on
# Debian's setuptools, numpy and pybind11:
#   python3 -m pip install --no-build-isolation .
# CMake builds the module's target (and the library beneath it) in build/pip,
# or only the target in an existing build named by C2L_BUILD_DIR; the package
# (python/cube2latlon) and the native part are then installed as usual.
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).parent.resolve()


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(cube2latlon VERSION ([0-9.]+)", text).group(1)


class NativePart(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class BuildWithCMake(build_ext):
    def build_extension(self, extension):
        build = os.environ.get("C2L_BUILD_DIR")
        if build is None:
            build = str(SOURCE / "build" / "pip")
            subprocess.check_call(["cmake", "-S", str(SOURCE), "-B", build,
                                   "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                                   "-DC2L_BENCH=OFF", "-DC2L_PYTHON=ON",
                                   f"-DPython_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", build, "--target", "c2l_python",
                               "-j", str(os.cpu_count() or 1)])
        built = next((pathlib.Path(build) / "python" / "cube2latlon").glob("_native*.so"))
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="cube2latlon",
    version=project_version(),
    description="Cube maps and 360-degree images as numpy arrays, on cube2latlon's engine",
    packages=["cube2latlon"],
    package_dir={"": "python"},
    package_data={"cube2latlon": ["__init__.pyi", "py.typed"]},
    ext_modules=[NativePart("cube2latlon._native")],
    cmdclass={"build_ext": BuildWithCMake},
    install_requires=["numpy"],
    python_requires=">=3.9",
    zip_safe=False,
    # Beside CMake's build folders, not in them.
    options={"build": {"build_base": "build/setuptools"}, "egg_info": {"egg_base": "build"}},
)
