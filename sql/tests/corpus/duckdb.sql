SELECT list_transform(l, x -> x + 1), 2 ^ 3, a // b, [1, 2, 3], l[1:2], s[1] FROM t;
SELECT * EXCLUDE (a) REPLACE (b + 1 AS b) FROM t;
SELECT CAST(x AS HUGEINT), y::UBIGINT, CAST(z AS UTINYINT), w::FLOAT FROM t;
SELECT a, count(*) FROM t GROUP BY ALL;
SELECT f(x := 1) FROM t;
