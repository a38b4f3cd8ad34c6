SELECT `project.dataset.table`.x FROM `project.dataset.table` WHERE y = @param;
SELECT * EXCEPT (a, b) REPLACE (c * 2 AS c) FROM `my-project.ds.t`;
SELECT SAFE_CAST(x AS INT64), CAST(y AS FLOAT64), CAST(z AS BIGNUMERIC), "double", r'raw\d', b'bytes' FROM t # comment
;
SELECT x FROM t, UNNEST(arr) AS e WITH OFFSET AS pos WHERE x IN UNNEST([1, 2]);
SELECT CAST(s AS STRUCT<a INT64, b STRING>), CAST(r AS ARRAY<INT64>) FROM t QUALIFY rank() OVER (ORDER BY x) = 1;
