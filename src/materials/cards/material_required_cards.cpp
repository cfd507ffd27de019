// The cards each material command needs. The card reader completes a
// command cut short with zeros, so a card left out reads like a card of
// zeros; a card whose model reads values from it that have no meaning as 0
// (a modulus, a strength, a hardening law, a curve) must be given, and a
// material without it stops the run instead of running with zero stress.
// Trailing cards of rates, softening, damage or thermal terms whose 0 means
// "none" or "default" stay optional.

#include <algorithm>
#include <cstdint>
#include <span>

#include "materials/cards/material_cards_internal.h"
#include "materials/cards/material_type_rows.h"
#include "messages.h"

namespace {

// Card 1 holds slots 0..5; card k from 2 on holds slots 8k - 10 .. 8k - 3.
constexpr int32_t first_slot_of_card(int32_t card) {
  return 8 * card - 10;
}
constexpr int32_t kCardFields = 8;
// Field 8 of card 8 receives the concealment flag, not a card value.
constexpr int32_t kConcealmentSlot = 61;

// Last card that must be given, per material type (cards 2 .. last each
// given); 1 where only the first card is needed, or where the needed card 2
// is a curve reference whose lookup refuses it ("Invalid curve/function ID"
// at its field, also for an ID of 0). Types not listed (the user
// materials, whose cards the user library defines, and the types whose
// stress update is not built) need no further card here.
constexpr int32_t kLastRequiredCard[kMaxCardType + 1] = {
    0,
    1,  // 1 elastic: a, b, c, cdec, damp, pc all mean "none" as 0
    2,  // 2 Johnson-Cook: yield card A, B, n; card 3 (Cp, k) defaults
    1,  // 3 metal: card 2 (yield curve) is refused by its curve reference
    0,  // 4 rigid
    0,  // 5 (no keyword)
    1,  // 6 forming: as 3
    1,  // 7 granular: card 2 (two required curves) as 3
    1,  // 8 fluid: the artificial shear stiffness may be 0
    1,  // 9 orthotropic elastic: elastic constants on card 1; strengths, damping optional
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 10-19 user materials
    3,                             // 20 JH ceramic: strength card, HEL and K1
    3,                             // 21 HJC concrete: strength card, pc/uc and K1
    1,                             // 22 foam: card 2 (foam curve) as 3
    2,  // 23 composite damage: nu32 and shear moduli; strengths 0 mean no failure
    2,  // 24 creep: creep law A, B, n, c0..c3
    3,  // 25 orthotropic 2: fibre direction and curve
    2,  // 26 multilayer orthotropic: E3, G13, G23, pr13, pr23; one layer without card 3
    2,  // 27 granular cap: curves, xi, eta
    2,  // 28 Mooney-Rivlin: C1, C2
    2,  // 29 JC field: A, B, n; card 3 (Cp, k, Wc0, ...) optional
    2,  // 30 tissue: zeta, f, kappa; the fibre card may be left out
    3,  // 31 ceramic: strengths and K1
    2,  // 32 visco-plastic: sigy and the hardening terms
    1,  // 33 forming R: card 2 (yield curve) as 3
    2,  // 34 concrete 2017: K_0, p_0, f_t, f_c; softening terms may be 0
    1,  // 35 cable: Ef, Ef2 may be 0
    2,  // 36 composite: Poisson's ratios and shear moduli; strengths 0 mean no failure
    2,  // 37 woven composite: as 36
    0,  // 38 rebar (not built)
    2,  // 39 powder burn: cv, gamma, e0, b and the burn curve
    2,  // 40 Bergstrom-Boyce (legacy): mu, lam_lock
    2,  // 41 ZA: sig_g, k_h, K, n, B, B0
    2,  // 42 Hoek-Brown: sig_ci, m_i, GSI
    2,  // 43 Hybrix: gap strain, buckling and shear terms (glue stiffness may be 0)
    3,  // 44 fabric: fibre stiffness and fill fractions
    1,  // 45 viscous foam: card 2 (lc_e curve) as 3
    3,  // 46 Lee-Tarver: the unreacted and reacted JWL sets; rates may be 0
    0,  // 47 glass (not built)
    0,  // 48 TRIP (not built)
    2,  // 49 MCC: M, l, k, e0
    2,  // 50 HSS: hardening A, B, n; softening and rate cards optional
    2,  // 51 concrete 2018: as 34
    4,  // 52 Ostrel: dislocation constants and the Burgers vector curve
    3,  // 53 MMC: strengths and K
    2,  // 54 hot forming (legacy): flow, saturation and steady-state stresses
    3,  // 55 MMC-Ost: strengths and K1
    2,  // 56 hot forming: flow and saturation stresses, B, Q; card 3 terms switch off as 0
    0,  // 57 Steinberg-Guinan (not built)
    0,  // 58 RHT (not built)
    4,  // 59 MHJC: strengths, crush pressure and strain (the bulk modulus), K1
    3,  // 60 concrete 2021: K_0, p_0, f_t, f_c and e (its reciprocal is taken)
    2,  // 61 MM concrete: K_0, compaction curve, f_t, f_c
    2,  // 62 Yeoh: C10, C20, C30
    2,  // 63 Bergstrom-Boyce: network A; network B may be left out
    2,  // 64 Tolva: flow stress functions
    1,  // 65 function hyper: card 2 (energy function) as 3
    2,  // 66 battery: trigger curve and energies
    1,  // 67 fabric isotropic: xi and the locking strains may be 0
    2,  // 68 explosive: K and the JWL terms; burn terms may be 0
};

// A value, or a function in its place.
bool value_given(const MaterialContext& m, int32_t slot) {
  return m.record[slot] != 0.0 || m.functions[slot] != 0;
}

bool card_given(const MaterialContext& m, int32_t card) {
  const int32_t first = first_slot_of_card(card);
  for (int32_t s = first; s < first + kCardFields; ++s)
    if (s != kConcealmentSlot && value_given(m, s)) return true;
  return false;
}

// Values a model divides by or takes its whole stiffness or strength from:
// 0 leaves the model without meaning. With `any`, one of the slots must be
// non-zero (several terms that together give the strength); otherwise each.
struct NeededValues {
  int32_t type;
  bool any;
  int32_t slots[4];
  int32_t count;
};
constexpr NeededValues kNeededValues[] = {
    {2, true, {6, 7}, 2},          // Johnson-Cook: A or B
    {9, false, {2, 3}, 2},         // orthotropic: E2, G12
    {21, false, {16}, 1},          // HJC: uc (pc/uc is the initial bulk modulus)
    {23, false, {7, 8, 9}, 3},     // composite damage: g12, g23, g13
    {25, true, {9, 10, 11}, 3},    // orthotropic 2: the fibre direction
    {26, false, {6, 7, 8}, 3},     // multilayer: E3, G13, G23
    {28, true, {6, 7}, 2},         // Mooney-Rivlin: C1 or C2 (E = 6 (C1 + C2))
    {29, true, {6, 7}, 2},         // JC field: A or B
    {30, false, {8}, 1},           // tissue: kappa, the bulk modulus
    {32, true, {6, 7, 9}, 3},      // visco-plastic: sigy, Q1 or Q2
    {41, true, {6, 7, 9, 11}, 4},  // ZA: sig_g, k_h, K or B
    {42, false, {6}, 1},           // Hoek-Brown: sig_ci
    {44, false, {6}, 1},           // fabric: E_f
    {49, false, {6, 8}, 2},        // MCC: M, k
    {50, true, {6, 7}, 2},         // HSS: A or B
    {60, false, {15}, 1},          // concrete 2021: e (1/e - 1 is taken)
    {62, false, {6}, 1},           // Yeoh: C10
    {64, false, {6}, 1},           // Tolva: flow stress function 1
};

int32_t last_required_card(int32_t type) {
  return type >= 0 && type <= kMaxCardType ? kLastRequiredCard[type] : 0;
}

}  // namespace

void refuse_missing_cards(const MaterialContext& m) {
  for (int32_t card = 2; card <= last_required_card(m.type); ++card)
    if (!card_given(m, card)) refuse_slot(m, first_slot_of_card(card), kMsgNoInputDefined);
  for (const NeededValues& n : kNeededValues) {
    if (n.type != m.type) continue;
    const std::span<const int32_t> slots(n.slots, static_cast<size_t>(n.count));
    if (n.any &&
        std::none_of(slots.begin(), slots.end(), [&](int32_t s) { return value_given(m, s); }))
      refuse_slot(m, slots.front(), kMsgInvalidNumber);
    if (!n.any)
      for (int32_t s : slots)
        if (!value_given(m, s)) refuse_slot(m, s, kMsgInvalidNumber);
  }
}
