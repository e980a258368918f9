#include "app/ui/OppProposal.h"

#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Interaction.h"
#include "util/Settings.h"

const QString kOppProposalText = QStringLiteral(
    "Baza danych nie zawiera wykazu organizacji pożytku publicznego (OPP), więc w zeznaniach nie można "
    "wybrać organizacji z listy.\n\n"
    "Wykaz organizacji uprawnionych do 1,5% podatku publikuje co roku Narodowy Instytut Wolności - "
    "Centrum Rozwoju Społeczeństwa Obywatelskiego. Zapisz go jako plik CSV (opis w pomocy: "
    "Konfiguracja programu) i wczytaj przyciskiem \"Wczytaj wykaz OPP\" na stronie Konfiguracja "
    "programu.\n\nCzy wczytać wykaz teraz?");

namespace {
const QString kKey = QStringLiteral("OppListAskedFor");
} // namespace

bool ProposeOppList(TDane& dane, const std::function<void()>& choose) {
    try {
        if (!dane.Connected() || dane.CountReferenceRows().organisations > 0) return false;
    } catch (const std::exception&) {
        return false;
    }
    const TGlobalKonfig& k = dane.konfig();
    const QString database = k.AdresSieciowySerwera.trimmed() + u'|' + k.BazaDanych.trimmed();
    auto settings = OpenSettings();
    settings->beginGroup(SettingsGroup(QStringLiteral("Questions")));
    QStringList asked = settings->value(kKey).toStringList();
    if (asked.contains(database)) return false;
    asked << database;
    while (asked.size() > 50) // databases of long ago
        asked.removeFirst();
    settings->setValue(kKey, asked);
    settings->sync();
    if (ShowBox(BoxYesNo, kOppProposalText, QStringLiteral("Wykaz OPP")) == BoxResult::Yes && choose)
        choose();
    return true;
}
