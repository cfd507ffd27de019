// The exchange records of the Python user materials through the "kestrom"
// module on a test interpreter: the records a script reads and writes, the
// arrays absent at start-up, the element, stiffness and curve-slot words,
// and the refusals of a list of the wrong width and of an index outside the
// bound block (nothing is written then).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "material_layout.h"
#include "python_engine.h"
#include "scripting/kestrom_module.h"
#include "scripting/python_engine_state.h"
#include "scripting/elastic_paths.h"
#include "materials/material_test_support.h"
#include "support/test_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kModule = R"(import kestrom


def caught(f, *args):
    try:
        f(*args)
    except IndexError:
        return 1.0
    except ValueError:
        return 2.0
    return 0.0


def reads():
    last = kestrom.get_stress(1, 7)
    return last + [caught(kestrom.get_stress, 2, 0), caught(kestrom.get_stress, 0, -1),
                   caught(kestrom.get_stress, 0, 8), caught(kestrom.get_history, -1, 0)]


def at_start():
    h = kestrom.get_history(0, 0)
    return h + [1.0 if kestrom.get_stress(0, 0) is None else 0.0]


def writes():
    kestrom.set_stress([1.0, 2.0, 3.0, 4.0, 5.0, 6.0], 0, 1)
    kestrom.set_fail(2, 3)
    kestrom.set_stiff_bulk(70e9, 0)
    return [kestrom.get_fail(3, 0)]


def refused():
    return [caught(kestrom.set_stress, [1.0, 2.0, 3.0], 0, 0),
            caught(kestrom.set_stress, [0.0] * 7, 0, 0),
            caught(kestrom.set_history, [1.0], 0, 0),
            caught(kestrom.set_stress, [9.0] * 6, 4, 0),
            caught(kestrom.set_stress, [9.0] * 6, 0, 8),
            caught(kestrom.set_stiff_bulk, 1.0, 4),
            caught(kestrom.set_stiff_shear, 1.0, -1),
            caught(kestrom.set_fail, 1, 4)]


def slots():
    kestrom.set_curve_location(3, 12)
    kestrom.set_num_history(4)
    return [caught(kestrom.set_curve_location, 26, 1), caught(kestrom.set_curve_location, 0, 1)]
)";

class UserMaterialExchange : public ::testing::Test {
 protected:
  fs::path folder;
  void SetUp() override {
    folder = make_test_folder("user_material_exchange");
    python_engine_reset_registry_();
    py::create("kestrom", folder.string(), folder.string() + "/");
    const fs::path path = folder / "exch.py";
    std::ofstream(path) << kModule;
    python_engine_add_module_(path.string());
  }
  void TearDown() override {
    emb::reset_data_muser();
    emb::reset_data_config();
    python_engine_reset_registry_();
    fs::remove_all(folder);
  }
  std::vector<double> call(const std::string& function) {
    int32_t id = -1, not_python = 1;
    python_engine_get_id_("exch." + function, id, not_python);
    std::vector<double> values(40, -7.0);
    int32_t count = 40;
    python_engine_run_(id, 0, {}, count, values);
    values.resize(static_cast<size_t>(count));
    return values;
  }
};

// Four elements of 8 points, the record of (i, j) at i * 8 + j.
struct Block {
  static constexpr int32_t kElements = 4, kPoints = 8, kHistory = 3;
  std::vector<double> strain, dstrain, stress, fmat, umat, history, props, stiff;
  std::vector<int32_t> fail;
  Block()
      : strain(6 * kElements * kPoints, 0.0),
        dstrain(strain),
        stress(strain),
        fmat(9 * kElements * kPoints, 0.0),
        umat(strain),
        history(kHistory * kElements * kPoints, 0.0),
        props(100, 0.0),
        stiff(6 * kElements, 0.0),
        fail(kElements, 0) {
    std::iota(stress.begin(), stress.end(), 0.0);
    std::iota(history.begin(), history.end(), 100.0);
  }
  void bind(int32_t elements) {
    emb::set_data_muser(fail.data(), strain.data(), dstrain.data(), stress.data(), fmat.data(),
                        umat.data(), history.data(), props.data(), stiff.data(), kHistory,
                        elements, kPoints);
  }
};

TEST_F(UserMaterialExchange, RecordsOfTheBlockAndTheirBounds) {
  Block b;
  b.bind(2);
  const std::vector<double> got = call("reads");
  // Record (1, 7) of 2 x 8 is the last: 15 * 6 onwards.
  EXPECT_EQ(got, (std::vector<double>{90, 91, 92, 93, 94, 95, 1, 1, 1, 1}));
}

TEST_F(UserMaterialExchange, StartUpBindsHistoryAndPropertiesOnly) {
  Block b;
  emb::set_data_muser(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b.history.data(),
                      b.props.data(), nullptr, Block::kHistory, 2, Block::kPoints);
  EXPECT_EQ(call("at_start"), (std::vector<double>{100, 101, 102, 1}));
}

