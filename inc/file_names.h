// Output file-name table: the output folder and the full names of the files
// the solver writes under fixed names, filled once at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Keeps one program-wide table of output file names in fixed-width character fields, addressed by
// slot number. Start-up runs in a set order: set_output_folder stores the folder, then
// output_file_names_ builds the names from it, so a folder set after the fill does not reach names
// already built. Readers then pass a kSlot constant to file_name_slot and get a string without the
// padding. The width covers folder and file name together, so a long folder leaves less room for
// the name.
inline constexpr int kFileNameWidth = 1000;
// Equals the highest slot number, not the count of filled slots; the unfilled numbers still own a
// row.
inline constexpr int kFileNameSlots = 103;

// Plain arrays and one integer, with no pointers, so the whole table is a single block: 1000 + 4 +
// 103 * 1000 = 104004 bytes with a four-byte int32_t. Changing the width or the slot count moves
// the rows, so all code using the table must be rebuilt together.
struct FileNames {
  // Blanks, not a terminating null, fill the rest of the field, so it must not be handed to
  // functions that expect a C string.
  char folder[kFileNameWidth];
  int32_t folder_length;
  char slot[kFileNameSlots][kFileNameWidth];  // slot k is slot[k - 1]
};
// Declaration only: exactly one source file may define the object, and all users share it. The
// struct has no lock, so the fill must be finished before other threads read.
extern FileNames file_names_;

