#pragma once
// An amount in yuan written in Chinese capital numerals, as receipts print it.
#include <QString>

QString AmountInCapitals(double amount);
