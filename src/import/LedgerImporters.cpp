/*
 * Implements the importers that read the ledger program's files. They cover company data from an
 * INI file, persons and their PIT-11 data, monthly column totals, lump-sum and PIT-5 figures, and
 * a company-folder picker. Each DoImport reads its source and writes numbered fields through the
 * SetField methods, which store into Results. The property tables let a definition set file names,
 * years and modes before Execute runs. Person and row choices go through the installed
 * ImportInteraction. Record read failures surface as LedgerReadError unless a loop catches them.
 */
#include "import/LedgerImporters.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "import/ImportInteraction.h"
#include "import/ImportMessages.h"
#include "import/LedgerFiles.h"
#include "util/CodePage.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Numbers.h"
#include "util/TaxYear.h"
#include "util/Texts.h"

namespace {

// Texts already in CpWindows1250 pass as they are; any other page is converted. This is used for
// texts that are compared or listed here rather than stored through the SetField methods.
QString ToPage4(int codePage, const QString& raw) {
    return codePage == CpWindows1250 ? raw : ConvertFrom(codePage, CpWindows1250, raw);
}

// Reads back through KPRPath(), so a definition that reads the property gets the path with its
// trailing backslash.
ImporterProperty KprPathProperty() {
    return {
        QStringLiteral("KPRPath"), PropertyType::Text,
        [](const TBaseDataImporter& i) { return static_cast<const TWelkorDataImporter&>(i).KPRPath(); },
        [](TBaseDataImporter& i, const QString& v) { static_cast<TWelkorDataImporter&>(i).SetKPRPath(v); }};
}

// TUOPImportMode by name (uopAll, uopEmployee, uopBoss) or number.
ImporterProperty ImportModeProperty(int TKPREmployee::*m1, int TKPRRyczalt::*m2) {
    // Takes the three names in any letter case, or the numbers 0..2. Anything else throws
    // std::invalid_argument, like the other property setters.
    auto parse = [](const QString& v) {
        const QString t = v.trimmed();
        if (t.compare(u"uopAll", Qt::CaseInsensitive) == 0) return int(uopAll);
        if (t.compare(u"uopEmployee", Qt::CaseInsensitive) == 0) return int(uopEmployee);
        if (t.compare(u"uopBoss", Qt::CaseInsensitive) == 0) return int(uopBoss);
        const int n = ParsePropertyInt(t);
        if (n < 0 || n > 2) throw std::invalid_argument("import mode");
        return n;
    };
    return {QStringLiteral("ImportMode"), PropertyType::Integer,
            [m1, m2](const TBaseDataImporter& i) {
                // One entry serves both classes. A TKPREmployee is recognised by dynamic_cast, and
                // anything else is treated as a TKPRRyczalt, so the entry must only be listed by
                // these two classes.
                if (auto* e = dynamic_cast<const TKPREmployee*>(&i)) return QString::number(e->*m1);
                return QString::number(static_cast<const TKPRRyczalt&>(i).*m2);
            },
            [m1, m2, parse](TBaseDataImporter& i, const QString& v) {
                if (auto* e = dynamic_cast<TKPREmployee*>(&i))
                    e->*m1 = parse(v);
                else
                    static_cast<TKPRRyczalt&>(i).*m2 = parse(v);
            }};
}

} // namespace

// ---- TWelkorDataImporter

TWelkorDataImporter::TWelkorDataImporter() : kprPath_(QStringLiteral("C:\\Welkor")) {
    // Starts at page 1. ImportFromScript's hook replaces this with the configured page + 1 before
    // the run.
    PL = 1;
}

QString TWelkorDataImporter::KPRPath() const {
    return AddBackslash(kprPath_);
}

const PropertyTable& TWelkorDataImporter::Properties() const {
    // Each class's table is its base's table followed by its own entries, built once per class.
    // FindProperty therefore meets the inherited properties first.
    static const PropertyTable table = TBaseDataImporter::Properties() + PropertyTable{KprPathProperty()};
    return table;
}

void TWelkorDataImporter::StoreAddress(int first, const LedgerRecord& r, int offset) {
    // Thirteen text fields of an address block go to first..first+12, and the 16-bit value at
    // offset 222 goes to first+13. For example, first = 60 fills fields 60..73.
    static const int texts[] = {0, 19, 42, 69, 100, 108, 116, 143, 150, 177, 183, 196, 209};
    for (int i = 0; i < 13; ++i)
        SetFieldText(first + i, r.text(offset + texts[i]));
    SetFieldInt(first + 13, r.u16(offset + 222));
}

// ---- TKPRCompanyData

QString TKPRCompanyData::Description() const {
    return ImportMessage(ImportMsg::CompanyDataDescription);
}

const PropertyTable& TKPRCompanyData::Properties() const {
    static const PropertyTable table =
        TWelkorDataImporter::Properties() +
        PropertyTable{TextProperty<TKPRCompanyData>("CompanyFileName", &TKPRCompanyData::CompanyFileName)};
    return table;
}

