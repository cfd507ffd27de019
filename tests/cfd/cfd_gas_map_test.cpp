// Gas map files: written, searched among the binary include files, read back
// and placed on a grid of another box and cell size; their names, the text
// form and the damaged or moved maps refused.
#include "cfd/cfd_gas_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd_test_support.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "keyword_positions.h"
#include "support/scratch_run.h"
#include "units.h"

using namespace cfd_test;

namespace {

// A map of nx x ny x nz cells with values that name their cell m (0-based).
struct Map {
  int32_t nx, ny, nz;
  std::array<int32_t, 3> codes{};
  std::array<float, 3> lower{}, upper{};
  std::vector<float> eta, dens, enrg, ohm, velo, prop, rdata;
  Map(int32_t x, int32_t y, int32_t z) : nx(x), ny(y), nz(z) {
    const size_t n = size_t(x) * y * z;
    for (size_t m = 0; m < n; ++m) {
      eta.push_back(0.001f * m);
      dens.push_back(1.0f + m);
      enrg.push_back(10.0f + m);
      ohm.push_back(0.1f + 0.01f * m);
      for (int a = 0; a < 4; ++a) velo.push_back(a < 3 ? float((a + 1) * (m + 1)) : 0.0f);
    }
    for (int s = 0; s < 9; ++s)
      for (size_t m = 0; m < n; ++m) prop.push_back(100.0f * (s + 1) + m);
    for (int k = 0; k < 100; ++k) rdata.push_back(1000.0f + k);
  }
  void write() const {
    cfd_write_gas_map_bin_(eta, dens, enrg, ohm, velo, rdata, prop, nx, ny, nz, codes[0], codes[1],
                           codes[2], lower, upper);
  }
};

void write_records(const std::string& path, const std::vector<std::vector<int32_t>>& ints,
                   const std::vector<std::vector<float>>& reals) {
  ASSERT_TRUE(unit_open(21, path, UnitMode::kBinaryWrite));
  for (const auto& r : ints) unit_write_record(21, r.data(), r.size() * 4);
  for (const auto& r : reals) unit_write_record(21, r.data(), r.size() * 4);
  unit_close(21);
}

class CfdGasMap : public CfdSetup {
 protected:
  std::string path(const std::string& name) { return (folder_ / name).string(); }
  static std::string include(const std::string& file) { return "*INCLUDE_BINARY\n" + file + "\n"; }
};

}  // namespace

// A 4 x 2 x 2 map on [0, 1] x [0, 0.5] x [0, 0.5], closed at x-min, read into
// a grid of [-0.5, 1.25] x [0, 0.5] x [0, 0.5] with cells of 0.125: every
// cell whose centre lies in the map (or in its mirror image across x-min)
// takes the map cell's values, the others keep the air.
TEST_F(CfdGasMap, MapIsPlacedOnAnotherGrid) {
  Map map(4, 2, 2);
  map.codes = {1, 0, 0};
  map.upper = {1.0f, 0.5f, 0.5f};
  map.write();
  const std::string file = file_name_slot(kSlotStateCfd);
  EXPECT_EQ(std::filesystem::path(file).filename(), "kestrom_state_cfd0.bin");
  build(deck(domain("-0.5, 0, 0, 1.25, 0.5, 0.5", 0.125) + include(file)));
  const cfd::Grid g = cfd::domain_grid();
  ASSERT_EQ(g.nx, 14);
  int64_t placed = 0;
  for (int64_t k = 1; k <= g.nz; ++k)
    for (int64_t j = 1; j <= g.ny; ++j)
      for (int64_t i = 1; i <= g.nx; ++i) {
        const int64_t c = cfd::cell_index(i, j, k, g.nx, g.ny);
        const double x = g.centre(0, i);
        const bool mirrored = x < 0.0;
        const double t = std::abs(x) / 0.25;
        if (t >= 4.0) {
          EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_densg, c), 1.2f) << i;
          continue;
        }
        const int64_t m = cfd::cell_index(int64_t(t) + 1, (j + 1) / 2, (k + 1) / 2, 4, 2) - 1;
        ++placed;
        EXPECT_EQ(db_at(slot::ip_cfd_eta, c), map.eta[m]);
        EXPECT_EQ(db_at(slot::ip_cfd_densg, c), map.dens[m]);
        EXPECT_EQ(db_at(slot::ip_cfd_enrg, c), map.enrg[m]);
        EXPECT_EQ(db_at(slot::ip_cfd_ohm, c), map.ohm[m]);
        EXPECT_EQ(db_at(slot::ip_cfd_velo, 4 * c - 3),
                  mirrored ? -map.velo[4 * m] : map.velo[4 * m]);
        EXPECT_EQ(db_at(slot::ip_cfd_velo, 4 * c - 2), map.velo[4 * m + 1]);
        EXPECT_EQ(db_at(slot::ip_cfd_prop, c + 7 * g.n), map.prop[7 * 16 + m]);
        // The pressure is the cell's own.
        EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_pres, c), 1e5f);
      }
  EXPECT_EQ(placed, 12 * 4 * 4);
  // The map's explosive parameters replace the domain's.
  EXPECT_EQ(rdata(cfd::rdata::kHeDensity), 1000.0f);
  EXPECT_EQ(rdata(cfd::rdata::kDetVelocity), 1007.0f);
  EXPECT_EQ(db_at(slot::ip_restart_idata, 1), 1);
}

