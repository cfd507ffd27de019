// Part-geometry rows of the SPH model build: particles at the centres of a
// part's solid elements, lattices inside closed triangle shells and bodies of
// revolution, against the masses of the meshes (volumes, Pappus), the
// counts, the stops and the arrays at 1 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "element_classes.h"
#include "globals.h"
#include "mesh_access.h"
#include "sph/build/sph_fill.h"
#include "sph_build_fixture.h"

namespace {

using namespace sph_test;

constexpr double kPi = std::numbers::pi;

// Nodes and elements written as deck commands.
struct Mesh {
  // Nodes and elements collect in separate streams, so shapes can be added in any order and text()
  // still writes each command as one block.
  std::ostringstream nodes, solids, shells;
  // Ids start at 1. A counter still at 1 tells text() that no element of that kind was added.
  int32_t next_node = 1, next_solid = 1, next_shell = 1;
  Mesh() {
    // Seventeen significant digits let a double survive the trip through the deck text unchanged.
    nodes.precision(17);
  }
  // Coordinates of the nodes in id order: node k is xyz[k - 1]. triangle() needs them to find the
  // normal.
  std::vector<std::array<double, 3>> xyz;
  int32_t node(double x, double y, double z) {
    xyz.push_back({x, y, z});
    nodes << next_node << ", " << x << ", " << y << ", " << z << "\n";
    return next_node++;
  }
  // Takes eight node ids; a tetrahedron or prism is given by repeating ids.
  void solid(int32_t part, const std::vector<int32_t>& n) {
    solids << next_solid++ << ", " << part;
    for (int32_t v : n) solids << ", " << v;
    solids << "\n";
  }
  // The offset keeps shell ids clear of the solid ids, which count up from 1: the first shell is
  // 100001.
  void shell(int32_t part, int32_t a, int32_t b, int32_t c, int32_t d) {
    shells << 100000 + next_shell++ << ", " << part << ", " << a << ", " << b << ", " << c << ", " << d
           << "\n";
  }
  // Triangle a, b, c turned so that its normal points away from `centre`.
  void triangle(int32_t part, int32_t a, int32_t b, int32_t c, std::array<double, 3> centre) {
    const auto &pa = xyz[a - 1], &pb = xyz[b - 1], &pc = xyz[c - 1];
    double u[3], v[3], out = 0.0;
    for (int i = 0; i < 3; ++i) u[i] = pb[i] - pa[i], v[i] = pc[i] - pa[i];
    // The cross product of the two edges, whose direction follows the order a, b, c.
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    // The sum is three times the dot product of the normal with the vector from centre to the
    // triangle's centroid. A negative value means the normal points inward, and swapping b and c
    // reverses it.
    for (int i = 0; i < 3; ++i) out += n[i] * (pa[i] + pb[i] + pc[i] - 3.0 * centre[i]);
    if (out < 0.0) std::swap(b, c);
    // Repeating the third node turns the four-node shell into a triangle.
    shell(part, a, b, c, c);
  }
  // The n x n x n hexahedra of edge e from `lo`, part `part`.
  void block(int32_t part, int32_t n, double e, std::array<double, 3> lo = {0, 0, 0}) {
    // Counting from the next free id lets several shapes share one mesh.
    const int32_t m = n + 1, base = next_node;
    for (int32_t k = 0; k < m; ++k)
      for (int32_t j = 0; j < m; ++j)
        for (int32_t i = 0; i < m; ++i) node(lo[0] + i * e, lo[1] + j * e, lo[2] + k * e);
    // Must follow the node loop above, with i fastest and k slowest. For n = 10 there are 11 nodes
    // per edge, so a step in j adds 11 and a step in k adds 121.
    auto id = [&](int32_t i, int32_t j, int32_t k) { return base + i + m * (j + m * k); };
    for (int32_t k = 0; k < n; ++k)
      for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
          solid(part, {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                       id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                       id(i, j + 1, k + 1)});
  }
  // One layer of nx x ny hexahedra of edge e in the plane z = 0 from (x0, y0).
  void plate(int32_t part, int32_t nx, int32_t ny, double e, double x0, double y0) {
    const int32_t base = next_node;
    // The two node layers lie at z = -e/2 and +e/2, which puts the element centres exactly on z =
    // 0, the meridian plane that the revolved rows start from.
    for (int32_t k = 0; k <= 1; ++k)
      for (int32_t j = 0; j <= ny; ++j)
        for (int32_t i = 0; i <= nx; ++i) node(x0 + i * e, y0 + j * e, (k - 0.5) * e);
    auto id = [&](int32_t i, int32_t j, int32_t k) {
      return base + i + (nx + 1) * (j + (ny + 1) * k);
    };
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i)
        solid(part, {id(i, j, 0), id(i + 1, j, 0), id(i + 1, j + 1, 0), id(i, j + 1, 0),
                     id(i, j, 1), id(i + 1, j, 1), id(i + 1, j + 1, 1), id(i, j + 1, 1)});
  }
  // Closed triangle shell of the box [lo, hi], every side n x n quadrilaterals
  // split in two triangles; `quad` keeps one quadrilateral whole.
  void box_shell(int32_t part, std::array<double, 3> lo, std::array<double, 3> hi, int32_t n,
                 bool quad = false) {
    // Each side writes nodes of its own, so neighbouring sides meet in space but share no ids
    // along the edges.
    for (int axis = 0; axis < 3; ++axis)
      for (int side = 0; side < 2; ++side) {
        // The other two axes in cyclic order, which span the side.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        std::vector<int32_t> ids;
        for (int32_t j = 0; j <= n; ++j)
          for (int32_t i = 0; i <= n; ++i) {
            double p[3];
            p[axis] = side ? hi[axis] : lo[axis];
            p[u] = lo[u] + (hi[u] - lo[u]) * i / n;
            p[v] = lo[v] + (hi[v] - lo[v]) * j / n;
            ids.push_back(node(p[0], p[1], p[2]));
          }
        auto at = [&](int32_t i, int32_t j) { return ids[static_cast<size_t>(i + (n + 1) * j)]; };
        for (int32_t j = 0; j < n; ++j)
          for (int32_t i = 0; i < n; ++i) {
            // Picks the last cell of the last side. With n = 2 this is element 47 of 47, after 46
            // triangles, so a check of the first elements alone would miss it.
            if (quad && axis == 2 && side == 1 && i == n - 1 && j == n - 1) {
              shell(part, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
              continue;
            }
            const std::array<double, 3> c{0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]),
                                          0.5 * (lo[2] + hi[2])};
            // Both triangles use the diagonal from (i, j) to (i + 1, j + 1), so they cover the
            // cell without gap or overlap.
            triangle(part, at(i, j), at(i + 1, j), at(i + 1, j + 1), c);
            triangle(part, at(i, j), at(i + 1, j + 1), at(i, j + 1), c);
          }
      }
  }
  // Latitude-longitude triangulation of the sphere of radius r at the origin.
  void sphere_shell(int32_t part, double r, int32_t rings, int32_t sectors) {
    const int32_t south = node(0, 0, -r);
    std::vector<int32_t> ids;
    // The poles are single nodes; between them lie rings - 1 circles of `sectors` nodes each.
    for (int32_t i = 1; i < rings; ++i) {
      // The angle is measured from the south pole, hence the minus sign on the z coordinate.
      const double t = kPi * i / rings;
      for (int32_t j = 0; j < sectors; ++j) {
        const double p = 2.0 * kPi * j / sectors;
        ids.push_back(node(r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p),
                           -r * std::cos(t)));
      }
    }
    const int32_t north = node(0, 0, r);
    // Circles count from 1, and the modulo leads sector j + 1 back to the first node, which closes
    // the surface.
    auto at = [&](int32_t i, int32_t j) {
      return ids[static_cast<size_t>((i - 1) * sectors + (j % sectors))];
    };
    // One fan of triangles at each pole and two triangles per cell in between: 40 rings and 80
    // sectors give 160 + 38 * 160 = 6240.
    for (int32_t j = 0; j < sectors; ++j) {
      const std::array<double, 3> o{0, 0, 0};
      triangle(part, south, at(1, j + 1), at(1, j), o);
      triangle(part, north, at(rings - 1, j), at(rings - 1, j + 1), o);
      for (int32_t i = 1; i < rings - 1; ++i) {
        triangle(part, at(i, j), at(i, j + 1), at(i + 1, j + 1), o);
        triangle(part, at(i, j), at(i + 1, j + 1), at(i + 1, j), o);
      }
    }
  }
  // An element command is written only if it has rows, so a mesh of shells alone contains no empty
  // solid command.
  std::string text() const {
    std::string d = "*NODE\n" + nodes.str();
    if (next_solid > 1) d += "*ELEMENT_SOLID\n" + solids.str();
    if (next_shell > 1) d += "*ELEMENT_SHELL\n" + shells.str();
    return d;
  }
};

