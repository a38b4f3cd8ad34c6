// The backward program: the steps, checks and gradients that run executes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "substrait/plan.pb.h"

namespace kiv_ad {

// The plan's standard encoding, written deterministically, so that the same
// plan always gives the same bytes: what a step hands to the engine.
[[nodiscard]] std::string encode_plan(const substrait::Plan& plan);

// A plan whose result the engine materializes as the table `name`. Its reads
// of earlier steps' tables name their columns without types until they are
// bound (bind_reads).
struct Step {
  std::string name;
  substrait::Plan plan;

  // The plan as protocol-buffer bytes, written deterministically.
  [[nodiscard]] std::string plan_bytes() const;
};

// A plan that must return no rows; `message` says what a row means.
struct Check {
  substrait::Plan plan;
  std::string message;

  [[nodiscard]] std::string plan_bytes() const;
};

// Where the gradient of one wrt table lands: the table of step `step`, whose
// `columns` are the table's dims, then its wrt columns.
struct Gradient {
  std::vector<std::string> table;  // the name parts as the query reads the table
  std::string step;
  std::vector<std::string> columns;

  bool operator==(const Gradient&) const = default;
};

using StepRef = std::reference_wrapper<const Step>;

// The steps run in order (forward, then backward), after every check.
struct BackwardProgram {
  std::vector<Step> forward_steps;     // the saved aggregates, then the value
  std::string value;                   // the step holding the query's own result
  std::string cotangent_table;         // where a vjp caller registers the cotangent
  std::vector<std::string> cotangent;  // that table's columns (vjp only)
  std::vector<Check> checks;
  std::vector<Step> backward_steps;  // cotangents and region tables, then the gradients
  std::vector<Gradient> gradients;   // one per wrt table

  [[nodiscard]] std::size_t step_count() const {
    return forward_steps.size() + backward_steps.size();
  }

  // Every step in run order.
  [[nodiscard]] std::vector<StepRef> steps() const;

  // The step at run index `index`; an index from another program is a bug
  // and throws std::logic_error.
  [[nodiscard]] const Step& step(std::size_t index) const;

  // The steps, in run order, that only other steps read: all but the value
  // step and the gradient steps.
  [[nodiscard]] std::vector<StepRef> intermediate_steps() const;
};

}  // namespace kiv_ad
