// A backup or a restore whose files come as values apart from the statement's text.
#include "EngineBase.h"
#include "EngineBound.h"
#include "platform/rtl/Exceptions.h"

bool DbEngineBase::executeBoundAdministration(const QString& tsql, const QVector<Variant>& values, DbResult& result,
                                              int maxRows, tsql::Target target)
{
    using tsql::StmtKind;
    // What a batch is does not depend on the files its marks stand for: a text found to be no
    // backup or restore once is not translated again for it.
    if (values.isEmpty() || m_notAdministration.contains(tsql)) return false;
    QStringList texts;
    texts.reserve(values.size());
    for (const Variant& v : values) {
        if (v.Type() != VarType::String) return false;
        texts << v.AsStringRaw();
    }
    if (StatementMarks(tsql) != values.size()) return false;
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
    bool other = false;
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
            other = true;
            break;
        }
    }
    if (other || !files) {
        if (m_notAdministration.size() >= kNotAdministrationTexts) m_notAdministration.clear();
        m_notAdministration.insert(tsql);
        return false;
    }
    if (taken != values.size()) return false;
    settleCursor();
    result.Clear();
    const BatchScope scope(*this, batch);
    for (const tsql::Statement& s : batch) runStatement(s, result, maxRows);
    return true;
}
