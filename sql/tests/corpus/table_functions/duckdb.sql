SELECT * FROM generate_series(1, 3) WITH ORDINALITY AS t(v, n);
SELECT * FROM unnest([10, 20, 30]) WITH ORDINALITY AS u(x, i) WHERE i > 1;
SELECT * FROM read_csv('people.csv') AS p(id integer, name varchar);
SELECT * FROM ROWS FROM (range(3), range(5)) AS r(a, b);
