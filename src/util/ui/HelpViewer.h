#pragma once
// The help pages of the data folder ("help/<topic>/<topic>.html") and the window that shows
// one of them over whatever window is at hand (F1).
#include <QString>

class QWidget;
class QTextBrowser;

// The page of a topic, found without regard to case; empty when the data folder has none.
QString HelpPagePath(const QString& topic);
// The topic of a caption as the menu names it: blanks become "_", Polish letters plain ones
// ("Kopia bezpieczeństwa" -> "Kopia_bezpieczenstwa").
QString HelpTopicOf(const QString& caption);
// The page of a form's own help ("help/Formularze/<window name>.html"), else the page on
// filling in forms.
QString FormHelpPage(const QString& windowName);

// Shows a help page in the help window (one for the program, objectName "frmPomoc"), over
// `parent`; a page that does not exist is named in the window instead. Returns the browser.
QTextBrowser* ShowHelpWindow(QWidget* parent, const QString& pagePath, const QString& wanted = QString());
