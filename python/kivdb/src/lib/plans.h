// Substrait plans at the Python boundary: decoding and encoding them, the
// schema a SELECT * plan reads, and the options of grad_plan and vjp_plan.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binding/pending_exception.h"
#include "kiv_ad/options.h"
#include "kiv_ad/program.h"
#include "substrait/plan.pb.h"

namespace kivdb {

// The bytes as one Substrait Plan message, or the ValueError
// "not a Substrait plan: {}" with the codec's reason. Nothing beyond the
// encoding is checked: empty bytes are an empty plan.
[[nodiscard]] std::expected<substrait::Plan, binding::PendingException> decode_plan(
    std::string_view bytes);

// Plans go back to Python in kiv_ad's deterministic encoding.
using kiv_ad::encode_plan;

// The base schema of the table read under the plan's root, through any
// filters and projections: what the engine's plan of
// `SELECT * FROM table [WHERE ...]` says of the table. None when the root
// reads something else (a join, an aggregate ...) or the read states no
// schema.
std::optional<substrait::NamedStruct> read_schema(const substrait::Plan& plan);

// A restriction as the caller gave it: the wrt table's name and the engine's
// serialized plan of `SELECT * FROM table WHERE predicate`.
struct RestrictionBytes {
  std::string table;
  std::string select;
};

// The options of grad_plan and vjp_plan: the namespace as given (checked by
// the engine), each restriction's plan decoded in order (the first that does
// not decode is the ValueError), and the engine's own differentiator.
[[nodiscard]] std::expected<kiv_ad::Options, binding::PendingException> build_options(
    std::optional<std::string> namespace_name, const std::vector<RestrictionBytes>& restrict);

}  // namespace kivdb
