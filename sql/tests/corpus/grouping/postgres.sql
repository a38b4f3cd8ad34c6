SELECT count(*) FROM t GROUP BY ();
SELECT a, b, c, d, sum(v) FROM t GROUP BY GROUPING SETS ((a), ROLLUP (b, c), CUBE (d), ());
SELECT a, b, sum(v) FROM t GROUP BY a, ROLLUP (b);
SELECT a, b, sum(v) FROM t GROUP BY DISTINCT a, b;
SELECT a, b, c, count(*) FROM t GROUP BY DISTINCT ROLLUP (a, b), ROLLUP (a, c);
select sum(c) from gstest2 group by grouping sets((), grouping sets((), grouping sets(()))) order by 1 desc;
select sum(c) from gstest2 group by grouping sets(a, grouping sets(a, cube(b))) order by 1 desc;
SELECT brand, size, sum(sales) FROM items_sold GROUP BY GROUPING SETS ((brand), (size), ());
SELECT a, b, grouping(a, b) FROM t GROUP BY CUBE (a, (b, c)) HAVING grouping(a) = 0;