// Slot numbers, the identity of each file for every reader (18, 19 and 30
// are never filled).
inline constexpr int kSlotEnergy = 1;
// Numbers are 1-based while the array is 0-based: 2 selects slot[1]. Indexing with the constant
// itself would give the next file's name.
inline constexpr int kSlotContact = 2;
inline constexpr int kSlotRigid = 3;
inline constexpr int kSlotPrescribed = 4;
inline constexpr int kSlotNode = 5;
inline constexpr int kSlotElement = 6;
inline constexpr int kSlotPart = 7;
inline constexpr int kSlotPblastContact = 8;
inline constexpr int kSlotPblast = 9;
inline constexpr int kSlotForceDisplacement = 10;
inline constexpr int kSlotInfo = 11;
inline constexpr int kSlotMerge = 12;
inline constexpr int kSlotLauncher = 13;
inline constexpr int kSlotMemory = 14;
inline constexpr int kSlotTimeStep = 15;
inline constexpr int kSlotDump = 16;
inline constexpr int kSlotState = 17;
// Numbering resumes at 20, which is slot[19]; rows slot[17] and slot[18] stay in place so that k -
// 1 holds for the later numbers.
inline constexpr int kSlotSphContact = 20;
inline constexpr int kSlotSpr = 21;
inline constexpr int kSlotSpring = 22;
inline constexpr int kSlotMergeOut = 23;
inline constexpr int kSlotAttention = 24;
inline constexpr int kSlotSphSensorPressure = 25;
inline constexpr int kSlotSphSensorWaterLevel = 26;
inline constexpr int kSlotRigidBodyJoint = 27;
inline constexpr int kSlotList = 28;
inline constexpr int kSlotBinaryInfo = 29;
inline constexpr int kSlotSensor = 31;
inline constexpr int kSlotConnectorRigid = 32;
inline constexpr int kSlotPrescribedThermal = 33;
inline constexpr int kSlotCoordinateSystem = 34;
inline constexpr int kSlotStateBinary = 35;
inline constexpr int kSlotPblastSensor = 36;
inline constexpr int kSlotError = 37;
inline constexpr int kSlotPsoil = 38;
inline constexpr int kSlotPsoilContact = 39;
// Each number is written out, so inserting a line shifts no other slot, but a repeated number
// compiles without complaint and makes two files share one name.
inline constexpr int kSlotContactPartForces = 40;
inline constexpr int kSlotSensorRebar = 41;
inline constexpr int kSlotRebar = 42;
inline constexpr int kSlotIndex = 43;
inline constexpr int kSlotErodedElements = 44;
inline constexpr int kSlotSlowburn = 45;
inline constexpr int kSlotSphSensorFlow = 46;
inline constexpr int kSlotStateBlast = 47;
inline constexpr int kSlotFragmentList = 48;
inline constexpr int kSlotCommandFileCopy = 49;
inline constexpr int kSlotAddMass = 50;
inline constexpr int kSlotParticleDomain = 51;
inline constexpr int kSlotParticleSubDomain = 52;
inline constexpr int kSlotStateVelocity = 53;
inline constexpr int kSlotParticleContact = 54;
inline constexpr int kSlotParticleSensor = 55;
inline constexpr int kSlotStateParticle = 56;
inline constexpr int kSlotLoadForce = 57;
inline constexpr int kSlotLoadPressure = 58;
inline constexpr int kSlotStateBolt = 59;
inline constexpr int kSlotGlueSurface = 60;
// Related names are not adjacent (25, 26, 46 and 61 here), so a number range cannot stand for a
// family of files.
inline constexpr int kSlotSphSensor = 61;
inline constexpr int kSlotSpotWeld = 62;
inline constexpr int kSlotGlueLine = 63;
inline constexpr int kSlotSection = 64;
inline constexpr int kSlotStateRebar = 65;
inline constexpr int kSlotJIntegral = 66;
inline constexpr int kSlotLoadThermalSurface = 67;
inline constexpr int kSlotLoadThermalBody = 68;
inline constexpr int kSlotSensorThickness = 69;
inline constexpr int kSlotSensorPart = 70;
inline constexpr int kSlotDamper = 71;
inline constexpr int kSlotForceInteract = 72;
inline constexpr int kSlotStateMerge = 73;
inline constexpr int kSlotStateSensor = 74;
inline constexpr int kSlotParticleSphJetPrefix = 75;
inline constexpr int kSlotParticleSphJet = 76;
inline constexpr int kSlotSolutionErrors = 77;
inline constexpr int kSlotDesignVariables = 78;
inline constexpr int kSlotWitness = 79;
inline constexpr int kSlotContactForce = 80;
inline constexpr int kSlotVulnerableArea = 81;
inline constexpr int kSlotInteractLog = 82;
inline constexpr int kSlotInteract = 83;
inline constexpr int kSlotApollo = 84;
inline constexpr int kSlotUndex = 85;
inline constexpr int kSlotSensorAirBlast = 86;
inline constexpr int kSlotStateMesh = 87;
inline constexpr int kSlotStateContact = 88;
inline constexpr int kSlotFrequencyCutoff = 89;
inline constexpr int kSlotParticleSphJetLsc = 90;
inline constexpr int kSlotCfdSensor = 91;
inline constexpr int kSlotCfd = 92;
inline constexpr int kSlotStateCfd = 93;
inline constexpr int kSlotNodeMergeProject = 94;
inline constexpr int kSlotCommandFileDeck = 95;
inline constexpr int kSlotContactWear = 96;
inline constexpr int kSlotStateSpring = 97;
inline constexpr int kSlotBoltForce = 98;
inline constexpr int kSlotCfdReactiveParticle = 99;
inline constexpr int kSlotNodeContactProjectPrefix = 100;
inline constexpr int kSlotLoadPressureSph = 101;
inline constexpr int kSlotCfdContact = 102;
// Last row, slot[102]. A slot 104 needs kFileNameSlots raised first, since slot[103] lies past the
// array.
inline constexpr int kSlotLoadEmCable = 103;

// Fills slots 1..103 (except 18, 19, 30) from the folder field; a "/" is
// appended behind a non-empty folder. Called once at start-up.
void output_file_names_();

// Sets the folder field (blank-padded); used by the start-up before the fill.
void set_output_folder(std::string_view folder);

// Slot k's name without its trailing blanks.
std::string file_name_slot(int k);
// The folder prefix (ends with "/", empty without an output folder).
std::string output_folder_prefix();
