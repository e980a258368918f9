#pragma once
// Steps of the road tests, which drive the program as an accountant does: the modal editor or
// attachment list up now, the keyboard put into a field, text typed and left with Enter.
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/ui/AttachmentList.h"
#include "forms/ui/FormEditor.h"
#include "forms/ui/PageControl.h"
#include "support/DocumentsFixture.h"

// The editor window of that name when it is the active modal window.
inline FormEditorWindow* Editor(const QString& name) {
    return qobject_cast<FormEditorWindow*>(ModalScript::ActiveModal(name));
}

// The attachment list when it is the active modal window.
inline TfrmListaZalacznikow* List() {
    return qobject_cast<TfrmListaZalacznikow*>(
        ModalScript::ActiveModal(QStringLiteral("frmListaZalacznikow")));
}

inline QWidget* Focused() {
    return QApplication::focusWidget();
}

inline void Activate(QWidget* w) {
    QApplication::setActiveWindow(w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// Puts the keyboard into field n as a click would, on whichever page it stands.
inline QWidget* Field(FormEditorWindow* e, int n) {
    QWidget* f = e->FieldWidget(n);
    EXPECT_NE(f, nullptr) << "field " << n;
    if (!f) return e;
    for (int p = 0; e->Pages() && p < e->Pages()->count(); ++p)
        if (e->Pages()->page(p)->isAncestorOf(f) && e->Pages()->currentIndex() != p)
            e->Pages()->setCurrentIndex(p);
    f->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(f->hasFocus()) << "field " << n;
    return f;
}

// Types into field n and leaves it with Enter, as the keyboard user does.
inline void Type(FormEditorWindow* e, int n, const QString& text) {
    QWidget* f = Field(e, n);
    TypeText(f, text);
    PressKey(f, Qt::Key_Return);
}

// The same over what the field held (an identity brought from the declaration).
inline void Retype(FormEditorWindow* e, int n, const QString& text) {
    PressKey(Field(e, n), Qt::Key_A, Qt::ControlModifier);
    TypeText(Focused(), text);
    PressKey(Focused(), Qt::Key_Return);
}

// What the form holds in field n.
inline QString Value(FormEditorWindow* e, int n) {
    return e->Document().GetFieldText(n);
}
