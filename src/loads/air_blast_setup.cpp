// LOAD_AIR_BLAST: the faces a TNT charge loads, seen directly, through the
// ground image, through finite reflecting walls and by diffraction around
// shadow edges, as air-blast records of the face-load table; the slots of the
// air-blast sensors. Both passes run the whole geometric work: pass 1 counts
// the records per face, pass 2 writes them face after face.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "air_blast.h"
#include "air_blast_internal.h"
#include "database.h"
#include "file_names.h"
#include "globals.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads_internal.h"
#include "logs.h"
#include "mesh_access.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model/build/build_setup_services.h"
#include "model_entry.h"
#include "model_sets.h"
#include "model_tables.h"
#include "numerics.h"
#include "tables.h"
#include "text.h"

namespace {

constexpr int32_t kw = kKeywordLoadAirBlast;
constexpr double kFar = 1e20;
constexpr int32_t kMaxLevels = 2;

using Vec = std::array<double, 3>;

Vec read3(slot::R s, int32_t k) {
  return {db_at(s, 3LL * k - 2), db_at(s, 3LL * k - 1), db_at(s, 3LL * k)};
}
Vec centre(int32_t f) {
  return read3(slot::ip_face_center, f);
}
Vec normal(int32_t f) {
  return read3(slot::ip_face_norm, f);
}
Vec position(int32_t n) {
  return read3(slot::ip_node_coord, n);
}
Vec minus(const Vec& a, const Vec& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(const Vec& a, const Vec& b) {
  return dot_(a.data(), b.data());
}
double length(const Vec& a) {
  return std::sqrt(dot(a, a));
}
Vec unit(Vec a) {
  double l = 0.0;
  normalize_(a.data(), l);
  return a;
}
double angle(const Vec& u, const Vec& n) {
  return std::acos(std::clamp(dot(u, n), -1.0, 1.0));
}
// a . (b x c)
double triple(const Vec& a, const Vec& b, const Vec& c) {
  Vec x;
  cross_(b.data(), c.data(), x.data());
  return dot(a, x);
}

// The corner nodes of a face (3 for a triangle, else 4).
int32_t corners(int32_t f, std::array<int32_t, 4>& z) {
  int32_t n = 0;
  for (int32_t k = 1; k <= 4; ++k) {
    const int32_t node = db_at(slot::ip_face_1, 6LL * (f - 1) + k);
    if (node > 0) z[n++] = node;
  }
  return n;
}

// ---- Commands --------------------------------------------------------------------

// One command as its cards give it (integers: ID, entity type, entity ID,
// table ID, diffraction level, time offset option, ground, negative phase
// option; reals: charge size, centre, end time, grazing tolerance).
struct Command {
  int32_t ordinal, id, type, entity, table, levels, offset_option, ground, negative;
  double charge, end, graze;
  Vec source;
  int32_t title_line;  // 1 when a title line stands before the cards
  int32_t line(int32_t card) const { return card + title_line; }
  // The ground axis (0..2), when the ground is on.
  int32_t axis() const { return ground - 1; }
};

Command read_command(int32_t i) {
  Command c{};
  c.ordinal = i;
  c.id = command_record_integer(kw, i, 1);
  c.type = command_record_integer(kw, i, 2);
  c.entity = command_record_integer(kw, i, 3);
  c.table = command_record_integer(kw, i, 4);
  c.levels = std::clamp(command_record_integer(kw, i, 5), 0, kMaxLevels);
  c.offset_option = command_record_integer(kw, i, 6);
  c.ground = command_record_integer(kw, i, 7);
  c.negative = command_record_integer(kw, i, 8);
  c.charge = command_record_real(kw, i, 1);
  for (int k = 0; k < 3; ++k) c.source[k] = command_record_real(kw, i, 2 + k);
  c.end = command_record_real(kw, i, 5);
  c.graze = command_record_real(kw, i, 6);
  if (c.end == 0.0) c.end = kFar;
  if (c.graze == 1.0) c.graze = 0.0;
  c.title_line = command_title_(kw, i, 160) == "-no title-" ? 0 : 1;
  return c;
}

// Input faults, each named at its card and field: a ground value without an
// axis, a charge that is not positive (it would load nothing), an entity type that names no faces,
// and time origins that differ between commands (all commands share one time axis).
void check_command(const Command& c, int32_t first_option) {
  const int32_t i = c.ordinal;
  if (c.type != kEntityNodeSet && c.type != kEntityFaceSet && c.type != kEntityPart &&
      c.type != kEntityPartSet && c.type != kEntityGeometrySet && c.type != kEntityGeometry &&
      c.type != kEntityAll)
    error0_(kw, i, c.line(2), 1, kMsgInvalidEntityType, 1);
  if (!(c.charge > 0.0)) error0_(kw, i, c.line(2), 3, kMsgInvalidValue, 1);
  if (c.ground < 0 || c.ground > 3) error0_(kw, i, c.line(3), 2, kMsgInvalidValue, 1);
  if ((c.offset_option == 1) != (first_option == 1))
    error0_(kw, i, c.line(3), 1, kMsgInvalidValue, 1);
}

// The exterior faces of the command's entity, in face order; with the ground
// on, faces below the ground and faces lying face down on it are left out.
std::vector<int32_t> select_faces(const Command& c) {
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> mask(static_cast<size_t>(faces) + 1, 0);
  int32_t type = c.type, id = c.entity;
  if (type == kEntityAll) {
    type = kEntityPartSet;
    id = kPartSetAllWithMaterial;
  }
  mark_faces_in_entity_(mask, type, id, 0);
  if (id == -1) {
    int32_t message = kMsgInvalidGeometryId;
    if (type == kEntityNodeSet) message = kMsgInvalidNodeSetId;
    if (type == kEntityFaceSet) message = kMsgInvalidFaceSetId;
    if (type == kEntityPart) message = kMsgInvalidPartId;
    if (type == kEntityPartSet) message = kMsgInvalidPartSetId;
    if (type == kEntityGeometrySet) message = kMsgInvalidGeometrySetId;
    error0_(kw, c.ordinal, c.line(2), 2, message, 1);
  }
  std::vector<int32_t> list;
  for (int32_t f = 1; f <= faces; ++f) {
    if (mask[f - 1] != 1 || db_at(slot::ip_face_ext, f) != 1) continue;
    if (c.ground != 0) {
      const int32_t k = c.axis();
      const double height = centre(f)[k];
      if (normal(f)[k] < -0.999) {
        if (std::sqrt(db_at(slot::ip_face_area, f)) > height) continue;
      } else if (height < 0.0) {
        continue;
      }
    }
    list.push_back(f);
  }
  return list;
}

// ---- Records and working stores ----------------------------------------------------

// One air-blast record of the command being set up; column 0 holds the direct
// and ground-image loads, column 1 the wall loads; level 0 is a source stage,
// 1 and 2 the diffraction levels.
struct Record {
  int32_t face, column, level, negative;
  double scale, path, theta;
};

// The stores of one command: per face and column the source records (L) and
// diffraction records (D); per node and column the shortest path over the
// loaded faces around it (d) and the face it came from (s); per node the
// diffraction node it was reached from (p); per face the best diffraction
// path of the current level (g) and its node (m).
struct Stores {
  std::array<std::vector<int32_t>, 2> lit, diffracted, from;
  std::array<std::vector<double>, 2> dist;
  std::vector<int32_t> via, best_node;
  std::vector<double> best;
  std::vector<Vec> incoming;  // per boundary node of the current level

  Stores(int32_t faces, int32_t nodes) {
    const size_t nf = static_cast<size_t>(faces) + 1, nn = static_cast<size_t>(nodes) + 1;
    for (int c = 0; c < 2; ++c) {
      lit[c].assign(nf, 0);
      diffracted[c].assign(nf, 0);
      from[c].assign(nn, 0);
      dist[c].assign(nn, kFar);
    }
    via.assign(nn, 0);
    best_node.assign(nf, 0);
    best.assign(nf, kFar);
    incoming.assign(nn, Vec{0.0, 0.0, 0.0});
  }
  bool lit_face(int32_t f, int c) const { return lit[c][f] > 0 || diffracted[c][f] > 0; }
};

// ---- One call ------------------------------------------------------------------------

class AirBlastSetup {
 public:
  AirBlastSetup(int32_t pass, std::span<int32_t> counts)
      : pass_(pass), counts_(counts), units_(blast_model_units()) {}

  void run(int32_t& nrecords);

 private:
  void command(const Command& c);
  double see(Vec& source, int32_t mirror, const Vec& plane, const Vec& axis, double graze,
             double offset, const Vec& incoming);
  void add_point_source(const Vec& source, int column, int32_t negative);
  void note_paths(int32_t f, double path, int c);
  void walls(const Command& c);
  void diffract(const Command& c, int column);
  void sensor_slot(int32_t slot, double charge);
  void flag_sensors_in(int32_t slot);
  Vec grid_axis() const;
  void account();
  void finish(int32_t first_record);
  void output_records(int32_t commands);

  int32_t pass_;
  std::span<int32_t> counts_;
  BlastUnits units_;
  int32_t slot_ = 0;  // sensor slots used so far, over all commands
  int64_t total_ = 0;
  std::vector<int64_t> cursor_;  // pass 2: next record of each face
  std::vector<BlastSummary> summaries_;

  // The command being set up.
  const Command* c_ = nullptr;
  std::vector<int32_t> selection_, list_;
  std::vector<Record> records_;
  std::vector<int32_t> flags_;
  Stores* st_ = nullptr;
};

Vec AirBlastSetup::grid_axis() const {
  Vec a{0.0, 0.0, 0.0};
  if (c_->ground != 0) a[c_->axis()] = 1.0;
  return a;
}

// Visibility of the whole selection from a source (every entry positive on
// entry); the list keeps the visible faces positive.
double AirBlastSetup::see(Vec& source, int32_t mirror, const Vec& plane, const Vec& axis,
                          double graze, double offset, const Vec& incoming) {
  list_ = selection_;
  double dmin = kFar;
  int32_t none = 0;
  shadowing_(0, source.data(), list_.empty() ? &none : list_.data(),
             static_cast<int32_t>(list_.size()), dmin, mirror, plane.data(), axis.data(), graze, 1,
             offset, 1.0, incoming.data(), slot_);
  return dmin;
}

void AirBlastSetup::note_paths(int32_t f, double path, int c) {
  std::array<int32_t, 4> z{};
  const int32_t n = corners(f, z);
  for (int32_t k = 0; k < n; ++k)
    if (path < st_->dist[c][z[k]]) {
      st_->dist[c][z[k]] = path;
      st_->from[c][z[k]] = f;
    }
}

// A record for every face of the list the source sees (direct charge or its
// ground image).
void AirBlastSetup::add_point_source(const Vec& source, int column, int32_t negative) {
  for (int32_t e : list_) {
    if (e <= 0) continue;
    const Vec v = minus(source, centre(e));
    const double path = length(v);
    records_.push_back({e, column, 0, negative, 1.0, path, angle(unit(v), normal(e))});
    ++st_->lit[column][e];
    note_paths(e, path, column);
  }
}

void AirBlastSetup::sensor_slot(int32_t slot, double charge) {
  set_sensor_air_blast_data_(flags_, slot, charge, 0.0);
}

void AirBlastSetup::flag_sensors_in(int32_t slot) {
  if (slot > kAirBlastSlots) return;
  for (int32_t s = 1; s <= ig(kSensorCount); ++s)
    if (is_air_blast_sensor(s) && sensor_slot_word(s, kSlotDistance, slot) != 0.0)
      flags_[s - 1] = 1;
}

// Reflection at the rectangular walls of the command's table: one image of
// the charge (and one of its ground image) behind every wall that faces it.
void AirBlastSetup::walls(const Command& c) {
  const int32_t table = table_u2i_(c.table);
  if (table == 0) error1_(kw, c.ordinal, c.line(2), 7, kMsgInvalidTableId221, 1, c.table, 0, 0);
  const int64_t record = kTableRecordWords * (table - 1);
  const int32_t columns = db_at(slot::ip_table_idata, record + kTableColumnCount);
  const int32_t rows = db_at(slot::ip_table_idata, record + kTableRowCount);
  const int64_t first = db_at(slot::ip_table_idata, record + kTableFirstCell);
  // A wall needs its coordinate system and two lengths.
  if (rows > 0 && columns < 3)
    error1_(kw, c.ordinal, c.line(2), 7, kMsgInvalidNumberDataColumns, 1, c.table, 0, 0);
  auto cell = [&](int32_t r, int32_t col) {
    return db_at(slot::ip_table_val, first + static_cast<int64_t>(r - 1) * columns + col - 1);
  };
  for (int32_t r = 1; r <= rows; ++r) {
    const double id_value = cell(r, 1);
    const int32_t csys_id =
        std::fabs(id_value) < 2e9 ? static_cast<int32_t>(std::lround(id_value)) : 0;
    const int32_t csys = csys_u2i_(csys_id, 0);
    if (csys == 0)
      error1_(kw, c.ordinal, c.line(2), 7, kMsgInvalidCoordinateSystemId, 1, csys_id, 0, 0);
    const double l1 = cell(r, 2), l2 = cell(r, 3), shortest = std::min(l1, l2);
    Vec origin, e1, e2, e3;
    for (int k = 0; k < 3; ++k) origin[k] = db_at(slot::ip_csys_rdat, 100LL * (csys - 1) + k + 1);
    csys_axis(csys, 1, e1.data());
    csys_axis(csys, 2, e2.data());
    csys_axis(csys, 3, e3.data());
    for (int32_t j = 1; j <= (c.ground != 0 ? 2 : 1); ++j) {
      ++slot_;
      if (dot(minus(c.source, origin), e3) < 0.0) continue;  // the charge is behind the wall
      Vec image = c.source;
      if (j == 2) image[c.axis()] = -image[c.axis()];
      see(image, 1, origin, e3, 0.0, 0.0, Vec{0.0, 0.0, 0.0});
      for (int32_t f : list_) {
        if (f <= 0) continue;
        const Vec centre_f = centre(f);
        const Vec v = minus(image, centre_f);
        const double path = length(v);
        const Vec u = unit(v);
        // C - O = s u + a e1 + b e2: where the ray from the image to the face
        // crosses the wall plane, and how far the face is from it.
        const Vec x = minus(centre_f, origin);
        const double det = triple(u, e1, e2);
        if (det == 0.0) continue;
        const double s = triple(x, e1, e2) / det;
        const double a = triple(u, x, e2) / det;
        const double b = triple(u, e1, x) / det;
        if (!(a > 0.0 && a < l1 && b > 0.0 && b < l2)) continue;
        const double scale = std::fabs(s) > shortest ? shortest / std::fabs(s) : 1.0;
        records_.push_back({f, 1, 0, 0, scale, path, angle(u, normal(f))});
        ++st_->lit[1][f];
        note_paths(f, path, 1);
      }
      sensor_slot(slot_, c.charge);
    }
  }
}

// Diffraction of one column: per level, secondary sources at the nodes where
// lit and unlit faces of the selection meet carry the loads of the lit faces
// on to the unlit faces they see.
void AirBlastSetup::diffract(const Command& c, int column) {
  Stores& st = *st_;
  const int32_t nodes = ig(kNodeCount);
  std::fill(st.via.begin(), st.via.end(), 0);
  std::fill(st.best_node.begin(), st.best_node.end(), 0);
  std::vector<char> on_lit(static_cast<size_t>(nodes) + 1), on_unlit(on_lit.size());
  std::vector<int32_t> head(static_cast<size_t>(ig(kFaceCount)) + 1);
  for (int32_t level = 1; level <= c.levels; ++level) {
    ++slot_;
    std::fill(on_lit.begin(), on_lit.end(), 0);
    std::fill(on_unlit.begin(), on_unlit.end(), 0);
    for (int32_t f : selection_) {
      std::array<int32_t, 4> z{};
      const int32_t n = corners(f, z);
      auto& mark = st.lit_face(f, column) ? on_lit : on_unlit;
      for (int32_t k = 0; k < n; ++k) mark[z[k]] = 1;
    }
    for (int32_t q = 1; q <= nodes; ++q) {
      if (on_lit[q] == 0 || on_unlit[q] == 0) continue;
      const Vec xq = position(q);
      const Vec nq = read3(slot::ip_node_norm, q);
      const double offset = 0.1 * std::sqrt(db_at(slot::ip_node_area, q));
      Vec source{xq[0] + offset * nq[0], xq[1] + offset * nq[1], xq[2] + offset * nq[2]};
      if (c.ground != 0) source[c.axis()] = std::max(source[c.axis()], 0.0);
      st.incoming[q] = minus(xq, st.via[q] != 0 ? position(st.via[q]) : c.source);
      const Vec x = source;
      see(source, 0, Vec{0.0, 0.0, 0.0}, grid_axis(), 0.0, st.dist[column][q], st.incoming[q]);
      for (int32_t f : list_) {
        if (f <= 0 || st.lit_face(f, column)) continue;
        const Vec v = minus(x, centre(f));
        if (dot(unit(v), normal(f)) < 0.05) continue;
        const double path = st.dist[column][q] + length(v);
        if (path < st.best[f]) {
          st.best[f] = path;
          st.best_node[f] = q;
        }
      }
    }
    sensor_slot(slot_, c.charge);
    flag_sensors_in(slot_);
    // The records of the previous stage of this column, per face.
    std::fill(head.begin(), head.end(), -1);
    std::vector<int32_t> next(records_.size(), -1);
    for (int32_t k = static_cast<int32_t>(records_.size()) - 1; k >= 0; --k) {
      const Record& r = records_[k];
      if (r.column != column || r.level != level - 1) continue;
      next[k] = head[r.face];
      head[r.face] = k;
    }
    for (int32_t f : selection_) {
      if (st.best[f] >= kFar) continue;
      const int32_t q = st.best_node[f];
      const int32_t source_face = st.from[column][q];
      const Vec xq = position(q), cf = centre(f);
      std::array<int32_t, 4> z{};
      const int32_t n = corners(f, z);
      for (int32_t k = 0; k < n; ++k)
        if (st.dist[column][z[k]] > st.dist[column][q] + length(minus(xq, position(z[k])))) {
          st.dist[column][z[k]] = st.best[f];
          st.from[column][z[k]] = f;
        }
      if (source_face == 0) continue;
      const Vec leg = minus(cf, xq);
      const double turn = dot(unit(st.incoming[q]), unit(leg));
      const double theta = angle(unit(minus(xq, cf)), normal(f));
      for (int32_t k = head[source_face]; k >= 0; k = next[k]) {
        const Record from = records_[k];
        const double path = from.path + length(leg);
        records_.push_back({f, column, level, 0, 0.5 * from.scale * (1.0 + turn), path, theta});
        ++st.diffracted[column][f];
        if (pass_ != 2) continue;
        for (int32_t m = 0; m < n; ++m)
          if (path < st.dist[column][z[m]]) st.via[z[m]] = q;
      }
    }
    for (int32_t f : selection_) st.best[f] = kFar;
  }
}

void AirBlastSetup::command(const Command& c) {
  const int32_t faces = ig(kFaceCount), nodes = ig(kNodeCount);
  Stores st(faces, nodes);
  st_ = &st;
  c_ = &c;
  records_.clear();
  flags_.assign(static_cast<size_t>(std::max(ig(kSensorCount), 0)), 0);
  selection_ = select_faces(c);

  // Direct stage.
  const int32_t direct_slot = ++slot_;
  Vec source = c.source;
  const double dmin =
      see(source, 0, Vec{0.0, 0.0, 0.0}, grid_axis(), c.graze, 0.0, Vec{0.0, 0.0, 0.0});
  const double w3 = blast_effective_cbrt(c.charge, c.ground);
  double arrival = kFar;
  if (dmin < kFar && w3 > 0.0)
    arrival = load_air_blast_time_(dmin / (units_.length * w3), w3) * units_.time;
  add_point_source(c.source, 0, c.negative);
  sensor_slot(direct_slot, c.charge);

  // Ground image.
  int32_t image_slot = 0;
  if (c.ground != 0) {
    image_slot = ++slot_;
    Vec image = c.source;
    see(image, 1, Vec{0.0, 0.0, 0.0}, grid_axis(), c.graze, 0.0, Vec{0.0, 0.0, 0.0});
    add_point_source(image, 0, 0);
    sensor_slot(image_slot, c.charge);
  }

  int32_t wall_rows = 0;
  if (c.table != 0) {
    const int32_t table = table_u2i_(c.table);
    if (table != 0)
      wall_rows = db_at(slot::ip_table_idata, kTableRecordWords * (table - 1) + kTableRowCount);
    walls(c);
  }

  // A sensor that sees the charge or its ground image takes no diffracted load.
  flag_sensors_in(direct_slot);
  if (image_slot != 0) flag_sensors_in(image_slot);

  if (c.levels >= 1) {
    diffract(c, 0);
    // Wall loads diffract only when the table has two walls or more.
    if (wall_rows >= 2) diffract(c, 1);
  }

  account();
  if (pass_ == 2 && records_.empty()) {
    // Every face is hidden from the charge or turned away from it.
    write_tattention_("No face is loaded by *LOAD_AIR_BLAST", 80);
    write_iattention_("  Command ID = ", c.id, 15, 10);
    write_battention_();
  }
  BlastSummary s;
  s.ordinal = c.ordinal;
  s.id = c.id;
  s.shown_type = c.type == kEntityAll ? kEntityPartSet : c.type;
  s.shown_entity = c.type == kEntityAll ? 0 : c.entity;
  s.charge = c.charge;
  for (int k = 0; k < 3; ++k) s.centre[k] = c.source[k];
  s.levels = c.levels;
  s.ground = c.ground;
  s.offset_option = c.offset_option;
  s.arrival = arrival;
  s.end_time = c.end;
  summaries_.push_back(s);
  st_ = nullptr;
  c_ = nullptr;
}

// Pass 1 counts the command's records per face; pass 2 writes them behind
// the records the face already holds.
void AirBlastSetup::account() {
  total_ += static_cast<int64_t>(records_.size());
  for (const Record& r : records_) {
    if (pass_ == 1) {
      ++counts_[r.face - 1];
      continue;
    }
    const int64_t b = 10 * (cursor_[r.face]++ - 1);
    db_at(slot::ip_load_iface, b + 1) = r.face;
    db_at(slot::ip_load_iface, b + 2) = 0;
    db_at(slot::ip_load_iface, b + 3) = c_->ground;
    db_at(slot::ip_load_iface, b + 8) = air_blast_output_record(c_->ordinal);
    db_at(slot::ip_load_iface, b + 9) = r.negative;
    db_at(slot::ip_load_rface, b + 1) = r.scale;
    db_at(slot::ip_load_rface, b + 2) = r.path;
    db_at(slot::ip_load_rface, b + 3) = r.theta;
    db_at(slot::ip_load_rface, b + 7) = c_->end;
    db_at(slot::ip_load_rface, b + 8) = c_->charge;
  }
}

// One time origin for the whole model: the first arrival over the commands
// whose time offset option is 1, else the detonation. Every record of this
// call and every sensor slot it used take it.
void AirBlastSetup::finish(int32_t first_record) {
  double offset = 0.0;
  if (!summaries_.empty() && summaries_.front().offset_option == 1) {
    offset = kFar;
    for (const BlastSummary& s : summaries_) offset = std::min(offset, s.arrival);
    if (offset >= kFar) offset = 0.0;  // no command sees a face
  }
  for (BlastSummary& s : summaries_) s.time_offset = offset;
  const int32_t used = std::min(slot_, kAirBlastSlots);
  for (int32_t s = 1; s <= ig(kSensorCount); ++s)
    if (is_air_blast_sensor(s))
      for (int32_t k = 1; k <= used; ++k) sensor_slot_word(s, kSlotTimeOffset, k) = offset;
  if (pass_ != 2) return;
  for (int64_t r = first_record; r < first_record + total_; ++r)
    db_at(slot::ip_load_rface, 10 * r + 9) = offset;
  ig(kFaceLoadCount) += static_cast<int32_t>(total_);
  write_iinfo_("[ LOAD AIR BLAST ]", 0, 18, 0);
  write_blank_();
  for (const BlastSummary& s : summaries_) {
    echo_air_blast_command(s);
    write_air_blast_history(s);
  }
}

void AirBlastSetup::run(int32_t& nrecords) {
  const int32_t commands = command_count(kw);
  const int32_t faces = ig(kFaceCount);
  const int32_t first_record = ig(kFaceLoadCount);
  if (pass_ == 2) {
    // Records are numbered after the existing ones, face after face.
    cursor_.assign(static_cast<size_t>(faces) + 1, 0);
    int64_t next = first_record + 1;
    for (int32_t f = 1; f <= faces; ++f) {
      cursor_[f] = next;
      next += counts_[f - 1];
    }
  }
  int32_t first_option = 0;
  for (int32_t i = 1; i <= commands; ++i) {
    error_code_(kw, i, 0, 0);
    const Command c = read_command(i);
    if (i == 1) first_option = c.offset_option;
    check_command(c, first_option);
    command(c);
  }
  finish(first_record);
  nrecords = checked_count(total_);
  if (pass_ == 2) output_records(commands);
}

// Each command's load-output record and its line in the title table of
// "load_pressure.out", which the pressure commands open when they exist.
void AirBlastSetup::output_records(int32_t commands) {
  const bool after_pressure = ig(kLoadPressureCount) > 0;
  const bool history = after_pressure ? ig(kLogFilesFlag) != 0
                                      : open_load_history(kUnitLoadPressure, kSlotLoadPressure);
  for (int32_t i = 1; i <= commands; ++i) {
    const int32_t id = command_record_integer(kw, i, 1);
    db_at(slot::ip_load_ioutput, 10LL * (air_blast_output_record(i) - 1) + 1) = id;
    if (!history) continue;
    std::array<char, kLongTitleWidth> display{};
    // The command's title (its 160-character field) cut to the table's 80.
    const std::string title = blank_padded(
        std::string_view(command_text(kw, 160LL * (i - 1) + 1, 160)).substr(0, 80), 80);
    title_adjust_({title.data(), title.size()}, display, id, 80);
    if (i == 1 && !after_pressure) load_title_table_head(kUnitLoadPressure);
    load_title_table_line(kUnitLoadPressure, std::string_view(display.data(), 80), id, 80);
  }
  if (history) load_title_table_end(kUnitLoadPressure);
}

}  // namespace

double& sensor_slot_word(int32_t s, int32_t base, int32_t slot) {
  return db_at(slot::ip_sensor_rdata, 100LL * (s - 1) + base + slot);
}

bool is_air_blast_sensor(int32_t s) {
  return db_at(slot::ip_sensor_idata, 20LL * (s - 1) + 20) == kAirBlastSensorKind;
}

void set_sensor_air_blast_data_(std::span<const int32_t> flags, int32_t slot, double w,
                                double tshift) {
  if (slot < 1 || slot > kAirBlastSlots) return;
  for (int32_t s = 1; s <= ig(kSensorCount); ++s) {
    if (!is_air_blast_sensor(s)) continue;
    if (static_cast<size_t>(s) <= flags.size() && flags[s - 1] == 1) {
      sensor_slot_word(s, kSlotDistance, slot) = 0.0;
      sensor_slot_word(s, kSlotWeight, slot) = 0.0;
    } else {
      sensor_slot_word(s, kSlotCharge, slot) = w;
      sensor_slot_word(s, kSlotTimeOffset, slot) = tshift;
    }
  }
}

void init_load_air_blast_(int32_t pass, std::span<int32_t> work, int32_t& records) {
  AirBlastSetup setup(pass, work);
  setup.run(records);
}
