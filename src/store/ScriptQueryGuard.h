#pragma once
// What a print script's own query may read: documents and the reference lists, nothing else.
// The query runs in a read-only transaction, which stops writes to tables but not the moving of
// a generator nor a procedure's side effects, and reads every table; so the text is checked
// before it is prepared.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The tables a script may read.
const QStringList& ScriptReadableTables();

// Checks a query's text against the names of the database's objects (tables, views,
// procedures, generators, functions, packages, upper case): a script's query is one SELECT (or
// WITH) that names no object but the readable tables, calls no generator (GEN_ID, NEXT VALUE
// FOR), runs nothing (EXECUTE) and touches no system table or context but RDB$DATABASE.
// Throws std::runtime_error with a one-line Polish message naming what is refused.
void CheckScriptQueryText(const QString& sql, const QSet<QString>& objectNames);

// The same, with the object names read from the database in `tx`.
void CheckScriptQuery(fb::Attachment& att, fb::Transaction& tx, const QString& sql);

// The rows of a print script's query.
struct ScriptQueryRows {
    QStringList columns; // upper case
    QList<QStringList> rows;
};

// Runs a script's query (checked first) in a read-only transaction of its own, which sees what is
// committed and nothing of any open work, with its parameters bound; at most maxRows rows.
ScriptQueryRows RunScriptQuery(fb::Attachment& att, const QString& sql, const QVariantList& params,
                               int maxRows);
