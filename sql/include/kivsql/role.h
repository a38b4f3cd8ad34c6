// CREATE and ALTER of roles, users and groups, with their options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivsql/box.h"
#include "kivsql/expr.h"
#include "kivsql/ident.h"

namespace kivsql {

enum class RoleKind : std::uint8_t { Role, User, Group };

// One role option: a flag (SUPERUSER, NOLOGIN, ...), a valued option
// (PASSWORD x, CONNECTION LIMIT n, VALID UNTIL 'ts', SYSID n) or a role list
// (IN ROLE a, b; ROLE a; ADMIN a; USER a).
struct RoleOption {
  std::string name;  // upper case, words joined by one space: "CONNECTION LIMIT"
  Box<Expr> value;
  std::vector<Ident> roles;
  friend bool operator==(const RoleOption&, const RoleOption&) = default;
};

// CREATE {ROLE | USER | GROUP} name [[WITH] option ...]
struct CreateRole {
  RoleKind kind = RoleKind::Role;
  Ident name;
  bool with = false;
  std::vector<RoleOption> options;
  friend bool operator==(const CreateRole&, const CreateRole&) = default;
};

enum class AlterRoleAction : std::uint8_t { Options, Rename, Set, Reset };

// ALTER {ROLE | USER} name {[WITH] option ... | RENAME TO new
// | SET param {TO | =} {value, ... | DEFAULT} | RESET {param | ALL}}
struct AlterRole {
  RoleKind kind = RoleKind::Role;
  Ident name;
  AlterRoleAction action = AlterRoleAction::Options;
  bool with = false;
  std::vector<RoleOption> options;
  Ident new_name;           // Rename
  ObjectName parameter;     // Set, Reset; empty for RESET ALL
  bool equals = false;      // SET p = v rather than SET p TO v
  bool to_default = false;  // SET p TO DEFAULT
  std::vector<Expr> values;
  friend bool operator==(const AlterRole&, const AlterRole&) = default;
};

}  // namespace kivsql
