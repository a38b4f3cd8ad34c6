// Query clauses: column definition lists, ROWS FROM, data-modifying CTEs,
// SEARCH / CYCLE, empty select lists, SELECT INTO, locking clauses, TABLE t,
// TABLESAMPLE, grouping sets and ORDER BY USING: printed form, tree shape, errors.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kivsql/ast.h"
#include "kivsql/parser.h"
#include "kivsql/printer.h"
#include "kivsql/visitor.h"
#include "sql_test_util.h"

namespace kivsql {
namespace {

using testing::parse_one;

// Resolves a dialect by name and dereferences the result without a check, so every test here
// passes only names that dialect_by_name resolves, such as "postgres", "mysql", "hive" or
// "generic".
const Dialect& dialect(std::string_view name) { return *dialect_by_name(name); }

// Dereferences as<Query>() directly, so it may only be called on a statement already known to be a
// query; the returned reference lives inside s and must not outlive it.
const Query& query_of(const Statement& s) { return *s.as<Query>(); }

// Goes one level further than query_of and takes the query body as a plain Select, so it fits only
// statements whose body is not a set operation or an explicit TABLE.
const Select& select_of(const Statement& s) { return *query_of(s).body->as<Select>(); }

// Takes the relation of the first FROM item through at(0), which does not include any joins
// hanging off that item. The reference points into the statement, so the statement must stay alive
// while the relation is inspected.
const TableFactor& first_relation(const Statement& s) { return select_of(s).from.at(0).relation; }

// One round-trip case: the dialect name, the text as written, and the single canonical text the
// printer must produce for it.
struct PrintCase {
  std::string_view dialect;
  std::string_view sql;
  // Serves both as the expected output and as a second input, since the loop below parses it again
  // and compares trees.
  std::string_view printed;
};

// Each form parses and prints in its canonical spelling.
TEST(QueryClauses, PrintCanonically) {
  // Several entries show how a keyword falls back to a plain name when no clause follows it.
  // "select 1 for" prints "SELECT 1 AS for", "select a into temp from t" keeps temp as the target
  // table, and "table only" reads only as a table name. Others show normalisation: an optional AS
  // is added, "t*" gains a space, "(a)" in GROUPING SETS loses its parentheses, and a FOR UPDATE
  // written before LIMIT prints after it.
  const PrintCase cases[] = {
      // Column definition lists, WITH ORDINALITY, ROWS FROM.
      {"postgres", "select * from f(x) as t(a int, b text)",
       "SELECT * FROM f(x) AS t (a INT, b TEXT)"},
      {"postgres", "select * from f(x) t (a int)", "SELECT * FROM f(x) AS t (a INT)"},
      {"postgres", "select * from f(x) as (a int, b text[])",
       "SELECT * FROM f(x) AS (a INT, b TEXT[])"},
      {"postgres", "select * from f(x) with ordinality z(a, b, ord)",
       "SELECT * FROM f(x) WITH ORDINALITY AS z (a, b, ord)"},
      {"postgres", "select * from f(x) with ordinality", "SELECT * FROM f(x) WITH ORDINALITY"},
      {"postgres", "select * from rows from (f(x) as (a int), g(y)) with ordinality as t(a, b, n)",
       "SELECT * FROM ROWS FROM (f(x) AS (a INT), g(y)) WITH ORDINALITY AS t (a, b, n)"},
      {"postgres", "select * from t, lateral rows from (f(t.x)) g",
       "SELECT * FROM t, LATERAL ROWS FROM (f(t.x)) AS g"},
      {"duckdb", "select * from f(1) as t(a int)", "SELECT * FROM f(1) AS t (a INT)"},
      // Data-modifying CTEs.
      {"postgres", "with d as (delete from y returning *) select * from d",
       "WITH d AS (DELETE FROM y RETURNING *) SELECT * FROM d"},
      {"postgres",
       "with i as (insert into t (a) values (1) returning id), u as materialized "
       "(update t set a = 2 returning *) select * from i, u",
       "WITH i AS (INSERT INTO t (a) VALUES (1) RETURNING id), u AS MATERIALIZED "
       "(UPDATE t SET a = 2 RETURNING *) SELECT * FROM i, u"},
      {"postgres",
       "with m as (merge into t using s on t.id = s.id when matched then delete returning *) "
       "select * from m",
       "WITH m AS (MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN DELETE RETURNING *) "
       "SELECT * FROM m"},
      {"postgres",
       "with x as (with s as (select 1 as f) delete from g using s where g.f = s.f returning g.f) "
       "select * from x",
       "WITH x AS (WITH s AS (SELECT 1 AS f) DELETE FROM g USING s WHERE g.f = s.f RETURNING g.f) "
       "SELECT * FROM x"},
      {"postgres", "with x as (with s as (select 1) select * from s) select * from x",
       "WITH x AS (WITH s AS (SELECT 1) SELECT * FROM s) SELECT * FROM x"},
      {"duckdb",
       "with x as (with s as (select 1) insert into t select * from s returning *) table x",
       "WITH x AS (WITH s AS (SELECT 1) INSERT INTO t SELECT * FROM s RETURNING *) TABLE x"},
      // SEARCH and CYCLE.
      {"postgres",
       "with recursive r(n) as (select 1) search breadth first by n, m set o select * from r",
       "WITH RECURSIVE r (n) AS (SELECT 1) SEARCH BREADTH FIRST BY n, m SET o SELECT * FROM r"},
      {"postgres",
       "with recursive r(n) as (select 1) search depth first by n set o "
       "cycle n set c to true default false using p select * from r",
       "WITH RECURSIVE r (n) AS (SELECT 1) SEARCH DEPTH FIRST BY n SET o "
       "CYCLE n SET c TO TRUE DEFAULT FALSE USING p SELECT * FROM r"},
      {"postgres", "with recursive r(n) as (select 1) cycle n set c using p table r",
       "WITH RECURSIVE r (n) AS (SELECT 1) CYCLE n SET c USING p TABLE r"},
      // Empty select lists.
      {"postgres", "select from t", "SELECT FROM t"},
      {"postgres", "select", "SELECT"},
      {"postgres", "select where true", "SELECT WHERE TRUE"},
      {"postgres", "select all from t", "SELECT ALL FROM t"},
      {"postgres", "select from t union all select from u",
       "SELECT FROM t UNION ALL SELECT FROM u"},
      {"postgres", "select exists (select from t)", "SELECT EXISTS (SELECT FROM t)"},
      {"duckdb", "select from t", "SELECT FROM t"},
      {"generic", "select from t", "SELECT FROM t"},
      // SELECT INTO.
      {"postgres", "select * into t2 from t", "SELECT * INTO t2 FROM t"},
      {"postgres", "select a into temp table s.t2 from t", "SELECT a INTO TEMP TABLE s.t2 FROM t"},
      {"postgres", "select a into temporary t2", "SELECT a INTO TEMPORARY t2"},
      {"postgres", "select a into unlogged t2 from t", "SELECT a INTO UNLOGGED t2 FROM t"},
      {"postgres", "select a into temp from t", "SELECT a INTO temp FROM t"},
      {"postgres", "select into t2 from t", "SELECT INTO t2 FROM t"},
      {"mssql", "SELECT a INTO #tmp FROM t", "SELECT a INTO #tmp FROM t"},
      // Locking clauses print after LIMIT, wherever they were written.
      {"postgres", "select * from t for update", "SELECT * FROM t FOR UPDATE"},
      {"postgres", "select * from t order by a for update skip locked limit 1",
       "SELECT * FROM t ORDER BY a LIMIT 1 FOR UPDATE SKIP LOCKED"},
      {"postgres", "select * from t, u for no key update of t, s.u nowait for key share",
       "SELECT * FROM t, u FOR NO KEY UPDATE OF t, s.u NOWAIT FOR KEY SHARE"},
      {"postgres", "select * from t limit 2 for share", "SELECT * FROM t LIMIT 2 FOR SHARE"},
      {"mysql", "select * from t for update", "SELECT * FROM t FOR UPDATE"},
      {"postgres", "select (select 1 for update), 2 for share",
       "SELECT (SELECT 1 FOR UPDATE), 2 FOR SHARE"},
      {"postgres", "select 1 for", "SELECT 1 AS for"},
      {"postgres", "select * from t fetch first 5 rows with ties offset 10 for update",
       "SELECT * FROM t OFFSET 10 FETCH FIRST 5 ROWS WITH TIES FOR UPDATE"},
      // TABLE t.
      {"postgres", "table t", "TABLE t"},
      {"postgres", "table s.t order by a limit 1", "TABLE s.t ORDER BY a LIMIT 1"},
      {"postgres", "select 1 union table t", "SELECT 1 UNION TABLE t"},
      {"postgres", "select * from (table t) x where a in (table u)",
       "SELECT * FROM (TABLE t) AS x WHERE a IN (TABLE u)"},
      {"generic", "table t", "TABLE t"},
      {"postgres", "table only t", "TABLE ONLY t"},
      {"postgres", "table only", "TABLE only"},
      // TABLESAMPLE.
      {"postgres", "select * from t as x tablesample system (50) repeatable (0)",
       "SELECT * FROM t AS x TABLESAMPLE system (50) REPEATABLE (0)"},
      {"postgres", "select * from t tablesample bernoulli(10)",
       "SELECT * FROM t TABLESAMPLE bernoulli (10)"},
      {"hive", "select * from t tablesample (bucket 1 out of 4 on rand())",
       "SELECT * FROM t TABLESAMPLE (BUCKET 1 OUT OF 4 ON rand())"},
      {"hive", "select * from t tablesample (bucket 2 out of 8)",
       "SELECT * FROM t TABLESAMPLE (BUCKET 2 OUT OF 8)"},
      {"hive", "select s.a from t tablesample (bucket 1 out of 2 on a) s",
       "SELECT s.a FROM t TABLESAMPLE (BUCKET 1 OUT OF 2 ON a) AS s"},
      {"spark", "select * from t tablesample (10 percent) as s",
       "SELECT * FROM t TABLESAMPLE (10 PERCENT) AS s"},
      {"hive", "select * from t s tablesample (bucket 1 out of 2)",
       "SELECT * FROM t AS s TABLESAMPLE (BUCKET 1 OUT OF 2)"},
      // Grouping.
      {"postgres", "select count(*) from t group by ()", "SELECT count(*) FROM t GROUP BY ()"},
      {"postgres", "select 1 from t group by grouping sets ((a), rollup(b, c), cube(d), ())",
       "SELECT 1 FROM t GROUP BY GROUPING SETS (a, ROLLUP (b, c), CUBE (d), ())"},
      {"postgres", "select 1 from t group by a, rollup(b)",
       "SELECT 1 FROM t GROUP BY a, ROLLUP (b)"},
      {"postgres", "select 1 from t group by distinct a, b",
       "SELECT 1 FROM t GROUP BY DISTINCT a, b"},
      {"postgres", "select 1 from t group by all rollup(a), b",
       "SELECT 1 FROM t GROUP BY ALL ROLLUP (a), b"},
      {"duckdb", "select a, sum(b) from t group by all", "SELECT a, sum(b) FROM t GROUP BY ALL"},
      {"postgres", "select 1 from t group by grouping sets (a, grouping sets (b, ()))",
       "SELECT 1 FROM t GROUP BY GROUPING SETS (a, GROUPING SETS (b, ()))"},
      // Inheritance, and the alias of a USING join.
      {"postgres", "select * from only t", "SELECT * FROM ONLY t"},
      {"postgres", "select * from only (t) x", "SELECT * FROM ONLY t AS x"},
      {"postgres", "select * from t* x, u *", "SELECT * FROM t * AS x, u *"},
      {"postgres", "select * from only, t", "SELECT * FROM only, t"},
      {"postgres", "update only t set a = 1", "UPDATE ONLY t SET a = 1"},
      {"postgres", "select * from a join b using (i, j) as x",
       "SELECT * FROM a JOIN b USING (i, j) AS x"},
      // A join whose right operand is a join, without parentheses.
      {"postgres", "select * from a join b join c on x on y",
       "SELECT * FROM a JOIN (b JOIN c ON x) ON y"},
      {"postgres", "select * from a left join b join c using (k) cross join d on x join e on z",
       "SELECT * FROM a LEFT JOIN (b JOIN c USING (k) CROSS JOIN d) ON x JOIN e ON z"},
      {"postgres", "select * from a cross join b join c on x",
       "SELECT * FROM a CROSS JOIN b JOIN c ON x"},
      {"mysql", "select * from a join b join c on x", "SELECT * FROM a JOIN b JOIN c ON x"},
      // Window frame exclusion.
      {"postgres",
       "select sum(a) over (rows between 2 preceding and 2 following exclude current row) from t",
       "SELECT sum(a) OVER (ROWS BETWEEN 2 PRECEDING AND 2 FOLLOWING EXCLUDE CURRENT ROW) FROM t"},
      {"postgres", "select sum(a) over (order by b groups 1 preceding exclude group) from t",
       "SELECT sum(a) OVER (ORDER BY b GROUPS 1 PRECEDING EXCLUDE GROUP) FROM t"},
      {"postgres",
       "select sum(a) over w from t window w as (range unbounded preceding exclude ties)",
       "SELECT sum(a) OVER w FROM t WINDOW w AS (RANGE UNBOUNDED PRECEDING EXCLUDE TIES)"},
      {"sqlite", "select sum(a) over (rows current row exclude no others) from t",
       "SELECT sum(a) OVER (ROWS CURRENT ROW EXCLUDE NO OTHERS) FROM t"},
      // ORDER BY ... USING.
      {"postgres", "select * from t order by x using >", "SELECT * FROM t ORDER BY x USING >"},
      {"postgres", "select * from t order by x using <, y using >= nulls first",
       "SELECT * FROM t ORDER BY x USING <, y USING >= NULLS FIRST"},
      {"postgres", "select * from t order by x using ~<~", "SELECT * FROM t ORDER BY x USING ~<~"},
      {"postgres", "select * from t order by x using operator(pg_catalog.<)",
       "SELECT * FROM t ORDER BY x USING OPERATOR(pg_catalog.<)"},
      {"postgres", "select array_agg(x order by x using >) from t",
       "SELECT array_agg(x ORDER BY x USING >) FROM t"},
      // A parenthesised query leading a set operation inside an expression.
      {"postgres", "select * from x where y in ((select 1) union (select 2) offset 2)",
       "SELECT * FROM x WHERE y IN ((SELECT 1) UNION (SELECT 2) OFFSET 2)"},
      {"postgres", "select ((select 2) union select 3)", "SELECT ((SELECT 2) UNION SELECT 3)"},
      {"postgres", "select * from x where y not in ((select 1) except (select 2))",
       "SELECT * FROM x WHERE y NOT IN ((SELECT 1) EXCEPT (SELECT 2))"},
      {"generic", "select ((select a from t) intersect all select b from u order by 1 limit 1)",
       "SELECT ((SELECT a FROM t) INTERSECT ALL SELECT b FROM u ORDER BY 1 LIMIT 1)"},
      {"postgres", "select y in ((select 1), 2), ((select 1)) + 1",
       "SELECT y IN ((SELECT 1), 2), ((SELECT 1)) + 1"},
  };
  // Each case is checked twice, once through the printer and once through a second parse, so a
  // printer that drops or reorders information fails even when its text looks right.
  for (const PrintCase& c : cases) {
    const Dialect& d = dialect(c.dialect);
    const Statement s = parse_one(c.sql, d);
    // The dialect and input are streamed into the failure message because the loop shares one
    // test, and otherwise the failing case could not be told apart.
    EXPECT_EQ(to_sql(s), c.printed) << c.dialect << ": " << c.sql;
    // Reparsing the printed text must give a tree equal to the first parse. For example, "order by
    // a for update skip locked limit 1" prints its lock after LIMIT and still compares equal,
    // which means the tree keeps no trace of where the clause was written.
    EXPECT_EQ(parse_one(c.printed, d), s) << c.dialect << ": " << c.printed;
  }
}

// Holds only a dialect and text, with no expected output. WalkReachesTheirExpressions below reuses
// this type for inputs that must parse, so the name does not limit its use.
struct RefuseCase {
  std::string_view dialect;
  std::string_view sql;
};

// Each input must be rejected by parse_statements in its own dialect. Some are malformed
// everywhere; others mirror forms accepted in PrintCanonically but belong to another dialect, such
// as a column definition list, which postgres and duckdb take and mysql refuses.
TEST(QueryClauses, RefuseMalformedOrForeignForms) {
  // Several cases are near misses of accepted forms. "FOR UPDATE OF" with no table list is
  // refused, while a bare trailing "for" is read as an alias. "CYCLE n SET c TO 1" without DEFAULT
  // is refused, while leaving out both TO and DEFAULT is accepted.
  const RefuseCase cases[] = {
      // A column definition list types every column, or none.
      {"postgres", "SELECT * FROM f(x) AS (a, b)"},
      {"postgres", "SELECT * FROM f(x) AS t(a int, b)"},
      {"postgres", "SELECT * FROM f(x) AS t(a, b int)"},
      {"mysql", "SELECT * FROM f(x) AS t(a int)"},
      {"mysql", "SELECT * FROM f(x) WITH ORDINALITY"},
      {"postgres", "SELECT * FROM ROWS FROM ()"},
      // A parenthesised table with an alias of its own takes no second alias.
      {"generic", "SELECT * FROM (tbl AS tbl) AS t"},
      {"postgres", "SELECT * FROM (tbl AS tbl) AS t"},
      // Only INSERT, UPDATE, DELETE and MERGE join queries as CTE bodies, and
      // only where the dialect has them.
      {"postgres", "WITH d AS (DROP TABLE t) SELECT 1"},
      {"postgres", "WITH d AS (WITH s AS (SELECT 1) DROP TABLE t) SELECT 1"},
      {"postgres", "WITH d AS (WITH s AS (SELECT 1)) SELECT 1"},
      {"postgres", "WITH d AS (MERGE INTO t USING s ON TRUE) SELECT 1"},
      {"mysql", "WITH d AS (DELETE FROM y) SELECT * FROM d"},
      {"mysql", "WITH d AS (MERGE INTO t USING s ON TRUE WHEN MATCHED THEN DELETE) SELECT 1"},
      {"mysql", "WITH d AS (WITH s AS (SELECT 1) DELETE FROM y) SELECT * FROM d"},
      {"postgres", "WITH RECURSIVE r AS (SELECT 1) SEARCH DEPTH BY n SET o SELECT 1"},
      {"postgres", "WITH RECURSIVE r AS (SELECT 1) SEARCH DEPTH FIRST BY n SELECT 1"},
      {"postgres", "WITH RECURSIVE r AS (SELECT 1) CYCLE n SET c SELECT 1"},
      {"postgres", "WITH RECURSIVE r AS (SELECT 1) CYCLE n SET c TO 1 USING p SELECT 1"},
      {"mysql", "WITH RECURSIVE r AS (SELECT 1) CYCLE n SET c USING p SELECT 1"},
      // An empty select list: not after DISTINCT, not before an expression,
      // and in generic SQL only before FROM.
      {"postgres", "SELECT DISTINCT FROM t"},
      {"postgres", "SELECT , a FROM t"},
      {"generic", "SELECT WHERE TRUE"},
      {"generic", "SELECT"},
      {"mysql", "SELECT FROM t"},
      {"postgres", "SELECT a INTO FROM t"},
      {"mysql", "SELECT a INTO t FROM u"},
      {"postgres", "SELECT * FROM t FOR KEY UPDATE"},
      {"postgres", "SELECT * FROM t FOR UPDATE OF"},
      {"postgres", "SELECT * FROM t OFFSET 1 FETCH FIRST 5 ROWS ONLY OFFSET 2"},
      {"postgres", "SELECT * FROM t FETCH FIRST 5 ROWS ONLY LIMIT 2"},
      {"postgres", "TABLE"},
      {"postgres", "SELECT * FROM t TABLESAMPLE SYSTEM (50) REPEATABLE ()"},
      {"hive", "SELECT * FROM t TABLESAMPLE (BUCKET 1 OF 4)"},
      {"postgres", "SELECT * FROM t TABLESAMPLE SYSTEM (1) s"},
      {"hive", "SELECT * FROM t a TABLESAMPLE (BUCKET 1 OUT OF 4) b"},
      {"postgres", "SELECT 1 FROM t GROUP BY DISTINCT"},
      {"postgres", "SELECT 1 FROM t GROUP BY ALL DISTINCT a"},
      {"duckdb", "SELECT 1 FROM t GROUP BY ALL a"},
      {"postgres", "SELECT * FROM t ORDER BY x USING"},
      {"postgres", "SELECT * FROM t ORDER BY x USING y"},
      {"generic", "SELECT * FROM t ORDER BY x USING >"},
      {"postgres", "SELECT * FROM only t* x"},
      {"postgres", "SELECT * FROM a JOIN b USING (i) x"},
      {"mysql", "SELECT * FROM a JOIN b USING (i) AS x"},
      {"postgres", "SELECT sum(a) OVER (ROWS 1 PRECEDING EXCLUDE) FROM t"},
      {"postgres", "SELECT sum(a) OVER (ROWS 1 PRECEDING EXCLUDE NO ROWS) FROM t"},
      {"mysql", "SELECT sum(a) OVER (ROWS 1 PRECEDING EXCLUDE TIES) FROM t"},
  };
  // A failed parse converts to false, and that is the only outcome checked, so these cases say
  // nothing about which error is reported.
  for (const RefuseCase& c : cases)
    EXPECT_FALSE(parse_statements(c.sql, dialect(c.dialect))) << c.dialect << ": " << c.sql;
}

// Checks that a column definition list keeps names and types side by side on the alias, and that a
// list of names alone is stored in a different way.
TEST(QueryClauses, ColumnDefinitionListKeepsNamesAndTypes) {
  const Statement named = parse_one("SELECT * FROM f(x) AS t(a int, b text)", dialect("postgres"));
  // A function call in FROM is held as a Table whose alias carries the definition list; the
  // as<Table>() result is dereferenced because this input is known to take that shape.
  const auto& table = *first_relation(named).as<Table>();
  ASSERT_TRUE(table.alias);
  EXPECT_EQ(table.alias->name.value, "t");
  // Asserted rather than expected, so a short list stops the test before columns[1] is read.
  ASSERT_EQ(table.alias->columns.size(), 2u);
  EXPECT_EQ(table.alias->columns[1].value, "b");
  // The type list runs parallel to the name list: two names, a and b, give two types, INT and
  // TEXT.
  EXPECT_EQ(table.alias->column_types.size(), 2u);

  // The names alone are no definition list.
  const Statement names = parse_one("SELECT * FROM f(x) AS t(a, b)", dialect("postgres"));
  // The two forms differ only in whether column_types is filled, so an empty type list is what
  // marks a plain column alias list.
  EXPECT_TRUE(first_relation(names).as<Table>()->alias->column_types.empty());

  const Statement unnamed = parse_one("SELECT * FROM f(x) AS (a int)", dialect("postgres"));
  const auto& alias = *first_relation(unnamed).as<Table>()->alias;
  // "AS (a int)" has no table name, yet it still fills one column and one type; an empty alias
  // name is how that case is stored.
  EXPECT_TRUE(alias.name.value.empty());
  EXPECT_EQ(alias.columns.size(), 1u);
  EXPECT_EQ(alias.column_types.size(), 1u);
}

// Checks that ROWS FROM keeps each call with its own optional definition list, while the
// ordinality flag and the outer alias stay on the whole node.
TEST(QueryClauses, RowsFromHoldsEachCallWithItsDefinitions) {
  const Statement s =
      parse_one("SELECT * FROM ROWS FROM (f(1) AS (a int), g(2)) WITH ORDINALITY AS t",
                dialect("postgres"));
  // as<RowsFrom>() yields null when the relation has another shape, so the assert guards every
  // dereference below.
  const auto* rows = first_relation(s).as<RowsFrom>();
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->functions.size(), 2u);
  EXPECT_TRUE(rows->functions[0].call.is<Function>());
  // Definition lists are per function: f(1) AS (a int) carries one, and g(2) has none.
  EXPECT_TRUE(rows->functions[0].alias);
  EXPECT_FALSE(rows->functions[1].alias);
  EXPECT_TRUE(rows->with_ordinality);
  // The outer "AS t" belongs to the RowsFrom node itself, not to either function inside it.
  EXPECT_EQ(rows->alias->name.value, "t");
}

// Checks that a CTE body stored as a statement is kept apart from a CTE body stored as a query.
TEST(QueryClauses, DataModifyingCteHoldsItsStatement) {
  const Statement s =
      parse_one("WITH d AS (DELETE FROM y RETURNING *), q AS (SELECT 1) SELECT * FROM d",
                dialect("postgres"));
  const auto& ctes = query_of(s).with->ctes;
  ASSERT_EQ(ctes.size(), 2u);
  // Each CTE fills exactly one of query or statement. The DELETE body goes to statement and leaves
  // query empty, while the SELECT body of q does the reverse.
  EXPECT_FALSE(ctes[0].query);
  ASSERT_TRUE(ctes[0].statement);
  EXPECT_TRUE(ctes[0].statement->is<Delete>());
  EXPECT_TRUE(ctes[1].query);
  EXPECT_FALSE(ctes[1].statement);
}

// A body led by a WITH of its own keeps that WITH on its statement, or on its
// query, which is then the CTE's query as if read without it.
TEST(QueryClauses, CteBodyWithItsOwnWith) {
  // Three bodies cover MERGE, a DELETE led by its own WITH, and a SELECT led by its own WITH.
  const Statement s = parse_one(
      "WITH m AS (MERGE INTO t USING s ON TRUE WHEN MATCHED THEN DELETE RETURNING *), "
      "x AS (WITH s AS (SELECT 1) DELETE FROM g RETURNING f), "
      "q AS (WITH s AS (SELECT 1) SELECT * FROM s) SELECT 1",
      dialect("postgres"));
  const auto& ctes = query_of(s).with->ctes;
  ASSERT_EQ(ctes.size(), 3u);
  ASSERT_TRUE(ctes[0].statement);
  EXPECT_TRUE(ctes[0].statement->is<Merge>());
  ASSERT_TRUE(ctes[1].statement);
  const auto* del = ctes[1].statement->as<Delete>();
  ASSERT_NE(del, nullptr);
  // The inner "WITH s" is stored on the Delete's own with field, not on the outer query's CTE
  // list.
  ASSERT_TRUE(del->with);
  EXPECT_EQ(del->with->ctes.at(0).alias.name.value, "s");
  ASSERT_TRUE(ctes[2].query);
  EXPECT_FALSE(ctes[2].statement);
  // The q body compares equal to the same text parsed as a top-level query, so its inner WITH sits
  // on that Query, exactly as it would without the surrounding CTE.
  EXPECT_EQ(*ctes[2].query,
            query_of(parse_one("WITH s AS (SELECT 1) SELECT * FROM s", dialect("postgres"))));
}

// The leading subquery becomes the left operand of the set operation, and
// the query holds the clauses after it.
TEST(QueryClauses, ParenthesisedQueryLeadsASetOperationInAnExpression) {
  // One input exercises both places: a scalar subquery in the select list and an IN list in WHERE,
  // each led by a parenthesised query.
  const Statement s = parse_one(
      "SELECT ((SELECT 2) UNION SELECT 3) WHERE y IN ((SELECT 1) UNION (SELECT 2) OFFSET 2)",
      dialect("postgres"));
  const Select& select = select_of(s);
  // The outer parentheses make the whole union a Subquery expression; the first select item is
  // taken with at(0), so an empty projection throws instead of reading past the end.
  const auto* scalar = select.projection.at(0).expr.as<Subquery>();
  ASSERT_NE(scalar, nullptr);
  const auto* operation = scalar->query->body->as<SetOperation>();
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->op, SetOperator::Union);
  // The left operand stays a boxed Query for the parenthesised "(SELECT 2)", while the right
  // operand, which is written bare, is a plain Select.
  EXPECT_TRUE(operation->left->is<Box<Query>>());
  EXPECT_TRUE(operation->right->is<Select>());
  const auto* in = select.selection->as<InSubquery>();
  ASSERT_NE(in, nullptr);
  // OFFSET 2 binds to the query holding the whole union, not to the right operand "(SELECT 2)", so
  // offset is set on the IN subquery whose body is the SetOperation.
  EXPECT_TRUE(in->subquery->offset);
  EXPECT_TRUE(in->subquery->body->is<SetOperation>());
}

