#include "BackupRows.h"
#include "FileHead.h"
#include "Leftovers.h"
#include "SqliteEngine.h"
#include "SqliteFunctions.h"
#include "SqliteValues.h"
#include "FileRefusals.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <exception>
#include <functional>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

// What a restore reads: the backup, or the program's template of an account set.
enum class Read { Backup, Template };

// The restore is refused for what the file is (it cannot be read, is damaged, or is not an
// account set of this program): the message names the file, what it is, and why.
[[noreturn]] void refuseFile(const QString& file, const QString& why, Read what = Read::Backup)
{
    if (what == Read::Template)
        throw EOleException(QStringLiteral("帐套模板 '%1' %2，还原已取消，帐套未作改动。本程序的帐套模板不能用，请重新安装本程序后再还原。")
                                .arg(file, why));
    throw EOleException(QStringLiteral("备份文件 '%1' %2，还原已取消。").arg(file, why));
}

// The file is damaged (a write cut short by a power cut, a failing disk): said in Chinese with
// what to do, the engine's words (where is the damage) last, in （）.
[[noreturn]] void refuseDamaged(const QString& file, const QString& words, Read what = Read::Backup)
{
    if (what == Read::Template) refuseFile(file, QStringLiteral("已损坏（%1）").arg(words), what);
    throw EOleException(QStringLiteral("备份文件 '%1' 已损坏（例如写入时断电或磁盘出错），不能用来还原，还原已取消，帐套未作改动。"
                                       "请选择另一个完好的备份文件再还原。（%2）").arg(file, words));
}

struct Table {
    QString name;            // as declared
    QString type;            // "table" or "view"
    bool plain = true;       // a table of its own rows (not a virtual table)
    bool autoincrement = false;
    QStringList columns;     // as declared, in order
    QStringList computed;    // computed or hidden columns
};
using Tables = QMap<QString, Table>;   // by lower-case name

QString text(sqlite3_stmt* st, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
}

// One connection that only reads a file and runs nothing the file declares: no trigger or view
// runs, and no function reaches the file's schema.
sqlite3* openForReading(const QString& file, Read what)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        refuseFile(file, QStringLiteral("无法打开（%1）").arg(why), what);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    RegisterFunctions(db);   // the check reads the indexes by the engine's collations
    return db;
}

struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close(db); }
};
struct Finalizer {
    sqlite3_stmt* st = nullptr;
    ~Finalizer() { sqlite3_finalize(st); }
};

QString errorOf(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// The restore broke off while it wrote the work database (step says what it was doing): the
// account set is as it was. A state of the machine (a full disk, a folder that cannot be
// written, memory short) is said in its own words with what to do; the engine's words follow in
// parentheses, for whoever looks into it.
[[noreturn]] void refuseWork(const QString& step, const EngineFailure& why)
{
    RaiseRestoreStopped(step, why,
                        QStringLiteral("请确认数据库所在的磁盘有足够的空间、数据库文件夹可以写入，然后再还原一次；"
                                       "仍不成功时，请把括号中的原文告诉系统管理员。"));
}

// The whole file passes the engine's check of every page, record and table. The backup's
// indexes are never read (the rows are read table by table, and the restored database gets the
// template's indexes, built anew), so the check does not look each row up in them: that lookup
// costs more than linear time, the rest of the check a fixed time a page.
void checkWhole(sqlite3* db, const QString& backupFile)
{
    Finalizer st;
    QString verdict;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st.st, nullptr) == SQLITE_OK && sqlite3_step(st.st) == SQLITE_ROW)
        verdict = text(st.st, 0);
    else
        verdict = errorOf(db);
    if (verdict != QLatin1String("ok")) refuseDamaged(backupFile, verdict);
}

// The mark of a whole backup in the header's application field ("DPXB"); its row count goes in
// the header's user version field.
constexpr int kWholeMark = 0x44505842;
// The mark of a backup still being written ("DPXU"), in the same field: a backup file carries it
// from its first write until its last one puts the whole mark in its place.
constexpr int kUnfinishedMark = 0x44505855;
constexpr int kMarkAt = 68;   // the header's application field
int rowCountField(qint64 rows) { return int(rows & 0x7fffffff); }

// The steps of backups being written, for a test (WatchBackupSteps).
std::function<void(const QString&)>& stepWatch()
{
    static std::function<void(const QString&)> watch;
    return watch;
}

QString cutShort(const QString& backupFile, const QString& what)
{
    return QStringLiteral("备份文件 '%1' 不完整（%2），可能是备份没有做完，或者复制时磁盘已满、中途断开，还原已取消，帐套未作改动。"
                          "请选择一个完整的备份文件（例如再备份一次）后再还原。").arg(backupFile, what);
}

