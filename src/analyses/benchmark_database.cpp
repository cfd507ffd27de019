// The eight built-in benchmark decks, the "bm=" option and the file the
// selected deck is written to.
#include "analyses/benchmark_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

#include "units.h"
#include "util.h"

namespace {

// Each item, the last one included, ends with a newline, so the blocks can be joined with + and
// the next keyword still starts on its own line.
std::string lines(std::initializer_list<std::string_view> items) {
  std::string out;
  for (std::string_view l : items) {
    out += l;
    out += '\n';
  }
  return out;
}

// Right after "*UNIT_SYSTEM" and "SI": the termination time and the three
// output intervals, all from the deck's parameter term.
const std::string kUnits = lines({"*UNIT_SYSTEM", "SI", "*TIME", "[%term]", "*OUTPUT",
                                  "[%term/100], [%term/1000], [%term*2]"});

// Decks 1 to 3: one block of copper elements of polynomial order po.
std::string element_deck(int po) {
  // kUnits refers to term, so each deck has to define that parameter; with 0.2 its output
  // intervals work out as 0.002, 0.0002 and 0.4. The po line is built apart from lines() because
  // its number is known only at run time. kUnits is itself filled during static initialisation, so
  // the deck functions must not be called from static initialisers of other source files.
  return lines({"*PARAMETER", "term = 0.2", "dx   = 20", "dy   = 20", "dz   = 10"}) +
         "po   = " + std::to_string(po) + "\n" + kUnits +
         lines({"*CHANGE_P-ORDER", "P, 1, [%po]", "*COMPONENT_BOX", "1, 1, [%dx], [%dy], [%dz]",
                "0, 0, 0, 1, 1, 0.5", "*MAT_JC", "1, 8960, 117e9, 0.355",
                "65e6, 356e6, 0.37, 0.013, 1.05, 293, 1377, 1", "*PART", "1, 1", "*END"});
}

// The coordinates depend on each other: the cylinder axis runs from z = 0.1 to 0.2 inside the box
// that ends at 0.3, the detonation point at 0.15 is the middle of that axis, and the plate starts
// at 0.5, clear of the box.
std::string particle_blast_with_structure() {
  return lines({"*PARAMETER", "term = 2.0e-3", "np   = 500000", "dx   = 10", "dy   = 10",
                "dz   = 2", "po   = 3"}) +
         kUnits +
         lines({"*COMPONENT_BOX",
                "1, 1, [%dx], [%dy], [%dz]",
                "0, 0, 0.5, 1, 1, 0.52",
                "*CHANGE_P-ORDER",
                "P, 1, [%po]",
                "*MAT_METAL",
                "1, 7800.0, 207.0e9, 0.3",
                "123",
                "*PART",
                "1, 1",
                "*CURVE",
                "123",
                "0.0,  800.0e6",
                "0.1, 1000.0e6",
                "0.2, 1100.0e6",
                "0.3, 1150.0e6",
                "0.4, 1175.0e6",
                "1.0, 1200.0e6",
                "*PARTICLE_DOMAIN",
                "P, 1, [%np]",
                "0.0, 0.0, 0.0, 1.0, 1.0, 1.0",
                "0, 0, 1, 0, 0, 0",
                "0, 1",
                "*PARTICLE_SOIL",
                "1",
                "dry, 1",
                "*PARTICLE_HE",
                "2",
                "c4, 2",
                "*PARTICLE_DETONATION",
                "100",
                "0.5, 0.5, 0.15",
                "*GEOMETRY_BOX",
                "1",
                "0.0, 0.0, 0.0, 1.0, 1.0, 0.3",
                "*GEOMETRY_CYLINDER",
                "2",
                "0.5, 0.5, 0.1, 0.5, 0.5, 0.2, 0.1",
                "*END"});
}

// Both pipes share R1, the inner one from 0 to R1 and the outer one from R1 to R2, so they meet
// without gap or overlap when R1 changes. The domain follows the same parameters: its y and z
// limits are R2 + L/3 = 0.115308 to either side. The hardening function starts at 65.0e6, since
// the two exponentials cancel at epsp = 0.
std::string particle_blast_without_structure() {
  return lines({"*PARAMETER", "term = 3.2e-5", "N    = 2.5e5", "L    = 0.3", "R1   = 0.012715",
                "R2   = 0.015308"}) +
         kUnits +
         lines({"*PARTICLE_DOMAIN",
                "0, 0, [%N]",
                "[-%L/2], [-%R2-%L/3], [-%R2-%L/3], [%L], [%R2+%L/3], [%R2+%L/3]",
                "0, 0, 0, 0, 0, 0",
                "*PARTICLE_SPH",
                "1",
                "1, 1",
                "*PARTICLE_HE",
                "2",
                "c4, 2",
                "*PARTICLE_DETONATION",
                "100",
                "0, 0, 0",
                "*GEOMETRY_PIPE",
                "1",
                "0, 0, 0, [%L], 0, 0, [%R1], [%R2]",
                "*GEOMETRY_PIPE",
                "2",
                "0, 0, 0, [%L], 0, 0, 0, [%R1]",
                "*MAT_METAL",
                "1, 8600.0, 1.23e11, 0.3 ",
                "1",
                "*FUNCTION",
                "1",
                "65.0e6 + 200.0e6*(exp(-0.2*epsp) - exp(-5.0*epsp))",
                "*END"});
}

// The sphere is centred at x = -rad with radius rad, so it just touches the plane x = 0 where the
// cylinder begins, whatever value rad takes.
std::string smoothed_particle_hydrodynamics() {
  return lines({"*PARAMETER", "term = 7.8e-4", "np   = 200000", "rad  = 0.0025"}) + kUnits +
         lines({"*COMPONENT_SPHERE",
                "1, 1, 4",
                "[-%rad], 0, 0, [%rad]",
                "*CHANGE_P-ORDER",
                "P, 1, 3",
                "*SMOOTH_MESH",
                "P, 1, 45.0",
                "*MAT_RIGID",
                "1, 7800.0",
                "*MAT_FLUID",
                "2, 1000.0, 2.25e9",
                "*PART",
                "1, 1",
                "*PARTICLE_DOMAIN",
                "P, 1, [%np], 0.0, 1.0e12",
                "-0.2, -0.2, -0.2,  0.5, 0.2, 0.2",
                "0, 0, 0, 0, 0, 0",
                "*PARTICLE_SPH",
                "1",
                "2, 1",
                "*GEOMETRY_CYLINDER ",
                "1",
                "0, 0, 0,  0.2, 0, 0,  0.025",
                "*INITIAL_VELOCITY",
                "P, 1, 884",
                "*END"});
}

// The sphere's lowest point is 0.015 - 0.005 = 0.01, exactly the top of the box, so the two touch
// from the start. At 1000 the sphere would cover 0.01 within the term of 1.0e-5, the full
// thickness of the box.
std::string contact_test_1() {
  return lines({"*PARAMETER", "term = 1.0e-5"}) + kUnits +
         lines({"*COMPONENT_SPHERE",
                "1, 1, 6",
                "0.0, 0.0, 0.015, 0.005",
                "*COMPONENT_BOX",
                "2, 2, 20, 20, 10",
                "-0.02, -0.02, 0.0, 0.02, 0.02, 0.01",
                "*CHANGE_P-ORDER",
                "ALL, 0, 3",
                "*MAT_RIGID",
                "1, 7800.0",
                "*MAT_METAL",
                "2, 2700.0, 70.0e9, 0.3, 2",
                "2",
                "*FUNCTION",
                "2",
                "220.0e6 + 150.0e6*epsp^0.2",
                "*PROP_DAMAGE_CL",
                "2, 2",
                "3.0e8",
                "*PART",
                "1, 1, 0, 0, 45.0",
                "2, 2, 0, 0, 0, 5.0e-9",
                "*CONTACT",
                "1",
                "ALL, 0, ALL, 0",
                "*INITIAL_VELOCITY",
                "P, 1, 0.0, 0.0, -1000.0",
                "*END"});
}

// The cylinder ends at x = 0.02 and the plate begins at 0.0201; at v0 = 500 that gap closes after
// 2e-7, early in the term of 1.0e-5. Parameter names here differ by case alone (A and a, B and b)
// and hold different values, so their spelling must be kept. dmg_max comes to 1 - 15.3/50 = 0.694.
std::string contact_test_2() {
  return lines({"*PARAMETER", "A       = 1850.0e6", "B       = 5100.0e6", "n       = 0.7464",
                "C       = 0.025", "Wc      = 50.0e6", "Wc0     = 15.3e6", "a       = 1.0e9",
                "b       = 4.0", "GI      = 1.0e4", "dmg_max = 1.0 - %Wc0/%Wc",
                "seed    = 123", "v0      = 500.0", "pf      = 1.0e15", "term    = 1.0e-5"}) +
         kUnits +
         lines({"*COMPONENT_CYLINDER",
                "1, 1, 20, 6",
                "0.01, 0.0, 0.0, 0.02, 0.0, 0.0, 0.0025",
                "*COMPONENT_BOX",
                "2, 2, 1, 5, 5",
                "0.0201, -0.015, -0.015,  0.0221, 0.015, 0.015",
                "*GEOMETRY_BOX",
                "1",
                "0.015, -0.005, -0.005, 0.02, 0.005, 0.005",
                "*CHANGE_P-ORDER",
                "P, 1, 3, 1",
                "*MAT_METAL",
                "1, 7800.0, 2.08e11, 0.3, 1",
                "1, 0, 0, [%C], 1.0",
                "*FUNCTION",
                "1",
                "%A + %B*epsp^%n",
                "*PROP_DAMAGE_CL",
                "1, 2",
                "[%Wc], [%GI]",
                "*INITIAL_DAMAGE_RANDOM",
                "P, 1, [%a], [%b], [%dmg_max]",
                "*MAT_RIGID",
                "2, 7850.0 ",
                "*PART",
                "1, 1",
                "2, 2",
                "*CONTACT",
                "1",
                "ALL, 0, ALL, 0, 0.1, [%pf]",
                "0, 0, 0, 0, 0, 0, 40",
                "*INITIAL_VELOCITY",
                "P, 1, [%v0], 0.0, 0.0",
                "*BC_MOTION",
                "P, 2, XYZ, XYZ",
                "*END"});
}

// Letters and digits only, so a drawn name holds no path separator, dot or space.
constexpr std::string_view kAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// One generator per process, seeded with the time and the process id, so
// that two runs started in the same second in one folder draw different
// names.
std::mt19937& name_generator() {
  // Seeded once, on the first call; later calls continue the same sequence.
  static std::mt19937 generator = [] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::seed_seq seed{static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()),
                       static_cast<uint32_t>(now.count()), static_cast<uint32_t>(getpid())};
    return std::mt19937(seed);
  }();
  // Returned by reference so that every draw advances the shared state; drawing from a copy would
  // repeat the same name on each retry. The draws take no lock.
  return generator;
}

}  // namespace

