// CREATE SCHEMA and CREATE DATABASE: the namespaces that hold tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kivsql/query.h"

namespace kivsql {

struct Statement;

// CREATE SCHEMA [IF NOT EXISTS] name [AUTHORIZATION role] [element ...]
// CREATE SCHEMA [IF NOT EXISTS] AUTHORIZATION role [element ...]
// The elements are CREATE statements run inside the new schema.
struct CreateSchema {
  bool if_not_exists = false;
  std::optional<ObjectName> name;
  std::optional<Ident> authorization;
  std::vector<Box<Statement>> elements;
  friend bool operator==(const CreateSchema&, const CreateSchema&) = default;
};

// One option of CREATE DATABASE, its name spelled upper case as written:
// OWNER = role, ENCODING 'UTF8', LC_COLLATE "C", CHARACTER SET utf8mb4.
struct DatabaseOption {
  std::string name;     // "OWNER", "TEMPLATE", "CHARACTER SET", ...
  bool equals = false;  // name = value
  Expr value;           // DEFAULT is the name DEFAULT
  friend bool operator==(const DatabaseOption&, const DatabaseOption&) = default;
};

// CREATE DATABASE [IF NOT EXISTS] name [WITH] [option [=] value ...]
struct CreateDatabase {
  bool if_not_exists = false;
  ObjectName name;
  bool with = false;  // WITH before the options
  std::vector<DatabaseOption> options;
  friend bool operator==(const CreateDatabase&, const CreateDatabase&) = default;
};

}  // namespace kivsql
