GRANT USAGE ON DATABASE analytics TO analyst;
GRANT SELECT ON ALL TABLES IN SCHEMA analytics TO analyst;
GRANT USAGE ON SCHEMA analytics TO analyst;
REVOKE SELECT ON orders FROM analyst;
GRANT SELECT ON orders TO ROLE reporting;
GRANT ROLE analyst TO USER jane;
REVOKE SELECT ON orders FROM ROLE reporting;
