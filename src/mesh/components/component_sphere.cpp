// "COMPONENT_SPHERE": a solid sphere (a core cube and six blocks around it)
// or a hollow sphere (six blocks one element thick), or with an opening angle
// a sector swept about the axis, built in a unit space from structured blocks
// shaped by the surface projection and glued by merging coinciding points,
// then scaled, placed and written.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "components.h"
#include "include_transform.h"
#include "logs.h"
#include "messages.h"

namespace components {
namespace {

// The core cube's half edge and edge as single-precision values.
constexpr double kCore = static_cast<double>(0.3f);
constexpr double kCoreEdge = static_cast<double>(0.6f);
constexpr float kMergeTolerance = 1e-4f;

struct Sphere {
  int32_t part = 0, system = 0;
  int64_t n = 0;
  double angle = 0;
  double centre[3]{};
  double outer = 0, inner = 0;
  int64_t layers = 0;  // sector layers around the axis
};

Sphere read_sphere(const Command& c) {
  Sphere s;
  s.part = nearest(c.field(1, 2));
  s.n = nearest64(c.field(1, 3));
  s.system = nearest(c.field(1, 5));
  s.angle = std::numbers::pi * c.field(1, 6) / 180.0;
  for (int a = 0; a < 3; ++a) s.centre[a] = c.field(2, 1 + a);
  const double r1 = c.field(2, 4), r2 = c.field(2, 5);
  if (std::isnan(r1)) {
    s.outer = r2;
  } else {
    s.outer = std::max(r1, r2);
    s.inner = std::min(r1, r2);
  }
  if (part_index(s.part) == 0) c.fail(1, 2, kMsgInvalidPartId, s.part);
  if (s.n < 1) c.fail(1, 3, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 3)));
  if (!(s.outer > 0.0)) c.fail(2, 4, kMsgZeroVolumeComponent);
  // A negative second radius would project onto a sphere of negative radius,
  // equal radii leave a shell without thickness.
  if (!(r2 >= 0.0) || s.inner == s.outer) c.fail(2, 5, kMsgZeroVolumeComponent);
  const int64_t n = std::min<int64_t>(s.n, int64_t{1} << 20);
  int64_t elements = s.inner == 0.0 ? 7 * n * n * n : 6 * n * n;
  if (s.angle != 0.0) {
    s.layers = nearest64(c.field(1, 4));
    if (s.layers < 1) c.fail(1, 4, kMsgInvalidDiscretizationComponent, nearest(c.field(1, 4)));
    if (!(c.field(1, 6) > 0.0 && c.field(1, 6) <= 360.0)) c.fail(1, 6, kMsgInvalidDiscretizationComponent);
    const int64_t m = std::max<int64_t>(1, static_cast<int64_t>(0.5 * static_cast<double>(n) + 0.1));
    const int64_t layers = std::min<int64_t>(s.layers, int64_t{1} << 30);
    elements = (s.inner == 0.0 ? 10 * m * m : 4 * m) * layers;
  }
  if (elements > kMaxElementsPerCommand) c.fail(1, 3, kMsgTooManyElements);
  return s;
}

void echo(const Command& c, const Sphere& s) {
  echo_title(c);
  echo_int("  Component ID", nearest(c.field(1, 1)));
  echo_text("  Component type", "sphere", 10);
  echo_int("  Part ID", s.part);
  echo_int("  N", nearest(c.field(1, 3)));
  echo_int("  Nc", nearest(c.field(1, 4)));
  echo_int("  Coordinate system ID", s.system);
  echo_real("  x0", s.centre[0]);
  echo_real("  y0", s.centre[1]);
  echo_real("  z0", s.centre[2]);
  echo_real("  R", s.outer);
  write_blank_();
}

// A block and its element counts.
struct Piece {
  Block block;
  std::array<int32_t, 3> r{};
};

// Outer block b (1..6) of the cube faces: the core's face grid with the
// coordinate of face b fixed at -0.3 or +0.3, element counts r.
Piece face_block(int b, int32_t n, const std::array<int32_t, 3>& r, int64_t& local) {
  Piece piece{Block(r[0], r[1], r[2]), r};
  const int axis = (b - 1) / 2;
  const double fixed = b % 2 == 1 ? -0.3 : 0.3;
  for (int32_t k = 0; k <= r[2]; ++k)
    for (int32_t j = 0; j <= r[1]; ++j)
      for (int32_t i = 0; i <= r[0]; ++i) {
        const size_t at = piece.block.at(i, j, k);
        const int32_t idx[3] = {i, j, k};
        for (int a = 0; a < 3; ++a)
          piece.block.x[3 * at + static_cast<size_t>(a)] =
              a == axis ? fixed : -kCore + kCoreEdge * idx[a] / n;
        piece.block.number[at] = ++local;
      }
  return piece;
}

void project(Piece& piece, int face, double radius, std::vector<double>& scratch) {
  Surface s;
  s.type = kSurfaceSphere;
  s.p = {0, 0, 0, radius, 0, 0, 0};
  const double q[3] = {0, 0, 0};
  component_project_(piece.block, scratch, piece.r, face, 1, q, s);
}

