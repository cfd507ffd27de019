// Connector, rigid-body, weld and bolt stages called by the time loop.
#include "connectors_entry.h"

#include "connectors/glue/glue_points.h"
#include "globals.h"
#include "model/build/build_placeholders.h"

void connector_node_masses_(std::vector<NodeMassShare>& shares) {
  shares.clear();
  glue::line_node_masses(shares);
  glue::surface_node_masses(shares);
  glue::weld_node_masses(shares);
}
