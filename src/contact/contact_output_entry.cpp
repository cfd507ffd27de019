// Output services of the contact: nodal pressure fields, wear and contact forces
// (the contact histories are in contact_history.cpp).
#include "contact_entry.h"

// placeholder: contacts are not built yet; no nodal impulse is computed.
void contact_pressure_() {}
// placeholder: contacts and face loads are not built yet; no nodal pressure is computed.
void contact_pressure2_() {}
// placeholder: contact wear is not built yet.
void output_contact_wear_displacements_() {}
// placeholder: OUTPUT_CONTACT_FORCE is not built yet (refused by the build).
void output_contact_force_() {}
