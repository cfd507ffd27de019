// LOAD_UNDEX: the gas bubble of an underwater charge (closed-form shock phase,
// then the integrated pulsation and migration) and the pressure it puts on
// the exterior faces of a structure.
#pragma once

#include <cstdint>

inline constexpr int kUnitUndex = 154;
inline constexpr int kUndexWords = 100;

// Integer words of a command.
inline constexpr int kUxId = 1;
inline constexpr int kUxFirstFace = 2;
inline constexpr int kUxLastFace = 3;
inline constexpr int kUxAxis = 4;
inline constexpr int kUxStepCounter = 5;
// Real words of a command.
inline constexpr int kUxCentre = 1;  // 1-3
inline constexpr int kUxMass = 4;
inline constexpr int kUxDepth = 5;
inline constexpr int kUxExplosiveDensity = 6;
inline constexpr int kUxPc = 7;
inline constexpr int kUxVc = 8;
inline constexpr int kUxA = 9;
inline constexpr int kUxB = 10;
inline constexpr int kUxGamma = 11;
inline constexpr int kUxKc = 12;
inline constexpr int kUxCd = 13;
inline constexpr int kUxEd = 14;
inline constexpr int kUxR0 = 15;
inline constexpr int kUxTau = 16;
inline constexpr int kUxWaterDensity = 17;
inline constexpr int kUxSoundSpeed = 18;
inline constexpr int kUxAtmosphere = 19;
inline constexpr int kUxGravity = 20;
inline constexpr int kUxU0 = 21;
inline constexpr int kUxShockEnd = 31;
inline constexpr int kUxHydrostatic = 32;
inline constexpr int kUxRadius = 33;
inline constexpr int kUxWallVelocity = 34;
inline constexpr int kUxMigration = 35;
inline constexpr int kUxMigrationVelocity = 36;
inline constexpr int kUxPsi0 = 37;
inline constexpr int kUxPsi1 = 38;
inline constexpr int kUxQ = 39;
inline constexpr int kUxCutOff = 40;
inline constexpr int kUxSize = 41;

// Bubble volume of the shock phase, its rate and its second rate at time s.
double vol_bubble_(double s, double tau, double r0, double pc, double rho_w);
double vol_rate_bubble_(double s, double tau, double r0, double pc, double rho_w);
double vol_acc_bubble_(double s, double tau, double r0, double pc, double rho_w);
// Gas pressure of the bubble: p0 (x / y)^(3 gamma).
double pressure_bubble_(double p0, double x, double y, double gamma);

// The bubble state of one command.
struct BubbleState {
  double a, a_dot, a_ddot, z, u, psi0, psi1, q, pg;
  double centre[3];
  int32_t counter;
};
// Constants of one command as its real words hold them (1-based words).
struct BubbleConstants {
  double r0, tau, t7, rho_e, pc, gamma, kc, cd, ed, u0, rho_w, cw, g, ph;
  int32_t axis;  // 1..3
};
// One update of the bubble at time t with step dt: the closed form before
// t7, else one explicit step of the pulsation and migration.
void undex_bubble_step(const BubbleConstants& c, BubbleState& s, double t, double dt);
// Time at which the shock front reaches distance R: it leaves the charge
// surface (radius r0) at the water's sound speed.
double undex_arrival_time(const BubbleConstants& c, double r);
// Free-field pressure at distance R from the bubble centre at time t: none
// before the shock arrives, then the shock law from the arrival on.
double undex_free_field_pressure(const BubbleConstants& c, const BubbleState& s, double t, double r,
                                 double a_exp, double b_exp);
// Angle factor at time t after the shock's arrival for the characteristic
// size L.
double undex_angle_factor(double t, double size, double cw);