bool TKPRCompanyData::DoImport(const QString&) {
    // `store` writes each key's value unchanged to its field number, section by section, in the
    // order listed.
    const LedgerIni ini = LedgerIni::load(LedgerFilePath(KPRPath(), CompanyFileName));
    auto store = [&](const char* section, std::initializer_list<std::pair<const char*, int>> keys) {
        for (const auto& [key, n] : keys)
            SetFieldText(n, ini.value(QLatin1String(section), QLatin1String(key)));
    };
    store("KPR", {{"NAZWA_ZUS", 1},
                  {"S1", 2},
                  {"FAS", 3},
                  {"INFO1", 4},
                  {"INFO2", 5},
                  {"INFO3", 6},
                  {"INFO4", 7},
                  {"INFO5", 8}});
    store("URZEDY_SKARBOWE", {{"VAT-7", 11}, {"PIT-4R", 12}, {"PIT-8AR", 13}, {"PIT-XX", 14}});
    store("URZEDY_SKARBOWE_EKOD", {{"VAT-7", 15}, {"PIT-4R", 16}, {"PIT-8AR", 17}, {"PIT-XX", 18}});
    store("FIRMA", {{"TYP", 21}, {"NIP", 22}, {"REGON", 23}});
    store("BANKI", {{"DEF", 25},
                    {"DEF_ZUS", 26},
                    {"NAZWA1", 27},
                    {"NRB1", 28},
                    {"NAZWA2", 30},
                    {"NRB2", 31},
                    {"NAZWA3", 33},
                    {"NRB3", 34},
                    {"DATA_ZBA", 36}});
    store("OSOBA_FIZYCZNA", {{"PESEL", 41},
                             {"NIP", 42},
                             {"NAZWISKO", 43},
                             {"IMIE1", 44},
                             {"IMIE2", 45},
                             {"TATA", 46},
                             {"MAMA", 47},
                             {"MIEJSCE_URODZENIA", 49},
                             {"OBYWATELSTWO", 50},
                             {"INNY_RODZAJ", 56},
                             {"INNY_NUMER", 57}});
    // Stored as 12-03-1970 (or with any separators); the form wants 12.03.1970. An empty date
    // stays empty rather than becoming "..".
    const QString born = ini.value(QStringLiteral("OSOBA_FIZYCZNA"), QStringLiteral("DATA_URODZENIA"));
    // A shorter text gives shorter pieces; for example, 12-03 becomes 12.03. because mid() past
    // the end is empty.
    if (!born.isEmpty()) SetFieldText(48, born.mid(0, 2) + u'.' + born.mid(3, 2) + u'.' + born.mid(6, 4));
    // A blank between two empty names would overwrite the form's name with a blank.
    SetFieldText(51, (ini.value(QStringLiteral("OSOBA_PRAWNA"), QStringLiteral("NAZWA_PELNA1")) + u' ' +
                      ini.value(QStringLiteral("OSOBA_PRAWNA"), QStringLiteral("NAZWA_PELNA2")))
                         .trimmed());
    store("OSOBA_PRAWNA", {{"NAZWA_SKROCONA", 52}, {"DATA_ROZPOCZECIA", 53}});
    store("ORGAN_REJESTROWY", {{"ORGAN", 61}, {"REJESTR", 62}, {"DATA", 63}, {"NUMER", 64}, {"KOD", 65}});

    // Fills fields b..b+13 of one address section. When oneLine is set, it also writes a one-line
    // summary to b+14.
    auto address = [&](const char* sectionName, int b, bool oneLine) {
        const QString section = QLatin1String(sectionName);
        auto v = [&](const char* key) { return ini.value(section, QLatin1String(key)); };
        store(sectionName, {{"KRAJ", b},
                            {"WOJEWODZTWO", b + 1},
                            {"GMINA", b + 2},
                            {"ULICA", b + 3},
                            {"DOM", b + 4},
                            {"LOKAL", b + 5},
                            {"MIEJSCOWOSC", b + 6},
                            {"KOD", b + 7},
                            {"POCZTA", b + 8},
                            {"TELEFON", b + 10},
                            {"POWIAT", b + 13}});
        // The documentation address (b = 161) puts its post-office box in field 160 instead of
        // b+9.
        if (b == 161)
            SetFieldText(160, v("SKRYTKA"));
        else
            SetFieldText(b + 9, v("SKRYTKA"));
        if (!oneLine) return;
        // House and flat are joined with a slash: DOM 5 and LOKAL 2 give 5/2, and an empty LOKAL
        // leaves 5.
        const QString house = v("LOKAL").isEmpty() ? v("DOM") : v("DOM") + u'/' + v("LOKAL");
        const QString post = UpperCase1250(ToPage4(PL, v("POCZTA")).trimmed());
        const QString town = UpperCase1250(ToPage4(PL, v("MIEJSCOWOSC")).trimmed());
        // The post office is included only when it differs from the town, compared in upper case
        // after conversion to page 1250. For example, KOD 11-222, POCZTA A and MIEJSCOWOSC B give
        // "11-222 A, B street house". With both set to B, the line is "11-222 B street house".
        const QString line = post != town
                                 ? v("KOD") + u' ' + v("POCZTA") + QStringLiteral(", ") + v("MIEJSCOWOSC") +
                                       u' ' + v("ULICA") + u' ' + house
                                 : v("KOD") + u' ' + v("MIEJSCOWOSC") + u' ' + v("ULICA") + u' ' + house;
        // Trimmed, so a section whose parts are all empty stores an empty text instead of spaces.
        SetFieldText(b + 14, line.trimmed());
    };
    address("ADRES_SIEDZIBY", 71, true);
    store("ADRES_SIEDZIBY", {{"KODGMINY", 82}, {"NFZ", 83}, {"IAP", 86}});
    address("ADRES_KOREPONDENCJA", 91, true);
    store("ADRES_KOREPONDENCJA", {{"EMAIL", 102}, {"FAKS", 103}});
    address("ADRES_ZAMIESZKANIA", 111, true);
    store("DZIALALNOSC",
          {{"OPIS1", 131}, {"KGN1", 132}, {"EKD1", 133}, {"OPIS2", 134}, {"KGN2", 135}, {"EKD2", 136}});
    store("UPOWAZNIONY", {{"NAZWISKO", 140}, {"IMIE", 141}, {"TELEFON", 142}});
    store("BR", {{"NAZWA", 151}, {"NIP", 152}, {"REGON", 153}, {"UMOWA", 154}});
    address("ADRES_DOKUMENTACJI", 161, false);
    store("ADRES_DOKUMENTACJI", {{"KODUE", 172}});
    return true;
}

