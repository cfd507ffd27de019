// Particle files for visualisation: every file read back and parsed (the XML
// lines byte for byte, the appended blocks with their length words at the
// offsets the header names), the file names and their limit, when a file is
// due, and the numbering carried on by a continued run.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "output/restart/restart_dump.h"
#include "output_entry.h"
#include "sph/output/sph_output.h"
#include "sph/sph_records.h"
#include "sph/sph_step.h"
#include "sph_output_fixture.h"

namespace {

using namespace sph_test;

// One parsed file: the text up to '_', the arrays by name and their offsets.
struct Vtu {
  std::vector<std::string> lines;
  std::vector<std::string> names;
  std::map<std::string, int64_t> offsets;
  std::map<std::string, std::vector<uint32_t>> data;
  int64_t points = -1;
  std::string trailer;
};

Vtu parse(const std::string& bytes) {
  Vtu v;
  const size_t mark = bytes.find("<AppendedData encoding=\"raw\">\n_");
  EXPECT_NE(mark, std::string::npos);
  if (mark == std::string::npos) return v;
  const size_t start = mark + std::strlen("<AppendedData encoding=\"raw\">\n_");
  size_t at = 0;
  while (at < start - 1) {
    const size_t end = bytes.find('\n', at);
    v.lines.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  for (const std::string& l : v.lines) {
    const size_t name = l.find("Name=\"");
    if (l.find("NumberOfPoints=\"") != std::string::npos)
      v.points = std::stoll(l.substr(l.find("NumberOfPoints=\"") + 16));
    if (name == std::string::npos) continue;
    const std::string n = l.substr(name + 6, l.find('"', name + 6) - name - 6);
    v.names.push_back(n);
    v.offsets[n] = std::stoll(l.substr(l.find("offset=\"") + 8));
  }
  // Blocks in order: each led by its byte count, at the offset the header gives.
  int64_t offset = 0;
  for (const std::string& n : v.names) {
    EXPECT_EQ(v.offsets[n], offset) << n;
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + start + offset, 4);
    std::vector<uint32_t> words(static_cast<size_t>(count) / 4);
    std::memcpy(words.data(), bytes.data() + start + offset + 4, static_cast<size_t>(count));
    v.data[n] = words;
    offset += 4 + count;
  }
  v.trailer = bytes.substr(start + offset);
  return v;
}

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
uint32_t bits(int32_t i) {
  return static_cast<uint32_t>(i);
}

class SphVtu : public SphOutput {
 protected:
  void SetUp() override {
    SphOutput::SetUp();
    build(water_cube(0.25, ""));
    n = particles();
  }
  void write(int32_t counter) {
    sph_ig(kSphVtuFilesWritten) = counter;
    vtu_output_(coord(), db_view(slot::ip_sph_density).data(), pres(), velo(),
                db_view(slot::ip_sph_stress).data(), db_view(slot::ip_sph_history).data(), fail(),
                db_view(slot::ip_sph_part).data());
  }
  void due() {
    sph_vtu_(coord(), db_view(slot::ip_sph_density).data(), pres(), velo(),
             db_view(slot::ip_sph_stress).data(), db_view(slot::ip_sph_history).data(), fail(),
             db_view(slot::ip_sph_part).data());
  }
  // Distinct hand values in every array the file carries.
  void fill() {
    const int32_t slots = sph_ig(kSphHistoryCount);
    for (int64_t i = 0; i < n; ++i) {
      const float f = static_cast<float>(i);
      db_at(slot::ip_sph_density, i + 1) = 1000.0f + f;
      pres()[i] = -3.5f * f;
      for (int k = 0; k < 4; ++k) velo()[4 * i + k] = 0.1f * f + k;
      coord()[4 * i + 3] = 0.01f * (f + 1);
      for (int c = 0; c < 6; ++c) db_at(slot::ip_sph_stress, c * n + i + 1) = 7.0f * c + f;
      for (int s = 0; s < slots; ++s) db_at(slot::ip_sph_history, s * n + i + 1) = 100.0f * s - f;
      db_at(slot::ip_sph_part, i + 1) = 1 + static_cast<int32_t>(i % 2);
    }
  }
  int64_t n = 0;
};

TEST(SphVtuNames, FourDigitsUpTo9999) {
  const struct {
    int32_t c;
    const char* name;
  } cases[] = {{0, "sph_0000.vtu"},    {42, "sph_0042.vtu"},   {999, "sph_0999.vtu"},
               {1000, "sph_1000.vtu"}, {9999, "sph_9999.vtu"}, {10000, ""}};
  for (const auto& c : cases) EXPECT_EQ(sph_vtu_file_name_(c.c), c.name) << c.c;
}

// Every array back bit for bit, removed particles absent, the header byte for
// byte with the offsets of the formula, history names cut at their NUL.
TEST_F(SphVtu, EveryArrayReadsBackBitForBit) {
  fill();
  fail()[3] = 1;
  fail()[10] = 2;
  // Slot 1 named with blanks around it; slot 2 left unnamed.
  std::memset(sph_variable_.flags.data(), 0, sizeof sph_variable_.flags);
  sph_set_hist_name_(1, "  Plastic Strain ");
  sph_set_hist_name_(3, "Damage");
  ASSERT_GE(sph_ig(kSphHistoryCount), 3);
  write(7);
  const Vtu v = parse(file("sph_0007.vtu"));
  const int64_t w = n - 2;
  ASSERT_EQ(v.points, w);
  const std::string c = std::to_string(w);
  auto arr = [](const std::string& t, const std::string& name, int64_t off, bool vec = false) {
    return "        <DataArray type=\"" + t + "\" Name=\"" + name + "\" " +
           (vec ? "NumberOfComponents=\"3\" " : "") + "format=\"appended\" offset=\"" +
           std::to_string(off) + "\" />";
  };
  const int64_t m = 2, sl = 52 * w + 44 + m * (4 * w + 4), pos = sl + 4 * w + 4;
  const std::vector<std::string> expected = {
      "<?xml version=\"1.0\"?>",
      "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\" >",
      "  <UnstructuredGrid>",
      "    <Piece NumberOfPoints=\"" + c + "\" NumberOfCells=\"" + c + "\">",
      "      <PointData>",
      arr("Float32", "Density", 0),
      arr("Float32", "Pressure", 4 * w + 4),
      arr("Float32", "Velocity", 8 * w + 8, true),
      arr("Float32", "Stress xx", 20 * w + 12),
      arr("Float32", "Stress yy", 24 * w + 16),
      arr("Float32", "Stress zz", 28 * w + 20),
      arr("Float32", "Stress xy", 32 * w + 24),
      arr("Float32", "Stress yz", 36 * w + 28),
      arr("Float32", "Stress zx", 40 * w + 32),
      arr("Int32", "Part id", 44 * w + 36),
      arr("Float32", "Mass", 48 * w + 40),
      arr("Float32", "Plastic Strain", 52 * w + 44),
      arr("Float32", "Damage", 52 * w + 44 + 4 * w + 4),
      arr("Float32", "Smoothing Length", sl),
      "      </PointData>",
      "      <CellData>  </CellData>",
      "      <Points>",
      arr("Float32", "Position", pos, true),
      "      </Points>",
      "      <Cells>",
      arr("Int32", "connectivity", pos + 12 * w + 4),
      arr("Int32", "offsets", pos + 16 * w + 8),
      arr("Int32", "types", pos + 20 * w + 12),
      "      </Cells>",
      "    </Piece>",
      "  </UnstructuredGrid>",
      "  <AppendedData encoding=\"raw\">",
  };
  EXPECT_EQ(v.lines, expected);
  EXPECT_EQ(v.trailer, "\n  </AppendedData>\n</VTKFile>\n");
  std::vector<int64_t> kept;
  for (int64_t i = 0; i < n; ++i)
    if (fail()[i] == 0) kept.push_back(i);
  for (size_t j = 0; j < kept.size(); ++j) {
    const int64_t i = kept[j];
    auto at = [&](const char* name, size_t k = 0, int comps = 1) {
      return v.data.at(name).at(comps * j + k);
    };
    EXPECT_EQ(at("Density"), bits(db_at(slot::ip_sph_density, i + 1)));
    EXPECT_EQ(at("Pressure"), bits(pres()[i]));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(at("Velocity", k, 3), bits(velo()[4 * i + k]));
      EXPECT_EQ(at("Position", k, 3), bits(coord()[4 * i + k]));
    }
    const char* stress[] = {"Stress xx", "Stress yy", "Stress zz",
                            "Stress xy", "Stress yz", "Stress zx"};
    for (int s = 0; s < 6; ++s)
      EXPECT_EQ(at(stress[s]), bits(db_at(slot::ip_sph_stress, s * n + i + 1)));
    EXPECT_EQ(at("Part id"), bits(db_at(slot::ip_sph_part, i + 1)));
    EXPECT_EQ(at("Mass"), bits(velo()[4 * i + 3]));
    EXPECT_EQ(at("Plastic Strain"), bits(db_at(slot::ip_sph_history, i + 1)));
    EXPECT_EQ(at("Damage"), bits(db_at(slot::ip_sph_history, 2 * n + i + 1)));
    EXPECT_EQ(at("Smoothing Length"), bits(coord()[4 * i + 3]));
    EXPECT_EQ(at("connectivity"), j);
    EXPECT_EQ(at("offsets"), j + 1);
    EXPECT_EQ(at("types"), 1u);
  }
  // Written whole: no temporary file is left.
  EXPECT_FALSE(exists("sph_0007.vtu.tmp"));
}

