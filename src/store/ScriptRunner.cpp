/*
 * Runs isql-style scripts against the engine. Split cuts the text into statements at the current
 * terminator, honours SET TERM, skips quotes and comments, and records the line each statement
 * starts on. run passes the statements in order to runPiece. runPiece handles the client-side
 * commands itself (dialect, names, autoddl, commit, rollback, connect, create database, LOAD) and
 * prepares and executes everything else in the transaction held by State. The connection lives
 * only for one run. Failures are either thrown at once or collected per statement, depending on
 * stopOnError_. SubstituteScript fills a template's placeholders before such a run.
 */
#include "store/ScriptRunner.h"

#include <QRegularExpression>
#include <optional>

#include "store/Firebird.h"
#include "store/StoreMessages.h"
#include "util/Folders.h"

namespace {

// Index just past a quoted text or comment starting at i; i itself when there is none.
qsizetype skipQuotedOrComment(const QString& t, qsizetype i) {
    const qsizetype n = t.size();
    const QChar c = t[i];
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (t[j] == c) {
                // A doubled quote is consumed as a pair: in 'it''s' the scan jumps over '' and
                // ends after the final quote.
                if (j + 1 < n && t[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'-' && i + 1 < n && t[i + 1] == u'-') {
        qsizetype j = t.indexOf(u'\n', i);
        return j < 0 ? n : j + 1;
    }
    if (c == u'/' && i + 1 < n && t[i + 1] == u'*') {
        qsizetype j = t.indexOf(QStringLiteral("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return i;
}

// Tells a skipped comment apart from a skipped quoted text, since both move the index forward.
bool isCommentAt(const QString& t, qsizetype i) {
    return i + 1 < t.size() && ((t[i] == u'-' && t[i + 1] == u'-') || (t[i] == u'/' && t[i + 1] == u'*'));
}

QString stripComments(const QString& t) {
    QString out;
    qsizetype i = 0;
    while (i < t.size()) {
        qsizetype j = skipQuotedOrComment(t, i);
        if (j == i) {
            out.append(t[i++]);
        } else {
            if (isCommentAt(t, i))
                out.append(u' ');
            else
                out.append(t.mid(i, j - i));
            i = j;
        }
    }
    return out;
}

// Words, "=" and quoted texts (unquoted, doubled quotes undone) of a command.
QStringList commandTokens(const QString& t, QList<bool>* quoted) {
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        const QChar c = t[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            qsizetype j = skipQuotedOrComment(t, i);
            // The length j-i-2 drops both quotes. 'a''b' yields a''b, and the replace turns it
            // into a'b.
            QString inner = t.mid(i + 1, j - i - 2);
            inner.replace(QString(2, c), QString(c));
            out.append(inner);
            quoted->append(true);
            i = j;
        } else if (c == u'=') {
            out.append(QStringLiteral("="));
            quoted->append(false);
            ++i;
        } else {
            qsizetype j = i;
            // A word also ends at "=" or a quote, so USER='x' splits into USER, = and x.
            while (j < n && !t[j].isSpace() && t[j] != u'=' && t[j] != u'\'' && t[j] != u'"')
                ++j;
            out.append(t.mid(i, j - i));
            quoted->append(false);
            i = j;
        }
    }
    return out;
}

} // namespace

// Holds the connection state for one run: the connection, the open transaction, and the dialect
// and autoddl settings that later statements use.
struct ScriptRunner::State {
    QString name;
    int line = 0;
    int dialect = 3;
    bool autoDdl = true;
    fb::Attachment att; // declared before the transaction: it outlives it
    std::optional<fb::Transaction> tx;

    fb::Transaction& transaction() {
        if (!att.isOpen()) throw std::runtime_error(StoreErrorText(StoreMsg::ScriptNoConnection));
        // The transaction is started lazily on first need. A new one replaces a transaction that
        // COMMIT or ROLLBACK has ended.
        if (!tx || !tx->isActive()) tx = att.startTransaction();
        return *tx;
    }
    void endTransaction(bool commit) {
        if (!tx || !tx->isActive()) return;
        if (commit)
            tx->commit();
        else
            tx->rollback();
    }
    void closeAttachment() {
        // Closing commits any open work first. A later CONNECT, or the end of a run, therefore
        // keeps what the script did since its last COMMIT.
        endTransaction(true);
        tx.reset();
        att.close();
    }
};

ScriptRunner::ScriptRunner() = default;
ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::setLoader(const QString& table, Loader loader) {
    // The key is upper-cased because runPiece upper-cases the table named in LOAD, which makes the
    // lookup case-insensitive.
    loaders_.insert(table.toUpper(), std::move(loader));
}

QList<ScriptRunner::Piece> ScriptRunner::Split(const QString& script) {
    QList<Piece> pieces;
    QString term = QStringLiteral(";");
    qsizetype i = 0;
    int line = 1;
    const qsizetype n = script.size();
    // line advances over the text consumed, so each piece's startLine is the line of its first
    // non-blank, non-comment character.
    auto countLines = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (script[k] == u'\n') ++line;
    };
    while (i < n) {
        // Leading blanks and comments belong to no statement.
        qsizetype start = i;
        for (;;) {
            while (start < n && script[start].isSpace())
                ++start;
            if (start < n && isCommentAt(script, start)) {
                start = skipQuotedOrComment(script, start);
                continue;
            }
            break;
        }
        countLines(i, start);
        if (start >= n) break;
        const int startLine = line;
        qsizetype j = start;
        qsizetype end = n;
        // Example: after SET TERM ^ ; the terminator is "^", so the semicolons inside a procedure
        // body are no longer ends. The body ends at "^", and SET TERM ; ^ itself ends at "^"
        // before it restores ";".
        while (j < n) {
            qsizetype k = skipQuotedOrComment(script, j);
            if (k != j) {
                j = k;
                continue;
            }
            // The terminator is matched literally and case-sensitively, anywhere outside quotes
            // and comments.
            if (QStringView(script).mid(j).startsWith(term)) {
                end = j;
                break;
            }
            ++j;
        }
        const QString text = script.mid(start, end - start).trimmed();
        // A last statement without a terminator runs to the end of the text, and qMin keeps the
        // next start within it.
        const qsizetype next = qMin(n, end + term.size());
        countLines(start, next);
        i = next;
        const QString plain = stripComments(text).simplified();
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        // A SET TERM statement only changes the terminator and is not returned as a piece.
        if (auto m = setTerm.match(plain); m.hasMatch()) {
            term = m.captured(1);
            continue;
        }
        // Empty statements, such as the one between ";;", are dropped.
        if (!plain.isEmpty()) pieces.append(Piece{text, startLine});
    }
    return pieces;
}

void ScriptRunner::run(const QString& script, const QString& name) {
    // Results and State are fresh on each run: no connection, dialect 3 and autoddl on.
    errors_.clear();
    loaded_.clear();
    State s;
    s.name = name.isEmpty() ? StoreMessage(StoreMsg::ScriptDefaultName) : name;
    for (const Piece& p : Split(script)) {
        s.line = p.line;
        try {
            runPiece(s, p.text);
        } catch (const std::exception& e) {
            const QString message = StoreMessage(StoreMsg::ScriptLineFailed, s.name, QString::number(p.line),
                                                 QString::fromUtf8(e.what()));
            // With stopOnError_ the first failure ends the run and carries its line. Otherwise the
            // message is collected and the next statement runs.
            if (stopOnError_) throw ScriptError(message, p.line);
            errors_.append(message);
            // A failed statement leaves nothing of its own behind; earlier work stays pending.
        }
    }
    try {
        s.closeAttachment();
    } catch (const std::exception& e) {
        const QString message = StoreMessage(StoreMsg::ScriptFailed, s.name, QString::fromUtf8(e.what()));
        if (stopOnError_) throw ScriptError(message, 0);
        errors_.append(message);
    }
}

void ScriptRunner::runPiece(State& s, const QString& text) {
    // Commands are matched on the comment-free, whitespace-collapsed, upper-case text, so "set
    // sql dialect 1" is recognised.
    const QString plain = stripComments(text).simplified();
    const QString upper = plain.toUpper();
    auto fail = [](const QString& m) -> void { throw std::runtime_error(m.toStdString()); };

    static const QRegularExpression dialect(QStringLiteral("^SET SQL DIALECT (\\d)$"));
    if (auto m = dialect.match(upper); m.hasMatch()) {
        s.dialect = m.captured(1).toInt();
        return;
    }
    // Only the engine charset is accepted. Quotes around it are ignored, and nothing is changed in
    // either case.
    if (upper.startsWith(QStringLiteral("SET NAMES "))) {
        QString cs = upper.mid(10).trimmed();
        cs.remove(u'\'');
        if (cs != QLatin1String(fb::kCharset)) fail(StoreMessage(StoreMsg::ScriptUnsupportedCharset, cs));
        return;
    }
    if (upper == u"SET AUTODDL ON" || upper == u"SET AUTODDL OFF") {
        s.autoDdl = upper.endsWith(QStringLiteral("ON"));
        return;
    }
    if (upper == u"COMMIT" || upper == u"COMMIT WORK") {
        s.endTransaction(true);
        return;
    }
    if (upper == u"ROLLBACK" || upper == u"ROLLBACK WORK") {
        s.endTransaction(false);
        return;
    }

    // Tokens come from plain, not upper, so the file name, user and password keep their case. The
    // database name must be quoted: it is the third token after CREATE DATABASE and the second
    // after CONNECT.
    const bool creating = upper.startsWith(QStringLiteral("CREATE DATABASE ")) ||
                          upper.startsWith(QStringLiteral("CREATE SCHEMA "));
    if (creating || upper.startsWith(QStringLiteral("CONNECT "))) {
        QList<bool> quoted;
        QStringList tokens = commandTokens(plain, &quoted);
        int k = creating ? 2 : 1;
        if (k >= tokens.size() || !quoted[k]) fail(StoreMessage(StoreMsg::ScriptNoDatabaseName));
        fb::ConnectParams params;
        params.database = tokens[k++];
        params.dialect = s.dialect;
        auto next = [&]() -> QString {
            // The "=" is optional, so USER 'x' and USER = 'x' both work.
            if (k < tokens.size() && tokens[k] == u"=") ++k;
            if (k >= tokens.size()) fail(StoreMessage(StoreMsg::ScriptIncompleteStatement));
            return tokens[k++];
        };
        while (k < tokens.size()) {
            // A quoted token where a keyword should be gives an empty key, which falls through to
            // the failure naming that token.
            const QString key = quoted[k] ? QString() : tokens[k].toUpper();
            ++k;
            if (key == u"USER")
                params.user = next();
            else if (key == u"PASSWORD")
                params.password = next();
            else if (key == u"ROLE" || key == u"CACHE")
                next();
            else if (key == u"PAGE_SIZE")
                params.pageSize = next().toInt();
            else if (key == u"LENGTH") {
                // The LENGTH value is dropped, together with a following PAGE or PAGES.
                next();
                if (k < tokens.size() && tokens[k].toUpper().startsWith(QStringLiteral("PAGE"))) ++k;
            } else if (key == u"DEFAULT" && k + 2 < tokens.size() && tokens[k].toUpper() == u"CHARACTER" &&
                       tokens[k + 1].toUpper() == u"SET") {
                k += 2;
                params.defaultCharset = next().toUpper();
                // DEFAULT CHARACTER SET x may be followed by COLLATION y, and the collation is
                // skipped.
                if (k + 1 < tokens.size() && tokens[k].toUpper() == u"COLLATION") k += 2;
            } else if (key == u"SET" && k < tokens.size() && tokens[k].toUpper() == u"NAMES") {
                ++k;
                next();
            } else
                fail(StoreMessage(StoreMsg::ScriptUnexpectedWord, tokens[k - 1]));
        }
        if (creating && createUnforced_) params.forcedWrites = false;
        // Any earlier connection is committed and closed before the new one replaces it.
        s.closeAttachment();
        s.att = creating ? fb::Attachment::create(params) : fb::Attachment::open(params);
        return;
    }

    static const QRegularExpression load(
        QStringLiteral("^LOAD\\s+(\\w+)\\s+FROM\\s+'([^']+)'(\\s+OPTIONAL)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (upper.startsWith(QStringLiteral("LOAD "))) {
        // Matching is done on plain, so the file name keeps its case. The expected form is LOAD
        // table FROM 'file' with an optional OPTIONAL.
        auto m = load.match(plain);
        if (!m.hasMatch()) fail(StoreMessage(StoreMsg::ScriptBadLoad));
        const QString table = m.captured(1).toUpper();
        auto loader = loaders_.constFind(table);
        if (loader == loaders_.constEnd()) fail(StoreMessage(StoreMsg::ScriptNoLoader, table));
        const QString path = FindDataFile(m.captured(2), baseFolder_.isEmpty() ? DataFolder() : baseFolder_);
        if (path.isEmpty()) {
            // With OPTIONAL, a missing file counts as zero rows loaded instead of an error.
            if (!m.captured(3).isEmpty()) {
                loaded_[table] = 0;
                return;
            }
            fail(StoreMessage(StoreMsg::ScriptNoFile, m.captured(2)));
        }
        // The loader works in the script's current transaction, so its rows are committed or
        // rolled back with the surrounding work. Without an earlier CONNECT or CREATE,
        // transaction() throws.
        loaded_[table] = (*loader)(s.att, s.transaction(), path);
        return;
    }

    fb::Transaction& tx = s.transaction();
    fb::Statement st = s.att.prepare(tx, text);
    const bool ddl = st.kind() == fb::Statement::Kind::Ddl;
    // A SELECT is only opened and closed to prove that it runs; its rows are never fetched.
    if (st.kind() == fb::Statement::Kind::Select)
        st.open(tx).close();
    else
        st.execute(tx);
    // With autoddl on, each DDL statement is committed at once, so later statements can use what
    // it created. With autoddl off it waits for COMMIT.
    if (ddl && s.autoDdl) s.endTransaction(true);
}

QString SubstituteScript(const QString& scriptTemplate, const QString& dbName, const QString& user,
                         const QString& password) {
    // Quotes are doubled so each value can sit inside a '...' literal: a'b becomes a''b.
    // Placeholders match in any case.
    auto literal = [](QString v) { return v.replace(u'\'', QStringLiteral("''")); };
    QString s = scriptTemplate;
    s.replace(QStringLiteral("__DBNAME__"), literal(dbName), Qt::CaseInsensitive);
    s.replace(QStringLiteral("__USER__"), literal(user), Qt::CaseInsensitive);
    s.replace(QStringLiteral("__PASS__"), literal(password), Qt::CaseInsensitive);
    return s;
}
