// Column records and title boxes of the sensor result files.
#include "result_files.h"

namespace result_files {
namespace {

// "sensor.out"
constexpr ColumnRecord kSensorColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},
    {"#! X-displacement", 2, Form::kAlways},
    {"#! Y-displacement", 2, Form::kAlways},
    {"#! Z-displacement", 2, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},
    {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},
    {"#! Contact/applied pressure", 27, Form::kAlways},
    {"#! Impulse intensity", 17, Form::kImpulse},
    {"#! Stress XX", 5, Form::kAlways},
    {"#! Stress YY", 5, Form::kAlways},
    {"#! Stress ZZ", 5, Form::kAlways},
    {"#! Stress XY", 5, Form::kAlways},
    {"#! Stress YZ", 5, Form::kAlways},
    {"#! Stress ZX", 5, Form::kAlways},
    {"#! Strain XX", 28, Form::kAlways},
    {"#! Strain YY", 28, Form::kAlways},
    {"#! Strain ZZ", 28, Form::kAlways},
    {"#! Strain XY", 28, Form::kAlways},
    {"#! Strain YZ", 28, Form::kAlways},
    {"#! Strain ZX", 28, Form::kAlways},
    {"#! Effective stress (von Mises)", 5, Form::kAlways},
    {"#! Pressure", 27, Form::kAlways},
    {"#! First principal stress", 5, Form::kAlways},
    {"#! Pressure over yield stress", 0, Form::kAlways},
    {"#! Effective plastic strain", 25, Form::kAlways},
    {"#! Effective creep strain", 0, Form::kCreep},
    {"#! Volumetric strain", 28, Form::kAlways},
    {"#! Max principal surface strain", 28, Form::kAlways},
    {"#! Min principal surface strain", 28, Form::kAlways},
    {"#! Effective plastic strain rate", 12, Form::kAlways},
    {"#! Damage", 24, Form::kAlways},
    {"#! Temperature", 8, Form::kAlways},
    {"#! Burn fraction", 0, Form::kChemical},
    {"#! Martensite fraction", 0, Form::kPhaseTransformation},
    {"#! Plastic strain in Austenite", 0, Form::kPhaseTransformation},
    {"#! Plastic strain in Martensite", 0, Form::kPhaseTransformation},
};
// Four lines, each built from several adjacent literals that the compiler joins; a comma ends a
// line. A stray comma inside a line would split it in two, and a missing one at its end would
// merge it with the next. The names row holds 7 + 7 + 7 + 7 + 7 + 6 = 41 cells, one for each
// record above. Six of those records depend on the model (impulse, creep, burn fraction and three
// for phase transformation), yet their cells are fixed, so the columns after them keep their
// positions whatever the markers say.
constexpr std::string_view kSensorBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|",
    "#    time    |   id    |     x      |     y      |     z      |     dx     |     dy     |"
    "     dz     |     vx     |     vy     |     vz     | contact p  |    imp     |   sig-xx   |"
    "   sig-yy   |   sig-zz   |   sig-xy   |   sig-yz   |   sig-zx   |   eps-xx   |   eps-yy   |"
    "   eps-zz   |   eps-xy   |   eps-yz   |   eps-zx   |    seff    |     p      |    sig1    |"
    "    psy     |    epsp    |    epsc    |    epsv    |    eps1    |    eps2    |   rate     |"
    "    dmg     |     T      |     F      |     X      |   epsp_1   |   epsp_m   |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|",
};

// "sensor_thickness.out"
constexpr ColumnRecord kThicknessColumns[] = {
    {"#. Time", 3, Form::kAlways},         {"#$ Sensor id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways}, {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways}, {"#! Thickness", 33, Form::kAlways},
    {"#! X-direction", 0, Form::kAlways},   {"#! Y-direction", 0, Form::kAlways},
    {"#! Z-direction", 0, Form::kAlways},
};
// The nine records above are laid out two to a source line and read left to right, then down,
// which gives the cell order time, id, x, y, z, thickness, nx, ny, nz. The three direction records
// have quantity 0 and so no unit, while thickness carries a code. Seven cells stand in the first
// literal of each long line and two in the second.
constexpr std::string_view kThicknessBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|",
    "#    time    |   id    |     x      |     y      |     z      | thickness  |     nx     |"
    "     ny     |     nz     |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|",
};

