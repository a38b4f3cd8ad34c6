SELECT count(*) FROM t GROUP BY ();
SELECT a, b, sum(v) FROM t GROUP BY GROUPING SETS ((a), ROLLUP (a, b), CUBE (b), ());
SELECT a, b, sum(v) FROM t GROUP BY DISTINCT a, b;
