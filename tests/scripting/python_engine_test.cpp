// The script engine on a test interpreter: the registry of references, the
// reserved names of "pymodules", module names and folders, calls and their
// results, the dump records of inline code, the error texts, and the faults
// the engine mends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "python_engine.h"
#include "scripting/python_engine_state.h"
#include "scripting/python_reader.h"
#include "scripting_entry.h"
#include "support/python_sandbox.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

class PythonEngine : public ::testing::Test {
 protected:
  fs::path folder;  // holds the modules; the "executable folder" of the engine
  void SetUp() override {
    folder = make_test_folder("python_engine");
    python_engine_reset_registry_();
    py::create("kestrom", folder.string(), folder.string() + "/");
  }
  void TearDown() override {
    python_engine_reset_registry_();
    fs::remove_all(folder);
  }
  std::string module(const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
  }
  int32_t id(const std::string& reference) {
    int32_t id = -1, not_python = 1;
    python_engine_get_id_(reference, id, not_python);
    EXPECT_EQ(not_python, 0) << reference;
    return id;
  }
  // Calls the reference with the arguments; count in and out.
  std::vector<double> call(const std::string& reference, std::vector<double> arguments,
                           int32_t& count, size_t room = 20) {
    std::vector<double> values(room, -7.0);
    python_engine_run_(id(reference), static_cast<int32_t>(arguments.size()), arguments, count,
                       values);
    return values;
  }
};

// Death tests read standard error.
#define EXPECT_ENDS_SAYING(statement, pattern) \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), pattern)

TEST_F(PythonEngine, ReferencesGetTheirFirstIdAndNonPythonTextsNone) {
  EXPECT_EQ(id("mat.f1"), 0);
  EXPECT_EQ(id("mat.f1"), 0);
  EXPECT_EQ(id("mat.f2"), 1);
  for (const char* text : {"a.b.c", "m.x+1", "2d.f", "m.3f", "a-b.f"}) {
    int32_t got = -5, not_python = 0;
    python_engine_get_id_(text, got, not_python);
    EXPECT_EQ(not_python, 1) << text;
    EXPECT_EQ(got, -5) << text;
  }
  EXPECT_EQ(py::state().python_functions.size(), 2u);
  // A text without "." is registered; a call names the missing module.
  const int32_t plain = id("plain");
  EXPECT_EQ(plain, 2);
  int32_t count = 1;
  std::array<double, 1> value{};
  EXPECT_ENDS_SAYING(python_engine_run_(plain, 0, {}, count, value),
                     "couldn't find python module: plain");
}

TEST_F(PythonEngine, PymodulesReserveTheirEntriesAndTest) {
  module("pymodules/geo.py", "");
  module("pymodules/__init__.py", "");
  module("pymodules/cache.pyc", "");
  fs::create_directories(folder / "pymodules" / "util");
  py::create("kestrom", folder.string(), folder.string() + "/");
  const std::vector<std::string>& names = py::state().illegal_names;
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "test");
  EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()),
            (std::set<std::string>{"geo.py", "util"}));
  // The name geo (without ".py") stays free.
  python_engine_add_module_(module("user/geo.py", "def f():\n    return 3\n"));
  int32_t count = 1;
  EXPECT_EQ(call("geo.f", {}, count)[0], 3.0);
  const std::string test = module("test.py", "");
  EXPECT_ENDS_SAYING(python_engine_add_module_(test),
                     " A built-in module with the same name already exist, please choose another "
                     "name.\n Built-in modules:\n    - test\n    - (geo.py|util)\n    - ");
}

TEST_F(PythonEngine, ModuleNamesAndFolders) {
  struct Case {
    const char* key;
    const char* name;
    const char* folder;
  };
  const Case cases[] = {{"models/plastic.py", "plastic", "models/"},
                        {"C:\\work\\m1.py", "m1", "C:/work/"},
                        {"happy", "happy", ""},
                        {"dir/inline", "inline", "dir/"}};
  for (const Case& c : cases) {
    EXPECT_EQ(PythonReader::getModule(c.key), c.name) << c.key;
    EXPECT_EQ(PythonReader::getPath(c.key), c.folder) << c.key;
  }
}

// The executable folder is the running executable's, whatever the first
// word of the command line is (a solver started through PATH names none).
TEST_F(PythonEngine, ExecutableFolderComesFromTheRunningExecutable) {
  python_engine_create_("kestrom", "");
  EXPECT_EQ(fs::path(py::state().executable_folder),
            fs::read_symlink("/proc/self/exe").parent_path());
}