// The position in tests_ is the test's identity: the first deck added gets ID 1.
void BenchmarkDatabase::setTest(std::string name, std::string deck) {
  tests_.emplace_back(std::move(name), std::move(deck));
}

// The order of these calls fixes the IDs, 1 for the linear elements up to 8 for contact test 2, so
// a new deck belongs at the end. The list is not cleared first: a second call would append all
// eight again.
void BenchmarkDatabase::setDatabase() {
  setTest(std::string("Linear") + " elements", element_deck(1));
  setTest(std::string("Quadratic") + " elements", element_deck(2));
  setTest(std::string("Cubic") + " elements", element_deck(3));
  setTest("Particle blast with element structure", particle_blast_with_structure());
  setTest("Particle blast without element structure", particle_blast_without_structure());
  setTest("Smoothed-particle hydrodynamics", smoothed_particle_hydrodynamics());
  setTest("Contact test 1", contact_test_1());
  setTest("Contact test 2", contact_test_2());
}

// names[k] belongs to ID k + 1; whatever the caller's vector held before is dropped.
void BenchmarkDatabase::getTestList(int& count, std::vector<std::string>& names) const {
  count = static_cast<int>(tests_.size());
  names.clear();
  for (const auto& t : tests_) names.push_back(t.first);
}

// The ID must already be in range, as getTest checks; 0 would wrap to a huge index. A negative
// device adds no GPU lines, 0 adds only the *GPU block, and 2 adds *GPU followed by *GPU_DEVICE
// with 2.
std::string BenchmarkDatabase::deckText(int id, int device) const {
  std::string text;
  if (device >= 0) text += "*GPU\n1, 1, 1, 1\n";
  if (device > 0) text += "*GPU_DEVICE\n" + std::to_string(device) + "\n";
  return text + tests_[static_cast<size_t>(id - 1)].second;
}

