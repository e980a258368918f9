/*
 * The form editor window. It builds the tool rows, the pages of field widgets (through
 * FormSheetBuilder) and the red hint memo, and keeps two maps between document fields and their
 * widgets. Widget signals write into FormDocument, and its fieldChanged signal makes showValue
 * refresh the widget; showValue compares before setting, so the echo changes nothing. Rules run
 * when the focus leaves a registered field (seen by an application-wide event filter), on clicks
 * of boxes and choices, and after pickers, imports and series changes, with recalculating_
 * preventing nested passes. Saving, printing, export and filing go through the EditorHost.
 */
#include "forms/ui/FormEditor.h"
#include "util/ui/WindowPlacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "forms/FormMessages.h"
#include "forms/FormTypes.h"
#include "forms/rules/RuleEngine.h"
#include "forms/ui/DebtListImport.h"
#include "forms/ui/FormSheet.h"
#include "forms/ui/MorvekCalcEdit.h"
#include "forms/ui/MorvekEdit.h"
#include "forms/ui/PageControl.h"
#include "util/Interaction.h"
#include "util/ui/HelpViewer.h"

namespace {

// Marks the widget that stands for a radio group (its buttons are its children).
const char* const kRadioGroupProperty = "radioGroup";

// autoDefault is off, so Enter in the dialog never presses a tool button; handleKey decides what
// Enter does.
QPushButton* ToolButton(QWidget* parent, QHBoxLayout* row, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus); // the keyboard stays in the form; the buttons have their keys
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

} // namespace

EditorEntry EditorEntry::ForType(const FormType& type) {
    EditorEntry e;
    // The object name is the class name without its first character.
    e.objectName = type.className.mid(1);
    e.windowName = type.windowName();
    e.caption = type.editorCaption();
    // The picker buttons stand beside the fields the layout marks for them.
    try {
        // Leaves the picker fields at EditorEntry's defaults when the layout cannot be loaded.
        const std::shared_ptr<const FormLayout> layout = LayoutForType(type.typeCode());
        e.taxOfficeCodeField = layout->pickerField(u"office");
        e.taxOfficeNameField = layout->pickerField(u"office-name");
        e.oppField = layout->pickerField(u"opp");
    } catch (const LayoutError&) {
        // no layout: the window itself reports it when it is built
    }
    return e;
}

std::unique_ptr<FormEditorWindow> FormEditorWindow::Create(const QString& typeCode, EditorHost* host,
                                                           QWidget* parent) {
    const FormType* type = FindFormType(typeCode);
    // An unknown type code is reported as a LayoutError carrying the form message.
    if (!type) throw LayoutError(FormMessage(FormMsg::UnknownFormType).arg(typeCode).toStdString());
    auto doc = FormDocument::create(type->typeCode());
    return std::make_unique<FormEditorWindow>(std::move(doc), EditorEntry::ForType(*type), host, parent);
}

FormEditorWindow::FormEditorWindow(std::unique_ptr<FormDocument> document, const EditorEntry& entry,
                                   EditorHost* host, QWidget* parent)
    : QDialog(parent), doc_(std::move(document)), entry_(entry),
      host_(host ? host : &NullEditorHost::Instance()) {
    // The engine holds the document by reference, so doc_ must already be set here.
    engine_ = std::make_unique<RuleEngine>(*doc_);
    setObjectName(entry_.objectName);
    setWindowTitle(entry_.caption);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    // buildWindow comes first: buildSheets hands pages_ to BuildPages and may insert the single
    // sheet into splitter_. restorePlacement runs last because it needs the sheet width from
    // sheets_.
    buildWindow();
    buildSheets();

    // Connected after the widgets exist. Their first values come from showValue in
    // createFieldWidget, not from these signals.
    connect(doc_.get(), &FormDocument::fieldChanged, this, &FormEditorWindow::onFieldChanged);
    connect(doc_.get(), &FormDocument::seriesRowAdded, this,
            [this](int k, int i) { sheets_->BuildSeriesRow(k, i); });
    connect(doc_.get(), &FormDocument::seriesRowRemoved, this,
            [this](int k, int i) { sheets_->DropSeriesRow(k, i); });
    // The window sees key presses before its controls do.
    qApp->installEventFilter(this);
    // Focus changes drive the caption highlight and the scrolling to the focused field.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    SetTestTools(false); // the program shows them for /TEST
    restorePlacement();
}