// The rows of sph_command() fill part 2, water of density 1000, from meshes of other parts. The
// tests expect masses with 1000, so a mass taken from the mesh part's 7850 would fail.
const char* kMaterials =
    "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n"
    "*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.25, -1.0e5, 0, 0\n0.0\n"
    "*MAT_RIGID\n\"rigid\"\n4, 7850.0, 2.1e11, 0.3\n"
    "*PART\n\"solid\"\n1, 1\n*PART\n\"water\"\n2, 2\n*PART\n\"other\"\n3, 1\n"
    "*PART\n\"shell\"\n4, 4\n*PART\n\"empty\"\n5, 1\n";

// Rows "part 2 on geometry g" with the three spacings; formulation f.
std::string sph_command(int32_t f, const std::vector<std::array<double, 4>>& rows) {
  std::ostringstream s;
  s.precision(17);
  s << "*SPH\n0, 0, 0.0, 0.0, 0.0, 0.0, " << f << "\n";
  for (const auto& r : rows)
    s << "2, " << static_cast<int>(r[0]) << ", " << r[1] << ", " << r[2] << ", " << r[3]
      << ", 0.0, 0.0, 0.0\n";
  return s.str();
}

std::string part_geometry(int32_t id, int32_t part) {
  return "*GEOMETRY_PART\n" + std::to_string(id) + ", 0\n" + std::to_string(part) + "\n";
}