// No particle written: zero points, every length word 0, offsets 0, 4, 8, ...;
// without named slots Smoothing Length follows Mass.
TEST_F(SphVtu, NoParticleGivesOffsetsInStepsOfFour) {
  std::memset(sph_variable_.flags.data(), 0, sizeof sph_variable_.flags);
  for (int64_t i = 0; i < n; ++i) fail()[i] = 1;
  write(0);
  const Vtu v = parse(file("sph_0000.vtu"));
  EXPECT_EQ(v.points, 0);
  ASSERT_EQ(v.names.size(), 16u);
  for (size_t k = 0; k < v.names.size(); ++k) {
    EXPECT_EQ(v.offsets.at(v.names[k]), static_cast<int64_t>(4 * k)) << v.names[k];
    EXPECT_TRUE(v.data.at(v.names[k]).empty());
  }
  EXPECT_EQ(v.names[11], "Smoothing Length");
  for (int64_t i = 0; i < n; ++i) fail()[i] = 0;
  write(1);
  EXPECT_EQ(parse(file("sph_0001.vtu")).offsets.at("Smoothing Length"), 52 * n + 44);
}

// A file is due when t + dt > c dt_res; the counter rises after each call
// that was due, also from 10,000 on, where no file is written.
TEST_F(SphVtu, DueAtResultTimesAndNumberedOn) {
  rg(kResultInterval) = 1e-3;
  rg(kTimeStep) = 1e-4;
  const struct {
    double t;
    int32_t counter_before, counter_after;
    const char* file;
  } cases[] = {
      {0.0, 0, 1, "sph_0000.vtu"},      // the first step writes file 0
      {0.5e-3, 1, 1, nullptr},          // 0.6e-3 is not beyond 1e-3
      {0.875e-3, 1, 1, nullptr},        // 0.975e-3: not yet
      {0.95e-3, 1, 2, "sph_0001.vtu"},  // beyond
      {1.0, 999, 1000, "sph_0999.vtu"}, {1.5, 1000, 1001, "sph_1000.vtu"},
      {20.0, 10000, 10001, nullptr},  // no file from 10,000 on
  };
  for (const auto& c : cases) {
    sph_ig(kSphVtuFilesWritten) = c.counter_before;
    rg(kCurrentTime) = c.t;
    const auto before = std::distance(std::filesystem::directory_iterator(folder_),
                                      std::filesystem::directory_iterator{});
    due();
    EXPECT_EQ(sph_ig(kSphVtuFilesWritten), c.counter_after) << c.t;
    const auto after = std::distance(std::filesystem::directory_iterator(folder_),
                                     std::filesystem::directory_iterator{});
    EXPECT_EQ(after - before, c.file ? 1 : 0) << c.t;
    if (c.file) EXPECT_TRUE(exists(c.file)) << c.file;
  }
  // Without a result interval every step writes a file.
  rg(kResultInterval) = 0.0;
  sph_ig(kSphVtuFilesWritten) = 5;
  for (int k = 0; k < 3; ++k) due();
  EXPECT_EQ(sph_ig(kSphVtuFilesWritten), 8);
  EXPECT_TRUE(exists("sph_0007.vtu"));
}

