// Contact set-ups called by the model build.
#include "globals.h"
#include "model/build_setup_services.h"

// placeholder: no initial contact state is read (the model build refuses *INITIAL_CONTACT).
void read_initial_contact_super_() {}
// placeholder: no contact-force face list (the model build refuses *OUTPUT_CONTACT_FORCE).
void init_output_contact_force_(int32_t pass, int32_t& length) {
  if (pass == 1) length = 0;
}
// placeholder: particle contact is not set up (the model build refuses *CONTACT_PARTICLE).
void init_contact_3_() {}
