// The built-in module "kestrom". Every function runs on the main thread,
// inside a call the script engine makes; the exchange records are bound only
// around one user-material call, so that their entries return None otherwise.
#include "scripting/kestrom_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "curves.h"
#include "database.h"
#include "expressions.h"
#include "globals.h"
#include "material_layout.h"
#include "materials_entry.h"
#include "parameters.h"
#include "paths.h"
#include "tables.h"

namespace emb {

MatUserData mat_user_data;
MatUserConfig mat_user_config;
std::string output_dir;

namespace {

PyObject* g_stdout = nullptr;        // the capturing stream while a capture runs
PyObject* g_stdout_saved = nullptr;  // the standard error stream it replaced

struct Stdout {
  PyObject_HEAD std::function<void(std::string_view)>* write;
};

PyObject* Stdout_write(PyObject* self, PyObject* args) {
  const char* text = nullptr;
  Py_ssize_t size = 0;
  if (!PyArg_ParseTuple(args, "s#", &text, &size)) return nullptr;
  auto* stream = reinterpret_cast<Stdout*>(self);
  if (stream->write == nullptr || !*stream->write) return PyLong_FromLong(0);
  (*stream->write)(std::string_view(text, static_cast<size_t>(size)));
  return PyLong_FromSsize_t(size);
}

PyObject* Stdout_flush(PyObject*, PyObject*) {
  Py_RETURN_NONE;
}

void Stdout_dealloc(PyObject* self) {
  delete reinterpret_cast<Stdout*>(self)->write;
  Py_TYPE(self)->tp_free(self);
}

PyMethodDef Stdout_methods[] = {
    {"write", Stdout_write, METH_VARARGS, "sys.stdout.write"},
    {"flush", Stdout_flush, METH_VARARGS, "sys.stdout.flush"},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject StdoutType = [] {
  PyTypeObject t{};
  t.ob_base.ob_base.ob_refcnt = 1;  // a static type, as PyVarObject_HEAD_INIT makes it
  t.tp_name = "kestrom.StdoutType";
  t.tp_basicsize = sizeof(Stdout);
  t.tp_dealloc = Stdout_dealloc;
  t.tp_flags = Py_TPFLAGS_DEFAULT;
  t.tp_doc = "kestrom.Stdout objects";
  t.tp_methods = Stdout_methods;
  return t;
}();

// ---- State records of a user material ---------------------------------------------------

// Records up to this width are gathered on the stack before they are written.
constexpr Py_ssize_t kMaxRecordWidth = 64;

PyObject* fail_with(PyObject* type, const char* text) {
  PyErr_SetString(type, text);
  return nullptr;
}

// Record (i, j) of a bound per-point array as a new list of `width` reals.
PyObject* convertToPyList(PyObject* args, const double* array, int32_t width) {
  if (array == nullptr) Py_RETURN_NONE;
  int i = 0, j = 0;
  if (!PyArg_ParseTuple(args, "ii", &i, &j)) return nullptr;
  if (i < 0 || i >= mat_user_data.n_elements || j < 0 || j >= mat_user_data.n_points)
    return fail_with(PyExc_IndexError, "integration point outside the block");
  const int64_t r = int64_t{i} * mat_user_data.n_points + j;
  PyObject* list = PyList_New(width);
  if (list == nullptr) return nullptr;
  for (int32_t k = 0; k < width; ++k)
    PyList_SET_ITEM(list, k, PyFloat_FromDouble(array[r * width + k]));
  return list;
}

// Writes the list of (list, i, j) into record (i, j) of a bound array of
// `width` reals per record. A list of another length, an item that is not a
// number and a record outside the block are refused before anything is
// written.
PyObject* convertToDouble(double* array, PyObject* args, int32_t width) {
  if (array == nullptr) Py_RETURN_NONE;
  PyObject* list = nullptr;
  int i = 0, j = 0;
  if (!PyArg_ParseTuple(args, "O!ii", &PyList_Type, &list, &i, &j)) return nullptr;
  const Py_ssize_t m = PyList_Size(list);
  if (m != width) {
    PyErr_Format(PyExc_ValueError, "a record of %d values expected, the list has %zd", width, m);
    return nullptr;
  }
  if (i < 0 || i >= mat_user_data.n_elements || j < 0 || j >= mat_user_data.n_points)
    return fail_with(PyExc_IndexError, "integration point outside the block");
  const int64_t r = int64_t{i} * mat_user_data.n_points + j;
  double values[kMaxRecordWidth];
  std::vector<double> long_record;
  double* record = values;
  if (m > kMaxRecordWidth) {
    long_record.resize(static_cast<size_t>(m));
    record = long_record.data();
  }
  for (Py_ssize_t k = 0; k < m; ++k) {
    record[k] = PyFloat_AsDouble(PyList_GET_ITEM(list, k));
    if (record[k] == -1.0 && PyErr_Occurred()) return nullptr;
  }
  std::copy_n(record, m, array + r * width);
  Py_RETURN_NONE;
}

PyObject* emb_get_stress(PyObject*, PyObject* a) {
  return convertToPyList(a, mat_user_data.stress, 6);
}
PyObject* emb_get_strain(PyObject*, PyObject* a) {
  return convertToPyList(a, mat_user_data.strain, 6);
}
PyObject* emb_get_dstrain(PyObject*, PyObject* a) {
  return convertToPyList(a, mat_user_data.dstrain, 6);
}
PyObject* emb_get_umat(PyObject*, PyObject* a) {
  return convertToPyList(a, mat_user_data.umat, 6);
}
PyObject* emb_get_fmat(PyObject*, PyObject* a) {
  return convertToPyList(a, mat_user_data.fmat, 9);
}
PyObject* emb_get_history(PyObject*, PyObject* a) {
  return convertToPyList(a, mat_user_data.history, mat_user_data.n_history);
}
PyObject* emb_get_material_prop(PyObject*, PyObject*) {
  if (mat_user_data.props == nullptr) Py_RETURN_NONE;
  PyObject* list = PyList_New(100);
  if (list == nullptr) return nullptr;
  for (int k = 0; k < 100; ++k) PyList_SET_ITEM(list, k, PyFloat_FromDouble(mat_user_data.props[k]));
  return list;
}
// The failure flag of element i (flags are kept per element).
PyObject* emb_get_fail(PyObject*, PyObject* a) {
  if (mat_user_data.fail == nullptr) Py_RETURN_NONE;
  int i = 0, j = 0;
  if (!PyArg_ParseTuple(a, "ii", &i, &j)) return nullptr;
  if (i < 0 || i >= mat_user_data.n_elements)
    return fail_with(PyExc_IndexError, "element outside the block");
  return PyLong_FromLong(mat_user_data.fail[i]);
}
PyObject* emb_set_stress(PyObject*, PyObject* a) {
  return convertToDouble(mat_user_data.stress, a, 6);
}
PyObject* emb_set_strain(PyObject*, PyObject* a) {
  return convertToDouble(mat_user_data.strain, a, 6);
}
PyObject* emb_set_dstrain(PyObject*, PyObject* a) {
  return convertToDouble(mat_user_data.dstrain, a, 6);
}
PyObject* emb_set_umat(PyObject*, PyObject* a) {
  return convertToDouble(mat_user_data.umat, a, 6);
}
PyObject* emb_set_fmat(PyObject*, PyObject* a) {
  return convertToDouble(mat_user_data.fmat, a, 9);
}
PyObject* emb_set_history(PyObject*, PyObject* a) {
  return convertToDouble(mat_user_data.history, a, mat_user_data.n_history);
}
PyObject* emb_set_fail(PyObject*, PyObject* a) {
  if (mat_user_data.fail == nullptr) Py_RETURN_NONE;
  int value = 0, k = 0;
  if (!PyArg_ParseTuple(a, "ii", &value, &k)) return nullptr;
  if (k < 0 || k >= mat_user_data.n_elements)
    return fail_with(PyExc_IndexError, "element outside the block");
  mat_user_data.fail[k] = value;
  Py_RETURN_NONE;
}
// Position `position` (1..4) of stiffness record k.
PyObject* set_stiffness(PyObject* a, int position) {
  if (mat_user_data.stiff == nullptr) Py_RETURN_NONE;
  double value = 0.0;
  int k = 0;
  if (!PyArg_ParseTuple(a, "di", &value, &k)) return nullptr;
  if (k < 0 || k >= mat_user_data.n_elements)
    return fail_with(PyExc_IndexError, "element outside the block");
  mat_user_data.stiff[int64_t{k} * 6 + position - 1] = value;
  Py_RETURN_NONE;
}
PyObject* emb_set_stiff_shear(PyObject*, PyObject* a) {
  return set_stiffness(a, 1);
}
PyObject* emb_set_stiff_bulk(PyObject*, PyObject* a) {
  return set_stiffness(a, 2);
}
PyObject* emb_set_stiff_xi(PyObject*, PyObject* a) {
  return set_stiffness(a, 3);
}
PyObject* emb_set_stiff_bfac(PyObject*, PyObject* a) {
  return set_stiffness(a, 4);
}
PyObject* emb_activate_state_output(PyObject*, PyObject* a) {
  if (mat_user_config.n_history == nullptr) Py_RETURN_NONE;
  int k = 0;
  const char* name = nullptr;
  if (!PyArg_ParseTuple(a, "is", &k, &name)) return nullptr;
  mat_user_set_state_name_(mat_user_config.row, k + 1, name);
  Py_RETURN_NONE;
}
PyObject* emb_activate_damage(PyObject*, PyObject* a) {
  if (mat_user_config.n_history == nullptr) Py_RETURN_NONE;
  int k = 0, first = 0, second = 0;
  if (!PyArg_ParseTuple(a, "iii", &k, &first, &second)) return nullptr;
  mat_user_set_damage_(mat_user_config.row, k + 1, first, second);
  Py_RETURN_NONE;
}
PyObject* emb_set_num_history(PyObject*, PyObject* a) {
  if (mat_user_config.n_history == nullptr) Py_RETURN_NONE;
  int n = 0;
  if (!PyArg_ParseTuple(a, "i", &n)) return nullptr;
  *mat_user_config.n_history = n;
  Py_RETURN_NONE;
}
PyObject* emb_set_curve_location(PyObject*, PyObject* a) {
  if (mat_user_config.curve_location == nullptr) Py_RETURN_NONE;
  int k = 0, cid = 0;
  if (!PyArg_ParseTuple(a, "ii", &k, &cid)) return nullptr;
  if (k < 1 || k > 25) return fail_with(PyExc_IndexError, "curve slot outside 1 to 25");
  // Each user material owns a row of the table as wide as its output flags;
  // the card echo reads the curve positions from the row's first 25 entries.
  mat_user_config.curve_location[int64_t{mat_user_config.row - 1} * kUserMaterialFlags + k - 1] =
      cid + 1;
  Py_RETURN_NONE;
}

// ---- Model lookups ---------------------------------------------------------------------

PyObject* emb_table(PyObject*, PyObject* a) {
  int id = 0, i = 0, j = 0;
  if (!PyArg_ParseTuple(a, "iii", &id, &i, &j)) return nullptr;
  if (id < 1) Py_RETURN_NONE;
  const std::array<double, 3> key{double(id), double(i), double(j)};
  std::array<double, 21> value{};
  get_table_value_(key, value);
  return PyFloat_FromDouble(value[0]);
}

PyObject* emb_path_coordinate_(PyObject*, PyObject* a) {
  int id = 0, flag = 0;
  double s = 0.0;
  if (!PyArg_ParseTuple(a, "idi", &id, &s, &flag)) return nullptr;
  if (id < 1) Py_RETURN_NONE;
  std::array<double, 3> point{};
  path_coordinate_(id, s, flag, point.data());
  return Py_BuildValue("[ddd]", point[0], point[1], point[2]);
}

// Value at x of the record with internal index `index`, the five extra
// arguments of a function call (p, epsp, sigy0, T, dmg) all 0. As
// load_function_, without its lock: the script may run inside a call of
// load_function_ already, and Python runs on the main thread alone.
PyObject* curve_value(int32_t index, double x) {
  const int32_t* record = &db_at(slot::ip_lc_idat, int64_t{kCurveRecordWords} * (index - 1) + 1);
  if (record[kCurveCacheSlot - 1] != 0 || record[kCurveKind - 1] != kCurveTabulated)
    for (int k : {kVarPressure, kVarPlasticStrain, kVarYieldStress, kVarTemperature, kVarDamage})
      expression_variable(k) = 0.0;
  double value = 0.0;
  load_curve_(index, x, value);
  return PyFloat_FromDouble(value);
}

PyObject* emb_load_curve_user_id(PyObject*, PyObject* a) {
  int id = 0;
  double x = 0.0;
  if (!PyArg_ParseTuple(a, "id", &id, &x)) return nullptr;
  if (id < 1) Py_RETURN_NONE;
  const int32_t index = curve_u2i_(id, 0);
  if (index == 0) return PyErr_Format(PyExc_ValueError, "no curve or function has the ID %d", id);
  return curve_value(index, x);
}

PyObject* emb_load_curve_internal_id(PyObject*, PyObject* a) {
  int index = 0;
  double x = 0.0;
  if (!PyArg_ParseTuple(a, "id", &index, &x)) return nullptr;
  if (index < 1) Py_RETURN_NONE;
  if (index > ig(kCurveCount) + ig(kFunctionCount))
    return PyErr_Format(PyExc_ValueError, "no curve or function has the internal index %d", index);
  return curve_value(index, x);
}

PyObject* parameter_item(int32_t index, int32_t entry, bool integral) {
  double value = 0.0;
  get_parameter_value_(index, entry, value);
  if (integral) return PyLong_FromDouble(std::floor(value));
  return PyFloat_FromDouble(value);
}

PyObject* emb_get_parameter(PyObject*, PyObject* a) {
  const char* name = nullptr;
  if (!PyArg_ParseTuple(a, "s", &name)) return nullptr;
  int32_t index = -1, count = 0, integral = 0;
  get_parameter_info_(name, static_cast<int32_t>(std::strlen(name)), index, count, integral);
  if (index < 1) Py_RETURN_NONE;
  if (count <= 1) return parameter_item(index, 1, integral == 1);
  PyObject* list = PyList_New(count);
  if (list == nullptr) return nullptr;
  for (int32_t k = 1; k <= count; ++k) {
    PyObject* item = parameter_item(index, k, integral == 1);
    if (item == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, k - 1, item);
  }
  return list;
}

// ---- Files of the output folder -------------------------------------------------------

// The output folder followed by the last path component of name.
std::string output_file(std::string_view name) {
  const size_t cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  return output_dir + std::string(name);
}

PyObject* emb_write_file(PyObject*, PyObject* a) {
  if (PyTuple_Size(a) != 2) Py_RETURN_NONE;
  const char* name = nullptr;
  const char* text = nullptr;
  Py_ssize_t size = 0;
  if (!PyArg_ParseTuple(a, "ss#", &name, &text, &size)) return nullptr;
  const std::string path = output_file(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(text, size);
  if (!out) return PyErr_Format(PyExc_OSError, "cannot write the file %s", path.c_str());
  Py_RETURN_NONE;
}

PyObject* emb_read_file(PyObject*, PyObject* a) {
  if (PyTuple_Size(a) != 1) Py_RETURN_NONE;
  const char* name = nullptr;
  if (!PyArg_ParseTuple(a, "s", &name)) return nullptr;
  const std::string path = output_file(name);
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    const int error = errno;
    std::cerr << "Error opening file." << std::endl;
    if (in.bad()) std::cerr << "Fatal error: badbit is set." << std::endl;
    if (in.fail()) std::cerr << "Error details: " << std::strerror(error) << std::endl;
    return PyErr_Format(PyExc_OSError, "cannot open the file %s", path.c_str());
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
}

PyMethodDef EmbMethods[] = {
    {"get_stress", emb_get_stress, METH_VARARGS, "Get stress tensor"},
    {"get_strain", emb_get_strain, METH_VARARGS, "Get strain tensor"},
    {"get_dstrain", emb_get_dstrain, METH_VARARGS, "Get dstrain tensor"},
    {"get_umat", emb_get_umat, METH_VARARGS, "Get umat"},
    {"get_fmat", emb_get_fmat, METH_VARARGS, "Get deformation gradient matrix"},
    {"get_history", emb_get_history, METH_VARARGS, "Get history array"},
    {"get_material_prop", emb_get_material_prop, METH_VARARGS, "Get material properties"},
    {"get_fail", emb_get_fail, METH_VARARGS, "Get integration fail flag"},
    {"set_stress", emb_set_stress, METH_VARARGS, "Set stress tensor"},
    {"set_strain", emb_set_strain, METH_VARARGS, "Set strain tensor"},
    {"set_dstrain", emb_set_dstrain, METH_VARARGS, "Set dstrain tensor"},
    {"set_umat", emb_set_umat, METH_VARARGS, "Set umat"},
    {"set_fmat", emb_set_fmat, METH_VARARGS, "Set deformation gradient matrix"},
    {"set_history", emb_set_history, METH_VARARGS, "Set history array"},
    {"set_fail", emb_set_fail, METH_VARARGS, "Set element fail flag"},
    {"set_stiff_shear", emb_set_stiff_shear, METH_VARARGS, "Set stiffness shear"},
    {"set_stiff_bulk", emb_set_stiff_bulk, METH_VARARGS, "Set stiffness bulk"},
    {"set_stiff_xi", emb_set_stiff_xi, METH_VARARGS, "Set stiffness xi"},
    {"set_stiff_bfac", emb_set_stiff_bfac, METH_VARARGS, "Set stiffness bfac"},
    {"activate_state_output", emb_activate_state_output, METH_VARARGS, "Activate history output"},
    {"activate_damage", emb_activate_damage, METH_VARARGS, "Activate damage"},
    {"table", emb_table, METH_VARARGS, "Load table value"},
    {"path", emb_path_coordinate_, METH_VARARGS, "Load path coordinate"},
    {"curve", emb_load_curve_user_id, METH_VARARGS, "Load function with user cid"},
    {"function", emb_load_curve_user_id, METH_VARARGS, "Load function with user cid"},
    {"curve_internal", emb_load_curve_internal_id, METH_VARARGS, "Load function with internal cid"},
    {"function_internal", emb_load_curve_internal_id, METH_VARARGS,
     "Load function with internal cid"},
    {"set_num_history", emb_set_num_history, METH_VARARGS, "Set number of history variables"},
    {"set_curve_location", emb_set_curve_location, METH_VARARGS, "Set curve location"},
    {"parameter", emb_get_parameter, METH_VARARGS, "Get parameter"},
    {"write_file", emb_write_file, METH_VARARGS, "Write content to file"},
    {"read_file", emb_read_file, METH_VARARGS, "Read content from file"},
    {nullptr, nullptr, 0, nullptr},
};
static_assert(std::size(EmbMethods) == 33, "32 entries and the end mark");

PyModuleDef embmodule = {PyModuleDef_HEAD_INIT, "kestrom", nullptr, -1, EmbMethods,
                         nullptr, nullptr, nullptr, nullptr};

}  // namespace

void set_output_folder(std::string_view text) {
  output_dir = std::string(text);
}

void set_data_muser(int32_t* fail, double* strain, double* dstrain, double* stress, double* fmat,
                    double* umat, double* history, double* props, double* stiff, int32_t n_history,
                    int32_t n_elements, int32_t n_points) {
  mat_user_data = {fail, strain, dstrain, stress, fmat,      umat,       history,
                   props, stiff, n_history, n_elements, n_points};
}
void reset_data_muser() {
  mat_user_data = {};
}
void set_data_config(int32_t* n_history, int32_t* curve_location, int32_t row) {
  mat_user_config = {n_history, curve_location, row};
}
void reset_data_config() {
  mat_user_config = {};
}

void set_stderr(std::function<void(std::string_view)> callback) {
  if (g_stdout == nullptr) {
    g_stdout_saved = PySys_GetObject("stderr");  // borrowed
    Py_XINCREF(g_stdout_saved);
    g_stdout = StdoutType.tp_new(&StdoutType, nullptr, nullptr);
    if (g_stdout == nullptr) return;
    reinterpret_cast<Stdout*>(g_stdout)->write = nullptr;
  }
  auto* stream = reinterpret_cast<Stdout*>(g_stdout);
  delete stream->write;
  stream->write = new std::function<void(std::string_view)>(std::move(callback));
  PySys_SetObject("stderr", g_stdout);
}

void reset_stderr() {
  if (g_stdout_saved != nullptr) PySys_SetObject("stderr", g_stdout_saved);
  Py_XDECREF(g_stdout_saved);
  g_stdout_saved = nullptr;
  Py_XDECREF(g_stdout);
  g_stdout = nullptr;
}

}  // namespace emb

PyMODINIT_FUNC PyInit_emb() {
  emb::g_stdout = nullptr;
  emb::g_stdout_saved = nullptr;
  emb::StdoutType.tp_new = PyType_GenericNew;
  if (PyType_Ready(&emb::StdoutType) < 0) return nullptr;
  PyObject* module = PyModule_Create2(&emb::embmodule, 1013);
  if (module == nullptr) return nullptr;
  Py_INCREF(&emb::StdoutType);
  if (PyModule_AddObject(module, "Stdout", reinterpret_cast<PyObject*>(&emb::StdoutType)) < 0) {
    Py_DECREF(&emb::StdoutType);
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}
