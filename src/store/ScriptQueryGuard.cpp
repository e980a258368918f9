/*
 * Checks a print script's own query before the engine sees it, then runs it. The text is broken
 * into keyword and identifier tokens, with literals and comments skipped, and each token is
 * compared with the database's object names and a fixed list of readable tables. CheckScriptQuery
 * reads those names from the system tables in the caller's transaction and then applies the text
 * check. RunScriptQuery opens a read-only transaction, checks and prepares the query, fetches rows
 * as strings up to a limit, and commits.
 */
#include "store/ScriptQueryGuard.h"

#include <stdexcept>

#include "store/Firebird.h"
#include "store/StoreMessages.h"

// The list is built once, on first call, and shared by every caller. RDB$DATABASE is included
// because it is also a row of RDB$RELATIONS, and so it would otherwise be refused as an object
// name.
const QStringList& ScriptReadableTables() {
    static const QStringList tables = {QStringLiteral("FORMS"), QStringLiteral("URZEDY_SKARBOWE"),
                                       QStringLiteral("LISTA_OPP"), QStringLiteral("WERSJA"),
                                       QStringLiteral("RDB$DATABASE")};
    return tables;
}

namespace {

// The refused text is cut to 80 characters, so a whole statement passed in still gives a short
// message.
[[noreturn]] void refuse(const QString& what) {
    throw std::runtime_error(StoreErrorText(StoreMsg::ScriptQueryRefused, what.left(80)));
}

// Unquoted words are upper-cased so they compare with the upper-case object names. Quoted names
// keep their case, as the engine does.
struct Token {
    QString text; // upper case unless quoted
    bool quoted = false;
};

// The identifiers and keywords of a statement, in order; literals and comments skipped.
QList<Token> identifiers(const QString& sql) {
    QList<Token> out;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        // A doubled quote is stepped over as one pair; the step after the loop passes the closing
        // quote. An unterminated string swallows the rest of the text.
        if (c == u'\'') { // a string: '' inside is a quote
            for (++i; i < n; ++i)
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'')
                        ++i;
                    else
                        break;
                }
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The newline itself is left for the catch-all branch to skip.
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            // A block comment with no end hides everything after it.
            i = end < 0 ? n : end + 2;
        } else if (c == u'"') { // a quoted identifier: "" inside is a quote
            // Both enclosing quotes are dropped and doubled quotes are collapsed, so "A""B" gives
            // the token A"B. The token is marked quoted, so it is never taken for a keyword.
            QString name;
            for (++i; i < n; ++i) {
                if (sql[i] == u'"') {
                    if (i + 1 < n && sql[i + 1] == u'"')
                        ++i;
                    else
                        break;
                }
                name += sql[i];
            }
            ++i;
            out.append({name, true});
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            // The dollar sign is allowed after the first character, so RDB$RELATIONS stays one
            // token. Digits, operators and punctuation start no token.
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'))
                ++i;
            out.append({sql.mid(start, i - start).toUpper(), false});
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

void CheckScriptQueryText(const QString& sql, const QSet<QString>& objectNames) {
    const QList<Token> words = identifiers(sql);
    // A quoted "SELECT" is an identifier and not a keyword, so it is refused here too. An empty or
    // comment-only text has no tokens and is refused.
    if (words.isEmpty() || words[0].quoted || (words[0].text != u"SELECT" && words[0].text != u"WITH"))
        refuse(StoreMessage(StoreMsg::ScriptQueryOnlySelect));
    const QStringList& readable = ScriptReadableTables();
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i].text;
        if (!words[i].quoted) {
            // NEXT is refused only when VALUE follows it, so NEXT alone (for example as a column
            // name) still passes.
            if (w == u"GEN_ID" || (w == u"NEXT" && i + 1 < words.size() && words[i + 1].text == u"VALUE"))
                refuse(StoreMessage(StoreMsg::ScriptQueryGenerator));
            if (w == u"EXECUTE") refuse(QStringLiteral("EXECUTE"));
        }
        // Quoted names are upper-cased here as well, so the system-prefix test catches them
        // however they are written.
        const QString upper = w.toUpper();
        if ((upper.startsWith(u"RDB$") || upper.startsWith(u"MON$") || upper.startsWith(u"SEC$")) &&
            upper != u"RDB$DATABASE")
            refuse(w);
        // The match is on exact text, so a quoted name must have the stored case to count as an
        // object. Words that name no object (columns, aliases, keywords) pass.
        if (objectNames.contains(w) && !readable.contains(w)) refuse(w);
    }
}

void CheckScriptQuery(fb::Attachment& att, fb::Transaction& tx, const QString& sql) {
    QSet<QString> names;
    // The names are trimmed because the system name columns are fixed-width and padded. Views are
    // covered, since they are rows of RDB$RELATIONS.
    fb::Statement st =
        att.prepare(tx, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                       "union all select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES "
                                       "union all select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
                                       "union all select trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS "
                                       "union all select trim(RDB$PACKAGE_NAME) from RDB$PACKAGES"));
    fb::Cursor cur = st.open(tx, {});
    while (cur.fetch())
        names.insert(cur.values().value(0).toString());
    cur.close();
    CheckScriptQueryText(sql, names);
}

ScriptQueryRows RunScriptQuery(fb::Attachment& att, const QString& sql, const QVariantList& params,
                               int maxRows) {
    ScriptQueryRows out;
    fb::Transaction tx = att.startTransaction(true);
    {
        CheckScriptQuery(att, tx, sql);
        fb::Statement st = att.prepare(tx, sql);
        fb::Cursor cur = st.open(tx, params);
        for (int i = 0; i < cur.columnCount(); ++i)
            out.columns.append(cur.columnName(i).toUpper());
        // The limit is tested before each fetch, so no row past maxRows is read. A maxRows of zero
        // or less gives the column names and no rows.
        while (out.rows.size() < maxRows && cur.fetch()) {
            QStringList row;
            for (const QVariant& v : cur.values())
                row.append(v.toString());
            out.rows.append(row);
        }
        cur.close();
    }
    tx.commit();
    return out;
}
