// The program password: at most four attempts, and the main window closing after them.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/ScriptedInteraction.h"

#include "app/ui/AppWindows.h"
#include "app/ui/LoginWindow.h"
#include "app/ui/MainWindow.h"
#include "store/GlobalKonfig.h"
#include "util/Folders.h"

namespace {

// Types one entry each time the dialog shows ("\x1b" presses Escape) and notes the status line
// it showed.
class Person : public QObject {
public:
    // Filtering the dialog's events lets the person react each time the dialog is shown, including
    // each repeated show inside RunLoginLoop.
    Person(Tfrm_Login& dialog, QStringList entries) : dialog_(dialog), entries_(std::move(entries)) {
        dialog.installEventFilter(this);
    }
    QStringList statusSeen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The zero-delay timer defers the typing until the dialog's own loop is running. Returning
        // false lets the show go ahead.
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] {
                statusSeen << dialog_.lbl_Status->text();
                // Each show must start with an empty field, so a wrong entry is never carried over
                // to the next attempt.
                EXPECT_TRUE(dialog_.ed_Haslo->text().isEmpty());
                // Once the entries run out, the person presses Escape.
                const QString entry = entries_.isEmpty() ? QString("\x1b") : entries_.takeFirst();
                if (entry == "\x1b") {
                    QTest::keyClick(dialog_.ed_Haslo, Qt::Key_Escape);
                    return;
                }
                QTest::keyClicks(dialog_.ed_Haslo, entry);
                QTest::keyClick(dialog_.ed_Haslo, Qt::Key_Return);
            });
        return false;
    }

private:
    Tfrm_Login& dialog_;
    QStringList entries_;
};

// The status list is one line per show. In the second case, "tajne 1" and " Tajne 1" fail, so case
// and a leading space both matter. In the third case, the fifth entry is never typed because the
// loop stops after four.
TEST(LoginLoop, FourAttemptsAtMost) {
    const QStringList all{"", "Niepoprawne hasło", "Znowu niepoprawne!", "Ostatnia próba!"};
    const struct {
        const char* name;
        QStringList entries;
        bool passes;
        QStringList seen;
    } cases[] = {
        {"right at once", {"Tajne 1"}, true, all.mid(0, 1)},
        {"right at the fourth", {"x", "tajne 1", " Tajne 1", "Tajne 1"}, true, all},
        {"four wrong", {"a", "b", "c", "d", "Tajne 1"}, false, all},
        {"escape at once", {"\x1b"}, false, all.mid(0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tfrm_Login dialog;
        Person person(dialog, c.entries);
        EXPECT_EQ(RunLoginLoop(dialog, "Tajne 1"), c.passes);
        EXPECT_EQ(person.statusSeen, c.seen);
    }
}

// The program password is set to "abc" in the global record before each round. With no entries,
// the person presses Escape at once.
TEST(LoginLoop, MainWindowClosesWithoutThePassword) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    SetAppFolder(QStringLiteral(SOURCE_ROOT "/data"));
    ScriptedInteraction interaction;
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        GlobalKonfig().HasloProgramu = "abc";
        TfrmMain w;
        Tfrm_Login dialog(&w);
        // OnFirstShow asks for the password through App.frm_Login, so it must point at the watched
        // dialog.
        App.frm_Login = &dialog;
        Person person(dialog, right ? QStringList{"abc"} : QStringList{});
        w.show();
        w.OnFirstShow();
        EXPECT_EQ(w.isVisible(), right);
        // Without the password, the window is hidden and tmr_1 is never started.
        EXPECT_EQ(w.tmr_1->isActive(), right);
        App = AppWindows();
    }
    // Resets the global record so that the password does not carry into other tests.
    GlobalKonfig() = TGlobalKonfig();
}

} // namespace