// ---- person picker

QList<PersonRow> ListPersons(const QString& folder, const QString& file, int mode, int codePage,
                             bool* missing) {
    QList<PersonRow> rows;
    const QString path = LedgerFilePath(folder, file);
    // Reports a missing file apart from an empty list, so the caller warns only when the file is
    // missing.
    if (missing) *missing = !QFileInfo(path).isFile();
    LedgerRecordFile records(path, kPersonRecordSize);
    if (!records.isOpen()) return rows;
    QList<QByteArray> keys;
    try {
        for (qint64 k = 0; k < records.count(); ++k) {
            const LedgerRecord r = records.read(k);
            const int owner = r.u16(9);
            // The 16-bit value at offset 9 selects the rows. uopBoss keeps records where it is
            // non-zero, uopEmployee keeps those where it is zero, and uopAll keeps both. Records
            // with a negative id are skipped in every mode.
            if ((mode == uopBoss && owner == 0) || (mode == uopEmployee && owner != 0) || r.id() < 0)
                continue;
            // Builds the row from three texts cut at 32, 54 and 77 characters, with blanks between
            // them. left() only cuts and never pads, so short texts give a shorter row, not
            // aligned columns.
            QString s = (r.text(40) + u' ').left(32);
            s = (s + r.text(72)).left(54);
            s = (s + u' ').left(55);
            s = (s + r.text(95)).left(77);
            s = (s + u' ').left(78);
            rows.append({ToPage4(codePage, s), k});
        }
    } catch (const LedgerReadError&) {
        // The ledger program may be writing the file: the list ends where reading stopped.
    }
    // Ascending byte order of the Windows-1250 texts; stable, as neighbour swaps were.
    QList<std::pair<QByteArray, int>> order;
    order.reserve(rows.size());
    // The sort keys are each row's Windows-1250 bytes, so the order follows that page's byte
    // values, not locale collation. The index carries each row's record number along.
    for (int i = 0; i < rows.size(); ++i)
        order.append({ToWin1250(rows[i].text), i});
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<PersonRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& o : order)
        sorted.append(rows[o.second]);
    return sorted;
}

bool PersonPicker::Execute(LedgerRecord& person, LedgerRecord& pit11) {
    // Both records are zeroed first, so a failed or cancelled pick leaves empty records, not those
    // of an earlier person.
    person = LedgerRecord::zeros(kPersonRecordSize);
    pit11 = LedgerRecord::zeros(kPit11RecordSize);
    bool missing = false;
    const QList<PersonRow> rows = ListPersons(folder, personFile, mode, codePage, &missing);
    if (missing) {
        ShowBox(BoxWarning, ImportMessage(ImportMsg::LedgerFileAccess, AddBackslash(folder), personFile));
        return false;
    }
    if (rows.isEmpty()) return false;
    PickerRequest request;
    request.kind = PickerRequest::Kind::Person;
    request.caption = caption;
    request.columns = {ImportMessage(ImportMsg::ColumnName)};
    request.searchable = true;
    for (const PersonRow& r : rows)
        request.rows.append({r.text});
    const int chosen = CurrentImportInteraction().pick(request);
    // Any answer outside the list fails, including -1 for a cancel. An empty list has already
    // returned above.
    if (chosen < 0 || chosen >= rows.size()) return false;
    // The file is opened again to read the chosen record in full, by the record number kept in its
    // row.
    LedgerRecordFile records(LedgerFilePath(folder, personFile), kPersonRecordSize);
    person = records.read(rows[chosen].record); // a read error fails the run
    // With no PIT-11 file name, pit11 stays the zero record set above.
    if (!pit11File.isEmpty()) pit11 = FindPit11Record(LedgerFilePath(folder, pit11File), person.id());
    if (person.byte(924) == 0) {
        // No town in the second address: the first one stands for it.
        QByteArray& b = person.bytes();
        // replace() with a slice of the same length keeps the record's size.
        b.replace(808, kAddressRecordSize, b.mid(584, kAddressRecordSize));
    }
    return true;
}

