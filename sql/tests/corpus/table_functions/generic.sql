SELECT * FROM json_to_record('{"a":1}') AS x(a INT, b TEXT);
SELECT * FROM generate_series(1, 3) WITH ORDINALITY AS t(v, n);
SELECT * FROM ROWS FROM (generate_series(1, 2), generate_series(1, 3)) WITH ORDINALITY AS t(a, b, n);
