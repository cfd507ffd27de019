// The sector of "COMPONENT_SPHERE": a half disc (solid) or half ring
// (hollow) meshed with a few blocks in the x-y plane of the unit space and
// swept about the y axis through the opening angle. Elements on the axis
// collapse into wedges and are written as prisms.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "components.h"

namespace components {
namespace {

// Lays out a cross-section as a few flat rectangles, repeats it for each layer, bends the
// rectangles' edges onto circles and only then wraps the stack around the y axis. The blocks share
// one running point number, which merging turns negative on duplicates, so shaping, wrapping, self
// merging and pair merging have to run in that order. The corner check comes into play later, on
// the element corner IDs that component_sphere_ derives from these numbers.
struct Strip {
  double x0, xs;
  int32_t ni;
  double y0, ys;
  int32_t nj;
};

// Corner positions of the six faces of a hexahedron; 1-2, 3-4, 5-6 opposite.
constexpr int kHexFace[6][4] = {{1, 5, 8, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                                {4, 8, 7, 3}, {1, 4, 3, 2}, {5, 6, 7, 8}};

}  // namespace

int32_t component_check_penta_(std::array<int64_t, 8>& n) {
  bool repeated = false;
  for (int a = 0; a < 8 && !repeated; ++a)
    for (int b = a + 1; b < 8; ++b)
      if (n[static_cast<size_t>(a)] == n[static_cast<size_t>(b)]) {
        repeated = true;
        break;
      }
  if (!repeated) return 0;
  // Looks for a face whose four corners have shrunk to an edge, pairing them either way round.
  // With IDs {1,2,3,4,1,6,7,4}, face 1 reads 1,1,4,4, so its opposite face leads and the result is
  // {2,6,7,3,1,1,4,4}.
  for (int f = 0; f < 6; ++f) {
    const int o = f % 2 == 0 ? f + 1 : f - 1;
    auto at = [&](int face, int k) { return n[static_cast<size_t>(kHexFace[face][k] - 1)]; };
    const int64_t a = at(f, 0), b = at(f, 1), c = at(f, 2), d = at(f, 3);
    const int64_t e = at(o, 0), ff = at(o, 1), g = at(o, 2), h = at(o, 3);
    if (a == b && c == d) {
      n = {e, h, g, ff, a, a, c, c};
      return 1;
    }
    if (a == d && b == c) {
      n = {h, g, ff, e, b, b, a, a};
      return 1;
    }
  }
  // Repeated IDs without a collapsed face still count as a prism, with the corner order left as it
  // came.
  return 1;
}

SectorBlocks sphere_sector_blocks(int64_t n, int32_t layers, double angle, double inner) {
  // Half of n, truncated, but at least 1: n = 5 gives 2. read_sphere bounds the element count with
  // the same formula (10 m² per layer solid, 4 m hollow), so change both together.
  const int32_t m = static_cast<int32_t>(std::max<int64_t>(1, static_cast<int64_t>(0.5 * static_cast<double>(n) + 0.1)));
  const bool solid = inner == 0.0;
  std::vector<Strip> strips;
  // The strips only 1e-6 thick get their real depth from the projections below; their near edges
  // already lie on the neighbouring block.
  if (solid)
    strips = {{0, 0.1, m, -0.1, 0.2, 2 * m},
              {0, 0.1, m, -0.100001, 1e-6, 2 * m},
              {0, 0.1, m, 0.1, 1e-6, 2 * m},
              {0.1, 1e-6, 2 * m, -0.1, 0.2, 2 * m}};
  else
    strips = {{0, 0.1, m, -0.100001, 1e-6, 1}, {0.1, 1e-6, 1, -0.1, 0.2, 2 * m}, {0, 0.1, m, 0.1, 1e-6, 1}};
  SectorBlocks out;
  int64_t local = 0;
  for (const Strip& s : strips) {
    Block b(s.ni, s.nj, layers);
    for (int32_t k = 0; k <= layers; ++k)
      for (int32_t j = 0; j <= s.nj; ++j)
        for (int32_t i = 0; i <= s.ni; ++i) {
          const size_t at = b.at(i, j, k);
          b.x[3 * at] = s.x0 + i * s.xs / s.ni;
          b.x[3 * at + 1] = s.y0 + j * s.ys / s.nj;
          b.x[3 * at + 2] = static_cast<double>(k) / layers;
          // Numbers start at 1 and run on across blocks, because the sign marks duplicates and
          // component_sphere_ uses them as indices.
          b.number[at] = ++local;
        }
    out.blocks.push_back(std::move(b));
    out.ranges.push_back({s.ni, s.nj, layers});
  }
  std::vector<double> scratch;
  // Passed to every projection so that blocks with different extents relax equally often and their
  // shared edges still coincide.
  const int32_t size = std::max(2 * m, layers);
  const double q[3] = {0, 0, 0};
  auto project = [&](int block, int face, double cx, double cy, double radius) {
    Surface s;
    s.type = kSurfaceCylinder;
    s.p = {cx, cy, 0.0, cx, cy, 1.0, radius};
    component_project_(out.blocks[static_cast<size_t>(block)], scratch, out.ranges[static_cast<size_t>(block)],
                       face, 1, q, s, size);
  };
  if (solid) {
    constexpr int core = 0, lower = 1, upper = 2, side = 3;
    project(lower, 3, 0, 0, 1);
    project(upper, 4, 0, 0, 1);
    project(side, 2, 0, 0, 1);
    // Each inner boundary is projected once from either side onto the same circle, so the points
    // meet. The circle about (-0.6, 0) crosses y = 0 at x = 0.4, which bulges the core outward.
    project(core, 2, -0.6, 0, 1);
    project(side, 1, -0.6, 0, 1);
    project(core, 3, 0, 0.6, 1);
    project(lower, 4, 0, 0.6, 1);
    project(core, 4, 0, -0.6, 1);
    project(upper, 3, 0, -0.6, 1);
  } else {
    constexpr int lower = 0, side = 1, upper = 2;
    project(lower, 4, 0, 0, inner);
    project(lower, 3, 0, 0, 1);
    project(side, 1, 0, 0, inner);
    project(side, 2, 0, 0, 1);
    project(upper, 3, 0, 0, inner);
    project(upper, 4, 0, 0, 1);
  }
  Surface wrap;
  wrap.type = kSurfaceWrap;
  wrap.p = {angle, 0, 0, 0, 0, 0, 0};
  // Face 0 selects the whole block. Wrapping comes last because the cylinders above run along z
  // and need the layers still flat.
  for (size_t b = 0; b < out.blocks.size(); ++b)
    component_project_(out.blocks[b], scratch, out.ranges[b], 0, 1, q, wrap, size);

  // Blocks on the axis join their coincident axis points; a full revolution
  // also closes its seam (the first layer keeps its numbers) in every block.
  const bool closed = std::abs(angle - 2.0 * 3.141592653589793) < 1e-12;
  std::vector<int> self = solid ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 2};
  if (closed) self = solid ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1, 2};
  for (int b : self)
    component_merge_(out.blocks[static_cast<size_t>(b)], out.blocks[static_cast<size_t>(b)],
                     out.ranges[static_cast<size_t>(b)], out.ranges[static_cast<size_t>(b)], -1e-4f);
  // Once a block has served as the first of a pair, it is never marked again. A duplicate
  // therefore points straight at a kept point, which matters because component_sphere_ follows the
  // reference only one step.
  const std::vector<std::array<int, 2>> pairs =
      solid ? std::vector<std::array<int, 2>>{{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}}
            : std::vector<std::array<int, 2>>{{0, 1}, {2, 1}};
  for (const auto& [a, b] : pairs)
    component_merge_(out.blocks[static_cast<size_t>(a)], out.blocks[static_cast<size_t>(b)],
                     out.ranges[static_cast<size_t>(a)], out.ranges[static_cast<size_t>(b)], 1e-4f);
  return out;
}

}  // namespace components
