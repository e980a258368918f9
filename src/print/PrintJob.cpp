/*
 * Runs print templates for stored documents and gathers their pages into one printout. RunTemplate
 * picks one of three paths: a script generated from the form layout, an SVG report drawn straight
 * onto the printer's PageRecorder by runReport, or a script file. Both script paths then receive
 * the document's parameters and run through TScriptPrinter. RunDocuments runs each item (a
 * document and its attachments, in the order StoredPrintItems gives) on a fresh TScriptPrinter and
 * appends its pages to one recorder, which goes to the caller's printer unless the run is
 * cancelled. Report rows the template has no boxes for are added on extra pages after the form.
 */
#include "print/PrintJob.h"

#include "store/Dane.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include "forms/Attachments.h"
#include "forms/DocumentText.h"
#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "print/PrintMessages.h"
#include "print/SvgTemplate.h"

// Runs the query through the data layer, capped at kMaxRows, and moves its columns and rows into a
// new dataset owned by the caller.
std::unique_ptr<ScriptDataset> FirebirdScriptDatabase::Query(const QString& sql, const QVariantList& params) {
    auto ds = std::make_unique<ScriptDataset>();
    TDane::ReportRows r = dane_.RunReportQuery(sql, params, kMaxRows);
    ds->columns = std::move(r.columns);
    for (QStringList& row : r.rows)
        ds->rows.append(std::move(row));
    return ds;
}

namespace {

// A value worth printing: not empty, not a zero amount, not an empty date mask.
bool Meaningful(const QString& value) {
    // A value that parses as a number, after a decimal comma is turned into a point, counts only
    // when it is nonzero, so "0,00" counts as empty. Otherwise any character other than a blank,
    // dot or dash counts, so "  .  .  " and an empty string do not.
    bool number = false;
    const double v = QString(value).replace(u',', u'.').toDouble(&number);
    if (number) return v != 0;
    for (QChar c : value)
        if (c != u' ' && c != u'.' && c != u'-') return true;
    return false;
}

struct RowOffTemplate {
    QString caption;
    QList<std::pair<QString, QString>> values; // box caption with its number, value
};

// Rows of the form's series that hold values the template has no place for (a paper form has
// a fixed number of rows; a document may have more).
QList<RowOffTemplate> RowsOffTemplate(const QString& typeCode, const QString& documentText,
                                      const QSet<QString>& printed) {
    QList<RowOffTemplate> out;
    std::shared_ptr<const FormLayout> layout;
    try {
        layout = LayoutForType(typeCode);
    } catch (const std::exception&) {
        return out;
    }
    if (!layout || layout->series.isEmpty()) return out;
    QMap<int, QString> values; // the last line of a number counts
    // A later empty line for the same number removes an earlier value, so only the last line of
    // each number decides.
    ForEachDocumentLine(documentText, [&](int number, QStringView value) {
        const QString v = value.trimmed().toString();
        if (Meaningful(v))
            values.insert(number, v);
        else
            values.remove(number);
    });
    for (const SeriesDef& s : layout->series) {
        QMap<int, QList<int>> rows; // row -> template field indexes with a value in that row
        QSet<int> rowsOff;
        for (int idx : s.templateFields) {
            const int base = layout->fields[idx].number;
            for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
                // Rows step by 100 from a template field's number: with base 1205, number 1405 is
                // row 2. Numbers at or below the base, or not a whole multiple of 100 above it,
                // are skipped.
                const int row = (it.key() - base) / 100;
                if (it.key() <= base || (it.key() - base) % 100 != 0 || row < 1) continue;
                rows[row].append(idx);
                // A row is reported when at least one of its numbers is missing from the
                // template's printed variables. The row then lists all its valued boxes, including
                // those the template did print.
                if (!printed.contains(QString::number(it.key()))) rowsOff.insert(row);
            }
        }
        for (auto r = rows.constBegin(); r != rows.constEnd(); ++r) {
            if (!rowsOff.contains(r.key())) continue;
            RowOffTemplate row;
            // A series caption's @ becomes the row number, so "Row @" becomes "Row 3". A series
            // without a caption uses the message text with the row number.
            row.caption = s.caption.isEmpty() ? PrintMessage(PrintMsg::RowOffCaption).arg(r.key())
                                              : QString(s.caption).replace(u'@', QString::number(r.key()));
            QList<int> fields = r.value();
            // Boxes are listed by their base number, not in the order the series names them.
            std::sort(fields.begin(), fields.end(),
                      [&](int a, int b) { return layout->fields[a].number < layout->fields[b].number; });
            for (int idx : fields) {
                const FieldDef& f = layout->fields[idx];
                const int number = f.number + 100 * r.key();
                QString value = values.value(number);
                bool ok = false;
                const double amount = QString(value).replace(u',', u'.').toDouble(&ok);
                // Numeric boxes whose value parses are shown grouped with the field's display
                // decimals; all other values are shown as typed.
                if (f.isNumeric() && ok) value = GroupedAmount(amount, f.displayDecimals());
                row.values.append({QStringLiteral("%1 (%2)").arg(f.label.trimmed()).arg(number), value});
            }
            out.append(row);
        }
    }
    return out;
}

