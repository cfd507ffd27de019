// Column records and title boxes of the global, node, element and part result
// files: the self-describing headers that post-processing reads.
#include "result_files.h"

namespace result_files {
namespace {
// "energy.out"
constexpr ColumnRecord kEnergyColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Internal - elastic energy", 6, Form::kAlways},
    {"#! Internal - plastic and viscous work", 6, Form::kAlways},
    {"#! Internal - thermal energy", 6, Form::kAlways},
    {"#! Internal - chemical energy", 6, Form::kChemical},
    {"#! Internal - dissipated fracture and delamination energy", 6, Form::kFracture},
    {"#! Kinetic  - rigid bodies", 6, Form::kAlways},
    {"#! Kinetic  - physical energy of deformable bodies", 6, Form::kAlways},
    {"#! Kinetic  - non-physical energy of deformable bodies", 6, Form::kAlways},
    {"#! Kinetic  - non-physical due to artificial contact mass", 6, Form::kAlways},
    {"#! Kinetic  - energy of free nodes and added mass", 6, Form::kAlways},
    {"#! External - mechanical work", 6, Form::kAlways},
    {"#! External - thermal work", 6, Form::kAlways},
    {"#! External - artificial damping energy", 6, Form::kAlways},
    {"#! Contact  - elastic energy", 6, Form::kAlways},
    {"#! Contact  - friction energy", 6, Form::kAlways},
    {"#! Contact  - damping energy", 6, Form::kAlways},
    {"#! Discrete particle - internal energy", 6, Form::kDiscrete},
    {"#! Discrete particle - kinetic energy", 6, Form::kDiscrete},
    {"#! Discrete particle - unburned chemical energy", 6, Form::kDiscreteUnburned},
    {"#! Discrete particle - energy flux across boundary", 6, Form::kDiscrete},
    {"#! SPH - artificial viscosity energy", 6, Form::kSph},
    {"#! Joint and damper - elastic energy", 6, Form::kJointOrDamper},
    {"#! Joint and damper - dissipated energy", 6, Form::kJointOrDamper},
    {"#! Point connector - dissipated energy", 6, Form::kPointConnector},
    {"#! CFD - internal energy", 6, Form::kCfd},
    {"#! CFD - kinetic energy", 6, Form::kCfd},
    {"#! CFD - undetonated energy", 6, Form::kCfd},
    {"#! CFD - energy flux across boundary", 6, Form::kCfd},
    {"#! Energy balance", 6, Form::kAlways},
};
// Adjacent string literals are joined by the compiler and only a comma ends a row, so the five
// literals of a row here form one string_view. A lost comma would merge two rows and still
// compile. A full row is 391 characters: the leading #, thirty cells of 12 and thirty bars. A
// group heading covers its cells plus the bars between them, so "internal energy" over five
// columns is 5 * 12 + 4 = 64 wide. From left to right the cells follow the order of
// kEnergyColumns, which has thirty records.
constexpr std::string_view kEnergyBox[] = {
    "#------------|----------------------------------------------------------------|-----------"
    "-----------------------------------------------------|------------------------------------"
    "--|--------------------------------------|------------------------------------------------"
    "---|------------|-------------------------|------------|----------------------------------"
    "-----------------|------------|",
    "#            |                        internal energy                         |           "
    "                  kinetic energy                     |            external work           "
    "  |            contact energy            |                 discrete particle              "
    "   |    SPH     |     rigid body joint    |            |                        CFD       "
    "                 |            |",
    "#            |------------|------------|------------|------------|------------|-----------"
    "-|-------------------------|------------|------------|------------|------------|----------"
    "--|------------|------------|------------|------------|------------|------------|---------"
    "---|------------|------------|------------|            |------------|------------|--------"
    "----|------------|            |",
    "#    time    |            |            |            |            |            |           "
    " |        deformable       | artificial |            |            |            |          "
    "  |            |            |            |            |            |            |         "
    "   | artificial |            |            |    SPR     |            |            |        "
    "    |            |  balance   |",
    "#            |  elastic   |  plastic   |  thermal   |  chemical  |  fracture  |   rigid   "
    " |------------|------------|  contact   |   eroded   | mechanical |  thermal   |  damping "
    "  |  elastic   |  friction  |  damping   |  internal  |  kinetic   |  unburned  |    flux "
    "   | viscosity  |  elastic   | dissipated |            |  internal  |  kinetic   |  unburn"
    "ed  |    flux    |            |",
    "#            |            |            |            |            |            |           "
    " |  physical  | m-scaling  |            |            |            |            |          "
    "  |            |            |            |            |            |            |         "
    "   |            |            |            |            |            |            |        "
    "    |            |            |",
    "#------------|------------|------------|------------|------------|------------|-----------"
    "-|------------|------------|------------|------------|------------|------------|----------"
    "--|------------|------------|------------|------------|------------|------------|---------"
    "---|------------|------------|------------|------------|------------|------------|--------"
    "----|------------|------------|",
};

// "dt.out"
constexpr ColumnRecord kDtColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Time step size", 20, Form::kAlways},
    {"#! Element time step size", 20, Form::kFiniteElements},
    {"#! SPH time step size", 20, Form::kSph},
    {"#! Discrete particle time step size", 20, Form::kDiscrete},
    {"#! Contact time step size", 20, Form::kContactOrDiscrete},
    {"#! Spring time step size", 20, Form::kSpring},
    {"#! Thermal time step size", 20, Form::kHeat},
    {"#! Rigid body joint time step size", 20, Form::kJoint},
    {"#! Rebar time step size", 20, Form::kRebar},
    {"#! Damper time step size", 20, Form::kDamper},
    {"#! CFD time step size", 20, Form::kCfd},
    {"#. Id of element with the smallest critical time step size", 0, Form::kAlways},
    {"#! Number of time steps", 0, Form::kAlways},
    {"#! Clock time", 100, Form::kAlways},
};
// Fifteen cells stand for the fifteen records of kDtColumns, ten of which carry a Form other than
// kAlways. The box is fixed text, so it draws those ten whatever their Form. Time and step sizes
// get 14 characters here instead of 12, the element id and step count get 9, and clock time gets
// 12: 198 characters, plus 15 bars and the #, make a row of 214. The short title dt_blast belongs
// to the discrete particle record and dt_rbj to the rigid body joint record.
constexpr std::string_view kDtBox[] = {
    "#                                                             ",
    "#--------------|--------------|--------------|--------------|--------------|--------------"
    "|--------------|--------------|--------------|--------------|--------------|--------------"
    "|---------|---------|------------|",
    "#     time     |      dt      |     dt_el    |    dt_sph    |   dt_blast   |  dt_contact  "
    "|  dt_spring   |  dt_thermal  |    dt_rbj    |   dt_rebar   |   dt_damper  |    dt_CFD    "
    "|  ID_el  | num dt  | clock time |",
    "#--------------|--------------|--------------|--------------|--------------|--------------"
    "|--------------|--------------|--------------|--------------|--------------|--------------"
    "|---------|---------|------------|",
};

// "node.out"
constexpr ColumnRecord kNodeColumns[] = {
    {"#. Time", 3, Form::kAlways},           {"#$ Node id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},  {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},  {"#! X-displacement", 2, Form::kAlways},
    {"#! Y-displacement", 2, Form::kAlways}, {"#! Z-displacement", 2, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},     {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},     {"#! X-acceleration", 9, Form::kAlways},
    {"#! Y-acceleration", 9, Form::kAlways}, {"#! Z-acceleration", 9, Form::kAlways},
    {"#! X-force", 10, Form::kAlways},       {"#! Y-force", 10, Form::kAlways},
    {"#! Z-force", 10, Form::kAlways},       {"#! Impulse intensity", 17, Form::kImpulse},
};
// The records above are laid out two per source line, so they have to be read across and then down
// to match these cells: time, node id, then x, y and z of position, displacement, velocity,
// acceleration and force, then impulse. That is 2 + 5 * 3 + 1 = 18 cells. Impulse is the one
// record here with a conditional Form, and because it comes last, no other column has a position
// that depends on it.
constexpr std::string_view kNodeBox[] = {
    "#                                       ",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
    "#    time    |   nid   |     x      |     y      |     z      |     dx     |     dy     | "
    "    dz     |     vx     |     vy     |     vz     |     ax     |     ay     |     az     |"
    "     fx     |     fy     |     fz     |  impulse   |",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
};

// "element.out"
constexpr ColumnRecord kElementColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Element id", 0, Form::kAlways},
    {"#$ Integration point id", 0, Form::kAlways},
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
    {"#! Volume", 18, Form::kAlways},
    {"#! Plastic strain", 25, Form::kAlways},
    {"#! Damage", 24, Form::kAlways},
};
// Two leading id columns, element and integration point, are both marked #$ in the records, so a
// row is identified by the pair and not by the element id alone. The shear terms run xy, yz, zx
// for stress and strain alike, which is not the common Voigt order yz, zx, xy; code that fills or
// reads columns 7 to 9 and 13 to 15 has to keep to the order given here. With volume, plastic
// strain and damage the row has 3 + 6 + 6 + 3 = 18 columns.
constexpr std::string_view kElementBox[] = {
    "#",
    "#------------|---------|---------|------------|------------|------------|------------|----"
    "--------|------------|------------|------------|------------|------------|------------|---"
    "---------|------------|------------|------------|",
    "#    time    |   id    |   ip    |   sig-xx   |   sig-yy   |   sig-zz   |   sig-xy   |   s"
    "ig-yz   |   sig-zx   |   eps-xx   |   eps-yy   |   eps-zz   |   eps-xy   |   eps-yz   |   "
    "eps-zx   |     vol    |   eps_pl   |   damage   |",
    "#------------|---------|---------|------------|------------|------------|------------|----"
    "--------|------------|------------|------------|------------|------------|------------|---"
    "---------|------------|------------|------------|",
};

