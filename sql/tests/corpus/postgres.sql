SELECT data -> 'a' ->> 'b', data #> '{a,b}', data #>> '{a}', tags @> ARRAY['x'], ARRAY[1] <@ ids, a && b
FROM docs WHERE body ~* 'pattern' AND body !~ 'x';
SELECT x::numeric(10,2), y::text[], ARRAY[1, 2, 3], arr[1], 2 ^ 10 FROM t;
SELECT E'escaped\nnewline', $$dollar 'quoted'$$, $fn$body$fn$, $1, $2 FROM t;
SELECT DISTINCT ON (a) a, b FROM t ORDER BY a, b DESC NULLS LAST;
SELECT f(a := 1, b => 2) FROM t;
/* nested /* block */ comment */ SELECT 1;
SELECT * FROM t, LATERAL generate_series(1, t.n) AS g (i);
