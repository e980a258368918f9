// Every shipped import definition read as the engine reads it: the importers it names exist and
// take the parameters given them, every target box exists on the form it fills, every box it
// reads exists on the form it reads (or is a result the ledger importer yields), every
// expression evaluates, and an attachment's identity definitions serve every declaration that
// may carry it.
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "support/QtPrint.h"
#include "support/ScriptedInteraction.h"

#include "forms/Attachments.h"
#include "forms/FormDocument.h"
#include "forms/FormTypes.h"
#include "import/ImportDefinition.h"
#include "import/ImportEngine.h"
#include "util/Encoding.h"
#include "util/Folders.h"

namespace {

// The results the ledger importers yield, by class.
QSet<int> LedgerResults(const QString& upperClass) {
    // Any class not named below yields an empty set, so every box reference inside a CASE section
    // for such a ledger class fails the check.
    QSet<int> s;
    auto add = [&s](int from, int to) {
        for (int i = from; i <= to; ++i)
            s.insert(i);
    };
    if (upperClass == "TKPRTOTAL") {
        add(0, 20);
    } else if (upperClass == "TKPRCOMPANYDATA") {
        for (int n :
             {1,  2,  3,  11, 12,  13,  14,  15,  16,  17,  18,  21,  22,  23,  25,  26,  27,  28,  30,
              31, 33, 34, 36, 131, 132, 133, 134, 135, 136, 140, 141, 142, 151, 152, 153, 154, 160, 172})
            s.insert(n);
        add(4, 8);
        add(41, 53);
        add(56, 57);
        add(61, 65);
        // For each base b the range b to b+10 and b+13 are results, and b+14 as well except for
        // 161; e.g. b = 71 gives 71–81, 84 and 85, while b = 161 gives 161–171 and 174.
        for (int b : {71, 91, 111, 161}) {
            add(b, b + 10);
            s.insert(b + 13);
            if (b != 161) s.insert(b + 14);
        }
        for (int n : {82, 83, 86, 102, 103})
            s.insert(n);
    } else if (upperClass == "TKPRRYCZALT" || upperClass == "TKPRRYCZALTSPOLKA") {
        // The lump-sum classes yield 1–132 except 16, plus 141 and 142.
        add(1, 132);
        s.remove(16);
        s.insert(141);
        s.insert(142);
        // Four results per month: m = 1 gives 300–303 and m = 12 gives 1400–1403.
        for (int m = 1; m <= 12; ++m)
            add(200 + 100 * m, 203 + 100 * m);
        add(2000, 2012);
        add(2101, 2110);
        s.insert(3000);
    } else if (upperClass == "TKPREMPLOYEEOWNER" || upperClass == "TKPREMPLOYEE" ||
               upperClass == "TKPRCOMPANYOWNER") {
        add(1, 132);
        s.insert(5028);
        // Rows 51 to 65 each yield nine results, row*100+1 to row*100+9, e.g. 5101–5109 up to
        // 6501–6509.
        for (int row : {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65})
            add(row * 100 + 1, row * 100 + 9);
        add(6886, 6888);
        add(7001, 7006);
        add(7097, 7108);
        s.insert(7500);
        s.insert(8000);
    }
    return s;
}

// One entry per SELECT item, in order, so "SELECTED=n" in a CASE line refers to entry n-1.
struct Importer {
    QString upperClass;
    // Stays empty for ledger importers, and the CASE pass uses that to choose between the form's
    // fields and LedgerResults.
    QString sourceType; // For_Typ or FormID: the form whose stored boxes it yields
    bool mainForm = false;
};

class Definitions : public ::testing::Test {
protected:
    // The field numbers of a form type (by its type code), built once.
    const QSet<int>& fieldsOf(const QString& typeCode) {
        // Each form type is created only once per test; later calls return the cached set.
        auto it = fields_.find(typeCode);
        if (it != fields_.end()) return *it;
        QSet<int> numbers;
        auto doc = FormDocument::create(typeCode);
        for (int i = 0; i < doc->fieldCount(); ++i)
            numbers.insert(doc->fieldAt(i)->number());
        return *fields_.insert(typeCode, numbers);
    }
    // The value of an expression whose references all read a sample (a number, or in text mode a
    // date-like text, which every text box and test of the definitions accepts).
    QString evaluateWithSamples(const QString& expression) {
        // String mode is chosen when the expression starts with STR (case-insensitive) or contains
        // a quote; each bracketed reference is then replaced by one sample, e.g. "[52]-[53]"
        // becomes "1-1".
        QString text = expression;
        const bool stringMode =
            text.trimmed().startsWith(QStringLiteral("STR"), Qt::CaseInsensitive) || text.contains(u'\'');
        text.replace(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")),
                     stringMode ? QStringLiteral("'01.02.1980'") : QStringLiteral("1"));
        return engine_.Evaluate(text);
    }