// The buffer needs length + 1 characters, the last for the terminating zero.
void BenchmarkDatabase::generateName(char* buffer, int length) {
  std::mt19937& g = name_generator();
  for (int k = 0; k < length; ++k) buffer[k] = kAlphabet[g() % kAlphabet.size()];
  buffer[length] = '\0';
}

// False means only that the ID is out of range, which is also the result for every ID before
// setDatabase has filled the list. True does not promise that the file exists.
bool BenchmarkDatabase::getTest(int id, int device, std::string& fileName) const {
  if (id < 1 || id > static_cast<int>(tests_.size())) return false;
  const std::string text = deckText(id, device);
  constexpr int kNameLength = 20;
  char name[kNameLength + 1];
  // Created exclusively: a name another run holds draws again.
  int fd = -1;
  // Only a name already taken is worth another draw; any other error, such as a folder without
  // write permission, would meet the next name too. The limit of 100 keeps the loop finite.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    generateName(name, kNameLength);
    fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  // Set before the descriptor is tested, so the caller has a name even when creation failed.
  fileName = name;
  // A file that cannot be created is left to the start-up, which then fails
  // to open its input file.
  if (fd < 0) return true;
  size_t written = 0;
  while (written < text.size()) {
    // write may accept fewer bytes than asked, so each pass continues from the first unwritten
    // one.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  return true;
}

namespace benchmark {

// Reads an optional "g" with a device, then "t" with the ID: "t5" gives ID 5 and device -1, "gt5"
// device 0, "g2t5" device 2. The result is 0 on success, else kNoTest or kInvalidId. The upper
// limit of the ID is left to getTest.
int read_arg(std::string_view s, int& id, int& device) {
  device = -1;
  const size_t t = s.find('t'), g = s.find('g');
  if (t == std::string_view::npos) return kInvalidId;
  if (t + 1 == s.size()) return kNoTest;
  // The ID as far as its digits go; trailing characters are ignored.
  size_t end = t + 1;
  long value = 0;
  // The bound on value stops the loop after seven significant digits, so the result is at most
  // 9999999 and fits an int.
  while (end < s.size() && s[end] >= '0' && s[end] <= '9' && value < 1000000) {
    value = 10 * value + (s[end] - '0');
    ++end;
  }
  if (end == t + 1 || value <= 0) return kInvalidId;
  // Stored before the "g" part is checked, so id may have changed even when kInvalidId is
  // returned.
  id = static_cast<int>(value);
  if (g == std::string_view::npos) return 0;
  // A "g" after the "t", a device that is no number or one of more than 23
  // characters is an invalid selection.
  if (g > t) return kInvalidId;
  if (g + 1 == t) {
    device = 0;
    return 0;
  }
  // Here "g" stands before "t" with at least one character between them, so digits is never empty.
  const std::string_view digits = s.substr(g + 1, t - g - 1);
  if (digits.size() > 23) return kInvalidId;
  long d = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kInvalidId;
    // Clamping at every digit keeps the product small: even 23 nines end at 1000000 instead of
    // overflowing.
    d = std::min(10 * d + (c - '0'), 1000000L);
  }
  device = static_cast<int>(d);
  return 0;
}

// Any kind other than kNoTest gets the invalid-ID text.
void throw_error(int kind) {
  unit_write_line(kUnitScreen, kind == kNoTest ? " No benchmark test selected"
                                               : " Invalid benchmark test id");
  std::fflush(stdout);
  // An option error is a failure, whatever the text says.
  stop_code_(1);
}

}  // namespace benchmark
