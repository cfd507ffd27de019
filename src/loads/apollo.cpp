// COUPLING_APOLLO: inside its time window the loaded surface goes to APOLLO
// as triangles in a binary file; APOLLO answers with one pressure per
// triangle. The last face pressures act on the structure in every cycle
// through the face rule of the face loads (weights summing to 1 per face).
#include "loads/apollo.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "keyword_ids.h"
#include "load_history.h"
#include "loads.h"
#include "loads/face_pressure_forces.h"
#include "logs.h"
#include "messages.h"
#include "model/build/build_internal.h"
#include "model_sets.h"
#include "numerics.h"
#include "text.h"
#include "units.h"
#include "util.h"

namespace {

constexpr int32_t kw = kKeywordCouplingApollo;

// Holds the replaceable wait in a function-local static, shared by the whole process. It starts
// empty, which selects the one-second sleep in wait_one_second.
std::function<void()>& wait_entry() {
  static std::function<void()> wait;
  return wait;
}

void wait_one_second() {
  if (wait_entry())
    wait_entry()();
  else
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Words of the coupling's real record, counted from 1: 1 start time, 2 end time, 3 earliest time
// of the next exchange, 4 timeout, 5 coupling interval, 6 initial step. The call yields a
// reference, so exchange() updates words 3 and 5 by assignment.
double& rword(int w) {
  return db_at(slot::ip_apollo_rdata, w);
}

// Reads at most 80 characters and strips the blank padding that init_apollo_ stores. The result is
// the common stem of the .tmp, .fsi and .pre files.
std::string file_stem() {
  auto chars = db_view(slot::ip_apollo_file);
  const std::string_view name(chars.data(), std::min<int64_t>(chars.size(), 80));
  return std::string(trim_blanks(name));
}

// One exchange triangle as it goes into the send file.
struct Triangle {
  // Normal, corners and velocity are copied to the file as raw floats, so their types and sizes
  // fix the record layout. Area and face stay here; exchange() needs them to turn triangle
  // pressures back into face pressures.
  float normal[3], corner[9], velocity[9];
  float area;
  int32_t face;
};

void append_bytes(std::vector<char>& out, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  out.insert(out.end(), p, p + n);
}

// Triangles of the loaded exterior faces, corners reversed on a face whose
// exterior flag is not 1; the largest corner speed.
std::vector<Triangle> exchange_triangles(float& speed) {
  const int32_t faces = ig(kFaceCount);
  const double* coord = db_view(slot::ip_node_coord).data();
  const double* velo = db_view(slot::ip_node_velo).data();
  std::vector<Triangle> list;
  double largest = 0.0;
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t ext = db_at(slot::ip_face_ext, f);
    if (db_at(slot::ip_apollo_faces, f) != 1 || ext == 0) continue;
    std::array<int32_t, 4> c{};
    // Each face record has six words: four corner nodes, then the type in word 5. A zero fourth
    // node marks a three-corner face.
    for (int k = 0; k < 4; ++k) c[k] = db_at(slot::ip_face_1, 6LL * (f - 1) + k + 1);
    const int32_t corners = c[3] == 0 ? 3 : 4;
    // Only the used corners are reversed, so the zero of a three-corner face stays last. Nodes 1 2
    // 3 4 become 4 3 2 1, which flips the normal of both triangles cut from the face.
    if (ext != 1) std::reverse(c.begin(), c.begin() + corners);
    for (int k = 0; k < corners; ++k) {
      const double* v = velo + 3LL * (c[k] - 1);
      // Squared speeds are compared here; the root is taken once at the end.
      largest = std::max(largest, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    const int32_t type = db_at(slot::ip_face_1, 6LL * (f - 1) + 5);
    auto add = [&](int32_t a, int32_t b, int32_t d) {
      Triangle t{};
      const int32_t nodes[3] = {a, b, d};
      for (int k = 0; k < 3; ++k)
        for (int e = 0; e < 3; ++e) {
          t.corner[3 * k + e] = static_cast<float>(coord[3LL * (nodes[k] - 1) + e]);
          t.velocity[3 * k + e] = static_cast<float>(velo[3LL * (nodes[k] - 1) + e]);
        }
      const double* x1 = coord + 3LL * (a - 1);
      const double* x2 = coord + 3LL * (b - 1);
      const double* x3 = coord + 3LL * (d - 1);
      double u[3], w[3], n[3];
      for (int e = 0; e < 3; ++e) {
        u[e] = x2[e] - x1[e];
        w[e] = x3[e] - x1[e];
      }
      cross_(u, w, n);
      // The cross product of two edges is twice the triangle's area long, hence the factor 0.5
      // below. A triangle with no area gets a zero normal instead of a division by zero.
      const double length = std::sqrt(dot_(n, n));
      for (int e = 0; e < 3; ++e)
        t.normal[e] = static_cast<float>(length > 0.0 ? n[e] / length : 0.0);
      t.area = static_cast<float>(0.5 * length);
      t.face = f;
      list.push_back(t);
    };
    add(c[0], c[1], c[2]);
    // Types 2, 4 and 6 are cut along the diagonal from the first to the third corner, so one face
    // can own two entries in the list. Other types send one triangle.
    if (type == 2 || type == 4 || type == 6) add(c[0], c[2], c[3]);
  }
  speed = list.empty() ? 0.0f : static_cast<float>(std::sqrt(largest));
  return list;
}

// Names the file on the screen, and in the info file if that is open, before raising the error.
// Callers rely on it not returning.
[[noreturn]] void stop_with_file(const std::string& name, int32_t message) {
  list_write(kUnitScreen, "APOLLO exchange file:", name);
  if (unit_is_open(kUnitInfo)) list_write(kUnitInfo, "APOLLO exchange file:", name);
  error0_(kw, 1, 0, 0, message, 1);
  stop_code_(1);
}

// Writes the send file under ".tmp" and moves it to ".fsi"; a stale answer
// is removed first so that only an answer to this exchange is read.
void send(const std::string& stem, const std::vector<Triangle>& list, float speed, double t) {
  double step = rg(kTimeStep);
  // Only when t equals the run's start time exactly can the initial step replace a smaller time
  // step: with a step of 1e-6 and word 6 at 1e-5, the header carries 1e-5.
  if (t == rg(kStartTime)) step = std::max(step, static_cast<double>(static_cast<float>(rword(6))));
  std::vector<char> bytes;
  const float head[4] = {static_cast<float>(t), static_cast<float>(step), speed, 0.0f};
  const int32_t counts[2] = {db_at(slot::ip_apollo_idata, 1), static_cast<int32_t>(list.size())};
  // The layout is a 24-byte header (four floats, two integers) followed by 88 bytes per triangle:
  // 3 + 9 + 9 floats and a zero integer. Two triangles make 200 bytes.
  append_bytes(bytes, head, sizeof head);
  append_bytes(bytes, counts, sizeof counts);
  for (const Triangle& tr : list) {
    const int32_t zero = 0;
    append_bytes(bytes, tr.normal, sizeof tr.normal);
    append_bytes(bytes, tr.corner, sizeof tr.corner);
    append_bytes(bytes, tr.velocity, sizeof tr.velocity);
    append_bytes(bytes, &zero, sizeof zero);
  }
  const std::string tmp = stem + ".tmp", fsi = stem + ".fsi", pre = stem + ".pre";
  std::error_code error;
  // A .tmp file that already exists stops the run rather than being overwritten.
  if (std::filesystem::exists(tmp, error)) stop_with_file(tmp, kMsgCannotFindFile);
  {
    std::ofstream out(tmp, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      // A send file that did not reach the disk: no cut file is left for
      // the peer, and the run ends on the write fault.
      const int code = errno;
      std::filesystem::remove(tmp, error);
      report_write_fault_(fsi, code);
      return;
    }
  }
  // The old answer must go before the rename. Once .fsi is visible the peer may reply, and a later
  // removal could delete the new answer. The rename also means that .fsi never appears half
  // written.
  std::filesystem::remove(pre, error);
  std::filesystem::rename(tmp, fsi, error);
  if (error) stop_with_file(fsi, kMsgCannotFindFile);
}

// The answer: header and N pressures. Polls until the file holds a whole
// answer; a time-out or another triangle count stops the run.
struct Answer {
  float ta, dta, length;
  int32_t steps;
  std::vector<float> pressure;
};

// False means "not yet": the file is absent, or shorter than its header or its pressures. The
// caller then polls again and must use the answer only after true.
bool read_answer(const std::string& pre, size_t n, Answer& a) {
  std::ifstream in(pre, std::ios::binary);
  if (!in) return false;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 20) return false;
  int32_t count = 0;
  std::memcpy(&a.ta, bytes.data(), 4);
  std::memcpy(&a.dta, bytes.data() + 4, 4);
  std::memcpy(&a.length, bytes.data() + 8, 4);
  std::memcpy(&a.steps, bytes.data() + 12, 4);
  std::memcpy(&count, bytes.data() + 16, 4);
  // Checked as soon as the 20-byte header is there, before the pressures have all arrived, because
  // waiting longer cannot cure a wrong count.
  if (count != static_cast<int32_t>(n)) {
    const std::string_view text = "Error: Mismatch in triangle count KESTROM/APOLLO";
    list_write(kUnitScreen, text);
    if (unit_is_open(kUnitInfo)) list_write(kUnitInfo, text);
    stop_with_file(pre, kMsgInvalidValue);
  }
  // Four bytes per pressure follow the header, so an answer for two triangles needs 28 bytes.
  if (bytes.size() < 20 + 4 * n) return false;
  a.pressure.resize(n);
  if (n > 0) std::memcpy(a.pressure.data(), bytes.data() + 20, 4 * n);
  return true;
}

Answer await_answer(const std::string& stem, size_t n, double t) {
  const std::string pre = stem + ".pre";
  const double timeout = rword(4);
  Answer a{};
  // Counts failed reads, not measured seconds; the first wait is not included. With a timeout of
  // 2, the third failed read is followed by one more wait and then the stop.
  int32_t waited = 0;
  wait_one_second();
  while (!read_answer(pre, n, a)) {
    ++waited;
    wait_one_second();
    list_write(kUnitScreen, "Waiting for APOLLO at time", t);
    if (waited > timeout) stop_with_file(pre, kMsgCannotFindFile);
  }
  std::error_code error;
  std::filesystem::remove(pre, error);
  return a;
}

// One full round trip: build the triangles, send them, block until the answer is read, then store
// face pressures and the time of the next exchange. The answer's pressures are matched to
// triangles by position, so the list must keep its order throughout.
void exchange(double t) {
  float speed = 0.0f;
  const std::vector<Triangle> list = exchange_triangles(speed);
  const std::string stem = file_stem();
  send(stem, list, speed, t);
  const Answer a = await_answer(stem, list.size(), t);
  const int32_t faces = ig(kFaceCount);
  // Cleared first because the loop below accumulates; faces that were not sent therefore keep
  // zero.
  for (int32_t f = 1; f <= faces; ++f) db_at(slot::ip_apollo_pressure, f) = 0.0;
  for (size_t k = 0; k < list.size(); ++k) {
    db_at(slot::ip_apollo_t2f, static_cast<int64_t>(k) + 1) = list[k].face;
    // Sums force per face, which the next loop divides by the face area. Two triangles of area 0.5
    // with pressures 10 and 20 give 5 + 10 = 15, and on a face of area 1 a pressure of 15.
    db_at(slot::ip_apollo_pressure, list[k].face) +=
        static_cast<double>(a.pressure[k] * list[k].area);
  }
  for (int32_t f = 1; f <= faces; ++f) {
    const double area = db_at(slot::ip_face_area, f);
    if (area > 0.0) db_at(slot::ip_apollo_pressure, f) /= area;
  }
  double interval = static_cast<double>(static_cast<float>(a.steps) * a.dta);
  // Time the fastest corner needs to travel the length given in the answer: 0.01 at speed 100
  // gives 1e-4. The floor on speed avoids dividing by zero when the surface is at rest, and a NaN
  // quotient leaves the interval as it was.
  const double quotient = static_cast<double>(a.length) / std::max<double>(speed, 1e-10);
  if (!std::isnan(quotient)) interval = std::min(interval, quotient);
  rword(5) = interval;
  // The next exchange waits for the later of the peer's own next time and one step from now. With
  // t = 1.0, ta + dta = 1.002, a time step of 0.001 and an interval of 0.01, it is due at 1.002.
  rword(3) = std::max(static_cast<double>(a.ta + a.dta), t + std::min(rg(kTimeStep), interval));
}

const char* entity_name(int32_t type) {
  switch (type) {
    case kEntityNodeSet:
      return "Node set";
    case kEntityFaceSet:
      return "Face set";
    case kEntityPart:
      return "Part";
    case kEntityPartSet:
      return "Part set";
    case kEntityGeometry:
      return "Geometry";
    case kEntityGeometrySet:
      return "Geometry set";
    case kEntityAll:
      return "All";
    default:
      return "Entity";
  }
}

}  // namespace

// Replaces the pause between polls; passing an empty function brings back the one-second sleep.
void set_apollo_wait(std::function<void()> wait) {
  wait_entry() = std::move(wait);
}

// Reads the keyword's record into the database slots that the later exchanges use, marks the
// loaded faces, switches the coupling on and echoes the input.
void init_apollo_() {
  open_load_history(kUnitApollo, kSlotApollo);
  error_code_(kw, 1, 0, 0);
  const int32_t type = command_record_integer(kw, 1, 1), id = command_record_integer(kw, 1, 2);
  db_at(slot::ip_apollo_idata, 1) = std::max(command_record_integer(kw, 1, 3), 1);
  const double start = command_record_real(kw, 1, 1);
  double end = command_record_real(kw, 1, 2);
  // An end time of zero means practically no end.
  if (end == 0.0) end = 1e20;
  rword(1) = start;
  rword(2) = end;
  // Makes the first exchange due as soon as the window opens.
  rword(3) = start;
  rword(4) = command_record_real(kw, 1, 3);
  rword(5) = command_record_real(kw, 1, 4);
  rword(6) = command_record_real(kw, 1, 5);
  const int32_t faces = ig(kFaceCount);
  std::vector<int32_t> mask(static_cast<size_t>(std::max(faces, 0)) + 1, 0);
  // Working copies, so the echo below still shows the type and ID as entered when "All" is
  // replaced by a part set.
  int32_t marked_type = type, marked_id = id;
  if (marked_type == kEntityAll) {
    marked_type = kEntityPartSet;
    marked_id = kPartSetAllWithMaterial;
  }
  mark_faces_in_entity_(mask, marked_type, marked_id, 0);
  if (marked_id == -1) error0_(kw, 1, 2, 2, kMsgInvalidEntityId, 1);
  for (int32_t f = 1; f <= faces; ++f) db_at(slot::ip_apollo_faces, f) = mask[f - 1] == 1 ? 1 : 0;
  const std::string_view name = command_text(kw, 1, 80);
  auto chars = db_view(slot::ip_apollo_file);
  // Blanks wipe the whole slot first, so a short name leaves no old characters behind for
  // file_stem to pick up.
  std::fill_n(chars.data(), chars.size(), ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), chars.size()), chars.data());
  ig(kApolloCoupling) = 1;
  write_iinfo_("[ APOLLO COUPLING ]", 0, 19, 0);
  write_blank_();
  write_cinfo_(info_label("  File name"), trim_blanks(name), kInfoLabelWidth, 80);
  write_cinfo_(info_label("  Entity type"), entity_name(type), kInfoLabelWidth, 20);
  write_iinfo_(info_label("  Entity ID"), id, kInfoLabelWidth, 1);
  write_iinfo_(info_label("  Max number of subcycle"), db_at(slot::ip_apollo_idata, 1),
               kInfoLabelWidth, 1);
  write_rinfo_(info_label("  Coupling start time"), start, kInfoLabelWidth);
  write_rinfo_(info_label("  Coupling end time"), end, kInfoLabelWidth);
  write_rinfo_(info_label("  Timeout"), rword(4), kInfoLabelWidth);
  write_rinfo_(info_label("  Initial APOLLO step size"), rword(5), kInfoLabelWidth);
  write_rinfo_(info_label("  Initial KESTROM step size"), rword(6), kInfoLabelWidth);
  write_blank_();
}

