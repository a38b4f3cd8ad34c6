GRANT SELECT ON orders TO analyst;
REVOKE SELECT ON orders FROM analyst;