// "part.out"
constexpr ColumnRecord kPartColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Part id", 0, Form::kAlways},
    {"#! Volume", 18, Form::kAlways},
    {"#! Physical mass", 1, Form::kAlways},
    {"#! Artificial mass added in mass scaling", 1, Form::kAlways},
    {"#! Artificial mass (% of physical mass)", 0, Form::kAlways},
    {"#! Physical kinetic energy", 6, Form::kAlways},
    {"#! Non-physical kinetic energy", 6, Form::kAlways},
    {"#! Eroded kinetic energy", 6, Form::kAlways},
    {"#! Elastic energy", 6, Form::kAlways},
    {"#! Plastic and viscous work", 6, Form::kAlways},
    {"#! Thermal energy", 6, Form::kAlways},
    {"#! Velocity in X-direction", 7, Form::kAlways},
    {"#! Velocity in Y-direction", 7, Form::kAlways},
    {"#! Velocity in Z-direction", 7, Form::kAlways},
    {"#! Momentum in X-direction", 16, Form::kAlways},
    {"#! Momentum in Y-direction", 16, Form::kAlways},
    {"#! Momentum in Z-direction", 16, Form::kAlways},
    {"#! Momentum of eroded mass in X-direction", 16, Form::kAlways},
    {"#! Momentum of eroded mass in Y-direction", 16, Form::kAlways},
    {"#! Momentum of eroded mass in Z-direction", 16, Form::kAlways},
    {"#! X-center of gravity", 21, Form::kAlways},
    {"#! Y-center of gravity", 21, Form::kAlways},
    {"#! Z-center of gravity", 21, Form::kAlways},
    {"#! Spin vector X-component", 14, Form::kAlways},
    {"#! Spin vector Y-component", 14, Form::kAlways},
    {"#! Spin vector Z-component", 14, Form::kAlways},
    {"#! Crack area", 19, Form::kCracks},
    {"#! Highest element mass scaling level", 0, Form::kAlways},
    {"#! Critical element time step size", 20, Form::kAlways},
    {"#. Id of element with the smallest critical time step size", 0, Form::kAlways},
};
// Headings are stacked over three rows: a group title, a rule that splits the group, and the title
// of the single column. A group of three columns is 3 * 12 + 2 = 38 wide, as over mass, kinetic
// energy and velocity. The % cell under mass is, by its record, artificial mass relative to
// physical mass and not to the total, so 5 added to 100 reads as 5 and not 4.76. Crack area is the
// only record with a conditional Form, and three unconditional ones follow it, so it is not at the
// end of the row.
constexpr std::string_view kPartBox[] = {
    "#                                       ",
    "#------------|---------|------------|--------------------------------------|--------------"
    "------------------------|------------|------------|------------|--------------------------"
    "------------|--------------------------------------|--------------------------------------"
    "|--------------------------------------|--------------------------------------|-----------"
    "-|------------|------------|---------|",
    "#            |         |            |                 mass                 |            ki"
    "netic energy            |            |            |            |                velocity  "
    "            |              momentum                |           eroded momentum            "
    "|           center of gravity          |                spin                  |           "
    " |            |            |         |",
    "#    time    | part id |   volume   |------------|------------|------------|------------|-"
    "-----------|------------|   elastic  |  plastic   |  thermal   |------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------| crack area"
    " |   max ms   |   min dt   |   eid   |",
    "#            |         |            |  physical  | m-scaling  |     %      |  physical  | "
    "m-scaling  |   eroded   |   energy   |    work    |   energy   |   x-dir    |   y-dir    |"
    "   z-dir    |   x-dir    |   y-dir    |   z-dir    |   x-dir    |   y-dir    |   z-dir    "
    "|    COGx    |    COGy    |    COGz    |     x      |     y      |     z      |           "
    " |            |            |         |",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|--------------------------------------"
    "|------------|------------|------------|------------|------------|------------|-----------"
    "-|------------|------------|---------|",
};

// "rigid.out"
constexpr ColumnRecord kRigidColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Rigid body (master) part id", 0, Form::kAlways},
    {"#! Displacement of the rigid body in X-direction", 2, Form::kAlways},
    {"#! Displacement of the rigid body in Y-direction", 2, Form::kAlways},
    {"#! Displacement of the rigid body in Z-direction", 2, Form::kAlways},
    {"#! Velocity of the rigid body in X-direction", 7, Form::kAlways},
    {"#! Velocity of the rigid body in Y-direction", 7, Form::kAlways},
    {"#! Velocity of the rigid body in Z-direction", 7, Form::kAlways},
    {"#! Acceleration of the rigid body in X-direction", 9, Form::kAlways},
    {"#! Acceleration of the rigid body in Y-direction", 9, Form::kAlways},
    {"#! Acceleration of the rigid body in Z-direction", 9, Form::kAlways},
    {"#! Rotation of the rigid body about X-axis", 13, Form::kAlways},
    {"#! Rotation of the rigid body about Y-axis", 13, Form::kAlways},
    {"#! Rotation of the rigid body about Z-axis", 13, Form::kAlways},
    {"#! Spin of the rigid body about X-axis", 14, Form::kAlways},
    {"#! Spin of the rigid body about Y-axis", 14, Form::kAlways},
    {"#! Spin of the rigid body about Z-axis", 14, Form::kAlways},
    {"#! Resulting force acting on the rigid body in X-direction", 10, Form::kAlways},
    {"#! Resulting force acting on the rigid body in Y-direction", 10, Form::kAlways},
    {"#! Resulting force acting on the rigid body in Z-direction", 10, Form::kAlways},
    {"#! Resulting torque about X-axis that is acting on the rigid body", 15, Form::kAlways},
    {"#! Resulting torque about Y-axis that is acting on the rigid body", 15, Form::kAlways},
    {"#! Resulting torque about Z-axis that is acting on the rigid body", 15, Form::kAlways},
    {"#! External work", 6, Form::kAlways},
};
// After time and id come seven vector triples in the order displacement, velocity, acceleration,
// rotation, spin, force and torque, and external work closes the row: 2 + 7 * 3 + 1 = 24 cells.
// The short titles are easy to mix up: rx to rz are rotations, ohmx to ohmz are spins, and mx to
// mz are torques, not masses or momenta. A triple moved in the records has to be moved in the
// title row as well, since nothing in the code ties the two together.
constexpr std::string_view kRigidBox[] = {
    "#                                                                     ",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
    "#    time    |   id    |     dx     |     dy     |     dz     |     vx     |     vy     | "
    "    vz     |     ax     |     ay     |     az     |     rx     |     ry     |     rz     |"
    "    ohmx    |    ohmy    |    ohmz    |     fx     |     fy     |     fz     |     mx     "
    "|     my     |     mz     |    wext    |",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
};

