// Set-up of the "OUTPUT_SENSOR" commands: kind counts, the sensor files with
// their title tables, the host element of every finite-element sensor, the
// rebar node of every rebar sensor, the records of the other kinds and the
// echo in the info file.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ascii_headers.h"
#include "coordinate_systems.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "include_transform.h"
#include "keyword_directory.h"
#include "keyword_ids.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/tables/tables_internal.h"
#include "model_tables.h"
#include "numerics.h"
#include "output/sensors/sensor_records.h"
#include "output/sensors/sensor_setup.h"
#include "shape_functions.h"
#include "surface_distance.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace sensors {
namespace {

// Turns each sensor command into a numbered record that holds its global position, kind and, where
// the kind needs one, its host in the mesh. The kinds are counted first because the counts decide
// which files are opened, and the files must be open before the loop over commands adds their
// title rows. For each command the point goes through the include transform and then the local
// system, is stored, and is handed to the locating function of its kind, which reads it back from
// the record. The echo comes last, since it prints what was located.
constexpr int32_t kw = kKeywordOutputSensor;
constexpr double kFar = 1e20;

// Part-field selectors of the kinds without a host element.
constexpr int32_t kFieldCfdLagrangian = -6;
constexpr int32_t kFieldParticle = -7;
constexpr int32_t kFieldRebar = -8;
constexpr int32_t kFieldSph = -9;
constexpr int32_t kFieldCfd = -10;

constexpr std::string_view kRuler =
    "#--------------------------------------------------------------|--------|";
constexpr std::string_view kTitleLine =
    "#                            title                             |   id   |";

// The command as read, with user IDs and untransformed values. The transformed point and radius go
// to the sensor record instead.
struct Command {
  int32_t id = 0, part_field = 0, csys = 0, displacement_flag = 0, lagrangian = 0, sph = 0,
          transform = 0;
  std::array<double, 3> point{};
  double radius = 0.0;
};

// Integer and real words are numbered separately, each from 1; the radius follows the three
// coordinates as real word 4.
Command read_command(int32_t k) {
  Command c;
  c.id = tables::int_word(kw, k, 1);
  c.part_field = tables::int_word(kw, k, 2);
  c.csys = tables::int_word(kw, k, 3);
  c.displacement_flag = tables::int_word(kw, k, 4);
  c.lagrangian = tables::int_word(kw, k, 5);
  c.sph = tables::int_word(kw, k, 6);
  c.transform = tables::int_word(kw, k, 7);
  for (int i = 0; i < 3; ++i) c.point[i] = tables::real_word(kw, k, i + 1);
  c.radius = tables::real_word(kw, k, 4);
  return c;
}

std::string_view command_title(int32_t k) {
  const int64_t width = kTitleWidth + keyword_record_length(kPoolC, kw);
  return tables::title_text(kw, k, width).substr(0, kTitleWidth);
}

// A local system's frame at the current time: origin and axes as the
// columns of m.
struct Frame {
  std::array<double, 3> origin{};
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Takes the internal index of the system, not the user ID. Each axis fills three consecutive
// entries of m, so a local point p maps to origin + p[0] e1 + p[1] e2 + p[2] e3.
Frame frame_of(int32_t index) {
  Frame f;
  int32_t type = 0;
  std::array<double, 3> e1{}, e2{}, e3{}, velocity{};
  get_csys_data_(index, 0, kw, type, f.origin, e1, e2, e3, velocity);
  for (int i = 0; i < 3; ++i) f.m[i] = e1[i], f.m[3 + i] = e2[i], f.m[6 + i] = e3[i];
  return f;
}

}  // namespace

// Finite-element sensors are what remains after the other kinds: fields 0, 3, -8 and -6 give one
// rebar, one CFD and two finite-element sensors. Both CFD fields share one count because they
// share one file.
SensorKindCounts count_sensor_kinds(std::span<const int32_t> part_fields) {
  SensorKindCounts n;
  for (int32_t field : part_fields) {
    if (field == kFieldParticle) ++n.particle;
    if (field == kFieldRebar) ++n.rebar;
    if (field == kFieldSph) ++n.sph;
    if (field == kFieldCfd || field == kFieldCfdLagrangian) ++n.cfd;
  }
  n.fe = static_cast<int32_t>(part_fields.size()) - n.particle - n.rebar - n.sph - n.cfd;
  return n;
}

// Field 0 (any part) and a positive part ID both mean a finite-element sensor. A negative value
// without a kind gives 0, which callers must treat as no kind.
int32_t sensor_kind_of_field(int32_t field) {
  if (field >= 0) return kKindFiniteElement;
  switch (field) {
    case kFieldParticle:
      return kKindParticle;
    case kFieldRebar:
      return kKindRebar;
    case kFieldSph:
      return kKindSph;
    case kFieldCfd:
      return kKindCfd;
    case kFieldCfdLagrangian:
      return kKindCfdLagrangian;
    default:
      return 0;
  }
}

// Opening the files and writing the title rows both go through this mapping, so they agree on the
// stream. Particle sensors have two possible streams, chosen by whether the model has a particle
// domain; 0 means no stream.
int32_t sensor_stream_of_kind(int32_t kind) {
  switch (kind) {
    case kKindFiniteElement:
      return 109;
    case kKindParticle:
      return keyword_command_count(kKeywordParticleDomain) > 0 ? 132 : 121;
    case kKindRebar:
      return 123;
    case kKindSph:
      return 136;
    case kKindAirBlast:
      return 155;
    case kKindCfd:
    case kKindCfdLagrangian:
      return 158;
    default:
      return 0;
  }
}

namespace {

// Must stay in step with the streams above: a stream not listed here falls through to the CFD file
// name, which is how 158 gets its name.
int file_slot_of_stream(int32_t stream) {
  switch (stream) {
    case 109:
      return kSlotSensor;
    case 121:
      return kSlotPblastSensor;
    case 123:
      return kSlotSensorRebar;
    case 132:
      return kSlotParticleSensor;
    case 136:
      return kSlotSphSensor;
    case 155:
      return kSlotSensorAirBlast;
    default:
      return kSlotCfdSensor;
  }
}

// Opens the file of a kind with sensors and writes the unit-system records
// and the head of its title table.
void open_sensor_file(int32_t kind) {
  const int32_t stream = sensor_stream_of_kind(kind);
  const std::string name = file_name_slot(file_slot_of_stream(stream));
  // A result file that cannot be opened ends the run, after its name has been shown on the screen.
  if (!unit_open(stream, name, UnitMode::kWrite)) {
    list_write(kUnitScreen, "ASCII result file:", name);
    error0_(0, 0, 0, 0, kMsgFreeCannotOpenResultFile, 1);
    stop_code_(1);
  }
  write_unit_system_out_(stream);
  unit_write_line(stream, kRuler);
  unit_write_line(stream, kTitleLine);
  unit_write_line(stream, kRuler);
}

// Reads the kind counts from the globals, so they must be set before this call. A kind without
// sensors gets no file. The Lagrangian CFD kind has no entry because its sensors are counted under
// CFD and use the same stream.
void open_sensor_files() {
  if (ig(kLogFilesFlag) == 0) return;
  const std::pair<int, int32_t> order[] = {
      {kFeSensorCount, kKindFiniteElement},  {kParticleSensorCount, kKindParticle},
      {kRebarSensorCount, kKindRebar},       {kSphSensorCount, kKindSph},
      {kAirBlastSensorCount, kKindAirBlast}, {kCfdSensorCount, kKindCfd}};
  for (const auto& [word, kind] : order)
    if (ig(word) > 0) open_sensor_file(kind);
}

// Two commands with one ID: the first is reported, the second stops.
void check_duplicate_ids(int32_t commands) {
  std::unordered_map<int32_t, int32_t> first;
  for (int32_t k = 1; k <= commands; ++k) {
    const Command c = read_command(k);
    // The map keeps the first command of each ID, so a third command with the same ID would again
    // be paired with the first.
    const auto [it, fresh] = first.emplace(c.id, k);
    if (fresh) continue;
    const int32_t i = it->second;
    error1_(kw, i, 1, 1, kMsgMultiplyDefinedSensorId, 0, c.id, read_command(i).transform, 5);
    error1_(kw, k, 1, 1, kMsgMultiplyDefinedSensorId, 1, c.id, c.transform, 5);
  }
}

// Parametric excess of xi in the class: 0 or below inside.
double parametric_excess(int32_t cls, const double* xi) {
  // Classes 1, 3 and 5 have four coordinates that run from 0 to 1; 2, 4 and 6 have three from -1
  // to 1; 7 to 9 mix three of the first sort with one of the second. The largest overshoot counts:
  // (0.2, -1.05, 0.4) in class 2 gives 0.05, and the centre (0, 0, 0) gives -1.
  switch (cls) {
    case 1:
    case 3:
    case 5: {
      double u = -kFar;
      for (int i = 0; i < 4; ++i) u = std::max({u, xi[i] - 1.0, -xi[i]});
      return u;
    }
    case 2:
    case 4:
    case 6:
      return std::max({std::abs(xi[0]), std::abs(xi[1]), std::abs(xi[2])}) - 1.0;
    case 7:
    case 8:
    case 9:
      return std::max(
          {xi[0] - 1.0, xi[1] - 1.0, xi[2] - 1.0, std::abs(xi[3]) - 1.0, -xi[0], -xi[1], -xi[2]});
    default:
      return kFar;
  }
}

// Starts with both measures very large so that the first usable face replaces it. Element 0 means
// that nothing was found.
struct Candidate {
  double distance = kFar, excess = kFar;
  int32_t element = 0, cls = 0, face = 0;
};

bool corners_marked(int32_t f, std::span<const int32_t> mask) {
  // Each face takes six words: the corner nodes first, and the type in word 5. An odd type has
  // three corners, an even one four.
  const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
  const int corners = type % 2 == 1 ? 3 : 4;
  for (int j = 1; j <= corners; ++j) {
    const int32_t n = db_at(slot::ip_face_1, 6LL * (f - 1) + j);
    if (n < 1 || static_cast<size_t>(n) > mask.size() || mask[n - 1] == 0) return false;
  }
  return true;
}

// The host element of a finite-element sensor at point x: the best candidate
// over the exterior faces when it is within 1.1 times the distance of the
// best over all faces, else that one.
Candidate find_host(const double* x, int32_t part, std::span<const int32_t> mask) {
  Candidate a, b;
  const int32_t faces = ig(kFaceCount);
  for (int32_t f = 1; f <= faces; ++f) {
    if (!corners_marked(f, mask)) continue;
    double d = 0.0, no_direction[3] = {};
    int32_t found = 0;
    distance_to_surface_(x, &f, 1, d, 1, 0, 0, no_direction, found);
    // A face with no area gives no distance.
    if (d >= 1e20 || d > 1.1 * b.distance) continue;
    // The entry of face f points to its first element in the list of (element, class) pairs, and
    // the entry of f + 1 ends the range. The difference is the number of elements on the face, so
    // the array needs one entry beyond the last face.
    const int32_t pos = db_at(slot::ip_face_2, f);
    int32_t e = db_at(slot::ip_face_3, 2LL * pos - 1), c = db_at(slot::ip_face_3, 2LL * pos);
    const bool exterior = db_at(slot::ip_face_ext, f) == 1;
    if (part != 0 && element_pid_(e, c) != part) {
      // The first element lies in another part. An exterior face, or one with a single element,
      // has nothing else to offer; otherwise the second element is taken.
      if (exterior || db_at(slot::ip_face_2, f + 1) - pos < 2) continue;
      e = db_at(slot::ip_face_3, 2LL * pos + 1), c = db_at(slot::ip_face_3, 2LL * pos + 2);
    }
    double xi[4] = {};
    parloc_(e, c, x, xi, 1e-7);
    double u = parametric_excess(c, xi);
    // A face between two elements of the searched parts: the point may lie
    // in the second one, which then hosts it.
    if (u > 0.0 && db_at(slot::ip_face_2, f + 1) - pos >= 2) {
      const int32_t e2 = db_at(slot::ip_face_3, 2LL * pos + 1);
      const int32_t c2 = db_at(slot::ip_face_3, 2LL * pos + 2);
      // The part filter above may already have moved on to the second element; then there is no
      // other to try.
      if (e2 != e || c2 != c) {
        if (part == 0 || element_pid_(e2, c2) == part) {
          parloc_(e2, c2, x, xi, 1e-7);
          const double u2 = parametric_excess(c2, xi);
          // The second element wins only if the point lies less far outside it, or inside it.
          if (u2 < u) e = e2, c = c2, u = u2;
        }
      }
    }
    const Candidate here{d, u, e, c, f};
    if (exterior && (d < a.distance || u < a.excess)) a = here;
    // Either a clear gain in distance or a smaller excess replaces the best. With a best distance
    // of 1.0, a face at 0.85 wins at once, while one at 0.95 wins only if the point fits its
    // element better. This matters where several faces are almost equally near, as around a shared
    // edge.
    if (d < 0.9 * b.distance || u < b.excess) b = here;
  }
  // If no exterior face qualified, the overall best is returned; its element is still 0 when no
  // face qualified at all.
  return a.element != 0 && a.distance <= 1.1 * b.distance ? a : b;
}

double squared_distance(const double* x, const double* y) {
  return (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
         (x[2] - y[2]) * (x[2] - y[2]);
}

// What the echo prints about a finite-element sensor: IDs in user numbering, and the located point
// in global axes. For the other kinds it keeps its defaults and is not read.
struct Located {
  int32_t part_id = 0, element_id = 0, point = 0;
  double distance_to_point = 0.0;
  std::array<double, 3> x{};
};

// Steps 1-8 of the location of a finite-element sensor in record s.
Located locate_fe(int32_t s, const Command& c, int32_t part, std::span<const int32_t> mask,
                  const Frame* frame) {
  // The point is read from the record, where the set-up has already stored it in global axes.
  double x[3] = {real_word(s, 1), real_word(s, 2), real_word(s, 3)};
  const Candidate host = find_host(x, part, mask);
  if (host.element == 0) error0_(kw, s, 1, 1, kMsgNoElementNearSensor, 1);
  const int32_t e = host.element, cls = host.cls;
  std::array<int32_t, 64> nodes{};
  const int32_t count = element_nodes_(e, cls, nodes);
  int32_t node = 0;
  double best = kFar;
  // The node list may end early with a zero, which must not be used as an index into the
  // coordinates.
  for (int32_t j = 0; j < count && nodes[j] != 0; ++j) {
    const double d = squared_distance(x, &db_at(slot::ip_node_coord, 3LL * nodes[j] - 2));
    if (d < best) best = d, node = nodes[j];
  }
  int32_t point = 0;
  best = kFar;
  for (int32_t p = 1; p <= kClassPoints[cls]; ++p) {
    std::array<double, 3> y{};
    ip_coord_(e, cls, p, y);
    const double d = squared_distance(x, y.data());
    if (d < best) best = d, point = p;
  }
  Located out;
  out.point = point;
  // The search compares squared distances, which gives the same order; the root is taken once, for
  // the echo.
  out.distance_to_point = std::sqrt(best);
  out.part_id = part_i2u_(element_pid_(e, cls));
  out.element_id = element_i2u_(e, cls);
  int_word(s, kId) = c.id;
  int_word(s, kNode) = node;
  int_word(s, kElement) = e;
  int_word(s, kClass) = cls;
  int_word(s, kPoint) = point;
  // The record stores the internal index of the coordinate system, with 0 for the global one,
  // while the echo prints the user ID.
  int_word(s, kCsys) = c.csys != 0 ? csys_u2i_(c.csys, 0) : 0;
  int_word(s, kDisplacementFlag) = c.displacement_flag;
  int_word(s, kKind) = kKindFiniteElement;
  std::array<double, 4> xi{};
  // The host search keeps only the excess, not the coordinates, so they are computed again here,
  // with a smaller last argument than in the search.
  parloc_(e, cls, x, xi.data(), 1e-8);
  int32_t face = 0;
  if (cls == 2 || cls == 4 || cls == 6) {
    for (int i = 0; i < 3; ++i) {
      // Pulls a point within 0.001 of a face, or beyond it, exactly onto the face: 0.9995 and 1.2
      // both become 1.0. The exact comparison in the next loop depends on this.
      if (xi[i] > 0.999) xi[i] = 1.0;
      if (xi[i] < -0.999) xi[i] = -1.0;
    }
    for (int i = 0; i < 3; ++i)
      for (int side = 0; side < 2; ++side) {
        if (xi[i] != (side == 0 ? -1.0 : 1.0)) continue;
        // Local faces are numbered 1 to 6 by direction and side: xi[0] = -1 is face 1, xi[0] = 1
        // is face 2, and xi[2] = 1 is face 6. Only an exterior face is kept; on an edge between
        // two of them the later one stays. Other classes and interior points leave 0.
        const int32_t f = element_face_(2 * i + side + 1, e, cls);
        if (f > 0 && db_at(slot::ip_face_ext, f) == 1) face = f;
      }
  }
  int_word(s, kFace) = face;
  for (int i = 0; i < 4; ++i) real_word(s, kXi + i) = xi[i];
  std::array<double, 3> located{};
  // The position is rebuilt from the stored coordinates, so after snapping it can differ slightly
  // from the requested point. Record and echo both use this rebuilt position.
  xi_coord_(e, cls, xi, located);
  out.x = located;
  double initial[3] = {located[0], located[1], located[2]};
  if (frame != nullptr) {
    const double zero[3] = {0.0, 0.0, 0.0};
    // With a local system the initial position is stored in its axes. Displacement flag 0 measures
    // it from the frame's origin; any other value passes a zero origin, so only the directions of
    // the frame count.
    transform_coordinate_(located.data(), initial,
                          c.displacement_flag == 0 ? frame->origin.data() : zero, frame->m.data(),
                          1);
  }
  for (int i = 0; i < 3; ++i) real_word(s, kInitialPosition + i) = initial[i];
  return out;
}

// The rebar node nearest to the point, through its truss.
void locate_rebar(int32_t s, const Command& c) {
  const double* p = &real_word(s, 1);
  const int32_t trusses = ig(kRebarTrussCount);
  double best = kFar;
  int32_t truss = 0, rebar_node = 0, node = 0;
  for (int32_t j = 1; j <= trusses; ++j) {
    // A truss record names two rebar nodes, and word 2 of each rebar node's record names a mesh
    // node, whose coordinates are used here.
    const int32_t ra = db_at(slot::ip_rebar_itruss, 100LL * (j - 1) + 1);
    const int32_t rb = db_at(slot::ip_rebar_itruss, 100LL * (j - 1) + 2);
    const int32_t na = db_at(slot::ip_rebar_inode, 100LL * (ra - 1) + 2);
    const int32_t nb = db_at(slot::ip_rebar_inode, 100LL * (rb - 1) + 2);
    const double* xa = &db_at(slot::ip_node_coord, 3LL * na - 2);
    const double* xb = &db_at(slot::ip_node_coord, 3LL * nb - 2);
    const double l = std::sqrt(squared_distance(xa, xb));
    double t = 0.0;
    // The projection is turned into a fraction of the length and held to the segment. For a truss
    // from (0,0,0) to (4,0,0) and a point at (3,1,0), t is 0.75 and the distance 1, so the second
    // end is chosen. A truss of zero length keeps t = 0 and is treated as its first end.
    if (l > 0.0) {
      for (int i = 0; i < 3; ++i) t += (xb[i] - xa[i]) / l * (p[i] - xa[i]);
      t = std::clamp(t / l, 0.0, 1.0);
    }
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = (1.0 - t) * xa[i] + t * xb[i];
    const double d = std::sqrt(squared_distance(p, q));
    // The strict comparison keeps the first of several equally near trusses.
    if (d < best) {
      best = d, truss = j;
      rebar_node = t <= 0.5 ? ra : rb;
      node = t <= 0.5 ? na : nb;
    }
  }
  if (truss == 0) error0_(kw, s, 1, 1, kMsgNoRebarNearSensor, 1);
  int_word(s, kId) = c.id;
  int_word(s, kNode) = node;
  // For a rebar sensor the element word holds the rebar node and the class word the truss, so code
  // that reads these words must check the kind first.
  int_word(s, kElement) = rebar_node;
  int_word(s, kClass) = truss;
  int_word(s, kKind) = kKindRebar;
}

void locate_other(int32_t s, const Command& c, int32_t kind) {
  int_word(s, kId) = c.id;
  int_word(s, kKind) = kind;
  int_word(s, kLagrangian) = c.lagrangian;
  if (kind == kKindSph) {
    // An SPH sensor with radius 0 is made Lagrangian whatever the command's flag says; with any
    // other radius the flag stands.
    int_word(s, kLagrangian) = c.radius == 0.0 ? 1 : c.lagrangian;
    int_word(s, kSphParameter) = c.sph;
    for (int i = 0; i < 3; ++i) real_word(s, kInitialPosition + i) = real_word(s, 1 + i);
  }
}

void echo_point(const double* x) {
  write_rinfo_(info_label("  x0"), x[0], kInfoLabelWidth);
  write_rinfo_(info_label("  y0"), x[1], kInfoLabelWidth);
  write_rinfo_(info_label("  z0"), x[2], kInfoLabelWidth);
}

void echo_text(std::string_view label, std::string_view text) {
  write_cinfo_(info_label(label), text, kInfoLabelWidth, static_cast<int32_t>(text.size()));
}

// Branches on the field of the command, not on the kind. A negative field without a kind prints
// only its title and ID.
void echo(int32_t s, const Command& c, const Located& fe, const Frame* frame) {
  const std::string title(trim_blanks(command_title(s)));
  echo_text("  TITLE", title.empty() ? "-no title-" : title);
  write_iinfo_(info_label("  Sensor ID"), c.id, kInfoLabelWidth, 1);
  const double* p = &real_word(s, 1);
  switch (c.part_field) {
    case kFieldCfdLagrangian:
      echo_text("  Sensor type", "CFD");
      echo_point(p);
      echo_text("  lagrangian", "yes");
      return;
    case kFieldParticle:
      echo_text("  Sensor type", "discrete particle");
      echo_point(p);
      write_rinfo_(info_label("  Radius"), c.radius, kInfoLabelWidth);
      return;
    case kFieldRebar:
      echo_text("  Sensor type", "rebar");
      echo_point(p);
      return;
    case kFieldSph:
      echo_text("  Sensor type", "SPH");
      echo_point(p);
      write_rinfo_(info_label("  Radius"), real_word(s, kRadius), kInfoLabelWidth);
      echo_text("  lagrangian", int_word(s, kLagrangian) == 1 ? "yes" : "no");
      return;
    case kFieldCfd:
      echo_text("  Sensor type", "CFD");
      echo_point(p);
      echo_text("  lagrangian", c.lagrangian == 1 ? "yes" : "no");
      return;
    default:
      if (c.part_field < 0) return;
  }
  echo_text("  Sensor type", "finite element");
  write_iinfo_(info_label("  Part ID"), fe.part_id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Element ID"), fe.element_id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Integration point"), fe.point, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Local coordinate system ID"), c.csys, kInfoLabelWidth, 1);
  echo_text("  Displacement output", c.csys == 0 || c.displacement_flag != 0
                                         ? "relative global system"
                                         : "relative local system");
  double x[3] = {fe.x[0], fe.x[1], fe.x[2]};
  if (frame != nullptr) {
    transform_coordinate_(fe.x.data(), x, frame->origin.data(), frame->m.data(), 1);
    const double largest = std::max({std::abs(x[0]), std::abs(x[1]), std::abs(x[2])});
    // Clears rounding noise left by the change of axes: with a largest component of 200, anything
    // below 2e-7 is printed as 0. If all components are 0, nothing changes.
    for (double& v : x)
      if (std::abs(v) < 1e-9 * largest) v = 0.0;
  }
  echo_point(x);
  write_rinfo_(info_label("  Distance to ip"), fe.distance_to_point, kInfoLabelWidth);
}

// Command and sensor record share the same number s. The mask comes from the caller so that it is
// allocated once for all commands.
void setup_command(int32_t s, std::vector<int32_t>& mask) {
  const Command c = read_command(s);
  double p[3] = {c.point[0], c.point[1], c.point[2]};
  double radius = c.radius;
  // The include transform acts on the coordinates as given in the command, before the local system
  // maps them to global axes.
  if (c.transform != 0) {
    include_transform_coordinate_(p, c.transform);
    include_transform_radius_(radius, c.transform);
  }
  Frame frame;
  const bool local = c.csys != 0;
  if (local) {
    const int32_t index = csys_u2i_(c.csys, 0);
    if (index == 0) error1_(kw, s, 1, 7, kMsgInvalidCoordinateSystemId90, 1, c.csys, 0, 0);
    frame = frame_of(index);
    double g[3];
    // Each global component needs all three local ones, so the result is built in g before p is
    // overwritten. With origin (10,0,0), e1 = (0,1,0) and p = (2,0,0), the point becomes (10,2,0).
    for (int i = 0; i < 3; ++i)
      g[i] = frame.origin[i] + p[0] * frame.m[i] + p[1] * frame.m[3 + i] + p[2] * frame.m[6 + i];
    std::copy(g, g + 3, p);
  }
  for (int i = 0; i < 3; ++i) real_word(s, 1 + i) = p[i];
  real_word(s, kRadius) = radius;
  int32_t part = 0;
  if (c.part_field > 0) {
    part = part_u2i_(c.part_field, 0);
    if (part == 0) error1_(kw, s, 1, 2, kMsgInvalidPartId, 1, c.part_field, c.transform, 3);
    // Marks left by an earlier command would let faces of another part into the search.
    std::fill(mask.begin(), mask.end(), 0);
    mark_nodes_in_part_(c.part_field, mask);
  } else if (c.part_field == 0) {
    // Part 0 searches the whole mesh. The negative fields leave the mask as it was, which does no
    // harm because their locating functions do not read it.
    std::fill(mask.begin(), mask.end(), 1);
  } else if (c.part_field == kFieldParticle && !(radius > 0.0)) {
    error0_(kw, s, 1, 6, kMsgParticleSensorRadiusNotPositive, 1);
  }
  const int32_t kind = sensor_kind_of_field(c.part_field);
  const int32_t stream = sensor_stream_of_kind(kind);
  if (ig(kLogFilesFlag) != 0 && stream != 0 && unit_is_open(stream)) {
    std::string line = "#%" + fort_a(command_title(s), 60) + fort_i(c.id, 10);
    unit_write_line(stream, line);
    if (s == ig(kSensorCount)) unit_write_line(stream, "#");
  }
  Located fe;
  if (kind == kKindFiniteElement)
    fe = locate_fe(s, c, part, mask, local ? &frame : nullptr);
  else if (kind == kKindRebar)
    locate_rebar(s, c);
  else if (kind != 0)
    locate_other(s, c, kind);
  // The current position starts at the initial one, so this must follow the locating step that
  // sets it.
  for (int i = 0; i < 3; ++i) real_word(s, kPosition + i) = real_word(s, kInitialPosition + i);
  const std::string_view title = command_title(s);
  // Titles lie one after another in fixed blocks of kTitleWidth entries, one character each, with
  // sensor s starting at kTitleWidth * (s - 1) + 1.
  for (int64_t j = 0; j < kTitleWidth; ++j)
    db_at(slot::ip_sensor_title, kTitleWidth * (s - 1) + j + 1) = title[static_cast<size_t>(j)];
  echo(s, c, fe, local ? &frame : nullptr);
  write_blank_();
}

}  // namespace
}  // namespace sensors

// Reports every command whose kind cannot run with this model and returns true if there was one.
// The loop goes on after an error, so one run shows them all.
bool refuse_unbuilt_sensor_kinds_() {
  using namespace sensors;
  bool refused = false;
  const int32_t commands = keyword_command_count(kKeywordOutputSensor);
  const bool particle_domain = keyword_command_count(kKeywordParticleDomain) > 0;
  for (int32_t k = 1; k <= commands; ++k) {
    const int32_t field = tables::int_word(kKeywordOutputSensor, k, 2);
    // Only the fields from -10 to -6 are examined here; finite-element sensors, with 0 or a part
    // ID, pass straight through.
    if (field > kFieldCfdLagrangian || field < kFieldCfd) continue;
    // Rebar sensors report their bars; discrete-particle and SPH sensors the
    // particle domain (without one they would measure nothing).
    if (field == kFieldRebar) continue;
    if ((field == kFieldParticle || field == kFieldSph) && particle_domain) continue;
    // CFD point sensors read the gas domain.
    if (field == kFieldCfd && keyword_command_count(kKeywordCfdDomain) > 0) continue;
    // A CFD sensor of type 7 rides a reactive particle of the gas.
    if (field == kFieldCfdLagrangian && keyword_command_count(kKeywordCfdDomain) > 0 &&
        keyword_command_count(kKeywordCfdReactiveParticle) > 0)
      continue;
    if (field == kFieldCfdLagrangian)
      error_note_(" The sensor rides a reactive particle, and the deck has no gas domain with"
                  " *CFD_REACTIVE_PARTICLE.");
    error0_(kKeywordOutputSensor, k, 1, 2, kMsgCommandNotAvailable, 0);
    refused = true;
  }
  return refused;
}

// Works in a fixed order: the counts go to the globals, the files open from those counts,
// duplicate IDs are checked before any record is filled, and then each command is set up.
void init_output_sensor_() {
  using namespace sensors;
  const int32_t commands = ig(kSensorCount);
  std::vector<int32_t> mask(static_cast<size_t>(std::max(ig(kNodeCount), 0)), 0);
  write_iinfo_("[ OUTPUT SENSOR ]", 0, 17, 0);
  write_blank_();
  std::vector<int32_t> fields(static_cast<size_t>(commands));
  for (int32_t k = 1; k <= commands; ++k) fields[k - 1] = tables::int_word(kw, k, 2);
  const SensorKindCounts n = count_sensor_kinds(fields);
  ig(kParticleSensorCount) = n.particle;
  ig(kRebarSensorCount) = n.rebar;
  ig(kSphSensorCount) = n.sph;
  ig(kCfdSensorCount) = n.cfd;
  ig(kFeSensorCount) = n.fe;
  // None of these commands is an air-blast sensor, so the count starts at 0 and no air-blast file
  // is opened by the call below.
  ig(kAirBlastSensorCount) = 0;
  open_sensor_files();
  check_duplicate_ids(commands);
  for (int32_t s = 1; s <= commands; ++s) setup_command(s, mask);
}
