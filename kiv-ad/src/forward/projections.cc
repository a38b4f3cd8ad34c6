// Projections and aggregates on the gradient path. Their analysis (expression
// columns, window results, saved aggregates) is not built yet: the input is
// walked, so that its own refusals come first, and then the relation is
// refused like any other kind the walk cannot follow.
#include <string>

#include "forward/walk.h"
#include "kiv_ad/relation_shape.h"

namespace kiv_ad {

namespace {

template <typename Holder>
AdError walk_input_then_refuse(ForwardState& state, const Holder& holder, substrait::Rel::RelTypeCase kind) {
  const auto input = require_input(holder.has_input() ? &holder.input() : nullptr);
  if (!input) return input.error();
  auto flow = walk(state, **input);
  if (!flow) return flow.error();
  return AdError::not_supported("a " + std::string(relation_kind_name(kind)) +
                                " relation on the path from a wrt table to the output");
}

}  // namespace

AdResult<WalkedRelation> walk_project(ForwardState& state, const substrait::ProjectRel& project) {
  return std::unexpected(walk_input_then_refuse(state, project, substrait::Rel::kProject));
}

AdResult<Flow> walk_aggregate(ForwardState& state, const substrait::AggregateRel& aggregate) {
  return std::unexpected(walk_input_then_refuse(state, aggregate, substrait::Rel::kAggregate));
}

}  // namespace kiv_ad
