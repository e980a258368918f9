#pragma once
// Importers of the ledger program's files: company data, employees and owners with their
// PIT-11 data, column totals of the ledger, lump-sum figures and the monthly PIT-5 advance.
#include <QList>
#include <QString>

#include "import/ImportEngine.h"
#include "import/LedgerRecords.h"
#include "import/Pit5.h"
#include "util/TaxYear.h"

// The ledger's yearly files named by the tax year of the data folder (TaxYear): the persons'
// PIT-11 data, "2022pits.rek" in 2022, and the lump-sum figures, "2022p28a.rek". The year an
// import definition gives an importer does not change them.
QString Pit11FileName();
QString LumpSumFileName();

class TWelkorDataImporter : public TBaseDataImporter {
public:
    TWelkorDataImporter();
    // The company folder, with a trailing separator.
    QString KPRPath() const;
    void SetKPRPath(const QString& path) { kprPath_ = path; }
    const PropertyTable& Properties() const override;
    // Results n..n+12: the 13 texts of the address record at `offset`; n+13 its number.
    virtual void StoreAddress(int first, const LedgerRecord& record, int offset);

protected:
    QString kprPath_;
};

class TKPRCompanyData : public TWelkorDataImporter {
public:
    QString CompanyFileName = QStringLiteral("firmatxt.ini");
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPRCompanyData"); }
    const PropertyTable& Properties() const override;
};

enum TUOPImportMode { uopAll = 0, uopEmployee = 1, uopBoss = 2 };

// One row of the person picker: its text and the record number in the person file.
struct PersonRow {
    QString text;
    qint64 record = 0;
};
// The rows of the person picker, sorted by their Windows-1250 bytes. A missing file gives no
// rows and sets *missing; a read error ends the list where it occurred.
QList<PersonRow> ListPersons(const QString& folder, const QString& file, int mode, int codePage,
                             bool* missing = nullptr);

// The person picker: lists the persons of the mode, lets the person choose one and gives its
// person record and PIT-11 record (the first address copied over an empty second one).
class PersonPicker {
public:
    QString folder;
    QString personFile = QStringLiteral("dane_pr8.rek");
    QString pit11File; // empty: no PIT-11 look-up
    int mode = uopEmployee;
    int codePage = 1;
    QString caption = QStringLiteral("Wybierz...");
    // True when a person was chosen.
    bool Execute(LedgerRecord& person, LedgerRecord& pit11);
};

class TKPREmployee : public TWelkorDataImporter {
public:
    TKPREmployee();
    QString UOPFileName = QStringLiteral("dane_pr8.rek");
    QString PIT11FileName = Pit11FileName();
    int ImportMode = uopEmployee;
    QString Caption;
    int Year;
    void SetYear(int year);

    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPREmployee"); }
    const PropertyTable& Properties() const override;

    virtual void StorePerson(const LedgerRecord& person);
    virtual void StorePit11(const LedgerRecord& pit11);
    virtual bool First();
    virtual bool Next();

    LedgerRecord person = LedgerRecord::zeros(kPersonRecordSize);
    LedgerRecord pit11 = LedgerRecord::zeros(kPit11RecordSize);

private:
    qint64 counter_ = 0;
};

class TKPRCompanyOwner : public TKPREmployee {
public:
    TKPRCompanyOwner() { ImportMode = uopBoss; }
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPRCompanyOwner"); }
};

class TKPREmployeeOwner : public TKPREmployee {
public:
    TKPREmployeeOwner() { ImportMode = uopAll; }
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPREmployeeOwner"); }
};

class TKPRTotal : public TWelkorDataImporter {
public:
    int Year = 0;
    int Months = 0; // bit k-1: month k
    bool Ask = false;
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPRTotal"); }
    const PropertyTable& Properties() const override;
    virtual void ComputeTotals();
    virtual bool AskYearMonths();
    virtual void SelectAllMonths();
};

class TKPRRyczalt : public TWelkorDataImporter {
public:
    int Year = TaxYear();
    QString rNIP;
    QString UOPFileName = QStringLiteral("dane_pr8.rek");
    int ImportMode = uopBoss;
    QString Caption;
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPRRyczalt"); }
    const PropertyTable& Properties() const override;

    LedgerRecord person = LedgerRecord::zeros(kPersonRecordSize);
    LedgerRecord lumpSum = LedgerRecord::zeros(kLumpSumRecordSize);
};

class TKPRRyczaltSpolka : public TKPRRyczalt {
public:
    bool DoImport(const QString& data) override;
    QString ClassName() const override { return QStringLiteral("TKPRRyczaltSpolka"); }
    virtual bool CollectPartners();
};

class TWelkorPIT5Importer : public TWelkorDataImporter {
public:
    int Year = TaxYear();
    int Month = 12;
    const PropertyTable& Properties() const override;
    Pit5WorkArea work;
};

class TKPRpit5_15 : public TWelkorPIT5Importer {
public:
    QString NIP;
    int PIT5L = 0;
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPRpit5_15"); }
    const PropertyTable& Properties() const override;
};

class TKPRDirectPit5 : public TWelkorPIT5Importer {
public:
    QString PIT5FileName;
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TKPRDirectPit5"); }
    const PropertyTable& Properties() const override;
};

// The PIT-5 record of the NIP and type, prepared and computed for the month.
bool FindPit5Record(const QString& path, const QString& nip, int month, int type, Pit5WorkArea& work);

// The company picker over the ledger's company list.
class TSelectKPRDirectory {
public:
    QString KPRPath = QStringLiteral("c:\\welkor");
    QString KPRFile = QStringLiteral("spisfirm.dat");
    int PL = 1;
    // True when a company was chosen; ChosenPath is then the root, the folder and a separator.
    bool Execute();
    QString ChosenPath;
    QString ChosenName;
};
