#include "print/PrintJob.h"

#include "store/Dane.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "forms/FormLayout.h"
#include "forms/FormTypes.h"
#include "print/SvgTemplate.h"
#include "store/Firebird.h"

std::unique_ptr<ScriptDataset> FirebirdScriptDatabase::Query(const QString& sql, const QVariantList& params) {
    auto ds = std::make_unique<ScriptDataset>();
    TDane::ReportRows r = dane_.RunReportQuery(sql, params, kMaxRows);
    ds->columns = std::move(r.columns);
    for (QStringList& row : r.rows)
        ds->rows.append(std::move(row));
    return ds;
}

namespace {

// A report template: the document's values as report variables, the pages drawn in the order
// the report options give.
bool runReport(const PrintTemplateEntry& entry, const QString& documentText, const PrintOptions& options,
               TScriptPrinter& printer, QString* error) {
    std::shared_ptr<const SvgTemplate> tpl;
    try {
        tpl = SvgTemplate::Load(entry.path);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    const QString version = options.versionText.isEmpty() ? QString::number(SUMARIS_VERSION_MAJOR) + u'.' +
                                                                QStringLiteral(SUMARIS_VERSION_MINOR)
                                                          : options.versionText;
    const auto vars = PrepareReportVariables(documentText, options, version);
    SvgRenderOptions render;
    render.graphics = options.graphics;
    render.pages = ReportPageOrder(tpl->PageCount(), options);
    if (render.pages.isEmpty()) {
        *error = QStringLiteral("Brak stron do wydruku");
        return false;
    }
    TMWPrintObject& engine = printer.Engine();
    const QSizeF size = tpl->PageSizeMm(render.pages.first());
    const bool landscape = size.width() > size.height();
    const double longSide = std::max(size.width(), size.height());
    engine.Paper = longSide > 400 ? PaperSize::A3 : PaperSize::A4;
    engine.Orient = landscape ? Orientation::Landscape : Orientation::Portrait;
    if (options.printMode == 3) {
        // "Dopasuj do formatu": the pages drawn to fit an A4 sheet of their orientation. Splitting
        // and joining pages have nothing to act on: the paper follows the template's page.
        const double w = landscape ? 297 : 210, h = landscape ? 210 : 297;
        render.scale = std::min(w / size.width(), h / size.height());
        engine.Paper = PaperSize::A4;
    }
    engine.Title = QCoreApplication::applicationName() + QStringLiteral(" : ") + printer.Description;
    engine.Start();
    tpl->Render(engine, vars, render);
    engine.Finish();
    return true;
}

} // namespace

bool RunTemplate(const PrintTemplateEntry& entry, const QString& typeCode, const QString& documentText,
                 const PrintOptions& options, TScriptPrinter& printer, QString* error) {
    printer.ClearParams();
    printer.ScriptFile.clear();
    printer.ScriptText.clear();
    if (entry.fromLayout) {
        const FormType* type = FindFormType(typeCode);
        if (!type) {
            *error = QStringLiteral("Nieznany typ formularza ") + typeCode;
            return false;
        }
        try {
            const auto layout = LayoutForType(type->typeCode());
            printer.ScriptText = LayoutPrintScript(*layout, type->displayName(), documentText);
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
    } else {
        if (!QFileInfo::exists(entry.path)) {
            *error = QStringLiteral("Wybrany formularz nie istnieje\n") + entry.path;
            return false;
        }
        if (IsSvgTemplate(entry.path)) return runReport(entry, documentText, options, printer, error);
        printer.ScriptFile = entry.path;
    }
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
