-- Typed literals: a type name, with its modifiers, directly before a string
SELECT bool 't' AS yes, bool 'f' AS no, int '1' + int4 '2' + int8 '3', int2 '7', float8 '1.5', numeric '12.50';
SELECT text 'abc' || varchar 'def', char(20) 'padded', varchar(3) 'abc', "char" 'x', name 'relname';
SELECT jsonb '{"a": 1, "b": [1, 2]}' -> 'b', json '[1, 2, 3]' ->> 0, xml '<doc><p>hi</p></doc>';
SELECT date '2024-01-31', time '10:20:30', timetz '10:20:30+02', timestamp '2024-01-31 10:00', timestamptz '2024-01-31 10:00+00';
SELECT timestamp(3) '2024-01-31 10:00:00.123', time with time zone '04:05:06+02', timestamp without time zone '2024-01-31';
SELECT interval '1 day', interval(2) '1.2345 seconds', interval '1-2' year to month;
SELECT point '(1,2)' <-> point '(4,6)', box '((0,0),(1,1))', circle '<(0,0),5>', lseg '[(0,0),(1,1)]';
SELECT inet '192.168.1.5' << inet '192.168.1/24', cidr '10.0.0.0/8', macaddr '08:00:2b:01:02:03';
SELECT uuid 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', bytea '\x0102', bit(4) '1010', tsvector 'fat cat', tsquery 'fat & rat';
SELECT pg_catalog.int4 '1', pg_catalog.text 'x', public.mood 'happy', "Mood" 'sad';
SELECT double precision '3.14', character varying(10) 'varying', char varying 'x', numeric(10,2) '3.14159';
SELECT int4range '[1,10)', daterange '[2024-01-01,2024-02-01)';
SELECT * FROM t WHERE created > date '2024-01-01' AND id = ANY ('{1,2}'::int[]);
INSERT INTO events (id, at, payload) VALUES (1, timestamptz '2024-01-31 10:00+00', jsonb '{}');
SELECT f(int4 '1'), coalesce(bool 'yes', false), CAST(text '5' AS int), text 'x' AS alias_kept, x AS y FROM t;