TEST_F(PythonEngine, AModuleNamedAfterAStandardOneImportsTheStandardOne) {
  python_engine_add_module_(module("random.py", "def mine():\n    return 1\n"));
  int32_t count = 1;
  const double value = call("random.random", {}, count)[0];
  EXPECT_GE(value, 0.0);
  EXPECT_LT(value, 1.0);
}

TEST_F(PythonEngine, ResultsConvertedToValues) {
  python_engine_add_module_(module("conv.py",
                                   "def none():\n    return None\n"
                                   "def yes():\n    return True\n"
                                   "def mixed():\n    return [1, 2.5, 'a']\n"
                                   "def empty():\n    return []\n"
                                   "def add(a, b, c):\n    return a + b * c\n"
                                   "def whole():\n    return 7\n"
                                   "def big():\n    return 3000000000\n"
                                   "def low():\n    return -2**40\n"
                                   "def huge():\n    return 10**20\n"));
  struct Case {
    const char* reference;
    std::vector<double> arguments;
    int32_t count_in, count_out;
    std::vector<double> values;  // the first count_out values
  };
  const Case cases[] = {
      {"conv.none", {}, 1, 1, {0.0}},
      {"conv.yes", {}, 1, 1, {1.0}},
      {"conv.mixed", {}, 0, 3, {1.0, 2.5, 0.0}},
      {"conv.mixed", {}, 1, 1, {1.0}},  // one value asked: the first
      {"conv.empty", {}, 0, 1, {0.0}},
      {"conv.add", {1.0, 2.0, 3.0}, 1, 1, {7.0}},
      {"conv.whole", {}, 5, 1, {7.0}},
      // Integers beyond 32 bits keep their value.
      {"conv.big", {}, 1, 1, {3.0e9}},
      {"conv.low", {}, 1, 1, {-1099511627776.0}},
      {"conv.huge", {}, 1, 1, {1.0e20}},
      {"conv.mixed", {}, -1, -1, {-7.0}},  // no result wanted: nothing written
  };
  for (const Case& c : cases) {
    int32_t count = c.count_in;
    const std::vector<double> values = call(c.reference, c.arguments, count);
    EXPECT_EQ(count, c.count_out) << c.reference << " " << c.count_in;
    for (size_t k = 0; k < c.values.size(); ++k)
      EXPECT_EQ(values[k], c.values[k]) << c.reference << " value " << k;
  }
}

TEST_F(PythonEngine, FailuresOfACallEndTheRunWithTheirTexts) {
  python_engine_add_module_(module("bad.py",
                                   "def scaled(a, b=1.0):\n    return a * b\n"
                                   "def raises(a):\n    return a / 0.0\n"
                                   "value = 3\n"));
  struct Case {
    const char* reference;
    int32_t arguments;
    const char* pattern;
  };
  const Case cases[] = {
      {"bad.scaled", 1,
       " Number of arguments in function call does not match the function definition 'scaled'"},
      {"bad.raises", 1,
       "-{58}\n PYTHON ERROR\n-{58}\nTraceback \\(most recent call last\\):\n.*"
       "ZeroDivisionError: float division by zero\n$"},
      {"bad.missing", 0, "AttributeError.*\n Failed to load function 'missing'"},
      {"bad.value", 0, " Failed to load function 'value'"},
      {"nomodule.f", 0, " Error, couldn't find python module: nomodule\n"},
  };
  for (const Case& c : cases) {
    const int32_t reference = id(c.reference);
    const std::vector<double> arguments(static_cast<size_t>(c.arguments), 1.0);
    int32_t count = 1;
    std::array<double, 1> value{};
    EXPECT_ENDS_SAYING(python_engine_run_(reference, c.arguments, arguments, count, value),
                       c.pattern)
        << c.reference;
  }
  int32_t count = 1;
  std::array<double, 1> value{};
  EXPECT_EXIT(python_engine_run_(99, 0, {}, count, value), ::testing::ExitedWithCode(1), "");
}

TEST_F(PythonEngine, ErrorBlockByteForByte) {
  ::testing::internal::CaptureStderr();
  PythonReader::printBuffer("\n  Traceback (most recent call last):\n  x\nValueError: v \n\n");
  const std::string dashes(58, '-');
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            dashes + "\n PYTHON ERROR\n" + dashes +
                "\nTraceback (most recent call last):\n  x\nValueError: v\n");
}