// "connector_rigid.out"
constexpr ColumnRecord kConnectorRigidColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Rigid connector id", 0, Form::kAlways},
    {"#! Displacement of the connector in X-direction", 2, Form::kAlways},
    {"#! Displacement of the connector in Y-direction", 2, Form::kAlways},
    {"#! Displacement of the connector in Z-direction", 2, Form::kAlways},
    {"#! Velocity of the connector in X-direction", 7, Form::kAlways},
    {"#! Velocity of the connector in Y-direction", 7, Form::kAlways},
    {"#! Velocity of the connector in Z-direction", 7, Form::kAlways},
    {"#! Acceleration of the connector in X-direction", 9, Form::kAlways},
    {"#! Acceleration of the connector in Y-direction", 9, Form::kAlways},
    {"#! Acceleration of the connector in Z-direction", 9, Form::kAlways},
    {"#! Rotation of the connector about X-axis", 13, Form::kAlways},
    {"#! Rotation of the connector about Y-axis", 13, Form::kAlways},
    {"#! Rotation of the connector about Z-axis", 13, Form::kAlways},
    {"#! Spin of the connector about X-axis", 14, Form::kAlways},
    {"#! Spin of the connector about Y-axis", 14, Form::kAlways},
    {"#! Spin of the connector about Z-axis", 14, Form::kAlways},
    {"#! Resulting force acting on the connector in X-direction", 10, Form::kAlways},
    {"#! Resulting force acting on the connector in Y-direction", 10, Form::kAlways},
    {"#! Resulting force acting on the connector in Z-direction", 10, Form::kAlways},
    {"#! Resulting torque about X-axis that is acting on the connector", 15, Form::kAlways},
    {"#! Resulting torque about Y-axis that is acting on the connector", 15, Form::kAlways},
    {"#! Resulting torque about Z-axis that is acting on the connector", 15, Form::kAlways},
    {"#! External work", 6, Form::kAlways},
};
// The column titles and rules are the same text as in kRigidBox, because a connector row has the
// same 24 quantities in the same order as a rigid body row. The two are still separate copies, as
// are their record arrays, so a column added to one table does not appear in the other. Only the
// first line differs: it is a bare # here, while kRigidBox pads it with spaces.
constexpr std::string_view kConnectorRigidBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
    "#    time    |   id    |     dx     |     dy     |     dz     |     vx     |     vy     | "
    "    vz     |     ax     |     ay     |     az     |     rx     |     ry     |     rz     |"
    "    ohmx    |    ohmy    |    ohmz    |     fx     |     fy     |     fz     |     mx     "
    "|     my     |     mz     |    wext    |",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
};

// "prescribed.out"
constexpr ColumnRecord kPrescribedColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Prescribed motion id", 0, Form::kAlways},
    {"#! Resultant reaction force", 10, Form::kAlways},
    {"#! Resultant reaction torque", 15, Form::kAlways},
    {"#! Resultant displacement", 2, Form::kAlways},
    {"#! Resultant velocity", 7, Form::kAlways},
    {"#! Reaction force in X-direction", 10, Form::kAlways},
    {"#! Reaction force in Y-direction", 10, Form::kAlways},
    {"#! Reaction force in Z-direction", 10, Form::kAlways},
    {"#! Reaction torque about X-axis", 15, Form::kAlways},
    {"#! Reaction torque about Y-axis", 15, Form::kAlways},
    {"#! Reaction torque about Z-axis", 15, Form::kAlways},
    {"#! Displacement in X-direction", 2, Form::kAlways},
    {"#! Displacement in Y-direction", 2, Form::kAlways},
    {"#! Displacement in Z-direction", 2, Form::kAlways},
    {"#! Velocity in X-direction", 7, Form::kAlways},
    {"#! Velocity in Y-direction", 7, Form::kAlways},
    {"#! Velocity in Z-direction", 7, Form::kAlways},
};
// Four resultants come first, force, torque, displacement and velocity, and their x, y and z
// components follow as triples in that same order, which makes 2 + 4 + 4 * 3 = 18 cells. The order
// is not that of the rigid body table, where displacement and velocity come before force and
// torque. For example, column 7 is the x reaction force here but the y velocity in rigid.out, so
// column numbers can't be carried from one table to the other.
constexpr std::string_view kPrescribedBox[] = {
    "#                                       ",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
    "#    time    |   id    |     f      |     t      |     d      |     v      |     fx     | "
    "    fy     |     fz     |     tx     |     ty     |     tz     |     dx     |     dy     |"
    "     dz     |     vx     |     vy     |     vz     |",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
};

// "prescribed_thermal.out"
constexpr ColumnRecord kPrescribedThermalColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Prescribed thermal id", 0, Form::kAlways},
    {"#! Heat influx", 6, Form::kAlways},
    {"#! Heat outflux", 6, Form::kAlways},
};
// Heat flowing in and heat flowing out have a column each, Qin and Qout, so the two directions can
// be told apart; the net exchange has no column of its own. The id cell is 9 characters wide and
// the others 12, which gives a row of 1 + 3 * 12 + 9 + 4 = 50 characters with the # and the four
// bars.
constexpr std::string_view kPrescribedThermalBox[] = {
    "#",
    "#------------|---------|------------|------------|",
    "#    time    |   id    |    Qin     |    Qout    |",
    "#------------|---------|------------|------------|",
};

// "coordinate_system.out"
constexpr ColumnRecord kCoordinateSystemColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Coordinate system id", 0, Form::kAlways},
    {"#. Coordinate system type", 0, Form::kAlways},
    {"#! Origin X", 21, Form::kAlways},
    {"#! Origin Y", 21, Form::kAlways},
    {"#! Origin Z", 21, Form::kAlways},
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
// The nine direction columns are grouped by axis: the capital letter names the axis and changes
// slowest, the small letter names the component. Column 10 is therefore Yx, the x component of the
// Y axis, after three leading columns, three for the origin and three for the X axis. A reader
// that takes the nine values as Xx, Yx, Zx and so on gets the transposed matrix, which for a
// rotation is its inverse. The type cell is as narrow as an id cell, 9 characters.
constexpr std::string_view kCoordinateSystemBox[] = {
    "#",
    "#------------|---------|---------|------------|------------|------------|------------|----"
    "--------|------------|------------|------------|------------|------------|------------|---"
    "---------|",
    "#    time    |   id    |  type   |     X0     |     Y0     |     Z0     |     Xx     |    "
    " Xy     |     Xz     |     Yx     |     Yy     |     Yz     |     Zx     |     Zy     |   "
    "  Zz     |",
    "#------------|---------|---------|------------|------------|------------|------------|----"
    "--------|------------|------------|------------|------------|------------|------------|---"
    "---------|",
};

// "add_mass.out"
constexpr ColumnRecord kAddMassColumns[] = {
    {"#. Time", 3, Form::kAlways},           {"#$ Add mass id", 0, Form::kAlways},
    {"#! Mass", 1, Form::kAlways},           {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},  {"#! Z-coordinate", 21, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},     {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},     {"#! X-momentum", 16, Form::kAlways},
    {"#! Y-momentum", 16, Form::kAlways},    {"#! Z-momentum", 16, Form::kAlways},
    {"#! Kinetic energy", 6, Form::kAlways},
};
// The records are again written two per source line and read across first. The box uses other
// words than the records in two places: the coordinates appear as COGx to COGz, and the momenta as
// ix to iz. With time, id and mass in front and wk for kinetic energy at the end, the row has 3 +
// 3 * 3 + 1 = 13 cells. Both names of a column need to change together if its meaning changes.
constexpr std::string_view kAddMassBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|",
    "#    time    |   id    |    mass    |    COGx    |    COGy    |    COGz    |     vx     | "
    "    vy     |     vz     |     ix     |     iy     |     iz     |     wk     |",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|",
};

// "frequency_cutoff.out"
constexpr ColumnRecord kFrequencyCutoffColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command ID", 0, Form::kAlways},
    {"#! Critical wave length", 35, Form::kAlways},
    {"#! Time step scale factor", 0, Form::kAlways},
    {"#! Non-physical kinetic energy", 6, Form::kAlways},
};
// Column 4, dt_sf, is a scale factor and not a time step, which the short title only hints at; the
// record spells it out. The column wk_ms is the non-physical kinetic energy, the quantity that the
// part table heads as "m-scaling" under kinetic energy. This table is defined before the contact
// tables but is listed near the end of the array in global_file_headers, so the order of
// definitions does not give the order of the headers.
constexpr std::string_view kFrequencyCutoffBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|",
    "#    time    |   ID    |   lambda   |   dt_sf    |   wk_ms    |",
    "#------------|---------|------------|------------|------------|",
};

