/*
 * Finds help pages in the data folder and shows them in one help window shared by the whole
 * program. The window is held in g_help, which becomes null when the dialog is deleted on close,
 * so the next ShowHelpWindow builds a new one. A request from a different parent deletes the
 * current window and builds a new one over that parent.
 */
#include "util/ui/HelpViewer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "util/CodePage.h"
#include "util/Folders.h"
#include "util/TaxYear.h"
#include "util/UtilMessages.h"

namespace {
QPointer<QDialog> g_help;
} // namespace

QString HelpTopicOf(const QString& caption) {
    QString topic = caption.trimmed();
    // Surrounding blanks are trimmed first so that they do not become underscores.
    topic.replace(u' ', u'_');
    return ConvertCodePage(CpLatin, topic);
}

QString HelpPagePath(const QString& topic) {
    if (topic.isEmpty()) return {};
    // The topic names both the folder and the page: "Wypelnianie_formularzy" gives
    // help/Wypelnianie_formularzy/Wypelnianie_formularzy.html.
    return FindDataFile(QStringLiteral("help/") + topic + u'/' + topic + QStringLiteral(".html"));
}

QString FormHelpPage(const QString& windowName) {
    const QString own =
        FindDataFile(QStringLiteral("help/Formularze/") + windowName + QStringLiteral(".html"));
    return own.isEmpty() ? HelpPagePath(QStringLiteral("Wypelnianie_formularzy")) : own;
}

QTextBrowser* ShowHelpWindow(QWidget* parent, const QString& pagePath, const QString& wanted) {
    // One help window; a new request from another window moves it over that one.
    if (g_help && g_help->parentWidget() != parent) delete g_help.data();
    if (!g_help) {
        auto* dialog = new QDialog(parent, Qt::Window);
        dialog->setObjectName(QStringLiteral("frmPomoc"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(UtilMessage(UtilMsg::HelpTitle) + ProgramTitle());
        dialog->resize(760, 600);
        auto* browser = new QTextBrowser(dialog);
        browser->setObjectName(QStringLiteral("Web"));
        browser->setOpenExternalLinks(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(browser, 1);
        layout->addWidget(buttons);
        g_help = dialog;
    }
    // The browser is found by its objectName, so it must keep the name Web.
    auto* browser = g_help->findChild<QTextBrowser*>(QStringLiteral("Web"));
    // An empty path shows the missing-page text instead; the requested name is HTML-escaped first,
    // and "help" stands in when no name is given.
    if (pagePath.isEmpty())
        browser->setHtml(UtilMessage(UtilMsg::HelpPageMissing)
                             .arg((wanted.isEmpty() ? QStringLiteral("help") : wanted).toHtmlEscaped()));
    else
        browser->setSource(QUrl::fromLocalFile(pagePath));
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return browser;
}