    // Used only to evaluate the sample expressions.
    TDataImportEngine engine_;
    ScriptedInteraction person_;

private:
    QHash<QString, QSet<int>> fields_;
};

TEST_F(Definitions, EveryShippedDefinitionNamesOnlyWhatExists) {
    const QString folder = DataFolder() + QStringLiteral("IMPORT");
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.imp")}, QDir::Files, QDir::Name);
    // Requires at least 61 definition files in the IMPORT folder.
    ASSERT_GT(files.size(), 60); // copies that would only repeat their fallback are not shipped
    const QRegularExpression reference(QStringLiteral("\\[(\\d+)\\]"));
    const QRegularExpression suffix(QStringLiteral("_(EXT_E|EXT|INT)$"),
                                    QRegularExpression::CaseInsensitiveOption);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // Removing the four characters of ".imp" leaves the window name and an optional kind, e.g.
        // "frmPit_37_INT.imp" gives kind INT and the form looked up as "TfrmPit_37".
        QString window = file.left(file.size() - 4);
        const QRegularExpressionMatch kindMatch = suffix.match(window);
        const QString kind = kindMatch.hasMatch() ? kindMatch.captured(1).toUpper() : QString();
        if (kindMatch.hasMatch()) window = window.left(kindMatch.capturedStart());
        const FormType* target = FindFormType(QStringLiteral("T") + window);
        ASSERT_TRUE(target) << "no form runs this definition";
        const QString targetType = target->typeCode();
        const QSet<int>& targetFields = fieldsOf(targetType);

        QStringList lines;
        try {
            // FAIL ends the whole test, so a definition that cannot be read stops the checks of
            // the files after it.
            lines = ReadImportDefinition(folder + u'/' + file);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        // SELECT and PARAMETERS.
        QList<Importer> importers;
        std::vector<std::unique_ptr<TBaseDataImporter>> instances;
        // The nth PARAMETERS line belongs to the nth importer of the SELECT line.
        int parameterLine = 0;
        bool inCase = false;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            // inCase is never reset, so PARAMETERS lines are read only before the first "CASE "
            // line.
            if (line.startsWith(QStringLiteral("CASE "))) inCase = true;
            // Only the first SELECT line is read; mid(7) drops the seven characters of "SELECT ",
            // and each comma-separated item is "class=caption".
            if (importers.isEmpty() && line.contains(QStringLiteral("SELECT "), Qt::CaseInsensitive)) {
                for (const QString& item : line.mid(7).split(u',')) {
                    const QString name = item.section(u'=', 0, 0).trimmed();
                    const ImporterClass* cls = FindImporterClass(name);
                    ASSERT_TRUE(cls) << name.toStdString();
                    EXPECT_TRUE(item.contains(u'='))
                        << "every importer gets a caption: " << name.toStdString();
                    importers.append({cls->name.toUpper(), QString(), false});
                    instances.push_back(cls->create());
                }
                continue;
            }
            if (!inCase && line.contains(QStringLiteral("PARAMETERS"), Qt::CaseInsensitive)) {
                ASSERT_LT(parameterLine, int(importers.size())) << "more PARAMETERS lines than importers";
                // Parameters follow the first blank as "name=value" items; the value keeps
                // everything after the first '='.
                const int blank = line.indexOf(u' ');
                const QString text = blank < 0 ? QString() : line.mid(blank + 1);
                for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
                    const QString name = item.section(u'=', 0, 0), value = item.section(u'=', 1);
                    const ImporterProperty* p = instances[parameterLine]->FindProperty(name);
                    ASSERT_TRUE(p) << "no property " << name.toStdString();
                    // Each value is set on a real importer instance, so a value that property
                    // cannot take fails here.
                    EXPECT_NO_THROW(p->set(*instances[parameterLine], value)) << name.toStdString();
                    if (name == "For_Typ" || name == "FormID")
                        importers[parameterLine].sourceType = value.toUpper();
                    if (name == "MainForm") importers[parameterLine].mainForm = ParsePropertyBool(value);
                }
                ++parameterLine;
            }
        }
        ASSERT_FALSE(importers.isEmpty()) << "no SELECT line";

