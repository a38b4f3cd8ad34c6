GRANT USAGE ON DATABASE analytics TO analyst;
GRANT SELECT ON ALL TABLES IN SCHEMA analytics TO analyst;
GRANT USAGE ON SCHEMA analytics TO analyst;
REVOKE SELECT ON orders FROM analyst;
