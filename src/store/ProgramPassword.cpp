/*
 * Converts the program password to and from its OPERATOR.OP_PASS form and stores it through the
 * caller's transaction. Encoding works byte by byte over the Windows-1250 text, and decoding
 * reverses it while rejecting input that breaks the form. WriteProgramPassword keeps the in-memory
 * operator list in step with the row it inserts or updates.
 */
#include "store/ProgramPassword.h"

#include "util/Encoding.h"
#include "util/Texts.h"

QString EncodePassword(const QString& text) {
    QString out;
    for (char byte : ToWin1250(text)) {
        // Each byte becomes its unsigned decimal code with the digit count in front: byte 65 gives
        // "265", and byte 7 gives "17".
        const QString code = QString::number(static_cast<unsigned char>(byte));
        out += QString::number(code.size()) + code;
    }
    return out.trimmed();
}

QString DecodePassword(const QString& text) {
    QByteArray bytes;
    qsizetype i = 0;
    // Stops after 31 bytes and ignores the rest. Each step reads a length digit n from 1 to 9 (0
    // or a non-digit throws), then n digits; "297298" gives bytes 97 and 98.
    while (i < text.size() && bytes.size() < 31) {
        const int n = text[i].digitValue();
        if (n <= 0 || i + 1 + n > text.size()) throw std::invalid_argument("malformed password");
        int code = 0;
        for (qsizetype k = i + 1; k <= i + n; ++k) {
            const int d = text[k].digitValue();
            if (d < 0 || d > 9) throw std::invalid_argument("malformed password");
            code = code * 10 + d;
        }
        if (code > 255) throw std::invalid_argument("malformed password");
        bytes.append(char(code));
        i += 1 + n;
    }
    return TrimBlanks(FromWin1250(bytes));
}

QString ReadProgramPassword(const QList<OperatorRow>& operators) {
    if (operators.isEmpty()) return QString();
    return DecodePassword(operators.first().OP_PASS);
}

void WriteProgramPassword(fb::Attachment& att, fb::Transaction& tx, QList<OperatorRow>& operators,
                          const QString& password) {
    const QString encoded = EncodePassword(password);
    if (operators.isEmpty()) {
        OperatorRow r;
        // A new row's key comes from the GEN_OP_ID generator in the same transaction.
        r.OP_ID = int(att.nextValue(tx, QStringLiteral("GEN_OP_ID")));
        r.OP_PASS = encoded;
        att.execute(tx, QStringLiteral("insert into OPERATOR (OP_ID, OP_PASS) values (?, ?)"),
                    {r.OP_ID, TextParam(encoded)});
        // The list changes only after the statement has succeeded, so a throw leaves it as it was.
        operators.append(r);
    } else {
        OperatorRow& r = operators.first();
        att.execute(tx, QStringLiteral("update OPERATOR set OP_PASS = ? where OP_ID = ?"),
                    {TextParam(encoded), r.OP_ID});
        r.OP_PASS = encoded;
    }
}
