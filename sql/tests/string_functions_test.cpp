// OVERLAY, SUBSTRING ... SIMILAR, OVERLAPS, whole-row t.*, and U&'...' strings in the tree.

#include <gtest/gtest.h>

#include <string_view>

#include "kivsql/ast.h"
#include "kivsql/parser.h"
#include "kivsql/printer.h"
#include "kivsql/visitor.h"
#include "sql_test_util.h"

namespace kivsql {
namespace {

using testing::parse_expr_ok;

using testing::postgres;

TEST(StringFunctions, Overlay) {
  Expr full = parse_expr_ok("overlay('Txxxxas' placing 'hom' from 2 for 4)");
  const Overlay* o = full.as<Overlay>();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->length);
  EXPECT_EQ(to_sql(full), "OVERLAY('Txxxxas' PLACING 'hom' FROM 2 FOR 4)");
  Expr no_length = parse_expr_ok("OVERLAY(a PLACING b FROM 2)");
  ASSERT_NE(no_length.as<Overlay>(), nullptr);
  EXPECT_FALSE(no_length.as<Overlay>()->length);
  // With commas it is an ordinary call.
  EXPECT_TRUE(parse_expr_ok("overlay(a, b, 2)").is<Function>());
  EXPECT_FALSE(parse_whole_expression("OVERLAY(a PLACING b)", testing::generic()));
}

TEST(StringFunctions, SubstringSimilar) {
  Expr e = parse_expr_ok("substring('Thomas' similar '%#\"o_a#\"_' escape '#')", postgres());
  const Substring* s = e.as<Substring>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->similar);
  EXPECT_EQ(to_sql(e), "SUBSTRING('Thomas' SIMILAR '%#\"o_a#\"_' ESCAPE '#')");
  EXPECT_FALSE(parse_whole_expression("SUBSTRING(x SIMILAR p)", postgres()));
  // SIMILAR TO stays an operator.
  EXPECT_TRUE(parse_expr_ok("x SIMILAR TO 'a%'", postgres()).is<Like>());
}

TEST(StringFunctions, Overlaps) {
  Expr e = parse_expr_ok("(s1, e1) OVERLAPS (s2, e2) AND ok", postgres());
  const BinaryOp* both = e.as<BinaryOp>();
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->op, BinaryOperator::And);
  ASSERT_TRUE(both->left->is<BinaryOp>());
  EXPECT_EQ(both->left->as<BinaryOp>()->op, BinaryOperator::Overlaps);
  EXPECT_EQ(to_sql(e), "(s1, e1) OVERLAPS (s2, e2) AND ok");
  Expr rows = parse_expr_ok("ROW(a, b) OVERLAPS ROW(c, d)", postgres());
  ASSERT_NE(rows.as<BinaryOp>(), nullptr);
  EXPECT_EQ(rows.as<BinaryOp>()->op, BinaryOperator::Overlaps);
  // Without a row after it, OVERLAPS is an alias where the dialect allows one.
  Statement aliased = testing::parse_one("SELECT x overlaps FROM t", *dialect_by_name("mysql"));
  EXPECT_EQ(to_sql(aliased), "SELECT x AS overlaps FROM t");
}

TEST(WholeRow, QualifiedWildcardInsideExpressions) {
  Expr cast = parse_expr_ok("(a.*)::text", postgres());
  ASSERT_NE(cast.as<Cast>(), nullptr);
  const Nested* nested = cast.as<Cast>()->expr->as<Nested>();
  ASSERT_NE(nested, nullptr);
  const QualifiedWildcard* row = nested->expr->as<QualifiedWildcard>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->qualifier.parts.size(), 1u);
  EXPECT_EQ(to_sql(cast), "(a.*)::TEXT");

  Expr fields = parse_expr_ok("(f(x)).*", postgres());
  ASSERT_NE(fields.as<QualifiedWildcard>(), nullptr);
  EXPECT_TRUE(fields.as<QualifiedWildcard>()->expr);
  EXPECT_EQ(to_sql(fields), "(f(x)).*");

  Expr row_call = parse_expr_ok("ROW(s.t.*) = ROW(u.*)", postgres());
  EXPECT_EQ(to_sql(row_call), "ROW(s.t.*) = ROW(u.*)");
}