// What the file's header says of it, read before SQLite reads any page: a file cut short of
// the pages the header counts (or not a whole number of pages) is refused. expectedRows is the
// row count of the mark, -1 for a file without it.
void checkLength(const QString& backupFile, qint64& expectedRows)
{
    expectedRows = -1;
    if (backupFile.endsWith(UnfinishedBackupSuffix(), Qt::CaseInsensitive))
        throw EOleException(QStringLiteral("备份文件 '%1' 是一次没有做完的备份留下的临时文件（%2），不是完整的备份，还原已取消，"
                                           "帐套未作改动。请选择一个完整的备份文件。").arg(backupFile, UnfinishedBackupSuffix()));
    // Through SQLite's layer: the file may be one this process has open (FileHead.h).
    const FileHead head = HeadOf(backupFile, 100);
    if (!head.opened) return;   // the engine's opening says why
    const QByteArray& h = head.bytes;
    const qint64 size = head.size;
    if (h.size() < 100) return;   // not a database: refused as such
    const auto u16 = [&](int at) { return (quint32(quint8(h[at])) << 8) | quint8(h[at + 1]); };
    const auto u32 = [&](int at) { return (u16(at) << 16) | u16(at + 2); };
    const qint64 pageSize = u16(16) == 1 ? 65536 : u16(16);
    if (pageSize < 512) return;   // not a database: refused as such
    // The page count is the header's when the header is as current as the file (SQLite's rule).
    const qint64 pages = u32(24) == u32(92) ? qint64(u32(28)) : 0;
    if (size % pageSize != 0 || size < pages * pageSize)
        throw EOleException(cutShort(backupFile, pages > 0 ? QStringLiteral("文件只有 %1 字节，它自己记着的长度是 %2 字节")
                                                                     .arg(size).arg(pages * pageSize)
                                                           : QStringLiteral("文件只有 %1 字节，不是整数个数据页").arg(size)));
    if (int(u32(kMarkAt)) == kUnfinishedMark)
        throw EOleException(QStringLiteral("备份文件 '%1' 是一次没有做完的备份（备份中途停止了，文件没有写完），不是完整的备份，还原已取消，"
                                           "帐套未作改动。请选择一个完整的备份文件（例如再备份一次）后再还原。").arg(backupFile));
    if (int(u32(kMarkAt)) == kWholeMark) expectedRows = u32(60);
}

// The row count of the template's mark; -1 for a template without it.
qint64 markedRows(const QString& file)
{
    qint64 rows = -1;
    try {
        checkLength(file, rows);
    } catch (const EOleException&) {
        return -1;
    }
    return rows;
}

Tables readTables(sqlite3* db, const QString& file, Read what)
{
    Tables out;
    Finalizer st;
    if (sqlite3_prepare_v2(db, "select name, type, sql from main.sqlite_master where type in ('table', 'view') "
                               "and name not like 'sqlite%'", -1, &st.st, nullptr) != SQLITE_OK)
        refuseDamaged(file, errorOf(db), what);
    while (sqlite3_step(st.st) == SQLITE_ROW) {
        Table t;
        t.name = text(st.st, 0);
        t.type = text(st.st, 1);
        const QString sql = text(st.st, 2).simplified();
        t.plain = !sql.startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive);
        t.autoincrement = sql.contains(QLatin1String("autoincrement"), Qt::CaseInsensitive);
        out.insert(t.name.toLower(), t);
    }
    for (Table& t : out) {
        if (t.type != QLatin1String("table") || !t.plain) continue;
        Finalizer c;
        if (sqlite3_prepare_v2(db, "select name, hidden from pragma_table_xinfo(?1, 'main')", -1, &c.st, nullptr) != SQLITE_OK)
            refuseDamaged(file, errorOf(db), what);
        const QByteArray name = t.name.toUtf8();
        sqlite3_bind_text(c.st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(c.st) == SQLITE_ROW)
            (sqlite3_column_int(c.st, 1) == 0 ? t.columns : t.computed) << text(c.st, 0);
    }
    return out;
}

// The bill-number pool: the data module re-creates it with one flag column per bill category and
// direction, so its flag columns are the account set's own, not the template's. A backup's pool
// is made anew by the statement the data module makes it with, from names of letters, digits
// and underscores only.
const char* const kPool = "billtypelist";
const char* const kPoolKey = "fid";

bool isPoolFlag(const QString& name)
{
    static const QRegularExpression flag(QStringLiteral("^(im|ex)[\\p{L}\\p{N}_]{1,50}$"), QRegularExpression::CaseInsensitiveOption);
    return flag.match(name).hasMatch();
}

QSet<QString> lowerSet(const QStringList& names)
{
    QSet<QString> out;
    for (const QString& n : names) out.insert(n.toLower());
    return out;
}

// What keeps the backup from being an account set of the template's kind, one item per table.
QStringList differences(const Tables& tpl, const Tables& backup)
{
    QStringList out;
    for (const Table& t : tpl) {
        if (t.type != QLatin1String("table")) continue;
        const auto b = backup.constFind(t.name.toLower());
        if (b == backup.constEnd()) {
            out << QStringLiteral("缺少表 %1").arg(t.name);
            continue;
        }
        if (b->type != QLatin1String("table") || !b->plain) {
            out << QStringLiteral("%1 不是表").arg(b->name);
            continue;
        }
        const bool pool = t.name.compare(QLatin1String(kPool), Qt::CaseInsensitive) == 0;
        const QSet<QString> want = pool ? QSet<QString>{QString::fromLatin1(kPoolKey)} : lowerSet(t.columns);
        const QSet<QString> have = lowerSet(b->columns);
        QStringList missing, extra;
        for (const QString& c : t.columns)
            if (!have.contains(c.toLower()) && (!pool || want.contains(c.toLower()))) missing << c;
        for (const QString& c : b->columns)
            if (!want.contains(c.toLower()) && (!pool || !isPoolFlag(c))) extra << c;
        QStringList parts;
        if (!missing.isEmpty()) parts << QStringLiteral("缺少列 %1").arg(missing.join(QLatin1String(", ")));
        if (!extra.isEmpty()) parts << QStringLiteral("列 %1 不在帐套中").arg(extra.join(QLatin1String(", ")));
        if (!b->computed.isEmpty()) parts << QStringLiteral("有计算列 %1").arg(b->computed.join(QLatin1String(", ")));
        if (!parts.isEmpty()) out << QStringLiteral("表 %1：%2").arg(t.name, parts.join(QStringLiteral("，")));
    }
    // Tables of another program come first: they say most plainly what the file is.
    QStringList foreign;
    for (const Table& b : backup) {
        const auto t = tpl.constFind(b.name.toLower());
        if (b.type == QLatin1String("table") && (t == tpl.constEnd() || t->type != QLatin1String("table")))
            foreign << QStringLiteral("表 %1 不在帐套中").arg(b.name);
    }
    return foreign + out;
}

