#pragma once
// Importers whose source is a document the program stored itself: another document of this
// year's database, a document of last year's database, and the declaration or attachment an
// import runs for.
#include "import/ImportEngine.h"

class TDane;

// The store the document importers read through; set by whoever runs an import.
TDane* ImportStore();
class ImportStoreScope {
public:
    explicit ImportStoreScope(TDane* dane);
    ~ImportStoreScope();
    ImportStoreScope(const ImportStoreScope&) = delete;
    ImportStoreScope& operator=(const ImportStoreScope&) = delete;

private:
    TDane* previous_;
};

// Texts TIntFormImporter reads instead of the store's current records while a scope lives: the
// declaration's and the attachment's, for runs over documents not (or not yet) in the store.
class IntFormSourceScope {
public:
    IntFormSourceScope(const QString& declarationText, const QString& attachmentText);
    ~IntFormSourceScope();
    IntFormSourceScope(const IntFormSourceScope&) = delete;
    IntFormSourceScope& operator=(const IntFormSourceScope&) = delete;

private:
    const IntFormSourceScope* previous_;
    friend class TIntFormImporter;
    QString declaration_, attachment_;
};

class TFormImporter : public TBaseDataImporter {
public:
    QString FormName;
    QString FormID;
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TFormImporter"); }
    const PropertyTable& Properties() const override;
};

class TFormOldImporter : public TBaseDataImporter {
public:
    QString FormName;
    QString For_Typ;
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TFormOldImporter"); }
    const PropertyTable& Properties() const override;
};

class TIntFormImporter : public TBaseDataImporter {
public:
    QString FormName;
    QString FormID;
    bool MainForm = false;
    bool DoImport(const QString& data) override;
    QString Description() const override;
    QString ClassName() const override { return QStringLiteral("TIntFormImporter"); }
    const PropertyTable& Properties() const override;
};

// The last-year picker's caption for a form name: "Wybierz formularz " followed by it.
QString SelectOldFormCaption(const QString& formName);
