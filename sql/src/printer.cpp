#include "kivsql/printer.h"

namespace kivsql {

std::string to_sql(const Expr&) { return {}; }
std::string to_sql(const Statement&) { return {}; }
std::string to_sql(const Query&) { return {}; }
std::string to_sql(const SetExpr&) { return {}; }
std::string to_sql(const Select&) { return {}; }
std::string to_sql(const SelectItem&) { return {}; }
std::string to_sql(const Cte&) { return {}; }
std::string to_sql(const TableFactor&) { return {}; }
std::string to_sql(const TableWithJoins&) { return {}; }
std::string to_sql(const FunctionArg&) { return {}; }
std::string to_sql(const OrderByExpr&) { return {}; }
std::string to_sql(const WindowSpec&) { return {}; }
std::string to_sql(const DataType&) { return {}; }
std::string to_sql(const Value&) { return {}; }
std::string to_sql(const Ident&) { return {}; }
std::string to_sql(const ObjectName&) { return {}; }
std::string to_sql(BinaryOperator) { return {}; }
std::string to_sql(UnaryOperator) { return {}; }
void append_sql(std::string&, const Expr&) {}
void append_sql(std::string&, const Statement&) {}
void append_sql(std::string&, const Query&) {}

}  // namespace kivsql
