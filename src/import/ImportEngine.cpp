/*
 * Runs import definitions and holds the parts all importers share. TDataImportEngine::DoImport
 * reads the definition. SelectImporter then runs the first importer listed on its SELECT line that
 * succeeds, or the one chosen from a menu when no data is given. RunCaseSections then executes the
 * lines of the CASE sections for that importer. Each right-hand side is evaluated through
 * Evaluator after ExpandReferences has replaced bracketed field numbers and variables with their
 * values. Results go into ResultLines, an ordered key/value list with lazy removal; AttachmentSums
 * totals "+=" fields over several runs.
 */
#include "import/ImportEngine.h"

#include <QFileInfo>
#include <cmath>
#include <stdexcept>

#include "forms/FormTypes.h"
#include "forms/expr/ConditionEvaluator.h"
#include "import/ImportDefinition.h"
#include "import/ImportMessages.h"
#include "util/CodePage.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/Interaction.h"
#include "util/Numbers.h"
#include "util/Texts.h"

// ---- ResultLines

void ResultLines::set(const QString& key, const QString& value) {
    // index_ maps a key to its position in lines_. An empty value removes the key, but its slot is
    // only marked in removed_ and counted in gaps_ until compact runs. A key removed and then set
    // again is appended at the end: set a=1, b=2, a="", a=3 gives b then a.
    const auto found = index_.constFind(key);
    if (value.isEmpty()) {
        if (found == index_.cend()) return;
        removed_[*found] = true;
        lines_[*found].second.clear();
        ++gaps_;
        index_.erase(found);
        return;
    }
    if (found != index_.cend()) {
        lines_[*found].second = value;
        return;
    }
    index_.insert(key, int(lines_.size()));
    lines_.append({key, value});
    removed_.append(false);
}

// Rebuilds lines_ without removed slots and renumbers index_ to the new positions, so callers of
// lines() and text() see no gaps. It changes members from a const method, so those members are
// mutable.
void ResultLines::compact() const {
    if (gaps_ == 0) return;
    QList<std::pair<QString, QString>> kept;
    kept.reserve(index_.size());
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (!removed_[i]) {
            index_[lines_[i].first] = int(kept.size());
            kept.append(std::move(lines_[i]));
        }
    lines_ = std::move(kept);
    removed_ = QList<bool>(lines_.size(), false);
    gaps_ = 0;
}

const QList<std::pair<QString, QString>>& ResultLines::lines() const {
    compact();
    return lines_;
}

// Reads through index_, so a removed key gives an empty string without compacting.
QString ResultLines::value(const QString& key) const {
    const auto found = index_.constFind(key);
    return found == index_.cend() ? QString() : lines_[*found].second;
}

void ResultLines::clear() {
    lines_.clear();
    removed_.clear();
    index_.clear();
    gaps_ = 0;
}

QString ResultLines::text() const {
    compact();
    QString out;
    for (const auto& [key, value] : lines_)
        out += key + u'=' + value + QStringLiteral("\r\n");
    return out;
}

// ---- AttachmentSums

void AttachmentSums::note(const QString& field) {
    // The first note of a field fixes its place in lines(), even if no number ever follows.
    if (!sums_.contains(field)) {
        order_.append(field);
        sums_.insert(field, Sum{});
    }
}

void AttachmentSums::add(const QString& field, const QString& value) {
    note(field);
    const QString v = value.trimmed();
    // Blank or non-numeric values are skipped. The field still appears, with an empty text unless
    // some value was a number.
    if (v.isEmpty() || !IsNumberText(v)) return;
    Sum& sum = sums_[field];
    sum.total += ParseNumber(v);
    sum.any = true;
}

QList<std::pair<QString, QString>> AttachmentSums::lines() const {
    QList<std::pair<QString, QString>> out;
    for (const QString& field : order_) {
        const Sum& sum = sums_.value(field);
        QString text;
        if (sum.any) {
            // Rounded to two places, and a whole total prints without decimals: 10.5 plus 4.5
            // gives "15", while 1.25 plus 1 gives "2.25".
            const double total = RoundHalfAway(sum.total, 2);
            text = total == std::floor(total) ? QString::number(qint64(total)) : FixedNumberText(total, 2);
        }
        out.append({field, text});
    }
    return out;
}

void ResultLines::addText(const QString& documentText) {
    QString text = documentText;
    // Only CR LF is turned into a line end here. The key is trimmed but the value is kept as
    // written, and a line without "=" or starting with it is skipped. Values go through set, so an
    // empty value removes the key.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        set(line.left(eq).trimmed(), line.mid(eq + 1));
    }
}

// ---- properties

int ParsePropertyInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Blanks around the digits are allowed; anything else throws invalid_argument, which
    // applyParameters catches.
    if (!ok) throw std::invalid_argument("not an integer: " + text.toStdString());
    return v;
}

bool ParsePropertyBool(const QString& text) {
    const QString t = text.trimmed().toUpper();
    if (t == u"TRUE") return true;
    if (t == u"FALSE" || t.isEmpty()) return false;
    // Accepts "TRUE" and "FALSE" in any letter case, and an empty text as false. Anything else
    // must be a number, which is true when non-zero; "yes" throws.
    return ParsePropertyInt(t) != 0;
}

// ---- TBaseDataImporter

bool TBaseDataImporter::Execute(const QString& data) {
    // Results are emptied before the run and again after any exception, so a run that throws
    // leaves no partial result.
    Results.clear();
    try {
        return DoImport(data);
    } catch (...) {
        Results.clear();
        return false;
    }
}

const PropertyTable& TBaseDataImporter::Properties() const {
    static const PropertyTable table = {
        IntProperty<TBaseDataImporter>("PL", &TBaseDataImporter::PL),
        IntProperty<TBaseDataImporter>("FieldShift", &TBaseDataImporter::FieldShift)};
    return table;
}

const ImporterProperty* TBaseDataImporter::FindProperty(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const ImporterProperty& p : Properties())
        if (p.name.compare(wanted, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

void TBaseDataImporter::SetFieldText(int number, const QString& text) {
    // Text is converted from code page PL to Windows-1250 when the two differ. The key adds
    // FieldShift in 64 bits, so field 5 with FieldShift 100 is stored under "105".
    const QString value = PL != CpWindows1250 ? ConvertFrom(PL, CpWindows1250, text) : text;
    Results.set(QString::number(qint64(number) + FieldShift), value);
}

void TBaseDataImporter::SetFieldFloat(int number, double value) {
    // Damaged ledger bytes may hold any bit pattern; such an amount is no amount at all.
    if (!std::isfinite(value) || std::fabs(value) >= 1e17) value = 0;
    SetFieldText(number, TrimBlanks(FormatPicture(QStringLiteral("###################.##"), value)));
}

void TBaseDataImporter::SetFieldInt(int number, long long value) {
    SetFieldText(number, QString::number(value));
}

void TBaseDataImporter::SetFieldBool(int number, bool value) {
    SetFieldText(number, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---- the engine's evaluator: unknown identifiers are published properties

class TDataImportEngine::Evaluator : public TImportConditionEvaluator {
public:
    explicit Evaluator(TDataImportEngine& engine) : engine_(engine) { caseSensitive = true; }
    // The engine has replaced the references already; brackets left are part of a value.
    QString SubstituteReferences(const QString& text) override { return text; }
    // A name with parameters is a function call, never a property. Otherwise the engine's own
    // properties are searched before the current importer's, by name in any letter case. The value
    // becomes a literal of the property's type; a Boolean is true only when its text is exactly
    // "TRUE".
    ExprPtr ResolveFunction(const QString& name, ParameterList* params) override {
        if (ExprPtr node = TImportConditionEvaluator::ResolveFunction(name, params)) return node;
        if (params) return nullptr;
        for (const TBaseDataImporter* object :
             {static_cast<const TBaseDataImporter*>(&engine_),
              static_cast<const TBaseDataImporter*>(engine_.CurrentImporter())}) {
            if (!object) continue;
            const ImporterProperty* p = object->FindProperty(name);
            if (!p) continue;
            const QString value = p->get(*object);
            switch (p->type) {
            case PropertyType::Integer:
                return std::make_unique<TIntegerLiteral>(value.toLongLong());
            case PropertyType::Boolean:
                return std::make_unique<TBooleanLiteral>(value == u"TRUE");
            case PropertyType::Text:
                return std::make_unique<TStringLiteral>(value);
            }
        }
        return nullptr;
    }

private:
    TDataImportEngine& engine_;
};

// ---- TDataImportEngine

namespace {

// A field number target: digits with at most one "-".
bool IsFieldNumber(const QString& text) {
    // Accepts "12", "-3" and "12-3"; rejects "", "-", "1--2" and anything with other characters.
    if (text.isEmpty()) return false;
    int dashes = 0, digits = 0;
    for (const QChar c : text) {
        if (c == u'-') {
            if (++dashes > 1) return false;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0;
}

// A value inserted unquoted in numeric mode: digits, an optional leading "-", at most one
// decimal separator ("." or ",").
bool IsPlainNumber(const QString& text) {
    // "-3,5" passes; "3.5.1", "1-2" and "-" do not.
    int separators = 0, digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-' && i == 0) continue;
        if (c == u'.' || c == u',') {
            if (++separators > 1) return false;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0;
}

// "it's" becomes 'it''s'.
QString Quoted(const QString& value) {
    QString v = value;
    v.replace(u'\'', QStringLiteral("''")); // an apostrophe in a name must not end the literal
    return u'\'' + v + u'\'';
}

bool IsCommentLine(const QString& line) {
    return line.startsWith(QStringLiteral("//")) || line.startsWith(QStringLiteral("/*")) ||
           line.startsWith(QStringLiteral("(*"));
}

} // namespace

TDataImportEngine::TDataImportEngine() : evaluator_(std::make_unique<Evaluator>(*this)) {}
TDataImportEngine::~TDataImportEngine() = default;

QString TDataImportEngine::Description() const {
    return ImportMessage(ImportMsg::EngineDescription);
}

const PropertyTable& TDataImportEngine::Properties() const {
    // Lists the base properties itself instead of extending TBaseDataImporter::Properties, and
    // adds ScriptFile and Selected, which definitions can read as names in expressions.
    static const PropertyTable table = [] {
        PropertyTable t = {IntProperty<TBaseDataImporter>("PL", &TBaseDataImporter::PL),
                           IntProperty<TBaseDataImporter>("FieldShift", &TBaseDataImporter::FieldShift),
                           TextProperty<TDataImportEngine>("ScriptFile", &TDataImportEngine::ScriptFile),
                           IntProperty<TDataImportEngine>("Selected", &TDataImportEngine::Selected)};
        return t;
    }();
    return table;
}

QString TDataImportEngine::ResolveScriptFile() const {
    const QString name = ScriptFile.trimmed();
    if (name.isEmpty()) return QString();
    // A name with a separator is taken as a path, tried as written and then with backslashes
    // turned into slashes. A bare name is looked up in the IMPORT data folder. Any result that is
    // not an existing file gives an empty string, which makes DoImport fail.
    if (name.contains(u'/') || name.contains(u'\\')) {
        if (QFileInfo(name).isFile()) return name;
        const QString native = QString(name).replace(u'\\', u'/');
        return QFileInfo(native).isFile() ? native : QString();
    }
    const QString found = FindFormDataFile(QStringLiteral("IMPORT"), name);
    return QFileInfo(found).isFile() ? found : QString();
}

bool TDataImportEngine::DoImport(const QString& data) {
    // Each run starts from empty variables and importer results; data_ is what SelectImporter and
    // runImporter pass on to importers.
    data_ = data;
    definitionError_.clear();
    variables_.clear();
    importerResults_.clear();
    const QString file = ResolveScriptFile();
    if (file.isEmpty()) return false;
    try {
        lines_.clear();
        for (const QString& line : ReadImportDefinition(file))
            lines_.append(TrimBlanks(line));
        if (!SelectImporter()) return false;
        return RunCaseSections();
    } catch (const ImportDefinitionError& e) {
        definitionError_ = e.message();
        return false;
    } catch (...) {
        return false;
    }
}

QString TDataImportEngine::ExpandReferences(const QString& text) {
    QString out = text;
    // The mode is detected on the text before expansion; string mode quotes every inserted value.
    const ConditionType mode = evaluator_->DetectConditionType(out);
    bool quoteAll = mode == ConditionType::ctString;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = out.indexOf(u'[', pos);
        if (open < 0) break;
        const qsizetype close = out.indexOf(u']', pos);
        if (close < open) break;
        const QString name = out.mid(open + 1, close - open - 1);
        // A field number reads the importer's results; any other name reads a variable, which is
        // stored in upper case.
        const QString value =
            IsFieldNumber(name) ? importerResults_.value(name) : variables_.value(name.toUpper());
        QString inserted;
        if (value.isEmpty()) {
            inserted = QStringLiteral("''");
        } else {
            // In numeric mode, values go in bare until one is not a plain number. From then on
            // that value and all later ones are quoted, while earlier ones stay bare. With field 1
            // "12" and X "ab", "[1]+[X]" becomes "12+'ab'". An empty value becomes '' in either
            // mode.
            if (!quoteAll && !IsPlainNumber(value)) quoteAll = true;
            inserted = quoteAll ? Quoted(value) : value;
        }
        out.replace(open, close - open + 1, inserted);
        // Scanning goes on after the inserted value, so a value holding brackets is not expanded
        // again (a value "[1]" of field 1 would otherwise never end).
        pos = open + inserted.size();
    }
    // The prefix tells the evaluator the expression's mode; numeric text goes as it is.
    switch (mode) {
    case ConditionType::ctString:
        return QStringLiteral("STR ") + out;
    case ConditionType::ctBoolean:
        return QStringLiteral("BOOL ") + out;
    case ConditionType::ctNumeric:
        break;
    }
    return out;
}

QString TDataImportEngine::Evaluate(const QString& text) {
    evaluator_->setCondition(ExpandReferences(text));
    return evaluator_->EvaluateText();
}

bool TDataImportEngine::TestCondition(const QString& text) {
    // A missing condition passes; otherwise the evaluated text must be exactly "TRUE".
    if (text.trimmed().isEmpty()) return true;
    return Evaluate(text) == u"TRUE";
}

void TDataImportEngine::applyParameters(TBaseDataImporter& importer, const QString& parameters) {
    if (parameters.isEmpty()) return;
    // Items are split at every comma, and each names the property before its first "=".
    for (const QString& item : parameters.split(u',')) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0) continue;
        // Items are not trimmed: " Months=12" names no property.
        const QString name = item.left(eq);
        const ImporterProperty* p = nullptr;
        // Names match in any letter case; with equal names, the last one in the table wins.
        for (const ImporterProperty& candidate : importer.Properties())
            if (candidate.name.compare(name, Qt::CaseInsensitive) == 0) p = &candidate;
        if (!p) continue;
        QString value = ExpandReferences(item.mid(eq + 1));
        // ExpandReferences puts back a value mode it found; a plain value has none.
        if (value.startsWith(QStringLiteral("STR ")))
            value = value.mid(4);
        else if (value.startsWith(QStringLiteral("BOOL ")))
            value = value.mid(5);
        value = value.trimmed();
        // A quoted value is unquoted and its doubled apostrophes undone, reversing what
        // ExpandReferences did: 'it''s' becomes it's.
        if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'')) {
            value = value.mid(1, value.size() - 2);
            value.replace(QStringLiteral("''"), QStringLiteral("'"));
        }
        try {
            p->set(importer, value);
        } catch (const std::invalid_argument&) {
            // A value that does not fit the property leaves its default.
        }
    }
}

bool TDataImportEngine::runImporter(const QString& className, const QString& parameters) {
    // The previous importer is dropped first, so CurrentImporter is empty when the class is
    // unknown or the hook refuses.
    importer_.reset();
    const ImporterClass* cls = FindImporterClass(className);
    if (!cls) return false;
    importer_ = cls->create();
    if (OnImporterInitialize) {
        bool goOn = true;
        OnImporterInitialize(*this, *importer_, goOn);
        if (!goOn) {
            importer_.reset();
            return false;
        }
    }
    // Parameters are applied after the hook, so they override anything it set.
    applyParameters(*importer_, parameters);
    // Cleared before running, so a failed importer leaves no results for later references.
    // importerClass_ keeps the last successful class, which CASE lines are matched against.
    importerResults_.clear();
    if (!importer_->Execute(data_)) return false;
    importerClass_ = cls->name.toUpper();
    importerResults_ = importer_->Results;
    return true;
}

bool TDataImportEngine::SelectImporter() {
    classes_.clear();
    captions_.clear();
    parameters_.clear();
    qsizetype selectLine = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].contains(QStringLiteral("SELECT "), Qt::CaseInsensitive)) {
            selectLine = i;
            break;
        }
    if (selectLine < 0) return false;
    for (const QString& raw : lines_[selectLine].mid(7).split(u',')) {
        const QString item = raw.trimmed();
        const qsizetype eq = item.indexOf(u'=');
        const QString name = (eq < 0 ? item : item.left(eq)).trimmed();
        const ImporterClass* cls = FindImporterClass(name);
        if (!cls) continue;
        classes_.append(cls->name);
        captions_.append(eq < 0 ? cls->description : item.mid(eq + 1).trimmed());
    }
    // PARAMETERS lines before the first "CASE " line are matched to classes by position: the n-th
    // such line goes with the n-th entry of classes_. A class without such a line gets an empty
    // string.
    for (const QString& line : lines_) {
        if (line.startsWith(QStringLiteral("CASE "))) break;
        if (!line.contains(QStringLiteral("PARAMETERS"), Qt::CaseInsensitive)) continue;
        const qsizetype blank = line.indexOf(u' ');
        parameters_.append(blank < 0 ? QString() : line.mid(blank + 1));
    }

    // Without data, the person chooses from a menu when there are several classes; otherwise the
    // only class is used. Selected is 1-based, and a value of zero or less ends the import.
    if (data_.isEmpty()) {
        if (classes_.size() > 1) {
            TStringListMenu menu;
            menu.lines = captions_;
            Selected = menu.Execute() + 1;
        } else {
            Selected = int(classes_.size());
        }
        if (Selected <= 0) return false;
        return runImporter(classes_[Selected - 1], parameters_.value(Selected - 1));
    }
    // With data, classes are tried in order until one succeeds. Selected keeps its 1-based
    // position, or zero when none succeeded.
    for (Selected = 1; Selected <= classes_.size(); ++Selected)
        if (runImporter(classes_[Selected - 1], parameters_.value(Selected - 1))) return true;
    Selected = 0;
    return false;
}

