// The empty account set the engine tests copy on the test server (pgtest::PreparedDatabase) is
// the one the engine makes: the same types, functions, operators, collations, extensions and
// views, each with the same definition.
#include "pg_engine_test.h"
#include "platform/db/postgres/PgEngine.h"

namespace {

// What the current database holds beside the server's own catalogue, one line an object.
QString Catalogue(DbEngine& engine)
{
    DbResult r;
    dynamic_cast<pgdb::PgEngine&>(engine).ExecuteNative(
        QStringLiteral("select string_agg(x, E'\\n' order by x) from ("
                       "select concat_ws(' ', 'function', proname, pg_get_function_identity_arguments(p.oid), prosrc) as x "
                       "from pg_proc p join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public' "
                       "union all select concat_ws(' ', 'type', typname, typtype::text) from pg_type t "
                       "join pg_namespace n on n.oid = t.typnamespace where n.nspname = 'public' "
                       "union all select concat_ws(' ', 'operator', oprname, oprcode::text) from pg_operator o "
                       "join pg_namespace n on n.oid = o.oprnamespace where n.nspname = 'public' "
                       "union all select concat_ws(' ', 'collation', collname, colliculocale, collisdeterministic::text) "
                       "from pg_collation c join pg_namespace n on n.oid = c.collnamespace where n.nspname = 'public' "
                       "union all select concat_ws(' ', 'extension', extname, extversion) from pg_extension "
                       "union all select concat_ws(' ', 'relation', relname, relkind::text, pg_get_viewdef(c.oid)) "
                       "from pg_class c join pg_namespace n on n.oid = c.relnamespace where n.nspname = 'public' "
                       "union all select concat_ws(' ', 'encoding', pg_encoding_to_char(encoding), datcollate, datctype) "
                       "from pg_database where datname = current_database()) s"),
        r);
    return r.rows.value(0).value(0).ToString();
}

} // namespace

TEST_F(PgEngineTest, TheCopiedEmptyAccountSetIsTheOneTheEngineMakes)
{
    Run(QStringLiteral("create database made"));
    CreateDatabase(QStringLiteral("copied"), {});
    Run(QStringLiteral("Use made"));
    const QString made = Catalogue(*engine);
    Run(QStringLiteral("Use copied"));
    const QString copied = Catalogue(*engine);
    EXPECT_TRUE(made.contains(QStringLiteral("function datediff text, timestamp")));
    EXPECT_TRUE(made.contains(QStringLiteral("extension citext")));
    EXPECT_EQ(copied.toStdString(), made.toStdString());
}
