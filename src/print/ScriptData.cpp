/*
 * Implements the script's two data sources: tables in a text data file and SQL datasets. stepTable
 * loads tables lazily and reads the data file once a run. It keeps only the current table's rows
 * and copies each row stepped onto into a fixed range of program parameters. recno_ counts rows
 * stepped, with 0 meaning before the first. prepareQuery builds SQL datasets through the injected
 * database and stores them by name. datasetReference then navigates them or reads a field of the
 * current row, looking in the script's own datasets before the host's. reset clears all of this,
 * so the next run rereads the file and refetches datasets.
 */
#include "print/ScriptData.h"

#include <QRegularExpression>
#include <algorithm>

#include "print/ScriptMessages.h"
#include "print/ScriptSyntax.h"
#include "util/Encoding.h"

using namespace script;

// Gives empty for an unknown column and for any recno outside the rows, including the end position
// eof() reports. A row shorter than the column list also gives empty for the missing columns.
QString ScriptDataset::field(const QString& column) const {
    const qsizetype c = columns.indexOf(column);
    if (c < 0 || recno < 0 || recno >= rows.size()) return QString();
    return rows[recno].value(c);
}

void ScriptData::reset() {
    tableName_.clear();
    tableRows_.clear();
    tableFields_ = tableFirst_ = recno_ = 0;
    dataText_.clear();
    dataRead_ = false;
    scriptSets_.clear();
}

// recno_ is the 1-based number of the row currently in the parameters, capped at the row count.
// This therefore turns true once the last row has been stepped onto: with 3 rows, the third
// NEXTRECORD sets recno_ to 3. An empty table is never past its end.
bool ScriptData::pastTableEnd(const QString& nameUpper) const {
    return !tableRows_.isEmpty() && recno_ >= tableRows_.size() && nameUpper == tableName_;
}

bool ScriptData::stepTable(const QString& nameIn, bool forward) {
    const QString name = Upper(nameIn).trimmed();
    if (name != tableName_) {
        // The data file is read once a run; without one there are no tables.
        if (!dataRead_) {
            // dataRead_ is set even when there is no file or the read throws, so the file is tried
            // only once a run and a failed read just means no tables.
            dataRead_ = true;
            if (!dataFile.isEmpty()) {
                try {
                    dataText_ = ReadTextFile(dataFile);
                } catch (const std::exception&) {
                }
                // Carriage returns are dropped so CRLF files split into the same lines as LF
                // files.
                dataText_.replace(u'\r', QString());
            }
        }
        if (dataText_.isEmpty()) return false;
        const QStringList lines = dataText_.split(u'\n');
        // The current table is forgotten before the search. Naming a table the file lacks
        // therefore leaves no current table, and the next step with the old name reloads it from
        // its start.
        tableName_.clear();
        tableRows_.clear();
        tableFields_ = tableFirst_ = recno_ = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!Upper(lines[i]).startsWith(QStringLiteral("TABLE "))) continue;
            // The text after TABLE is split by Fields into name, field count and first parameter.
            // The count is clamped to 0..kMaxTableFields, and a missing or non-numeric first
            // parameter becomes 0.
            const QStringList f = Fields(lines[i].mid(6));
            if (Upper(f.value(0)).trimmed() != name) continue;
            tableName_ = name;
            tableFields_ = std::clamp(f.value(1).trimmed().toInt(), 0, kMaxTableFields);
            const qint64 first = f.value(2).trimmed().toLongLong();
            // The fields land in parameters first .. first + count - 1, numbers a script can name.
            if (first < -1'000'000'000 || first + tableFields_ > 1'000'000'000)
                throw ScriptLimit(
                    ScriptErrorText(ScriptMsg::TableFirstParamRange, name, f.value(2).trimmed().left(40)));
            tableFirst_ = int(first);
            // Rows are the trimmed lines up to an ENDTABLE line or the end of the file; blank
            // lines inside become empty rows.
            for (++i; i < lines.size() && Upper(lines[i].trimmed()) != u"ENDTABLE"; ++i)
                tableRows_.append(lines[i].trimmed());
            // A parameter is added once; switching between tables adds nothing more.
            for (int k = 0; k < tableFields_; ++k)
                program_.ensureParam(tableFirst_ + k);
            // Only the first TABLE line with this name is used.
            break;
        }
        if (tableName_.isEmpty()) return false;
    }
    // Steps one row and clamps to 0..row count, so stepping past either end stays put. Position 0
    // has no row, so stepping back onto it sets all the table's parameters to empty. Example:
    // first parameter 5 and 3 fields; the row a</>b sets parameter 5 to a, 6 to b and 7 to empty.
    recno_ = std::clamp(recno_ + (forward ? 1 : -1), 0, int(tableRows_.size()));
    const QStringList row = recno_ > 0 ? tableRows_[recno_ - 1].split(QStringLiteral("</>")) : QStringList();
    for (int k = 1; k <= tableFields_; ++k)
        program_.setParam(tableFirst_ + k - 1, row.value(k - 1));
    return true;
}

