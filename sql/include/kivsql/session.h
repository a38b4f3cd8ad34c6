// Session settings: SET, RESET and SHOW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivsql/transaction.h"

namespace kivsql {

enum class SetScope : std::uint8_t { None, Session, Local, Global };

enum class SetKind : std::uint8_t {
  Variable,                // SET name {TO | =} value, ... | DEFAULT
  TimeZone,                // SET TIME ZONE value
  Role,                    // SET ROLE r
  SessionAuthorization,    // SET SESSION AUTHORIZATION r
  Transaction,             // SET TRANSACTION modes
  TransactionSnapshot,     // SET TRANSACTION SNAPSHOT 'id'
  SessionCharacteristics,  // SET SESSION CHARACTERISTICS AS TRANSACTION modes
  Constraints,             // SET CONSTRAINTS {ALL | names} {DEFERRED | IMMEDIATE}
  Names,                   // MySQL SET NAMES charset [COLLATE c]
};

struct Set {
  SetKind kind = SetKind::Variable;
  SetScope scope = SetScope::None;
  ObjectName name;                      // Variable
  bool equals = false;                  // name = value, else name TO value
  bool to_default = false;              // DEFAULT instead of values
  std::vector<Expr> values;             // a bare word (on, ISO, LOCAL) is an Ident
  std::vector<TransactionMode> modes;   // Transaction, SessionCharacteristics
  std::vector<ObjectName> constraints;  // Constraints; empty for ALL
  bool deferred = false;                // Constraints: DEFERRED, else IMMEDIATE
  friend bool operator==(const Set&, const Set&) = default;
};

// RESET {name | ALL | ROLE | SESSION AUTHORIZATION | TIME ZONE}
// SHOW {name | ALL | TIME ZONE | TRANSACTION ISOLATION LEVEL | ...}
// The forms of several words are kept spelled upper case, in `words`.
struct Reset {
  ObjectName name;
  std::string words;  // "ALL", "SESSION AUTHORIZATION", ...; empty when name is set
  friend bool operator==(const Reset&, const Reset&) = default;
};

// SHOW also lists catalog objects, as MySQL and others write it:
// SHOW [FULL] TABLES [{FROM | IN} db] [LIKE 'p' | WHERE cond], SHOW CREATE TABLE t.
struct Show {
  ObjectName name;
  std::string words;      // also "FULL TABLES", "CREATE TABLE", "GLOBAL VARIABLES", ...
  std::string from_word;  // "FROM" or "IN"; empty when not written
  ObjectName from;
  Box<Expr> like;   // LIKE 'pattern', optional
  Box<Expr> where;  // WHERE cond, optional
  friend bool operator==(const Show&, const Show&) = default;
};

}  // namespace kivsql
