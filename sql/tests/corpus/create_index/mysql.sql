-- CREATE INDEX in MySQL, with key prefix lengths.
CREATE INDEX orders_customer_idx ON orders (customer_id);
CREATE UNIQUE INDEX users_email_key ON users (email(64), tenant_id);
