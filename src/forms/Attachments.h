#pragma once
// Which attachments a declaration may carry (the attachment list file) and the spouse
// variants of the attachments that exist for the taxpayer and for the spouse.
#include <QString>
#include <QStringList>

// The attachment types on the first line of the list file that holds the declaration's window
// name anywhere (letter case ignored): the line's fields after the first.
QStringList AttachmentTypes(const QString& fileText, const QString& windowName);
// The same from the data folder's "zalaczniki.dat". Throws, naming the file, when it is missing
// or cannot be read.
QStringList AttachmentTypesOf(const QString& windowName);
// The caption of an attachment type in menus: its official name (TFRMPIT_O -> PIT/O,
// TFRMPIT_BM -> PIT/B(M)).
QString AttachmentMenuCaption(const QString& typeCode);
// The type of an attachment in its declaration's list, with what tells rows of one type apart:
// "PIT/ZG – Niemcy", "PIT/B – Alfa sp.j., Beta s.c." (the partnerships of part C).
QString AttachmentListCaption(const QString& typeCode, const QString& documentText);

// Whether the declaration's line in the attachment list offers a spouse variant of an
// attachment (so its attachments switch between the taxpayer's and the spouse's form).
bool AllowsSpouseVariants(const QString& declarationType);
// The other form of a taxpayer/spouse pair (TFRMPIT_B <-> TFRMPIT_BM); empty for a type that
// has no pair. Both forms share field numbers, so a stored text fits either.
QString ToggledSpouseVariant(const QString& typeCode);
