#pragma once

#include <QByteArray>
#include <QString>

namespace vp {

class Database;

namespace demo {

// Writes the demo tables CUSTOMER, ORDERS, ITEMS, EMPLOYEE, BIOLIFE and COUNTRY (replacing
// any of those names) into `db`. The content is invented by fixed-seed code, so every run
// writes the same rows, on SQLite and on PostgreSQL alike.
void WriteDemoDatabase(Database& db);

// The picture of fish `index` (0..24) as PNG bytes, drawn by our own code.
QByteArray FishPicture(int index);

}  // namespace demo
}  // namespace vp
