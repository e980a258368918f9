#pragma once
// The length of a document list counted on a connection of its own. Counting visits every row
// of the list, so a window has it counted on another thread while it goes on showing the rows it
// has, and takes the length when it comes.
#include <QString>
#include <QVariantList>
#include <memory>

#include "store/Firebird.h"

struct DocumentCountQuery {
    fb::ConnectParams params;
    QString sql;
    QVariantList args;
    // Held from the moment the query is made until its count has ended (WaitForCountsApart).
    std::shared_ptr<const void> running;
};

// A query for the count, registered as running until it has been counted or dropped.
DocumentCountQuery MakeDocumentCountQuery(fb::ConnectParams params, QString sql, QVariantList args);

// Opens its own connection, counts in a read-only transaction that sees what is committed, and
// closes it again. Safe on any thread (it shares nothing); throws fb::Error.
int CountDocumentsApart(DocumentCountQuery query);

// Waits until no count runs apart: a connection about to close (a database about to be replaced,
// dropped or opened alone) leaves no other attachment of this program behind it.
void WaitForCountsApart();
