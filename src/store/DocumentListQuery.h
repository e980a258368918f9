#pragma once
// The SQL of the document list: its conditions, its order made total so that the list can be
// read on from any of its rows in either direction (through the indexes made for it), and the
// indexes themselves.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "store/DocumentRows.h"

// The columns every list reads (the registry's among them); never the texts.
const QStringList& ListColumns();
// "select <the list columns> from FORMS " followed by `rest`.
QString ListSelect(const QString& rest);

// The ORDER BY clause for an order text, empty when the text is empty or is not a list of FORMS
// columns each optionally followed by ASC or DESC.
QString OrderClause(const QString& order);

struct ListOrderItem {
    QString column;
    bool descending = false;
};
// The order a document list is read in: the order text's columns, made total with the columns
// of the index that serves it and FOR_ID (by FOR_ID when the text gives none).
QList<ListOrderItem> ListOrder(const QString& order);
// The ORDER BY of an order (every direction reversed when asked). Sorted: written so that no
// index can serve it, and the rows are sorted after they are found (the same order).
QString OrderBy(const QList<ListOrderItem>& order, bool reversed, bool sorted = false);

// The query of a document list.
struct DocumentListQuery {
    QString sql;
    QVariantList params;
    QString where; // the conditions of sql
    QList<ListOrderItem> order;
    // More conditions than "a main document": a type, a company, a filter text.
    bool narrowed = false;
    // The rows are few: found through the conditions' indexes and then sorted, instead of
    // walking the order's index past every row that does not meet them.
    bool sortFound = false;

    // The registry's list: main documents of a type (all for none or "TFRMPIT_ALL"), of a
    // company, whose name (surname followed by the first name) or identifier begins with the
    // filter text, in the given order.
    static DocumentListQuery Documents(const QString& formType, const QString& company, const QString& order,
                                       const QString& filter);
    // The rows meeting a condition, by FOR_ID.
    static DocumentListQuery Where(const QString& where, const QVariantList& params);
    QString countSql() const;
    // A narrowed list whose conditions meet few rows is sorted (sortFound): a list of the rows of
    // a rare type, a small company or a filter text that meets nothing would otherwise walk the
    // whole order index. Counted up to the limit through the conditions' indexes.
    void ChooseSorting(fb::Attachment& att, fb::Transaction& tx);
    // Rows in the list's order (reversed: from its end), after `from` when given, leaving out the
    // first `skip`; in the order read.
    QList<FormRow> readWindow(fb::Attachment& att, fb::Transaction& tx, bool reversed, const FormRow* from,
                              int count, int skip) const;
    // The access plans of reading on from a row, forwards and backwards.
    QStringList windowPlans(fb::Attachment& att, fb::Transaction& tx, const FormRow& row) const;
};

// Creates the indexes the lists filter and sort on where a database lacks them, and makes anew
// those of an older layout.
void EnsureListIndexes(fb::Attachment& att);
