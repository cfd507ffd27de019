/* A small material-library plug-in: two elastic materials, one kept in
 * MMTONS and one in SI, and the Johnson-Cook copper of the Taylor rod
 * (examples/python_taylor_bar.py --matlib) in SI. Build it as "libzekmat.so" and put it beside the
 * kestrom executable:
 *
 *   cc -shared -fPIC -o libzekmat.so zekmat_example.c
 *
 * A deck then writes, for example,
 *
 *   *MAT_LIBRARY
 *   "S355 steel", 1
 *
 * and reads the steel's density and modulus in its own unit system. */
#include <stdio.h>
#include <string.h>

#include "zekmat.h"

struct material {
  const char* name;
  int unit_system;
  double density, young, poisson;
};

static const struct material materials[] = {
    {"S355 steel", ZEKMAT_MMTONS, 7.85e-9, 210000.0, 0.3},
    {"Aluminium 6061-T6", ZEKMAT_SI, 2700.0, 6.9e10, 0.33},
};

/* The copper: density, E, nu, and the Johnson-Cook card with A = 400 MPa,
 * n = 1 and B = E Et / (E - Et) for a tangent modulus Et = 100 MPa, no rate
 * term and no heating. Written with 17 digits, so the model gets the values
 * of the deck that writes them directly. */
static const struct material copper = {"Copper (Taylor rod)", ZEKMAT_SI, 8930.0, 1.17e11, 0.35};

static void copper_text(const struct material* m, int material_id, int* text_size, char* text,
                        int* unit_system, int* status) {
  const double tangent = 1.0e8;
  const double b = m->young * tangent / (m->young - tangent);
  const int written =
      snprintf(text, (size_t)*text_size,
               "*MAT_JC\n%d, %.17g, %.17g, %.17g\n%.17g, %.17g, 1.0, 0.0, 0.0, 293.0, 0.0, 1.0\n",
               material_id, m->density, m->young, m->poisson, 4.0e8, b);
  if (written < 0 || written >= *text_size) {
    *status = ZEKMAT_BUFFER_TOO_SMALL;
    return;
  }
  *text_size = written;
  *unit_system = m->unit_system;
  *status = ZEKMAT_SUCCESS;
}

void matlib_initialize(int* status) { *status = ZEKMAT_SUCCESS; }

void matlib_uninitialize(int* status) { *status = ZEKMAT_SUCCESS; }

void matlib_command(const char* name, int material_id, int* id_offset, int* text_size,
                    char* text, int* conceal, int* unit_system, int* status) {
  (void)id_offset; /* no further commands, so no IDs of its own */
  (void)conceal;   /* nothing to hide */
  for (size_t k = 0; k < sizeof materials / sizeof materials[0]; ++k) {
    const struct material* m = &materials[k];
    if (strcmp(name, m->name) != 0) continue;
    const int written = snprintf(text, (size_t)*text_size, "*MAT_ELASTIC\n%d, %.15g, %.15g, %.15g\n",
                                 material_id, m->density, m->young, m->poisson);
    if (written < 0 || written >= *text_size) {
      *status = ZEKMAT_BUFFER_TOO_SMALL;
      return;
    }
    *text_size = written;
    *unit_system = m->unit_system;
    *status = ZEKMAT_SUCCESS;
    return;
  }
  if (strcmp(name, copper.name) == 0) {
    copper_text(&copper, material_id, text_size, text, unit_system, status);
    return;
  }
  *status = ZEKMAT_MATERIAL_NOT_FOUND;
}

void matlib_get_unit_system(void) {}