FormEditorWindow::~FormEditorWindow() {
    // The controls go first, while the document and the rules they talk to still exist.
    qApp->removeEventFilter(this);
    // The filter and the application connections go first, so no key or focus-out during the
    // teardown starts a pass. Without the explicit qDeleteAll, the children would be deleted by
    // the QDialog base only after doc_, engine_ and sheets_ were already destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    doc_->disconnect(this);
    widgetOf_.clear();
    fieldOf_.clear();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void FormEditorWindow::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    panel1_ = new QWidget(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    auto* row1 = new QHBoxLayout(panel1_);
    row1->setContentsMargins(6, 5, 6, 3);
    row1->setSpacing(6);
    btnZapisz_ = ToolButton(panel1_, row1, QStringLiteral("btn_Zapisz"), QStringLiteral("&Zapisz"));
    QPushButton* porzuc = ToolButton(panel1_, row1, QStringLiteral("btn_Porzuc"), QStringLiteral("&Porzuć"));
    btnDrukuj_ = ToolButton(panel1_, row1, QStringLiteral("btn_Drukuj"), QStringLiteral("&Drukuj F8"));
    QPushButton* notatka =
        ToolButton(panel1_, row1, QStringLiteral("btn_Notatka"), QStringLiteral("Notatka"));
    btnPobierz_ =
        ToolButton(panel1_, row1, QStringLiteral("btn_PobierzDane"), QStringLiteral("P&obierz dane F11"));
    // Adds nothing for forms that do not offer the import.
    AddDebtListButton(*this, panel1_, row1); // PIT/WZ only
    row1->addStretch(1);
    btnTest_ = ToolButton(panel1_, row1, QStringLiteral("btn_Test"), QStringLiteral("Test"));
    chkNieObliczaj_ = new QCheckBox(QStringLiteral("bez EXPR"), panel1_);
    chkNieObliczaj_->setObjectName(QStringLiteral("chk_NieObliczaj"));
    chkNieObliczaj_->setFocusPolicy(Qt::NoFocus);
    row1->addWidget(chkNieObliczaj_);
    btnCzysc_ = ToolButton(panel1_, row1, QStringLiteral("btn_Czysc"), QStringLiteral("Czysc"));
    connect(btnZapisz_, &QPushButton::clicked, this, &FormEditorWindow::Zapisz);
    connect(porzuc, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDrukuj_, &QPushButton::clicked, this, &FormEditorWindow::Drukuj);
    connect(notatka, &QPushButton::clicked, this, &FormEditorWindow::Notatka);
    connect(btnPobierz_, &QPushButton::clicked, this, &FormEditorWindow::PobierzDane);
    connect(btnTest_, &QPushButton::clicked, this, &FormEditorWindow::FillWithFieldNumbers);
    connect(btnCzysc_, &QPushButton::clicked, this, &FormEditorWindow::ClearFields);
    // Recalculate and UpdateErrorHint also check the box itself, so with "bez EXPR" on, even the
    // hints stay as they are.
    connect(chkNieObliczaj_, &QCheckBox::toggled, this, [this](bool on) { engine_->disabled = on; });
    root->addWidget(panel1_);

    panel5_ = new QWidget(this);
    panel5_->setObjectName(QStringLiteral("Panel5"));
    auto* row5 = new QHBoxLayout(panel5_);
    row5->setContentsMargins(6, 0, 6, 4);
    row5->setSpacing(6);
    QPushButton* zal =
        ToolButton(panel5_, row5, QStringLiteral("btn_Zalaczniki"), QStringLiteral("&Edytuj załączniki"));
    QPushButton* xml =
        ToolButton(panel5_, row5, QStringLiteral("btn_EksportXML"), QStringLiteral("Eksport do pliku &XML"));
    QPushButton* clip = ToolButton(panel5_, row5, QStringLiteral("btn_EksportSchowek"),
                                   QStringLiteral("Eksport do schowka X&ML"));
    btnPodgladXml_ =
        ToolButton(panel5_, row5, QStringLiteral("btn_PodgladXML"), QStringLiteral("Podgląd XM&L"));
    // Stays off until an export to a file or to the clipboard succeeds (see EksportXml).
    btnPodgladXml_->setEnabled(false);
    QPushButton* send = ToolButton(panel5_, row5, QStringLiteral("btn_WyslijEDeklaracje"),
                                   QStringLiteral("Wyślij e-deklarację"));
    QPushButton* fetch =
        ToolButton(panel5_, row5, QStringLiteral("btn_PobierzUPO"), QStringLiteral("Pobierz UPO"));
    QPushButton* show =
        ToolButton(panel5_, row5, QStringLiteral("btn_PokazUPO"), QStringLiteral("Pokaż UPO"));
    connect(send, &QPushButton::clicked, this, [this] { EDeklaracja(FilingAction::Send); });
    connect(fetch, &QPushButton::clicked, this, [this] { EDeklaracja(FilingAction::FetchUpo); });
    connect(show, &QPushButton::clicked, this, [this] { EDeklaracja(FilingAction::ShowUpo); });
    row5->addStretch(1);
    connect(zal, &QPushButton::clicked, this, &FormEditorWindow::EdytujZalaczniki);
    connect(xml, &QPushButton::clicked, this, [this] { EksportXml(XmlTarget::File); });
    connect(clip, &QPushButton::clicked, this, [this] { EksportXml(XmlTarget::Clipboard); });
    connect(btnPodgladXml_, &QPushButton::clicked, this, [this] { EksportXml(XmlTarget::Preview); });
    root->addWidget(panel5_);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setChildrenCollapsible(false);
    // Without pages in the layout, pages_ stays null and buildSheets supplies one scroll area
    // instead.
    if (doc_->layout().pageCount > 0) {
        pages_ = new TPageControl(splitter_);
        pages_->setObjectName(QStringLiteral("Pages"));
        splitter_->addWidget(pages_);
    }
    errorHint_ = new QPlainTextEdit(splitter_);
    errorHint_->setObjectName(QStringLiteral("ErrorHintControl1"));
    errorHint_->setReadOnly(true);
    errorHint_->setFocusPolicy(Qt::NoFocus);
    errorHint_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    errorHint_->setMinimumHeight(50);
    QFont bold = errorHint_->font();
    bold.setBold(true);
    errorHint_->setFont(bold);
    QPalette hp = errorHint_->palette();
    hp.setColor(QPalette::Text, Qt::red);
    errorHint_->setPalette(hp);
    root->addWidget(splitter_, 1);
}

void FormEditorWindow::SetIsAttachment(bool on) {
    isAttachment_ = on;
    // An attachment has no export or filing row.
    panel5_->setVisible(!on);
}

void FormEditorWindow::SetTestTools(bool visible) {
    btnTest_->setVisible(visible);
    chkNieObliczaj_->setVisible(visible);
    btnCzysc_->setVisible(visible);
}

QScrollArea* FormEditorWindow::PageScrollArea(int index) const {
    // Without a page control, only index 0 exists: the single sheet.
    if (!pages_) return index == 0 ? singlePage_ : nullptr;
    return qobject_cast<QScrollArea*>(pages_->page(index));
}

// ---------------------------------------------------------------------------------------------
// Field widgets and the model

void FormEditorWindow::buildSheets() {
    // createField registers each new widget. forget unregisters the widgets of a container the
    // builder drops, such as a removed series row. pick goes to the tax office picker only for the
    // office code field; any other number goes to the organisation picker.
    FormSheetBuilder::Hooks hooks;
    hooks.createField = [this](FormField* f, QWidget* parent) { return createFieldWidget(f, parent); };
    hooks.forget = [this](QWidget* container) { unregister(container); };
    hooks.addRow = [this](const QString& button) { AddSeriesRow(button); };
    hooks.removeRow = [this](const QString& button) { RemoveSeriesRow(button); };
    hooks.taxOfficeField = entry_.taxOfficeCodeField;
    hooks.oppField = entry_.oppField;
    hooks.pick = [this](int number) {
        if (number == entry_.taxOfficeCodeField)
            FillTaxOfficeFields(entry_.taxOfficeCodeField, entry_.taxOfficeNameField);
        else
            FillOppField(entry_.oppField);
    };
    sheets_ = std::make_unique<FormSheetBuilder>(*doc_, font(), std::move(hooks));
    singlePage_ = sheets_->BuildPages(pages_);
    if (singlePage_) {
        // A form without pages has no page control: its one sheet stands above the hint memo.
        splitter_->insertWidget(0, singlePage_);
        splitter_->setStretchFactor(0, 1);
    }
}

QWidget* FormEditorWindow::createFieldWidget(FormField* f, QWidget* parent) {
    const FieldDef& d = f->def();
    const int n = f->number();
    QWidget* w = nullptr;
    switch (f->kind()) {
    case FieldKind::Edit: {
        auto* e = new TMorvekEdit(parent);
        e->setFieldNumber(n);
        if (!d.mask.isEmpty()) {
            e->setEditMask(d.mask);
            e->setCursorToStart(true);
        } else if (d.maxLength > 0) {
            e->setMaxLength(d.maxLength);
        }
        e->setUpperCase(d.upper);
        // Masked fields store the whole edit buffer with its literals; plain fields store the
        // text. Typed values do not start a pass here; the pass runs when the field is left.
        connect(e, &TMorvekEdit::bufferEdited, this, [this, e](const QString& buffer) {
            if (FormField* ff = fieldOf(e)) {
                if (ff->mask().isEmpty())
                    doc_->setText(ff, buffer);
                else
                    doc_->setEditBuffer(ff, buffer);
            }
        });
        w = e;
        break;
    }
    case FieldKind::Numeric: {
        auto* c = new TMorvekCalcEdit(parent);
        c->setFieldNumber(n);
        c->setDecimalPlaces(d.decimals);
        c->setDisplayFormat(d.displayFormat);
        c->setAlignLeft(d.alignLeft);
        c->setButtonVisible(false);
        // The count edit takes the object name of each series counting into this number. It is
        // read-only with the normal colour set to the disabled one.
        if (d.key == u"SERIA") {
            // The rows follow the count; only "Dodaj" and "Usuń" change it.
            for (const SeriesDef& s : doc_->layout().series)
                if (s.countField == d.number) c->setObjectName(QStringLiteral("seriesCountEdt_%1").arg(s.k));
            c->setReadOnly(true);
            c->setColorNormal(c->colorDisabled());
        }
        connect(c, &TMorvekCalcEdit::valueEdited, this, [this, c](double v) {
            FormField* ff = fieldOf(c);
            // setNumber refuses values beyond the box's maximum and gathers the reasons. showValue
            // puts the kept value back into the widget.
            if (ff && !doc_->setNumber(ff, v)) {
                // Beyond the box's maximum: say so and show the value the box keeps.
                const QStringList why = doc_->takeRefusals();
                showValue(c, ff);
                ShowBox(BoxWarning, FormMessage(FormMsg::ValueRefused) + why.join(QStringLiteral("\r\n")));
            }
        });
        w = c;
        break;
    }
    case FieldKind::Check: {
        auto* b = new QCheckBox(f->label(), parent);
        connect(b, &QCheckBox::clicked, this, [this, b](bool on) {
            if (FormField* ff = fieldOf(b)) {
                doc_->setChecked(ff, on);
                // Clicks run a pass at once; typed values wait until the field is left.
                Recalculate();
            }
        });
        w = b;
        break;
    }
    case FieldKind::Radio: {
        auto* b = new QRadioButton(f->label(), parent);
        b->setAutoExclusive(false); // the document clears the other choices of the box
        connect(b, &QRadioButton::clicked, this, [this, b] {
            if (FormField* ff = fieldOf(b)) {
                doc_->setChecked(ff, true);
                // The widget takes the document's state back, which may differ from what the click
                // asked for.
                b->setChecked(ff->checked());
                Recalculate();
            }
        });
        w = b;
        break;
    }
    case FieldKind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setTabChangesFocus(true);
        const int limit = d.maxLength;
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, limit] {
            if (FormField* ff = fieldOf(memo)) {
                QString t = memo->toPlainText();
                // For example, with limit 10, "abcd\nefgh\nij" stores as 14 characters. The walk
                // keeps "abcd\nefgh" (4 + 2 + 4 = 10), since the next line break would make 12.
                // The cursor is clamped to the kept text.
                if (limit > 0 && t.size() + t.count(u'\n') > limit) {
                    // The box takes at most `limit` characters as stored (a line break is two):
                    // what is typed or pasted past them is cut off.
                    qsizetype keep = 0, stored = 0;
                    while (keep < t.size() && stored + (t[keep] == u'\n' ? 2 : 1) <= limit)
                        stored += t[keep++] == u'\n' ? 2 : 1;
                    const int position = std::min(memo->textCursor().position(), int(keep));
                    memo->setPlainText(t.left(keep)); // comes back here within the limit
                    QTextCursor cursor = memo->textCursor();
                    cursor.setPosition(position);
                    memo->setTextCursor(cursor);
                    return;
                }
                // The document holds CRLF breaks. Comparing first avoids a write when only the
                // form of the breaks differs.
                t.replace(u'\n', QStringLiteral("\r\n"));
                if (t != ff->text()) doc_->setText(ff, t);
            }
        });
        w = memo;
        break;
    }
    case FieldKind::Caption:
        w = new QLabel(parent);
        break;
    case FieldKind::ComboList:
    case FieldKind::ComboText: {
        auto* combo = new QComboBox(parent);
        combo->addItems(d.items);
        if (f->kind() == FieldKind::ComboText) {
            combo->setEditable(true);
            connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString& t) {
                if (FormField* ff = fieldOf(combo)) doc_->setText(ff, t);
            });
        } else {
            // A list combo stores the chosen index as text. activated fires only on a choice by
            // the person, not on setCurrentIndex from showValue.
            connect(combo, &QComboBox::activated, this, [this, combo](int index) {
                if (FormField* ff = fieldOf(combo)) doc_->SetControlValue(ff, QString::number(index));
            });
        }
        w = combo;
        break;
    }
    case FieldKind::RadioGroup: {
        auto* box = new QWidget(parent);
        box->setProperty(kRadioGroupProperty, true);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(box);
        for (int i = 0; i < d.items.size(); ++i) {
            auto* b = new QRadioButton(d.items[i], box);
            group->addButton(b, i);
            row->addWidget(b);
            // The first choice takes the focus for the whole group, and each button's id is its
            // item index.
            if (i == 0) box->setFocusProxy(b);
        }
        row->addStretch(1);
        box->setFocusPolicy(Qt::StrongFocus);
        connect(group, &QButtonGroup::idClicked, this, [this, box](int id) {
            if (FormField* ff = fieldOf(box)) {
                doc_->SetControlValue(ff, QString::number(id));
                Recalculate();
            }
        });
        w = box;
        break;
    }
    }
    // Every field widget gets its number in the tooltip and in "Tag". It is then registered in
    // both maps and shows the document's value.
    if (w->objectName().isEmpty()) w->setObjectName(QStringLiteral("Pole%1").arg(n));
    w->setToolTip(QStringLiteral("Pole %1").arg(n));
    w->setProperty("Tag", n);
    widgetOf_.insert(f, w);
    fieldOf_.insert(w, f);
    showValue(w, f);
    return w;
}

