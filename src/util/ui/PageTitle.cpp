/*
 * Builds a bold caption label named lbl_Title, white on dark blue, with a font a quarter larger
 * than the one it inherits; the caller places it.
 */
#include "util/ui/PageTitle.h"

#include <QLabel>

QLabel* PageTitle(const QString& title, QWidget* parent) {
    auto* caption = new QLabel(title, parent);
    caption->setObjectName(QStringLiteral("lbl_Title"));
    caption->setStyleSheet(
        QStringLiteral("QLabel { background: #1f3a6e; color: white; padding: 6px 10px; }"));
    QFont f = caption->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    caption->setFont(f);
    return caption;
}
