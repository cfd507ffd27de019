// Raw views of the arrays the energy routines read, taken once per pass so
// that the per-element work runs over plain pointers.
#pragma once

#include <cstdint>

// Part and material tables.
struct EnergyMaterials {
  const int32_t* part_matid = nullptr;
  const int32_t* part_eosid = nullptr;
  const int32_t* mat_type = nullptr;
  const double* mat_parm = nullptr;  // 200 per material
};

// The per-point state of one solid class.
struct EnergyClass {
  int32_t cls = 0, nip = 0, count = 0;
  const int32_t* pid = nullptr;
  const int32_t* fail = nullptr;
  const int32_t* lochis = nullptr;
  const double* stress = nullptr;
  const double* strain = nullptr;
  const double* volume = nullptr;
  const double* history = nullptr;
  const double* eosdata = nullptr;  // count * nip pressures, then count * nip energies
  const float* eint = nullptr;
};

EnergyMaterials energy_materials();
EnergyClass energy_class(int32_t cls);

// Elastic energy of element e (1-based) of the class: the body of elastic_energy_.
double element_elastic_energy(const EnergyClass& a, const EnergyMaterials& m, int32_t e);

// True when some material's elastic energy evaluates curves (which run on
// one thread only).
bool elastic_energy_uses_curves(const EnergyMaterials& m);
