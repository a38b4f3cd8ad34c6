// An object named by a utility statement, a routine with its parameter types: GRANT ... ON FUNCTION
// f(int) and COMMENT ON FUNCTION f(a int) pick one overload.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kivsql/data_type.h"
#include "kivsql/ident.h"

namespace kivsql {

// [IN | OUT | INOUT | VARIADIC] [name] type
struct RoutineParam {
  std::string mode;  // upper case, empty when not written
  std::optional<Ident> name;
  DataType type;
  friend bool operator==(const RoutineParam&, const RoutineParam&) = default;
};

// name [(params)]; also any other object a utility statement names.
struct ObjectReference {
  ObjectName name;
  bool has_params = false;  // (params) written, perhaps empty
  std::vector<RoutineParam> params;
  friend bool operator==(const ObjectReference&, const ObjectReference&) = default;
};

}  // namespace kivsql