// Checks that GROUPING SETS, ROLLUP and the empty set each keep a distinct node shape, both at the
// top level and nested.
TEST(QueryClauses, NestedGroupingSetsAreGroupingNodes) {
  const Statement s =
      parse_one("SELECT 1 FROM t GROUP BY GROUPING SETS ((a), ROLLUP (b, c), ()), ()",
                dialect("postgres"));
  const GroupBy& group_by = select_of(s).group_by;
  // There are two top-level items: the GROUPING SETS node and the trailing ().
  ASSERT_EQ(group_by.exprs.size(), 2u);
  const auto& sets = group_by.exprs[0].as<Grouping>()->sets;
  // The three sets are (a), ROLLUP (b, c) and (); each set is itself a list of expressions.
  ASSERT_EQ(sets.size(), 3u);
  // The ROLLUP is the only expression in the second set, and it is nested as a Grouping node of
  // its own rather than flattened.
  const auto* rollup = sets[1].at(0).as<Grouping>();
  ASSERT_NE(rollup, nullptr);
  EXPECT_EQ(rollup->kind, GroupingKind::Rollup);
  // An empty set inside GROUPING SETS is an empty list, whereas the top-level () checked next is
  // an empty Tuple expression; the same text takes two shapes depending on where it appears.
  EXPECT_TRUE(sets[2].empty());
  const auto* empty = group_by.exprs[1].as<Tuple>();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->elements.empty());
}

