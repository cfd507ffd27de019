// Decks of the activation and petrify tests: a bar of linear hexahedra along
// x, n x 1 x 1 elements of edge h starting at x = h, one node set per node
// plane (set i + 1 holds plane i), under a uniform prescribed stretch rate a
// (plane i moves at a * x_i in x, y and z held).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

struct BarDeck {
  int32_t n = 2;
  double h = 1.0e-3, rho = 7850.0, e = 2.0e11;
  double end = 1.0e-4, dump = 0.0;
  double rate = 100.0;   // stretch rate a
  double step = 1.0e-7;  // largest time step
  std::string extra;     // further commands

  static int32_t node(int32_t i, int32_t j, int32_t k) { return 1 + i + 1000 * (j + 2 * k); }
  std::string str() const {
    std::ostringstream d;
    d.precision(17);
    d << "*KEYWORD\n*TIME\n"
      << end << ", 0.0, 0.0, " << step << "\n*OUTPUT\n"
      << end << ", 1.0e-5, " << dump
      << "\n*CURVE\n42\n0.0, 1.0\n1.0, 1.0\n*MAT_ELASTIC\n\"steel\"\n1, " << rho << ", " << e
      << ", 0.0\n*PART\n\"bar\"\n1, 1\n*NODE\n";
    for (int32_t k = 0; k <= 1; ++k)
      for (int32_t j = 0; j <= 1; ++j)
        for (int32_t i = 0; i <= n; ++i)
          d << node(i, j, k) << ", " << (i + 1) * h << ", " << j * h << ", " << k * h << "\n";
    d << "*ELEMENT_SOLID\n";
    for (int32_t i = 0; i < n; ++i)
      d << i + 1 << ", 1, " << node(i, 0, 0) << ", " << node(i + 1, 0, 0) << ", "
        << node(i + 1, 1, 0) << ", " << node(i, 1, 0) << ", " << node(i, 0, 1) << ", "
        << node(i + 1, 0, 1) << ", " << node(i + 1, 1, 1) << ", " << node(i, 1, 1) << "\n";
    for (int32_t i = 0; i <= n; ++i) {
      d << "*SET_NODE\n\"plane\"\n" << i + 1 << "\n";
      for (int32_t k = 0; k <= 1; ++k)
        for (int32_t j = 0; j <= 1; ++j) d << node(i, j, k) << (j + k == 2 ? "\n" : ", ");
      d << "*BC_MOTION\n1, " << i + 1 << ", 5\n1, 1, 42, " << rate * (i + 1) * h << "\n";
    }
    d << extra << "*END\n";
    return d.str();
  }
};