std::vector<Piece> build_blocks(const Sphere& s) {
  const int32_t n = static_cast<int32_t>(s.n);
  std::vector<Piece> pieces;
  if (s.angle != 0.0) {
    SectorBlocks sector = sphere_sector_blocks(s.n, static_cast<int32_t>(s.layers), s.angle, s.inner / s.outer);
    for (size_t b = 0; b < sector.blocks.size(); ++b)
      pieces.push_back({std::move(sector.blocks[b]), sector.ranges[b]});
    return pieces;
  }
  std::vector<double> scratch;
  int64_t local = 0;
  if (s.inner == 0.0) {
    Piece core{Block(n, n, n), {n, n, n}};
    for (int32_t k = 0; k <= n; ++k)
      for (int32_t j = 0; j <= n; ++j)
        for (int32_t i = 0; i <= n; ++i) {
          const size_t at = core.block.at(i, j, k);
          const int32_t idx[3] = {i, j, k};
          for (int a = 0; a < 3; ++a) core.block.x[3 * at + static_cast<size_t>(a)] = -kCore + kCoreEdge * idx[a] / n;
          core.block.number[at] = ++local;
        }
    pieces.push_back(std::move(core));
    for (int b = 1; b <= 6; ++b) {
      pieces.push_back(face_block(b, n, {n, n, n}, local));
      project(pieces.back(), b, 1.0, scratch);
    }
  } else {
    // Each block is one element thick across its face direction; the face
    // toward the outside goes onto the outer sphere, its opposite onto the
    // inner one.
    for (int b = 1; b <= 6; ++b) {
      std::array<int32_t, 3> r{n, n, n};
      r[static_cast<size_t>((b - 1) / 2)] = 1;
      pieces.push_back(face_block(b, n, r, local));
      const int outer_face = b, inner_face = b % 2 == 1 ? b + 1 : b - 1;
      project(pieces.back(), outer_face, 1.0, scratch);
      project(pieces.back(), inner_face, s.inner / s.outer, scratch);
    }
  }
  for (size_t a = 0; a < pieces.size(); ++a)
    for (size_t b = a + 1; b < pieces.size(); ++b)
      component_merge_(pieces[a].block, pieces[b].block, pieces[a].r, pieces[b].r, kMergeTolerance);
  return pieces;
}

}  // namespace

void component_sphere_(const Command& c, Pass& p) {
  const Sphere s = read_sphere(c);
  if (p.pass == 1) echo(c, s);
  const Frame frame = command_frame(c, s.system, 1, 5);
  const std::vector<Piece> pieces = build_blocks(s);

  // Compact numbers in writing order: blocks, then k, j, i.
  int64_t points = 0;
  for (const Piece& piece : pieces) points += static_cast<int64_t>(piece.block.number.size());
  std::vector<int64_t> compact(static_cast<size_t>(points) + 1, 0);
  int64_t n = 0;
  for (const Piece& piece : pieces)
    for (int32_t k = 0; k <= piece.r[2]; ++k)
      for (int32_t j = 0; j <= piece.r[1]; ++j)
        for (int32_t i = 0; i <= piece.r[0]; ++i) {
          const int64_t local = piece.block.number[piece.block.at(i, j, k)];
          if (local <= 0) continue;
          compact[static_cast<size_t>(local)] = ++n;
          if (!p.generating()) continue;
          const double* u = &piece.block.x[3 * piece.block.at(i, j, k)];
          double local_x[3], x[3];
          for (int a = 0; a < 3; ++a) local_x[a] = s.outer * u[a] + s.centre[a];
          frame.place(local_x, x);
          if (frame.global) include_transform_coordinate_(x, c.transform);
          p.node(x);
        }
  // Elements in both passes: the counting pass counts the hexahedra and the
  // prisms (corners repeated on a sector's axis) that the generating pass writes.
  const int64_t base = p.node_offset;
  auto id = [&](const Piece& piece, int32_t i, int32_t j, int32_t k) {
    const int64_t local = piece.block.number[piece.block.at(i, j, k)];
    return base + compact[static_cast<size_t>(local < 0 ? -local : local)];
  };
  int64_t hexahedra = 0, prisms = 0;
  for (const Piece& piece : pieces)
    for (int32_t k = 1; k <= piece.r[2]; ++k)
      for (int32_t j = 1; j <= piece.r[1]; ++j)
        for (int32_t i = 1; i <= piece.r[0]; ++i) {
          std::array<int64_t, 8> corner{id(piece, i - 1, j - 1, k - 1), id(piece, i, j - 1, k - 1),
                                        id(piece, i, j, k - 1),         id(piece, i - 1, j, k - 1),
                                        id(piece, i - 1, j - 1, k),     id(piece, i, j - 1, k),
                                        id(piece, i, j, k),             id(piece, i - 1, j, k)};
          const bool prism = component_check_penta_(corner) != 0;
          ++(prism ? prisms : hexahedra);
          if (!p.generating()) continue;
          if (prism)
            p.prism(s.part, corner);
          else
            p.hexahedron(s.part, corner);
        }
  p.nodes += n;
  if (!p.generating()) p.node_counter += n;
  p.node_offset += n;
  p.hexahedron_total += hexahedra;
  p.prism_total += prisms;
}

}  // namespace components