TEST_F(PythonEngine, StoredCodeRecordsAndPositions) {
  int32_t count = -1;
  int64_t bytes = 5;
  python_code_get_size_(count, bytes);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bytes, 5);
  std::vector<char> none(1, 'x');
  std::vector<int32_t> no_positions(1, -1);
  EXPECT_EQ(python_code_collect_(none, no_positions), 0);
  EXPECT_EQ(none[0], 'x');

  python_code_add_("a", "0123456789");
  python_code_add_("a", "later");  // the first code of a key stays
  python_code_add_("b", "abcd");
  bytes = 0;
  python_code_get_size_(count, bytes);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bytes, 528);
  std::vector<char> buffer(static_cast<size_t>(bytes), '?');
  std::vector<int32_t> positions(2, -1);
  EXPECT_EQ(python_code_collect_(buffer, positions), 2);
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 267}));
  EXPECT_EQ(std::string(buffer.data()), "a");
  EXPECT_EQ(buffer[2], '?');  // behind the key's NUL nothing is written
  EXPECT_EQ(std::string(buffer.data() + 256), "0123456789");
  EXPECT_EQ(std::string(buffer.data() + 267 + 256), "abcd");

  python_engine_reset_registry_();
  python_code_restore_(buffer.data(), positions.data(), 2);
  EXPECT_EQ(py::code_search("a"), "0123456789");
  EXPECT_EQ(py::code_search("b"), "abcd");
}

// A returned list longer than the caller's room ends the run, naming the
// function and both sizes, instead of writing past it.
TEST_F(PythonEngine, AListLongerThanTheRoomEndsTheRun) {
  python_engine_add_module_(module("many.py", "def five():\n    return [1, 2, 3, 4, 5]\n"));
  int32_t count = 0;
  EXPECT_EQ(call("many.five", {}, count, 5)[4], 5.0);
  EXPECT_ENDS_SAYING(
      {
        int32_t all = 0;
        call("many.five", {}, all, 3);
      },
      " Function 'many.five' returns 5 values where 3 fit");
}

// The interpreter starts once: a module added later neither reruns the body
// of an earlier one nor resets its state.
TEST_F(PythonEngine, AModuleAddedLaterKeepsTheStateOfTheEarlierOnes) {
  python_engine_add_module_(module("counter.py",
                                   "import builtins\n"
                                   "builtins.counter_loads = getattr(builtins, 'counter_loads', 0) + 1\n"
                                   "state = [0]\n"
                                   "def bump():\n    state[0] += 1\n    return state[0]\n"
                                   "def loads():\n    return builtins.counter_loads\n"));
  int32_t count = 1;
  EXPECT_EQ(call("counter.bump", {}, count)[0], 1.0);
  python_engine_add_module_(module("other.py", "def f():\n    return 0\n"));
  EXPECT_EQ(call("counter.bump", {}, count)[0], 2.0);
  EXPECT_EQ(call("counter.loads", {}, count)[0], 1.0);
  // The same module name again is dropped without a message.
  python_engine_add_module_(module("again/other.py", "def f():\n    return 9\n"));
  EXPECT_EQ(py::state().python.size(), 2u);
  EXPECT_EQ(call("other.f", {}, count)[0], 0.0);
}

TEST_F(PythonEngine, MissingModuleFileEndsTheRun) {
  EXPECT_ENDS_SAYING(python_engine_add_module_((folder / "nosuch.py").string()),
                     " Error, couldn't find python module: .*nosuch.py\n");
  // Inline code under a key without code lines: the key must name a file.
  python_code_add_("empty", "");
  EXPECT_ENDS_SAYING(python_engine_add_module_("empty"),
                     " Error, couldn't find python module: empty\n");
}

class PythonSandbox : public PythonEngine {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PYTHON_SANDBOX();
    PythonEngine::SetUp();
    // The sandbox needs RestrictedPython from pylibs beside the executable.
    python_engine_create_("kestrom", folder.string() + "/");
  }
  void inline_module(const std::string& key, const std::string& code) {
    python_code_add_(key, code);
    python_engine_add_module_(key);
  }
};

