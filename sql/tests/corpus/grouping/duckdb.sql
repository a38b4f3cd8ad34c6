SELECT count(*) FROM t GROUP BY ();
SELECT a, b, sum(v) FROM t GROUP BY GROUPING SETS ((a), ROLLUP (a, b), ());
SELECT a, b, sum(v) FROM t GROUP BY a, CUBE (b);
