// Pipe rows of the 3-D SPH model build: a disk of one layer (rings or a
// square lattice in the plane z = 0 through the first end), or layers along
// the axis of concentric rings turned by a random amount per layer or of a
// square lattice across the axis; pipe emitters fill from their side.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "expressions.h"
#include "messages.h"
#include "sph/build/sph_fill.h"
#include "sph/services/sph_services.h"

namespace sph {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

int64_t truncated(double q) {
  return q > 0.0 && q < 9.0e18 ? static_cast<int64_t>(q) : 0;
}

std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// One point of the cross-section: a ring point turned with its layer
// (radius, circumference and angle j dtheta), or fixed offsets (u, v).
struct Section {
  double r = 0.0, c = 0.0, angle = 0.0;
  double u = 0.0, v = 0.0;
};

// Inside the pipe between the radii interpolated along the axis (local frame).
bool inside_pipe(const SphPipe& p, const double* x) {
  const double d[3] = {x[0] - p.p1[0], x[1] - p.p1[1], x[2] - p.p1[2]};
  const double l = p.length;
  const double t = (d[0] * p.axis[0] + d[1] * p.axis[1] + d[2] * p.axis[2]) / l;
  if (t < -1e-5 * l || t >= l + 1e-5 * l) return false;
  const double s = t / l;
  const double rho = std::sqrt(std::max(0.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - t * t));
  const double outer = (1.0 - s) * p.radii[0] + s * p.radii[2];
  const double inner = (1.0 - s) * p.radii[1] + s * p.radii[3];
  return rho <= outer * (1.0 + 1e-5) && rho >= inner - 1e-5 * outer;
}

// Tests one layer of local points in parallel and numbers the kept ones.
void create_layer(const SphPipe& pipe, const SphCreationRules& rules, const SphRowValues& row,
                  std::vector<double>& points, std::vector<uint8_t>& keep,
                  std::span<const float> h, std::span<const float> mass, int32_t pass,
                  SphParticleArrays* arrays, int64_t& count) {
  const int64_t n = static_cast<int64_t>(keep.size());
#pragma omp parallel for schedule(static) if (n > 4096)
  for (int64_t q = 0; q < n; ++q) {
    double* x = points.data() + 3 * q;
    const double local[3] = {x[0], x[1], x[2]};
    const double clip = static_cast<double>(h[static_cast<size_t>(q)] * 0.1f);
    keep[static_cast<size_t>(q)] =
        inside_pipe(pipe, local) && sph_keep_candidate_(rules, local, clip, x) ? 1 : 0;
  }
  sph_write_particles_(points, keep, 0.0f, row, pass, arrays, count, h, mass);
}

template <class T>
void sized(std::vector<T>& v, size_t n) {
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
    sph_stop_allocation_failed_();
  }
}

}  // namespace

SphPipe sph_pipe_(std::span<const double> shape, double dx, double dy, int32_t formulation) {
  SphPipe p;
  p.p1 = {shape[0], shape[1], shape[2]};
  p.axis = {shape[3] - shape[0], shape[4] - shape[1], shape[5] - shape[2]};
  p.radii = {shape[6], shape[7], shape[8] != 0.0 ? shape[8] : shape[6],
             shape[9] != 0.0 ? shape[9] : shape[7]};
  p.length = std::sqrt(p.axis[0] * p.axis[0] + p.axis[1] * p.axis[1] + p.axis[2] * p.axis[2]);
  if (p.length > 0.0) {
    const auto& a = p.axis;
    for (size_t c = 0; c < 3; ++c) p.e[c] = a[c] / p.length;
    std::array<double, 3> t{};
    if (a[0] == 0.0 || a[1] == 0.0 || a[2] == 0.0) {
      t[a[0] == 0.0 ? 0 : a[1] == 0.0 ? 1 : 2] = 1.0;
      p.b1 = cross(t, p.e);
      p.b2 = t;
    } else {
      const std::array<double, 3> w{a[1] + a[2], -a[0] - a[2], a[1] - a[0]};
      const double lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
      p.b1 = {w[0] / lw, w[1] / lw, w[2] / lw};
      p.b2 = cross(p.e, p.b1);
    }
  }
  p.r_max = *std::max_element(p.radii.begin(), p.radii.end());
  p.r_min = *std::min_element(p.radii.begin(), p.radii.end());
  p.n_r = truncated(2.0 * p.r_max / dy);
  p.n_l = p.length > 0.0 ? truncated(p.length / dx) : 0;
  p.dy = dy;
  p.factor = p.n_r == 1 ? 2.0 : formulation == 1000 || formulation == 1006 ? 1.6 : 1.3;
  p.dimension = p.n_l == 1 ? 2 : 3;
  return p;
}