// ---- TKPREmployee

QString Pit11FileName() {
    // The tax year's text followed by a fixed suffix; for example, a year text of 2023 gives
    // 2023pits.rek.
    return TaxYearText() + QStringLiteral("pits.rek");
}

QString LumpSumFileName() {
    return TaxYearText() + QStringLiteral("p28a.rek");
}

TKPREmployee::TKPREmployee() : Year(TaxYear()) {
    // The default folder follows the tax year; for example, c:\kpr_2023 when TaxYearText() gives
    // 2023.
    kprPath_ = QStringLiteral("c:\\kpr_") + TaxYearText();
}

void TKPREmployee::SetYear(int year) {
    Year = year;
    // Setting Year resets PIT11FileName, so a PIT-11 file name set before Year is replaced.
    PIT11FileName = Pit11FileName();
}

QString TKPREmployee::Description() const {
    return ImportMessage(ImportMsg::EmployeeDescription);
}
QString TKPRCompanyOwner::Description() const {
    return ImportMessage(ImportMsg::EmployeeOwnerDescription);
}
QString TKPREmployeeOwner::Description() const {
    return ImportMessage(ImportMsg::CompanyOwnerDescription);
}

const PropertyTable& TKPREmployee::Properties() const {
    static const PropertyTable table =
        TWelkorDataImporter::Properties() +
        PropertyTable{TextProperty<TKPREmployee>("UOPFileName", &TKPREmployee::UOPFileName),
                      TextProperty<TKPREmployee>("PIT11FileName", &TKPREmployee::PIT11FileName),
                      ImportModeProperty(&TKPREmployee::ImportMode, &TKPRRyczalt::ImportMode),
                      TextProperty<TKPREmployee>("Caption", &TKPREmployee::Caption),
                      {QStringLiteral("Year"), PropertyType::Integer,
                       [](const TBaseDataImporter& i) {
                           return QString::number(static_cast<const TKPREmployee&>(i).Year);
                       },
                       [](TBaseDataImporter& i, const QString& v) {
                           static_cast<TKPREmployee&>(i).SetYear(ParsePropertyInt(v));
                       }}};
    return table;
}

bool TKPREmployee::DoImport(const QString&) {
    PersonPicker picker;
    picker.folder = KPRPath();
    picker.personFile = UOPFileName;
    picker.pit11File = PIT11FileName;
    picker.mode = ImportMode;
    picker.codePage = PL;
    if (!Caption.isEmpty()) picker.caption = Caption;
    // person and pit11 are members, so First/Next and CollectPartners can use the chosen person
    // afterwards.
    if (!picker.Execute(person, pit11)) return false;
    StorePerson(person);
    StorePit11(pit11);
    return true;
}

// A fixed mapping from record offsets to fields 1..132. Each field number passes through the
// SetField methods, which apply FieldShift.
void TKPREmployee::StorePerson(const LedgerRecord& r) {
    const int texts1[] = {14, 28, 40, 72, 95, 118, 141};
    for (int i = 0; i < 7; ++i)
        SetFieldText(1 + i, r.text(texts1[i]));
    SetFieldText(8, r.date(164));
    SetFieldText(9, r.text(168));
    SetFieldText(10, r.date(209));
    SetFieldText(11, r.date(213));
    SetFieldInt(12, r.byte(217));
    SetFieldText(13, r.text(219));
    SetFieldText(14, r.text(251));
    SetFieldInt(15, r.u16(274));
    // Fields 16, 33..37 and 39..42 are written empty. For ResultLines an empty value removes the
    // line.
    SetFieldText(16, QString());
    SetFieldText(17, r.character(276));
    SetFieldText(18, r.text(277));
    SetFieldInt(22, r.u16(294));
    SetFieldInt(23, r.u16(296));
    SetFieldText(24, r.date(298));
    SetFieldInt(25, r.u16(302));
    SetFieldText(26, r.date(304));
    SetFieldInt(27, r.u16(308));
    SetFieldText(28, r.date(310));
    SetFieldText(29, r.date(314));
    SetFieldText(30, r.date(318));
    SetFieldText(31, r.date(322));
    SetFieldFloat(32, r.amount(326));
    for (int n = 33; n <= 37; ++n)
        SetFieldText(n, QString());
    SetFieldText(38, r.text(334));
    for (int n = 39; n <= 42; ++n)
        SetFieldText(n, QString());
    SetFieldText(43, r.text(342));
    SetFieldText(44, r.date(352));
    SetFieldText(45, r.date(356));
    SetFieldText(46, r.text(360));
    SetFieldText(47, r.text(364));
    SetFieldText(48, r.date(388));
    SetFieldInt(49, r.u16(400));
    SetFieldInt(50, r.u16(402));
    SetFieldText(51, r.date(404));
    // The three address blocks at 584, 808 and 1032 fill fields 60..73, 80..93 and 100..113.
    StoreAddress(60, r, 584);
    StoreAddress(80, r, 808);
    StoreAddress(100, r, 1032);
    SetFieldText(119, r.text(579));
    SetFieldText(120, r.text(1256));
    SetFieldText(121, r.text(513));
    SetFieldInt(122, r.u16(9));
    SetFieldInt(123, r.u16(1743));
    SetFieldText(124, r.date(1777));
    SetFieldText(125, r.date(1781));
    SetFieldText(126, r.date(1785));
    SetFieldText(127, r.text(1789));
    SetFieldInt(128, r.u16(1793));
    SetFieldInt(129, r.u16(1708));
    SetFieldText(130, r.character(426));
    SetFieldText(131, r.text(427));
    SetFieldText(132, r.text(464));
}

