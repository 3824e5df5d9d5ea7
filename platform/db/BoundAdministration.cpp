// A backup or a restore whose files come as values apart from the statement's text.
#include "EngineBase.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The marks of tsql where BoundStatementText writes values: each "?" outside its strings.
qsizetype writtenMarks(const QString& tsql)
{
    qsizetype marks = 0;
    bool quoted = false;
    for (const QChar c : tsql) {
        if (c == u'\'') quoted = !quoted;
        if (c == u'?' && !quoted) ++marks;
    }
    return marks;
}

} // namespace

bool DbEngineBase::executeBoundAdministration(const QString& tsql, const QVector<Variant>& values, DbResult& result,
                                              int maxRows, tsql::Target target)
{
    using tsql::StmtKind;
    // BACKUP names its file after TO DISK, RESTORE after FROM DISK: a text without the word is
    // neither, and is not read twice.
    if (values.isEmpty() || !tsql.contains(QLatin1String("disk"), Qt::CaseInsensitive)) return false;
    QStringList texts;
    texts.reserve(values.size());
    for (const Variant& v : values) {
        if (v.Type() != VarType::String) return false;
        texts << v.AsStringRaw();
    }
    if (writtenMarks(tsql) != values.size()) return false;
    tsql::Batch batch;
    try {
        batch = tsql::TranslateBatch(tsql, texts, isMaster(m_current), target);
    } catch (const Exception&) {
        return false;
    }
    // Every value is a file of the batch's backups and restores, and the batch holds nothing
    // but those and the switches of database and of online state around them.
    qsizetype taken = 0;
    bool files = false;
    for (const tsql::Statement& s : batch) {
        switch (s.kind) {
        case StmtKind::Backup:
        case StmtKind::Restore:
            files = true;
            taken += s.marks;
            break;
        case StmtKind::Use:
        case StmtKind::Nothing:
        case StmtKind::SetOnline:
        case StmtKind::SetOffline:
            break;
        default:
            return false;
        }
    }
    if (!files || taken != values.size()) return false;
    settleCursor();
    result.Clear();
    const BatchScope scope(*this, batch);
    for (const tsql::Statement& s : batch) runStatement(s, result, maxRows);
    return true;
}
