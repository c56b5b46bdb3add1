# Installs the Python module cube2latlon from this checkout, offline, on
# Debian's /usr/bin/python3 with its setuptools, wheel, numpy and pybind11:
#   /usr/bin/python3 -m pip install --no-build-isolation .
# Another interpreter (a pyenv or conda python3) needs the same beside it; what
# is missing is named in one line before anything is built. CMake builds the
# module's target in the build named by C2L_BUILD_DIR, else in ./run's
# build/run where that build has the module for this interpreter, else in
# build/pip (the library beneath it too, a few minutes the first time); its
# progress goes to the terminal, which pip keeps from the build's output. The
# package (python/cube2latlon) and the native part are then installed as usual.
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

SOURCE = pathlib.Path(__file__).parent.resolve()
# The commands that build or install; --help, --version, sdist and clean need
# nothing.
BUILDING = {"build", "build_ext", "bdist_wheel", "install", "develop", "editable_wheel",
            "egg_info", "dist_info"}


def pybind11_cmake_dir():
    """Where CMake finds pybind11: the Python package's, or Debian's pybind11-dev."""
    if importlib.util.find_spec("pybind11") is not None:
        import pybind11

        return pybind11.get_cmake_dir()
    for folder in ("/usr/lib/cmake/pybind11", "/usr/share/cmake/pybind11"):
        if (pathlib.Path(folder) / "pybind11Config.cmake").exists():
            return folder
    return None


def missing_parts():
    """What this interpreter lacks for the build, by the name to install."""
    missing = [name for name in ("setuptools", "wheel", "numpy")
               if importlib.util.find_spec(name) is None]
    if pybind11_cmake_dir() is None:
        missing.append("pybind11")
    if not (pathlib.Path(sysconfig.get_paths()["include"]) / "Python.h").exists():
        missing.append("Python's headers")
    if shutil.which("cmake") is None:
        missing.append("cmake")
    return missing


if BUILDING.intersection(sys.argv[1:]):
    missing = missing_parts()
    if missing:
        sys.exit(f"cube2latlon: setup.py needs {', '.join(missing)} for {sys.executable} "
                 "(Debian's /usr/bin/python3 has them all, with python3-setuptools, "
                 "python3-wheel, python3-numpy, pybind11-dev, python3-dev and cmake)")

from setuptools import Extension, setup  # noqa: E402 (after the check, which names it)
from setuptools.command.build_ext import build_ext  # noqa: E402


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(cube2latlon VERSION ([0-9.]+)", text).group(1)


def cached(build, name):
    """A variable's value in BUILD's CMake cache, or None."""
    try:
        text = (pathlib.Path(build) / "CMakeCache.txt").read_text()
    except OSError:
        return None
    found = re.search(rf"^{re.escape(name)}:[A-Z]+=(.*)$", text, re.MULTILINE)
    return found.group(1) if found else None


def reusable(build):
    """Whether BUILD (./run's) has the module's target for this interpreter."""
    python = cached(build, "Python_EXECUTABLE")
    return (cached(build, "C2L_PYTHON") == "ON" and python is not None and
            os.path.realpath(python) == os.path.realpath(sys.executable))


class Progress:
    """One line on the terminal, rewritten as the build goes; pip captures the
    build's output, so it goes to the terminal itself where there is one."""

    def __init__(self):
        try:
            self.out = open("/dev/tty", "w") if not sys.stderr.isatty() else sys.stderr
        except OSError:
            self.out = sys.stderr
        self.rewrites = self.out.isatty()

    def say(self, text, rewrite=False):
        if rewrite and self.rewrites:
            self.out.write("\r\033[K" + text[:100])
        elif not rewrite:
            self.out.write(("\n" if self.rewrites else "") + text + "\n")
        self.out.flush()

    def run(self, command):
        """Runs COMMAND, its percentage lines shown, the rest kept for a failure."""
        lines = []
        with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True) as process:
            for line in process.stdout:
                lines.append(line)
                if line.startswith("["):
                    self.say("cube2latlon: " + line.strip(), rewrite=True)
        if process.returncode != 0:
            sys.stderr.write("".join(lines[-200:]))
            raise SystemExit(f"cube2latlon: '{' '.join(command)}' failed ({process.returncode})")


class NativePart(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class BuildWithCMake(build_ext):
    def build_extension(self, extension):
        progress = Progress()
        build = os.environ.get("C2L_BUILD_DIR")
        if build is None and reusable(SOURCE / "build" / "run"):
            build = str(SOURCE / "build" / "run")
        if build is None:
            build = str(SOURCE / "build" / "pip")
            progress.say(f"cube2latlon: building the module in {build} (a few minutes the first "
                         "time; C2L_BUILD_DIR=BUILD reuses a build with the module)")
            progress.run(["cmake", "-S", str(SOURCE), "-B", build,
                          "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                          "-DC2L_BENCH=OFF", "-DC2L_PYTHON=ON",
                          f"-Dpybind11_DIR={pybind11_cmake_dir()}",
                          f"-DPython_EXECUTABLE={sys.executable}"])
        else:
            progress.say(f"cube2latlon: building the module's target in {build}")
        progress.run(["cmake", "--build", build, "--target", "c2l_python",
                      "-j", str(os.cpu_count() or 1)])
        progress.say("cube2latlon: built")
        built = next((pathlib.Path(build) / "python" / "cube2latlon").glob("_native*.so"))
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        # The stubs, whose lists the build writes from the table of names.
        shutil.copyfile(built.parent / "__init__.pyi", target.parent / "__init__.pyi")


setup(
    name="cube2latlon",
    version=project_version(),
    description="Cube maps and 360-degree images as numpy arrays, on cube2latlon's engine",
    packages=["cube2latlon"],
    package_dir={"": "python"},
    package_data={"cube2latlon": ["py.typed"]},
    ext_modules=[NativePart("cube2latlon._native")],
    cmdclass={"build_ext": BuildWithCMake},
    install_requires=["numpy"],
    python_requires=">=3.9",
    zip_safe=False,
    # Beside CMake's build folders, not in them.
    options={"build": {"build_base": "build/setuptools"}, "egg_info": {"egg_base": "build"}},
)