void exec(sqlite3* db, const QString& sql, const QString& step)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        refuseWork(step, FailureOf(db));
}

// What a template column takes: the kind of value its declared type holds, the range of an
// integer or a decimal, the length of a text, and whether it may be NULL.
struct ColumnRule {
    enum Kind { Any, Integer, Decimal, Date, Text } kind = Any;
    QString type;             // as declared, for the message
    qint64 lowest = 0, highest = 0;   // Integer
    int precision = 0, scale = 0;     // Decimal (precision 0: any finite number)
    int length = 0;                   // Text (0: no limit)
    bool notNull = false;
};

ColumnRule ruleOf(const QString& declared, bool notNull)
{
    static const QRegularExpression shape(QStringLiteral("^\\s*([a-z]+)\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"),
                                          QRegularExpression::CaseInsensitiveOption);
    ColumnRule r;
    r.type = declared;
    r.notNull = notNull;
    const auto m = shape.match(declared);
    const QString base = m.captured(1).toLower();
    const int first = m.captured(2).toInt(), second = m.captured(3).toInt();
    const struct { const char* name; qint64 lowest, highest; } integers[] = {
        {"int", INT32_MIN, INT32_MAX}, {"integer", INT32_MIN, INT32_MAX}, {"smallint", INT16_MIN, INT16_MAX},
        {"bit", 0, 1}, {"tinyint", 0, 255}, {"bigint", INT64_MIN, INT64_MAX}};
    for (const auto& i : integers)
        if (base == QLatin1String(i.name)) {
            r.kind = ColumnRule::Integer;
            r.lowest = i.lowest;
            r.highest = i.highest;
        }
    if (base == u"numeric" || base == u"decimal") {
        r.kind = ColumnRule::Decimal;
        r.precision = first > 0 ? std::min(first, 18) : 18;
        r.scale = std::min(second, r.precision);
    } else if (base == u"money" || base == u"smallmoney") {
        r.kind = ColumnRule::Decimal;
        r.precision = 18;
        r.scale = 4;
    } else if (base == u"float" || base == u"real" || base == u"double") {
        r.kind = ColumnRule::Decimal;
    } else if (base == u"datetime" || base == u"smalldatetime" || base == u"date") {
        r.kind = ColumnRule::Date;
    } else if (base.endsWith(QLatin1String("char")) || base == u"text" || base == u"ntext") {
        r.kind = ColumnRule::Text;
        r.length = base.endsWith(QLatin1String("char")) ? (m.captured(2).isEmpty() ? 1 : first) : 0;
    }
    return r;
}

qint64 power10(int n)
{
    qint64 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The decimals a number's text holds: those after the point less its trailing zeros, and less
// or more by its exponent ("2.50" holds 1, "125e-4" holds 4, "1.5e3" none). The text is one
// that DecimalTextToScaled reads.
int decimalsOf(const QByteArray& number)
{
    int end = int(number.size()), exponent = 0;
    const int e = int(std::max(number.indexOf('e'), number.indexOf('E')));
    if (e >= 0) {
        const char* from = number.constData() + e + 1;
        if (*from == '+') ++from;
        std::from_chars(from, number.constData() + end, exponent);
        end = e;
    }
    // The value is digits * 10^(exponent - fraction); each trailing zero of the digits moves
    // that power up by one.
    int digits = 0, fraction = 0, zeros = 0;
    bool afterPoint = false;
    for (int i = 0; i < end; ++i) {
        const char c = number[i];
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            fraction += afterPoint;
            zeros = c == '0' ? zeros + 1 : 0;
        }
    }
    if (zeros == digits) return 0;   // a zero
    return std::max(0, fraction - exponent - zeros);
}

// Whether a real number is what a decimal column of scale decimals keeps of it: the value the
// column's rounding gives back (a whole number, or the double nearest the rounded decimal) is
// the number itself.
bool keptWhole(double d, int scale)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);   // shortest text that reads back as d
    qint64 scaled;
    if (!DecimalTextToScaled(buf, int(r.ptr - buf), scale, scaled)) return false;
    const qint64 p = power10(scale);
    return scaled % p == 0 ? double(scaled / p) == d : double(scaled) / double(p) == d;
}

// A day count (from 1900-01-01, as a number in a date column is read) that falls within the
// dates a datetime column holds, 1753-01-01 to 9999-12-31.
bool dayCountInRange(double days)
{
    constexpr double first = -53690;    // 1753-01-01
    constexpr double last = 2958464;    // the day after 9999-12-31
    return days >= first && days < last;   // false for infinities and NaN too
}

