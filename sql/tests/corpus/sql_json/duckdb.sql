-- SQL/JSON forms in DuckDB, beside its own json_object(k, v, ...) and json_array(...) calls.
SELECT json_object('a', 1, 'b', 2), json_array(1, 2, 3);
SELECT JSON_OBJECT('a': 1, 'b' VALUE [1, 2]);
SELECT JSON_OBJECT(KEY 'k' VALUE {'x': 1} ABSENT ON NULL);
SELECT JSON_ARRAY(a, b NULL ON NULL RETURNING json) FROM tbl;
SELECT JSON_ARRAYAGG(x ORDER BY x RETURNING json) FROM tbl;
SELECT JSON_OBJECTAGG(k: v) FROM tbl;
SELECT json_value(j, '$.a'), json_exists(j, '$.b') FROM tbl;
SELECT JSON_VALUE(j, '$.a' RETURNING INTEGER NULL ON ERROR) FROM tbl;
SELECT JSON_QUERY(j, '$.a' WITH WRAPPER) FROM tbl;
SELECT j IS JSON, j IS NOT JSON OBJECT FROM tbl;
SELECT * FROM JSON_TABLE(j, '$[*]' COLUMNS (n INTEGER PATH '$.n', s VARCHAR PATH '$.s')) AS jt;