// The counter lives in the SPH records of the restart dump: a run continued
// from it numbers on instead of overwriting the first run's files.
TEST_F(SphVtu, ContinuedRunNumbersOn) {
  rg(kResultInterval) = 1e-3;
  rg(kCurrentTime) = 0.0;
  due();
  rg(kCurrentTime) = 1e-3;
  due();
  ASSERT_EQ(sph_ig(kSphVtuFilesWritten), 2);
  const std::string first = file("sph_0001.vtu");
  const std::filesystem::path dump = folder_ / "d.bin";
  ASSERT_TRUE(write_dump_rows(dump.string()));
  set_global_defaults_();
  db_reset_();
  sph_clear_records_();
  read_dump_file_(dump.string());
  set_output_folder(folder_.string() + "/");
  EXPECT_EQ(sph_ig(kSphVtuFilesWritten), 2);
  velo()[0] = 42.0f;
  rg(kCurrentTime) = 2e-3;
  due();
  EXPECT_EQ(file("sph_0001.vtu"), first);
  ASSERT_TRUE(exists("sph_0002.vtu"));
  EXPECT_EQ(parse(file("sph_0002.vtu")).data.at("Velocity")[0], bits(42.0f));
}

// The step driver writes the particle files after the solver's step when
// the switch is on, with the arrays the solver left.
void moving(KESTROM_SPH_RUN_PARAMETERS) {
  for (int64_t i = 0; i < ig(kSphPresent); ++i) coord[4 * i] += 1.0f;
  *newTimeStepOut = 1e-6;
}

TEST_F(SphVtu, StepDriverWritesAfterTheStep) {
  sph_solver_entries_.run = moving;
  rg(kResultInterval) = 1e-3;
  rg(kDumpInterval) = 1.0;
  rg(kTerminationTime) = 1.0;
  sph_ig(kSphVtuSwitch) = 0;
  sph_();
  EXPECT_FALSE(exists("sph_0000.vtu"));
  sph_ig(kSphVtuSwitch) = 1;
  sph_();
  sph_solver_entries_ = sph_default_solver_entries_();
  ASSERT_TRUE(exists("sph_0000.vtu"));
  EXPECT_EQ(sph_ig(kSphVtuFilesWritten), 1);
  // Particle 1 at x = 0.125, moved twice.
  EXPECT_EQ(coord()[0], 2.125f);
  EXPECT_EQ(parse(file("sph_0000.vtu")).data.at("Position")[0], bits(2.125f));
}

}  // namespace
