// The help pages: every form type has its own, F1 in the form's window opens it, the pages share
// one stylesheet, every link leads somewhere, and the generated pages match the data they are
// written from.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

#include "forms/FormTypes.h"
#include "forms/ui/FormEditor.h"
#include "support/ShippedDataWindows.h"
#include "util/Encoding.h"
#include "util/Folders.h"
#include "util/ui/HelpViewer.h"

namespace {

class HelpPagesTest : public ShippedDataWindowTest {
protected:
    static QTextBrowser* HelpBrowser() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"frmPomoc" && w->isVisible())
                return w->findChild<QTextBrowser*>(QStringLiteral("Web"));
        return nullptr;
    }
    // The first top-level heading of a shown page.
    static QTextBlock Heading(const QTextDocument* doc) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() == 1) return b;
        return {};
    }
};

TEST_F(HelpPagesTest, F1InEveryFormOpensThatFormsOwnPage) {
    for (const FormType& type : AllFormTypes()) {
        const QString code = type.typeCode();
        SCOPED_TRACE(code.toStdString());
        const QString page = DataFolder() + QStringLiteral("help/Formularze/") + type.windowName() + ".html";
        ASSERT_TRUE(QFileInfo(page).isFile());

        auto w = FormEditorWindow::Create(code);
        ShowActive(*w);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, Qt::Key_F1);
        QTextBrowser* help = HelpBrowser();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->source().toLocalFile(), page);
        // The page is the form's: its heading is the name the program gives the form, drawn in
        // the colour of the shared stylesheet.
        const QTextBlock heading = Heading(help->document());
        ASSERT_TRUE(heading.isValid());
        EXPECT_EQ(heading.text(), OfficialFormName(code));
        EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(),
                  QColor(QStringLiteral("#1f3a6e")));
        EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("Co program oblicza")));
        if (const QString shots = qEnvironmentVariable("SUMARIS_SHOTS"); !shots.isEmpty())
            help->window()->grab().save(shots + QStringLiteral("/help_%1.png").arg(code));
        w->Abandon();
    }
    // A window without a page of its own falls back to the page on filling in forms.
    EXPECT_EQ(FormHelpPage(QStringLiteral("FRMPIT_NIEMA")),
              HelpPagePath(QStringLiteral("Wypelnianie_formularzy")));
}

TEST_F(HelpPagesTest, PagesShareOneStylesheetAndEveryLinkLeadsSomewhere) {
    const QString help = DataFolder() + QStringLiteral("help");
    ASSERT_TRUE(QFileInfo(help + QStringLiteral("/pomoc.css")).isFile());
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    int pages = 0;
    for (QDirIterator it(help, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++pages;
        EXPECT_FALSE(text.contains(QStringLiteral("<style"))) << "a page of its own style";
        EXPECT_TRUE(text.contains(QStringLiteral("href=\"../pomoc.css\"")));
        for (auto m = link.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            const QUrl url(target);
            if (!url.scheme().isEmpty()) continue; // a web or mail address
            const QString file = QFileInfo(path).dir().filePath(url.path());
            EXPECT_TRUE(url.path().isEmpty() || QFileInfo(file).isFile())
                << "broken link " << target.toStdString();
        }
    }
    EXPECT_GT(pages, int(AllFormTypes().size()));

    // Every help node of the menu has its page.
    QFile menu(DataFolder() + QStringLiteral("Menu.dat"));
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    for (const QString& line : FromWin1250(menu.readAll()).split(QStringLiteral("\r\n"))) {
        const QStringList node = line.split(u';');
        if (node.size() == 4 && node[1] == u"HTML") {
            EXPECT_FALSE(HelpPagePath(HelpTopicOf(node[3])).isEmpty()) << node[3].toStdString();
        }
    }
}

TEST_F(HelpPagesTest, GeneratedPagesMatchTheDataTheyAreWrittenFrom) {
    // The form pages are written by scripts/gen-help-pages.py from the layouts, rule files,
    // attachment list, import definitions and print list: a change to those without running it
    // leaves a page that says something else than the program does.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QProcess p;
    p.start(python, {QStringLiteral(SOURCE_ROOT "/scripts/gen-help-pages.py"), QStringLiteral("--check")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString()
                               << p.readAllStandardError().toStdString()
                               << "\nrun scripts/gen-help-pages.py and commit the pages";
}

} // namespace
