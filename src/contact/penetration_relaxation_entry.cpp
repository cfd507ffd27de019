// Penetration relaxation set-up of the model build.
#include "contact_entry.h"

// placeholder: CONTACT_PENETRATION_RELAXATION is not read (the model build refuses it).
void init_contact_penetration_relaxation_() {}