        // Which stored forms each document importer reads, and what the entry point hands it.
        const QStringList attachments = AttachmentTypesOf(target->windowName());
        // The source types of all TIntFormImporter entries, which the declaration check below
        // uses.
        QSet<QString> intTypes;
        for (const Importer& imp : importers) {
            // Importers reading a stored document of the target's own type belong to plain
            // definitions without a suffix only.
            if (imp.upperClass == "TFORMIMPORTER" || imp.upperClass == "TFORMOLDIMPORTER") {
                EXPECT_TRUE(kind.isEmpty()) << "F11 only";
                EXPECT_EQ(imp.sourceType, targetType) << "a document of the same type";
            } else if (imp.upperClass == "TINTFORMIMPORTER") {
                ASSERT_TRUE(FindFormType(imp.sourceType)) << imp.sourceType.toStdString();
                intTypes.insert(imp.sourceType);
                if (kind == "INT") {
                    EXPECT_TRUE(attachments.contains(imp.sourceType)) << imp.sourceType.toStdString();
                    EXPECT_FALSE(imp.mainForm);
                } else {
                    ASSERT_TRUE(kind.startsWith("EXT"))
                        << "the importer of attachments runs in _INT and _EXT only";
                    EXPECT_TRUE(
                        AttachmentTypesOf(FindFormType(imp.sourceType)->windowName()).contains(targetType))
                        << imp.sourceType.toStdString();
                    EXPECT_TRUE(imp.mainForm);
                }
            } else {
                // Every other class counts as a ledger importer and may not appear in a suffixed
                // definition.
                EXPECT_TRUE(kind.isEmpty()) << "ledger importers fill a form through F11 only";
            }
        }
        // The identity of an attachment comes from every declaration that may carry it.
        if (kind.startsWith("EXT")) {
            // In _EXT and _EXT_E each declaration type that lists the target among its attachments
            // must be read by some TIntFormImporter of the same file.
            for (const FormType& t : AllFormTypes()) {
                if (t.role == FormRole::Declaration &&
                    AttachmentTypesOf(t.windowName()).contains(targetType)) {
                    EXPECT_TRUE(intTypes.contains(t.typeCode()))
                        << "not served: " << t.typeCode().toStdString();
                }
            }
        }

