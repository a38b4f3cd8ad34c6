SELECT a, transform(arr, x -> x * 2) FROM t QUALIFY row_number() OVER (ORDER BY a) = 1;
SELECT * EXCEPT (secret) FROM t;