void TKPREmployee::StorePit11(const LedgerRecord& r) {
    SetFieldInt(5028, r.u16(85));
    // The field number is row*100+column. For example, row 51, column 3 reads the amount at 91+8 =
    // 99 into field 5103.
    auto block = [&](int row, int start, std::initializer_list<std::pair<int, int>> columns) {
        for (const auto& [column, offset] : columns)
            SetFieldFloat(row * 100 + column, r.amount(start + offset));
    };
    // The four wide rows take eight columns, the six middle rows six, rows 60 and 61 four, and
    // rows 62..64 two.
    const std::pair<int, int> wide[] = {{51, 91}, {52, 163}, {53, 235}, {59, 587}};
    for (const auto& [row, start] : wide)
        block(row, start, {{1, 0}, {3, 8}, {2, 16}, {4, 24}, {6, 32}, {7, 40}, {8, 56}, {9, 64}});
    const std::pair<int, int> middle[] = {{54, 307}, {55, 363}, {56, 419}, {57, 475}, {58, 531}, {65, 739}};
    for (const auto& [row, start] : middle)
        block(row, start, {{1, 0}, {2, 8}, {6, 16}, {7, 24}, {8, 40}, {9, 48}});
    block(60, 659, {{1, 0}, {7, 8}, {8, 24}, {9, 32}});
    block(61, 699, {{1, 0}, {7, 8}, {8, 24}, {9, 32}});
    for (const auto& [row, start] : {std::pair{62, 1426}, std::pair{63, 1442}, std::pair{64, 1458}})
        block(row, start, {{1, 0}, {7, 8}});
    SetFieldFloat(6886, r.amount(795));
    SetFieldFloat(6887, r.amount(803));
    SetFieldFloat(6888, r.amount(811));
    SetFieldText(7001, r.date(66));
    SetFieldText(7002, r.date(70));
    SetFieldText(7003, r.date(74));
    SetFieldText(7004, r.date(78));
    SetFieldInt(7005, r.u16(1156));
    SetFieldText(7006, r.date(1336));
    // Ten amounts 8 bytes apart: field 7097 reads offset 1042 and field 7106 reads 1114.
    for (int n = 7097; n <= 7106; ++n)
        SetFieldFloat(n, r.amount(1042 + 8 * (n - 7097)));
    SetFieldFloat(7107, r.amount(1474));
    SetFieldFloat(7108, r.amount(1482));
    SetFieldInt(7500, r.u16(1154));
    SetFieldBool(8000, r.byte(12) != 0);
}

bool TKPREmployee::First() {
    // First only resets the counter and checks that the file exists. Next reopens the file on
    // every call, reads record counter_ and moves on, returning false at the end.
    counter_ = 0;
    return LedgerFileExists(KPRPath(), UOPFileName);
}

bool TKPREmployee::Next() {
    const QString path = LedgerFilePath(KPRPath(), UOPFileName);
    if (!QFileInfo(path).isFile()) return false;
    LedgerRecordFile file(path, kPersonRecordSize);
    if (counter_ >= file.count()) return false;
    person = file.read(counter_);
    ++counter_;
    return true;
}

// ---- TKPRTotal

QString TKPRTotal::Description() const {
    return ImportMessage(ImportMsg::TotalDescription);
}

const PropertyTable& TKPRTotal::Properties() const {
    static const PropertyTable table = TWelkorDataImporter::Properties() +
                                       PropertyTable{IntProperty<TKPRTotal>("Year", &TKPRTotal::Year),
                                                     IntProperty<TKPRTotal>("Months", &TKPRTotal::Months),
                                                     BoolProperty<TKPRTotal>("Ask", &TKPRTotal::Ask)};
    return table;
}

void TKPRTotal::SelectAllMonths() {
    // Sets the thirteen low bits. ComputeTotals tests only bits 0..11, for months 1..12.
    Months = 0x1FFF;
}

bool TKPRTotal::AskYearMonths() {
    SelectAllMonths();
    Year = TaxYear(); // the year the returns are for, whatever the clock says
    // A cancelled dialog leaves Year and Months as just set and returns false, which DoImport
    // turns into a failed run.
    return CurrentImportInteraction().askYearAndMonths(Year, Months, QString());
}

