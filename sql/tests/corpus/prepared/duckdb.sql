CALL pragma_version();
PREPARE q1 AS SELECT * FROM orders WHERE id = $1;
EXECUTE q1(5);
DEALLOCATE q1;