// Checks that "TABLE name" may stand as an operand of a set operation, not only as a whole
// statement.
TEST(QueryClauses, ExplicitTableIsASetOperand) {
  const Statement s = parse_one("SELECT 1 UNION TABLE s.t", dialect("postgres"));
  const auto* operation = query_of(s).body->as<SetOperation>();
  ASSERT_NE(operation, nullptr);
  const auto* table = operation->right->as<ExplicitTable>();
  ASSERT_NE(table, nullptr);
  // The name prints qualified as "s.t", so the schema part survives parsing.
  EXPECT_EQ(to_sql(table->name), "s.t");
}

// Checks that several locking clauses are kept in written order, each with its own strength and
// wait policy.
TEST(QueryClauses, LockClausesKeepTheirOrder) {
  const Statement s = parse_one("SELECT * FROM t, u FOR SHARE OF t FOR UPDATE OF u SKIP LOCKED",
                                dialect("postgres"));
  const auto& locks = query_of(s).locks;
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].strength, LockStrength::Share);
  // FOR SHARE OF t has no NOWAIT or SKIP LOCKED, so its wait policy is Wait.
  EXPECT_EQ(locks[0].wait, LockWait::Wait);
  EXPECT_EQ(locks[1].strength, LockStrength::Update);
  // SKIP LOCKED attaches only to the clause it follows, here the second, FOR UPDATE OF u.
  EXPECT_EQ(locks[1].wait, LockWait::SkipLocked);
}

