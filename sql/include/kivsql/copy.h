// COPY between a table or query and a file, a program or the client.
#pragma once

#include <cstdint>
#include <vector>

#include "kivsql/query.h"
#include "kivsql/utility_option.h"

namespace kivsql {

struct Statement;

enum class CopyTarget : std::uint8_t { File, Program, Stdin, Stdout };

// COPY {t [(cols)] | (statement)} {FROM | TO} {'file' | PROGRAM 'cmd' | STDIN | STDOUT}
//   [[WITH] (option [value], ...) | old-style options] [WHERE cond]
struct Copy {
  ObjectName table;
  std::vector<Ident> columns;
  Box<Statement> statement;  // COPY (query or DML ... RETURNING) TO ...; no table then
  bool to = false;           // TO, else FROM
  CopyTarget target = CopyTarget::File;
  Box<Expr> location;  // the file name or command, a string
  bool with_keyword = false;
  bool parenthesized = false;          // (options); else the options are the old bare words
  std::vector<UtilityOption> options;  // old words: CSV, HEADER, DELIMITER ',', FORCE NOT NULL a
  Box<Expr> where;                     // COPY ... FROM ... WHERE cond
  friend bool operator==(const Copy&, const Copy&) = default;
};

}  // namespace kivsql
