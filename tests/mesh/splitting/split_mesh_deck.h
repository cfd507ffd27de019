// Small decks of splittable solids for the node-splitting tests: the part of ID 1 of a
// Johnson-Cook material whose damage definition asks for node splitting (failure
// type 2 unless given), the part of ID 2 of an elastic material, nodes and
// elements added one by one or as hexahedral blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "shape_functions.h"

// Johnson-Cook constants of a steel (A, B, n, C, m, T0, Tm, eps0).
inline constexpr const char* kJcCard = "3.5e8, 2.75e8, 0.36, 0.022, 1.0, 293.0, 1800.0, 1.0\n";

struct SplitDeck {
  std::ostringstream nodes, solids, extra;
  int32_t failure_type = 2;
  int32_t interface_cracks = 0;  // 1: no cracks along material interfaces
  double split_increment = 0.0;
  std::string part1_material = "1";
  std::string more_materials;  // further material, damage and part commands

  void node(int32_t id, double x, double y, double z) {
    nodes << id << ", " << x << ", " << y << ", " << z << "\n";
  }
  // One element command of the keyword: ID, part, then the node IDs (ten per line).
  void element(const std::string& keyword, int32_t id, int32_t part,
               const std::vector<int32_t>& ids) {
    std::ostringstream& o = keyword == "ELEMENT_SOLID" ? solids : extra;
    if (&o == &extra) o << "*" << keyword << "\n";
    if (ids.size() <= 8) {
      o << id << ", " << part;
      for (int32_t n : ids) o << ", " << n;
      o << "\n";
      return;
    }
    o << id << ", " << part << "\n";
    for (size_t k = 0; k < ids.size(); ++k)
      o << ids[k] << ((k % 10 == 9 || k + 1 == ids.size()) ? "\n" : ", ");
  }
  void hexahedron(int32_t id, int32_t part, const std::vector<int32_t>& ids) {
    element("ELEMENT_SOLID", id, part, ids);
  }
  // An nx x ny x nz block of linear hexahedra of edge h from the origin;
  // node IDs 1.., element IDs 1...
  // part_of(e) gives the part ID of element e (ID 1 when not given).
  void block(int32_t nx, int32_t ny, int32_t nz, double h = 1.0,
             std::function<int32_t(int32_t)> part_of = {}) {
    auto id = [=](int32_t i, int32_t j, int32_t k) {
      return 1 + i + (nx + 1) * (j + (ny + 1) * k);
    };
    for (int32_t k = 0; k <= nz; ++k)
      for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) node(id(i, j, k), i * h, j * h, k * h);
    int32_t e = 1;
    for (int32_t k = 0; k < nz; ++k)
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i, ++e)
          hexahedron(
              e, part_of ? part_of(e) : 1,
              {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1),
               id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)});
  }
  // A unit cube element of class cls (keyword kw) with its low corner at
  // (x, y, z), nodes at the class's local node points. Nodes at the same
  // place share an ID when `share` is true; otherwise every element has
  // nodes of its own there except at its corners.
  void cube(int32_t cls, const std::string& kw, int32_t id, int32_t part, double x, double y,
            double z, bool share = true) {
    std::vector<int32_t> ids;
    const int32_t nodes = cls == 4 ? 27 : cls == 6 ? 64 : 8;
    for (int32_t k = 1; k <= nodes; ++k) {
      double pt[4] = {};
      solid_node_point_(cls, k, pt);
      const double p[3] = {x + 0.5 * (pt[0] + 1.0), y + 0.5 * (pt[1] + 1.0),
                           z + 0.5 * (pt[2] + 1.0)};
      const auto key = std::make_tuple(std::lround(p[0] * 3000), std::lround(p[1] * 3000),
                                       std::lround(p[2] * 3000), share || k <= 8 ? 0 : id);
      auto [it, fresh] = placed_.emplace(key, next_node_);
      if (fresh) node(next_node_++, p[0], p[1], p[2]);
      ids.push_back(it->second);
    }
    element(kw, id, part, ids);
  }
  std::map<std::tuple<long, long, long, int32_t>, int32_t> placed_;
  int32_t next_node_ = 1;

  std::string materials() const {
    std::ostringstream d;
    d << "*MAT_JC\n\"splittable\"\n1, 7850.0, 2.1e11, 0.3, 10\n"
      << kJcCard << "*PROP_DAMAGE_CL\n\"split damage\"\n10, " << failure_type << ", "
      << interface_cracks << ", " << split_increment << "\n1.0e12\n"
      << "*MAT_ELASTIC\n\"plain\"\n2, 7850.0, 2.1e11, 0.3\n"
      << "*PART\n\"splittable\"\n1, " << part1_material << "\n*PART\n\"plain\"\n2, 2\n"
      << more_materials;
    return d.str();
  }
  std::string str(const std::string& head = "*TIME\n0.01, 0.0, 0.0, 0.001\n") const {
    std::ostringstream d;
    d << "*KEYWORD\n" << head << materials() << "*NODE\n" << nodes.str();
    if (!solids.str().empty()) d << "*ELEMENT_SOLID\n" << solids.str();
    d << extra.str() << "*END\n";
    return d.str();
  }
};