// The rows the template has no place for, on pages of their own after the form, so that
// nothing typed is missing from the printout.
void PrintRowsOffTemplate(PageRecorder& engine, const QString& formName, const QList<RowOffTemplate>& rows) {
    // Switches the engine to millimetres, so every position below is measured from the sheet edge
    // with 15 mm margins.
    engine.NewPage();
    engine.Measurement = MeasureType::MM;
    const double left = 15, bottom = engine.PageHeight() - 15;
    double y = 15;
    engine.SetFont({QStringLiteral("ARIAL"), 11, true});
    engine.WriteText(PrintMessage(PrintMsg::RowsOffTitle).arg(formName), left, y);
    y += 10;
    for (const RowOffTemplate& row : rows) {
        // With less than 12 mm left, the caption moves to a new page, so it is not stranded at the
        // bottom without any values.
        if (y + 12 > bottom) {
            engine.NewPage();
            y = 15;
        }
        engine.SetFont({QStringLiteral("ARIAL"), 9, true});
        engine.WriteText(row.caption, left, y);
        y += 5;
        engine.SetFont({QStringLiteral("ARIAL"), 9});
        for (const auto& [caption, value] : row.values) {
            if (y + 5 > bottom) {
                engine.NewPage();
                y = 15;
            }
            engine.WriteWrapped(caption, left + 5, left + 110, y);
            const double below = engine.GetY();
            engine.WriteText(value, left + 115, y);
            // The next line goes 5 mm lower, or 0.5 mm past where GetY stands after the wrapped
            // caption if that is further down, so a caption wrapped over several lines is not
            // overwritten.
            y = std::max(y + 5, below + 0.5);
        }
        y += 3;
    }
}