// Whether UTF-8 text is well formed: every character complete and spelled in its shortest
// form, no surrogate, nothing past U+10FFFF.
bool wellFormedUtf8(const char* s, int bytes)
{
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(QByteArrayView(s, bytes));
    return !decode.hasError();
}

// Characters of UTF-8 text: its bytes less the continuation bytes.
int characters(const unsigned char* s, int bytes)
{
    int n = 0;
    for (int i = 0; i < bytes; ++i) n += (s[i] & 0xC0) != 0x80;
    return n;
}

QString shown(QString value)
{
    value.replace(QChar(0), QLatin1String("\\0"));   // a NUL, visibly
    return u'\'' + (value.size() > 40 ? value.left(40) + QStringLiteral("…") : value) + u'\'';
}

// Why value v does not fit the column, or an empty text; an integer column's value is given
// as the integer it holds (a whole number of another storage class included).
QString misfit(const ColumnRule& r, sqlite3_value* v, qint64& integer)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return r.notNull ? QStringLiteral("不允许为空，而值为 NULL") : QString();
    const auto valueText = [v] { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)); };
    if (type == SQLITE_TEXT) {
        // No column of the account set holds a NUL character or bytes that are no UTF-8 text
        // (nor does the server's): such a value would read back as another one, or not at all.
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int bytes = sqlite3_value_bytes(v);
        if (std::memchr(s, 0, size_t(bytes)))
            return QStringLiteral("值 %1 含有空字符（NUL），帐套的列不存这样的文字（列类型 %2）").arg(shown(valueText()), r.type);
        if (!wellFormedUtf8(s, bytes))
            return QStringLiteral("值 %1 不是有效的 UTF-8 文字，帐套的列不存这样的文字（列类型 %2）").arg(shown(valueText()), r.type);
    }
    switch (r.kind) {
    case ColumnRule::Integer: {
        bool whole = true;
        if (type == SQLITE_INTEGER) {
            integer = sqlite3_value_int64(v);
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            whole = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
            integer = whole ? qint64(d) : 0;
        } else {
            integer = valueText().trimmed().toLongLong(&whole);
        }
        if (!whole) return QStringLiteral("值 %1 不是整数（列类型 %2）").arg(shown(valueText()), r.type);
        if (r.lowest == 0 && r.highest == 1 && (integer < 0 || integer > 1))
            return QStringLiteral("值 %1 不是 0 或 1（列类型 %2）").arg(integer).arg(r.type);
        if (integer < r.lowest || integer > r.highest) return QStringLiteral("值 %1 超出列类型 %2 的范围").arg(integer).arg(r.type);
        return QString();
    }
    case ColumnRule::Decimal: {
        // A column of fixed decimals keeps a value only when it holds no more decimals than
        // the column: the restore does not round what the backup says.
        bool excess = false;
        if (type == SQLITE_TEXT) {
            qint64 scaled;
            const QByteArray b = valueText().trimmed().toUtf8();
            if (!DecimalTextToScaled(b.constData(), int(b.size()), r.scale, scaled))
                return QStringLiteral("值 %1 不是数字（列类型 %2）").arg(shown(valueText()), r.type);
            excess = decimalsOf(b) > r.scale;
        }
        const double d = type == SQLITE_TEXT ? valueText().trimmed().toDouble() : sqlite3_value_double(v);
        if (!std::isfinite(d) || (r.precision > 0 && std::fabs(d) >= double(power10(r.precision - r.scale))))
            return QStringLiteral("值 %1 超出列类型 %2 的范围").arg(shown(valueText()), r.type);
        if (type == SQLITE_FLOAT) excess = !keptWhole(d, r.scale);
        if (r.precision > 0 && excess)
            return QStringLiteral("值 %1 的小数位多于列类型 %2 的 %3 位").arg(shown(valueText()), r.type).arg(r.scale);
        return QString();
    }
    case ColumnRule::Date: {
        if (type != SQLITE_TEXT) {   // a number is a day count
            if (dayCountInRange(sqlite3_value_double(v))) return QString();
            return QStringLiteral("值 %1 作为日期超出列类型 %2 的范围（1753-01-01 至 9999-12-31）").arg(shown(valueText()), r.type);
        }
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int bytes = sqlite3_value_bytes(v);
        int first = 0;
        while (first < bytes && s[first] == ' ') ++first;
        qint64 ms;
        if (first < bytes && !ParseDateTime(s, bytes, ms))   // blanks are 1900-01-01
            return QStringLiteral("值 %1 不是日期（列类型 %2）").arg(shown(valueText()), r.type);
        if (first < bytes && !dayCountInRange(MsecsToDays(ms) - 2))   // days from 1899-12-30
            return QStringLiteral("值 %1 作为日期超出列类型 %2 的范围（1753-01-01 至 9999-12-31）").arg(shown(valueText()), r.type);
        return QString();
    }
    case ColumnRule::Text: {
        if (r.length == 0) return QString();
        const int bytes = sqlite3_value_bytes(v);
        if (bytes <= r.length) return QString();
        const int n = characters(sqlite3_value_text(v), bytes);
        if (n > r.length) return QStringLiteral("文字 %1 长 %2 个字符，超过列类型 %3 的长度").arg(shown(valueText())).arg(n).arg(r.type);
        return QString();
    }
    case ColumnRule::Any:
        return QString();
    }
    return QString();
}