class SphFillPart : public SphBuild {
 protected:
  void build(const Mesh& mesh, const std::string& more) {
    build_sph(sph_deck(std::string(kMaterials) + mesh.text() + more));
  }
  // The fourth value of each velocity quadruple is the particle's mass. db_at counts from 1, so
  // particle i has it at 4(i - 1) + 4.
  static double mass() {
    double m = 0.0;
    for (int64_t i = 1; i <= particles(); ++i) m += db_at(slot::ip_sph_velo, 4 * (i - 1) + 4);
    return m;
  }
  // The smoothing length is the fourth value of the coordinate quadruple.
  static float h(int64_t i) { return db_at(slot::ip_sph_coord, 4 * (i - 1) + 4); }
  static std::array<double, 3> at(int64_t i) {
    return {db_at(slot::ip_sph_coord, 4 * (i - 1) + 1), db_at(slot::ip_sph_coord, 4 * (i - 1) + 2),
            db_at(slot::ip_sph_coord, 4 * (i - 1) + 3)};
  }
};

// ---- Element centres ---------------------------------------------------------------------

TEST_F(SphFillPart, ThousandHexahedraGiveThousandParticlesOfTheirMass) {
  Mesh m;
  m.block(1, 10, 0.01);
  // The spacings of 0.05 differ from the element edge of 0.01 on purpose. The expected smoothing
  // length 0.013 is 1.3 times the edge, so the size must come from the element and not from the
  // row.
  build(m, part_geometry(30, 1) + sph_command(1, {{30, 0.05, 0.05, 0.05}}));
  ASSERT_EQ(particles(), 1000);
  // Each element has a volume of 1e-6 and so a mass of 1e-3; a thousand of them weigh 1.
  EXPECT_NEAR(mass(), 1000.0 * 1000 * 1e-6, 1e-5);
  for (int64_t i = 1; i <= particles(); ++i) ASSERT_FLOAT_EQ(h(i), 0.013f) << i;
  // The first element's centre, numbered in element order.
  EXPECT_NEAR(at(1)[0], 0.005, 1e-7);
  // The second particle differs in x, as the block numbers its elements with i fastest.
  EXPECT_NEAR(at(2)[0], 0.015, 1e-7);
  EXPECT_NEAR(at(1)[2], 0.005, 1e-7);
}