// The search passes over a state file of the structure; a format-101 map
// leaves the property slices of the cells as the sub-domains set them; its
// explosive parameters set the time step.
TEST_F(CfdGasMap, StateFileSkippedAndFormat101KeepsProperties) {
  const std::string state = path("state.bin"), map = path("map101.bin");
  write_records(state, {{1}, {2, 3}}, {});
  const std::vector<float> ones(1, 1.0f);
  write_records(map, {{101}, {1, 1, 1, 0, 0, 0}},
                {{0, 0, 0, 2, 2, 2},
                 {5, 5, 5, 5, 5, 5, 5, std::nanf("")},
                 {0.25f},
                 {3.0f},
                 {4.0f},
                 {0.5f},
                 {1.0f, 2.0f, 3.0f, 0.0f}});
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + box(1, "0, 0, 0, 1, 1, 1") + he(1, "TNT", 1) +
             include(state) + include(map)));
  for (int64_t c = 1; c <= 8; ++c) {
    EXPECT_EQ(db_at(slot::ip_cfd_eta, c), 0.25f);
    EXPECT_EQ(db_at(slot::ip_cfd_densg, c), 3.0f);
    EXPECT_EQ(db_at(slot::ip_cfd_velo, 4 * c - 1), 3.0f);
    EXPECT_EQ(db_at(slot::ip_cfd_prop, c), 1630.0f);  // from the explosive, not the map
  }
  EXPECT_EQ(db_at(slot::ip_restart_idata, 1), 0);
  EXPECT_EQ(db_at(slot::ip_restart_idata, 2), 1);
  // The map's detonation velocity (NaN) counts as smaller than the sound speed.
  EXPECT_NEAR(rg(kCfdTimeStep), 0.2 * 0.5 / 340.0, 1e-12);
}

// A 2 x 1 x 1 text map: six header lines, then one line per cell.
TEST_F(CfdGasMap, TextMapOfTwoCells) {
  Map map(2, 1, 1);
  map.lower = {0.0f, 0.0f, 0.0f};
  map.upper = {2.0f, 1.0f, 1.0f};
  map.velo[1] = -2.0f;
  rg(kCurrentTime) = 0.25;
  map.write();
  cfd_write_gas_map_ascii_(map.eta, map.dens, map.enrg, map.ohm, map.velo, 2, 1, 1, map.lower,
                           map.upper);
  EXPECT_EQ(text_of("kestrom_state_cfd0.txt"),
            "# time:         0.2500E+00\n"
            "# x0:           0.0000E+00   0.0000E+00   0.0000E+00\n"
            "# x1:           0.2000E+01   0.1000E+01   0.1000E+01\n"
            "# nx, ny, nz:            2            1            1\n"
            "#\n"
            "#  ix   iy   iz        eta        rho       enrg        ohm         vx         vy "
            "        vz\n"
            "    1    1    1  0.000E+00  0.100E+01  0.100E+02  0.100E+00  0.100E+01 -0.200E+01  "
            "0.300E+01\n"
            "    2    1    1  0.100E-02  0.200E+01  0.110E+02  0.110E+00  0.200E+01  0.400E+01  "
            "0.600E+01\n");
}