// The static casts rely on createFieldWidget having made the widget for the field's kind. Each
// case sets only what differs, so an echo from the document keeps the cursor and emits nothing
// new.
void FormEditorWindow::showValue(QWidget* w, const FormField* f) {
    switch (f->kind()) {
    case FieldKind::Edit: {
        auto* e = static_cast<TMorvekEdit*>(w);
        if (e->isMasked()) {
            if (e->editBuffer() != f->editBuffer()) e->setEditBuffer(f->editBuffer());
        } else if (e->text() != f->text()) {
            e->setPlainText(f->text());
        }
        break;
    }
    case FieldKind::Numeric: {
        auto* c = static_cast<TMorvekCalcEdit*>(w);
        if (c->value() != f->value()) c->setValue(f->value());
        break;
    }
    case FieldKind::Check:
    case FieldKind::Radio: {
        auto* b = static_cast<QAbstractButton*>(w);
        if (b->isChecked() != f->checked()) b->setChecked(f->checked());
        break;
    }
    case FieldKind::Memo: {
        auto* memo = static_cast<QPlainTextEdit*>(w);
        QString t = f->text();
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (memo->toPlainText() != t) memo->setPlainText(t);
        break;
    }
    case FieldKind::Caption:
        static_cast<QLabel*>(w)->setText(f->text());
        break;
    case FieldKind::ComboList:
        static_cast<QComboBox*>(w)->setCurrentIndex(f->index());
        break;
    case FieldKind::ComboText: {
        auto* combo = static_cast<QComboBox*>(w);
        if (combo->currentText() != f->text()) combo->setEditText(f->text());
        break;
    }
    case FieldKind::RadioGroup:
        if (auto* group = w->findChild<QButtonGroup*>())
            if (QAbstractButton* b = group->button(f->index())) b->setChecked(true);
        break;
    }
    // WA_ForceDisabled is set only when setEnabled(false) was called on this widget itself. It
    // equals f->enabled() exactly when the widget and the field disagree, and only then is the
    // state changed.
    if (w->testAttribute(Qt::WA_ForceDisabled) == f->enabled()) w->setEnabled(f->enabled());
}

