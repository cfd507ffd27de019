// Layout of the discrete particle domain in the model database: the particle
// index space (air, HE, soil, SPH in four contiguous ranges), the sub-domain
// type code (kind x 1000 + sub-type), the per-domain and per-sub-domain
// records, the sub-domain list and the strides of the per-particle and
// per-kind arrays. All word numbers are 1-based, as db_at addresses them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pdomain {

// ---- Kinds and type codes ------------------------------------------------------------
inline constexpr int32_t kKindAir = 1;
inline constexpr int32_t kKindHe = 2;
inline constexpr int32_t kKindSoil = 3;
inline constexpr int32_t kKindSph = 4;
inline constexpr int32_t kKindCodeStep = 1000;
inline constexpr int32_t type_code(int32_t kind, int32_t sub_type) {
  return kind * kKindCodeStep + sub_type;
}
// SPH codes run on past 4999 for material indices of 1000 and more.
inline constexpr int32_t kind_of(int32_t code) {
  return code >= 4 * kKindCodeStep ? 4 : code / kKindCodeStep;
}
inline constexpr int32_t sub_type_of(int32_t code) {
  return code - kind_of(code) * kKindCodeStep;
}
// Keyword id under which messages name a sub-domain command of a kind.
inline constexpr int32_t message_keyword(int32_t kind) {
  return 7000 + kind;
}

inline constexpr int32_t kAirAir = 1, kAirVoid = 2, kAirUser = 3;
inline constexpr int32_t kHeTnt = 1, kHeUser = 4;
inline constexpr int32_t kSoilDry = 1, kSoilWet = 2, kSoilUser = 3;
inline constexpr int32_t kVoidCode = type_code(kKindAir, kAirVoid);
inline constexpr int32_t kPartExplosiveCode = type_code(kKindHe, kHeUser);
inline constexpr int32_t kPartSoilCode = type_code(kKindSoil, kSoilDry);

// Sub-type names, 10 characters each, position = sub-type.
inline constexpr std::array<std::string_view, 3> kAirNames = {"AIR", "VOID", "USER"};
// Oxygen mass fraction of the tabulated air (AIR and VOID).
inline constexpr double kOxygenFraction = 0.2095;
inline constexpr std::array<std::string_view, 17> kHeNames = {
    "TNT",     "C4",        "M46",    "USER", "PETN",     "COMPA",    "COMPB",   "HMX",    "OCTOL",
    "LX-10-1", "PBXN-9010", "TETRYL", "ANFO", "PBXN-110", "MCX-6100", "NSP-711", "LX-14-0"};
inline constexpr std::array<std::string_view, 3> kSoilNames = {"DRY", "WET", "USER"};
inline constexpr int32_t kNameWidth = 10;

// ---- Per-domain records (100 words per domain) --------------------------------------
inline constexpr int32_t kDomainWords = 100;
namespace idata {
inline constexpr int32_t kAirCount = 1, kHeCount = 2, kSoilCount = 3, kSphCount = 4;
inline constexpr int32_t kFaceGridX = 10;  // 10..12
inline constexpr int32_t kWord16 = 16;
inline constexpr int32_t kBoundaryFirst = 20;  // 20..25: x0, y0, z0, x1, y1, z1
inline constexpr int32_t kWord27 = 27, kWord30 = 30, kWord32 = 32, kWord34 = 34;
inline constexpr int32_t kSortGridX = 35;  // 35..37
inline constexpr int32_t kSphRecords = 40;
inline constexpr int32_t kWord44 = 44;
}  // namespace idata
namespace rdata {
inline constexpr int32_t kBox = 1;         // 1..6
inline constexpr int32_t kCurrentBox = 7;  // 7..12
inline constexpr int32_t kRemovalDistance = 14;
inline constexpr int32_t kFriction = 18;
inline constexpr int32_t kPenalty = 19;
inline constexpr int32_t kLimit = 26;
inline constexpr int32_t kTemporalSmoothing = 27;
inline constexpr int32_t kSpatialSmoothing = 28;
inline constexpr int32_t kDetonationWindow = 45;  // 45, 46
inline constexpr int32_t kTimeStepBound = 47;
inline constexpr int32_t kSecondTimeStepBound = 48;
inline constexpr int32_t kBoxCopy = 71;  // 71..76
inline constexpr int32_t kPoolLength = 77;
}  // namespace rdata

// ---- Per-sub-domain records (100 words per sub-domain, 200 reserved) ----------------
inline constexpr int32_t kSubWords = 100;
inline constexpr int32_t kReservedSubdomains = 200;  // at least; more with more commands
namespace isub {
inline constexpr int32_t kZero = 1, kKind = 2, kSubType = 3, kPerSite = 4, kFirst = 5, kLast = 6,
                         kId = 7;
}
namespace rsub {
inline constexpr int32_t kMolarMass = 11;
}
namespace isph {
inline constexpr int32_t kMaterial = 1, kMaterialType = 2, kFirst = 3, kLast = 4, kFormulation = 5,
                         kPosition = 6;
}

// ---- Sub-domain list (10 words per entry) and titles (100 characters) ----------------
inline constexpr int32_t kListWords = 10;
inline constexpr int32_t kListBase = 5000;  // plus 10 per command and converted part
inline constexpr int32_t kTitleChars = 100;
inline constexpr int32_t kTitleReserved = 50000;
namespace ipart {
inline constexpr int32_t kId = 1, kCode = 2, kSlots = 3, kFromPart = 4, kFirstSlot = 5,
                         kPerSite = 7, kRestoredTitle = 10;
}

// ---- Command records --------------------------------------------------------------------
namespace command {
// PARTICLE_DOMAIN integers and reals.
inline constexpr int32_t kEntityType = 1, kEntityId = 2, kBoundaryFirst = 3, kContactSwitch = 9,
                         kUniformDensity = 10, kTransform = 11;
inline constexpr int32_t kRequested = 1, kFriction = 2, kPenalty = 3, kTemporal = 4, kSpatial = 5,
                         kLimit = 6, kCornerA = 7, kCornerB = 10, kRemoval = 13;
// Sub-domain integers (5 per command), reals (22) and characters (100).
inline constexpr int32_t kSubIntegers = 5, kSubReals = 22, kSubChars = 100;
inline constexpr int32_t kSubId = 1, kSubPerSite = 2, kSubKind = 3, kSubTransform = 4,
                         kSubGeometry = 5;
inline constexpr int32_t kNameField = 81, kNameWidth = 20;
}  // namespace command

// ---- Per-particle and per-kind strides ---------------------------------------------------
inline constexpr int32_t kCoordWords =
    4;  // (x, y, z, r); the array holds 8 N, the second half unused
inline constexpr int32_t kVeloWords = 4;  // (vx, vy, vz, m)
inline constexpr int32_t kIniCoordWords = 3;
inline constexpr int32_t kElementWords = 2, kParlocWords = 4;
inline constexpr int32_t kEdetWords = 5, kCinitWords = 5, kXdetWords = 3;
inline constexpr int32_t kSoilColumns = 4, kSphColumns = 3, kHistColumns = 17;
inline constexpr int32_t kHistSlide = 14, kHistStart = 4;

// Leak words.
inline constexpr int32_t kPlaced = 0, kReserved = 1, kPoolSlot = 2;

// Slots added to the air range by every PARTICLE_PRESCRIBE_STATE command.
inline constexpr int32_t kPrescribedSlots = 1000000;
// Sub-domain IDs from this value on are not ordered by the sort.
inline constexpr int32_t kIdLimit = 9999999;

}  // namespace pdomain