void TDataImportEngine::runLine(const QString& line) {
    // An IMPORT line runs another importer in the middle of a section, and its results replace
    // importerResults_ for the lines after it. The text after the class name and the first comma
    // is its parameter list.
    if (line.startsWith(QStringLiteral("IMPORT"))) {
        const QString rest = line.mid(6).trimmed();
        const qsizetype comma = rest.indexOf(u',');
        const QString name = (comma < 0 ? rest : rest.left(comma)).trimmed();
        runImporter(name, comma < 0 ? QString() : rest.mid(comma + 1));
        return;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return;
    QString target = line.left(eq).trimmed();
    // "n+=expression": the value adds to the sum of field n over the runs sharing Sums.
    const bool adds = target.endsWith(u'+') && IsFieldNumber(target.chopped(1).trimmed());
    // "12+=[5]" targets field 12; without Sums it is set like "12=[5]".
    if (adds) target = target.chopped(1).trimmed();
    // In ClearTargets mode nothing is evaluated; the line only records its target. A summed field
    // goes to Sums and a plain field goes once into ClearedFields; variables are ignored.
    if (ClearTargets) {
        if (adds && Sums)
            Sums->note(target);
        else if (IsFieldNumber(target) && !ClearedFields.contains(target))
            ClearedFields.append(target);
        return;
    }
    // A target that is not a field number becomes a variable, stored in upper case so references
    // in any letter case find it.
    const QString value = Evaluate(line.mid(eq + 1).trimmed());
    if (adds && Sums)
        Sums->add(target, value);
    else if (IsFieldNumber(target))
        Results.set(target, value);
    else if (!target.isEmpty())
        variables_.insert(target.toUpper(), value);
}

bool TDataImportEngine::RunCaseSections() {
    // Works as a line-by-line state machine. CASE opens a section for the selected importer and
    // ENDCASE closes it; inside, one IF…ELSE…ENDIF level chooses which lines run. Lines outside a
    // matching section are skipped.
    bool inSection = false, inIf = false, inElse = false, condition = false;
    for (const QString& line : std::as_const(lines_)) {
        if (line.isEmpty() || IsCommentLine(line)) continue;
        // Keywords are tested on the upper-case copy, but runLine gets the line as written.
        const QString upper = UpperCase1250(line);
        if (!inSection) {
            if (!upper.startsWith(QStringLiteral("CASE "))) continue;
            const QString rest = upper.mid(5);
            const qsizetype comma = rest.indexOf(u',');
            // The whole name must match: a section of TKPREMPLOYEEOWNER is not one of TKPREMPLOYEE.
            if ((comma < 0 ? rest : rest.left(comma)).trimmed() != importerClass_ || importerClass_.isEmpty())
                continue;
            // A section's condition is evaluated once, at its CASE line; when it is false, lines
            // are skipped until the next CASE line for this importer.
            inSection = comma < 0 || TestCondition(rest.mid(comma + 1));
            inIf = inElse = false;
            continue;
        }
        if (upper == u"ENDCASE") {
            inSection = inIf = inElse = false;
            continue;
        }
        // An IF inside an IF does not open a new block; "THEN" is optional.
        if (!inIf && upper.startsWith(QStringLiteral("IF "))) {
            QString cond = upper.mid(3);
            const qsizetype then = cond.indexOf(QStringLiteral(" THEN"));
            if (then >= 0) cond = cond.left(then);
            inIf = true;
            inElse = false;
            // In ClearTargets mode conditions are not evaluated and both branches run, so every
            // target a run could set is collected.
            condition = ClearTargets || TestCondition(cond);
            continue;
        }
        if (inIf && upper == u"ENDIF") {
            inIf = inElse = false;
            continue;
        }
        if (inIf && upper == u"ELSE") {
            inElse = true;
            continue;
        }
        // Lines outside an IF always run; inside one, only the branch matching condition runs.
        if (!inIf || ClearTargets || (!inElse && condition) || (inElse && !condition)) runLine(line);
    }
    // Reaching the end counts as success whatever the lines did.
    return true;
}
