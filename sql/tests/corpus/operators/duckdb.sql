-- Operators of PostgreSQL's free form
SELECT a <-> b, a ## b, a ~<=~ b, list_a && list_b FROM t;
SELECT 2 ** 3, 7 // 2, |/ 25.0, @ -5, 2 * -1, a ^ 2 FROM t;
SELECT a OPERATOR(pg_catalog.+) b FROM t;
SELECT x -> 'a', x ->> 'b', lst @> [1], [1] <@ lst FROM t;
SELECT ROW(t.*), count(t.*) FROM t;