TEST_F(SphFillPart, SolidFormulationTakesItsFactor) {
  Mesh m;
  m.block(1, 2, 0.01);
  // With formulation 1006 the factor is 1.6 instead of 1.3, which gives 0.016 for the edge of
  // 0.01.
  build(m, part_geometry(30, 1) + sph_command(1006, {{30, 1.0, 1.0, 1.0}}));
  ASSERT_EQ(particles(), 8);
  // A spacing of 1 in model units does not make the part planar.
  EXPECT_FLOAT_EQ(h(1), 0.016f);
  EXPECT_EQ(sph_ig(kSphDimension), 3);
}

TEST_F(SphFillPart, ElementOfAnotherPartOnTheSameNodesIsNotConverted) {
  Mesh m;
  m.block(1, 3, 0.01);
  // A tetrahedron of part 3 on corners of element 1.
  m.solid(3, {1, 2, 5, 17, 17, 17, 17, 17});
  build(m, part_geometry(30, 1) + sph_command(1, {{30, 0.01, 0.01, 0.01}}));
  // 27 and not 28: elements are chosen by their part, not by the nodes they use.
  EXPECT_EQ(particles(), 27);
  EXPECT_NEAR(mass(), 1000.0 * 27e-6, 1e-8);
}

TEST_F(SphFillPart, TetrahedraAndPrismsGiveTheirMass) {
  Mesh m;
  // Three unit edges at right angles give the tetrahedron a volume of 1/6.
  const int32_t a = m.node(5, 0, 0), b = m.node(6, 0, 0), c = m.node(5, 1, 0), d = m.node(5, 0, 1);
  m.solid(1, {a, b, c, d, d, d, d, d});
  int32_t p[6];
  for (int k = 0; k < 2; ++k) {
    p[3 * k] = m.node(10, 0, k), p[3 * k + 1] = m.node(11, 0, k), p[3 * k + 2] = m.node(10, 1, k);
  }
  // Bottom triangle p[0..2], top p[3..5].
  m.solid(1, {p[0], p[1], p[2], p[3], p[4], p[4], p[5], p[5]});
  build(m, part_geometry(30, 1) + sph_command(1, {{30, 0.1, 0.1, 0.1}}));
  ASSERT_EQ(particles(), 2);
  EXPECT_NEAR(db_at(slot::ip_sph_velo, 4) / 1000.0, 1.0 / 6.0, 1e-6);
  // The prism takes the volume the model gives its element (its mass over
  // the element's density).
  EXPECT_NEAR(db_at(slot::ip_sph_velo, 8) / 1000.0, element_mass_(1, kPril) / 7850.0, 1e-6);
  // Tetrahedra come before prisms in the class order.
  EXPECT_NEAR(at(1)[0], 5.25, 1e-6);
  // The centroids are plain means of the corners: (5 + 6 + 5 + 5) / 4 = 5.25 for the tetrahedron
  // and (10 + 11 + 10) / 3 for the prism.
  EXPECT_NEAR(at(2)[0], 10.0 + 1.0 / 3.0, 1e-6);
}

// ---- Lattices inside triangle shells -------------------------------------------------------

