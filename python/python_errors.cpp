// The exception classes, made once when the module loads and kept for its life.
#include "python_errors.h"

namespace py = pybind11;
namespace c2l = cube2latlon;

namespace {

// The six classes made by DefineErrors, one strong reference each, which RaiseStatus and
// RaiseOptionsError raise; they stay null until DefineErrors has run, so it must run before either
// is called.
struct ErrorClasses {
    PyObject* error = nullptr;
    PyObject* options = nullptr;
    PyObject* input = nullptr;
    PyObject* read = nullptr;
    PyObject* write = nullptr;
    PyObject* internal = nullptr;
};
ErrorClasses classes;  // owned by the module, which outlives every call

PyObject* NewClass(py::module_& module, const char* name, PyObject* builtin, const char* doc) {
    const std::string qualified = std::string("cube2latlon.") + name;
    // Only Error, made while classes.error is still null, derives from its built-in alone; each
    // later class takes (Error, built-in) as bases, so OptionsError derives from both Error and
    // ValueError.
    py::object bases = classes.error == nullptr
                           ? py::reinterpret_borrow<py::object>(builtin)
                           : py::make_tuple(py::handle(classes.error), py::handle(builtin));
    PyObject* made =
        PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), /*dict=*/nullptr);
    if (made == nullptr) {
        throw py::error_already_set();
    }
    // The reference from PyErr_NewExceptionWithDoc is kept in classes and returned, while the
    // module holds a separate one.
    module.add_object(name, py::handle(made));  // the module holds its own reference
    return made;
}

}  // namespace

void DefineErrors(py::module_& module) {
    // Error must come first, since NewClass uses it as a base for every later class.
    classes.error = NewClass(module, "Error", PyExc_Exception,
                             "Every failure of cube2latlon: one line, the converter's.");
    classes.options = NewClass(module, "OptionsError", PyExc_ValueError,
                               "An option, an array's shape or dtype that cannot be used.");
    classes.input = NewClass(module, "InputError", PyExc_ValueError,
                             "An array that is not a usable cube map or panorama.");
    classes.read = NewClass(module, "ReadError", PyExc_OSError,
                            "A file that cannot be read, or is not a usable image.");
    classes.write = NewClass(module, "WriteError", PyExc_OSError, "A file that cannot be written.");
    classes.internal = NewClass(module, "InternalError", PyExc_RuntimeError,
                                "Not the caller's fault: memory, threads.");
}

void RaiseStatus(const c2l::Status& status, StatusSource source) {
    // Any kind not matched below, including ones the library may add, is raised as InternalError.
    PyObject* type = classes.internal;
    switch (status.kind) {
        case c2l::Status::kBadOptions:
            type = classes.options;
            break;
        case c2l::Status::kBadInput:
            // The same bad-input status is ReadError when it comes from a file and InputError when
            // it comes from an array.
            type = source == StatusSource::kFiles ? classes.read : classes.input;
            break;
        case c2l::Status::kCannotWrite:
            type = classes.write;
            break;
        default:
            break;
    }
    // Setting the Python error and then throwing error_already_set lets pybind11 pass this
    // exception on to the caller.
    PyErr_SetString(type, c2l::Describe(status).c_str());
    throw py::error_already_set();
}

void RaiseOptionsError(const std::string& line) {
    PyErr_SetString(classes.options, line.c_str());
    throw py::error_already_set();
}
