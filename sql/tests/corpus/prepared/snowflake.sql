CALL refresh_totals(2024, 'daily');