        // CASE sections.
        const QRegularExpression caseLine(
            QStringLiteral("^CASE\\s+(\\w+)\\s*(?:,\\s*SELECTED\\s*=\\s*(\\d+))?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        // Second pass: current points at the importer of the open CASE section and is null between
        // sections.
        const Importer* current = nullptr;
        int sections = 0;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith("//") || line.startsWith("/*") || line.startsWith("(*"))
                continue;
            if (!current) {
                // Outside a section every line other than a CASE header is skipped.
                if (!line.toUpper().startsWith("CASE ")) continue;
                const QRegularExpressionMatch m = caseLine.match(line);
                ASSERT_TRUE(m.hasMatch()) << line.toStdString();
                const QString cls = m.captured(1).toUpper();
                // With SELECTED=n the nth importer must have the named class, e.g. "CASE
                // TKprTotal, SELECTED=2" needs importers[1] to be TKPRTOTAL; without it the class
                // must occur exactly once among the importers.
                if (!m.captured(2).isEmpty()) {
                    const int n = m.captured(2).toInt();
                    ASSERT_TRUE(n >= 1 && n <= importers.size()) << line.toStdString();
                    current = &importers[n - 1];
                    ASSERT_EQ(current->upperClass, cls) << line.toStdString();
                } else {
                    int count = 0;
                    for (const Importer& imp : importers)
                        if (imp.upperClass == cls) {
                            current = &imp;
                            ++count;
                        }
                    ASSERT_EQ(count, 1)
                        << "a section without SELECTED= needs an importer of its own: " << line.toStdString();
                }
                ++sections;
                continue;
            }
            const QString upper = line.toUpper();
            if (upper == "ENDCASE") {
                current = nullptr;
                continue;
            }
            // ELSE and ENDIF carry no expression and are not checked.
            if (upper == "ELSE" || upper == "ENDIF") continue;
            // A document importer's references are checked against the stored form's fields, a
            // ledger importer's against LedgerResults.
            const bool document = !current->sourceType.isEmpty();
            const QSet<int> sourceFields =
                document ? fieldsOf(current->sourceType) : LedgerResults(current->upperClass);
            QString expression;
            // The condition is the upper-cased text between "IF " and the last " THEN"; evaluated
            // with samples it must give TRUE or FALSE.
            if (upper.startsWith("IF ")) {
                expression = upper.mid(3);
                const int then = expression.lastIndexOf(QStringLiteral(" THEN"));
                if (then >= 0) expression = expression.left(then);
                const QString value = evaluateWithSamples(expression);
                EXPECT_TRUE(value == "TRUE" || value == "FALSE")
                    << line.toStdString() << " gives " << value.toStdString();
            } else {
                // An assignment needs a target before '='; a numeric target must be a box of the
                // form the definition fills, while non-numeric targets are not checked.
                const int eq = line.indexOf(u'=');
                ASSERT_GT(eq, 0) << "neither assignment nor IF: " << line.toStdString();
                QString targetName = line.left(eq).trimmed();
                if (targetName.endsWith(u'+')) targetName.chop(1); // "n+=": a sum over the attachments
                expression = line.mid(eq + 1).trimmed();
                bool numeric = false;
                const int box = targetName.toInt(&numeric);
                if (numeric) {
                    EXPECT_TRUE(targetFields.contains(box))
                        << "no box " << box << " on " << targetType.toStdString();
                }
                // The expression must give a non-empty value with every reference replaced by a
                // sample.
                EXPECT_FALSE(evaluateWithSamples(expression).isEmpty()) << line.toStdString();
            }
            // References are taken from the expression before sample replacement, and each [n]
            // must be something the section's importer yields.
            for (const QRegularExpressionMatch& m : reference.globalMatch(expression)) {
                const int n = m.captured(1).toInt();
                EXPECT_TRUE(sourceFields.contains(n))
                    << line.toStdString() << ": " << current->upperClass.toStdString() << " "
                    << current->sourceType.toStdString() << " yields no " << n;
            }
        }
        // A file that ends inside a section fails here.
        EXPECT_FALSE(current) << "CASE without ENDCASE";
        EXPECT_GT(sections, 0);
    }
    // A shared part that no definition includes any more is dead weight.
    QSet<QString> included;
    // Include lines are collected from both the definitions and the .inc parts, compared in lower
    // case by the name after the first blank, so a part reached only through another part also
    // counts as included.
    const QStringList parts = QDir(folder).entryList({QStringLiteral("*.inc")}, QDir::Files);
    for (const QString& file : files + parts)
        for (const QString& line : ReadTextFile(folder + u'/' + file).split(u'\n'))
            if (IsIncludeLine(line)) included.insert(line.trimmed().section(u' ', 1).trimmed().toLower());
    for (const QString& part : parts)
        EXPECT_TRUE(included.contains(part.toLower())) << part.toStdString() << " is included nowhere";
}

} // namespace
