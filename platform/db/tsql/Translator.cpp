// A batch split into statements, each translated by its kind: an ordinary statement
// (StatementRules.cpp), CREATE and ALTER TABLE (CreateStatements.cpp), an administration step, IF
// EXISTS; a statement that runs as it is written (PlainCheck) passes untouched.
#include "Translator.h"
#include "Meanings.h"
#include "ColumnRefusals.h"
#include "SelectInto.h"
#include "ShapeRefusals.h"
#include "SingleRowSubqueries.h"
#include "TextCollation.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>

namespace tsql {

namespace translation {

namespace {

// ----- statement boundaries -----

bool startsStatement(const Token& t)
{
    return t.kind == TokKind::Word && IsOneOf(t.text, kStatementWords);
}

// End (exclusive) of the statement that begins at i.
int statementEnd(const Toks& t, int i)
{
    const Token& first = t[i];
    const bool adminLike = oneOf(first, {"restore", "backup", "alter", "drop", "set"});
    int depth = 0;
    for (int j = i + 1; j < t.size(); ++j) {
        const Token& k = t[j];
        if (k.isOp("(")) { ++depth; continue; }
        if (k.isOp(")")) { --depth; continue; }
        if (depth > 0) continue;
        if (k.isOp(";")) return j;
        // "set" is a statement only at the start; inside UPDATE it is part of the statement.
        if (k.isWord("set") && !first.isWord("set")) continue;
        if (startsStatement(k)) {
            // "alter database x set offline ..." keeps its own words.
            if (first.isWord("create") && j == i + 1) continue;
            return j;
        }
        if (adminLike && k.isWord("select")) return j;
    }
    return t.size();
}

// ----- administration -----

// The texts a batch's marks stand for, where the batch's values come apart from its text; before:
// the marks of the batch ahead of the statement read.
struct MarkTexts {
    const QStringList* texts = nullptr;
    int before = 0;
    const MarkValues* values = nullptr;   // what the marks stand for, where the translation reads them
};

bool isMark(const Token& t)
{
    return t.kind == TokKind::Word && t.text == u'?';
}

int marksIn(const Toks& t, int from, int to)
{
    int n = 0;
    for (int j = from; j < to; ++j) n += isMark(t[j]) ? 1 : 0;
    return n;
}

// A literal text (a file, a logical file name), or a mark standing for one; s counts the marks.
QString expectString(const Toks& t, int& i, const MarkTexts& marks, Statement& s)
{
    if (i < t.size() && t[i].isOp("=")) ++i;
    if (i < t.size() && marks.texts && isMark(t[i])) {
        const int k = marks.before + marksIn(t, 0, i);
        if (k >= marks.texts->size()) syntaxError(t, i);
        ++s.marks;
        ++i;
        return marks.texts->at(k);
    }
    if (i >= t.size() || t[i].kind != TokKind::String) syntaxError(t, i);
    return t[i++].text;
}

Statement parseAdmin(const Toks& t, const MarkTexts& marks)
{
    Statement s;
    const Token& first = t[0];
    if (t.size() < 3 || !t[1].isWord("database")) syntaxError(t, 1);
    if (!t[2].isName()) syntaxError(t, 2);
    s.name = t[2].text;
    int i = 3;
    if (first.isWord("create")) {
        s.kind = StmtKind::CreateDatabase;
    } else if (first.isWord("drop")) {
        s.kind = StmtKind::DropDatabase;
        s.names << s.name;
        while (i + 1 < t.size() && t[i].isOp(",") && t[i + 1].isName()) { s.names << t[i + 1].text; i += 2; }
    } else if (first.isWord("backup")) {
        s.kind = StmtKind::Backup;
        if (i + 1 >= t.size() || !t[i].isWord("to") || !t[i + 1].isWord("disk")) syntaxError(t, i);
        i += 2;
        s.path = LocalPath(expectString(t, i, marks, s));
        i = t.size();   // WITH INIT, FORMAT, ...: nothing to do for a one-file backup
    } else if (first.isWord("restore")) {
        s.kind = StmtKind::Restore;
        if (i + 1 >= t.size() || !t[i].isWord("from") || !t[i + 1].isWord("disk")) syntaxError(t, i);
        i += 2;
        s.path = LocalPath(expectString(t, i, marks, s));
        if (i < t.size() && t[i].isWord("with")) {
            ++i;
            while (i < t.size()) {
                if (t[i].isWord("replace")) { s.replace = true; ++i; }
                else if (t[i].isWord("move")) {
                    ++i;
                    if (i >= t.size() || t[i].isOp("=")) syntaxError(t, i);
                    expectString(t, i, marks, s);   // the logical file's name
                    if (i >= t.size() || !t[i].isWord("to")) syntaxError(t, i);
                    ++i;
                    const QString target = LocalPath(expectString(t, i, marks, s));
                    // The first MOVE names the data file; the log file has no counterpart here.
                    if (s.dataFile.isEmpty()) s.dataFile = target;
                } else if (t[i].isWord("file")) { ++i; if (i < t.size() && t[i].isOp("=")) i += 2; }
                else if (t[i].isOp(",") || oneOf(t[i], {"recovery", "norecovery", "stats", "nounload", "unload", "restricted_user"})) {
                    ++i;
                    if (i < t.size() && t[i].isOp("=")) i += 2;
                } else syntaxError(t, i);
            }
        }
    } else if (first.isWord("alter")) {
        if (i >= t.size() || !t[i].isWord("set") || i + 1 >= t.size()) syntaxError(t, i);
        if (t[i + 1].isWord("offline")) s.kind = StmtKind::SetOffline;
        else if (t[i + 1].isWord("online")) s.kind = StmtKind::SetOnline;
        else syntaxError(t, i + 1);
        i = t.size();   // WITH ROLLBACK IMMEDIATE: other clients find the database offline at their next step
    } else {
        syntaxError(t, 0);
    }
    if (i < t.size()) syntaxError(t, i);
    return s;
}

// True when SQLite reads the text exactly as the server would: one plain SELECT, INSERT or
// UPDATE without quoted names, national strings, glued numbers, comments, separators or any
// word that a rule rewrites. Most composed statements are such, and skip the token pipeline.
bool isPlainStatement(const QString& text, Target target)
{
    SqlLexer lex(text);
    PlainCheck check(target == Target::Embedded);
    for (SqlToken t = lex.next();; t = lex.next()) {
        if (!check.take(lex, t)) return false;
        if (t.kind == SqlKind::End) return check.plain();
    }
}

// BEGIN TRAN[SACTION], COMMIT and ROLLBACK [TRAN[SACTION] | WORK], SAVE TRAN[SACTION] in a
// batch: the batch is refused as a whole. A transaction is the connection's (BeginTrans), which
// the engines keep with their own bookkeeping; the tool dpxsql takes these statements on a line
// of their own.
void refuseTransactions(const Toks& t)
{
    for (int i = 0; i < t.size(); ++i) {
        const Token& w = t[i];
        if (!(w.isWord("begin") || w.isWord("commit") || w.isWord("rollback") || w.isWord("save"))) continue;
        const bool named = i + 1 < t.size() && (t[i + 1].isWord("tran") || t[i + 1].isWord("transaction")
                                                || (!w.isWord("begin") && t[i + 1].isWord("work")));
        const bool alone = !w.isWord("begin") && !w.isWord("save") && (i + 1 == t.size() || t[i + 1].isOp(";") || i == 0);
        if ((i > 0 && t[i - 1].isWord("with")) || !(named || alone)) continue;
        Refuse(QStringLiteral("语句批中的 %1%2（事务的开始、提交和回滚请各占一行，或用连接的事务）")
                   .arg(w.text.toUpper(), named ? u' ' + t[i + 1].text.toUpper() : QString()));
    }
}

Statement translateOne(const Toks& t, bool currentIsMaster, Target target, const MarkTexts& marks = {});

Statement translateIf(const Toks& t, bool currentIsMaster, Target target)
{
    Statement s;
    s.kind = StmtKind::IfExists;
    int i = 1;
    if (i < t.size() && t[i].isWord("not")) { s.negate = true; ++i; }
    if (i >= t.size() || !t[i].isWord("exists")) syntaxError(t, i);
    ++i;
    if (i >= t.size() || !t[i].isOp("(")) syntaxError(t, i);
    const int e = matchParen(t, i);
    const Toks condition = translateTokens(t.mid(i + 1, e - i - 1), currentIsMaster, target);
    s.condition = Render(target == Target::Embedded ? WithSingleRowSubqueries(condition) : condition);
    if (e + 1 >= t.size()) syntaxError(t, e + 1);
    s.body = std::make_shared<Statement>(translateOne(t.mid(e + 1), currentIsMaster, target));
    return s;
}

Statement translateOne(const Toks& t, bool currentIsMaster, Target target, const MarkTexts& marks)
{
    const Token& first = t[0];
    Statement s;
    if (first.isWord("use")) {
        if (t.size() != 2 || !t[1].isName()) syntaxError(t, t.size() > 1 ? 2 : 1);
        s.kind = StmtKind::Use;
        s.name = t[1].text;
        return s;
    }
    if (first.isWord("if")) return translateIf(t, currentIsMaster, target);
    // The first word of a statement alone, which the server would answer with an empty row.
    if (t.size() == 1 && oneOf(first, {"select", "insert", "update", "delete"})) syntaxError(t, 1);
    if (first.isWord("set") || first.isWord("go")) { s.kind = StmtKind::Nothing; return s; }
    if (t.size() > 1 && t[1].isWord("database") && oneOf(first, {"create", "drop", "backup", "restore", "alter"}))
        return parseAdmin(t, marks);
    if (first.isWord("create")) {
        RefuseDuplicateColumns(t);   // a view's
        RefuseMalformed(t);          // a table's columns, their types
        RefuseStatementShapes(t);
        s.sql = translateCreate(t, currentIsMaster, target);
        return s;
    }
    if (first.isWord("alter") && t.size() > 1 && t[1].isWord("table")) { s.sql = translateAlterTable(t, currentIsMaster); return s; }
    if (first.isWord("drop") && t.size() > 1 && oneOf(t[1], {"table", "view", "index"})) {
        // DROP INDEX t.n names the index by its table, as it was created.
        if (t[1].isWord("index") && t.size() >= 5 && t[3].isOp(".")) {
            s.sql << QStringLiteral("drop index \"%1$%2\"").arg(t[2].text, t[4].text);
            return s;
        }
    }
    // SELECT … INTO t: the embedded engine makes t of the query's columns itself.
    QString into;
    int intoEnd = 0;
    if (const int at = first.isWord("select") ? SelectIntoAt(t, into, intoEnd) : -1; at >= 0 && target == Target::Embedded) {
        s.into = into;
        s.intoTypes = SelectIntoTypes(t, at);
        s.sql << Render(WithSingleRowSubqueries(WithTextCollation(translateTokens(t.mid(0, at) + t.mid(intoEnd), currentIsMaster, target))));
        return s;
    }
    const Toks translated = translateTokens(t, currentIsMaster, target, marks.values ? MarksRead{marks.values, marks.before} : MarksRead{});
    s.sql << Render(target == Target::Embedded ? WithSingleRowSubqueries(WithTextCollation(translated)) : translated);
    return s;
}

Batch translateBatch(const QString& tsqlText, bool currentIsMaster, Target target, const QStringList* markTexts,
                     const MarkValues* markValues = nullptr)
{
    // A mark for a date-shaped or blank text may be read as a date where a literal would be.
    const bool readsMarks = markValues && std::any_of(markValues->begin(), markValues->end(), [](const auto& v) {
        return v && (v->trimmed().isEmpty() || IsDateShaped(*v));
    });
    if (!readsMarks && isPlainStatement(tsqlText, target)) {
        Statement st;
        st.sql << tsqlText;
        st.source = tsqlText;
        return {st};
    }
    if (tsqlText.contains(QChar(0))) throw EOleException(NulError());
    const Toks toks = Tokenize(tsqlText);
    refuseTransactions(toks);
    int depth = 0;
    for (const Token& t : toks) {
        if (t.isOp("(") && ++depth > kMaxNesting) throw EOleException(NestingError());
        if (t.isOp(")")) --depth;
    }
    Batch batch;
    int i = 0;
    while (i < toks.size()) {
        if (toks[i].isOp(";")) { ++i; continue; }
        int end;
        if (toks[i].isWord("use")) end = std::min<int>(i + 2, toks.size());
        else if (toks[i].isWord("if")) {
            // if [not] exists (...) <statement>
            int j = i + 1;
            if (j < toks.size() && toks[j].isWord("not")) ++j;
            if (j + 1 >= toks.size() || !toks[j].isWord("exists") || !toks[j + 1].isOp("(")) syntaxError(toks, j);
            j = matchParen(toks, j + 1) + 1;
            if (j >= toks.size()) syntaxError(toks, j);
            end = toks[j].isWord("use") ? std::min<int>(j + 2, toks.size()) : statementEnd(toks, j);
        } else
            end = statementEnd(toks, i);
        const Toks part = toks.mid(i, end - i);
        Statement st = translateOne(part, currentIsMaster, target, MarkTexts{markTexts, markTexts || readsMarks ? marksIn(toks, 0, i) : 0, readsMarks ? markValues : nullptr});
        for (int k = 0; k + 1 < part.size(); ++k)
            if (part[k].isName("master") && part[k + 1].isOp(".")) st.mentionsMaster = true;
        if (st.mentionsMaster) st.source = Render(part);
        batch.push_back(std::move(st));
        i = end;
    }
    return batch;
}

} // namespace

} // namespace translation

QString LocalPath(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    while (p.contains(QLatin1String("//"))) p.replace(QLatin1String("//"), QLatin1String("/"));
    return p;
}

Batch TranslateBatch(const QString& tsql, bool currentIsMaster, Target target)
{
    return translation::translateBatch(tsql, currentIsMaster, target, nullptr);
}

Batch TranslateBatch(const QString& tsql, const QStringList& markTexts, bool currentIsMaster, Target target)
{
    return translation::translateBatch(tsql, currentIsMaster, target, &markTexts);
}

Batch TranslateReadingMarks(const QString& tsql, const MarkValues& markValues, bool currentIsMaster, Target target)
{
    return translation::translateBatch(tsql, currentIsMaster, target, nullptr, &markValues);
}

std::shared_ptr<const Batch> TranslationCache::Get(const QString& text, bool currentIsMaster)
{
    using translation::isPlainStatement;
    // Only translated texts are kept, so a text found is no plain one: looked up first, it is
    // not scanned again (the engines have often just found it not to run as written).
    auto& map = m_map[currentIsMaster ? 1 : 0];
    auto it = map.constFind(text);
    if (it != map.constEnd()) return it.value();
    // A plain statement runs as it is written: one look at it costs less than keeping it, and
    // the texts composed with values (a page's last key) would only push out the others.
    if (isPlainStatement(text, m_target)) {
        Statement st;
        st.sql << text;
        st.source = text;
        return std::make_shared<const Batch>(Batch{std::move(st)});
    }
    auto b = std::make_shared<const Batch>(TranslateBatch(text, currentIsMaster, m_target));
    if (map.size() >= 4096) map.clear();   // composed texts vary by value; keep the cache bounded
    // Kept under a copy of its own: the caller's characters may be changed where they stand.
    map.insert(QString(text.constData(), text.size()), b);
    return b;
}

} // namespace tsql
