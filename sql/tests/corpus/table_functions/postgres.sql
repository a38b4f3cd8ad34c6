-- Column definition lists on functions returning records
SELECT * FROM json_to_record('{"a":1,"b":"foo"}') AS x(a int, b text);
SELECT * FROM json_to_recordset('[{"a":1},{"a":2}]') x (a int, c boolean);
SELECT * FROM json_populate_record(NULL::record, '{"x": 776}') AS (x int, y int);
SELECT r.id, r.total FROM crosstab('SELECT id, k, v FROM src ORDER BY 1, 2') AS r(id integer, total numeric(10, 2));
SELECT * FROM dblink('dbname=other', 'SELECT id, name FROM users') AS u(id int, name varchar(40)) WHERE u.id > 10;
SELECT * FROM get_pairs() AS p (first text[], second timestamp with time zone);
-- WITH ORDINALITY
SELECT * FROM unnest(ARRAY['a', 'b', 'c']) WITH ORDINALITY;
SELECT * FROM generate_series(10, 12) WITH ORDINALITY AS t(v, n);
SELECT t.word, t.pos FROM regexp_split_to_table('the quick fox', ' ') WITH ORDINALITY t (word, pos) ORDER BY t.pos DESC;
SELECT s.id, e.key, e.ord FROM settings s, LATERAL jsonb_each(s.doc) WITH ORDINALITY AS e(key, value, ord);
SELECT * FROM rngfunct(1) WITH ORDINALITY AS z(a, b, ord) WHERE b > 100;
-- ROWS FROM
SELECT * FROM ROWS FROM (generate_series(1, 3), generate_series(10, 11)) AS t(a, b);
SELECT * FROM ROWS FROM (json_to_record('{"a":1}') AS (a int), generate_series(1, 2)) WITH ORDINALITY AS t(a, g, n);
SELECT * FROM ROWS FROM (unnest(ARRAY[1, 2]), unnest(ARRAY['x', 'y', 'z'])) WITH ORDINALITY;
SELECT * FROM (VALUES (1), (2)) v(r) LEFT JOIN ROWS FROM (series(r, 3), series(r, 5)) WITH ORDINALITY AS f(i1, i2, o) ON r + i1 < 10;
SELECT * FROM items i, LATERAL ROWS FROM (generate_series(1, i.n)) g(k);
SELECT * FROM ROWS FROM (getfunc(1) AS (id int, subid int, name text)) WITH ORDINALITY;
