#pragma once
// The program password as it is kept in OPERATOR.OP_PASS: for each character its
// Windows-1250 code in decimal, preceded by one digit giving the code's length
// ("abc" -> "297298299").
#include <QList>
#include <QString>
#include <stdexcept>

#include "store/DocumentRows.h"

QString EncodePassword(const QString& text);
// The password of an encoded text (at most 31 characters, trimmed). Throws
// std::invalid_argument when the text does not follow the form.
QString DecodePassword(const QString& text);

// The password kept in the first operator row; empty when there is none. Throws as DecodePassword.
QString ReadProgramPassword(const QList<OperatorRow>& operators);
// Stores the password in the first operator row (a new row when there is none) in the caller's
// transaction, and in the list.
void WriteProgramPassword(fb::Attachment& att, fb::Transaction& tx, QList<OperatorRow>& operators,
                          const QString& password);