// "contact.out"
constexpr ColumnRecord kContactColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Contact id", 0, Form::kAlways},
    {"#! Contact force in X-direction", 10, Form::kAlways},
    {"#! Contact force in Y-direction", 10, Form::kAlways},
    {"#! Contact force in Z-direction", 10, Form::kAlways},
    {"#! Elastic contact energy", 6, Form::kAlways},
    {"#! Friction energy", 6, Form::kAlways},
    {"#! Damping energy", 6, Form::kAlways},
    {"#! Added mass (artificial)", 1, Form::kAlways},
    {"#! Momentum in X-direction (artificial)", 16, Form::kAlways},
    {"#! Momentum in Y-direction (artificial)", 16, Form::kAlways},
    {"#! Momentum in Z-direction (artificial)", 16, Form::kAlways},
    {"#! Kinetic energy (artificial)", 6, Form::kAlways},
    {"#! Critical contact time step size", 20, Form::kAlways},
    {"#! Largest contact penetration", 23, Form::kAlways},
    {"#! Largest contact offset", 22, Form::kAlways},
    {"#. Id of the node that penetrates the most", 0, Form::kAlways},
    {"#. Id of node controlling time step size", 0, Form::kAlways},
    {"#! Heat transfer", 6, Form::kAlways},
    {"#! Contact area", 19, Form::kAlways},
};
// Only the three energies and the three momenta have a group heading, 38 characters wide each; the
// single columns keep their title in the middle row and are blank above and below. The two node
// ids use cells of 9 like the contact id, so a row is 17 * 12 + 3 * 9 + 20 bars + 1 = 252
// characters. The nodes are different ones in general: "nid pene" is the node that penetrates the
// most, "nid dt" the one that controls the time step. Their records start with #. while the
// contact id, which identifies the row, starts with #$.
constexpr std::string_view kContactBox[] = {
    "#                                         ",
    "#------------|---------|------------|------------|------------|---------------------------"
    "-----------|------------|--------------------------------------|------------|------------|"
    "------------|------------|---------|---------|------------|------------|",
    "#            |         |            |            |            |               energies    "
    "           |            |              momentum                |            |            |"
    "            |            |         |         |            |            |",
    "#    time    |   id    |     fx     |     fy     |     fz     |------------|------------|---"
    "---------| added mass |------------|------------|------------|    wkin    |     dt     |  m"
    "ax pene  |   max off  | nid pene|  nid dt |  heat flux |    area    |",
    "#            |         |            |            |            |  elastic   |  friction  |  d"
    "amping   |            |     x      |     y      |     z      |            |            |    "
    "        |            |         |         |            |            |",
    "#------------|---------|------------|------------|------------|------------|------------|---"
    "---------|------------|------------|------------|------------|------------|------------|---"
    "---------|------------|---------|---------|------------|------------|",
};

// "contact_force.out"
constexpr ColumnRecord kContactForceColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command ID", 0, Form::kAlways},
    {"#! Normal force X-component", 10, Form::kAlways},
    {"#! Normal force Y-component", 10, Form::kAlways},
    {"#! Normal force Z-component", 10, Form::kAlways},
    {"#! Shear force X-component", 10, Form::kAlways},
    {"#! Shear force Y-component", 10, Form::kAlways},
    {"#! Shear force Z-component", 10, Form::kAlways},
    {"#! Average contact pressure", 27, Form::kAlways},
    {"#! Maximum contact pressure", 27, Form::kAlways},
    {"#! Area", 19, Form::kAlways},
};
// Normal and shear force are kept as separate triples, Fn and Ft, so their sum is not a column and
// has to be formed component by component. For instance, the total x force is column 3 plus column
// 6. Average and maximum pressure come before the area in columns 9 and 10, and the area is the
// last of the eleven cells.
constexpr std::string_view kContactForceBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
    "#    time    |   ID    |    Fn_x    |    Fn_y    |    Fn_z    |     Ft_x   |    Ft_y    |"
    "    Ft_z    |    Pavg    |    Pmax    |    Area    |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|",
};

// "load_force.out"
constexpr ColumnRecord kLoadForceColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command id", 0, Form::kAlways},
    {"#! Resultant force", 10, Form::kAlways},
    {"#! X-force", 10, Form::kAlways},
    {"#! Y-force", 10, Form::kAlways},
    {"#! Z-force", 10, Form::kAlways},
    {"#! External work", 6, Form::kAlways},
};
// The resultant F comes before its components, so the x force is column 4 and not column 3. The
// force_interact table has the same seven cell widths and the same rules but puts the components
// first, which means that only the title row tells the two layouts apart. A script that goes by
// position must not treat them as the same.
constexpr std::string_view kLoadForceBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|",
    "#    time    |   id    |     F      |     Fx     |     Fy     |     Fz     |    wext    |",
    "#------------|---------|------------|------------|------------|------------|------------|",
};

// "load_pressure.out"
constexpr ColumnRecord kLoadPressureColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command id", 0, Form::kAlways},
    {"#! Resultant force", 10, Form::kAlways},
    {"#! X-force", 10, Form::kAlways},
    {"#! Y-force", 10, Form::kAlways},
    {"#! Z-force", 10, Form::kAlways},
    {"#! Area", 19, Form::kAlways},
    {"#! External work", 6, Form::kAlways},
};
// The first six columns agree with the load_force table. The area is then inserted before the
// external work, which moves the work from column 7 there to column 8 here. Each of the three long
// rows is split into two literals, and the second one holds just this last cell and its closing
// bar; leaving it off would still compile but give a row with seven cells for eight records.
constexpr std::string_view kLoadPressureBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|",
    "#    time    |   id    |     F      |     Fx     |     Fy     |     Fz     |    area    |"
    "    wext    |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|",
};

// "force_interact.out"
constexpr ColumnRecord kForceInteractColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ ID", 0, Form::kAlways},
    {"#! Force in X-direction", 10, Form::kAlways},
    {"#! Force in Y-direction", 10, Form::kAlways},
    {"#! Force in Z-direction", 10, Form::kAlways},
    {"#! Resultant force", 10, Form::kAlways},
    {"#! Resultant radial force", 10, Form::kAlways},
};
// Components come first here, then the resultant F in column 6 and the radial resultant Fr in
// column 7. In the load_force and load_pressure tables the resultant stands in column 3 instead.
// The id record is titled just "ID" and the cell "id", with no word on what kind of object it
// counts, so the file name has to supply that.
constexpr std::string_view kForceInteractBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|",
    "#    time    |   id    |     Fx     |     Fy     |     Fz     |     F      |     Fr     |",
    "#------------|---------|------------|------------|------------|------------|------------|",
};

// "undex.out"
constexpr ColumnRecord kUndexColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command ID", 0, Form::kAlways},
    {"#! Bubble X-coordinate", 21, Form::kAlways},
    {"#! Bubble Y-coordinate", 21, Form::kAlways},
    {"#! Bubble Z-coordinate", 21, Form::kAlways},
    {"#! Force X-component", 10, Form::kAlways},
    {"#! Force Y-component", 10, Form::kAlways},
    {"#! Force Z-component", 10, Form::kAlways},
    {"#! Average pressure on structure", 27, Form::kAlways},
    {"#! Maximum pressure on structure", 27, Form::kAlways},
    {"#! Area of loaded structure", 19, Form::kAlways},
    {"#! Bubble pressure", 27, Form::kAlways},
    {"#! Bubble radius", 35, Form::kAlways},
    {"#! Vertical migration", 2, Form::kAlways},
};
// Columns 3 to 5 are the position of the bubble and columns 6 to 8 the force, followed by average
// pressure, maximum pressure and area for the loaded structure. The last three columns return to
// the bubble: its pressure, radius and vertical migration. Pavg and Pmax thus describe the
// structure while Pbubble describes the bubble, although the three pressure columns are separated
// only by the area. In all the row has 2 + 4 * 3 = 14 cells.
constexpr std::string_view kUndexBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|",
    "#    time    |   ID    |     xc     |     yc     |     zc     |     Fx     |     Fy     |"
    "     Fz     |    Pavg    |    Pmax    |    Area    |  Pbubble   |   Radius   |  Migration |",
    "#------------|---------|------------|------------|------------|------------|------------|"
    "------------|------------|------------|------------|------------|------------|------------|",
};