// "sensor_part.out"
constexpr ColumnRecord kPartColumns[] = {
    {"#. Time", 3, Form::kAlways},      {"#$ Sensor id", 0, Form::kAlways},
    {"#! Stress XX", 5, Form::kAlways}, {"#! Stress YY", 5, Form::kAlways},
    {"#! Stress ZZ", 5, Form::kAlways}, {"#! Stress XY", 5, Form::kAlways},
    {"#! Stress YZ", 5, Form::kAlways}, {"#! Stress ZX", 5, Form::kAlways},
    {"#! Strain XX", 0, Form::kAlways}, {"#! Strain YY", 0, Form::kAlways},
    {"#! Strain ZZ", 0, Form::kAlways}, {"#! Strain XY", 0, Form::kAlways},
    {"#! Strain YZ", 0, Form::kAlways}, {"#! Strain ZX", 0, Form::kAlways},
};
// Fourteen cells: time, id, six stresses, six strains. Both tensors run xx, yy, zz, xy, yz, zx, so
// the last shear component is zx and not xz, as in sensor.out. The names differ from that file in
// spelling, sig_xx here against sig-xx there, which matters to a reader that looks columns up by
// name. The strain records here have quantity 0, hence no unit text, where sensor.out gives code
// 28.
constexpr std::string_view kPartBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|",
    "#    time    |   id    |   sig_xx   |   sig_yy   |   sig_zz   |   sig_xy   |   sig_yz   |"
    "   sig_zx   |   eps_xx   |   eps_yy   |   eps_zz   |   eps_xy   |   eps_yz   |   eps_zx   |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|",
};

// "sensor_air_blast.out"
constexpr ColumnRecord kAirBlastColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor ID", 0, Form::kAlways},
    {"#! Sensor X-coordinate", 21, Form::kAlways},
    {"#! Sensor Y-coordinate", 21, Form::kAlways},
    {"#! Sensor Z-coordinate", 21, Form::kAlways},
    {"#! Pressure", 27, Form::kAlways},
};
// Six cells for six records. The position cells are named xc, yc and zc, though the records use
// the same code 21 as the coordinates of the other sensors. The id cell is 9 wide and the others
// 12, so a full line is 1 + 5 * 12 + 9 + 6 = 76 characters.
constexpr std::string_view kAirBlastBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|",
    "#    time    |   ID    |     xc     |     yc     |     zc     |     p      |",
    "#------------|---------|------------|------------|------------|------------|",
};

// "section.out"
constexpr ColumnRecord kSectionColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Section id", 0, Form::kAlways},
    {"#! Resultant force", 10, Form::kAlways},
    {"#! Force in local X-direction", 10, Form::kAlways},
    {"#! Force in local Y-direction", 10, Form::kAlways},
    {"#! Force in local Z-direction", 10, Form::kAlways},
    {"#! Resultant moment", 15, Form::kAlways},
    {"#! Moment about local X-axis", 15, Form::kAlways},
    {"#! Moment about local Y-axis", 15, Form::kAlways},
    {"#! Moment about local Z-axis", 15, Form::kAlways},
    {"#! Section area", 19, Form::kAlways},
    {"#! Average temperature", 8, Form::kAlways},
    {"#! X-center of gravity", 21, Form::kAlways},
    {"#! Y-center of gravity", 21, Form::kAlways},
    {"#! Z-center of gravity", 21, Form::kAlways},
    {"#! Xx", 0, Form::kAlways},
    {"#! Xy", 0, Form::kAlways},
    {"#! Xz", 0, Form::kAlways},
    {"#! Yx", 0, Form::kAlways},
    {"#! Yy", 0, Form::kAlways},
    {"#! Yz", 0, Form::kAlways},
    {"#! Zx", 0, Form::kAlways},
    {"#! Zy", 0, Form::kAlways},
    {"#! Zz", 0, Form::kAlways},
};
// Twenty-four cells, split 7 + 7 + 7 + 3 over the literals of a line. For force and moment the
// resultant comes before its three local components, so F is column 3 and Fx column 4, M column 7
// and Mx column 8. The last nine, Xx to Zz, are grouped by their first letter and have quantity 0.
// Their record texts are as short as the cell names, so a change of order has to be made in both
// arrays with extra care.
constexpr std::string_view kSectionBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|",
    "#    time    |   id    |     F      |     Fx     |     Fy     |     Fz     |     M      |"
    "     Mx     |     My     |     Mz     |    area    |     T      |    COGx    |    COGy    |"
    "    COGz    |     Xx     |     Xy     |     Xz     |     Yx     |     Yy     |     Yz     |"
    "     Zx     |     Zy     |     Zz     |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|",
};