// The rule of each of the table's columns, in its order, from the schema of the database the
// rows go into.
QList<ColumnRule> rulesOf(sqlite3* dst, const Table& t, QStringList& keys)
{
    Finalizer st;
    sqlite3_prepare_v2(dst, "select name, type, \"notnull\", pk from pragma_table_info(?1, 'main')", -1, &st.st, nullptr);
    const QByteArray name = t.name.toUtf8();
    sqlite3_bind_text(st.st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QMap<QString, ColumnRule> byName;
    QMap<int, QString> keyOrder;
    while (sqlite3_step(st.st) == SQLITE_ROW) {
        const int pk = sqlite3_column_int(st.st, 3);
        byName.insert(text(st.st, 0).toLower(), ruleOf(text(st.st, 1), sqlite3_column_int(st.st, 2) != 0 || pk > 0));
        if (pk > 0) keyOrder.insert(pk, text(st.st, 0));
    }
    keys = keyOrder.values();
    QList<ColumnRule> out;
    for (const QString& c : t.columns) out << byName.value(c.toLower());
    return out;
}

int indexOfName(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The columns a unique index or key refuses a row for, from the engine's message
// ("UNIQUE constraint failed: t.a, t.b").
QStringList repeatedColumns(const QString& message)
{
    QStringList out;
    const int at = message.indexOf(QLatin1String(": "));
    if (at < 0) return out;
    for (const QString& c : message.mid(at + 2).split(QLatin1String(", ")))
        out << c.mid(c.indexOf(u'.') + 1).trimmed();
    return out;
}

// The row of the backup that a value of it does not fit: the restore is refused, naming the
// table, the column (where one is to blame) and the row (its number in the table and its key).
[[noreturn]] void refuseRow(const QString& backupFile, const QString& table, qint64 row, const QString& key,
                            const QString& column, const QString& why)
{
    throw EOleException(QStringLiteral("备份文件 '%1' 的数据与帐套不符，还原已取消：表 %2 第 %3 行%4%5：%6。")
                            .arg(backupFile, table).arg(row)
                            .arg(key.isEmpty() ? QString() : QStringLiteral("（%1）").arg(key),
                                 column.isEmpty() ? QString() : QStringLiteral("的列 ") + column, why));
}

// The rows of table t, column by column as the template names them, each value checked against
// its column and bound as a value; how many there were.
qint64 copyRows(sqlite3* src, sqlite3* dst, const Table& t, const QString& backupFile)
{
    QStringList cols, marks;
    for (const QString& c : t.columns) {
        cols << tsql::QuoteAlways(c);
        marks << QStringLiteral("?");
    }
    const QString table = tsql::QuoteAlways(t.name);
    Finalizer read, write;
    const QByteArray select = (QStringLiteral("select ") + cols.join(u',') + QStringLiteral(" from main.") + table).toUtf8();
    const QByteArray insert = QStringLiteral("insert into main.%1 (%2) values (%3)")
                                  .arg(table, cols.join(u','), marks.join(u',')).toUtf8();
    if (sqlite3_prepare_v2(src, select.constData(), -1, &read.st, nullptr) != SQLITE_OK)
        refuseFile(backupFile, QStringLiteral("无法读取（表 %1：%2）").arg(t.name, errorOf(src)));
    if (sqlite3_prepare_v2(dst, insert.constData(), -1, &write.st, nullptr) != SQLITE_OK)
        refuseWork(QStringLiteral("写入表 %1 ").arg(t.name), FailureOf(dst));
    QStringList keys;
    const QList<ColumnRule> rules = rulesOf(dst, t, keys);
    QList<int> keyColumns;
    for (const QString& k : keys) keyColumns << indexOfName(t.columns, k);
    // The row's key as "fid = 17", read before any value of the row is converted.
    const auto keyOf = [&] {
        QStringList parts;
        for (int i = 0; i < keyColumns.size(); ++i)
            if (keyColumns[i] >= 0)
                parts << keys[i] + QStringLiteral(" = ")
                             + (sqlite3_column_type(read.st, keyColumns[i]) == SQLITE_NULL
                                    ? QStringLiteral("NULL")
                                    : shown(text(read.st, keyColumns[i])));
        return parts.join(QLatin1String(", "));
    };
    const int n = int(t.columns.size());
    qint64 row = 0;
    int rc;
    while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
        ++row;
        for (int i = 0; i < n; ++i) {
            sqlite3_value* v = sqlite3_column_value(read.st, i);
            if (sqlite3_value_type(v) == SQLITE_BLOB)
                refuseRow(backupFile, t.name, row, keyOf(), t.columns[i],
                          QStringLiteral("值是二进制数据，帐套的列不存二进制数据（列类型 %1）").arg(rules[i].type));
            qint64 integer = 0;
            const QString why = misfit(rules[i], v, integer);
            if (!why.isEmpty()) refuseRow(backupFile, t.name, row, keyOf(), t.columns[i], why);
            if (rules[i].kind == ColumnRule::Integer && sqlite3_value_type(v) != SQLITE_NULL)
                sqlite3_bind_int64(write.st, i + 1, integer);
            else
                sqlite3_bind_value(write.st, i + 1, v);
        }
        if (sqlite3_step(write.st) != SQLITE_DONE) {
            const QString error = errorOf(dst);
            const int code = sqlite3_extended_errcode(dst);
            // The work file could not take the row (a full disk, a failed write): no fault of the row.
            switch (code & 0xff) {
            case SQLITE_FULL: case SQLITE_IOERR: case SQLITE_READONLY: case SQLITE_NOMEM: case SQLITE_CANTOPEN: case SQLITE_BUSY:
                refuseWork(QStringLiteral("写入表 %1 ").arg(t.name), FailureOf(dst));
            default: break;
            }
            if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE) {
                const QStringList repeated = repeatedColumns(error);
                QStringList values;
                for (const QString& c : repeated) {
                    const int at = indexOfName(t.columns, c);
                    if (at >= 0) values << shown(text(read.st, at));
                }
                refuseRow(backupFile, t.name, row, keyOf(), repeated.join(QLatin1String(", ")),
                          QStringLiteral("值 %1 与前面的行重复").arg(values.join(QLatin1String(", "))));
            }
            const QString truncation = tsql::TruncationMessage(error);
            refuseRow(backupFile, t.name, row, keyOf(), QString(),
                      QStringLiteral("帐套的表不收这一行（%1）").arg(truncation.isEmpty() ? error : truncation));
        }
        sqlite3_reset(write.st);
    }
    if (rc != SQLITE_DONE)
        refuseDamaged(backupFile, QStringLiteral("表 %1：%2").arg(t.name, errorOf(src)));
    return row;
}