// The expressions of the new clauses are walked: a grad( call in any of them is found.
TEST(QueryClauses, WalkReachesTheirExpressions) {
  // Unlike RefuseMalformedOrForeignForms, every case here must parse. Each hides exactly one grad(
  // call inside a different new clause, such as a CTE statement body, CYCLE TO or DEFAULT, ROWS
  // FROM, a TABLESAMPLE argument, a nested ROLLUP, or a set operation in an IN list.
  const RefuseCase cases[] = {
      {"postgres", "WITH d AS (DELETE FROM t WHERE grad(x) > 0 RETURNING *) SELECT * FROM d"},
      {"postgres", "WITH i AS (INSERT INTO t SELECT grad(x) RETURNING *) SELECT * FROM i"},
      {"postgres",
       "WITH m AS (MERGE INTO t USING s ON t.a = grad(x) WHEN MATCHED THEN DELETE RETURNING *) "
       "SELECT * FROM m"},
      {"postgres",
       "WITH d AS (WITH s AS (SELECT grad(x)) DELETE FROM t RETURNING *) SELECT * FROM d"},
      {"postgres",
       "WITH RECURSIVE r AS (SELECT 1) CYCLE n SET c TO grad(x) DEFAULT 0 USING p TABLE r"},
      {"postgres",
       "WITH RECURSIVE r AS (SELECT 1) CYCLE n SET c TO 1 DEFAULT grad(x) USING p TABLE r"},
      {"postgres", "SELECT * FROM ROWS FROM (f(1), grad(x))"},
      {"postgres", "SELECT * FROM t TABLESAMPLE SYSTEM (1) REPEATABLE (grad(x))"},
      {"hive", "SELECT * FROM t TABLESAMPLE (BUCKET 1 OUT OF 4 ON grad(x))"},
      {"postgres", "SELECT * FROM t GROUP BY GROUPING SETS (ROLLUP (grad(x)))"},
      {"postgres", "SELECT 1 WHERE y IN ((SELECT 1) UNION (SELECT grad(x)))"},
  };
  for (const RefuseCase& c : cases) {
    const Statement s = parse_one(c.sql, dialect(c.dialect));
    int found = 0;
    // The read-only walk invokes the callback for each expression it reaches; a match is counted
    // when the expression is a Function whose printed name is exactly "grad".
    visit_expressions(s, [&](const Expr& e) {
      const auto* f = e.as<Function>();
      if (f && to_sql(f->name) == "grad") ++found;
    });
    // Exactly one hit is required: zero means the walk skipped the clause, and two would mean it
    // reached the same expression twice.
    EXPECT_EQ(found, 1) << c.sql;
    // The copy is needed because s is const while rewrite_expressions takes a mutable statement.
    Statement copy = s;
    int rewritten = 0;
    // The callback returns an empty std::expected, which reports success and changes nothing; it
    // only counts, so the mutable walk can be compared with the read-only one.
    auto result = rewrite_expressions(copy, [&](Expr& e) -> std::expected<void, int> {
      const auto* f = e.as<Function>();
      if (f && to_sql(f->name) == "grad") ++rewritten;
      return {};
    });
    // A true result means no callback reported an error, and the count of one shows that the
    // mutable walk reaches the same clauses as visit_expressions.
    EXPECT_TRUE(result);
    EXPECT_EQ(rewritten, 1) << c.sql;
  }
}

}  // namespace
}  // namespace kivsql
