// A two-part bar of linear hexahedra along x with a cross-section of
// 20 mm x 20 mm: the fine part (ID 1) of four 5 mm elements (x = 0 .. 20 mm),
// the coarse part (ID 2) of two 20 mm elements (x = 20 .. 60 mm), sharing the
// node plane x = 20 mm. A constant force (spread over its nodes by mass)
// pulls the end plane x = 0 (node set 1) in -x.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

struct PetrifyBar {
  double end = 2.5e-3, dump = 0.0;
  double force = 1.0e4;  // on the end plane
  std::string extra;

  static constexpr double kX[] = {0.0, 5e-3, 10e-3, 15e-3, 20e-3, 40e-3, 60e-3};
  static int32_t node(int32_t i, int32_t j, int32_t k) { return 1 + i + 10 * (j + 2 * k); }
  std::string str() const {
    std::ostringstream d;
    d.precision(17);
    d << "*KEYWORD\n*TIME\n"
      << end << ", 0.0, 0.0, 0.0\n*OUTPUT\n"
      << end << ", 1.0e-4, " << dump
      << "\n*CURVE\n42\n0.0, 1.0\n1.0, 1.0\n*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.0e11, 0.3\n"
      << "*PART\n\"fine\"\n1, 1\n*PART\n\"coarse\"\n2, 1\n*NODE\n";
    for (int32_t k = 0; k <= 1; ++k)
      for (int32_t j = 0; j <= 1; ++j)
        for (int32_t i = 0; i <= 6; ++i)
          d << node(i, j, k) << ", " << kX[i] << ", " << j * 20e-3 << ", " << k * 20e-3 << "\n";
    d << "*ELEMENT_SOLID\n";
    for (int32_t i = 0; i < 6; ++i)
      d << i + 1 << ", " << (i < 4 ? 1 : 2) << ", " << node(i, 0, 0) << ", " << node(i + 1, 0, 0)
        << ", " << node(i + 1, 1, 0) << ", " << node(i, 1, 0) << ", " << node(i, 0, 1) << ", "
        << node(i + 1, 0, 1) << ", " << node(i + 1, 1, 1) << ", " << node(i, 1, 1) << "\n";
    d << "*SET_NODE\n\"end\"\n1\n"
      << node(0, 0, 0) << ", " << node(0, 1, 0) << ", " << node(0, 0, 1) << ", " << node(0, 1, 1)
      << "\n*LOAD_FORCE\n1, 1, 1, 42, " << -force << "\n"
      << extra << "*END\n";
    return d.str();
  }
};

inline std::string petrify_command(int32_t id, int32_t part, const std::string& on,
                                   const std::string& off) {
  return "*PETRIFY\n\"hold\"\n" + std::to_string(id) + ", 0\n6, " + std::to_string(part) + ", " +
         on + ", " + off + ", 0\n";
}
