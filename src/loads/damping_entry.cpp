// Stiffness-proportional damping of the solid elements.
#include "damping_entry.h"

// placeholder: stiffness damping is not built; the stresses are left as they are.
void damping_stiff_(int32_t mode) {}
// placeholder: stiffness damping is not built; no decay factor is stored.
void damping_stiff_2_() {}
