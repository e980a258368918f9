#include "store/DocumentListQuery.h"

#include <QRegularExpression>

#include "forms/FormTypes.h"
#include "util/Encoding.h"

namespace {

// The indexes the lists filter and sort on; an older database gets them when it is opened, and
// one made before an index took its present columns gets it anew. The sort indexes end in FOR_ID,
// so that a list sorted by their column is read on from any of its rows through them in either
// direction. The remark has none: at 256 characters its key would pass the limit of the
// database's 1 KB pages, and such a list is sorted.
struct ListIndex {
    const char* name;
    const char* definition;
    const char* columns; // its columns, blank for an index on an expression
};
const ListIndex kListIndexes[] = {
    {"FORMS_NAZWISKO", "create index FORMS_NAZWISKO on FORMS (FOR_NAZWISKO, FOR_IMIE, FOR_ID)",
     "FOR_NAZWISKO,FOR_IMIE,FOR_ID"},
    {"FORMS_NAZWISKO_DESC",
     "create descending index FORMS_NAZWISKO_DESC on FORMS (FOR_NAZWISKO, FOR_IMIE, FOR_ID)",
     "FOR_NAZWISKO,FOR_IMIE,FOR_ID"},
    {"FORMS_NIP", "create index FORMS_NIP on FORMS (FOR_NIP, FOR_ID)", "FOR_NIP,FOR_ID"},
    {"FORMS_NIP_DESC", "create descending index FORMS_NIP_DESC on FORMS (FOR_NIP, FOR_ID)", "FOR_NIP,FOR_ID"},
    {"FORMS_ID_DESC", "create descending index FORMS_ID_DESC on FORMS (FOR_ID)", "FOR_ID"},
    {"FORMS_TYP", "create index FORMS_TYP on FORMS (FOR_TYP, FOR_ID)", "FOR_TYP,FOR_ID"},
    {"FORMS_TYP_DESC", "create descending index FORMS_TYP_DESC on FORMS (FOR_TYP, FOR_ID)", "FOR_TYP,FOR_ID"},
    {"FORMS_DATA", "create index FORMS_DATA on FORMS (FOR_DATA_WYPELNIENIA, FOR_ID)",
     "FOR_DATA_WYPELNIENIA,FOR_ID"},
    {"FORMS_DATA_DESC", "create descending index FORMS_DATA_DESC on FORMS (FOR_DATA_WYPELNIENIA, FOR_ID)",
     "FOR_DATA_WYPELNIENIA,FOR_ID"},
    {"FORMS_FIRMA_ID", "create index FORMS_FIRMA_ID on FORMS (FOR_FIRMA, FOR_ID)", "FOR_FIRMA,FOR_ID"},
    {"FORMS_FIRMA_ID_DESC", "create descending index FORMS_FIRMA_ID_DESC on FORMS (FOR_FIRMA, FOR_ID)",
     "FOR_FIRMA,FOR_ID"},
    {"FORMS_FIRMA", "create index FORMS_FIRMA on FORMS computed by (upper(FOR_FIRMA))", ""},
    {"FORMS_FILTR",
     "create index FORMS_FILTR on FORMS computed by (upper(coalesce(FOR_NAZWISKO, '') || "
     "coalesce(FOR_IMIE, '')))",
     ""},
};

// The value of a list column of a row, as a parameter compares it; invalid for a column the
// lists do not read.
QVariant listValue(const FormRow& r, const QString& column) {
    const auto text = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
    if (column == u"FOR_ID") return r.FOR_ID;
    if (column == u"FOR_NIP") return text(r.FOR_NIP);
    if (column == u"FOR_NAZWISKO") return text(r.FOR_NAZWISKO);
    if (column == u"FOR_IMIE") return text(r.FOR_IMIE);
    if (column == u"FOR_TYP") return text(r.FOR_TYP);
    if (column == u"FOR_UWAGI") return text(r.FOR_UWAGI);
    if (column == u"FOR_DATA_WYPELNIENIA") return DateParam(r.FOR_DATA_WYPELNIENIA);
    if (column == u"FOR_FIRMA") return text(r.FOR_FIRMA);
    if (column == u"FOR_MASTER_ID") return IntParam(r.FOR_MASTER_ID);
    if (column == u"FOR_KOREKTA") return IntParam(r.FOR_KOREKTA);
    if (column == u"FOR_SERIES") return text(r.FOR_SERIES);
    if (column == u"CREATE_AT") return TimeParam(r.CREATE_AT);
    if (column == u"MODIFIED_AT") return TimeParam(r.MODIFIED_AT);
    return QVariant();
}

} // namespace

