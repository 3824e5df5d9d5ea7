#pragma once
// The fixture of the tests that run on the server engine only.
#include "engine_support.h"
#include "platform/db/postgres/PgEngine.h"

// The embedded engine's fixture with the engine swapped for the server's.
class PgEngineTest : public EngineTest {
protected:
    void SetUp() override
    {
        if (pgtest::ServerAddress().isEmpty()) {
            if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << "DPX_PG_ADDRESS is not set: the test server did not start";
            GTEST_SKIP() << "no test server (scripts/test.sh starts one and sets DPX_PG_ADDRESS)";
        }
        const QString problem = pgtest::ServerProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        m_prefix = pgtest::TakePrefix();
        engine = Open();
        MakeTemplate();
    }
    QString Address() const { return pgtest::ServerAddress() + u'/' + m_prefix; }
    std::unique_ptr<DbEngine> Open() { return OpenDbEngine(Address(), 5); }

    void CreateAccountSet(const QString& name) { CreateDatabase(name, MiniSchema()); }
};
