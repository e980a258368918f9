#pragma once
// An office's worth of stored documents, written straight into FORMS in one transaction (the
// way a test or a benchmark prepares a large database quickly, not the way the program saves):
// declarations of seven form types and attachments of three, names drawn from a few hundred
// surnames and twenty first names, a tenth of them in the context of one of ten companies.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "store/Firebird.h"

struct BulkDocuments {
    int documents = 100000;
    int mainPercent = 70; // the rest are attachments of the declarations
    int lines = 400;      // lines of each document text
    int firstId = 1;
};

// The surname of person n as the filler writes it ("KOWALSKI3"); the registry filter finds it.
inline QString BulkSurname(int person) {
    static const QStringList stems = {"KOWAL", "NOWAK",  "WIŚNIEW", "WÓJCI",
                                      "KAMIŃ", "LEWAND", "ZIELIŃ",  "SZYMAŃ"};
    static const QStringList endings = {"SKI",   "SKA",   "CZYK", "EK",   "AK",
                                        "OWSKI", "OWSKA", "IK",   "CZAK", "UK"};
    return stems[person % stems.size()] + endings[(person / 8) % endings.size()] +
           QString::number(person % 5);
}

// Writes the documents and sets the generator past them; returns how many are declarations.
inline int FillDocuments(fb::Attachment& att, const BulkDocuments& fill) {
    static const QStringList mainTypes = {"TFRMPIT_37", "TFRMPIT_36",  "TFRMPIT_28", "TFRMPIT_38",
                                          "TFRMPIT_39", "TFRMPIT_36L", "TFRMPIT_4R"};
    static const QStringList attachmentTypes = {"TFRMPIT_O", "TFRMPIT_B", "TFRMPIT_ZG"};
    static const QStringList names = {"JAN",   "ANNA",  "PIOTR", "MARIA", "ŁUKASZ", "ZOFIA", "TOMASZ",
                                      "EWA",   "PAWEŁ", "OLGA",  "ADAM",  "EMILIA", "MAREK", "ALICJA",
                                      "JERZY", "IRENA", "KAROL", "BEATA", "ROBERT", "HANNA"};
    QString filler;
    for (int f = 20; f < 20 + qMax(0, fill.lines - 4); ++f)
        filler += QStringLiteral("%1=%2\r\n").arg(f).arg(f * 37 % 100000);
    const int mains = fill.documents * fill.mainPercent / 100;
    fb::Transaction tx = att.startTransaction();
    fb::Statement insert = att.prepare(
        tx, QStringLiteral("insert into FORMS (FOR_ID, FOR_NIP, FOR_NAZWISKO, FOR_IMIE, FOR_TYP, FOR_DANE, "
                           "FOR_DATA_WYPELNIENIA, FOR_FIRMA, FOR_MASTER_ID, FOR_KOREKTA, FOR_SERIES) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < fill.documents; ++i) {
        const int id = fill.firstId + i;
        const bool main = i < mains;
        const int person = main ? i : (i * 7) % qMax(1, mains);
        const QString surname = BulkSurname(person);
        const QString name = names[(person / 3) % names.size()];
        const QString nip = QString::number(10000000000LL + person * 7919LL);
        const QString type =
            main ? mainTypes[i % mainTypes.size()] : attachmentTypes[i % attachmentTypes.size()];
        const QString company =
            person % 10 == 0 ? QStringLiteral("FIRMA%1").arg(person / 10 % 10) : QString();
        const QString text =
            QStringLiteral("1=%1\r\n12=%2\r\n13=%3\r\n5=2022\r\n").arg(nip, surname, name) + filler;
        insert.execute(tx, {id, nip, surname, name, type, text, QDate(2023, 1 + i % 12, 1 + i % 28),
                            company.isEmpty() ? QVariant() : QVariant(company),
                            main ? QVariant() : QVariant(fill.firstId + person), 0, QStringLiteral("0;0;")});
        if ((i + 1) % 10000 == 0) tx.commitRetaining();
    }
    att.execute(tx, QStringLiteral("set generator GEN_FORMS_ID to %1").arg(fill.firstId + fill.documents));
    tx.commit();
    return mains;
}
