SELECT a, sum(b) FROM t GROUP BY a DISTRIBUTE BY a SORT BY a;
SELECT transform(arr, x -> x + 1), filter(arr, (x, i) -> x > i) FROM t;
SELECT `weird name` FROM t LATERAL VIEW OUTER explode(m) e AS k, v;
SELECT a FROM t LEFT SEMI JOIN u ON t.a = u.a LEFT ANTI JOIN v ON t.a = v.a;