namespace {
// Adds the two column entries of every record of a month file to the sums. The file is read in
// large blocks: a year of a busy company is a hundred megabytes.
void AddMonthFile(const QString& path, double (&sums)[21]) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw LedgerReadError("cannot open " + path.toStdString());
    // Only whole records are counted, so a partial record at the end of the file is ignored.
    const qint64 records = file.size() / kLedgerMonthRecordSize;
    constexpr qint64 kBlockRecords = 4096;
    QByteArray block;
    for (qint64 done = 0; done < records;) {
        // For example, 10000 records are read as 4096, 4096 and then 1808.
        const qint64 n = std::min(kBlockRecords, records - done);
        block.resize(n * kLedgerMonthRecordSize);
        const qint64 got = file.read(block.data(), block.size());
        if (got != block.size()) throw LedgerReadError("short read in " + path.toStdString());
        const LedgerRecord view(block);
        for (qint64 k = 0; k < n; ++k) {
            const int base = int(k * kLedgerMonthRecordSize);
            for (int entry : {352, 361}) {
                // Each record has two entries, at 352 and 361: a column byte followed by an
                // amount. Column numbers of 21 and above are ignored, and so are amounts that are
                // not finite.
                const int column = view.byte(base + entry);
                if (column < 21) {
                    const double v = view.amount(base + entry + 1);
                    if (std::isfinite(v)) sums[column] += v;
                }
            }
        }
        done += n;
    }
}
} // namespace

void TKPRTotal::ComputeTotals() {
    double sums[21] = {};
    Interaction& ui = CurrentInteraction();
    ui.showProgress(ImportMessage(ImportMsg::SumsProgressCaption), ImportMessage(ImportMsg::SumsProgressText),
                    12);
    // Closes the progress window on every exit, including a LedgerReadError thrown by
    // AddMonthFile.
    struct Close {
        Interaction& ui;
        ~Close() { ui.closeProgress(); }
    } close{ui};
    const QLocale locale = QLocale::system();
    for (int k = 1; k <= 12; ++k) {
        // Months is a bit mask with bit k-1 for month k; for example, 0x5 adds January and March.
        if (!(Months & (1 << (k - 1)))) continue;
        ui.updateProgress(
            ImportMessage(ImportMsg::SumsProgressCaption),
            ImportMessage(ImportMsg::SumsProgressMonth, locale.standaloneMonthName(k, QLocale::LongFormat)));
        ui.stepProgress();
        const QString path = LedgerFilePath(KPRPath(), LedgerFileName(Year, k));
        // A missing month file adds nothing instead of failing the run.
        if (QFileInfo(path).isFile()) AddMonthFile(path, sums);
    }
    // All 21 sums are stored, in fields 0..20, including those that stayed zero.
    for (int i = 0; i < 21; ++i)
        SetFieldFloat(i, sums[i]);
}

bool TKPRTotal::DoImport(const QString&) {
    // With Ask false, the Year and Months set by the definition are used as they are.
    if (Ask && !AskYearMonths()) return false;
    ComputeTotals();
    return true;
}

// ---- TKPRRyczalt

QString TKPRRyczalt::Description() const {
    return ImportMessage(ImportMsg::LumpSumDescription);
}

const PropertyTable& TKPRRyczalt::Properties() const {
    static const PropertyTable table =
        TWelkorDataImporter::Properties() +
        PropertyTable{IntProperty<TKPRRyczalt>("Year", &TKPRRyczalt::Year),
                      TextProperty<TKPRRyczalt>("rNIP", &TKPRRyczalt::rNIP),
                      TextProperty<TKPRRyczalt>("UOPFileName", &TKPRRyczalt::UOPFileName),
                      ImportModeProperty(&TKPREmployee::ImportMode, &TKPRRyczalt::ImportMode),
                      TextProperty<TKPRRyczalt>("Caption", &TKPRRyczalt::Caption)};
    return table;
}