// The visitor reaches the expressions inside the new nodes.
TEST(StringFunctions, VisitorReachesEveryOperand) {
  Expr e = parse_expr_ok("overlay(a placing |/ b from (f(c)).* for d) OVERLAPS (e)", postgres());
  int names = 0;
  visit_expressions(e, [&](const Expr& node) {
    if (node.is<Ident>()) ++names;
  });
  EXPECT_EQ(names, 5);
}

// x IS [NOT] [form] NORMALIZED: an IS test naming its normal form.
TEST(StringFunctions, IsNormalized) {
  struct Case {
    std::string_view in, out;
    NormalForm form;
    bool negated;
  };
  const Case cases[] = {
      {"s is normalized", "s IS NORMALIZED", NormalForm::Default, false},
      {"s is not normalized", "s IS NOT NORMALIZED", NormalForm::Default, true},
      {"s is nfc normalized", "s IS NFC NORMALIZED", NormalForm::Nfc, false},
      {"s is not NFD normalized", "s IS NOT NFD NORMALIZED", NormalForm::Nfd, true},
      {"'abc' IS NFKC NORMALIZED", "'abc' IS NFKC NORMALIZED", NormalForm::Nfkc, false},
      {"a || b is nfkd normalized", "a || b IS NFKD NORMALIZED", NormalForm::Nfkd, false},
  };
  for (std::string_view name : {"postgres", "duckdb", "generic"}) {
    const Dialect& dialect = *dialect_by_name(name);
    for (const Case& c : cases) {
      Expr e = parse_expr_ok(c.in, dialect);
      const IsCheck* check = e.as<IsCheck>();
      ASSERT_NE(check, nullptr) << name << ": " << c.in;
      EXPECT_EQ(check->test, IsTest::Normalized);
      EXPECT_EQ(check->form, c.form) << c.in;
      EXPECT_EQ(check->negated, c.negated) << c.in;
      EXPECT_EQ(to_sql(e), c.out);
      EXPECT_EQ(parse_expr_ok(c.out, dialect), e) << name << ": " << c.out;
    }
  }
  // A '::' after it casts the whole test, as after IS NULL.
  Expr cast = parse_expr_ok("s IS NFC NORMALIZED::text", postgres());
  ASSERT_TRUE(cast.is<Cast>());
  EXPECT_TRUE(cast.as<Cast>()->expr->is<IsCheck>());
  EXPECT_EQ(to_sql(cast), "s IS NFC NORMALIZED::TEXT");
  // The form needs NORMALIZED; an unknown form, or another dialect, is refused.
  for (std::string_view text : {"s IS NFC", "s IS NOT NFKD TRUE", "s IS NFX NORMALIZED"})
    EXPECT_FALSE(parse_whole_expression(text, postgres())) << text;
  EXPECT_FALSE(parse_whole_expression("s IS NORMALIZED", *dialect_by_name("mysql")));
  // NORMALIZED and the forms remain names elsewhere.
  EXPECT_TRUE(parse_expr_ok("normalized + nfc", postgres()).is<BinaryOp>());
}

TEST(Calls, VariadicArgument) {
  Expr e = parse_expr_ok("concat_ws(',', VARIADIC arr)", postgres());
  const Function* f = e.as<Function>();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->args.args.size(), 2u);
  EXPECT_FALSE(f->args.args[0].variadic);
  EXPECT_TRUE(f->args.args[1].variadic);
  // A variadic call means something else than its positional reading.
  EXPECT_FALSE(f->has_positional_args());
  EXPECT_EQ(to_sql(e), "concat_ws(',', VARIADIC arr)");
  // A column named variadic stays one; elsewhere VARIADIC is a name.
  EXPECT_TRUE(parse_expr_ok("f(variadic)", postgres()).as<Function>()->has_positional_args());
  EXPECT_FALSE(parse_whole_expression("f(VARIADIC arr)", testing::generic()));
}