// The pool with the backup's flag columns, as the data module creates it.
void reshapePool(sqlite3* dst, Table& pool, const Table& backup)
{
    if (lowerSet(pool.columns) == lowerSet(backup.columns)) return;
    QStringList columns{QString::fromLatin1(kPoolKey)};
    for (const QString& c : backup.columns)
        if (isPoolFlag(c)) columns << c;
    const QString step = QStringLiteral("重建表 %1 ").arg(pool.name);
    exec(dst, QStringLiteral("drop table main.") + tsql::QuoteAlways(pool.name), step);
    for (const tsql::Statement& st : tsql::TranslateBatch(PoolCreateStatement(backup.columns), false))
        for (const QString& sql : st.sql) exec(dst, sql, step);
    pool.columns = columns;
}

// The key counters go on after the highest key the backup handed out.
void copyCounters(sqlite3* src, sqlite3* dst, const Tables& tpl)
{
    Finalizer read, update, insert;
    // A backup without keys handed out has no counters.
    if (sqlite3_prepare_v2(src, "select name, seq from main.sqlite_sequence", -1, &read.st, nullptr) != SQLITE_OK) return;
    sqlite3_prepare_v2(dst, "update main.sqlite_sequence set seq = max(seq, ?2) where name = ?1", -1, &update.st, nullptr);
    sqlite3_prepare_v2(dst, "insert into main.sqlite_sequence (name, seq) values (?1, ?2)", -1, &insert.st, nullptr);
    while (sqlite3_step(read.st) == SQLITE_ROW) {
        const auto t = tpl.constFind(text(read.st, 0).toLower());
        if (t == tpl.constEnd() || !t->autoincrement || sqlite3_column_type(read.st, 1) != SQLITE_INTEGER) continue;
        const QByteArray name = t->name.toUtf8();
        const sqlite3_int64 seq = sqlite3_column_int64(read.st, 1);
        sqlite3_bind_text(update.st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update.st, 2, seq);
        sqlite3_step(update.st);
        sqlite3_reset(update.st);
        if (sqlite3_changes(dst) == 0) {
            sqlite3_bind_text(insert.st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert.st, 2, seq);
            sqlite3_step(insert.st);
            sqlite3_reset(insert.st);
        }
    }
}

} // namespace

QString UnfinishedBackupSuffix() { return QStringLiteral(".part"); }

bool IsBackupMark(quint32 field)
{
    return int(field) == kWholeMark || int(field) == kUnfinishedMark;
}

bool IsUnfinishedBackupHead(const QByteArray& head)
{
    if (head.size() < 100) return true;
    const quint32 mark = BigEndian32(head, kMarkAt);
    return IsDatabaseHead(head) && int(mark) == kUnfinishedMark;
}

QString ReservedBackupNameText(const QString& backupFile)
{
    const QString name = QFileInfo(backupFile).fileName();
    for (const QString& ending : {UnfinishedBackupSuffix(), QStringLiteral(".restore")})
        for (const QString& side : QStringList{QString()} + SideFileSuffixes())
            if (name.endsWith(ending + side, Qt::CaseInsensitive))
                return QStringLiteral("备份文件名“%1”以“%2”结尾，本程序写备份和还原时临时文件用的就是这样的名字，"
                                      "以后会被当作没有做完的临时文件删掉，所以这次备份没有进行，数据未作改动。"
                                      "请换一个备份文件名（不以“%2”结尾）再备份。")
                    .arg(QDir::toNativeSeparators(backupFile), name.right(ending.size() + side.size()));
    // A file named as the log, shared memory or journal of a database beside it is that
    // database's, whatever it holds: opening the database reads it as its own or clears it.
    for (const QString& side : SideFileSuffixes())
        if (name.size() > side.size() && name.endsWith(side, Qt::CaseInsensitive))
            return QStringLiteral("备份文件名“%1”以“%2”结尾，这是数据库文件旁边的日志、共享内存等附属文件用的名字："
                                  "同一文件夹里名字是它去掉“%2”的数据库文件打开时会把它当作自己的附属文件读写或清掉，"
                                  "所以这次备份没有进行，数据未作改动。请换一个备份文件名（不以“%2”结尾）再备份。")
                .arg(QDir::toNativeSeparators(backupFile), name.right(side.size()));
    return QString();
}