// The dump digit stands in both names; a map that would take the name of an
// input file of the run gets a leading underscore in the same folder.
TEST_F(CfdGasMap, NamesAtDumpThreeAndBesideAnInputFile) {
  Map map(1, 1, 1);
  ig(kDumpCounter) = 3;
  map.write();
  cfd_write_gas_map_ascii_(map.eta, map.dens, map.enrg, map.ohm, map.velo, 1, 1, 1, map.lower,
                           map.upper);
  EXPECT_TRUE(std::filesystem::exists(path("kestrom_state_cfd3.bin")));
  EXPECT_TRUE(std::filesystem::exists(path("kestrom_state_cfd3.txt")));
  ig(kDumpCounter) = 0;
  // The previous run's map 0 was read as input.
  const std::string input = path("kestrom_state_cfd0.bin");
  write_records(input, {{102}}, {});
  std::string entry = input;
  entry.resize(kInputFileEntryWidth, ' ');
  db_append(slot::ip_file_list, entry);
  map.write();
  cfd_write_gas_map_ascii_(map.eta, map.dens, map.enrg, map.ohm, map.velo, 1, 1, 1, map.lower,
                           map.upper);
  EXPECT_EQ(file_name_slot(kSlotStateCfd), path("_kestrom_state_cfd0.bin"));
  EXPECT_TRUE(std::filesystem::exists(path("_kestrom_state_cfd0.bin")));
  EXPECT_TRUE(std::filesystem::exists(path("_kestrom_state_cfd0.txt")));
  EXPECT_EQ(std::filesystem::file_size(input), 12u);  // the input is untouched
}

// A run that read a map through *INCLUDE_BINARY writes its own map of the
// same name with a leading underscore and leaves the one it read as it was.
TEST_F(CfdGasMap, MapReadByTheRunIsNotOverwritten) {
  Map map(1, 1, 1);
  map.upper = {1.0f, 1.0f, 1.0f};
  map.write();
  const std::string input = file_name_slot(kSlotStateCfd);
  const auto bytes = [](const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes(input);
  build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + include(input)));
  map.dens[0] = 7.0f;
  map.write();
  EXPECT_EQ(file_name_slot(kSlotStateCfd), path("_kestrom_state_cfd0.bin"));
  EXPECT_EQ(bytes(input), before);
  EXPECT_NE(bytes(path("_kestrom_state_cfd0.bin")), before);
}

// Damaged maps and maps under a rotation are refused naming the include
// command; a translation moves the corners.
TEST_F(CfdGasMap, DamagedOrTurnedMapsAreRefused) {
  const std::string short_map = path("short.bin");
  write_records(short_map, {{102}, {4, 4, 4, 0, 0, 0}}, {{0, 0, 0, 1, 1, 1}});
  EXPECT_STOP_SAYING(build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + include(short_map))),
                     "INCLUDE_BINARY(.|\n)*short\\.bin: gas map cell counts its file can not hold");
  const std::string cut = path("cut.bin");
  write_records(cut, {{102}, {1, 1}}, {});
  EXPECT_STOP_SAYING(build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + include(cut))),
                     "INCLUDE_BINARY(.|\n)*cut\\.bin: gas map record shorter");
  Map map(1, 1, 1);
  map.upper = {1.0f, 1.0f, 1.0f};
  map.write();
  const std::string file = file_name_slot(kSlotStateCfd);
  const std::string turned = "*TRANSFORM\nrot\n1, 1, 1\n0, 0, 0, 10, 0, 0\n0, 1, 0, -1, 0, 0, 0\n" +
                             include(file) + "*TRANSFORM_END\n1\n";
  EXPECT_STOP_SAYING(build(deck(domain("0, 0, 0, 1, 1, 1", 0.5) + turned)),
                     "only be moved by a translation");
  const std::string moved = "*TRANSFORM\nmove\n1, 1, 1\n0, 0, 0, 1, 0, 0\n1, 0, 0, 0, 1, 0, 0\n" +
                            include(file) + "*TRANSFORM_END\n1\n";
  build(deck(domain("0, 0, 0, 2, 1, 1", 0.5) + moved));
  // Cells with centres in [1, 2] take the moved map's single cell.
  for (int64_t c = 1; c <= 16; ++c)
    EXPECT_EQ(db_at(slot::ip_cfd_densg, c), (c - 1) % 4 >= 2 ? 1.0f : 1.2f) << c;
}

