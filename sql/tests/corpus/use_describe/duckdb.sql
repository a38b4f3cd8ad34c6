USE memory.main;
DESCRIBE orders;
DESCRIBE SELECT id, total FROM orders;