TEST_F(SphFillPart, ClosedBoxShellHoldsItsVolume) {
  struct Case {
    double dx, dz;
  };
  for (const Case c : {Case{0.02, 0.02}, Case{0.02, 0.01}}) {
    SCOPED_TRACE(c.dz);
    // The database is global, so each case has to begin from an empty model.
    start_again();
    Mesh m;
    m.box_shell(4, {0, 0, 0}, {1, 1, 1}, 4);
    // The fill height above the part: no cut.
    build(m, part_geometry(30, 4) + sph_command(1, {{30, c.dx, 5.0, c.dz}}));
    // The spacing in the plane is the smaller of dx and dz: the cases expect 50 x 50 x 50 = 125000
    // and 100 x 100 x 100 = 1000000 particles. The smoothing length still follows dx and is 0.026
    // in both.
    const double h = std::min(c.dx, c.dz);
    EXPECT_NEAR(static_cast<double>(particles()), std::pow(1.0 / h, 2) / c.dz, 2.0);
    EXPECT_NEAR(mass() / 1000.0, 1.0, 0.005);
    EXPECT_FLOAT_EQ(SphFillPart::h(1), static_cast<float>(1.3 * c.dx));
  }
}

TEST_F(SphFillPart, TriangulatedSphereHoldsItsVolume) {
  Mesh m;
  m.sphere_shell(4, 1.0, 40, 80);
  build(m, part_geometry(30, 4) + sph_command(1, {{30, 0.05, 0.05, 0.05}}));
  // The mesh nodes lie on the sphere, so the flat triangles enclose slightly less than its volume;
  // the tolerance of 2 % covers this and the lattice steps at the surface.
  EXPECT_NEAR(mass() / (1000.0 * 4.0 / 3.0 * kPi), 1.0, 0.02);
  for (int64_t i = 1; i <= particles(); ++i) {
    const auto x = at(i);
    ASSERT_LT(std::hypot(x[0], x[1], x[2]), 1.0) << i;
  }
}

TEST_F(SphFillPart, FillHeightCutsTheLattice) {
  Mesh m;
  m.box_shell(4, {0, 0, 0}, {1, 1, 1}, 2);
  build(m, part_geometry(30, 4) + sph_command(1, {{30, 0.1, 0.5, 0.1}}));
  // The second spacing acts as the fill height: 0.5 leaves five of the ten layers.
  EXPECT_EQ(particles(), 10 * 10 * 5);
  for (int64_t i = 1; i <= particles(); ++i) ASSERT_LT(at(i)[2], 0.5);
}

// GoogleTest runs suites whose names end in DeathTest before the others.
class SphFillPartDeathTest : public SphFillPart {};

TEST_F(SphFillPartDeathTest, QuadrilateralAnywhereInTheShellStops) {
  Mesh m;
  m.box_shell(4, {0, 0, 0}, {1, 1, 1}, 2, true);
  const std::string deck = sph_deck(std::string(kMaterials) + m.text() + part_geometry(30, 4) +
                                    sph_command(1, {{30, 0.1, 0.1, 0.1}}));
  EXPECT_STOP_SAYING(
      {
        read_deck_text(deck);
        run_build_to_initial_states();
        process_input_data_sph_(0);
      },
      "Error : Geometry 30 must be TRIANGLE shell elements.");
}

// ---- Bodies of revolution ---------------------------------------------------------------