SphPipeFill sph_fill_pipe_(const SphPipe& pipe, const SphCreationRules& rules,
                           const SphRowValues& row, bool& ring_mode, int32_t pass,
                           SphParticleArrays* arrays, int64_t& count, float& hmax) {
  SphPipeFill result;
  const bool disk = pipe.n_l == 1;
  const int64_t n_le = disk ? 1 : pipe.n_l - pipe.n_l % 2;
  if (n_le < 1) return result;
  const int32_t side = row.emitter && !disk ? row.emitter_code : 0;
  if (row.emitter && !disk && (side < 1 || side > 6))
    sph_stop_line_("iemitter side is undefined", kMsgInvalidValue);
  // The emitter sides across the axis fill a square lattice from its corner:
  // the square mode holds for this row's whole cross-section and later rows.
  if (side > 1) ring_mode = false;
  const int64_t n_sq = pipe.n_r - pipe.n_r % 2;
  const double d = n_sq > 0 ? 2.0 * pipe.r_max / static_cast<double>(n_sq) : 0.0;
  const double dl = disk ? 0.0 : pipe.length / static_cast<double>(n_le);
  const double width = pipe.r_max - pipe.r_min;
  // Without a cell across the pipe (square mode below two spacings, rings
  // of no width) there is no lattice and no smoothing length.
  if ((!ring_mode && n_sq < 2) || (ring_mode && !(width > 0.0))) {
    result.invalid = true;
    return result;
  }
  // The cross-section in the order of its points, with each point's
  // smoothing length and mass (the same for every layer).
  std::vector<Section> section;
  std::vector<float> h, mass;
  const double rho0 = static_cast<double>(row.rho0);
  auto add = [&](const Section& s, double spacing, double measure) {
    section.push_back(s);
    h.push_back(static_cast<float>(pipe.factor * spacing));
    mass.push_back(static_cast<float>(rho0 * measure));
  };
  int64_t n_c = 0;
  double s1 = 0.0;
  if (ring_mode) {
    n_c = std::max<int64_t>(1, truncated(width / pipe.dy));
    s1 = width / static_cast<double>(n_c);
    for (int64_t i = 1; i <= n_c; ++i) {
      const double r =
          pipe.r_min + static_cast<double>(static_cast<float>(i) - 0.5f) * s1;
      const double c = kTwoPi * r;
      const int64_t m = std::max<int64_t>(1, truncated(c / s1));
      const double arc = c / static_cast<double>(m);
      const float dtheta = static_cast<float>(kTwoPi / static_cast<double>(m));
      const double half = std::sin(static_cast<double>(dtheta) / 2.0);
      const double area = 2.0 * (r + s1 / 2.0) * half +
                          (r - s1 / 2.0 > 0.0 ? 2.0 * (r - s1 / 2.0) * half : 0.0);
      for (int64_t j = 0; j < m; ++j) {
        Section s;
        s.r = r, s.c = c;
        s.angle = static_cast<double>(static_cast<float>(j) * dtheta);
        if (disk)
          add(s, std::max(arc, s1), s1 / 2.0 * area);
        else
          add(s, std::max({arc, dl, s1}), area * s1 * dl / 2.0);
      }
    }
  } else if (disk) {
    for (int64_t i = 1; i <= n_sq; ++i)
      for (int64_t j = 1; j <= pipe.n_r; ++j) {
        Section s;
        s.u = (static_cast<double>(i) - 0.5) * d - pipe.r_max;
        s.v = (static_cast<double>(j) - 0.5) * d - pipe.r_max;
        add(s, d, d * d);
      }
  } else {
    n_c = n_sq;
    s1 = d;
    for (int64_t i = 0; i < n_c; ++i)
      for (int64_t j = 0; j < n_sq; ++j) {
        Section s;
        const double fi = static_cast<double>(i), fj = static_cast<double>(j);
        const double last = static_cast<double>(n_sq - 1);
        if (side <= 1) {
          s.u = (fi + 0.5) * s1 - pipe.r_max, s.v = (fj + 0.5) * d - pipe.r_max;
        } else if (side == 2) {
          s.u = (static_cast<double>(n_c - 1) - fi) * s1 - pipe.r_max, s.v = fj * d - pipe.r_max;
        } else if (side == 3) {
          s.u = fi * s1 - pipe.r_max, s.v = (last - fj) * d - pipe.r_max;
        } else {
          s.u = fi * s1 - pipe.r_max, s.v = fj * d - pipe.r_max;
        }
        add(s, std::max({d, dl, s1}), d * s1 * dl);
      }
  }
  for (float v : h) {
    hmax = std::max(hmax, v);
    result.h = result.h == 0.0f ? v : std::min(result.h, v);
  }
  // One random turn per layer, all drawn before the first layer.
  std::vector<double> theta0;
  sized(theta0, static_cast<size_t>(n_le));
  if (ring_mode && !disk)
    for (double& t : theta0) t = uniform_random_double_();
  const int64_t points_per_layer = static_cast<int64_t>(section.size());
  std::vector<double> points;
  std::vector<uint8_t> keep;
  sph_layer_buffers_(points_per_layer, points, keep);
  const auto& p1 = pipe.p1;
  for (int64_t k = 1; k <= n_le; ++k) {
    sph_check_particle_limit_(count);
    const double sigma =
        disk ? 0.0
             : (side == 1 ? static_cast<double>(n_le - k) + 0.5 : static_cast<double>(k) - 0.5) *
                   dl;
    const double turn = theta0[static_cast<size_t>(k - 1)];
#pragma omp parallel for schedule(static) if (points_per_layer > 4096)
    for (int64_t q = 0; q < points_per_layer; ++q) {
      const Section& s = section[static_cast<size_t>(q)];
      double u = s.u, v = s.v;
      if (ring_mode) {
        const double phi = disk ? s.angle : s.c * turn / s.r + s.angle;
        u = s.r * std::cos(phi), v = s.r * std::sin(phi);
      }
      double* x = points.data() + 3 * q;
      if (disk) {
        x[0] = p1[0] + u, x[1] = p1[1] + v, x[2] = p1[2];
      } else {
        for (size_t c = 0; c < 3; ++c)
          x[c] = p1[c] + sigma * pipe.e[c] + u * pipe.b1[c] + v * pipe.b2[c];
      }
    }
    create_layer(pipe, rules, row, points, keep, h, mass, pass, arrays, count);
  }
  return result;
}

}  // namespace sph
