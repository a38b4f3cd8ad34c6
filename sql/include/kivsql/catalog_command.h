// Dialect commands about the catalog and the session: USE, DESCRIBE,
// PRAGMA, CACHE TABLE and UNCACHE TABLE.
#pragma once

#include <string>
#include <vector>

#include "kivsql/query.h"
#include "kivsql/utility_option.h"

namespace kivsql {

// USE [CATALOG | SCHEMA | DATABASE | WAREHOUSE | ROLE] name
struct Use {
  std::string object_type;  // upper case; empty when not written
  ObjectName name;
  friend bool operator==(const Use&, const Use&) = default;
};

// {DESCRIBE | DESC} [EXTENDED | FORMATTED] [TABLE] t, or DuckDB's DESCRIBE query
struct Describe {
  bool desc = false;     // spelled DESC
  std::string modifier;  // Hive / Spark EXTENDED or FORMATTED; empty when not written
  bool table_keyword = false;
  ObjectName name;
  Box<Query> query;  // DESCRIBE SELECT ...; the name is empty then
  friend bool operator==(const Describe&, const Describe&) = default;
};

// PRAGMA name [= value | (value)]
struct Pragma {
  ObjectName name;
  bool equals = false;  // = value, else (value)
  Box<Expr> value;      // optional
  friend bool operator==(const Pragma&, const Pragma&) = default;
};

// CACHE [LAZY] TABLE t [OPTIONS ('k' = 'v', ...)] [[AS] query]
struct CacheTable {
  bool lazy = false;
  ObjectName table;
  std::vector<Expr> options;  // each 'k' = 'v'
  bool has_options = false;
  bool as_keyword = false;
  Box<Query> query;  // optional
  friend bool operator==(const CacheTable&, const CacheTable&) = default;
};

// UNCACHE TABLE [IF EXISTS] t
struct UncacheTable {
  bool if_exists = false;
  ObjectName table;
  friend bool operator==(const UncacheTable&, const UncacheTable&) = default;
};

}  // namespace kivsql