TEST_F(UserMaterialExchange, WritesLandInTheirRecords) {
  Block b;
  b.bind(Block::kElements);
  const std::vector<double> before = b.stress;
  EXPECT_EQ(call("writes"), (std::vector<double>{2}));
  for (size_t k = 0; k < b.stress.size(); ++k) {
    const double expected = k >= 6 && k < 12 ? static_cast<double>(k - 5) : before[k];
    EXPECT_EQ(b.stress[k], expected) << k;
  }
  EXPECT_EQ(b.fail, (std::vector<int32_t>{0, 0, 0, 2}));
  EXPECT_EQ(b.stiff[1], 70e9);
  for (size_t k = 0; k < b.stiff.size(); ++k)
    if (k != 1) EXPECT_EQ(b.stiff[k], 0.0) << k;
}

// A list of another width than the record's, or a point or element outside
// the bound block, fails with a Python error and writes nothing.
TEST_F(UserMaterialExchange, WrongWidthsAndIndicesWriteNothing) {
  Block b;
  b.bind(Block::kElements);
  const Block untouched;
  EXPECT_EQ(call("refused"), (std::vector<double>{2, 2, 2, 1, 1, 1, 1, 1}));
  EXPECT_EQ(b.stress, untouched.stress);
  EXPECT_EQ(b.history, untouched.history);
  EXPECT_EQ(b.stiff, untouched.stiff);
  EXPECT_EQ(b.fail, untouched.fail);
}

// Python user material 2 (type 16) is row 7 (rows as wide as the output
// flags, where the card echo reads them): slot 3 takes the curve ID + 1.
TEST_F(UserMaterialExchange, CurveSlotsOfTheRow) {
  std::array<int32_t, 500> curves{};
  int32_t count = 0;
  emb::set_data_config(&count, curves.data(), 16 - 9);
  EXPECT_EQ(call("slots"), (std::vector<double>{1, 1}));
  EXPECT_EQ(curves[6 * kUserMaterialFlags + 2], 13);
  EXPECT_EQ(count, 4);
  int32_t set = 0;
  for (int32_t c : curves) set += c != 0;
  EXPECT_EQ(set, 1);
}

// The elastic law of the user-material decks (tests/decks/user_materials/
// umat.py) on one point through the exchange records: lambda = c1, mu = c2.
class PythonElasticLaw : public UserMaterialExchange {
 protected:
  static constexpr double kLambda = 1.2e11, kMu = 8.0e10;
  std::vector<double> props = std::vector<double>(100, 0.0);
  double stiff[6] = {};
  int32_t fail = 0;
  void SetUp() override {
    UserMaterialExchange::SetUp();
    std::ifstream law(std::string(KESTROM_TEST_SOURCE_DIR) + "/decks/user_materials/umat.py");
    std::string text((std::istreambuf_iterator<char>(law)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    const fs::path path = folder / "law.py";
    std::ofstream(path) << text << "\n\ndef one_point():\n    mat_user(1, 1, 2, 1e-6, 0.0)\n";
    python_engine_add_module_(path.string());
    props[6] = kLambda;
    props[7] = kMu;
  }
  // One stress call of the script's mat_user on the point.
  void update(PointState& p, const double* deps) {
    double de[6], fmat[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, umat[6] = {};
    std::copy_n(deps, 6, de);
    emb::set_data_muser(&fail, p.strain, de, p.stress, fmat, umat, p.hist.data(), props.data(),
                        stiff, 2, 1, 1);
    int32_t id = -1, not_python = 1, count = 0;
    python_engine_get_id_("law.one_point", id, not_python);
    std::vector<double> none;
    python_engine_run_(id, 0, {}, count, none);
    emb::reset_data_muser();
  }
};

TEST_F(PythonElasticLaw, PathsMatchTheClosedForm) {
  for (const ElasticPath& c : elastic_paths(kLambda, kMu)) {
    SCOPED_TRACE(c.path);
    PointState p(2);
    for (int step = 0; step < 10; ++step) {
      double deps[6];
      for (int i = 0; i < 6; ++i) deps[i] = c.deps[i] / 10;
      update(p, deps);
    }
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(p.stress[i], c.stress[i], 1e-12 * std::fabs(c.stress[0] + c.stress[3])) << i;
    EXPECT_EQ(p.hist[0], 10.0);
    // The stiffness the script reports for the element's time step.
    EXPECT_DOUBLE_EQ(stiff[0], kMu);
    EXPECT_DOUBLE_EQ(stiff[1], kLambda + 2 * kMu / 3);
  }
}

// A stretch, then a rigid rotation of 90 degrees: the co-rotated stress
// keeps its components.
TEST_F(PythonElasticLaw, RigidRotationKeepsTheStress) {
  Driven d{PointState(2)};
  auto step = [&](PointState& p, const double* deps) { update(p, deps); };
  const double stretch[9] = {1.001, 0.0002, 0.0, 0.0003, 0.9998, 0.0, 0.0, 0.0, 0.9999};
  for (int n = 1; n <= 50; ++n) {
    double f[9];
    for (int i = 0; i < 9; ++i)
      f[i] = (i % 4 == 0 ? 1.0 : 0.0) + n * (stretch[i] - (i % 4 == 0 ? 1.0 : 0.0)) / 50;
    drive(d, f, step);
  }
  double before[6];
  std::copy_n(d.point.stress, 6, before);
  rotate_rigidly(d, stretch, step);
  double scale = 0.0;
  for (double s : before) scale = std::max(scale, std::fabs(s));
  ASSERT_GT(scale, 1e7);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.point.stress[i], before[i], 1e-9 * scale) << i;
}

}  // namespace
