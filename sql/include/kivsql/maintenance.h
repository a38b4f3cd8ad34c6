// Maintenance: ANALYZE, VACUUM, REINDEX and CLUSTER.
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

// REINDEX [(options)] {INDEX | TABLE | SCHEMA | DATABASE | SYSTEM} [CONCURRENTLY] [name]
struct Reindex {
  bool parenthesized = false;
  std::vector<UtilityOption> options;
  std::string object_type;  // INDEX, TABLE, ..., upper case
  bool concurrently = false;
  ObjectName name;  // empty for DATABASE / SYSTEM without a name
  friend bool operator==(const Reindex&, const Reindex&) = default;
};

// CLUSTER [VERBOSE] [(options)] [t [USING index]], or the old CLUSTER index ON t
struct Cluster {
  bool verbose = false;
  bool parenthesized = false;
  std::vector<UtilityOption> options;
  ObjectName table;          // empty: every table clustered before
  ObjectName index;          // USING index, or the old form's index
  bool index_first = false;  // the old CLUSTER index ON t
  friend bool operator==(const Cluster&, const Cluster&) = default;
};

}  // namespace kivsql