// Called every cycle. It exchanges only when one is due, then loads the structure with the stored
// pressures, so these keep acting between exchanges and after the window has closed.
void apollo_exchange_() {
  if (ig(kApolloCoupling) == 0) return;
  const double t = rg(kCurrentTime);
  if (t >= rword(1) && t <= rword(2) && t >= rword(3)) exchange(t);
  const int32_t faces = ig(kFaceCount);
  float* face_pressure = db_view(slot::ip_face_pressure).data();
  // Adds to the face pressures already there instead of replacing them, so contributions from
  // other loads survive.
  for (int32_t f = 1; f <= faces; ++f)
    face_pressure[f - 1] =
        static_cast<float>(face_pressure[f - 1] + db_at(slot::ip_apollo_pressure, f));
  // Nodal forces of the last pressures, every cycle.
  float* load_column = load_pressure_column();
  double* eforce = db_view(slot::ip_node_eforce).data();
  double area = 0.0, force_sum = 0.0, resultant[3] = {0.0, 0.0, 0.0}, maximum = 0.0;
  for (int32_t f = 1; f <= faces; ++f) {
    const int32_t ext = db_at(slot::ip_face_ext, f);
    if (db_at(slot::ip_apollo_faces, f) == 0 || ext == 0) continue;
    const double p = db_at(slot::ip_apollo_pressure, f), a = db_at(slot::ip_face_area, f);
    maximum = std::max(maximum, p);
    area += a;
    force_sum += p * a;
    for (int e = 0; e < 3; ++e)
      resultant[e] += p * a * db_at(slot::ip_face_norm, 3LL * (f - 1) + e + 1);
    add_face_pressure_forces(f, ext, p, a, eforce, load_column);
  }
  // The forces are already applied by now; only the output row depends on this test.
  if (!load_history_row_due()) return;
  // Area-weighted mean: pressure 10 on area 1 and 20 on area 3 give 70 / 4 = 17.5. The floor makes
  // it zero when no face is loaded.
  const double average = force_sum / std::max(area, 1e-10);
  fwrite_unit(kUnitApollo, "(e13.6,6e13.5)",
              {t, resultant[0], resultant[1], resultant[2], average, maximum, area});
}