TEST(SphRing, SectorTableAndMass) {
  // A unit square centred at radius 10 from the x axis, the axis of revolution.
  const double c[3] = {0.0, 10.0, 0.0};
  const double box[6] = {-0.5, 9.5, -0.5, 0.5, 10.5, 0.5};
  struct Case {
    int32_t mode;
    std::array<int32_t, 3> symmetry;
    int32_t m, images;
  };
  // The circumference 2 pi * 10 = 62.8 at spacing 1 is cut to 62 sectors, and a quarter, 15.7, to
  // 15. `images` counts the candidate copies of the quarter: three with one plane, although the
  // build with the plane y = 0 below keeps only two of them.
  const Case cases[] = {
      {1, {0, 0, 0}, 62, 1}, {2, {0, 0, 0}, 15, 4}, {1, {0, 1, 0}, 15, 3},
      {1, {0, 1, 1}, 15, 2}, {1, {0, 0, 1}, 15, 3},
  };
  for (const Case& k : cases) {
    const sph::SphRing r = sph::sph_ring_(c, box, 1.0, 0.0, k.mode, k.symmetry, 1000.0);
    EXPECT_EQ(r.m, k.m);
    EXPECT_EQ(r.images, k.images);
    EXPECT_FALSE(r.misplaced);
  }
  const sph::SphRing full = sph::sph_ring_(c, box, 1.0, 0.0, 1, {0, 0, 0}, 1000.0);
  // A sector is a trapezoid block: the mean of its outer and inner chords, 2r sin(pi / 62) at r =
  // 10.5 and 9.5, times the unit height, unit width and density.
  const double each = 1000.0 * 0.5 * (2 * 10.5 + 2 * 9.5) * std::sin(kPi / 62);
  EXPECT_NEAR(full.mass, each, each * 1e-6);
  EXPECT_NEAR(62 * each / 1000.0, 62.805, 1e-3);
  // Pappus gives 20 pi = 62.832 for the exact ring. The straight chords lose about 0.04 % of it.
  EXPECT_NEAR(62 * each / (1000.0 * 20.0 * kPi), 1.0, 5e-4);
  // Images of a point of angle phi.
  const sph::SphRing y0 = sph::sph_ring_(c, box, 1.0, 0.0, 1, {0, 1, 0}, 1000.0);
  double x1[3], x2[3], x3[3];
  // Image 1 is the point itself in the first quadrant, image 2 its mirror in z and image 3 its
  // mirror in y.
  sph::sph_ring_point_(y0, 1, 1, x1);
  sph::sph_ring_point_(y0, 1, 2, x2);
  sph::sph_ring_point_(y0, 1, 3, x3);
  EXPECT_GT(x1[1], 0.0);
  EXPECT_GT(x1[2], 0.0);
  EXPECT_DOUBLE_EQ(x2[1], x1[1]);
  EXPECT_DOUBLE_EQ(x2[2], -x1[2]);
  EXPECT_DOUBLE_EQ(x3[1], -x1[1]);
  EXPECT_DOUBLE_EQ(x3[2], x1[2]);
}

TEST(SphRing, AxisAndPositionRules) {
  const double box[6] = {-0.5, 0.0, -0.5, 0.5, 1.0, 0.5};
  const double on_axis[3] = {0.0, 0.5, 0.0};
  const sph::SphRing r = sph::sph_ring_(on_axis, box, 1.0, 0.0, 1, {0, 0, 0}, 1000.0);
  // At radius 0.5 the circumference is about 3.14 spacings, so the ring is close to the smallest
  // number of sectors that can still enclose an area.
  EXPECT_GE(r.m, 3);
  // Inner term 0: r - dy/2 = 0.
  EXPECT_NEAR(r.mass, 1000.0 * 0.5 * 2.0 * 1.0 * std::sin(0.5 * r.step), 1e-3);
  // A centre below the axis is misplaced, and so is one too far from the plane z = 0: for this box
  // of height 1 an offset of 0.04 passes and 0.05 does not.
  const double below[3] = {0.0, -0.001, 0.0}, off[3] = {0.0, 10.0, 0.04}, far[3] = {0, 10, 0.05};
  const double b2[6] = {-0.5, 9.5, -0.5, 0.5, 10.5, 0.5};
  EXPECT_TRUE(sph::sph_ring_(below, b2, 1.0, 0.0, 1, {}, 1.0).misplaced);
  EXPECT_FALSE(sph::sph_ring_(off, b2, 1.0, 0.0, 1, {}, 1.0).misplaced);
  EXPECT_TRUE(sph::sph_ring_(far, b2, 1.0, 0.0, 1, {}, 1.0).misplaced);
}

TEST_F(SphFillPart, UnitSquareRevolvedGivesItsRing) {
  Mesh m;
  m.block(1, 1, 1.0, {-0.5, 9.5, -0.5});
  // Negative second and third spacings ask for revolution instead of a lattice: -1 gives the full
  // ring of 62, -2 a quarter of 15 points with its mirror images.
  build(m, part_geometry(30, 1) + sph_command(1, {{30, 1.0, -1.0, -1.0}}));
  ASSERT_EQ(particles(), 62);
  const double each = 1000.0 * 0.5 * (2 * 10.5 + 2 * 9.5) * std::sin(kPi / 62);
  EXPECT_NEAR(mass(), 62 * each, 62 * each * 1e-5);
  for (int64_t i = 1; i <= particles(); ++i) {
    const auto x = at(i);
    ASSERT_NEAR(std::hypot(x[1], x[2]), 10.0, 1e-4);
  }
  start_again();
  build(m, part_geometry(30, 1) + sph_command(1, {{30, 1.0, -2.0, -2.0}}));
  EXPECT_EQ(particles(), 4 * 15);
  // No turn: the first point at half a step.
  const auto x = at(1);
  // Half of a 6 degree step, so the first point is expected at 3 degrees, about 0.0524 rad.
  EXPECT_NEAR(std::atan2(x[2], x[1]), 0.5 * (kPi / 2) / 15, 1e-5);
}