// "load_em_cable.out"
constexpr ColumnRecord kLoadEmCableColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ id", 0, Form::kAlways},
    {"#! Force X-direction", 10, Form::kAlways},
    {"#! Force Y-direction", 10, Form::kAlways},
    {"#! Force Z-direction", 10, Form::kAlways},
};
// The smallest of the force tables: time, id and three components, without a resultant, an area or
// a work column. The magnitude has to be formed by the reader, so components 3, 0 and 4 give a
// force of 5. The row is 1 + 4 * 12 + 9 + 5 = 63 characters long, and its rule above and below
// must have the same length for the bars to line up.
constexpr std::string_view kLoadEmCableBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|",
    "#    time    |   ID    |     Fx     |     Fy     |     Fz     |",
    "#------------|---------|------------|------------|------------|",
};

// "apollo.out"
constexpr ColumnRecord kApolloColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Force X-component", 10, Form::kAlways},
    {"#! Force Y-component", 10, Form::kAlways},
    {"#! Force Z-component", 10, Form::kAlways},
    {"#! Average pressure", 27, Form::kAlways},
    {"#! Maximum pressure", 27, Form::kAlways},
    {"#! Area", 19, Form::kAlways},
};
// There is no id column, so a row is identified by its time alone and the x force is already
// column 2. All seven cells are therefore 12 wide and the row is 1 + 7 * 12 + 7 = 92 characters.
// In tables with an id the second cell is 9 wide and the forces start further right, so a parser
// that skips two columns before reading values would drop Fx here.
constexpr std::string_view kApolloBox[] = {
    "#",
    "#------------|------------|------------|------------|------------|------------|------------|",
    "#    time    |     Fx     |     Fy     |     Fz     |    Pavg    |    Pmax    |    Area    |",
    "#------------|------------|------------|------------|------------|------------|------------|",
};

// "sph_contact.out"
constexpr ColumnRecord kSphContactColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ SPH contact id", 0, Form::kAlways},
    {"#! Contact force in X-direction", 10, Form::kAlways},
    {"#! Contact force in Y-direction", 10, Form::kAlways},
    {"#! Contact force in Z-direction", 10, Form::kAlways},
    {"#! Elastic contact energy", 6, Form::kAlways},
    {"#! Friction energy", 6, Form::kAlways},
    {"#! Largest contact penetration", 23, Form::kAlways},
    {"#. Id of the node that penetrates the most", 0, Form::kAlways},
};
// This is a shortened form of the contact table: the forces, elastic energy and friction energy
// stay in columns 3 to 7, but there is no damping energy. What follows moves to the left, so the
// largest penetration is column 8 here and column 15 in contact.out. With two energies instead of
// three, the group heading is 2 * 12 + 1 = 25 characters wide. The last cell, nid, is the node
// with that penetration.
constexpr std::string_view kSphContactBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|-------------------------"
    "|------------|---------|",
    "#            |         |            |            |            |        energies         "
    "|            |         |",
    "#    time    |   id    |     fx     |     fy     |     fz     |------------|------------"
    "|  max pene  |   nid   |",
    "#            |         |            |            |            |  elastic   |  friction  "
    "|            |         |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|---------|",
};

// "spr.out"
constexpr ColumnRecord kSprColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ SPR id", 0, Form::kAlways},
    {"#! Damage", 0, Form::kAlways},
    {"#! Force in X-direction", 10, Form::kAlways},
    {"#! Force in Y-direction", 10, Form::kAlways},
    {"#! Force in Z-direction", 10, Form::kAlways},
    {"#! Torque about X-axis", 15, Form::kAlways},
    {"#! Torque about Y-axis", 15, Form::kAlways},
    {"#! Torque about Z-axis", 15, Form::kAlways},
    {"#! Normal displacement", 2, Form::kAlways},
    {"#! Shear displacement", 2, Form::kAlways},
    {"#! Dissipated energy", 6, Form::kAlways},
};
// Damage stands directly after the id, before the force, so the force triple starts in column 4
// rather than column 3. Torques follow in columns 7 to 9, then dn and ds for normal and shear
// displacement, and the dissipated energy, which the box simply calls "energy". That makes 3 + 3 +
// 3 + 3 = 12 cells, seven in the first literal of the row and five in the second.
constexpr std::string_view kSprBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|",
    "#    time    |   id    |   damage   |     fx     |     fy     |     fz     |     tx     "
    "|     ty     |     tz     |     dn     |     ds     |   energy   |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|",
};

// "spring.out"
constexpr ColumnRecord kSpringColumns[] = {
    {"#. Time", 3, Form::kAlways},           {"#$ Spring id", 0, Form::kAlways},
    {"#! Elongation", 2, Form::kAlways},     {"#! Total force", 10, Form::kAlways},
    {"#! Damping force", 10, Form::kAlways},
};
// The five records are written two to a source line with the last one alone, and they are read
// across before going down: time, id, elongation, total force, damping force. The damping force
// has its own column beside the total, so the two must not be swapped; both are 12 wide and would
// look right in the wrong order. The first line of the box is padded with spaces, which are part
// of the string.
constexpr std::string_view kSpringBox[] = {
    "#                                                 ",
    "#------------|---------|------------|------------|------------|",
    "#    time    |   id    | elongation |    ftot    |   fdamp    |",
    "#------------|---------|------------|------------|------------|",
};

// "merge.out"
constexpr ColumnRecord kMergeColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Merge interface id", 0, Form::kAlways},
    {"#! Force in X-direction", 10, Form::kAlways},
    {"#! Force in Y-direction", 10, Form::kAlways},
    {"#! Force in Z-direction", 10, Form::kAlways},
    {"#! Total force", 10, Form::kAlways},
    {"#! Delaminated area", 19, Form::kAlways},
    {"#! Delamination energy", 6, Form::kAlways},
    {"#! Maximum tensile stress", 5, Form::kAlways},
    {"#! Maximum shear stress", 5, Form::kAlways},
};
// The resultant force follows its components, in column 6, as in the force_interact table and
// unlike load_force. The next two titles, area_delam and enrg_delam, take 10 of the 12 characters
// in their cells, so there is little room for longer names without widening the rules too. The
// last two columns, sig and tau, are maxima of the tensile and the shear stress, not values at one
// common point as far as the titles say.
constexpr std::string_view kMergeBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
    "#    time    |   id    |     fx     |     fy     |     fz     |   force    | area_delam "
    "| enrg_delam |    sig     |    tau     |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
};

// "rigid_body_joint.out"
constexpr ColumnRecord kRigidBodyJointColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Joint id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},
    {"#! Displacement in X-direction", 2, Form::kAlways},
    {"#! Displacement in Y-direction", 2, Form::kAlways},
    {"#! Displacement in Z-direction", 2, Form::kAlways},
    {"#! Rotation about X-axis", 13, Form::kAlways},
    {"#! Rotation about Y-axis", 13, Form::kAlways},
    {"#! Rotation about Z-axis", 13, Form::kAlways},
    {"#! Force in X-direction", 10, Form::kAlways},
    {"#! Force in Y-direction", 10, Form::kAlways},
    {"#! Force in Z-direction", 10, Form::kAlways},
    {"#! Torque about X-axis", 15, Form::kAlways},
    {"#! Torque about Y-axis", 15, Form::kAlways},
    {"#! Torque about Z-axis", 15, Form::kAlways},
    {"#! Dissipated friction energy", 6, Form::kAlways},
    {"#! Elastic energy", 6, Form::kAlways},
    {"#! Translational penetration", 23, Form::kAlways},
    {"#! Rotational penetration", 13, Form::kAlways},
};
// Five triples follow time and id, in the order position, displacement, rotation, force and
// torque, then four single columns: 2 + 5 * 3 + 4 = 21 cells. The dissipated energy comes before
// the elastic energy here, while energy.out lists the joint's elastic energy first, so the two
// must be read by title. The literals cut cells in two, as with "rot-" and "pene", so a cell can
// only be edited by looking at both halves and keeping the joined width at 12.
constexpr std::string_view kRigidBodyJointBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|---------"
    "---|------------|------------|------------|------------|------------|------------|------"
    "------|",
    "#    time    |   id    |     xc     |     yc     |     zc     |     dx     |     dy     "
    "|     dz     |     rx     |     ry     |     rz     |     fx     |     fy     |     fz  "
    "   |     tx     |     ty     |     tz     | dissipated |  elastic   |  tr-pene   |  rot-"
    "pene  |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|---------"
    "---|------------|------------|------------|------------|------------|------------|------"
    "------|",
};

