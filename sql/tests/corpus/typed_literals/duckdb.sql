-- Typed literals: a type name directly before a string
SELECT int '1' + integer '2', bigint '3', bool 't', boolean 'false', varchar 'abc', text 'def';
SELECT date '2024-01-31', time '10:20:30', timestamp '2024-01-31 10:00:00', timestamptz '2024-01-31 10:00:00+00';
SELECT decimal(10,2) '3.14', double '1.5', real '2.5', uuid 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', blob '\xAA';
SELECT json '{"a": 1}' ->> 'a', interval '1 day', interval(2) '3 seconds', hugeint '170141183460469231731687303715884105727';
SELECT * FROM events WHERE at > timestamp '2024-01-01' AND kind = varchar 'click';