TEST_F(SphFillPart, SymmetryPlanesClipTheMirrorImages) {
  struct Case {
    const char* planes;  // y = 0 plane; y = 0 and z = 0 planes
    int64_t particles;
  };
  for (const Case c : {Case{"2, 0, 0, 0, 0.0", 2 * 15}, Case{"5, 0, 0, 0, 0.0", 15}}) {
    SCOPED_TRACE(c.planes);
    start_again();
    Mesh m;
    m.block(1, 1, 1.0, {-0.5, 9.5, -0.5});
    build(m, std::string("*BC_SYMMETRY\n") + c.planes + "\n" + part_geometry(30, 1) +
                 sph_command(1, {{30, 1.0, -1.0, -1.0}}));
    // With one plane 30 of the 45 candidates remain, those with y > 0; with both planes only the
    // first quadrant's 15 do.
    ASSERT_EQ(particles(), c.particles);
    for (int64_t i = 1; i <= particles(); ++i) {
      ASSERT_GT(at(i)[1], 0.0);
      if (c.particles == 15) ASSERT_GT(at(i)[2], 0.0);
    }
  }
}

TEST_F(SphFillPart, MeridianRectangleRevolvedFollowsPappus) {
  Mesh m;
  // Section [0, 1] x [1, 2] in elements of 0.05 (z thickness 0.05).
  const double e = 0.05;
  m.plate(1, 20, 20, e, 0.0, 1.0);
  build(m, part_geometry(30, 1) + sph_command(1, {{30, e, -1.0, -1.0}}));
  // Pappus: the unit section with its centroid at radius 1.5 sweeps a volume of 2 pi * 1.5 = 9.42.
  EXPECT_NEAR(mass() / (1000.0 * 2.0 * kPi * 1.5 * 1.0), 1.0, 0.01);
}

TEST_F(SphFillPart, ArraysDoNotDependOnTheThreadCount) {
  Mesh m;
  // The three meshes and their rows take the three ways of filling in one build: element centres,
  // a lattice inside a shell, and a body of revolution.
  m.block(1, 12, 0.05, {0, 1, -0.3});
  m.sphere_shell(4, 0.5, 16, 32);
  m.plate(3, 10, 10, 0.05, 2.0, 1.0);
  const std::string deck = sph_deck(std::string(kMaterials) + m.text() + part_geometry(30, 1) +
                                    part_geometry(31, 4) + part_geometry(32, 3) +
                                    sph_command(1, {{30, 0.05, 0.05, 0.05},
                                                    {31, 0.04, 0.04, 0.04},
                                                    {32, 0.05, -1.0, -1.0}}));
  std::vector<std::vector<char>> runs;
  // The thread count is a process-wide setting, so it is remembered here and restored after the
  // runs for the tests that follow.
  const int threads = omp_get_max_threads();
  for (int t : {1, 8}) {
    start_again();
    omp_set_num_threads(t);
    build_sph(deck);
    runs.push_back(bytes_of(db_view(slot::ip_sph_coord), db_view(slot::ip_sph_velo),
                            db_view(slot::ip_sph_geo)));
  }
  omp_set_num_threads(threads);
  // Makes sure that real particle data is compared, since two empty results would also be equal.
  ASSERT_GT(runs[0].size(), 10000u);
  // Compared as one boolean, so a failure does not print the contents of both byte arrays.
  EXPECT_TRUE(runs[0] == runs[1]);
}

}  // namespace
