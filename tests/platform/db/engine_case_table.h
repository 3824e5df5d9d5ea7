#pragma once
// A table of statement cases on the engine under test: the database acc made with the tables,
// views and rows the cases read, each case a statement and what it answers (its rows, or "!"
// and the message it is refused with), run by EngineTest::ExpectAll.
#include "engine_support.h"
#include "platform/db/tsql/Meanings.h"

class EngineCaseTable : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"), Tables());
    }
    // The statements that make what the cases read, run in acc.
    virtual QStringList Tables() const = 0;

    // What Outcome gives for a statement refused with message.
    static QString Raised(const QString& message) { return u'!' + message; }
    // ... refused as a construct whose meaning neither engine gives as T-SQL does.
    static QString Refused(const QString& construct) { return Raised(tsql::RefusalText(construct)); }
};
