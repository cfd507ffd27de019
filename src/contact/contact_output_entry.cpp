// Output services of the contact: nodal pressure fields, wear and contact forces
// (the contact histories are in contact_history.cpp).
#include "contact_entry.h"

// placeholder: the nodal contact impulse output is not built yet.
void contact_pressure_() {}
// placeholder: the nodal contact pressure output is not built yet.
void contact_pressure2_() {}
// placeholder: contact wear is not built yet.
void output_contact_wear_displacements_() {}
// placeholder: OUTPUT_CONTACT_FORCE is not built yet (refused by the build).
void output_contact_force_() {}
