USE warehouse;
DESCRIBE orders;
