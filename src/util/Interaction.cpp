/*
 * Routes core code's message boxes, questions and pick lists to one installed Interaction. Until
 * one is installed, a silent fallback writes messages to standard error and answers No, Ok or -1.
 * The free functions fill in a caption from the box kind when none is given, then call through
 * CurrentInteraction. TStringListMenu checks the returned index and remembers it. The installed
 * pointer is one global, so SetInteraction changes it for every caller at once.
 */
#include "util/Interaction.h"
#include "util/UtilMessages.h"

#include <cstdio>

namespace {
class SilentInteraction : public Interaction {
public:
    BoxResult showBox(int kind, const QString& text, const QString& caption) override {
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return (kind == BoxYesNo || kind == BoxYesNoCancel) ? BoxResult::No : BoxResult::Ok;
    }
    int pickFromList(const QStringList&, int, bool, const QString&) override { return -1; }
};

SilentInteraction& silent() {
    static SilentInteraction s;
    return s;
}
Interaction* g_current = nullptr;
} // namespace

Interaction& CurrentInteraction() {
    return g_current ? *g_current : silent();
}

Interaction* SetInteraction(Interaction* interaction) {
    Interaction* previous = g_current;
    g_current = interaction;
    return previous;
}

QString BoxCaption(int kind) {
    switch (kind) {
    case BoxInfo:
        return UtilMessage(UtilMsg::CaptionInfo);
    case BoxError:
        return UtilMessage(UtilMsg::CaptionError);
    default:
        return UtilMessage(UtilMsg::CaptionWarning);
    }
}

BoxResult ShowBox(int kind, const QString& text, const QString& caption) {
    return CurrentInteraction().showBox(kind, text, caption.isEmpty() ? BoxCaption(kind) : caption);
}

BoxResult AskChoice(const QString& text, const QString& caption, const QString& yesText,
                    const QString& noText) {
    return CurrentInteraction().askChoice(text, caption.isEmpty() ? BoxCaption(BoxYesNo) : caption, yesText,
                                          noText);
}

int TStringListMenu::Execute() {
    int chosen = CurrentInteraction().pickFromList(lines, lastIndex, autoSize, caption);
    // An implementation may return any int; anything outside -1 to size-1 counts as cancelled, so
    // 5 for a three-line list gives -1.
    if (chosen < -1 || chosen >= lines.size()) chosen = -1;
    // A cancel keeps the previous choice as the next preselection.
    if (chosen >= 0) lastIndex = chosen;
    return chosen;
}
