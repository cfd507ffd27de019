// Steering of a running analysis: the one-character command file
// ".kestrom.command", the interrupt menu, and the run-time command file
// "kestrom_interact.txt" with its log "kestrom_interact.log".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// ---- Command file and interrupt menu -------------------------------------------
// The steering check of a cycle: the interrupt menu when an interrupt is
// pending, then the command file (c, f, o, d, t or k), which is deleted.
void check_interactive_command_();
// Installs the interrupt handler (it stays installed after each delivery).
void cint_();
// The interrupt handler: only marks an interrupt as pending.
void fint_(int signal_number);
// True while an interrupt waits for the menu.
bool interrupt_pending();

// ---- Run-time command file ---------------------------------------------------------
// Executes the next line of "kestrom_interact.txt" (at most one per cycle).
void interact_();
// Token codes of the run-time command language; any other token is a number
// (code 0).
enum InteractToken : int32_t {
  kTokenNumber = 0,
  kTokenTime = 1,
  kTokenSet = 2,
  kTokenDelete = 3,
  kTokenAdd = 4,
  kTokenActivate = 5,
  kTokenDeactivate = 6,
  kTokenAll = 99,
  kTokenPartSet = 100,
  kTokenPart = 101,
  kTokenElement = 102,
  kTokenNode = 103,
  kTokenDiscreteParticles = 104,
  kTokenResultInterval = 105,
  kTokenAsciiInterval = 106,
  kTokenNodeVelocityCap = 107,
  kTokenSphVelocityCap = 108,
  kTokenSoilVelocityCap = 109,
  kTokenGasVelocityCap = 110,
  kTokenTermination = 111,
  kTokenStepScale = 112,
  kTokenMinimumStep = 113,
  kTokenMaximumStep = 114,
  kTokenMassScalingLimit = 115,
  kTokenPetrify = 116,
  kTokenCutoffStep = 117,
};
// The tokenizer: the next token of line from the 1-based position (scanning
// `length` characters); position is left one behind the token. error = 1 when
// no token is left or the token is neither a keyword nor a number.
void interact_parse_(std::string_view line, int32_t& position, int32_t length, int32_t& code,
                     double& value, int32_t& error);
// Closes the log of the run-time command file (it is opened on first use).
void close_interact_log_();
