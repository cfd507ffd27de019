// The model as the result database reads it: the element class table and
// its three orders, and the input records that name the arrays of the model
// database. The records hold class codes and slots, never addresses: the
// arrays are resolved afresh at every call, since a growth of a pool moves
// them.
#pragma once

#include <array>
#include <cstdint>

// Writer element type codes (written into every element record).
enum ElementType : int32_t {
  kTypeTetl = 1,
  kTypeHexl = 2,
  kTypePril = 3,
  kTypeTetq = 4,
  kTypeHexq = 5,
  kTypeTetc = 6,
  kTypeHexc = 7,
  kTypePric = 8,
  kTypePriq = 9,
  kTypeShell = 100,
};

// One element class: writer code, accessor class code, nodes per element,
// integration points stored and written under reduced output.
struct ElementClassInfo {
  int32_t elementType;
  int32_t classCode;
  int32_t nodes;
  int32_t points;
  int32_t reducedPoints;
};

// The ten classes in record order: tetl, hexl, pril, tetq, hexq, priq, tetc,
// hexc, pric, shell.
inline constexpr std::array<ElementClassInfo, 10> kRecordOrder = {{
    {kTypeTetl, 1, 4, 1, 1},
    {kTypeHexl, 2, 8, 8, 8},
    {kTypePril, 7, 6, 6, 6},
    {kTypeTetq, 3, 10, 4, 4},
    {kTypeHexq, 4, 27, 27, 8},
    {kTypePriq, 8, 18, 9, 6},
    {kTypeTetc, 5, 20, 10, 4},
    {kTypeHexc, 6, 64, 64, 8},
    {kTypePric, 9, 40, 28, 6},
    {kTypeShell, 100, 4, 0, 0},
}};
// Model order (the element counts): tetl, hexl, tetq, hexq, tetc, hexc,
// pril, priq, pric, as writer codes.
inline constexpr std::array<int32_t, 9> kModelOrder = {kTypeTetl, kTypeHexl, kTypeTetq,
                                                       kTypeHexq, kTypeTetc, kTypeHexc,
                                                       kTypePril, kTypePriq, kTypePric};
// Writing order (contour lists, element records): tetl, tetq, tetc, hexl,
// hexq, hexc, pril, priq, pric, shell.
inline constexpr std::array<int32_t, 10> kWritingOrder = {
    kTypeTetl, kTypeTetq, kTypeTetc, kTypeHexl, kTypeHexq,
    kTypeHexc, kTypePril, kTypePriq, kTypePric, kTypeShell};

// The class of a writer code; nullptr for a code outside the table.
const ElementClassInfo* element_class_info(int32_t elementType);
// The accessor class code of a writer code; 0 outside the table.
int32_t element_class_code(int32_t elementType);
// Stops the run, naming the array, when the strain increments of the solid
// class of elementType are not kept (with `elements` elements to write).
void require_strain_increments(int32_t elementType, int64_t elements);

// The arrays of one element class, resolved for one call (element 1 of
// each array at index 0). Arrays a class does not have, or that hold
// nothing, are null; shells have only the connectivity and the part.
struct ElementArrays {
  const double* history = nullptr;        // 64-bit history variables
  const int32_t* historyStart = nullptr;  // 1-based first history variable per element
  const int32_t* connectivity = nullptr;  // internal node indices, nodes per element
  const int32_t* part = nullptr;          // 1-based internal part index per element
  const int32_t* failure = nullptr;       // 0 for a live element
  const double* rotation = nullptr;       // nine per integration point
  const double* strain = nullptr;         // six per integration point
  const double* strainIncrement = nullptr;
  const double* stress = nullptr;
};

// One element class of the model.
struct ElementObject {
  int32_t elementType = 0;
  ElementArrays resolve() const;
};

// The material data, resolved for one call.
struct MaterialArrays {
  const int32_t* materialType = nullptr;    // per material (1-based index at 0)
  const int32_t* stateVariables = nullptr;  // history variables per point, per material type
  const int32_t* partMaterial = nullptr;    // 1-based material per part
  const double* properties = nullptr;       // 200 per material
  const int32_t* userFlags = nullptr;       // 500 user output flags
  const char* userNames = nullptr;          // 500 names of 40 characters
  int32_t materialCount = 0;
  int32_t partCount = 0;

  // Material type of part p (1-based); 0 when the part or its material is
  // outside the tables.
  int32_t partType(int32_t p) const;
  // 1-based material of part p; 0 when outside.
  int32_t partMaterialIndex(int32_t p) const;
  // History variables per point of material type t; 0 outside 1..100.
  int32_t variablesPerPoint(int32_t t) const;
  // Damage-model number of material m: its 80th property rounded half away
  // from zero.
  int32_t damageModel(int32_t m) const;
};

struct MaterialObject {
  MaterialArrays resolve() const;
};

// The node arrays, resolved for one call (node 1 at index 0); arrays that
// hold nothing are null.
struct NodeArrays {
  const double* velocity = nullptr;  // three per node
  const double* coordinate = nullptr;
  const double* initialCoordinate = nullptr;
  const float* surfacePressure = nullptr;  // one per node from here on
  const float* contactPressure = nullptr;
  const float* contactPenetration = nullptr;
  const float* thicknessReduction = nullptr;  // third block of the forming thickness
  const float* thickness = nullptr;           // first block
  const float* impulse = nullptr;
  const float* frictionStress = nullptr;
  const float* frictionEnergy = nullptr;
  const float* contactWear = nullptr;
  const float* normalizedFriction = nullptr;
  const float* addedMass = nullptr;
  const int32_t* freeFlags = nullptr;  // 1 = free node
  const int32_t* splitMap = nullptr;   // node a split node came from, 0 = none
};
struct NodeObject {
  NodeArrays resolve() const;
};

// The ties: node flags, ten words per tie, and their number.
struct MergeArrays {
  const int32_t* freeFlags = nullptr;
  const int32_t* ties = nullptr;
  int32_t count = 0;
};
struct MergeObject {
  MergeArrays resolve() const;
};

// Element counts of the model in model order, and the other counts the
// records use, read from the global records at the call.
struct NumObject {
  int32_t parts = 0;
  int32_t nodes = 0;
  std::array<int32_t, 9> solids{};  // model order
  int32_t shells = 0;
  int32_t particleParts = 0;
  int32_t particles = 0;
  int32_t sphParticles = 0;
  int32_t springs = 0;
  int32_t rivets = 0;
  int32_t rebars = 0;
  int32_t glueLines = 0;
  int32_t spotWelds = 0;
  int32_t refineInterfaces = 0;
  int32_t cfdGroups = 0;
  static NumObject current();
  // Element count of a writer code.
  int32_t elementCount(int32_t elementType) const;
};

// The switches of the result database.
struct FlagsObject {
  int32_t benchmark = 0;
  int32_t formingThickness = 0;
  int32_t nodeOutputLevel = 0;
  int32_t elementOutputLevel = 0;
  int32_t compression = 0;
  int32_t fullPointOutput = 0;  // seventh *OUTPUT integer: 1 writes every integration point
  int32_t impulse = 0;
  int32_t nodeSplitting = 0;
  int32_t friction = 0;
  int32_t contactWear = 0;
  int32_t particles = 0;
  int32_t vulnerableArea = 0;
  // The switches of the global records; friction is set by the caller.
  static FlagsObject current();
};

// Header flags of the result database: bit 0 compressed bodies, bit 1
// reduced integration-point output (set unless every point is asked for).
int32_t result_header_flags(const FlagsObject& flags);