TEST_F(PythonSandbox, InlineFunctionsAreCalledAndTheirPrintsShown) {
  inline_module("geom",
                "def area(r):\n    return 3.0 * r * r\n"
                "def scale(self, k):\n    return k\n"
                "def shout():\n    global result\n    result = 'said'\n    return 1\n");
  int32_t count = 1;
  EXPECT_EQ(call("geom.area", {2.0}, count)[0], 12.0);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(call("geom.shout", {}, count)[0], 1.0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "said\n");
  // scale(self, k) is not rebound as a module function.
  EXPECT_ENDS_SAYING(
      {
        int32_t one = 1;
        call("geom.scale", {1.0, 2.0}, one);
      },
      "Failed to load function 'scale'");
}

// A function whose parameters run on over further lines is rebound like a
// one-line header; a header with "self" on a continuation line is not.
TEST_F(PythonSandbox, HeadersOverSeveralLinesAreRebound) {
  EXPECT_EQ(PythonReader::codeGetFunctionNames("def f(a, b,\n      c):\n    return a\n"
                                               "def g(x,\n      self):\n    return x\n"
                                               "def h(t): return t\n"),
            (std::vector<std::string>{"f", "h"}));
  inline_module("long",
                "def update(s1, s2,\n           t,\n           u):\n    return s1 + s2 + t * u\n");
  int32_t count = 1;
  EXPECT_EQ(call("long.update", {1.0, 2.0, 3.0, 4.0}, count)[0], 15.0);
}

// Only import statements are dropped: texts that hold "import " or "from "
// stay, and so does "\n" inside a literal.
TEST_F(PythonSandbox, OnlyImportStatementsAreDropped) {
  EXPECT_EQ(PythonReader::codeSanitizeImport("import os\n  from a import b\ns = 'import x'\n"
                                             "# from here\n"),
            "s = 'import x'\n# from here\n");
  inline_module("texts",
                "import math\n"
                "def f():\n    return len('from here') + len('import it')\n"
                "def g():\n    return len('a\\nb')\n");
  int32_t count = 1;
  EXPECT_EQ(call("texts.f", {}, count)[0], 18.0);
  EXPECT_EQ(call("texts.g", {}, count)[0], 3.0);
}

// Inline code is handed to the sandbox as a string object: a ''' in the
// deck's text cannot close a literal of the program around it, so the line
// between the two ''' stays a string of the restricted code.
TEST_F(PythonSandbox, TripleQuotesInTheCodeStayInTheSandbox) {
  const fs::path escaped = folder / "escaped";
  inline_module("quoted", "def f():\n    return 1.0 + len('''ab''')\n'''\nopen('" +
                              escaped.string() + "', 'w').write('x')\n'''\n");
  int32_t count = 1;
  EXPECT_EQ(call("quoted.f", {}, count)[0], 3.0);
  EXPECT_FALSE(fs::exists(escaped));
}

TEST_F(PythonSandbox, RestrictedCodeCannotReachTheUnsafeBuiltins) {
  python_code_add_("unsafe", "def f():\n    return 1.0\nopen('x', 'w')\n");
  EXPECT_ENDS_SAYING(python_engine_add_module_("unsafe"),
                     "PYTHON ERROR\n-{58}\n.*NameError: name 'open' is not defined");
}

// Attribute writes reach only the restricted code's own objects: a module
// the sandbox hands over (math, kestrom) is shared with file modules.
TEST_F(PythonSandbox, RestrictedCodeCannotChangeSharedModules) {
  inline_module("own", "def f():\n    class Box:\n        pass\n"
                       "    b = Box()\n    b.x = 2.0\n    return b.x\n");
  int32_t count = 1;
  EXPECT_EQ(call("own.f", {}, count)[0], 2.0);
  inline_module("meddle", "def f():\n    math.pi = 3.0\n    return 1.0\n");
  EXPECT_ENDS_SAYING(
      {
        int32_t one = 1;
        call("meddle.f", {}, one);
      },
      "TypeError: restricted code cannot change the module math");
}

// An inline function named like a name of the sandbox program would replace
// it or break the bindings after it: loading ends naming it.
TEST_F(PythonSandbox, InlineFunctionNamesTakenByTheSandboxAreRefused) {
  for (const char* name : {"types", "printRestricted", "safe_locals"}) {
    SCOPED_TRACE(name);
    const std::string key = std::string("taken_") + name;
    python_code_add_(key, std::string("def ") + name + "(t):\n    return t\n");
    EXPECT_ENDS_SAYING(python_engine_add_module_(key),
                       std::string("NameError: inline function name '") + name +
                           "' is taken by the sandbox");
  }
}

}  // namespace