TEST(UnicodeStrings, ParseIntoTheirTextAndPrintWithTheDefaultEscape) {
  struct Case {
    std::string_view sql;
    std::string_view text;
    std::string_view printed;
  };
  for (const Case& c : {Case{"U&'d\\0061t\\+000061'", "data", "U&'data'"},
                        Case{"U&'d!0061t' UESCAPE '!'", "dat", "U&'dat'"},
                        Case{"u&'a\\\\b''c'", "a\\b'c", "U&'a\\\\b''c'"},
                        Case{"U&' \\' UESCAPE '!'", " \\", "U&' \\\\'"}}) {
    Expr e = parse_expr_ok(c.sql, postgres());
    const Value* v = e.as<Value>();
    ASSERT_NE(v, nullptr) << c.sql;
    EXPECT_EQ(v->prefix, StringPrefix::Unicode) << c.sql;
    EXPECT_EQ(v->text, c.text) << c.sql;
    EXPECT_EQ(to_sql(e), c.printed) << c.sql;
  }
  Expr typed = parse_expr_ok("text U&'!0061' UESCAPE '!'", postgres());
  ASSERT_NE(typed.as<TypedString>(), nullptr);
  EXPECT_EQ(typed.as<TypedString>()->value.text, "a");
}

// U&"name" UESCAPE 'c': a name whose escapes the clause's character starts;
// it prints as the plain quoted name it stands for, in any place a name goes.
TEST(UnicodeStrings, NamesTakeAnEscapeClause) {
  struct Case {
    std::string_view sql, printed;
  };
  for (const Case& c :
       {Case{"SELECT U&\"d!0061t!+000061\" UESCAPE '!' FROM t", "SELECT \"data\" FROM t"},
        Case{"SELECT t.U&\"a!0062\" UESCAPE '!' FROM s.U&\"t*0061\" UESCAPE '*' AS t",
             "SELECT t.\"ab\" FROM s.\"ta\" AS t"},
        Case{"SELECT 1 AS U&\"x!0079\" uescape '!'", "SELECT 1 AS \"xy\""}}) {
    const Statement s = testing::parse_one(c.sql, postgres());
    EXPECT_EQ(to_sql(s), c.printed) << c.sql;
    EXPECT_EQ(testing::parse_one(c.printed, postgres()), s) << c.sql;
  }
  // The clause belongs to a U& name only.
  EXPECT_FALSE(parse_statements("SELECT \"a\" UESCAPE '!' FROM t", postgres()));
}

// Parenthesised tables and the reserved word TABLE, as PostgreSQL reads them.
TEST(TableReferences, RefusedForms) {
  for (const Dialect* dialect : {&testing::generic(), &postgres()}) {
    for (std::string_view sql :
         {"SELECT * FROM (tbl AS tbl) AS t", "SELECT * FROM (tbl x) t",
          "SELECT * FROM ((tbl AS x)) AS t", "SELECT * FROM ((SELECT 1) AS x) AS y",
          "SELECT * FROM table", "SELECT * FROM table AS t"}) {
      EXPECT_FALSE(parse_statements(sql, *dialect)) << dialect->name << ": " << sql;
    }
    for (std::string_view sql :
         {"SELECT * FROM (tbl AS x)", "SELECT * FROM (a JOIN b ON TRUE) AS t",
          "SELECT * FROM \"table\"", "SELECT * FROM s.table", "SELECT * FROM t AS table",
          "SELECT table FROM t"}) {
      EXPECT_TRUE(parse_statements(sql, *dialect)) << dialect->name << ": " << sql;
    }
  }
}

}  // namespace
}  // namespace kivsql