// "spot_weld.out"
constexpr ColumnRecord kSpotWeldColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ List id", 0, Form::kAlways},
    {"#! Elastic energy", 6, Form::kAlways},
    {"#! Dissipated energy", 6, Form::kAlways},
    {"#! Largest tensile force", 10, Form::kAlways},
    {"#! Largest shear force", 10, Form::kAlways},
    {"#! Maximum damage", 0, Form::kAlways},
    {"#! Number of failed connectors", 0, Form::kAlways},
    {"#! Critical time step size", 3, Form::kAlways},
};
// The first four columns, time, list id, elastic energy and dissipated energy, are the same as in
// the glue_line table, and then the layouts part. Here F_n and F_t are the largest tensile and
// shear force, scalars and not components of one vector. The count of failed connectors is a whole
// number and gets a cell of 9, the width used for ids, which puts the critical time step in column
// 9 three characters further left than a row of equal cells would.
constexpr std::string_view kSpotWeldBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|---------|------------|",
    "#    time    |   id    |   enrg_e   |   enrg_d   |    F_n     |    F_t     |    dmg     "
    "|  nfail  |     dt     |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|---------|------------|",
};

// "glue_line.out"
constexpr ColumnRecord kGlueLineColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ List id", 0, Form::kAlways},
    {"#! Elastic energy", 6, Form::kAlways},
    {"#! Dissipated energy", 6, Form::kAlways},
    {"#! Force in X-direction", 10, Form::kAlways},
    {"#! Force in Y-direction", 10, Form::kAlways},
    {"#! Force in Z-direction", 10, Form::kAlways},
    {"#! Maximum damage", 0, Form::kAlways},
    {"#! Delaminated area", 19, Form::kAlways},
};
// Force is given as a vector here, F_x to F_z in columns 5 to 7, where the spot weld table has two
// largest forces and the damage. As a result the maximum damage is column 8 here and column 7
// there. The title A_fail stands for the record "Delaminated area". All cells but the id are 12
// wide, so the rules have seven cells in the first literal and two in the second.
constexpr std::string_view kGlueLineBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|",
    "#    time    |   id    |   enrg_e   |   enrg_d   |    F_x     |    F_y     |    F_z     "
    "|    dmg     |   A_fail   |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|",
};

// "glue_surface.out"
constexpr ColumnRecord kGlueSurfaceColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command id", 0, Form::kAlways},
    {"#! Resultant force", 10, Form::kAlways},
    {"#! X-force", 10, Form::kAlways},
    {"#! Y-force", 10, Form::kAlways},
    {"#! Z-force", 10, Form::kAlways},
    {"#! Area", 19, Form::kAlways},
    {"#! Elastic energy", 6, Form::kAlways},
    {"#! Dissipated energy", 6, Form::kAlways},
    {"#! Maxiumum damage", 0, Form::kAlways},
};
// The first seven columns, up to the area, have the same order as the load_pressure table, with
// the resultant before the components. From column 8 on they differ: this table continues with the
// elastic energy Wel, the dissipated energy Wdiss and the damage, ten cells in all. The energies
// come after the forces here but before them in glue_line.out, so the two glue tables can't share
// one column map.
constexpr std::string_view kGlueSurfaceBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
    "#    time    |   id    |     F      |     Fx     |     Fy     |     Fz     |    area    "
    "|    Wel     |   Wdiss    |     dmg    |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|",
};

// "damper.out"
constexpr ColumnRecord kDamperColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Damper id", 0, Form::kAlways},
    {"#! Normal force", 10, Form::kAlways},
    {"#! Shear force", 10, Form::kAlways},
    {"#! Moment", 15, Form::kAlways},
    {"#! Compression", 2, Form::kAlways},
    {"#! Shear displacement", 2, Form::kAlways},
    {"#! Elastic energy", 6, Form::kAlways},
    {"#! Dissipated energy", 6, Form::kAlways},
};
// The columns pair up in the order of the box: Fn and Ft are the normal and shear force, dc and ds
// the compression and shear displacement, with the moment M between the two pairs. We and Wd close
// the row as elastic and dissipated energy. As Ft in this table is a scalar, it has one column,
// unlike the shear force triple of contact_force.out, which uses the titles Ft_x to Ft_z.
constexpr std::string_view kDamperBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|",
    "#    time    |   id    |     Fn     |     Ft     |     M      |     dc     |     ds     "
    "|     We     |     Wd     |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|",
};

// "bolt_force.out"
constexpr ColumnRecord kBoltForceColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Bolt id", 0, Form::kAlways},
    {"#! Normal force", 10, Form::kAlways},
    {"#! Shear force", 10, Form::kAlways},
    {"#! Absorbed energy", 6, Form::kAlways},
    {"#! Damage", 0, Form::kAlways},
    {"#! Axial X-direction", 0, Form::kAlways},
    {"#! Axial Y-direction", 0, Form::kAlways},
    {"#! Axial Z-direction", 0, Form::kAlways},
};
// The last three columns are a direction and not a force: xn, yn and zn are the components of the
// bolt axis, next to the scalar normal force fn. The normal force as a vector is not a column; it
// would take fn times those components, so 10 along (0, 1, 0) gives (0, 10, 0). The title eint
// means absorbed energy here, while the cfd_reactive_particle table uses the same four letters for
// the remaining chemical energy.
constexpr std::string_view kBoltForceBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|",
    "#    time    |   ID    |     fn     |     ft     |    eint    |    dmg     |     xn     "
    "|     yn     |     zn     |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|",
};

// "rebar.out"
constexpr ColumnRecord kRebarColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Rebar id", 0, Form::kAlways},
    {"#! Mass", 1, Form::kAlways},
    {"#! Kinetic energy", 6, Form::kAlways},
    {"#! Elastic energy", 6, Form::kAlways},
    {"#! Plastic energy", 6, Form::kAlways},
    {"#! Interface slip energy", 6, Form::kAlways},
};
// One mass and four energies follow time and id. The short titles differ only in the second
// letter, so the order matters: Wk kinetic, We elastic, Wp plastic, Ws interface slip. The closing
// bar of each row sits in a literal of its own because the seven cells already fill the first one;
// if it is dropped, the text still compiles but the last cell loses its right edge.
constexpr std::string_view kRebarBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|",
    "#    time    |   id    |    mass    |     Wk     |     We     |     Wp     |     Ws     "
    "|",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|",
};

// "sensor_rebar.out"
constexpr ColumnRecord kSensorRebarColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Sensor id", 0, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},
    {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},
    {"#! Axial stress", 5, Form::kAlways},
    {"#! Shear stress", 5, Form::kAlways},
    {"#! Axial force", 10, Form::kAlways},
    {"#! Shear force", 10, Form::kAlways},
    {"#! Plastic strain", 25, Form::kAlways},
    {"#! Plastic strain rate", 12, Form::kAlways},
    {"#! Damage", 0, Form::kAlways},
    {"#! Tangential slip", 2, Form::kAlways},
};
// Position and velocity fill columns 3 to 8, then come pairs: axial and shear stress, axial and
// shear force, plastic strain and its rate, and finally damage and slip. That gives 2 + 6 + 8 = 16
// cells. Stress and force both use the axial value first, so sig belongs with Fn and tau with Ft.
// The cell "rate" is split between two literals, with its last two spaces at the start of the next
// one, and those spaces have to stay for the bars to meet.
constexpr std::string_view kSensorRebarBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|----------"
    "--|------------|------------|",
    "#    time    |   id    |     x      |     y      |     z      |     vx     |     vy     "
    "|     vz     |    sig     |    tau     |     Fn     |     Ft     |    eps     |    rate  "
    "  |    dmg     |    slip    |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|----------"
    "--|------------|------------|",
};

