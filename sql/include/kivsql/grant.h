// Privileges: GRANT and REVOKE, of privileges on objects and of roles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kivsql/object_reference.h"

namespace kivsql {

// SELECT, UPDATE (a, b), ALL PRIVILEGES, or a role's name in a role grant.
struct Privilege {
  std::vector<Ident> words;  // as written: ALL PRIVILEGES is two words
  std::vector<Ident> columns;
  friend bool operator==(const Privilege&, const Privilege&) = default;
};

enum class RevokeBehavior : std::uint8_t { None, Cascade, Restrict };

// GRANT privileges ON [object type] objects TO grantees [WITH GRANT OPTION]
//   [GRANTED BY r]
// GRANT roles TO grantees [WITH ADMIN OPTION]
// REVOKE [GRANT OPTION FOR] privileges ON ... FROM grantees [CASCADE | RESTRICT]
struct Grant {
  bool revoke = false;
  std::string option_for;  // REVOKE's "GRANT OPTION FOR" / "ADMIN OPTION FOR"
  std::vector<Privilege> privileges;
  bool on = false;          // ON written: privileges on objects, else a role grant
  std::string object_type;  // "TABLE", "ALL TABLES IN SCHEMA", ...; empty when not written
  std::vector<ObjectReference> objects;
  std::string grantee_type;     // TO {ROLE | USER | GROUP | SHARE} r, upper case; may be empty
  std::vector<Ident> grantees;  // PUBLIC and CURRENT_USER stay words
  std::string with_option;      // "GRANT OPTION", "ADMIN OPTION"
  std::optional<Ident> granted_by;
  RevokeBehavior behavior = RevokeBehavior::None;
  friend bool operator==(const Grant&, const Grant&) = default;
};

}  // namespace kivsql
