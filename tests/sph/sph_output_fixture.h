// Built SPH models whose particle arrays the output tests fill by hand, and
// readers of the files the outputs write.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "loads.h"
#include "sph/sph_records.h"
#include "sph_build_fixture.h"

namespace sph_test {

// Water in the unit cube at the given spacing (part 1), an empty part 2 and
// the given further commands; gravity along z.
inline std::string water_cube(double spacing, const std::string& more) {
  std::ostringstream s;
  s << "*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.25, -1.0e5, 0, 0\n0.0\n"
    << "*PART\n\"w\"\n1, 2, 0\n*PART\n\"empty\"\n2, 2, 0\n"
    << "*GEOMETRY_BOX\n5, 0\n0.0, 0.0, 0.0, 1.0, 1.0, 1.0\n"
    << "*SPH\n0, 0, 0, 0.0, 0.0, 0.0, 1006\n1, 5, " << spacing << ", " << spacing << ", " << spacing
    << ", 0.0, 0.0, 0.0\n"
    << more;
  return sph_deck(s.str());
}

class SphOutput : public SphBuild {
 protected:
  // Builds the deck with a gravity load along z (the loads are not part of
  // the in-process build).
  void build(const std::string& deck) {
    read_deck_text(deck);
    run_build_to_initial_states();
    gravity_direction(1) = 3;
    sph_clear_records_();
    testing::internal::CaptureStdout();
    process_input_data_sph_(0);
    screen = testing::internal::GetCapturedStdout();
    ASSERT_GT(particles(), 0) << screen;
    rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = 1e-6;
  }
  static float* coord() { return db_view(slot::ip_sph_coord).data(); }
  static float* velo() { return db_view(slot::ip_sph_velo).data(); }
  static float* pres() { return db_view(slot::ip_sph_pres).data(); }
  static int32_t* fail() { return db_view(slot::ip_sph_fail).data(); }
  static int32_t* ghost() { return db_view(slot::ip_sph_ghost).data(); }
  std::string file(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_ / name); }
  // The lines of a file that do not start with '#' or " #", split at blanks.
  std::vector<std::vector<std::string>> rows(const std::string& name) const {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(file(name));
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#' || line.rfind(" #", 0) == 0) continue;
      std::istringstream words(line);
      std::vector<std::string> row;
      for (std::string w; words >> w;) row.push_back(w);
      out.push_back(row);
    }
    return out;
  }
  // The lines of a file that start with '#' or " #".
  std::vector<std::string> header(const std::string& name) const {
    std::vector<std::string> out;
    std::istringstream in(file(name));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("#", 0) == 0 || line.rfind(" #", 0) == 0) out.push_back(line);
    return out;
  }
};

}  // namespace sph_test
