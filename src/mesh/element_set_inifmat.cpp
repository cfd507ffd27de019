// Reference state of an element rebuilt from its current node positions
// (elements whose nodes were moved by another stage than the time
// integration, such as a burning propellant surface).
#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "mesh_entry.h"
#include "solid_elements.h"

void element_set_inifmat_(int32_t element, int32_t cls, double& quality) {
  switch (cls) {
    case kHexl:
      hexl_inifmat_(element, quality);
      break;
    case kHexc:
      hexc_inifmat_(element, quality);
      break;
    case kPric:
      pric_inifmat_(element, quality);
      break;
    default:
      return;
  }
  // The deformation gradient continues from the rebuilt reference: the
  // stored gradient is carried as the initial one, so moving the reference
  // strains nothing.
  db_at(class_arrays(cls).inifmat_flg, element) = 1;
}
