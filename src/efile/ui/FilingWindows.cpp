/*
 * Builds the filing dialogs and the efile_ui actions that drive them. Each action opens a
 * FilingStore for the target through openStore, which shows any failure and returns null, then
 * loads EfileSettings and builds an efile::Filer over the store. It asks the person through
 * TfrmWyslijEDeklaracje and runs the filer's work inside withProgress, which ties the filer's
 * progress and cancelled callbacks to a modal progress window only for the length of that work.
 * Single sends and UPO fetches report through tell, while the batch fills Line records for
 * TfrmPodsumowanieWysylki, and TfrmUPO renders a stored receipt through UpoHtml for viewing,
 * printing and saving.
 */
#include "efile/ui/FilingWindows.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>

#include "efile/EfileMessages.h"
#include "util/Interaction.h"

namespace {

// An invalid or null date gives an empty text, so the filer line then carries no birth date.
QString birthText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// The PESEL is shown when present; the NIP is used only when the PESEL is empty.
QString filerText(const efile::FilerIdentity& f) {
    using efile::EfileMessage, efile::EfileMsg;
    return EfileMessage(EfileMsg::FilerText, f.firstName, f.surname,
                        f.pesel.isEmpty() ? EfileMessage(EfileMsg::FilerNip, f.nip)
                                          : EfileMessage(EfileMsg::FilerPesel, f.pesel),
                        birthText(f.birthDate));
}

// Splits grosze into whole units and a two-digit, zero-padded remainder with a comma, e.g. 123405
// gives "1234,05" and 7 gives "0,07".
QString amountText(qint64 grosze) {
    return QStringLiteral("%1,%2").arg(grosze / 100).arg(grosze % 100, 2, 10, QLatin1Char('0'));
}

// Runs the work with a progress window that follows the filer's texts and can stop it.
template <typename Work>
auto withProgress(QWidget* parent, efile::Filer& filer, const QString& caption, Work work) {
    // The dialog lives on this call's stack; the callbacks set below capture it by reference.
    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("frm_WysylkaPostep"));
    progress.setWindowTitle(caption);
    progress.setLabelText(caption);
    progress.setCancelButtonText(QStringLiteral("Przerwij"));
    // An equal minimum and maximum make the bar a busy indicator; the batch caller replaces this
    // range with its item count.
    progress.setRange(0, 0);
    // Zero makes the window appear at once instead of after Qt's default delay.
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    filer.progress = [&](const QString& text) {
        progress.setLabelText(text);
        // The work runs on this thread, so pumping events here keeps the window painted and lets a
        // click on Przerwij register.
        QCoreApplication::processEvents();
    };
    // The filer polls this; it turns true once the person has pressed Przerwij.
    filer.cancelled = [&] { return progress.wasCanceled(); };
    auto result = work(progress);
    // Both callbacks hold references to the local dialog, so they are cleared before it is
    // destroyed at the end of this call.
    filer.progress = nullptr;
    filer.cancelled = nullptr;
    progress.close();
    return result;
}

// UpoReceived shows the receipt's number, date, office and form; Pending shows its message as
// information; Rejected and Refused show a warning; only Error shows an error box.
void tell(const efile::FilingOutcome& o) {
    switch (o.kind) {
    case efile::FilingOutcome::UpoReceived:
        ShowBox(BoxInfo, efile::EfileMessage(efile::EfileMsg::Filed, o.receipt.number, o.receipt.receivedAt,
                                             o.receipt.officeCode, o.receipt.formCode));
        return;
    case efile::FilingOutcome::Pending:
        ShowBox(BoxInfo, o.message);
        return;
    case efile::FilingOutcome::Rejected:
    case efile::FilingOutcome::Refused:
    case efile::FilingOutcome::Error:
        ShowBox(o.kind == efile::FilingOutcome::Error ? BoxError : BoxWarning, o.message);
        return;
    }
}

