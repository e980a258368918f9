#pragma once
// The import engine: importers produce numbered result lines from a source; an import
// definition (".imp") says which importers a form offers and maps their results onto the
// form's fields with expressions of the rule language. Definitions are read with their include
// lines expanded (ImportDefinition.h).
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TBaseDataImporter;

// Numbered result lines "n=value", each number at most once, in the order first stored.
class ResultLines {
public:
    // Replaces the line of `key` in place; an empty value removes it.
    void set(const QString& key, const QString& value);
    QString value(const QString& key) const;
    bool contains(const QString& key) const { return index_.contains(key); }
    void clear();
    int size() const { return int(index_.size()); }
    bool isEmpty() const { return index_.isEmpty(); }
    const QList<std::pair<QString, QString>>& lines() const;
    // The lines as a document text (CR LF after each line).
    QString text() const;
    // Adds every "n=value" line of a document text (lines without "=" are skipped).
    void addText(const QString& documentText);

private:
    // A removed line stays as a gap until the lines are read, so that removing many lines one
    // by one costs no more than storing them.
    void compact() const;
    mutable QList<std::pair<QString, QString>> lines_;
    mutable QList<bool> removed_;
    mutable QHash<QString, int> index_;
    mutable int gaps_ = 0;
};

// A published property of an importer class: set by PARAMETERS lines, read by conditions.
enum class PropertyType { Integer, Text, Boolean };
struct ImporterProperty {
    QString name;
    PropertyType type;
    std::function<QString(const TBaseDataImporter&)> get;
    // Throws std::invalid_argument when the text does not fit the type.
    std::function<void(TBaseDataImporter&, const QString&)> set;
};
using PropertyTable = QList<ImporterProperty>;
// Property texts: an integer (throws std::invalid_argument otherwise), a truth value
// (TRUE/FALSE or a number, 0 being false).
int ParsePropertyInt(const QString& text);
bool ParsePropertyBool(const QString& text);

// Builds property entries from members of an importer class.
template <class T> ImporterProperty IntProperty(const char* name, int T::*member) {
    return {
        QString::fromLatin1(name), PropertyType::Integer,
        [member](const TBaseDataImporter& i) { return QString::number(static_cast<const T&>(i).*member); },
        [member](TBaseDataImporter& i, const QString& v) {
            static_cast<T&>(i).*member = ParsePropertyInt(v);
        }};
}
template <class T> ImporterProperty TextProperty(const char* name, QString T::*member) {
    return {QString::fromLatin1(name), PropertyType::Text,
            [member](const TBaseDataImporter& i) { return static_cast<const T&>(i).*member; },
            [member](TBaseDataImporter& i, const QString& v) { static_cast<T&>(i).*member = v; }};
}
template <class T> ImporterProperty BoolProperty(const char* name, bool T::*member) {
    return {QString::fromLatin1(name), PropertyType::Boolean,
            [member](const TBaseDataImporter& i) {
                return static_cast<const T&>(i).*member ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            },
            [member](TBaseDataImporter& i, const QString& v) {
                static_cast<T&>(i).*member = ParsePropertyBool(v);
            }};
}
class TBaseDataImporter {
public:
    TBaseDataImporter() = default;
    virtual ~TBaseDataImporter() = default;
    TBaseDataImporter(const TBaseDataImporter&) = delete;
    TBaseDataImporter& operator=(const TBaseDataImporter&) = delete;

    int PL = 4;         // code page of the texts produced; converted to 4 on store
    int FieldShift = 0; // added to every field number stored
    ResultLines Results;

    // Clears Results and runs DoImport; an error inside clears Results and gives false.
    virtual bool Execute(const QString& data);
    virtual bool DoImport(const QString& data) = 0;
    virtual QString Description() const = 0;
    // The registered class name ("TKPRTotal").
    virtual QString ClassName() const = 0;
    // The published properties, the base's first.
    virtual const PropertyTable& Properties() const;
    const ImporterProperty* FindProperty(const QString& name) const;

