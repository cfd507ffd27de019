// Contact set-ups called by the model build.
#include "globals.h"
#include "model/build_setup_services.h"

// placeholder: no initial contact state is read (the model build refuses *INITIAL_CONTACT).
void read_initial_contact_super_() {}
// placeholder: particle contact is not set up (the model build refuses *CONTACT_PARTICLE).
void init_contact_3_() {}