// "J_integral.out"
constexpr ColumnRecord kJIntegralColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ J-integral id", 0, Form::kAlways},
    {"#! J", 31, Form::kAlways},
    {"#! Area", 19, Form::kAlways},
};
// Four cells for four records, 1 + 3 * 12 + 9 + 4 = 50 characters to a line. The area shares code
// 19 with the section area and the witness areas, so it gets the same unit text as they do.
constexpr std::string_view kJIntegralBox[] = {
    "#",
    "#------------|---------|------------|------------|",
    "#    time    |   id    |     J      |    Area    |",
    "#------------|---------|------------|------------|",
};

// "witness.out"
constexpr ColumnRecord kWitnessColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command ID", 0, Form::kAlways},
    {"#! Enclosed hit area", 19, Form::kAlways},
    {"#! Perforated area", 19, Form::kAlways},
    {"#! X-center of gravity", 21, Form::kAlways},
    {"#! Y-center of gravity", 21, Form::kAlways},
    {"#! Z-center of gravity", 21, Form::kAlways},
    {"#! Enclosing radius", 35, Form::kAlways},
};
// Eight cells, the last one, R_enc, alone in the second literal of each long line. The id in
// column 2 is that of a command, not of a sensor, as its record text says. The two areas come
// first, enclosed before perforated, then the center of gravity, then the radius; the radius uses
// code 35, the same as the jet length in the SPH jet file.
constexpr std::string_view kWitnessBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|",
    "#    time    |   ID    |    A_enc   |    A_per   |     Xc     |     Yc     |     Zc     |"
    "    R_enc   |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|",
};

// "particle_sensor.out"
constexpr ColumnRecord kParticleSensorColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},
    {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},
    {"#! Air density", 4, Form::kAirParticles},
    {"#! HE density", 4, Form::kHeParticles},
    {"#! Soil density", 4, Form::kSoilParticles},
    {"#! SPH density", 4, Form::kSphParticles},
    {"#! Static gas pressure", 27, Form::kAlways},
    {"#! Number of particles", 0, Form::kAlways},
};
// clang-format off
constexpr std::string_view kParticleSensorBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
    "#    time    |   id    |     x      |     y      |     z      |     vx     |     vy     |     vz     |  rho_air   |   rho_he   |  rho_soil  |   rho_sph  |     p      |    N    |",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
};
// clang-format on

// "sph_sensor.out"
constexpr ColumnRecord kSphSensorColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},
    {"#! X-displacement", 2, Form::kAlways},
    {"#! Y-displacement", 2, Form::kAlways},
    {"#! Z-displacement", 2, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},
    {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},
    {"#! Velocity magnitude", 7, Form::kAlways},
    {"#! Effective stress (von Mises)", 5, Form::kAlways},
    {"#! Pressure", 27, Form::kAlways},
    {"#! Effective plastic strain", 25, Form::kAlways},
    {"#! Damage", 24, Form::kAlways},
    {"#! Temperature", 8, Form::kAlways},
    {"#! Volumetric strain", 28, Form::kAlways},
    {"#! Applied pressure", 27, Form::kAlways},
    {"#! Number of SPH nodes", 0, Form::kAlways},
};
// clang-format off
constexpr std::string_view kSphSensorBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
    "#    time    |   id    |     x      |     y      |     z      |     dx     |     dy     |     dz     |     vx     |     vy     |     vz     |    vabs    |  sig_eff   |     p      |    eps_p   |    dmg     |     T      |  eps_vol   | applied_p  |    N    |",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|---------|",
};
// clang-format on

