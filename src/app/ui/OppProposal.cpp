/*
 * Asks once per database whether to load the organisation list when it is empty. Databases already
 * asked about are remembered in the settings.
 */
#include "app/ui/OppProposal.h"

#include "app/AppMessages.h"
#include "store/Dane.h"
#include "store/GlobalKonfig.h"
#include "util/Interaction.h"
#include "util/Settings.h"

const QString kOppProposalText = AppMessage(AppMsg::OppProposal);

namespace {
const QString kKey = QStringLiteral("OppListAskedFor");
} // namespace

bool ProposeOppList(TDane& dane, const std::function<void()>& choose) {
    try {
        // Any exception from the connection test or the count ends without asking.
        if (!dane.Connected() || dane.CountReferenceRows().organisations > 0) return false;
    } catch (const std::exception&) {
        return false;
    }
    const TGlobalKonfig& k = dane.konfig();
    // Server and database names are trimmed and joined by '|' to form the database's key in the
    // remembered list.
    const QString database = k.AdresSieciowySerwera.trimmed() + u'|' + k.BazaDanych.trimmed();
    auto settings = OpenSettings();
    settings->beginGroup(SettingsGroup(QStringLiteral("Questions")));
    QStringList asked = settings->value(kKey).toStringList();
    if (asked.contains(database)) return false;
    asked << database;
    while (asked.size() > 50) // databases of long ago
        asked.removeFirst();
    // Saved and synced before the box shows, so a "no" also counts as asked.
    settings->setValue(kKey, asked);
    settings->sync();
    if (ShowBox(BoxYesNo, kOppProposalText, AppMessage(AppMsg::OppProposalCaption)) == BoxResult::Yes &&
        choose)
        choose();
    // True only means the question was shown, whatever the answer.
    return true;
}
