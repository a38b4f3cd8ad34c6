USE warehouse;
DESCRIBE orders;
DESCRIBE FORMATTED warehouse.orders;
