// The field-name tables of the keyword reference, one per group of commands;
// keyword_field_docs() joins them.
#pragma once

#include <span>

#include "keyword_reference.h"

std::span<const FieldDoc> material_field_docs();
// Connectors, ties, welds, bolts and rebar.
std::span<const FieldDoc> connector_field_docs();
// The particle domain and heat transfer.
std::span<const FieldDoc> particle_heat_field_docs();
// Mesh tools, initial states, outputs and the other model commands.
std::span<const FieldDoc> model_extra_field_docs();
// The Eulerian gas domain.
std::span<const FieldDoc> cfd_field_docs();
// The fragment analyses.
std::span<const FieldDoc> analyses_field_docs();