void FormEditorWindow::onFieldChanged(FormField* f) {
    // Fields without a widget are ignored.
    if (QWidget* w = widgetOf_.value(f)) showValue(w, f);
}

void FormEditorWindow::unregister(QWidget* container) {
    // Walks the container's descendants (not the container itself), dropping each from both maps
    // and from the builder.
    for (QWidget* w : container->findChildren<QWidget*>()) {
        if (FormField* f = fieldOf_.take(w)) widgetOf_.remove(f);
        sheets_->Forget(w);
    }
}

QWidget* FormEditorWindow::registeredField(QWidget* w) const {
    // Walks up the parents, so a part inside a field widget (a choice of a radio group, a combo's
    // line edit) yields the field widget. Stops at the window.
    for (; w && w != this; w = w->parentWidget())
        if (fieldOf_.contains(w)) return w;
    return nullptr;
}

QWidget* FormEditorWindow::FieldWidget(int number) const {
    // Null when the number has no control or the control has no widget.
    return widgetOf_.value(doc_->FindFieldControl(number));
}

QList<QWidget*> FormEditorWindow::FieldWidgets() const {
    QList<QWidget*> out;
    // In the document's field order. Fields without a widget are left out.
    for (int i = 0; i < doc_->fieldCount(); ++i)
        if (QWidget* w = widgetOf_.value(doc_->fieldAt(i))) out << w;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Rules

void FormEditorWindow::LoadRules(const QString& fileName) {
    engine_->LoadRules(fileName);
    // A missing rule file leaves the form without rules. The hints of the first pass are shown
    // either way.
    showHints();
}

QString FormEditorWindow::EvaluateRule(const QString& expression) {
    return engine_->EvaluateRule(expression);
}

void FormEditorWindow::Recalculate() {
    if (chkNieObliczaj_->isChecked() || recalculating_) return;
    recalculating_ = true; // a MESSAGEBOX of a rule moves the focus; that exit must not start a pass
    engine_->RunPass();
    recalculating_ = false;
    // The hints are refreshed after the pass, so they read the values it computed.
    UpdateErrorHint();
}

void FormEditorWindow::UpdateErrorHint() {
    if (chkNieObliczaj_->isChecked()) return;
    engine_->UpdateErrorHint();
    showHints();
}

void FormEditorWindow::showHints() {
    const QString text = engine_->ErrorHints().join(u'\n');
    // Setting only on change keeps the memo's scroll position.
    if (errorHint_->toPlainText() != text) errorHint_->setPlainText(text);
}

// ---------------------------------------------------------------------------------------------
// Showing, saving, closing

void FormEditorWindow::PrepareShow() {
    // Runs once, on the first show.
    if (prepared_) return;
    prepared_ = true;
    // LoadRules runs a first pass, so the baseline taken at the end already holds the computed
    // values. IsModified then does not count rule output as edits.
    LoadRules(entry_.windowName + QStringLiteral(".EXP"));
    if (pages_) pages_->setCurrentIndex(0);
    // Focuses field 1 only when it has a widget and that widget is enabled.
    if (QWidget* first = FieldWidget(1); first && first->isEnabled()) first->setFocus(Qt::OtherFocusReason);
    btnPodgladXml_->setEnabled(false);
    saveCount_ = 0;
    // The hints from the rule load are cleared, so a new document starts with an empty memo.
    errorHint_->clear();
    // A stored document shows its problems at once, not only after the first field is left.
    if (!isNew_) showHints();
    baselineText_ = doc_->BuildDocumentText();
}

void FormEditorWindow::showEvent(QShowEvent* e) {
    PrepareShow();
    QDialog::showEvent(e);
}

bool FormEditorWindow::IsModified() const {
    // A stored document is modified when its text differs from the text of the last save
    // (storedText_).
    if (!isNew_) return doc_->BuildDocumentText() != storedText_;
    QString joined;
    for (int i = 0; i < doc_->fieldCount(); ++i) {
        const FormField* f = doc_->fieldAt(i);
        if (f->number() > 0 && f->kind() == FieldKind::Edit) joined += doc_->ReadValue(f);
    }
    // In a new document, typed Edit text counts as work once more than five characters remain
    // after dots, dashes and surrounding spaces are dropped. For example, "12-345" leaves 5 and is
    // not enough on its own.
    joined.remove(u'.');
    joined.remove(u'-');
    if (joined.trimmed().size() > 5) return true;
    // Amounts and boxes typed into a new document are work too; closing must not drop them silently.
    return prepared_ && doc_->BuildDocumentText() != baselineText_;
}

bool FormEditorWindow::SaveIntermediate(bool recalculate) {
    if (recalculate) Recalculate();
    // A failed save has already been reported by the host, so nothing more is said here.
    const EditorHost::SaveResult r = host_->SaveDocument(*this, isNew_, isAttachment_);
    if (!r.saved) return false;
    // saveCount_ counts the saves that changed the stored text. done() asks before a rejected
    // close whenever it is above 0, even when nothing changed since.
    if (r.textChanged) ++saveCount_;
    // After the first successful save, later saves update the same row instead of appending.
    isNew_ = false;
    storedText_ = doc_->BuildDocumentText();
    return true;
}

void FormEditorWindow::done(int result) {
    // An accepted close (Zapisz) is never questioned, and Abandon bypasses the question entirely.
    if (result != QDialog::Accepted && (saveCount_ > 0 || IsModified())) {
        // Two plain choices: a "Nie" beside "Anuluj" left the person guessing what it would do.
        if (AskChoice(FormMessage(FormMsg::CloseWithoutSaving), BoxCaption(BoxWarning),
                      FormMessage(FormMsg::CloseWithoutSavingYes),
                      FormMessage(FormMsg::CloseWithoutSavingNo)) != BoxResult::Yes)
            return;
    }
    savePlacement();
    QDialog::done(result);
}

void FormEditorWindow::Abandon() {
    savePlacement();
    QDialog::done(QDialog::Rejected);
}

void FormEditorWindow::Zapisz() {
    // The pass runs before accept, so the document is closed with its computed values.
    Recalculate();
    accept();
}

void FormEditorWindow::Drukuj() {
    // Printing works on the saved, recalculated document. One template prints at once; several
    // open a menu under the button, and dismissing it prints nothing.
    if (!SaveIntermediate(true)) return;
    const QStringList templates = host_->PrintTemplates(*this);
    if (templates.isEmpty()) {
        ShowBox(BoxInfo, FormMessage(FormMsg::NoPrintScripts));
        return;
    }
    if (templates.size() == 1) {
        host_->Print(*this, 0);
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenuPrint"));
    for (int i = 0; i < templates.size(); ++i)
        menu.addAction(templates[i])->setData(i);
    if (QAction* chosen = menu.exec(btnDrukuj_->mapToGlobal(QPoint(0, btnDrukuj_->height()))))
        host_->Print(*this, chosen->data().toInt());
}

void FormEditorWindow::Notatka() {
    host_->EditNotes(*this);
}

void FormEditorWindow::PobierzDane() {
    QString text;
    if (!host_->ImportData(*this, &text)) return;
    // The imported text replaces the field values and is followed by one pass.
    doc_->ApplyDocumentText(text);
    Recalculate();
}

void FormEditorWindow::EdytujZalaczniki() {
    // Saves without a pass because the host's attachment list works on the stored document. The
    // pass follows the editing.
    if (!SaveIntermediate(false)) return;
    host_->EditAttachments(*this);
    Recalculate();
}

void FormEditorWindow::EksportXml(XmlTarget target) {
    // An attachment goes out only inside its declaration: say so before anything is stored.
    if (const FormType* type = FindFormType(QStringLiteral("T") + entry_.windowName);
        type && type->isAttachment()) {
        ShowBox(BoxWarning, FormMessage(FormMsg::NoXmlTemplate));
        return;
    }
    if (!SaveIntermediate(true)) return;
    // A preview never enables itself; only an export to a file or to the clipboard does.
    if (host_->ExportXml(*this, target) && target != XmlTarget::Preview) btnPodgladXml_->setEnabled(true);
}

void FormEditorWindow::EDeklaracja(FilingAction action) {
    // Only sending stores the document first; fetching and showing the UPO go to the host as they
    // are.
    if (action == FilingAction::Send && !SaveIntermediate(true)) return;
    host_->FileDeclaration(*this, action);
}

void FormEditorWindow::restorePlacement() {
    // Without a screen, a 1280×1000 area is assumed. For example, a 1000 px sheet on a 1920×1040
    // area gives 1060×900, which a stored placement may then override. The hint memo starts at 70
    // px high.
    QRect area(0, 0, 1280, 1000);
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    const QSize size(qMin(sheets_->SheetWidth() + 60, area.width() - 20), qMin(900, area.height() - 40));
    resize(size);
    const bool maximised = RestoreWindowPlacement(*this, objectName(), PlacementParts::Size);
    if (maximised) setWindowState(windowState() | Qt::WindowMaximized);
    if (splitter_) splitter_->setSizes({height() - 150, 70});
}

void FormEditorWindow::savePlacement() {
    SaveWindowPlacement(*this, objectName(), PlacementParts::Size);
}

// ---------------------------------------------------------------------------------------------
// Test tools, pickers, series

void FormEditorWindow::FillWithFieldNumbers() {
    for (int i = 0; i < doc_->fieldCount(); ++i) {
        FormField* f = doc_->fieldAt(i);
        // Row 0 of a series is its template. It is skipped with the counts and the unnumbered
        // fields, so each remaining field shows its own number.
        const bool hiddenTemplate = f->seriesK() > 0 && f->seriesRow() == 0;
        if (f->number() <= 0 || hiddenTemplate || f->def().key == u"SERIA") continue;
        doc_->SetControlValue(f, QString::number(f->number()));
    }
}

void FormEditorWindow::ClearFields() {
    // Series counts stay: the rows on screen still exist, and a count of 0 beside them would make
    // the next "Dodaj" number a second row 1.
    QList<QPair<FormField*, double>> counts;
    for (const SeriesDef& s : doc_->layout().series)
        if (FormField* c = doc_->FindFieldControl(s.countField)) counts << qMakePair(c, c->value());
    doc_->ClearFields();
    // Puts the counts back after the document is cleared.
    for (const auto& [c, v] : counts)
        doc_->setNumber(c, v);
}

void FormEditorWindow::FillTaxOfficeFields(int codeField, int nameField) {
    FormField* codeF = doc_->FindFieldControl(codeField);
    QString current = codeF ? doc_->GetFieldText(codeField).trimmed() : QString();
    // Only a four-character code is passed on; anything else opens the register unpositioned.
    if (current.size() != 4) current.clear();
    QString code, name;
    if (!host_->PickTaxOffice(*this, current, &code, &name)) return;
    if (codeF) doc_->SetControlValue(codeF, code);
    // The name goes into every Edit field carrying the name number. It is written even when the
    // code field is missing.
    for (int i = 0; i < doc_->fieldCount(); ++i) {
        FormField* f = doc_->fieldAt(i);
        if (f->number() == nameField && f->kind() == FieldKind::Edit) doc_->SetControlValue(f, name);
    }
    Recalculate();
}

void FormEditorWindow::FillOppField(int krsField) {
    FormField* f = doc_->FindFieldControl(krsField);
    if (!f) return;
    QString current = doc_->GetFieldText(krsField).trimmed();
    // Only a ten-character KRS number is passed on, and at most ten characters are written back.
    if (current.size() != 10) current.clear();
    QString krs;
    if (!host_->PickOrganisation(*this, current, &krs)) return;
    doc_->SetControlValue(f, krs.left(10));
    Recalculate();
}

void FormEditorWindow::AddSeriesRow(const QString& buttonName) {
    // The rows on screen follow through seriesRowAdded, then one pass runs.
    doc_->AddSeriesRow(buttonName);
    Recalculate();
}

void FormEditorWindow::RemoveSeriesRow(const QString& buttonName) {
    doc_->RemoveSeriesRow(buttonName);
    Recalculate();
}

void FormEditorWindow::ExpandSeries(const QString& seriesText) {
    // Expands the series without running a pass.
    doc_->ExpandSeries(seriesText);
}

// ---------------------------------------------------------------------------------------------
// Pages and the keyboard

void FormEditorWindow::GoToPage(int code) {
    // Codes: -1 first page, -2 last, -3 next, -4 previous, anything else a page index. A move
    // outside the pages, or to the current page, does nothing; there is no wrapping.
    if (!pages_ || pages_->count() == 0) return;
    const int current = pages_->currentIndex();
    int index = code;
    switch (code) {
    case -1:
        index = 0;
        break;
    case -2:
        index = pages_->count() - 1;
        break;
    case -3:
        index = current + 1;
        break;
    case -4:
        index = current - 1;
        break;
    default:
        break;
    }
    if (index < 0 || index >= pages_->count() || index == current) return;
    // Taken before the move, since the move shifts the focus.
    const bool leavingField = registeredField(QApplication::focusWidget()) != nullptr;
    // One exit for the whole move, not one for every widget the focus passes on the way.
    recalculating_ = true;
    pages_->setCurrentIndex(index);
    focusFirstFieldOfPage(index);
    recalculating_ = false;
    if (leavingField) Recalculate();
}

QList<QWidget*> FormEditorWindow::navigationOrder() const {
    struct Entry {
        int page;
        QPoint pos;
        QWidget* w;
    };
    QList<QScrollArea*> areas;
    if (pages_)
        for (int p = 0; p < pages_->count(); ++p)
            areas << qobject_cast<QScrollArea*>(pages_->page(p));
    else if (singlePage_)
        areas << singlePage_;
    QList<Entry> entries;
    for (auto it = fieldOf_.cbegin(); it != fieldOf_.cend(); ++it) {
        QWidget* w = it.key();
        // Only enabled widgets that take tab focus and are visible within their sheet are
        // included. Widgets outside every sheet are dropped.
        if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        for (int p = 0; p < areas.size(); ++p) {
            QWidget* sheetHost = areas[p] ? areas[p]->widget() : nullptr;
            if (!sheetHost || !sheetHost->isAncestorOf(w)) continue;
            // Positions are taken in the sheet's own coordinates, so scrolling does not change the
            // order.
            if (w->isVisibleTo(sheetHost)) entries.append({p, w->mapTo(sheetHost, QPoint(0, 0)), w});
            break;
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.page != b.page) return a.page < b.page;
        if (a.pos.y() != b.pos.y()) return a.pos.y() < b.pos.y();
        return a.pos.x() < b.pos.x();
    });
    QList<QWidget*> out;
    out.reserve(entries.size());
    for (const Entry& e : entries)
        out << e.w;
    return out;
}

void FormEditorWindow::moveFocus(bool forward) {
    const QList<QWidget*> order = navigationOrder();
    if (order.isEmpty()) return;
    const int at = order.indexOf(registeredField(QApplication::focusWidget()));
    // Wraps at both ends. For example, with 5 widgets, backward from index 0 gives (0 - 1 + 5) % 5
    // = 4. When the focus is in no field, both directions start at index 0.
    const int next = at < 0 ? 0 : (at + (forward ? 1 : -1) + int(order.size())) % int(order.size());
    QWidget* target = order[next];
    // The page holding the target is shown before the focus is set.
    if (pages_) {
        for (int p = 0; p < pages_->count(); ++p)
            if (pages_->page(p)->isAncestorOf(target) && p != pages_->currentIndex())
                pages_->setCurrentIndex(p);
    }
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void FormEditorWindow::focusFirstFieldOfPage(int index) {
    QScrollArea* area = PageScrollArea(index);
    if (!area) return;
    // The first widget of the navigation order inside that page's area.
    for (QWidget* w : navigationOrder())
        if (area->isAncestorOf(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

bool FormEditorWindow::handleKey(QWidget* target, QKeyEvent* e) {
    // Returns true when the key is consumed here, false to let it reach its widget.
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool plain =
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier));
    auto isMemo = [](QWidget* w) { return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w); };
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Ctrl+Enter goes to the widget. An open calculator keeps Enter for itself.
        if (ctrl) return false;
        if (isMemo(target)) return true; // neither a new line nor a move
        auto* calc = qobject_cast<TMorvekCalcEdit*>(target);
        if (calc && calc->isCalculatorShown()) return false;
        moveFocus(true);
        return true;
    }
    case Qt::Key_Escape:
        // reject goes through done, which asks before dropping work.
        reject();
        return true;
    case Qt::Key_PageUp:
        // Ctrl+PageUp and Ctrl+PageDown go to the first and the last page.
        GoToPage(ctrl ? -1 : -4);
        return true;
    case Qt::Key_PageDown:
        GoToPage(ctrl ? -2 : -3);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!plain) return false;
        // Combos, lists, memos, and anything inside a radio group or a combo keep their own arrow
        // keys.
        if (qobject_cast<QComboBox*>(target) || qobject_cast<QAbstractItemView*>(target) || isMemo(target))
            return false;
        for (QWidget* w = target; w && w != this; w = w->parentWidget())
            if (w->property(kRadioGroupProperty).toBool() || qobject_cast<QComboBox*>(w)) return false;
        moveFocus(e->key() == Qt::Key_Down);
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        // Shift+Tab arrives as Backtab, which always moves backward. Ctrl or Alt with Tab is left
        // to Qt.
        moveFocus(e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        return true;
    }
    case Qt::Key_F2:
        if (!plain) return false;
        // The function keys click the buttons, so they take the same path as the mouse. They act
        // only without modifiers.
        btnZapisz_->click();
        return true;
    case Qt::Key_F8:
        if (!plain) return false;
        btnDrukuj_->click();
        return true;
    case Qt::Key_F11:
        if (!plain) return false;
        btnPobierz_->click();
        return true;
    case Qt::Key_F1:
        if (!plain) return false;
        ShowHelpWindow(this, FormHelpPage(entry_.windowName), entry_.windowName);
        return true;
    default:
        return false;
    }
}

