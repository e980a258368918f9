/*
 * Returns the text of each CliMsg: Polish words for the result columns and the texts a person
 * reads, and English for the shared errors. Callers fill the %1 and %2 placeholders with
 * QString::arg. Refused and WordsOutOfRange end in ": " because the value is appended after them.
 */
#include "cli/CliMessages.h"

QString CliMessage(CliMsg id) {
    switch (id) {
    case CliMsg::Refused:
        return QStringLiteral("odrzucono: ");
    case CliMsg::EvalFailed:
        return QStringLiteral("eval: %1 in %2");
    case CliMsg::UnknownFormType:
        return QStringLiteral("unknown form type %1");
    case CliMsg::UnknownCommand:
        return QStringLiteral("unknown command %1");
    case CliMsg::WordsOutOfRange:
        return QStringLiteral("Kwota poza zakresem słownego zapisu (do 999 999 999 999 999,99): ");
    case CliMsg::MissingValue:
        return QStringLiteral("missing value after %1");
    case CliMsg::NotADocumentNumber:
        return QStringLiteral("not a document number: %1");
    case CliMsg::NoDocument:
        return QStringLiteral("no document with FOR_ID %1");
    case CliMsg::NoMainDocument:
        return QStringLiteral("no main document with FOR_ID %1");
    case CliMsg::CannotRead:
        return QStringLiteral("cannot read %1: %2");
    case CliMsg::CannotWrite:
        return QStringLiteral("cannot write %1: %2");
    case CliMsg::CannotCreateFolder:
        return QStringLiteral("cannot create the folder %1");
    case CliMsg::NoPrintScripts:
        return QStringLiteral("Brak skryptów wydruku.");
    case CliMsg::ScriptMissing:
        return QStringLiteral("Wybrany formularz nie istnieje: %1");
    case CliMsg::VerdictUpo:
        return QStringLiteral("UPO");
    case CliMsg::VerdictRejected:
        return QStringLiteral("ODRZUCONO");
    case CliMsg::VerdictNotSent:
        return QStringLiteral("NIE WYSŁANO");
    case CliMsg::VerdictPending:
        return QStringLiteral("OCZEKUJE");
    case CliMsg::VerdictError:
        return QStringLiteral("BŁĄD");
    case CliMsg::NoAmount:
        return QStringLiteral("brak kwoty dla %1 w pliku kwot");
    case CliMsg::NoUpo:
        return QStringLiteral("brak UPO dla dokumentu %1");
    case CliMsg::VerdictCheckError:
        return QStringLiteral("BŁĄD KONTROLI");
    case CliMsg::VerdictExportError:
        return QStringLiteral("BŁĄD EKSPORTU");
    case CliMsg::VerdictNoSchema:
        return QStringLiteral("BRAK SCHEMATU");
    case CliMsg::NoXmlTemplate:
        return QStringLiteral("Brak pliku schematu XML dla wybranego dokumentu.");
    case CliMsg::ChecksFailed:
        // Carries its own "sumaris-cli: export:" prefix and ends with a line break, so the check
        // messages that follow start on their own lines.
        return QStringLiteral(
            "sumaris-cli: export: kontrola formularza wykazała błędy (--force eksportuje mimo to):\n");
    case CliMsg::SchemaLocal:
        return QStringLiteral("lokalnie");
    case CliMsg::SchemaMissing:
        return QStringLiteral("brak");
    }
    // Reached only for a value that is not one of the listed enumerators, which gives an empty
    // text.
    return QString();
}
