// Typed literals of any type name (int4 '1', varchar(3) 'x') and the fields of the INTERVAL type.

#include <gtest/gtest.h>

#include <string_view>

#include "kivsql/ast.h"
#include "kivsql/parser.h"
#include "kivsql/printer.h"
#include "sql_test_util.h"

namespace kivsql {
namespace {

using testing::parse_expr_ok;

using testing::postgres;

TEST(TypedLiterals, AnyTypeNameBeforeAString) {
  // Each case pairs the input SQL with the DataTypeKind the parser should record and the exact
  // text to_sql prints back for it.
  struct Case {
    std::string_view sql;
    DataTypeKind kind;
    std::string_view printed;
  };
  // Keyword types print in uppercase, with modifier spacing normalised (numeric(10, 2) prints as
  // NUMERIC(10,2)); timetz and time with time zone both map to Time. point, the schema-qualified
  // pg_catalog.int4 and the quoted "char" become Custom and print as written.
  const Case cases[] = {
      {"int4 '1'", DataTypeKind::Int4, "INT4 '1'"},
      {"bool 't'", DataTypeKind::Bool, "BOOL 't'"},
      {"jsonb '{}'", DataTypeKind::Jsonb, "JSONB '{}'"},
      {"varchar(3) 'x'", DataTypeKind::Varchar, "VARCHAR(3) 'x'"},
      {"char(20) 'x'", DataTypeKind::Char, "CHAR(20) 'x'"},
      {"numeric(10, 2) '3.14'", DataTypeKind::Numeric, "NUMERIC(10,2) '3.14'"},
      {"double precision '1.5'", DataTypeKind::DoublePrecision, "DOUBLE PRECISION '1.5'"},
      {"character varying(3) 'x'", DataTypeKind::CharacterVarying, "CHARACTER VARYING(3) 'x'"},
      {"interval(2) '1 day'", DataTypeKind::Interval, "INTERVAL(2) '1 day'"},
      {"timetz '10:00'", DataTypeKind::Time, "TIMETZ '10:00'"},
      {"timestamp(3) '2024-01-01'", DataTypeKind::Timestamp, "TIMESTAMP(3) '2024-01-01'"},
      {"time(2) with time zone '10:00+02'", DataTypeKind::Time,
       "TIME(2) WITH TIME ZONE '10:00+02'"},
      {"point '(1,2)'", DataTypeKind::Custom, "point '(1,2)'"},
      {"pg_catalog.int4 '1'", DataTypeKind::Custom, "pg_catalog.int4 '1'"},
      {"\"char\" 'x'", DataTypeKind::Custom, "\"char\" 'x'"},
      {"bit(4) '1010'", DataTypeKind::Bit, "BIT(4) '1010'"},
      {"bit varying(4) '10'", DataTypeKind::BitVarying, "BIT VARYING(4) '10'"},
  };
  // ASSERT_NE ends the test when the expression is not a TypedString, so the type dereference
  // below never happens on null.
  for (const Case& c : cases) {
    Expr e = parse_expr_ok(c.sql, postgres());
    const TypedString* typed = e.as<TypedString>();
    ASSERT_NE(typed, nullptr) << c.sql;
    EXPECT_EQ(typed->type->kind, c.kind) << c.sql;
    EXPECT_EQ(to_sql(e), c.printed) << c.sql;
  }
  // The quoted "char" must keep QuoteStyle::Double on its first name part; that is what separates
  // it from the keyword char and keeps its quotes when printed.
  Expr quoted = parse_expr_ok("\"char\" 'x'", postgres());
  EXPECT_EQ(quoted.as<TypedString>()->type->custom_name.parts.front().quote, QuoteStyle::Double);
}

// With no string after it, a type-like name stays an identifier and a name with modifiers stays a
// function call.
TEST(TypedLiterals, NamesAndCallsStayWhatTheyAre) {
  EXPECT_TRUE(parse_expr_ok("int4", postgres()).is<Ident>());
  EXPECT_TRUE(parse_expr_ok("varchar(3)", postgres()).is<Function>());
  // A qualified call followed by an operator must stay a BinaryOp operand and not be taken as a
  // type before a string.
  EXPECT_TRUE(parse_expr_ok("s.f(1) || 'x'", postgres()).is<BinaryOp>());
  // text 'x' sits among aliased select items, and the bare alias in f(1) z prints with an explicit
  // AS.
  Statement s = testing::parse_one("SELECT text 'x' AS t, x AS y, f(1) z FROM t", postgres());
  EXPECT_EQ(to_sql(s), "SELECT TEXT 'x' AS t, x AS y, f(1) AS z FROM t");
}

// A call that means more than a type with modifiers is no type before a string.
TEST(TypedLiterals, Refused) {
  // Each call carries something a type modifier list cannot: a star argument, DISTINCT, ORDER BY,
  // a window, a named argument. The literal 1 is no name at all.
  for (std::string_view sql : {"count(*) 'x'", "f(DISTINCT a) 'x'", "f(a ORDER BY b) 'x'",
                               "f(a) OVER w 'x'", "f(n => 1) 'x'", "1 'x'"}) {
    EXPECT_FALSE(parse_whole_expression(sql, postgres())) << sql;
  }
  // Only where the dialect reads them.
  for (std::string_view dialect : {"mysql", "snowflake", "bigquery"})
    EXPECT_FALSE(parse_whole_expression("int4 '1'", *dialect_by_name(dialect))) << dialect;
  // duckdb and the generic dialect accept the same typed literal that mysql, snowflake and
  // bigquery refuse.
  EXPECT_TRUE(parse_whole_expression("int4 '1'", *dialect_by_name("duckdb")));
  EXPECT_TRUE(parse_whole_expression("int4 '1'", testing::generic()));
}

TEST(IntervalType, FieldsAndPrecision) {
  struct Case {
    std::string_view sql;
    IntervalFields fields;
    std::string_view printed;
  };
  // Field names print in uppercase, and a precision follows the last field (SECOND(3));
  // interval(3) has a precision but no fields, so it keeps IntervalFields::None.
  const Case cases[] = {
      {"x::INTERVAL DAY TO MINUTE", IntervalFields::DayToMinute, "x::INTERVAL DAY TO MINUTE"},
      {"x::interval year to month", IntervalFields::YearToMonth, "x::INTERVAL YEAR TO MONTH"},
      {"x::interval second(3)", IntervalFields::Second, "x::INTERVAL SECOND(3)"},
      {"x::interval day to second(0)", IntervalFields::DayToSecond, "x::INTERVAL DAY TO SECOND(0)"},
      {"CAST(x AS interval hour)", IntervalFields::Hour, "CAST(x AS INTERVAL HOUR)"},
      {"x::interval(3)", IntervalFields::None, "x::INTERVAL(3)"},
      {"x::interval", IntervalFields::None, "x::INTERVAL"},
  };
  for (const Case& c : cases) {
    Expr e = parse_expr_ok(c.sql, postgres());
    // The :: form and CAST(... AS ...) both have to parse into a Cast node.
    const Cast* cast = e.as<Cast>();
    ASSERT_NE(cast, nullptr) << c.sql;
    EXPECT_EQ(cast->type.kind, DataTypeKind::Interval) << c.sql;
    EXPECT_EQ(cast->type.interval_fields, c.fields) << c.sql;
    EXPECT_EQ(to_sql(e), c.printed) << c.sql;
  }
  // Interval fields also parse in a column definition, and the next column's int still prints as
  // INT.
  Statement table =
      testing::parse_one("CREATE TABLE t (a interval minute to second(2), b int)", postgres());
  EXPECT_EQ(to_sql(table), "CREATE TABLE t (a INTERVAL MINUTE TO SECOND(2), b INT)");
}

// A range whose end field is larger than its start, like day to year, is refused, and so is a
// range with no end field.
TEST(IntervalType, OnlyTheRangesSqlHas) {
  for (std::string_view sql : {"x::interval day to year", "x::interval year to day",
                               "x::interval second to minute", "x::interval day to"}) {
    EXPECT_FALSE(parse_whole_expression(sql, postgres())) << sql;
  }
}

}  // namespace
}  // namespace kivsql