// "pblast.out"
constexpr ColumnRecord kPblastColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Kinetic energy in detonation products and air", 6, Form::kAlways},
    {"#! Internal energy in detonation products and air", 6, Form::kAlways},
    {"#! Kinetic energy in soil", 6, Form::kAlways},
    {"#! Elastic energy in soil", 6, Form::kAlways},
    {"#! Dissipated damping energy in soil", 6, Form::kAlways},
    {"#! Dissipated friction energy in soil", 6, Form::kAlways},
    {"#! Energy flux across boundary of computational domain", 6, Form::kAlways},
    {"#! Contact energy", 6, Form::kAlways},
    {"#! X-momentum of detonation products and air", 16, Form::kAlways},
    {"#! Y-momentum of detonation products and air", 16, Form::kAlways},
    {"#! Z-momentum of detonation products and air", 16, Form::kAlways},
    {"#! X-momentum of soil", 16, Form::kAlways},
    {"#! Y-momentum of soil", 16, Form::kAlways},
    {"#! Z-momentum of soil", 16, Form::kAlways},
    {"#! Number of gas-gas particle collisions", 0, Form::kAlways},
};
// With no id column, the energies start in column 2. The gas has kinetic before internal energy,
// the reverse of the discrete particle and CFD columns in energy.out. Soil has four energies under
// one heading of 4 * 12 + 3 = 51 characters, and the friction cell is the last of them. The titles
// of columns 8 and 9 are spread over three rows and read downwards, as in "energy / of leaked /
// particles". Two momentum triples and the collision count bring the row to 16 cells.
constexpr std::string_view kPblastBox[] = {
    "#",
    "#------------|-------------------------|--------------------------------------------------"
    "-|------------|------------|--------------------------------------|-----------------------"
    "---------------|------------|",
    "#            |        gas energy       |                    soil energy                   "
    " |   energy   |            |             gas momentum             |            soil moment"
    "um             |            |",
    "#    time    |------------|------------|------------|------------|------------|-----------"
    "-| of leaked  |  contact   |------------|------------|------------|------------|----------"
    "--|------------| collisions |",
    "#            |  kinetic   |  internal  |  kinetic   |  elastic   |  damping   |  friction "
    " | particles  |   energy   |     x      |     y      |     z      |     x      |     y    "
    "  |     z      |            |",
    "#------------|------------|------------|------------|------------|------------|-----------"
    "-|------------|------------|------------|------------|------------|------------|----------"
    "--|------------|------------|",
};

// "pblast_contact.out"
constexpr ColumnRecord kPblastContactColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Part id", 0, Form::kAlways},
    {"#! Total impulse in X-direction", 26, Form::kAlways},
    {"#! Total impulse in Y-direction", 26, Form::kAlways},
    {"#! Total impulse in Z-direction", 26, Form::kAlways},
    {"#! Impulse in X-direction from air", 26, Form::kAlways},
    {"#! Impulse in Y-direction from air", 26, Form::kAlways},
    {"#! Impulse in Z-direction from air", 26, Form::kAlways},
    {"#! Impulse in X-direction from soil", 26, Form::kAlways},
    {"#! Impulse in Y-direction from soil", 26, Form::kAlways},
    {"#! Impulse in Z-direction from soil", 26, Form::kAlways},
    {"#! Impulse in X-direction from HE", 26, Form::kAlways},
    {"#! Impulse in Y-direction from HE", 26, Form::kAlways},
    {"#! Impulse in Z-direction from HE", 26, Form::kAlways},
    {"#! Maximum contact penetration", 23, Form::kAlways},
};
// Time and part id are followed by four groups of three cells and one cell for the largest
// penetration, so a row has 2 + 4 * 3 + 1 = 15 cells. A group heading spans 38 characters, three
// cells of 12 and the two bars between them. The middle row carries the rule under the group
// headings and, at the same height, the titles of the three columns that belong to no group. All
// rows must stay equally long for the bars to line up.
constexpr std::string_view kPblastContactBox[] = {
    "#",
    "#------------|---------|--------------------------------------|---------------------------"
    "-----------|--------------------------------------|--------------------------------------|"
    "------------|",
    "#            |         |             air impulse              |            total impulse  "
    "           |             soil impulse             |              HE impulse              |"
    "            |",
    "#    time    |   pid   |------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "  pene_max  |",
    "#            |         |     ix     |     iy     |     iz     |     ix     |     iy     | "
    "    iz     |     ix     |     iy     |     iz     |     ix     |     iy     |     iz     |"
    "            |",
    "#------------|---------|------------|------------|------------|------------|------------|-"
    "-----------|------------|------------|------------|------------|------------|------------|"
    "------------|",
};

// "slowburn.out"
constexpr ColumnRecord kSlowburnColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Grain id", 0, Form::kAlways},
    {"#! Mass", 1, Form::kAlways},
    {"#! Area", 19, Form::kAlways},
    {"#! Pressure", 27, Form::kAlways},
    {"#! Temperature", 8, Form::kAlways},
    {"#! Burn rate", 7, Form::kAlways},
    {"#! X-coordinate", 21, Form::kAlways},
    {"#! Y-coordinate", 21, Form::kAlways},
    {"#! Z-coordinate", 21, Form::kAlways},
    {"#! X-velocity", 7, Form::kAlways},
    {"#! Y-velocity", 7, Form::kAlways},
    {"#! Z-velocity", 7, Form::kAlways},
    {"#! Spin", 14, Form::kAlways},
    {"#! Force in X-direction", 10, Form::kAlways},
    {"#! Force in Y-direction", 10, Form::kAlways},
    {"#! Force in Z-direction", 10, Form::kAlways},
    {"#! Torque about X-axis", 15, Form::kAlways},
    {"#! Torque about Y-axis", 15, Form::kAlways},
    {"#! Torque about Z-axis", 15, Form::kAlways},
};
// The mass cell is 13 characters wide, one more than the other value cells, in both rules and in
// the title row, so the bars behind it stand one place further right than usual. Spin is a single
// column here, where the rigid body table has three, which makes the force start in column 15: 7
// single columns, 3 for position, 3 for velocity and 1 for spin come before it. The torque triple
// then ends the row at column 20.
constexpr std::string_view kSlowburnBox[] = {
    "#",
    "#------------|---------|-------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|",
    "#    time    |   id    |    mass     |    area    |     p      |     T      |    rate    "
    "|     x      |     y      |     z      |     vx     |     vy     |     vz     |    spin    "
    "|     fx     |     fy     |     fz     |     tx     |     ty     |     tz     |",
    "#------------|---------|-------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|",
};

// "load_thermal_surface.out"
constexpr ColumnRecord kLoadThermalSurfaceColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command id", 0, Form::kAlways},
    {"#! Energy", 6, Form::kAlways},
    {"#! Maximum negative heat flux", 32, Form::kAlways},
    {"#! Maximum positive heat flux", 32, Form::kAlways},
};
// The short titles qmin and qmax correspond to the records "Maximum negative heat flux" and
// "Maximum positive heat flux". So qmin is the extreme on the negative side and not the smallest
// flux in size: with fluxes of -8, -1 and 3, those two titles point to -8 and 3. Energy comes
// first, in column 3, and both fluxes follow it.
constexpr std::string_view kLoadThermalSurfaceBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|",
    "#    time    |   id    |   energy   |    qmin    |    qmax    |",
    "#------------|---------|------------|------------|------------|",
};

// "load_thermal_body.out"
constexpr ColumnRecord kLoadThermalBodyColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ Command id", 0, Form::kAlways},
    {"#! Energy", 6, Form::kAlways},
    {"#! Maximum local power density", 34, Form::kAlways},
};
// The capital Q in Qmax matters: this column is a local power density, while the small q of the
// load_thermal_surface table is a heat flux. Only the maximum is listed here, with no counterpart
// for the negative side, so the row has four cells against five in that table. Time, id and energy
// take the same first three places in both.
constexpr std::string_view kLoadThermalBodyBox[] = {
    "#",
    "#------------|---------|------------|------------|",
    "#    time    |   id    |   energy   |    Qmax    |",
    "#------------|---------|------------|------------|",
};

// "load_pressure_sph.out"
constexpr ColumnRecord kLoadPressureSphColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ id", 0, Form::kAlways},
    {"#! Force X-direction", 10, Form::kAlways},
    {"#! Force Y-direction", 10, Form::kAlways},
    {"#! Force Z-direction", 10, Form::kAlways},
    {"#! Average pressure", 27, Form::kAlways},
    {"#! X-center of gravity", 21, Form::kAlways},
    {"#! Y-center of gravity", 21, Form::kAlways},
    {"#! Z-center of gravity", 21, Form::kAlways},
    {"#! Average distance from COG", 22, Form::kAlways},
    {"#! Area", 19, Form::kAlways},
    {"#! Volume", 18, Form::kAlways},
    {"#! External work", 6, Form::kAlways},
};
// The three force components are followed by an average pressure, without a maximum beside it as
// in other pressure tables. Next come the centre of gravity, in columns 7 to 9, and davg, which by
// its record is the average distance from that point and not a displacement. Area, volume and
// external work complete the row of 2 + 3 + 1 + 3 + 4 = 13 cells. The work is thus the last
// column, as it also is in load_force.out and load_pressure.out.
constexpr std::string_view kLoadPressureSphBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|",
    "#    time    |   ID    |     Fx     |     Fy     |     Fz     |    pres    |    cogx    "
    "|    cogy    |    cogz    |    davg    |    area    |   volume   |    Wext    |",
    "#------------|---------|------------|------------|------------|------------|------------"
    "|------------|------------|------------|------------|------------|------------|",
};