    virtual void SetFieldText(int number, const QString& text);
    virtual void SetFieldFloat(int number, double value);
    virtual void SetFieldInt(int number, long long value);
    virtual void SetFieldBool(int number, bool value);
};

// The class registry of importers: SELECT and IMPORT lines create importers by name.
struct ImporterClass {
    QString name;
    QString description;
    std::function<std::unique_ptr<TBaseDataImporter>()> create;
};
// The class of that name (any letter case), or nullptr.
const ImporterClass* FindImporterClass(const QString& name);
QStringList RegisteredImporterNames();

// Sums over the attachments of a declaration: what the assignments "n+=expression" of the runs
// that share one table add to field n. A field is noted at its first assignment, whether or not
// its value is a number: its total is written even when nothing was added (then empty), so a
// figure whose attachments have gone is cleared rather than kept.
class AttachmentSums {
public:
    // Adds a value text to the field's total; an empty or non-numeric text adds nothing.
    void add(const QString& field, const QString& value);
    // Notes the field without adding (its total stays what it is, empty when nothing was added).
    void note(const QString& field);
    // "n=total" for every noted field, in the order first noted; the total to the grosz
    // (whole numbers without decimals), empty when nothing numeric was added.
    QList<std::pair<QString, QString>> lines() const;

private:
    struct Sum {
        double total = 0;
        bool any = false;
    };
    QList<QString> order_;
    QHash<QString, Sum> sums_;
};

class TDataImportEngine : public TBaseDataImporter {
public:
    TDataImportEngine();
    ~TDataImportEngine() override;

    QString ScriptFile;
    int Selected = 0;
    // Called for every importer before it runs; setting goOn to false stops that run.
    std::function<void(TDataImportEngine& sender, TBaseDataImporter& importer, bool& goOn)>
        OnImporterInitialize;
    // The sums "n+=expression" adds to; without a table such a line sets field n like "n=".
    AttachmentSums* Sums = nullptr;
    // A clearing run: the applying sections assign nothing; every field they assign (in IF and
    // ELSE parts alike, whatever the conditions) is noted in ClearedFields instead, and "n+="
    // fields are noted in Sums. Tells which figures an attachment type gives a declaration.
    bool ClearTargets = false;
    QStringList ClearedFields;

    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TDataImportEngine"); }
    const PropertyTable& Properties() const override;

    virtual QString ExpandReferences(const QString& text);
    virtual QString Evaluate(const QString& text);
    virtual bool TestCondition(const QString& text);
    virtual bool SelectImporter();
    virtual bool RunCaseSections();

    // The script variable of that name ("" when unset).
    QString Variable(const QString& name) const { return variables_.value(name.toUpper()); }
    // The importer that ran last and its results.
    TBaseDataImporter* CurrentImporter() const { return importer_.get(); }
    const ResultLines& ImporterResults() const { return importerResults_; }
    // The definition file ScriptFile names: taken as given when it has a folder, otherwise
    // from IMPORT in the data folder (without regard to letter case). Empty when missing.
    QString ResolveScriptFile() const;
    // Why the last run could not read its definition as a whole (a damaged include), empty when it
    // could or when there was no definition at all (then the form simply offers no import).
    const QString& DefinitionError() const { return definitionError_; }

private:
    class Evaluator;
    bool runImporter(const QString& className, const QString& parameters);
    void applyParameters(TBaseDataImporter& importer, const QString& parameters);
    void runLine(const QString& line);

    QStringList lines_;
    QStringList classes_;
    QStringList captions_;
    QStringList parameters_;
    std::unique_ptr<TBaseDataImporter> importer_;
    QString importerClass_; // upper case
    ResultLines importerResults_;
    QHash<QString, QString> variables_;
    QString data_;
    QString definitionError_;
    std::unique_ptr<Evaluator> evaluator_;
};
