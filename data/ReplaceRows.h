#pragma once

#include "data/Table.h"

#include <QVariant>
#include <QVector>

#include <vector>

// Replaces every record of an open table with `rows` and writes its file once.
//
// Each row holds one value per data field of the table, in the table's field
// order (calculated fields are left out); values are assigned as a field
// assignment would (strings cut to their size, null for an invalid QVariant).
//
// The replacement is whole or nothing: either every row is in the table and
// in its file, or — when a row is refused or the file cannot be written — the
// table holds its previous records again, its file is untouched and the error
// is thrown. Views are suspended meanwhile and see one change; the table's
// AfterPost is not raised for these rows, so a table that saves on every post
// is written once, not once a row.
//
// The table must be in browse state (an edit in progress is never thrown
// away; EDatabaseError otherwise) and must have no read-only fields, whose
// values a rollback could not put back. Main thread only, like every table.
void ReplaceRows(TTable& table, const std::vector<QVector<QVariant>>& rows);