// The FilingStore constructor may throw; the person is told here and callers stop on the null
// result without a second message.
std::unique_ptr<FilingStore> openStore(const DatabaseTarget& target) {
    try {
        return std::make_unique<FilingStore>(target);
    } catch (const std::exception& e) {
        ShowBox(BoxError,
                efile::EfileMessage(efile::EfileMsg::StoreUnavailable, QString::fromUtf8(e.what())));
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TfrmWyslijEDeklaracje::TfrmWyslijEDeklaracje(const efile::FilingPreview& preview, const QString& gateway,
                                             std::optional<qint64> remembered, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frm_WyslijEDeklaracje"));
    setWindowTitle(QStringLiteral("Wyślij e-deklarację"));
    auto* layout = new QVBoxLayout(this);
    QString text = efile::EfileMessage(efile::EfileMsg::WhatIsSent, preview.formCode,
                                       filerText(preview.filer), preview.officeCode, gateway);
    // The preview's note, when there is one, follows the summary after a blank line.
    if (!preview.note.isEmpty()) text += QStringLiteral("\n\n") + preview.note;
    summary_ = new QLabel(text, this);
    summary_->setObjectName(QStringLiteral("lbl_CoWysylane"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);
    auto* form = new QFormLayout;
    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("ed_Kwota"));
    // A remembered amount is prefilled in the comma form that amountText produces; otherwise the
    // field starts empty.
    if (remembered) amount_->setText(amountText(*remembered));
    // The income year asked about is the current year minus two.
    const int year = QDate::currentDate().year() - 2;
    auto* label =
        new QLabel(QStringLiteral("&Kwota przychodu za rok %1 (0 gdy brak zeznania):").arg(year), this);
    // The buddy lets the label's &K accelerator move focus to the amount field.
    label->setBuddy(amount_);
    form->addRow(label, amount_);
    layout->addLayout(form);
    error_ = new QLabel(this);
    error_->setStyleSheet(QStringLiteral("color: #c00000"));
    // Stays hidden until accept finds an amount that does not parse.
    error_->hide();
    layout->addWidget(error_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* send = buttons->addButton(QStringLiteral("&Wyślij"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("btn_Wyslij"));
    buttons->addButton(QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    // QDialog::accept is virtual, so this connection reaches the override below and the amount
    // check runs before the window closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    amount_->setFocus();
}

std::optional<qint64> TfrmWyslijEDeklaracje::Amount() const {
    return efile::ParseAmount(amount_->text());
}

QString TfrmWyslijEDeklaracje::Summary() const {
    return summary_->text();
}

void TfrmWyslijEDeklaracje::accept() {
    // The window closes as accepted only with a parseable amount; callers rely on this when they
    // dereference Amount() after exec.
    if (!Amount()) {
        error_->setText(efile::EfileMessage(efile::EfileMsg::AmountNeeded));
        error_->show();
        amount_->setFocus();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

QString UpoHtml(const FilingRow& filing) {
    const FilingReceipt& r = filing.receipt;
    // Every name and value is HTML-escaped, so receipt fields cannot break the markup.
    const auto row = [](const QString& name, const QString& value) {
        return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
            .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
    };
    QString html = QStringLiteral(
        "<h2>Urzędowe Poświadczenie Odbioru dokumentu elektronicznego</h2><table cellpadding=\"4\">");
    html += row(QStringLiteral("Numer referencyjny"), r.number);
    html += row(QStringLiteral("Data wpływu"), r.receivedAt);
    html += row(QStringLiteral("Kod urzędu"), r.officeCode);
    html += row(QStringLiteral("Formularz"), r.formCode);
    html += row(QStringLiteral("Identyfikator składającego"), r.ident1);
    // The second-subject row appears only when the receipt has that identifier.
    if (!r.ident2.isEmpty()) html += row(QStringLiteral("Identyfikator drugiego podmiotu"), r.ident2);
    html += row(QStringLiteral("Skrót dokumentu"), r.digest);
    html += row(QStringLiteral("Bramka"), filing.gateway);
    html += row(QStringLiteral("Wysłano"), filing.sentAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    html += QStringLiteral("</table>");
    return html;
}

TfrmUPO::TfrmUPO(const FilingRow& filing, QWidget* parent) : QDialog(parent), filing_(filing) {
    setObjectName(QStringLiteral("frm_UPO"));
    setWindowTitle(QStringLiteral("UPO – ") + filing.receipt.number);
    // The HTML is kept so the view, the printout and the PDF all render the same page.
    html_ = UpoHtml(filing_);
    auto* layout = new QVBoxLayout(this);
    view_ = new QTextBrowser(this);
    view_->setObjectName(QStringLiteral("txt_UPO"));
    view_->setHtml(html_);
    layout->addWidget(view_, 1);
    auto* row = new QHBoxLayout;
    const auto button = [&](const char* name, const QString& caption, void (TfrmUPO::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default these buttons are not pressed by Enter.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    };
    button("btn_Drukuj", QStringLiteral("&Drukuj"), &TfrmUPO::Drukuj);
    button("btn_ZapiszXML", QStringLiteral("Zapisz jako &XML"), &TfrmUPO::ZapiszXml);
    button("btn_ZapiszPDF", QStringLiteral("Zapisz jako &PDF"), &TfrmUPO::ZapiszPdf);
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
    close->setObjectName(QStringLiteral("btn_Zamknij"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    layout->addLayout(row);
    resize(640, 420);
}

void TfrmUPO::PrintTo(QPrinter& printer) const {
    QTextDocument doc;
    doc.setHtml(html_);
    doc.print(&printer);
}

bool TfrmUPO::SaveXml(const QString& path) const {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit; a failed open
    // or short write returns false and leaves the target untouched.
    return f.open(QIODevice::WriteOnly) && f.write(filing_.upo) == filing_.upo.size() && f.commit();
}

bool TfrmUPO::SavePdf(const QString& path) const {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    PrintTo(printer);
    // PrintTo reports no status, so success is judged by the file existing after printing.
    return QFileInfo::exists(path);
}

void TfrmUPO::Drukuj() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // Nothing is printed when the print dialog is cancelled.
    if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

void TfrmUPO::ZapiszXml() {
    const QString path =
        QFileDialog::getSaveFileName(this, efile::EfileMessage(efile::EfileMsg::SaveUpoCaption),
                                     QStringLiteral("UPO_") + filing_.receipt.number + QStringLiteral(".xml"),
                                     efile::EfileMessage(efile::EfileMsg::XmlFiles));
    // An empty path means the save dialog was cancelled, which shows no message.
    if (!path.isEmpty() && !SaveXml(path))
        ShowBox(BoxError, efile::EfileMessage(efile::EfileMsg::CannotSaveFile, path));
}

void TfrmUPO::ZapiszPdf() {
    const QString path =
        QFileDialog::getSaveFileName(this, efile::EfileMessage(efile::EfileMsg::SaveUpoCaption),
                                     QStringLiteral("UPO_") + filing_.receipt.number + QStringLiteral(".pdf"),
                                     efile::EfileMessage(efile::EfileMsg::PdfFiles));
    if (!path.isEmpty() && !SavePdf(path))
        ShowBox(BoxError, efile::EfileMessage(efile::EfileMsg::CannotSaveFile, path));
}

// ---------------------------------------------------------------------------------------------

TfrmPodsumowanieWysylki::TfrmPodsumowanieWysylki(const QList<Line>& lines, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frm_PodsumowanieWysylki"));
    setWindowTitle(QStringLiteral("Podsumowanie wysyłki e-deklaracji"));
    auto* layout = new QVBoxLayout(this);
    int upo = 0;
    // The bool adds 0 or 1, so upo counts received receipts and the rest are shown as the total
    // minus upo.
    for (const Line& l : lines)
        upo += l.outcome.kind == efile::FilingOutcome::UpoReceived;
    layout->addWidget(
        new QLabel(efile::EfileMessage(efile::EfileMsg::BatchSummary, QString::number(lines.size()),
                                       QString::number(upo), QString::number(lines.size() - upo)),
                   this));
    table_ = new QTableWidget(int(lines.size()), 3, this);
    table_->setObjectName(QStringLiteral("grd_Wyniki"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Dokument"), QStringLiteral("Podatnik"), QStringLiteral("Wynik")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < lines.size(); ++i) {
        const efile::FilingOutcome& o = lines[i].outcome;
        table_->setItem(i, 0, new QTableWidgetItem(QString::number(lines[i].forId)));
        table_->setItem(i, 1, new QTableWidgetItem(lines[i].who));
        // A received receipt shows its number; any other outcome shows its message collapsed to
        // single spaces on one line, to fit a table cell.
        const QString result = o.kind == efile::FilingOutcome::UpoReceived
                                   ? QStringLiteral("UPO ") + o.receipt.number
                                   : o.message.simplified();
        table_->setItem(i, 2, new QTableWidgetItem(result));
    }
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);
    auto* close = new QPushButton(QStringLiteral("&Zamknij"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(720, 400);
}

// ---------------------------------------------------------------------------------------------

namespace efile_ui {

efile::FilingOutcome SendDeclaration(QWidget* parent, const DatabaseTarget& target, int forId) {
    efile::FilingOutcome out;
    // Refused is the default for every early return: store unavailable, refused preview or
    // cancelled question.
    out.kind = efile::FilingOutcome::Refused;
    const std::unique_ptr<FilingStore> store = openStore(target);
    // openStore has already shown the error, so out goes back with an empty message and without
    // tell.
    if (!store) return out;
    const EfileSettings settings = EfileSettings::Load();
    efile::Filer filer(*store, settings, settings.gatewayUrl());
    try {
        const efile::FilingPreview preview = filer.preview(forId);
        // A refusal from the preview ends the action before the question is asked, and the person
        // is told why.
        if (!preview.refusal.isEmpty()) {
            out.message = preview.refusal;
            tell(out);
            return out;
        }
        TfrmWyslijEDeklaracje ask(preview, filer.gatewayDescription(),
                                  store->rememberedAmount(preview.filer.id()), parent);
        // Cancelling returns Refused with the Cancelled text and shows no box.
        if (ask.exec() != QDialog::Accepted) {
            out.message = efile::EfileMessage(efile::EfileMsg::Cancelled);
            return out;
        }
        const qint64 amount = *ask.Amount();
        out = withProgress(parent, filer, efile::EfileMessage(efile::EfileMsg::SendingTitle),
                           [&](QProgressDialog&) { return filer.send(forId, amount); });
    } catch (const std::exception& e) {
        out.kind = efile::FilingOutcome::Error;
        out.message = QString::fromUtf8(e.what());
    }
    tell(out);
    return out;
}

QList<TfrmPodsumowanieWysylki::Line> SendDeclarations(QWidget* parent, const DatabaseTarget& target,
                                                      const QList<int>& forIds) {
    QList<TfrmPodsumowanieWysylki::Line> lines;
    const std::unique_ptr<FilingStore> store = openStore(target);
    if (!store) return lines;
    const EfileSettings settings = EfileSettings::Load();
    efile::Filer filer(*store, settings, settings.gatewayUrl());
    QList<efile::BatchItem> items;
    QList<int> itemLine;
    // Keyed by the filer's id: for documents 5, 6 and 7 where 5 and 7 share a taxpayer, the
    // question comes for 5 and 6, and 7 reuses 5's amount.
    QHash<QString, qint64> amounts; // one question per taxpayer
    for (int id : forIds) {
        TfrmPodsumowanieWysylki::Line line;
        line.forId = id;
        try {
            const efile::FilingPreview p = filer.preview(id);
            line.who = p.filer.firstName + u' ' + p.filer.surname;
            if (!p.refusal.isEmpty()) {
                line.outcome.kind = efile::FilingOutcome::Refused;
                line.outcome.message = p.refusal;
                lines.append(line);
                continue;
            }
            if (!amounts.contains(p.filer.id())) {
                TfrmWyslijEDeklaracje ask(p, filer.gatewayDescription(),
                                          store->rememberedAmount(p.filer.id()), parent);
                // A cancelled question stores no amount, so the same taxpayer's next document asks
                // again.
                if (ask.exec() != QDialog::Accepted) {
                    line.outcome.kind = efile::FilingOutcome::Refused;
                    line.outcome.message = efile::EfileMessage(efile::EfileMsg::Skipped);
                    lines.append(line);
                    continue;
                }
                amounts.insert(p.filer.id(), *ask.Amount());
            }
            items.append({id, amounts.value(p.filer.id())});
            // lines.size() is the index this document's line gets when it is appended below, so
            // itemLine maps each batch item back to its summary line.
            itemLine.append(int(lines.size()));
        } catch (const std::exception& e) {
            line.outcome.kind = efile::FilingOutcome::Error;
            line.outcome.message = QString::fromUtf8(e.what());
        }
        // Reached for queued documents, whose default outcome the batch callback later overwrites,
        // and for documents whose preview threw, which keep the Error outcome.
        lines.append(line);
    }
    if (!items.isEmpty()) {
        withProgress(parent, filer, efile::EfileMessage(efile::EfileMsg::SendingTitle),
                     [&](QProgressDialog& progress) {
                         // A determinate range replaces the busy indicator, advancing by one for
                         // each outcome the batch reports.
                         progress.setRange(0, int(items.size()));
                         int finished = 0;
                         return efile::SendBatch(filer, items, [&](int index, const efile::FilingOutcome& o) {
                             // Each reported outcome is written into the summary line of its item
                             // through itemLine.
                             lines[itemLine[index]].outcome = o;
                             progress.setValue(++finished);
                         });
                     });
    }
    // The summary opens even when nothing was queued; only a missing store returns an empty list
    // with no summary.
    TfrmPodsumowanieWysylki summary(lines, parent);
    summary.exec();
    return lines;
}

efile::FilingOutcome FetchUpo(QWidget* parent, const DatabaseTarget& target, int forId) {
    efile::FilingOutcome out;
    out.kind = efile::FilingOutcome::Refused;
    const std::unique_ptr<FilingStore> store = openStore(target);
    if (!store) return out;
    try {
        const QList<FilingRow> rows = store->forDocument(forId);
        const FilingRow* waiting = nullptr;
        for (const FilingRow& r : rows)
            if (!waiting && SummariseFilings({r}).state == FilingState::Pending) waiting = &r;
        if (!waiting) {
            out.message = efile::EfileMessage(efile::EfileMsg::NotWaitingForUpo);
            tell(out);
            return out;
        }
        const EfileSettings settings = EfileSettings::Load();
        // The filer is built for the gateway recorded on that send rather than the one now in the
        // settings, so the receipt is asked for where the document went.
        efile::Filer filer(*store, settings, waiting->gateway);
        const int id = waiting->id;
        out = withProgress(parent, filer, efile::EfileMessage(efile::EfileMsg::FetchingUpoTitle),
                           [&](QProgressDialog&) { return filer.waitForUpo(id); });
    } catch (const std::exception& e) {
        out.kind = efile::FilingOutcome::Error;
        out.message = QString::fromUtf8(e.what());
    }
    tell(out);
    return out;
}

bool ShowUpo(QWidget* parent, const DatabaseTarget& target, int forId) {
    const std::unique_ptr<FilingStore> store = openStore(target);
    if (!store) return false;
    try {
        // The first row, in the order forDocument gives, that carries a UPO opens the window;
        // later rows are not looked at.
        for (const FilingRow& r : store->forDocument(forId)) {
            if (r.upo.isEmpty()) continue;
            TfrmUPO window(r, parent);
            window.exec();
            return true;
        }
    } catch (const std::exception& e) {
        ShowBox(BoxError, QString::fromUtf8(e.what()));
        return false;
    }
    // Reached when no row of the document holds a UPO.
    ShowBox(BoxInfo, efile::EfileMessage(efile::EfileMsg::NoUpo));
    return false;
}

FilingSummary FilingStateOf(const DatabaseTarget& target, int forId) {
    // Any failure, including an unavailable store, gives a default summary without telling the
    // person.
    try {
        FilingStore store(target);
        return SummariseFilings(store.forDocument(forId));
    } catch (const std::exception&) {
        return {};
    }
}

bool MayEditFiled(QWidget*, const DatabaseTarget& target, int forId) {
    const FilingSummary s = FilingStateOf(target, forId);
    // Every state but UpoReceived, including a state that could not be read, lets the document
    // open without a question.
    if (s.state != FilingState::UpoReceived) return true;
    return ShowBox(BoxYesNo, efile::EfileMessage(efile::EfileMsg::EditFiledQuestion, FilingStateText(s))) ==
           BoxResult::Yes;
}

} // namespace efile_ui
