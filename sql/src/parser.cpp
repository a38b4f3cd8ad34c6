#include "kivsql/parser.h"

namespace kivsql {

std::expected<std::vector<Statement>, ParseError> parse_statements(std::string_view,
                                                                   const Dialect&) {
  return std::unexpected(ParseError{ParseErrorKind::Syntax, "parser not implemented yet", {}});
}

std::expected<Expr, ParseError> parse_expression(std::string_view, const Dialect&) {
  return std::unexpected(ParseError{ParseErrorKind::Syntax, "parser not implemented yet", {}});
}

}  // namespace kivsql