bool TKPRRyczalt::DoImport(const QString&) {
    PersonPicker picker;
    picker.folder = KPRPath();
    picker.personFile = UOPFileName;
    picker.mode = ImportMode;
    picker.codePage = PL;
    if (!Caption.isEmpty()) picker.caption = Caption;
    LedgerRecord chosen, noPit11;
    if (picker.Execute(chosen, noPit11)) {
        person = chosen;
        // The NIP is taken from offset 14, or from 28 when 14 is blank.
        rNIP = person.text(14).trimmed().isEmpty() ? person.text(28) : person.text(14);
    } else if (rNIP.trimmed().isEmpty()) {
        return false; // cancelled with no NIP to go on with: nothing to tell the person
    }
    // Reached either with a picked person or with an rNIP given by the definition. A picked person
    // whose two NIP texts are both blank gets the warning.
    if (rNIP.trimmed().isEmpty()) {
        ShowBox(BoxWarning, ImportMessage(ImportMsg::OwnerWithoutNip));
        return false;
    }
    const QString file = LumpSumFileName();
    if (!FindLumpSumRecord(LedgerFilePath(KPRPath(), file), rNIP, lumpSum)) {
        // The warning names the folder and the year's lump-sum file; `lumpSum` is not used after a
        // failure.
        ShowBox(BoxWarning, ImportMessage(ImportMsg::LumpSumImportFailed, KPRPath(), file));
        return false;
    }
    // The person's fields, as the person importers store them.
    TKPREmployee personStore;
    // A separate TKPREmployee stores the person so that its field mapping is reused. PL and
    // FieldShift are copied so that the conversion and numbering match this importer's.
    personStore.PL = PL;
    personStore.FieldShift = FieldShift;
    personStore.StorePerson(person);
    // set() replaces any line with the same number, so person fields already in Results are
    // overwritten.
    for (const auto& [key, value] : personStore.Results.lines())
        Results.set(key, value);
    // Results of the person store are already converted; the lump-sum texts follow.
    const LedgerRecord& r = lumpSum;
    SetFieldText(141, r.text(20));
    SetFieldText(142, r.text(86));
    double s2000 = 0, s2011 = 0, s2012 = 0, s2001[10] = {}, s2101[10] = {};
    for (int m = 1; m <= 12; ++m) {
        // Twelve month blocks of 768 bytes starting at 393. For example, month 3 starts at 1929
        // and fills fields 500..503.
        const int b = 393 + 768 * (m - 1);
        // A 16-bit value in hundredths; for example, 1850 becomes 18.5.
        SetFieldFloat(200 + 100 * m, r.u16(b) / 100.0);
        SetFieldFloat(201 + 100 * m, r.amount(b + 638));
        SetFieldFloat(202 + 100 * m, r.amount(b + 646));
        SetFieldFloat(203 + 100 * m, r.amount(b + 610));
        s2000 += r.amount(b + 610);
        for (int n = 0; n < 10; ++n) {
            s2001[n] += r.amount(b + 122 + 8 * n);
            s2101[n] += r.amount(b + 10 + 8 * n);
        }
        s2011 += r.amount(b + 702);
        s2012 += r.amount(b + 594);
    }
    SetFieldFloat(2000, s2000);
    for (int n = 0; n < 10; ++n)
        SetFieldFloat(2001 + n, s2001[n]);
    SetFieldFloat(2011, s2011);
    SetFieldFloat(2012, s2012);
    // A single byte stored as a truth value: any non-zero byte gives true.
    SetFieldBool(3000, r.byte(13943) != 0);
    for (int n = 0; n < 10; ++n)
        SetFieldFloat(2101 + n, s2101[n]);
    return true;
}

bool TKPRRyczaltSpolka::CollectPartners() {
    // Execute clears the owner's Results and, through TKPREmployee::DoImport, stores the picked
    // taxpayer at shift 0.
    TKPRCompanyOwner owner;
    owner.SetKPRPath(KPRPath());
    owner.PL = PL;
    owner.Caption = ImportMessage(ImportMsg::SelectTaxpayerCaption);
    owner.FieldShift = 0;
    if (!owner.Execute(QString())) return false;
    rNIP = owner.person.text(14);
    // A name key built like the picker row. The picked person is skipped by this key, so it is not
    // stored a second time.
    auto key = [](const LedgerRecord& r) {
        return ((r.text(40) + r.text(72)).left(53) + r.text(95)).left(75);
    };
    const QString chosenKey = key(owner.person);
    // Every other person with a non-zero value at offset 9 is stored 200 field numbers after the
    // one before: the first at +200, the second at +400, and so on.
    if (owner.First()) {
        while (owner.Next()) {
            if (owner.person.u16(9) == 0 || key(owner.person) == chosenKey) continue;
            owner.FieldShift += 200;
            owner.StorePerson(owner.person);
        }
    }
    // The taxpayer and partners replace this importer's Results. TKPRRyczalt::DoImport then adds
    // its own fields to them.
    Results = owner.Results;
    return true;
}

bool TKPRRyczaltSpolka::DoImport(const QString& data) {
    if (!CollectPartners()) return false;
    // Put back to 0 so that the lump-sum fields and the second person store are not shifted.
    FieldShift = 0;
    return TKPRRyczalt::DoImport(data);
}

// ---- PIT-5

const PropertyTable& TWelkorPIT5Importer::Properties() const {
    static const PropertyTable table =
        TWelkorDataImporter::Properties() +
        PropertyTable{IntProperty<TWelkorPIT5Importer>("Year", &TWelkorPIT5Importer::Year),
                      IntProperty<TWelkorPIT5Importer>("Month", &TWelkorPIT5Importer::Month)};
    return table;
}

bool FindPit5Record(const QString& path, const QString& nip, int month, int type, Pit5WorkArea& work) {
    LedgerRecord record;
    // On failure, `work` is left as it was.
    if (!FindPit5RecordRaw(path, nip, type, record)) return false;
    // Reset before filling, so nothing of an earlier record or month remains.
    work = Pit5WorkArea{};
    work.record = std::move(record);
    work.month = month;
    PreparePit5Month(work);
    return true;
}

QString TKPRpit5_15::Description() const {
    return ImportMessage(ImportMsg::Pit5Description);
}

const PropertyTable& TKPRpit5_15::Properties() const {
    static const PropertyTable table = TWelkorPIT5Importer::Properties() +
                                       PropertyTable{TextProperty<TKPRpit5_15>("NIP", &TKPRpit5_15::NIP),
                                                     IntProperty<TKPRpit5_15>("PIT5L", &TKPRpit5_15::PIT5L)};
    return table;
}