// "sph_sensor_pressure.out", "sph_sensor_water_level.out", "sph_sensor_flow.out"
constexpr ColumnRecord kSphPressureColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! Pressure", 27, Form::kAlways},
};
// The opening line is "#" padded with blanks, unlike the bare "#" of the other boxes. The blanks
// belong to the string_view and count in its length, so trimming them would change the text held
// for this file. The three remaining lines have 1 + 12 + 9 + 12 + 3 = 37 characters.
constexpr std::string_view kSphPressureBox[] = {
    "#                                                 ",
    "#------------|---------|------------|",
    "#    time    |   id    |  pressure  |",
    "#------------|---------|------------|",
};
// Time and id match the pressure table above; the third record sets the file apart. The level has
// code 21, the one used for coordinates, so it is labelled with the same unit as a sensor
// position.
constexpr ColumnRecord kSphWaterLevelColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! Water level", 21, Form::kAlways},
};
// Same frame as the pressure box, with "level" in the third cell. The three small SPH files each
// own a full box and do not share the rules, so a column added to one leaves the other two
// untouched.
constexpr std::string_view kSphWaterLevelBox[] = {
    "#",
    "#------------|---------|------------|",
    "#    time    |   id    |   level    |",
    "#------------|---------|------------|",
};
// The third record carries code 1, which the particle sub-domain file uses for mass and oxygen. A
// change to what that code prints therefore reaches this column as well.
constexpr ColumnRecord kSphFlowColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! Flow", 1, Form::kAlways},
};
// Three cells of 12, 9 and 12 characters, in the order of the records above. The rule lines must
// keep those widths, or the bars no longer line up with the names row.
constexpr std::string_view kSphFlowBox[] = {
    "#",
    "#------------|---------|------------|",
    "#    time    |   id    |    flow    |",
    "#------------|---------|------------|",
};
// The columns of "cfd_sensor.out", thirteen in all. The magnitude follows its three velocity
// components, so vabs is column 9 and the pressure column 10. Every record is kAlways: the HE
// density keeps "#!" in each run, whereas the HE density in particle_sensor.out depends on the
// particle kinds of the domain. The box below has the matching cells, dens_gas before dens_he and
// the temperature last.
constexpr ColumnRecord kCfdSensorColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},
    {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},
    {"#! Velocity magnitude", 7, Form::kAlways},
    {"#! Pressure", 27, Form::kAlways},
    {"#! Gas density", 4, Form::kAlways},
    {"#! HE density", 4, Form::kAlways},
    {"#! Temperature", 8, Form::kAlways},
};
// clang-format off
constexpr std::string_view kCfdSensorBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|",
    "#    time    |   id    |     x      |     y      |     z      |     vx     |     vy     |     vz     |    vabs    |    pres    |  dens_gas  |  dens_he   |      T     |",
    "#------------|---------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|",
};
// clang-format on

}  // namespace

// Returns the thirteen sensor-side headers, the same for every run. The entries are not sorted by
// stream: 158 for cfd_sensor.out is followed by 139 for section.out, and 115 comes near the end. A
// search by stream thus has to walk the whole table and cannot bisect. No stream number here
// occurs twice or reappears in the particle table, and a new entry should keep it that way so that
// two files do not claim one stream.
std::span<const FileHeader> sensor_file_headers() {
  // The entries must outlive the call, since the caller gets a view of them; static gives them
  // that lifetime, and constexpr has them built at compile time, so no call order at start-up
  // matters. Each entry ties a name to a stream, a column array and a box. The compiler checks the
  // types, not that the number of records equals the number of cells, so a pair has to be kept in
  // step by hand.
  static constexpr FileHeader kHeaders[] = {
      {"sensor.out", 109, kSensorColumns, kSensorBox},
      {"particle_sensor.out", 132, kParticleSensorColumns, kParticleSensorBox},
      {"sph_sensor.out", 136, kSphSensorColumns, kSphSensorBox},
      {"sensor_thickness.out", 142, kThicknessColumns, kThicknessBox},
      {"sensor_part.out", 143, kPartColumns, kPartBox},
      {"sensor_air_blast.out", 155, kAirBlastColumns, kAirBlastBox},
      {"cfd_sensor.out", 158, kCfdSensorColumns, kCfdSensorBox},
      {"section.out", 139, kSectionColumns, kSectionBox},
      {"witness.out", 151, kWitnessColumns, kWitnessBox},
      {"J_integral.out", 140, kJIntegralColumns, kJIntegralBox},
      {"sph_sensor_pressure.out", 115, kSphPressureColumns, kSphPressureBox},
      {"sph_sensor_water_level.out", 116, kSphWaterLevelColumns, kSphWaterLevelBox},
      {"sph_sensor_flow.out", 127, kSphFlowColumns, kSphFlowBox},
  };
  // Yields a read-only view of all thirteen entries; a caller may keep the span or a pointer to an
  // entry for the rest of the run.
  return kHeaders;
}

}  // namespace result_files