bool FormEditorWindow::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    // The filter is installed on the application, so it sees the events of every object.
    if (type != QEvent::KeyPress && type != QEvent::FocusOut) return QDialog::eventFilter(watched, e);
    auto* w = qobject_cast<QWidget*>(watched);
    // isAncestorOf does not cross window boundaries, so popups and other windows are not handled
    // here.
    if (!w || (w != this && !isAncestorOf(w))) return QDialog::eventFilter(watched, e);
    if (type == QEvent::KeyPress) {
        if (handleKey(w, static_cast<QKeyEvent*>(e))) return true;
        return QDialog::eventFilter(watched, e);
    }
    // Leaving a field runs the rules; a deactivated window or a popup of the field is no exit.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    // Leaving a registered field runs a pass unless recalculating_ says a pass or a page move is
    // under way.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !recalculating_ &&
        registeredField(w))
        Recalculate();
    return QDialog::eventFilter(watched, e);
}

void FormEditorWindow::onFocusChanged(QWidget* now) {
    // The caption highlighted for the previous field gets its saved colour back.
    if (highlightedCaption_) {
        QPalette p = highlightedCaption_->palette();
        p.setColor(QPalette::WindowText, captionColor_);
        highlightedCaption_->setPalette(p);
        highlightedCaption_ = nullptr;
    }
    // Focus outside the window, or on no field, leaves nothing highlighted.
    QWidget* field = now && isAncestorOf(now) ? registeredField(now) : nullptr;
    if (!field) return;
    if (QLabel* caption = sheets_->RowCaption(field)) {
        // The caption's own colour is saved before it turns dark red, so it can be restored on the
        // next focus change.
        captionColor_ = caption->palette().color(QPalette::WindowText);
        QPalette p = caption->palette();
        p.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
        caption->setPalette(p);
        highlightedCaption_ = caption;
    }
    for (QWidget* a = field->parentWidget(); a; a = a->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(a)) {
            // Only the nearest scroll area is asked, with margins of 40 and 56 px around the
            // field.
            area->ensureWidgetVisible(field, 40, 56);
            break;
        }
}
