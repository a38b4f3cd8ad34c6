-- SELECT INTO
SELECT * INTO films_recent FROM films WHERE date_prod >= '2002-01-01';
SELECT a, b INTO TEMP TABLE tmp_ab FROM t;
SELECT * INTO TEMPORARY archived FROM orders WHERE closed;
SELECT * INTO UNLOGGED TABLE scratch FROM generate_series(1, 10) g;
SELECT * INTO TABLE ramp FROM ONLY road WHERE name ~ '.*Ramp';
-- TABLE t
TABLE films;
TABLE public.films ORDER BY title LIMIT 5;
SELECT 1 UNION TABLE t;
SELECT * FROM (TABLE t) AS s WHERE s.a > 1;
SELECT * FROM t WHERE a IN (TABLE ids);
TABLE a EXCEPT TABLE b;
-- Empty select lists
SELECT FROM t;
SELECT WHERE 1 = 1;
SELECT;
select from generate_series(1, 5) union all select from generate_series(1, 3);
SELECT EXISTS (SELECT FROM pg_class WHERE relname = 'x');
-- TABLESAMPLE
SELECT * FROM orders TABLESAMPLE SYSTEM (50);
SELECT * FROM orders AS o TABLESAMPLE SYSTEM (50) REPEATABLE (0) WHERE o.total > 10;
SELECT count(*) FROM events TABLESAMPLE BERNOULLI (10);
SELECT * FROM document TABLESAMPLE BERNOULLI(50) REPEATABLE(0) WHERE f_leak(dtitle) ORDER BY did;
-- ORDER BY ... USING
SELECT * FROM t ORDER BY x USING >;
SELECT * FROM t ORDER BY a USING <, b USING > NULLS FIRST;
SELECT array_agg(x ORDER BY x USING >) FROM t;
SELECT * FROM words ORDER BY w USING ~<~;
SELECT * FROM t ORDER BY x USING OPERATOR(pg_catalog.<);
-- SEARCH and CYCLE
WITH RECURSIVE search_tree(id, link, data) AS (
    SELECT t.id, t.link, t.data FROM tree t
  UNION ALL
    SELECT t.id, t.link, t.data FROM tree t, search_tree st WHERE t.id = st.link
) SEARCH DEPTH FIRST BY id SET ordercol
SELECT * FROM search_tree ORDER BY ordercol;
WITH RECURSIVE search_tree(id, link, data) AS (
    SELECT t.id, t.link, t.data FROM tree t
  UNION ALL
    SELECT t.id, t.link, t.data FROM tree t, search_tree st WHERE t.id = st.link
) SEARCH BREADTH FIRST BY id, link SET ordercol
SELECT * FROM search_tree ORDER BY ordercol;
WITH RECURSIVE search_graph(id, link, data, depth) AS (
    SELECT g.id, g.link, g.data, 0 FROM graph g
  UNION ALL
    SELECT g.id, g.link, g.data, sg.depth + 1 FROM graph g, search_graph sg WHERE g.id = sg.link
) CYCLE id SET is_cycle USING path
SELECT * FROM search_graph;
WITH RECURSIVE sg(f, t) AS (
    SELECT f, t FROM edges
  UNION ALL
    SELECT e.f, e.t FROM edges e, sg WHERE e.f = sg.t
) SEARCH DEPTH FIRST BY f, t SET seq CYCLE f, t SET is_cycle TO 'Y' DEFAULT 'N' USING path
SELECT * FROM sg;
-- Inheritance: ONLY t, t *
SELECT p.name FROM ONLY person p WHERE p.age > 30;
SELECT * FROM ONLY (measurement) WHERE logdate >= DATE '2006-02-01';
SELECT class, a FROM c_star* x WHERE x.c ~ 'hi';
UPDATE ONLY accounts SET balance = 0 WHERE closed;
DELETE FROM ONLY events WHERE created < now() - interval '1 year';
-- JOIN ... USING (...) AS alias
SELECT x.i, j1.t FROM j1 JOIN j2 USING (i) AS x WHERE x.i = 1;
SELECT * FROM (j1 JOIN j2 USING (i) AS x) AS xx WHERE x.i > 0;
-- Window frame exclusion
SELECT sum(unique1) OVER (ROWS BETWEEN 2 PRECEDING AND 2 FOLLOWING EXCLUDE NO OTHERS), unique1, four FROM tenk1 WHERE unique1 < 10;
SELECT sum(unique1) OVER (ORDER BY four RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW EXCLUDE CURRENT ROW) FROM tenk1;
SELECT first_value(unique1) OVER w, last_value(unique1) OVER w FROM tenk1 WINDOW w AS (ORDER BY four GROUPS BETWEEN 1 PRECEDING AND 1 FOLLOWING EXCLUDE TIES);
SELECT count(*) OVER (PARTITION BY ten ORDER BY four ROWS UNBOUNDED PRECEDING EXCLUDE GROUP) FROM tenk1;
-- Joins nested without parentheses
SELECT * FROM tenk1 t1 INNER JOIN int4_tbl i1 LEFT JOIN int8_tbl i8 ON i1.f1 = i8.q2 ON t1.unique2 = i1.f1;
SELECT * FROM a LEFT JOIN b JOIN c ON b.id = c.id LEFT JOIN d ON c.id = d.id ON a.id = b.id WHERE a.x > 0;
SELECT thousand FROM onek WHERE thousand < 995 ORDER BY thousand FETCH FIRST 5 ROWS WITH TIES OFFSET 10;
TABLE ONLY measurement;
SELECT * FROM int8_tbl WHERE q1 IN ((SELECT 123) UNION (SELECT 4567) OFFSET 1);
SELECT ((SELECT 2) UNION SELECT 3 ORDER BY 1 LIMIT 1) AS first_one;
SELECT * FROM t WHERE id NOT IN ((SELECT id FROM a) EXCEPT (SELECT id FROM b));
