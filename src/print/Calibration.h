#pragma once
// Printer offset calibration of a print script: the offsets of its PAGE lines moved in
// half-unit steps and written back into the file.
#include <QList>
#include <QString>
#include <QStringList>

// Writes a script file in Windows-1250 whole or not at all: a failed write leaves the file as
// it was. Throws std::runtime_error when it cannot be written.
void WriteScriptFile(const QString& path, const QString& text);

struct FormPageInfo {
    int line = 0;          // index of the PAGE line in the text
    double x = 0, y = 0;   // offset read from the line
    double dx = 0, dy = 0; // adjustment made here
    bool numeric = true;   // both offsets are written as numbers (not expressions)
};

class ScriptCalibration {
public:
    // Reads the script; nothing happens when the file does not exist. Throws when it exists
    // but cannot be read.
    void Open(const QString& fileName);
    const QList<FormPageInfo>& Pages() const { return pages_; }
    QString FormName() const { return formName_; }
    QString FileName() const { return fileName_; }
    int CurrentPage() const { return current_; } // 1-based, 0: none
    // Outside 1..number of pages leaves no current page.
    void SelectPage(int page) { current_ = page >= 1 && page <= pages_.size() ? page : 0; }
    void Move(double ddx, double ddy); // on the current page, in steps of the script's unit
    void Left() { Move(-0.5, 0); }
    void Right() { Move(0.5, 0); }
    void Up() { Move(0, -0.5); }
    void Down() { Move(0, 0.5); }
    // The text with every PAGE line rewritten as "PAGE x,y"; written only when a file was read.
    QStringList UpdatedLines() const;
    // Throws std::runtime_error when the file cannot be written.
    void Save() const;

private:
    QStringList lines_;
    QString eol_ = QStringLiteral("\r\n");
    bool trailingEol_ = true;
    QList<FormPageInfo> pages_;
    QString formName_ = QStringLiteral("Formularz");
    QString fileName_;
    int current_ = 0;
};
