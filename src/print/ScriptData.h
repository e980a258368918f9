#pragma once
// The data a print script reads besides its parameters: the tables of a data file (TABLE name,
// field count, first parameter ... ENDTABLE, fields separated by "</>") and SQL datasets.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "print/ScriptProgram.h"

// A dataset of a script: rows fetched whole, a current record.
class ScriptDataset {
public:
    QString name;        // upper case
    QStringList columns; // upper case
    QList<QStringList> rows;
    int recno = 0; // 0-based current row
    bool eof() const { return rows.isEmpty() || recno >= rows.size(); }
    QString field(const QString& column) const;
};

// Where the SQL datasets of a script come from: the program's database, read-only.
class ScriptDatabase {
public:
    virtual ~ScriptDatabase() = default;
    // Runs a query with bound parameters; throws std::exception with the server's message.
    virtual std::unique_ptr<ScriptDataset> Query(const QString& sql, const QVariantList& params) = 0;
};

class ScriptData {
public:
    static constexpr int kMaxDatasets = 50;
    static constexpr int kMaxTableFields = 1000;

    explicit ScriptData(ScriptProgram& program) : program_(program) {}

    QString dataFile;                   // the data file of the tables, none: no tables
    ScriptDatabase* database = nullptr; // not owned; none: SQL datasets fail
    QList<ScriptDataset*> hostSets;     // the caller's datasets, not owned

    // Forgets what the last run read (the data file is read again, datasets run again).
    void reset();
    // Forgets the script's SQL datasets.
    void dropDatasets() { scriptSets_.clear(); }

    // NEXTRECORD / PREVRECORD: moves through a table of the data file, loading it first when
    // it is not the current one; the row's fields go to its parameters. False without such a table.
    bool stepTable(const QString& name, bool forward);
    // The current table is the named one and has been read past its last row.
    bool pastTableEnd(const QString& nameUpper) const;
    int recno() const { return recno_; }
    int recordCount() const { return int(tableRows_.size()); }
    int fieldCount() const { return tableFields_; }

    // PREPARESQL: runs the SQL block of a name as its dataset; the parameters are read with
    // readValue, in order.
    void prepareQuery(const QString& name, const QString& parameters,
                      const std::function<QString(const QString&)>& readValue);
    // "DATASET:FIELD" or "DATASET:OPERATION" (NEXT, PRIOR, FIRST, LAST, RECNO, COUNT, LEFT,
    // EOF, BOF); isOperation tells which it was.
    QString datasetReference(const QString& reference, bool* isOperation);

private:
    ScriptDataset* findDataset(const QString& name) const;

    ScriptProgram& program_;
    QString tableName_;
    QStringList tableRows_;
    QString dataText_; // the data file, read once a run
    bool dataRead_ = false;
    int tableFields_ = 0, tableFirst_ = 0, recno_ = 0;
    QList<std::shared_ptr<ScriptDataset>> scriptSets_;
};
