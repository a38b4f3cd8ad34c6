// Decoding and encoding plans at the boundary, reading a SELECT * plan's
// schema, and building the options of grad_plan and vjp_plan.
#include "lib/plans.h"

#include "kiv_support/try.h"

namespace kivdb {
namespace {

// What the codec says when it refuses the bytes. It gives no reason of its
// own; these are the only two it can have.
constexpr std::string_view kDecodeFailure =
    "failed to decode Protobuf message: Plan: the bytes are not a valid encoding of the message, "
    "or nest messages deeper than the decoder's limit of 100";

// The relation under the plan's first root that has an input.
const substrait::Rel* root_input(const substrait::Plan& plan) {
  for (const substrait::PlanRel& relation : plan.relations()) {
    if (relation.has_root() && relation.root().has_input()) return &relation.root().input();
  }
  return nullptr;
}

}  // namespace

std::expected<substrait::Plan, binding::PendingException> decode_plan(std::string_view bytes) {
  substrait::Plan plan;
  if (!plan.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    return std::unexpected(
        binding::value_error("not a Substrait plan: " + std::string(kDecodeFailure)));
  }
  return plan;
}

std::optional<substrait::NamedStruct> read_schema(const substrait::Plan& plan) {
  const substrait::Rel* relation = root_input(plan);
  while (relation != nullptr) {
    switch (relation->rel_type_case()) {
      case substrait::Rel::kFilter:
        relation = relation->filter().has_input() ? &relation->filter().input() : nullptr;
        break;
      case substrait::Rel::kProject:
        relation = relation->project().has_input() ? &relation->project().input() : nullptr;
        break;
      case substrait::Rel::kRead:
        if (!relation->read().has_base_schema()) return std::nullopt;
        return relation->read().base_schema();
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::expected<kiv_ad::Options, binding::PendingException> build_options(
    std::optional<std::string> namespace_name, const std::vector<RestrictionBytes>& restrict) {
  kiv_ad::Options options;
  options.namespace_name = std::move(namespace_name);
  options.restrict.reserve(restrict.size());
  for (const RestrictionBytes& restriction : restrict) {
    KIV_TRY(substrait::Plan select, decode_plan(restriction.select));
    options.restrict.emplace_back(restriction.table, std::move(select));
  }
  return options;
}

}  // namespace kivdb