// A report template: the document's values as report variables, the pages drawn in the order
// the report options give.
bool runReport(const PrintTemplateEntry& entry, const QString& typeCode, const QString& documentText,
               const PrintOptions& options, TScriptPrinter& printer, QString* error) {
    std::shared_ptr<const SvgTemplate> tpl;
    try {
        tpl = SvgTemplate::Load(entry.path);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // The report shows the options' version text, or the build's major.minor version when that
    // text is empty.
    const QString version = options.versionText.isEmpty() ? QString::number(SUMARIS_VERSION_MAJOR) + u'.' +
                                                                QStringLiteral(SUMARIS_VERSION_MINOR)
                                                          : options.versionText;
    const auto vars = PrepareReportVariables(documentText, options, version);
    SvgRenderOptions render;
    render.graphics = options.graphics;
    // When the options leave no pages to draw, the report ends with an error before anything is
    // recorded.
    render.pages = ReportPageOrder(tpl->PageCount(), options);
    if (render.pages.isEmpty()) {
        *error = PrintMessage(PrintMsg::NoPages);
        return false;
    }
    PageRecorder& engine = printer.Engine();
    // The first drawn page sets the paper. A long side above 400 mm takes A3, otherwise A4, and
    // the wider side sets the orientation: 297 x 210 gives A4 landscape, 420 x 297 gives A3
    // landscape.
    const QSizeF size = tpl->PageSizeMm(render.pages.first());
    const bool landscape = size.width() > size.height();
    const double longSide = std::max(size.width(), size.height());
    engine.Paper = longSide > 400 ? PaperSize::A3 : PaperSize::A4;
    engine.Orient = landscape ? Orientation::Landscape : Orientation::Portrait;
    if (options.printMode == 3) {
        // "Dopasuj do formatu": the pages drawn to fit an A4 sheet of their orientation. Splitting
        // and joining pages have nothing to act on: the paper follows the template's page.
        const double w = landscape ? 297 : 210, h = landscape ? 210 : 297;
        // The scale keeps the page's proportions: a 420 x 297 page on a 297 x 210 sheet gives
        // min(0.707, 0.707), about 0.707, and A4 then replaces the A3 chosen above.
        render.scale = std::min(w / size.width(), h / size.height());
        engine.Paper = PaperSize::A4;
    }
    engine.Title = QCoreApplication::applicationName() + QStringLiteral(" : ") + printer.Description;
    engine.Start();
    try {
        tpl->Render(engine, vars, render);
        // The template's referenced variables stand for the boxes it printed. Rows off the
        // template are skipped once the document has been cancelled.
        const QList<RowOffTemplate> off = RowsOffTemplate(typeCode, documentText, tpl->ReferencedVariables());
        if (!off.isEmpty() && !engine.Cancelled()) {
            PrintRowsOffTemplate(engine, FormSymbol(typeCode), off);
        }
    } catch (const PrintError& e) { // the page engine's memory budget
        // The document is still finished, so the engine does not stay open, and the budget error
        // goes back to the caller.
        engine.Finish();
        *error = QString::fromUtf8(e.what());
        return false;
    }
    engine.Finish();
    return true;
}

} // namespace

bool RunTemplate(const PrintTemplateEntry& entry, const QString& typeCode, const QString& documentText,
                 const PrintOptions& options, TScriptPrinter& printer, QString* error) {
    // Clears the parameters and both script sources first, so nothing from an earlier use of the
    // same printer carries over into this run.
    printer.ClearParams();
    printer.ScriptFile.clear();
    printer.ScriptText.clear();
    // Layout entries get a generated script. Other entries must exist as files: SVG templates go
    // to runReport and return, and any other file runs as a script.
    if (entry.fromLayout) {
        const FormType* type = FindFormType(typeCode);
        if (!type) {
            *error = PrintMessage(PrintMsg::UnknownFormType) + typeCode;
            return false;
        }
        try {
            const auto layout = LayoutForType(type->typeCode());
            printer.ScriptText = LayoutPrintScript(*layout, FormSymbol(typeCode), documentText);
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
    } else {
        if (!QFileInfo::exists(entry.path)) {
            *error = PrintMessage(PrintMsg::TemplateMissing) + entry.path;
            return false;
        }
        if (IsSvgTemplate(entry.path))
            return runReport(entry, typeCode, documentText, options, printer, error);
        printer.ScriptFile = entry.path;
    }
    // Document values become script parameters (upper case when the options ask for it), followed
    // by the page selection, the graphics switch and the rendering of zeros.
    for (const auto& [n, v] : ScriptParams(documentText, options.upperCase))
        printer.AddParam(n, v);
    printer.SetPages(options.pages);
    printer.PrintGraphics = options.graphics;
    printer.ZeroAs = options.zeroAs;
    printer.LineWidthFactor = 0; // line widths without "MM" print as the thinnest lines
    if (!printer.Run()) {
        *error = printer.lastError();
        return false;
    }
    return true;
}

// Turns "1, 3-5, 9" into 1, 3, 4, 5, 9, keeping order and duplicates. Parts that do not parse,
// reversed ranges and ranges of more than 10000 pages are dropped, and "-3" reads as the number
// -3.
QList<int> ParsePageList(const QString& text) {
    QList<int> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        const qsizetype dash = p.indexOf(u'-');
        bool ok1 = false, ok2 = false;
        if (dash > 0) {
            const int a = p.left(dash).toInt(&ok1), b = p.mid(dash + 1).toInt(&ok2);
            if (ok1 && ok2 && b >= a && b - a < 10000)
                for (int i = a; i <= b; ++i)
                    out.append(i);
        } else {
            const int a = p.toInt(&ok1);
            if (ok1) out.append(a);
        }
    }
    return out;
}