bool StartUnfinishedBackup(const QString& partFile, const QString& templateFile)
{
    QFile out(partFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray page;
    QFile in(templateFile);
    if (!templateFile.isEmpty()) {
        if (!in.open(QIODevice::ReadOnly)) return false;
        page = in.read(4096);
    }
    if (page.size() < 100) {
        // An empty database file: SQLite's header of one page, which holds no table.
        out.close();
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(partFile).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        const QByteArray mark = QStringLiteral("PRAGMA main.application_id = %1").arg(kUnfinishedMark).toUtf8();
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, mark.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK;
    }
    // The template's bytes, its first page carrying the mark of a backup being written in place
    // of the template's own.
    for (int i = 0; i < 4; ++i) page[kMarkAt + i] = char(quint32(kUnfinishedMark) >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) page[60 + i] = 0;
    for (; !page.isEmpty(); page = in.read(1 << 20))
        if (out.write(page) != page.size()) return false;
    return in.error() == QFileDevice::NoError && out.flush();
}

// A backup file's mark that could not be written (step says which): a full disk named by the
// backup file's folder, anything else with the engine's words for the administrator.
static std::exception_ptr markFailed(sqlite3* db, const QString& step)
{
    const QString text = QStringLiteral("备份帐套时%1没有完成，备份已取消。").arg(step);
    const QString words = QStringLiteral("（%1）").arg(errorOf(db));
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL)
        return std::make_exception_ptr(EEngineFailure(
            EngineCondition::DiskFull,
            text + FullFolderText(QFileInfo(QString::fromUtf8(sqlite3_db_filename(db, "main"))).absolutePath()) + words));
    return std::make_exception_ptr(EOleException(
        text + QStringLiteral("请确认备份文件所在的磁盘有足够的空间、文件夹可以写入，然后再备份一次。") + words));
}