// Columns of "cfd.out". There is no id record, so the file has one row per time, and all thirteen
// records use Form::kAlways, whereas the four CFD energies in kEnergyColumns are tagged
// Form::kCfd. The energies come in the same order as there: internal, kinetic, undetonated, flux
// across the boundary. Speed of sound stands before velocity, matching cmax and vmax in the box,
// and the step count has the narrow last cell, 7 characters under the title N.
constexpr ColumnRecord kCfdColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#! Time step size", 3, Form::kAlways},
    {"#! Internal energy", 6, Form::kAlways},
    {"#! Kinetic energy", 6, Form::kAlways},
    {"#! Undetonated energy", 6, Form::kAlways},
    {"#! Energy flux across boundary", 6, Form::kAlways},
    {"#! X-momentum", 16, Form::kAlways},
    {"#! Y-momentum", 16, Form::kAlways},
    {"#! Z-momentum", 16, Form::kAlways},
    {"#! Maximum speed-of sound", 7, Form::kAlways},
    {"#! Maximum velocity", 7, Form::kAlways},
    {"#! Total mass", 1, Form::kAlways},
    {"#! Number of time steps", 0, Form::kAlways},
};
// clang-format off
constexpr std::string_view kCfdBox[] = {
    "#",
    "#------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|-------|",
    "#    time    |   dt_cfd   |     Wi     |     Wk     |     Wc     |     Wf     |    momx    |    momy    |    momz    |    cmax    |    vmax    |    mass    |   N   |",
    "#------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|------------|-------|",
};
// clang-format on

constexpr ColumnRecord kCfdReactiveParticleColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ id", 0, Form::kAlways},
    {"#! Mass", 1, Form::kAlways},
    {"#! Remaining chemical energy", 6, Form::kAlways},
    {"#! X-center of gravity", 21, Form::kAlways},
    {"#! Y-center of gravity", 21, Form::kAlways},
    {"#! Z-center of gravity", 21, Form::kAlways},
};
// Belongs to "cfd_reactive_particle.out". The title eint stands for the record "Remaining chemical
// energy", so it is the energy still to be released and not the internal energy that the letters
// suggest. Mass comes before it and the centre of gravity after it, which gives seven cells: time,
// id, two scalars and one triple. The literals fit on one source line each, so a row here is
// exactly one literal.
constexpr std::string_view kCfdReactiveParticleBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|------------|",
    "#    time    |   ID    |    mass    |    eint    |    COGx    |    COGy    |    COGz    |",
    "#------------|---------|------------|------------|------------|------------|------------|",
};

// Columns of "cfd_contact.out". The row is identified by time together with pid, which is the
// record marked #$. The forces have no resultant column, and the external work follows directly in
// column 6, one place earlier than in load_force.out, where the resultant stands before the
// components.
constexpr ColumnRecord kCfdContactColumns[] = {
    {"#. Time", 3, Form::kAlways},
    {"#$ pid", 0, Form::kAlways},
    {"#! Force X-direction", 10, Form::kAlways},
    {"#! Force Y-direction", 10, Form::kAlways},
    {"#! Force Z-direction", 10, Form::kAlways},
    {"#! External work", 6, Form::kAlways},
};
// Six cells match the six records above, with PID as the 9 wide one, so each long row is 1 + 5 *
// 12 + 9 + 6 = 76 characters. Title row and rules are written separately, and the compiler does
// not compare their lengths; a cell added to one of them has to be added to the other two and to
// the record array.
constexpr std::string_view kCfdContactBox[] = {
    "#",
    "#------------|---------|------------|------------|------------|------------|",
    "#    time    |   PID   |     Fx     |     Fy     |     Fz     |    Wext    |",
    "#------------|---------|------------|------------|------------|------------|",
};

}  // namespace

// Joins the name, number, column records and title box of each result file and hands out a
// read-only view of the whole list. Nothing is built or copied per call: the array is a
// compile-time constant, so calls are cheap and need no prior setup. The view stays valid until
// the program ends, and callers must not try to free or change what it points to. The function
// takes no arguments and does not select by model content; the Form in the records is the only
// trace of that.
std::span<const FileHeader> global_file_headers() {
  // The array has to be static, since the returned span only points at it and would dangle if the
  // array lived on the stack. Its 41 numbers run from 100 to 164 with gaps, are all different and
  // are not sorted, so an entry must be looked up by its number and not by offset: dt.out has 108
  // but is the second entry. A new entry needs an unused number. Records and box are paired by
  // hand, and because entries accept arrays of any length, a box from another file would compile
  // unnoticed.
  static constexpr FileHeader kHeaders[] = {
      {"energy.out", 100, kEnergyColumns, kEnergyBox},
      {"dt.out", 108, kDtColumns, kDtBox},
      {"node.out", 104, kNodeColumns, kNodeBox},
      {"element.out", 105, kElementColumns, kElementBox},
      {"part.out", 106, kPartColumns, kPartBox},
      {"rigid.out", 102, kRigidColumns, kRigidBox},
      {"connector_rigid.out", 118, kConnectorRigidColumns, kConnectorRigidBox},
      {"prescribed.out", 103, kPrescribedColumns, kPrescribedBox},
      {"prescribed_thermal.out", 119, kPrescribedThermalColumns, kPrescribedThermalBox},
      {"coordinate_system.out", 120, kCoordinateSystemColumns, kCoordinateSystemBox},
      {"add_mass.out", 128, kAddMassColumns, kAddMassBox},
      {"contact.out", 101, kContactColumns, kContactBox},
      {"contact_force.out", 152, kContactForceColumns, kContactForceBox},
      {"load_force.out", 133, kLoadForceColumns, kLoadForceBox},
      {"load_pressure.out", 134, kLoadPressureColumns, kLoadPressureBox},
      {"force_interact.out", 146, kForceInteractColumns, kForceInteractBox},
      {"undex.out", 154, kUndexColumns, kUndexBox},
      {"load_em_cable.out", 164, kLoadEmCableColumns, kLoadEmCableBox},
      {"apollo.out", 153, kApolloColumns, kApolloBox},
      {"sph_contact.out", 111, kSphContactColumns, kSphContactBox},
      {"spr.out", 112, kSprColumns, kSprBox},
      {"spring.out", 113, kSpringColumns, kSpringBox},
      {"merge.out", 114, kMergeColumns, kMergeBox},
      {"rigid_body_joint.out", 117, kRigidBodyJointColumns, kRigidBodyJointBox},
      {"spot_weld.out", 137, kSpotWeldColumns, kSpotWeldBox},
      {"glue_line.out", 138, kGlueLineColumns, kGlueLineBox},
      {"glue_surface.out", 135, kGlueSurfaceColumns, kGlueSurfaceBox},
      {"damper.out", 145, kDamperColumns, kDamperBox},
      {"bolt_force.out", 160, kBoltForceColumns, kBoltForceBox},
      {"rebar.out", 124, kRebarColumns, kRebarBox},
      {"sensor_rebar.out", 123, kSensorRebarColumns, kSensorRebarBox},
      {"slowburn.out", 126, kSlowburnColumns, kSlowburnBox},
      {"pblast.out", 110, kPblastColumns, kPblastBox},
      {"pblast_contact.out", 107, kPblastContactColumns, kPblastContactBox},
      {"load_thermal_surface.out", 141, kLoadThermalSurfaceColumns, kLoadThermalSurfaceBox},
      {"load_thermal_body.out", 147, kLoadThermalBodyColumns, kLoadThermalBodyBox},
      {"load_pressure_sph.out", 162, kLoadPressureSphColumns, kLoadPressureSphBox},
      {"frequency_cutoff.out", 156, kFrequencyCutoffColumns, kFrequencyCutoffBox},
      {"cfd.out", 159, kCfdColumns, kCfdBox},
      {"cfd_contact.out", 163, kCfdContactColumns, kCfdContactBox},
      {"cfd_reactive_particle.out", 161, kCfdReactiveParticleColumns, kCfdReactiveParticleBox},
  };
  // The built-in array converts to a span that takes its length from the array type, here 41, so
  // adding or removing an entry needs no separate count. Only a pointer and a length are returned,
  // and the entries keep the order in which they are written above.
  return kHeaders;
}

}  // namespace result_files