// A model on a map's own grid, built from it, holds every cell's explosive
// fraction, density, energy, omega, velocity and property slices and the
// map's explosive parameters bit for bit; the pressure stays the set-up's
// until the first gas step evaluates the equation of state. The map is one
// of values spread over many binades, or, from deck.cfd.gas_map_reread, the
// map that a blast run wrote at a dump (KESTROM_GAS_MAP).
TEST_F(CfdGasMap, MapOnItsOwnGridIsHeldBitForBit) {
  std::string file;
  if (const char* given = std::getenv("KESTROM_GAS_MAP")) {
    file = given;
  } else {
    Map map(6, 5, 4);
    map.codes = {1, 0, 1};
    map.lower = {-0.5f, -0.25f, 0.0f};
    map.upper = {1.0f, 1.0f, 1.0f};
    std::mt19937 random(195);
    std::uniform_real_distribution<float> exponent(-6.0f, 9.0f), unit(0.0f, 1.0f);
    const auto value = [&] { return std::pow(10.0f, exponent(random)) * (1.0f + unit(random)); };
    for (auto* a : {&map.eta, &map.dens, &map.enrg, &map.ohm, &map.velo, &map.prop, &map.rdata})
      for (float& v : *a) v = a == &map.eta ? unit(random) : value();
    map.write();
    file = file_name_slot(kSlotStateCfd);
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  // The file's records as they stand, read apart from the model's reader.
  std::vector<std::vector<char>> records;
  for (int32_t head = 0, tail = 0; in.read(reinterpret_cast<char*>(&head), 4);) {
    std::vector<char> body(static_cast<size_t>(head));
    ASSERT_TRUE(in.read(body.data(), head) && in.read(reinterpret_cast<char*>(&tail), 4));
    ASSERT_EQ(head, tail);
    records.push_back(std::move(body));
  }
  ASSERT_EQ(records.size(), 10u);
  const auto ints = [&](size_t r) {
    std::vector<int32_t> v(records[r].size() / 4);
    std::memcpy(v.data(), records[r].data(), 4 * v.size());
    return v;
  };
  const auto words = [&](size_t r) {  // reals as their bit patterns
    std::vector<uint32_t> v(records[r].size() / 4);
    std::memcpy(v.data(), records[r].data(), 4 * v.size());
    return v;
  };
  ASSERT_EQ(ints(0), std::vector<int32_t>{cfd::kGasMapFormat});
  const std::vector<int32_t> head = ints(1);
  std::vector<float> box(6);
  std::memcpy(box.data(), records[2].data(), sizeof(float) * 6);
  const int64_t n = int64_t{head[0]} * head[1] * head[2];
  const double size = (double(box[3]) - double(box[0])) / head[0];
  std::ostringstream corners, codes;
  corners << std::setprecision(9) << box[0] << ", " << box[1] << ", " << box[2] << ", " << box[3]
          << ", " << box[4] << ", " << box[5];
  codes << head[3] << ", " << head[4] << ", " << head[5] << ", 1, 1, 1";
  std::ostringstream card2;
  card2 << "0, 0, " << std::setprecision(9) << size << ", 1";
  std::filesystem::copy_file(file, path("map.bin"));
  build(deck(domain(corners.str(), size, card2.str(), codes.str()) + include(path("map.bin")),
             "*UNIT_SYSTEM\nSI\n"));
  const cfd::Grid g = cfd::domain_grid();
  ASSERT_EQ(g.n, n);
  const auto held = [](slot::S k, int64_t first, int64_t count) {
    std::vector<uint32_t> v(static_cast<size_t>(count));
    std::memcpy(v.data(), &db_at(k, first), 4 * v.size());
    return v;
  };
  EXPECT_EQ(held(slot::ip_cfd_rdata, cfd::rdata::kHeFirst, 8), words(3));
  EXPECT_EQ(held(slot::ip_cfd_eta, 1, n), words(4));
  EXPECT_EQ(held(slot::ip_cfd_densg, 1, n), words(5));
  EXPECT_EQ(held(slot::ip_cfd_enrg, 1, n), words(6));
  EXPECT_EQ(held(slot::ip_cfd_ohm, 1, n), words(7));
  // Three components of four per cell: the fourth is the cell's own.
  const auto three = [n](std::vector<uint32_t> v) {
    for (int64_t c = 0; c < n; ++c) v[4 * c + 3] = 0;
    return v;
  };
  EXPECT_EQ(three(held(slot::ip_cfd_velo, 1, 4 * n)), three(words(8)));
  EXPECT_EQ(held(slot::ip_cfd_prop, 1, 8 * n), words(9));
  // A moving gas: the velocities compared are not all zero.
  const std::vector<uint32_t> velo = words(8);
  EXPECT_GT(std::count_if(velo.begin(), velo.end(), [](uint32_t w) { return w != 0; }), n);
  for (int64_t c = 1; c <= n; ++c)
    ASSERT_EQ(db_at(slot::ip_cfd_pres, c), rdata(cfd::rdata::kAmbientPressure)) << c;
}
