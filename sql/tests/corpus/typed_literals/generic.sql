-- Typed literals: a type name directly before a string
SELECT date '2024-01-31', timestamp '2024-01-31 10:00:00', time '10:00', interval '1 day';
SELECT int '1', bigint '2', boolean 'true', varchar(10) 'abc', text 'x', numeric(10,2) '3.14', json '{}';
SELECT * FROM t WHERE d BETWEEN date '2024-01-01' AND date '2024-12-31' AND name = varchar 'x';
