// Linear selective mass scaling set-up of the model build.
#include "elements_entry.h"

// placeholder: SMS_LINEAR is not read (the model build refuses it); no nodes.
void init_sms_linear_(int32_t& nodes, int32_t pass) {
  nodes = 0;
}