// An order's items as ORDER BY writes them; nulls stand first going up and last going down
// (Firebird's defaults), so that reversing every direction reverses the whole list.
QString OrderBy(const QList<ListOrderItem>& order, bool reversed, bool sorted) {
    // An expression of the column keeps its value, its collation and where its nulls stand, and
    // no index serves it.
    static const QStringList numbers = {"FOR_ID",    "FOR_MASTER_ID", "FOR_KOREKTA", "FOR_DATA_WYPELNIENIA",
                                        "CREATE_AT", "MODIFIED_AT"};
    QStringList items;
    for (const ListOrderItem& o : order) {
        const QString key = !sorted ? o.column
                                    : o.column + (numbers.contains(o.column) ? QStringLiteral(" + 0")
                                                                             : QStringLiteral(" || ''"));
        items << key + ((o.descending != reversed) ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return QStringLiteral("order by ") + items.join(QStringLiteral(", "));
}

namespace {

// The rows that follow `row` in an order made total by its last column: for some column, equal
// on those before it and past it on this one (nulls lie before every value going up, after
// every value going down).
struct Condition {
    QString sql;
    QVariantList params;
};
Condition following(const QList<ListOrderItem>& order, bool reversed, const FormRow& row) {
    QStringList alternatives;
    QVariantList params;
    QStringList equal;
    QVariantList equalParams;
    for (const ListOrderItem& o : order) {
        const bool down = o.descending != reversed;
        const QVariant v = listValue(row, o.column);
        QString past;
        QVariantList pastParams;
        if (v.isNull())
            past = down ? QString() : o.column + QStringLiteral(" is not null");
        else {
            past = down ? QStringLiteral("(%1 < ? or %1 is null)").arg(o.column)
                        : o.column + QStringLiteral(" > ?");
            pastParams << v;
        }
        if (!past.isEmpty()) {
            QStringList all = equal;
            all << past;
            alternatives << QStringLiteral("(") + all.join(QStringLiteral(" and ")) + u')';
            params << equalParams << pastParams;
        }
        if (v.isNull())
            equal << o.column + QStringLiteral(" is null");
        else {
            equal << o.column + QStringLiteral(" = ?");
            equalParams << v;
        }
    }
    if (alternatives.isEmpty()) return {QStringLiteral("1 = 0"), {}};
    return {QStringLiteral("(") + alternatives.join(QStringLiteral(" or ")) + u')', params};
}

} // namespace

const QStringList& ListColumns() {
    // What the lists show and sort on, and what opening a row needs before its text is read.
    static const QStringList columns = {
        QStringLiteral("FOR_ID"),
        QStringLiteral("FOR_NIP"),
        QStringLiteral("FOR_NAZWISKO"),
        QStringLiteral("FOR_IMIE"),
        QStringLiteral("FOR_TYP"),
        QStringLiteral("FOR_UWAGI"),
        QStringLiteral("FOR_DATA_WYPELNIENIA"),
        QStringLiteral("FOR_FIRMA"),
        QStringLiteral("FOR_MASTER_ID"),
        QStringLiteral("FOR_KOREKTA"),
        QStringLiteral("FOR_SERIES"),
        QStringLiteral("CREATE_AT"),
        QStringLiteral("MODIFIED_AT"),
    };
    return columns;
}

QString ListSelect(const QString& rest) {
    return QStringLiteral("select ") + ListColumns().join(QStringLiteral(", ")) +
           QStringLiteral(" from FORMS ") + rest;
}

QString OrderClause(const QString& order) {
    const QString o = order.trimmed().toUpper();
    if (o.isEmpty()) return QString();
    static const QRegularExpression item(QStringLiteral("^([A-Z_]+)(\\s+(ASC|DESC))?$"));
    const QStringList parts = o.split(u',');
    QStringList items;
    for (const QString& p : parts) {
        auto m = item.match(p.trimmed());
        if (!m.hasMatch() || !FormsColumns().contains(m.captured(1))) return QString();
        items.append(p.trimmed().simplified());
    }
    return QStringLiteral("ORDER BY ") + items.join(QStringLiteral(", "));
}

QList<ListOrderItem> ListOrder(const QString& order) {
    QList<ListOrderItem> items;
    const QString clause = OrderClause(order);
    if (!clause.isEmpty()) {
        for (const QString& part : clause.mid(int(qstrlen("ORDER BY "))).split(u',')) {
            const QStringList words = part.simplified().split(u' ');
            items.append({words.first(), words.size() > 1 && words.at(1) == u"DESC"});
        }
    }
    // Sorted by surname: the first name and FOR_ID follow it, as in the name indexes.
    if (items.size() == 1 && items.first().column == u"FOR_NAZWISKO")
        items.append({QStringLiteral("FOR_IMIE"), items.first().descending});
    bool unique = false;
    for (const ListOrderItem& o : items)
        unique = unique || o.column == u"FOR_ID";
    if (!unique) items.append({QStringLiteral("FOR_ID"), !items.isEmpty() && items.last().descending});
    return items;
}

DocumentListQuery DocumentListQuery::Documents(const QString& formType, const QString& company,
                                               const QString& order, const QString& filter) {
    // The lists used to compare upper-cased texts; values go as parameters, upper-cased the same way.
    QStringList conditions{QStringLiteral("FOR_MASTER_ID is null")};
    QVariantList params;
    if (!formType.isEmpty() && formType.compare(AllFormsAction(), Qt::CaseInsensitive) != 0) {
        conditions << QStringLiteral("FOR_TYP = ?");
        params << UpperCase1250(formType);
    }
    if (!company.isEmpty()) {
        conditions << QStringLiteral("upper(FOR_FIRMA) = ?");
        params << UpperCase1250(company);
    }
    // Longer than any name or identifier: matches nothing, whatever follows.
    const QString wanted = UpperCase1250(filter.trimmed()).left(250);
    if (!wanted.isEmpty()) {
        // Filtered, the rows are found through the filter's indexes alone: with index statistics
        // Firebird takes "no declaration" (seven rows in ten) for a rare key and would look at
        // every declaration in its place.
        conditions.first() = QStringLiteral("FOR_MASTER_ID + 0 is null");
        // The name (surname followed by the first name) or the identifier begins with the text:
        // both are looked up in their indexes, however many documents there are. Every part may
        // be NULL; a missing identifier must not hide the surname. The text goes as a parameter
        // of its own length, not of the identifier's.
        conditions << QStringLiteral("(upper(coalesce(FOR_NAZWISKO, '') || coalesce(FOR_IMIE, '')) "
                                     "starting with cast(? as varchar(250)) or "
                                     "FOR_NIP starting with cast(? as varchar(250)))");
        params << wanted << wanted;
    }
    DocumentListQuery q;
    q.where = conditions.join(QStringLiteral(" AND "));
    q.order = ListOrder(order);
    q.params = params;
    q.narrowed = conditions.size() > 1;
    q.sql = ListSelect(QStringLiteral("where ") + q.where + u' ' + OrderBy(q.order, false));
    return q;
}

void DocumentListQuery::ChooseSorting(fb::Attachment& att, fb::Transaction& tx) {
    // Up to this many rows sort in a few milliseconds; more of them lie close enough together
    // in any order index for its walk to find a screenful at once.
    constexpr int kFewRows = 2000;
    if (!narrowed) return;
    const int found =
        att.scalar(tx,
                   QStringLiteral("select count(*) from (select first %1 1 as FOUND from FORMS where %2)")
                       .arg(kFewRows + 1)
                       .arg(where),
                   params)
            .toInt();
    sortFound = found <= kFewRows;
    sql = ListSelect(QStringLiteral("where ") + where + u' ' + OrderBy(order, false, sortFound));
}

DocumentListQuery DocumentListQuery::Where(const QString& where, const QVariantList& params) {
    DocumentListQuery q;
    q.where = where;
    q.order = ListOrder(QString());
    q.params = params;
    q.sql = ListSelect(QStringLiteral("where ") + where);
    return q;
}

QString DocumentListQuery::countSql() const {
    return QStringLiteral("select count(*) from FORMS where ") + where;
}

QList<FormRow> DocumentListQuery::readWindow(fb::Attachment& att, fb::Transaction& tx, bool reversed,
                                             const FormRow* from, int count, int skip) const {
    if (count <= 0) return {};
    bool keyed = from != nullptr;
    for (const ListOrderItem& o : order)
        keyed = keyed && ListColumns().contains(o.column);
    if (from && !keyed) {
        // An order on a column the lists do not read: the row is found by its place.
        int place = 0;
        fb::Statement st = att.prepare(tx, QStringLiteral("select FOR_ID from FORMS where ") + where + u' ' +
                                               OrderBy(order, reversed, sortFound));
        fb::Cursor c = st.open(tx, params);
        bool found = false;
        while (c.fetch()) {
            ++place;
            if (c.value(0).toInt() == from->FOR_ID) {
                found = true;
                break;
            }
        }
        if (!found) return {};
        return readWindow(att, tx, reversed, nullptr, count, place);
    }
    // Each part a range of the order's first column, so that its index starts where the rows
    // begin: past the row's value (nulls last going down come after every value), or from the start.
    struct Part {
        QString where;
        QVariantList params;
    };
    QList<Part> parts;
    if (!from) {
        parts.append({QString(), {}});
    } else {
        const ListOrderItem& first = order.first();
        const bool down = first.descending != reversed;
        const QVariant v = listValue(*from, first.column);
        const Condition after = following(order, reversed, *from);
        if (v.isNull()) {
            parts.append({first.column + QStringLiteral(" is null and ") + after.sql, after.params});
            if (!down) parts.append({first.column + QStringLiteral(" is not null"), {}});
        } else {
            QVariantList p{v};
            p << after.params;
            parts.append({first.column +
                              (down ? QStringLiteral(" <= ? and ") : QStringLiteral(" >= ? and ")) +
                              after.sql,
                          p});
            if (down) parts.append({first.column + QStringLiteral(" is null"), {}});
        }
    }
    QList<FormRow> rows;
    for (const Part& part : parts) {
        const int wanted = count - int(rows.size());
        if (wanted <= 0) break;
        QString sql = QStringLiteral("select first %1 skip %2 ").arg(wanted).arg(skip) +
                      ListColumns().join(QStringLiteral(", ")) + QStringLiteral(" from FORMS where ") + where;
        if (!part.where.isEmpty()) sql += QStringLiteral(" AND ") + part.where;
        sql += u' ' + OrderBy(order, reversed, sortFound);
        QVariantList values = params;
        values << part.params;
        rows << ReadFormRows(att, tx, sql, values, FormsList::Forms);
    }
    return rows;
}

QStringList DocumentListQuery::windowPlans(fb::Attachment& att, fb::Transaction& tx,
                                           const FormRow& row) const {
    QStringList plans;
    for (bool reversed : {false, true}) {
        const Condition after = following(order, reversed, row);
        const ListOrderItem& first = order.first();
        const bool down = first.descending != reversed;
        const QVariant v = listValue(row, first.column);
        QString bound = v.isNull()
                            ? first.column + QStringLiteral(" is null")
                            : first.column + (down ? QStringLiteral(" <= ?") : QStringLiteral(" >= ?"));
        plans << att.prepare(tx, QStringLiteral("select first 100 ") +
                                     ListColumns().join(QStringLiteral(", ")) +
                                     QStringLiteral(" from FORMS where ") + where + QStringLiteral(" AND ") +
                                     bound + QStringLiteral(" AND ") + after.sql + u' ' +
                                     OrderBy(order, reversed, sortFound))
                     .plan();
    }
    return plans;
}

void EnsureListIndexes(fb::Attachment& att) {
    fb::Transaction tx = att.startTransaction(true);
    QStringList missing, changed;
    for (const ListIndex& index : kListIndexes) {
        const QString name = QString::fromLatin1(index.name);
        if (att.scalar(tx, QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = ?"), {name})
                .isNull()) {
            missing << QString::fromLatin1(index.definition);
            continue;
        }
        if (!*index.columns) continue;
        QStringList columns;
        for (const QVariantList& c :
             att.rows(tx,
                      QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$INDEX_SEGMENTS where "
                                     "RDB$INDEX_NAME = ? order by RDB$FIELD_POSITION"),
                      {name}))
            columns << c.value(0).toString();
        if (columns.join(u',') != QString::fromLatin1(index.columns)) {
            changed << name;
            missing << QString::fromLatin1(index.definition);
        }
    }
    tx.commit();
    for (const QString& name : changed) {
        // An index of an older layout makes way for the present one (while no other workstation
        // uses it; otherwise on a later connection).
        try {
            fb::Transaction ddl = att.startTransaction();
            att.execute(ddl, QStringLiteral("drop index ") + name);
            ddl.commit();
        } catch (const std::exception&) {
        }
    }
    for (const QString& definition : missing) {
        // Another workstation may be creating the same index at this moment; whoever comes
        // second fails here and finds it there on the next connection.
        try {
            fb::Transaction ddl = att.startTransaction();
            att.execute(ddl, definition);
            ddl.commit();
        } catch (const std::exception&) {
        }
    }
}