ScriptDataset* ScriptData::findDataset(const QString& name) const {
    for (const auto& d : scriptSets_)
        if (d->name == name) return d.get();
    for (ScriptDataset* d : hostSets)
        if (Upper(d->name) == name) return d;
    return nullptr;
}

void ScriptData::prepareQuery(const QString& name, const QString& parameters,
                              const std::function<QString(const QString&)>& readValue) {
    const TPrintItem* block = program_.sqlBlock(name);
    if (!block) return;
    const QString dsName = Upper(block->dataset);
    static const QRegularExpression ident(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    // Only a plain identifier is accepted as a dataset name; any other name makes the call do
    // nothing.
    if (!ident.match(dsName).hasMatch()) return;
    const QString sql = block->sql; // reading the parameters must not leave `block` dangling
    QVariantList params;
    // Each comma-separated piece is evaluated by readValue and bound by type: an integer text as a
    // 64-bit integer, another number (decimal comma allowed) as a double, anything else as text. A
    // parameter expression therefore cannot itself contain a comma.
    if (!parameters.trimmed().isEmpty())
        for (const QString& p : parameters.split(u',')) {
            const QString v = readValue(p);
            bool ok = false;
            const qlonglong n = v.trimmed().toLongLong(&ok);
            if (ok)
                params.append(n);
            else if (IsNum(v.trimmed()))
                params.append(LeadingNumber(QString(v.trimmed()).replace(u',', u'.')));
            else
                params.append(v);
        }
    // The parameters are read before this check, so their reads still happen when no database is
    // set.
    if (!database) throw ScriptAbort(ScriptErrorText(ScriptMsg::SqlNoDatabase, dsName));
    std::unique_ptr<ScriptDataset> ds;
    try {
        ds = database->Query(sql, params);
    } catch (const std::exception& e) {
        throw ScriptAbort(ScriptErrorText(ScriptMsg::SqlFailed, dsName, QString::fromUtf8(e.what())));
    }
    // A fresh query starts at its first row.
    ds->name = dsName;
    ds->recno = 0;
    // Running the same name again replaces that dataset in place. New names beyond kMaxDatasets
    // are not stored, so later references to them find nothing.
    for (auto& d : scriptSets_)
        if (d->name == dsName) {
            d = std::shared_ptr<ScriptDataset>(std::move(ds));
            return;
        }
    if (scriptSets_.size() < kMaxDatasets) scriptSets_.append(std::shared_ptr<ScriptDataset>(std::move(ds)));
}

QString ScriptData::datasetReference(const QString& reference, bool* isOperation) {
    const qsizetype colon = reference.indexOf(u':');
    const QString dsName = Upper(reference.left(colon)).trimmed();
    const QString rest = Upper(reference.mid(colon + 1)).trimmed();
    ScriptDataset* ds = findDataset(dsName);
    static const QString ops = QStringLiteral(
        "PRIOR     NEXT      FIRST     LAST      RECNO     COUNT     LEFT      EOF       BOF       ");
    // rest is looked up as a substring of the table of 10-character slots, and the slot it falls
    // in, (at + 1) / 10, picks the case. Examples: NEXT at 10 gives 11 / 10 = 1, and EOF at 70
    // gives 7.
    const qsizetype at = rest.isEmpty() ? -1 : ops.indexOf(rest);
    *isOperation = at >= 0;
    if (!ds) {
        // For a dataset that does not exist, an EOF reference answers 1, so a loop over it ends at
        // once; everything else is empty.
        if (Upper(reference).contains(QStringLiteral(":EOF"))) return QStringLiteral("1");
        return QString();
    }
    if (at >= 0) {
        const int n = int((at + 1) / 10);
        const int count = int(ds->rows.size());
        switch (n) {
        case 0:
            // The navigation cases return 0. NEXT may move to count, the end position that eof()
            // reports; LAST stays at 0 on an empty dataset.
            ds->recno = std::max(0, ds->recno - 1);
            return QStringLiteral("0");
        case 1:
            ds->recno = std::min(count, ds->recno + 1);
            return QStringLiteral("0");
        case 2:
            ds->recno = 0;
            return QStringLiteral("0");
        case 3:
            ds->recno = std::max(0, count - 1);
            return QStringLiteral("0");
        case 4:
            return QString::number(ds->recno + 1);
        case 5:
            return QString::number(count);
        case 6:
            // LEFT counts the rows after the current one; BOF means standing on the first row, not
            // before it.
            return QString::number(count - (ds->recno + 1));
        case 7:
            return ds->eof() ? QStringLiteral("1") : QStringLiteral("0");
        case 8:
            return ds->recno == 0 ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return QStringLiteral("-1");
        }
    }
    // Line breaks inside a field become single spaces; CRLF is replaced first, so it does not turn
    // into two.
    return ds->field(rest).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
}