bool TKPRpit5_15::DoImport(const QString&) {
    // Without a NIP there is no record to look for, so the run fails without a message.
    if (NIP.isEmpty()) return false;
    // Monthly arrays have twelve months; another month would read outside them.
    if (Month < 1 || Month > 12) return false;
    // For example, Year 2023 reads 2023P5.rek in the ledger folder.
    const QString file = QString::number(Year) + QStringLiteral("P5.rek");
    if (!FindPit5Record(LedgerFilePath(KPRPath(), file), NIP, Month, PIT5L, work)) {
        ShowBox(BoxWarning, ImportMessage(ImportMsg::Pit5ImportFailed, KPRPath(), file));
        return false;
    }
    StorePit5Results(*this, work, Year);
    // Written only after the figures are stored, as the last step of a successful run.
    SetFieldText(0, QStringLiteral("TRUE"));
    return true;
}

QString TKPRDirectPit5::Description() const {
    return ImportMessage(ImportMsg::DirectPit5Description);
}

const PropertyTable& TKPRDirectPit5::Properties() const {
    static const PropertyTable table =
        TWelkorPIT5Importer::Properties() +
        PropertyTable{TextProperty<TKPRDirectPit5>("PIT5FileName", &TKPRDirectPit5::PIT5FileName)};
    return table;
}

bool TKPRDirectPit5::DoImport(const QString&) {
    if (Month < 1 || Month > 12) return false;
    // Rebuilt from Year on each run, so a value set through the PIT5FileName property does not
    // survive.
    PIT5FileName = QString::number(Year) + QStringLiteral("P5.rek");
    const QString folder = KPRPath();
    const QString path = LedgerFilePath(folder, PIT5FileName);
    if (!QFileInfo(path).isFile()) {
        ShowBox(BoxWarning, ImportMessage(ImportMsg::LedgerFileAccess, folder, PIT5FileName));
        return false;
    }
    PickerRequest request;
    request.kind = PickerRequest::Kind::Pit5;
    request.caption = Description();
    request.columns = {ImportMessage(ImportMsg::ColumnName), ImportMessage(ImportMsg::ColumnType)};
    QList<qint64> numbers;
    {
        // Scoped, so the reader ends before the pick; the chosen record is read through a new one.
        LedgerRecordFile records(path, kPit5RecordSize);
        try {
            for (qint64 k = 0; k < records.count(); ++k) {
                const LedgerRecord r = records.read(k);
                if (r.id() < 0) continue;
                QString s = (r.text(105) + u' ').left(32);
                s = (s + r.text(137)).left(54);
                QString type = QStringLiteral("PIT-5");
                if (r.byte(pit5::kType) == 1) type += u'L';
                if (r.byte(pit5::kQuarterly) != 0) type += QStringLiteral(" Kw");
                request.rows.append({ToPage4(PL, s), type});
                // Keeps each row's record number, because skipped records make row and record
                // numbers differ.
                numbers.append(k);
            }
        } catch (const LedgerReadError&) {
            // After a read error the warning is shown, and the rows read so far are still offered.
            ShowBox(BoxWarning, ImportMessage(ImportMsg::Pit5ReadFailed, folder, PIT5FileName));
        }
    }
    // No readable rows, or an empty file, ends the run without a pick.
    if (request.rows.isEmpty()) return false;
    const int chosen = CurrentImportInteraction().pick(request);
    if (chosen < 0 || chosen >= numbers.size()) return false;
    work = Pit5WorkArea{};
    work.record = LedgerRecordFile(path, kPit5RecordSize).read(numbers[chosen]);
    work.month = Month;
    PreparePit5Month(work);
    StorePit5Results(*this, work, Year);
    SetFieldText(0, QStringLiteral("TRUE"));
    return true;
}

// ---- company picker

bool TSelectKPRDirectory::Execute() {
    ChosenPath.clear();
    ChosenName.clear();
    const QString root = AddBackslash(KPRPath);
    const LedgerCompanyList list = ReadCompanyList(LedgerFilePath(root, KPRFile), PL);
    // An error with no companies is thrown. An error after some records keeps the list, and those
    // companies are offered.
    if (!list.error.isEmpty() && list.companies.isEmpty()) throw LedgerReadError(list.error.toStdString());
    if (list.companies.isEmpty()) return false;
    PickerRequest request;
    request.kind = PickerRequest::Kind::Company;
    request.caption = ImportMessage(ImportMsg::SelectCompanyCaption);
    request.columns = {ImportMessage(ImportMsg::ColumnCompany), ImportMessage(ImportMsg::ColumnFolder),
                       ImportMessage(ImportMsg::ColumnInfo)};
    request.searchable = true;
    for (const LedgerCompany& c : list.companies)
        request.rows.append({c.name, c.folder, c.info});
    const int chosen = CurrentImportInteraction().pick(request);
    if (chosen < 0 || chosen >= list.companies.size()) return false;
    // The chosen folder is taken relative to the root and ends with a backslash.
    ChosenPath = AddBackslash(root + list.companies[chosen].folder);
    ChosenName = list.companies[chosen].name;
    return true;
}
