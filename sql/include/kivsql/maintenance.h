// Maintenance: ANALYZE and VACUUM.
#pragma once

#include <string>
#include <vector>

#include "kivsql/utility_option.h"

namespace kivsql {

// t [(cols)]
struct MaintainedTable {
  ObjectName name;
  std::vector<Ident> columns;
  friend bool operator==(const MaintainedTable&, const MaintainedTable&) = default;
};

// ANALYZE [VERBOSE] [(options)] [t [(cols)], ...]
struct Analyze {
  std::vector<std::string> flags;  // VERBOSE, upper case, in written order
  bool parenthesized = false;      // (options) written
  std::vector<UtilityOption> options;
  std::vector<MaintainedTable> tables;
  friend bool operator==(const Analyze&, const Analyze&) = default;
};

// VACUUM [FULL] [FREEZE] [VERBOSE] [ANALYZE] [(options)] [t [(cols)], ...]
struct Vacuum {
  std::vector<std::string> flags;  // FULL, FREEZE, VERBOSE, ANALYZE
  bool parenthesized = false;
  std::vector<UtilityOption> options;
  std::vector<MaintainedTable> tables;
  friend bool operator==(const Vacuum&, const Vacuum&) = default;
};

}  // namespace kivsql
