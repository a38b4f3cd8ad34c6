-- Operators of PostgreSQL's free form: any run of operator characters
SELECT p1.f1 <-> p2.f1 AS dist, p1.f1 ## p2.f1 AS closest, b1.f1 ?# b2.f1 AS crosses FROM point_tbl p1, point_tbl p2, box_tbl b1, box_tbl b2;
SELECT * FROM t WHERE a ~<=~ b OR a ~>~ b OR a ~<~ b OR a ~>=~ b;
SELECT f1 << f2, f1 >> f2, f1 &< f2, f1 &> f2, f1 <<| f2, f1 |>> f2, f1 ?- f2, f1 ?| f2, f1 ?-| f2, f1 ?|| f2 FROM geo;
SELECT doc @@ to_tsquery('fat & rat'), doc @@@ q, tags && ARRAY['a'], j @? '$.a', j @@ '$.a > 1', j ?| ARRAY['a', 'b'], j ?& ARRAY['c'] FROM docs;
SELECT |/ 25.0 AS sqrt, ||/ 27.0 AS cbrt, @ -5.0 AS abs, # path_col, @-@ lseg_col, @@ box_col, ?| lseg_col, ?- lseg_col FROM shapes;
SELECT @ -5 + 1, - @ x, -(@ x), |/ (a * a + b * b) FROM t;
SELECT 2 ^ 10, 2 * -1, a < -1, a = -1, a >= +1, a ||- b, 2 ^- 1 FROM t;
SELECT a OPERATOR(pg_catalog.+) b, a OPERATOR(pg_catalog.~~) 'x%', 1 OPERATOR(+) 2, a OPERATOR("my schema".===) b FROM t;
SELECT OPERATOR(pg_catalog.-) 1, OPERATOR(pg_catalog.|/) 16.0;
SELECT * FROM t WHERE name ~~ 'a%' AND name !~~* 'B%' AND name ~ '^x' AND name !~ 'y$' AND code ~* 'z';
SELECT x FROM t WHERE a <@ b AND b @> a AND c #> '{a,b}' IS NULL AND c #>> '{a}' = 'v' AND (c #- '{a}') IS NOT NULL;
SELECT a+b, a-b, a*b, a/b, a%b, a<b, a<=b, a<>b, a!=b, a>=b, a=b, a||b FROM t;
-- A comment straight after an operator ends it
SELECT a +-- trailing comment
  b, a */* block */ b FROM t;
-- Whole-row references
SELECT ROW(n.*) FROM nodes n;
SELECT (a.*)::text, count(t.*), f(t.*), row_to_json(t.*) FROM a, t GROUP BY a.*;
SELECT (test_conv(inbytes, 'utf8', 'utf8')).* FROM inputs;
SELECT (p.*) IS NULL, ROW(p.*) = ROW(q.*) FROM p, q;
-- Sort operators
SELECT unique1, stringu1 FROM onek ORDER BY unique1 USING >, stringu1 USING ~<~ NULLS LAST;
SELECT aggfns(DISTINCT a, a, c ORDER BY c USING ~<~, a) FROM v GROUP BY b;
SELECT a FROM t ORDER BY a USING OPERATOR(pg_catalog.<) NULLS FIRST;