void MarkBackupUnfinished(sqlite3* db)
{
    const QByteArray mark = QStringLiteral("PRAGMA main.application_id = %1; PRAGMA main.user_version = 0").arg(kUnfinishedMark).toUtf8();
    if (sqlite3_exec(db, mark.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::rethrow_exception(markFailed(db, QStringLiteral("给备份文件写标记")));
}

void WatchBackupSteps(std::function<void(const QString&)> watch) { stepWatch() = std::move(watch); }

void BackupStep(const QString& partFile)
{
    if (stepWatch()) stepWatch()(partFile);
}

void MarkBackupWhole(sqlite3* db)
{
    const auto failed = [&] {
        return markFailed(db, QStringLiteral("给备份文件写完成标记"));
    };
    QStringList tables;
    {
        Finalizer st;
        if (sqlite3_prepare_v2(db, "select name from main.sqlite_master where type = 'table' and name not like 'sqlite%'", -1,
                               &st.st, nullptr) != SQLITE_OK)
            std::rethrow_exception(failed());
        while (sqlite3_step(st.st) == SQLITE_ROW) tables << text(st.st, 0);
    }
    qint64 rows = 0;
    for (const QString& t : tables) {
        Finalizer st;
        const QByteArray sql = (QStringLiteral("select count(*) from main.") + tsql::QuoteAlways(t)).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st.st, nullptr) != SQLITE_OK || sqlite3_step(st.st) != SQLITE_ROW)
            std::rethrow_exception(failed());
        rows += sqlite3_column_int64(st.st, 0);
    }
    // The mark is the last write of the backup: a file without it was never finished.
    const QByteArray mark = QStringLiteral("BEGIN IMMEDIATE; PRAGMA main.user_version = %1; PRAGMA main.application_id = %2; COMMIT")
                                .arg(rowCountField(rows)).arg(kWholeMark).toUtf8();
    if (sqlite3_exec(db, mark.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::exception_ptr e = failed();
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::rethrow_exception(e);
    }
}

QString NotABackupText(const QString& backupFile)
{
    return QStringLiteral("备份文件 '%1' 不是帐套的备份文件（是别的文件，或已损坏），还原已取消。").arg(backupFile);
}

QString NoBackupFileText(const QString& backupFile)
{
    return QStringLiteral("找不到备份文件 '%1'（它不存在，或者不是一个文件），还原已取消，帐套未作改动。请选择一个存在的备份文件再还原。")
        .arg(backupFile);
}

QString LongBackupPathText(const QString& backupFile, bool writing)
{
    // The file layer takes a full path of fewer than mxPathname bytes, its last separator and
    // ending zero counted.
    const sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    const qsizetype most = vfs ? vfs->mxPathname : 512;
    qsizetype added = writing ? UnfinishedBackupSuffix().size() : 0;
    qsizetype side = 0;
    for (const QString& s : SideFileSuffixes()) side = std::max(side, s.size());
    added += side;
    const qsizetype allowed = most - 2 - added;
    if (QFile::encodeName(QFileInfo(backupFile).absoluteFilePath()).size() <= allowed) return QString();
    return QStringLiteral("备份文件“%1”的路径太长：连同文件夹最多 %2 个字节（一个汉字占 3 个字节），%3。"
                          "请把备份文件放在路径短一些的文件夹里再%4。")
        .arg(QDir::toNativeSeparators(backupFile))
        .arg(allowed)
        .arg(writing ? QStringLiteral("备份没有完成，数据未作改动") : QStringLiteral("还原已取消，帐套未作改动"),
             writing ? QStringLiteral("备份") : QStringLiteral("还原"));
}

bool IsPoolTable(const QString& table)
{
    return table.compare(QLatin1String(kPool), Qt::CaseInsensitive) == 0;
}

QString PoolCreateStatement(const QStringList& columns)
{
    QString create = QStringLiteral("CREATE TABLE [dbo].[%1] ([%2] [int] IDENTITY (1, 1) NOT NULL ").arg(QLatin1String(kPool), QLatin1String(kPoolKey));
    for (const QString& c : columns)
        if (isPoolFlag(c)) create += QStringLiteral(",[%1] [bit] NULL default 0").arg(c);
    return create + QStringLiteral(") ON [PRIMARY]");
}

void BuildFromBackup(const QString& templateFile, const QString& backupFile, const QString& workFile, int timeoutMs)
{
    if (!QFile::exists(templateFile))
        throw EOleException(QStringLiteral("帐套模板 '%1' 不存在，没有它不能还原备份，还原已取消。").arg(templateFile));
    qint64 expectedRows = -1;
    checkLength(backupFile, expectedRows);
    const Closer src{openForReading(backupFile, Read::Backup)};
    checkWhole(src.db, backupFile);
    const Tables backup = readTables(src.db, backupFile, Read::Backup);
    const Closer tplDb{openForReading(templateFile, Read::Template)};
    const Tables tpl = readTables(tplDb.db, templateFile, Read::Template);
    bool anyTable = false;
    for (const Table& b : backup) anyTable = anyTable || b.type == QLatin1String("table");
    if (!anyTable)
        refuseFile(backupFile, QStringLiteral("中没有数据库"));
    const QStringList diff = differences(tpl, backup);
    if (!diff.isEmpty()) {
        QStringList shown = diff.mid(0, 8);
        if (diff.size() > shown.size()) shown << QStringLiteral("另有 %1 处不符").arg(diff.size() - shown.size());
        refuseFile(backupFile, QStringLiteral("不是本程序的帐套（%1）").arg(shown.join(QStringLiteral("；"))));
    }

    // The template's pages make the schema; its rows go, the backup's come.
    const Closer dst{SqliteEngine::OpenFile(workFile, timeoutMs, true)};
    const QString copying = QStringLiteral("复制帐套模板");
    sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", tplDb.db, "main");
    if (!b) refuseWork(copying, FailureOf(dst.db));
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) refuseWork(copying, FailureOf(rc));
    // The work file is the caller's to remove on any failure: it needs no journal, and is
    // written to disk once complete, by the copy that makes it a database.
    // An account set never carries the mark of a whole backup: only a backup's last write puts it in.
    exec(dst.db, QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN IMMEDIATE; "
                                "PRAGMA main.application_id = 0; PRAGMA main.user_version = 0"), QStringLiteral("准备临时数据库"));
    Tables target = tpl;
    for (Table& t : target)
        if (t.type == QLatin1String("table"))
            exec(dst.db, QStringLiteral("delete from main.") + tsql::QuoteAlways(t.name), QStringLiteral("清空表 %1 ").arg(t.name));
    sqlite3_exec(dst.db, "delete from main.sqlite_sequence", nullptr, nullptr, nullptr);
    const auto pool = target.find(QString::fromLatin1(kPool));
    if (pool != target.end() && pool->type == QLatin1String("table")) reshapePool(dst.db, *pool, backup.value(pool.key()));
    // The indexes that refuse nothing are made after the rows, each in one sorted pass, instead
    // of growing at random with every row; those that refuse a repeated key stay, so that the
    // row that repeats one is named.
    QList<QPair<QString, QString>> indexes;
    {
        Finalizer st;
        sqlite3_prepare_v2(dst.db, "select name, sql from main.sqlite_master where type = 'index' and sql is not null "
                                   "and not sql like 'create unique%'", -1, &st.st, nullptr);
        while (sqlite3_step(st.st) == SQLITE_ROW) indexes << qMakePair(text(st.st, 0), text(st.st, 1));
    }
    for (const auto& [name, sql] : indexes)
        exec(dst.db, QStringLiteral("drop index main.") + tsql::QuoteAlways(name), QStringLiteral("去掉索引 %1 ").arg(name));
    qint64 rows = 0;
    for (const Table& t : target)
        if (t.type == QLatin1String("table")) rows += copyRows(src.db, dst.db, t, backupFile);
    if (expectedRows >= 0 && rowCountField(rows) != expectedRows)
        throw EOleException(cutShort(backupFile, QStringLiteral("它的表中有 %1 行，备份完成时记下的是 %2 行").arg(rows).arg(expectedRows)));
    // A file without either mark (a backup of a release before the marks) is whole by its own
    // content only: SQLite's check of its pages above, and rows of its own. One that holds the
    // template's rows and nothing else is what a backup killed before its first row leaves, the
    // template it starts from (a new account set gives the same).
    if (expectedRows < 0 && rows == markedRows(templateFile))
        throw EOleException(QStringLiteral("备份文件 '%1' 只有帐套模板本身的数据，也没有备份完成的标记，像是一次没有做完的备份留下的文件，"
                                           "还原已取消，帐套未作改动。请选择一个完整的备份文件；要一个空帐套，请新建帐套。").arg(backupFile));
    for (const auto& [name, sql] : indexes) exec(dst.db, sql, QStringLiteral("建立索引 %1 ").arg(name));
    copyCounters(src.db, dst.db, tpl);
    exec(dst.db, QStringLiteral("COMMIT"), QStringLiteral("把数据写入临时数据库"));
}

} // namespace sqlitedb