// Returns the page count of an SVG template, or 0 for layout entries and script files.
int EntryPageBoxes(const PrintTemplateEntry& entry) {
    if (entry.fromLayout || !IsSvgTemplate(entry.path)) return 0;
    try {
        return SvgTemplate::Load(entry.path)->PageCount();
    } catch (const std::exception&) {
        return 0; // a damaged template counts no pages; printing it says why
    }
}

QList<PrintItem> StoredPrintItems(TDane& dane, int forId) {
    QList<PrintItem> items;
    const std::optional<FormRow> row = dane.DocumentById(forId);
    if (!row) return items;
    items.append({row->FOR_TYP, row->FOR_DANE});
    // A document with a master is printed alone. Otherwise its attachments follow it.
    if (row->FOR_MASTER_ID) return items;
    QList<FormRow> attachments = dane.AttachmentsOf(forId);
    QStringList order;
    try {
        if (const FormType* t = FindFormType(row->FOR_TYP)) order = AttachmentTypesOf(t->windowName());
    } catch (const std::exception&) {
        // without the attachment list the stored order stands
    }
    const auto rank = [&](const FormRow& r) {
        // Types are matched upper-cased against the form's attachment list. Unlisted types rank
        // after every listed one, and the stable sort keeps the stored order among equal ranks.
        const qsizetype i = order.indexOf(r.FOR_TYP.toUpper());
        return i < 0 ? order.size() : i;
    };
    std::stable_sort(attachments.begin(), attachments.end(),
                     [&](const FormRow& a, const FormRow& b) { return rank(a) < rank(b); });
    for (const FormRow& a : attachments)
        items.append({a.FOR_TYP, a.FOR_DANE});
    return items;
}

DocumentsRun RunDocuments(const QList<PrintItem>& items, const PrintTemplateEntry* firstEntry,
                          const PrintOptions& options, TScriptPrinter& printer, PrintProgress* progress) {
    DocumentsRun run;
    // Collects each document's pages here. The caller's printer receives them only at the end, so
    // a cancel leaves its engine untouched.
    PageRecorder together;
    if (progress)
        progress->Open(PrintMessage(PrintMsg::Preparing), PrintMessage(PrintMsg::Abandon), true,
                       int(std::max<qsizetype>(1, items.size())));
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (progress) {
            progress->SetPosition(int(i));
            // A cancel confirmed in the window stops before the next document and discards
            // everything recorded so far.
            if (progress->Poll()) {
                run.cancelled = true;
                break;
            }
        }
        const PrintItem& item = items[i];
        const QString name = FormSymbol(item.typeCode);
        PrintTemplateEntry entry;
        // The caller's entry applies to the first item only. Every other item takes the first
        // entry of its type's list, or is skipped with an error when that list is empty.
        if (i == 0 && firstEntry) {
            entry = *firstEntry;
        } else {
            const QList<PrintTemplateEntry> list = BuildPrintList(item.typeCode);
            if (list.isEmpty()) {
                run.errors.append(name + QStringLiteral(": ") + PrintMessage(PrintMsg::NoPrintScripts));
                continue;
            }
            entry = list.first();
        }
        PrintOptions own = options;
        // The page selection applies to the first document only, so attachments print all of their
        // pages.
        if (i > 0) own.pages.clear();
        // A fresh printer for each document shares only the database, description and title, so
        // one document's parameters and scripts do not reach the next.
        TScriptPrinter part;
        part.Database = printer.Database;
        part.Description = printer.Description;
        part.Title = printer.Title;
        part.Engine().Progress = nullptr; // the documents' window above counts and cancels
        QString error;
        const bool ok = RunTemplate(entry, item.typeCode, item.documentText, own, part, &error);
        if (!ok) run.errors.append(name + QStringLiteral(": ") + error);
        // Pages are appended whether or not the run succeeded. Errors are collected, and the
        // remaining documents still run.
        together.AppendPages(part.Engine());
    }
    if (progress) {
        if (!run.cancelled) progress->SetPosition(int(items.size()));
        progress->Close();
    }
    if (!run.cancelled) printer.Engine().AppendPages(together);
    return run;
}
