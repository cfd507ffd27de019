// The built-in module "kestrom" on a built model: parameters, tables,
// paths, curves and the files of the output folder, as scripts see them.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "curves.h"
#include "expressions.h"
#include "model/build/build_test_support.h"
#include "python_engine.h"
#include "scripting/kestrom_module.h"
#include "scripting/python_engine_state.h"
#include "scripting/python_reader.h"

namespace {

const char* const kDeck =
    "*KEYWORD\n"
    "*PARAMETER\n"
    "two = 2\n"
    "half = 2.5\n"
    "pair = [1, 3]\n"
    "*TIME\n0.01, 0.0, 0.0, 0.001\n"
    "*CURVE\n"
    "         4\n"
    "                 0.0                 0.0\n"
    "                 2.0                 8.0\n"
    "*FUNCTION\n         6\n2.0*3.0+p\n"
    "*TABLE\n"
    "         5         2\n"
    "       1.0       2.0\n"
    "       3.0       4.0\n"
    "*PATH\n"
    "        21\n"
    "                 0.0                 0.0                 0.0\n"
    "                 4.0                 0.0                 0.0\n"
    "*END\n";

class KestromModule : public BuildTest {
 protected:
  PyObject* globals = nullptr;
  // Builds the deck and makes "kestrom" importable for eval.
  void start(const std::string& deck) {
    python_engine_reset_registry_();
    py::create("kestrom", folder_.string(), folder_.string() + "/");
    build_deck(deck);
    ig(kModelBuildPhase) = 0;
    PythonReader::startInterpreter("kestrom", folder_.string() + "/");
    PyObject* kestrom = PyImport_ImportModule("kestrom");
    ASSERT_NE(kestrom, nullptr);
    globals = PyDict_New();
    PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
    PyDict_SetItemString(globals, "kestrom", kestrom);
    Py_DECREF(kestrom);
  }
  void TearDown() override {
    Py_XDECREF(globals);
    python_engine_reset_registry_();
    BuildTest::TearDown();
  }
  // The repr of an expression's value, or the name of the exception it raised.
  std::string eval(const std::string& expression) {
    PyObject* value = PyRun_String(expression.c_str(), Py_eval_input, globals, globals);
    if (value == nullptr) {
      PyObject *type = nullptr, *error = nullptr, *traceback = nullptr;
      PyErr_Fetch(&type, &error, &traceback);
      std::string text = reinterpret_cast<PyTypeObject*>(type)->tp_name;
      PyObject* message = error != nullptr ? PyObject_Str(error) : nullptr;
      if (message != nullptr) text += std::string(": ") + PyUnicode_AsUTF8(message);
      Py_XDECREF(message);
      Py_XDECREF(type);
      Py_XDECREF(error);
      Py_XDECREF(traceback);
      return text;
    }
    PyObject* repr = PyObject_Repr(value);
    std::string text = PyUnicode_AsUTF8(repr);
    Py_DECREF(repr);
    Py_DECREF(value);
    return text;
  }
};

TEST_F(KestromModule, ModelLookups) {
  start(kDeck);
  struct Case {
    const char* expression;
    const char* value;
  };
  const Case cases[] = {
      {"kestrom.parameter('two')", "2"},  // integral: an integer
      {"kestrom.parameter('half')", "2.5"},
      {"kestrom.parameter('pair')", "[1, 3]"},
      {"kestrom.parameter('nothing')", "None"},
      {"kestrom.table(5, 2, 1)", "3.0"},
      {"kestrom.table(5, 1, 2)", "2.0"},
      {"kestrom.table(0, 1, 1)", "None"},
      {"kestrom.path(21, 0.5, 1)", "[2.0, 0.0, 0.0]"},
      {"kestrom.path(21, 1.0, 0)", "[1.0, 0.0, 0.0]"},
      {"kestrom.path(0, 1.0, 0)", "None"},
      {"kestrom.curve(4, 1.0)", "4.0"},
      {"kestrom.function(6, 0.0)", "6.0"},
      {"kestrom.curve(0, 1.0)", "None"},
      {"kestrom.curve_internal(-1, 1.0)", "None"},
      {"kestrom.curve_internal(1, 1.0)", "4.0"},
      // An ID naming nothing is an error naming the ID, not the first curve.
      {"kestrom.curve(99, 1.0)", "ValueError: no curve or function has the ID 99"},
      {"kestrom.function_internal(9, 1.0)",
       "ValueError: no curve or function has the internal index 9"},
      {"kestrom.curve(1)", "TypeError: function takes exactly 2 arguments (1 given)"},
      // The exchange records are not bound outside a user-material call.
      {"kestrom.get_stress(0, 0)", "None"},
      {"kestrom.set_num_history(3)", "None"},
      {"len([f for f in dir(kestrom) if not f.startswith('__')])", "33"},  // 32 and Stdout
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.value) << c.expression;
}

TEST_F(KestromModule, FilesStayInTheOutputFolder) {
  start(kDeck);
  EXPECT_EQ(eval("kestrom.write_file('../x/out.txt', 'text\\nmore')"), "None");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "out.txt"));
  EXPECT_EQ(eval("kestrom.read_file('../x/out.txt')"), "'text\\nmore'");
  EXPECT_EQ(eval("kestrom.write_file('a.txt')"), "None");  // another argument count
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.txt"));
  std::ofstream(folder_ / "bad.txt") << "\xff\xfe";
  EXPECT_EQ(eval("kestrom.read_file('bad.txt')").substr(0, 18), "UnicodeDecodeError");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(eval("kestrom.read_file('none.txt')").substr(0, 7), "OSError");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error opening file.\nError details: No such file or directory\n");
}

// A function record that calls a script function which looks up a curve,
// evaluated through load_function_ (as the material stage does): the lookup
// inside the call does not wait for the lock of the outer one.
TEST_F(KestromModule, ScriptLookupsInsideAFunctionLookup) {
  write_file("km.py", "import kestrom\ndef g(t):\n    return kestrom.curve(4, 1.5) + kestrom.function(6, 0.0) + t\n");
  std::string deck = kDeck;
  deck.insert(9, "*SCRIPT_PYTHON\n" + (folder_ / "km.py").string() + "\n");
  deck.insert(deck.size() - 5, "*FUNCTION\n         8\nkm.g(t)\n");
  start(deck);
  ig(kModelBuildPhase) = 0;
  const int32_t index = curve_u2i_(8, 0);
  ASSERT_GT(index, 0);
  expression_variable(kVarTime) = 0.25;
  const double x = 0.0, zero = 0.0;
  double value = 0.0;
  load_function_(&index, &x, &value, &zero, &zero, &zero, &zero, &zero);
  EXPECT_EQ(value, 12.25);
}

}  // namespace
