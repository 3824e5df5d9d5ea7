#include "TextBesideNumbers.h"
#include "ShownTypes.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>

namespace tsql {

namespace {

using Tok = StatementToken;

constexpr char kText = TextOperand::Text, kInt = TextOperand::Int, kBigint = TextOperand::Bigint, kDecimal = TextOperand::Decimal,
               kFloat = TextOperand::Float, kMark = TextOperand::Mark, kNull = 'n';

bool isNumber(char kind) { return kind == kInt || kind == kBigint || kind == kDecimal || kind == kFloat; }

// The one of a and b that T-SQL converts the other to (float, decimal, bigint, int).
char wider(char a, char b)
{
    for (const char k : {kFloat, kDecimal, kBigint, kInt})
        if (a == k || b == k) return k;
    return 0;
}

// The kind of a declared type, T-SQL's or the server's name of it.
char declaredKind(QString declared)
{
    declared = declared.section(u'(', 0, 0).trimmed().toLower();
    for (const char* t : {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "character", "character varying", "citext", "dpx_varchar", "bpchar"})
        if (declared == QLatin1String(t)) return kText;
    for (const char* t : {"int", "integer", "smallint", "tinyint", "bit"})
        if (declared == QLatin1String(t)) return kInt;
    if (declared == u"bigint") return kBigint;
    for (const char* t : {"numeric", "decimal", "money", "smallmoney"})
        if (declared == QLatin1String(t)) return kDecimal;
    if (declared == u"float" || declared == u"real" || declared == u"double precision") return kFloat;
    return 0;
}

bool isComparison(const Tok& t)
{
    for (const char* o : {"=", "==", "<>", "!=", "<", ">", "<=", ">="})
        if (t.isOp(o)) return true;
    return false;
}

class Operands {
public:
    Operands(const DeclaredType& declared, const StatementTables& st, QByteArrayView markKinds, bool choicesOnly)
        : m_declared(declared), m_st(st), t(st.tokens()), n(int(t.size())), m_markKinds(markKinds), m_choicesOnly(choicesOnly)
    {
        m_match.fill(-1, n);
        QVector<int> open;
        for (int i = 0; i < n; ++i) {
            if (t[i].isOp("(")) open.push_back(i);
            else if (t[i].isOp(")") && !open.isEmpty()) {
                m_match[i] = open.last();
                m_match[open.takeLast()] = i;
            }
        }
    }

    QMap<int, TextOperand> wraps;

    void read()
    {
        int depth = 0, setDepth = -1;   // an UPDATE's SET list: its "c = 12" are assignments
        for (int i = 0; i < n; ++i) {
            if (t[i].isOp("(")) {
                ++depth;
                if (i > 0 && t[i - 1].kind == SqlKind::Word) call(i);
            } else if (t[i].isOp(")")) {
                if (setDepth == depth) setDepth = -1;
                --depth;
            } else if (t[i].isWord("set")) {
                setDepth = depth;
            } else if (setDepth == depth && (t[i].isWord("where") || t[i].isWord("from"))) {
                setDepth = -1;
            } else if (t[i].isWord("case")) {
                caseValues(i);
            } else if (i > 0 && setDepth < 0 && !m_choicesOnly && isComparison(t[i])) {
                comparison(i);
            } else if (i > 0 && !m_choicesOnly && (t[i].isWord("in") || t[i].isWord("between"))) {
                listed(i);
            }
        }
    }

private:
    // The kind of the operand t[a..b]; column: whether it is a column alone; mark: its mark's number.
    char kindOf(int a, int b, bool& column, int& mark) const
    {
        column = false;
        mark = 0;
        while (a < b && t[a].isOp("(") && m_match[a] == b) ++a, --b;
        if (a < b && a + 1 == b && (t[a].isOp("-") || t[a].isOp("+")) && (t[b].kind == SqlKind::Number || t[b].kind == SqlKind::Parameter))
            ++a;
        if (a == b) {
            const Tok& x = t[a];
            if (x.kind == SqlKind::String) return kText;
            if (x.kind == SqlKind::Parameter) {
                mark = x.param;
                return kMark;
            }
            if (x.isWord("null")) return kNull;
            if (x.kind == SqlKind::Number) {
                if (x.raw.contains(u'e') || x.raw.contains(u'E')) return kFloat;
                if (x.raw.contains(u'.')) return kDecimal;
                bool ok = false;
                const qint64 v = x.raw.toLongLong(&ok);
                return ok && v <= 2147483647 ? kInt : ok || x.raw.size() < 39 ? kDecimal : 0;
            }
        }
        if (textChoice(a, b)) {
            column = true;
            return kText;
        }
        int end = 0;
        QVector<const NamedTable*> tables;
        if (!m_st.columnStartingAt(a, end, tables) || end != b) return 0;
        column = true;
        char kind = 0;
        for (const NamedTable* nt : tables) {
            const QString type = m_declared(*nt, t[b].name.toString());
            if (type.isEmpty()) continue;   // not of this table
            const char k = declaredKind(type);
            if (kind != 0 && k != kind) return 0;   // the tables' columns of that name differ
            kind = k;
        }
        return kind;
    }

    // A text column a and the value b beside it in an operator: a converted to b's kind (in a
    // comparison with a mark, to the kind of the value bound there).
    void pair(int a0, int a1, int b0, int b1, bool compared = false, bool untyped = false)
    {
        for (int side = 0; side < 2; ++side) {
            bool column = false, otherColumn = false;
            int mark = 0, otherMark = 0;
            if (kindOf(a0, a1, column, mark) == kText && column) {
                char other = kindOf(b0, b1, otherColumn, otherMark);
                if (other == 0) other = computedKind(b0, b1);
                if (isNumber(other)) wraps.insert(a0, {a1, other, 0});
                else if (other == kMark && !compared) wraps.insert(a0, {a1, kMark, otherMark});
                else if (other == 0 && untyped) wraps.insert(a0, {a1, TextOperand::Untyped, 0});
                else if (other == kMark && otherMark <= m_markKinds.size() && isNumber(m_markKinds[otherMark - 1]))
                    wraps.insert(a0, {a1, m_markKinds[otherMark - 1], 0});
            }
            std::swap(a0, b0);
            std::swap(a1, b1);
        }
        // the column alone, without brackets around it
        for (auto it = wraps.begin(); it != wraps.end(); ++it)
            while (t[it.key()].isOp("(") && m_match[it.key()] == it->to) {
                const TextOperand w{it->to - 1, it->kind, it->mark};
                const int from = it.key() + 1;
                wraps.erase(it);
                it = wraps.insert(from, w);
            }
    }

    // The arguments of the call whose "(" is t[p]: [from, to] each.
    QVector<std::pair<int, int>> arguments(int p) const
    {
        QVector<std::pair<int, int>> args;
        const int close = m_match[p];
        if (close < 0) return args;
        int from = p + 1;
        for (int k = p + 1; k <= close; ++k) {
            if (t[k].isOp("(") && m_match[k] > k) {
                k = m_match[k];
            } else if (t[k].isOp(",") || k == close) {
                args.push_back({from, k - 1});
                from = k + 1;
            }
        }
        return args;
    }

    void call(int p)
    {
        const Tok& f = t[p - 1];
        if (m_choicesOnly) {
            if (f.isWord("coalesce")) values(arguments(p));
        } else if (f.isWord("dpx_add") || f.isWord("dpx_sub") || f.isWord("dpx_mul") || f.isWord("dpx_div") || f.isWord("dpx_mod")
            || f.isWord("dpx_coldiv")) {
            const auto args = arguments(p);
            if (args.size() >= 2 && args[0].first <= args[0].second && args[1].first <= args[1].second)
                pair(args[0].first, args[0].second, args[1].first, args[1].second, false, args.size() == 2);
        } else if (f.isWord("coalesce")) {
            values(arguments(p));
        } else if (f.isWord("dpx_steps") && p >= 2 && t[p - 2].isWord("match")) {
            fold(p - 2);
        }
    }

    // The kind of a number t[a..b] (a mark's by the value bound there, a computed value's where
    // its parts show it), 0 for any other; text: whether it is a text that converts beside a number.
    char operandKind(int a, int b, bool& text) const
    {
        bool column = false;
        int mark = 0;
        const char k = kindOf(a, b, column, mark);
        text = k == kText && column;
        if (k == 0) return computedKind(a, b);
        return k == kMark ? numberKind(a, b) : isNumber(k) ? k : 0;
    }

    // The embedded engine's fold of a chain of operators, "(x match dpx_steps('+-', y, z) match
    // dpx_steps(...))" (Arithmetic.cpp), whose first MATCH is t[m]: applied from the left, each
    // text converts to the type of the value beside it as in a single operator.
    void fold(int m)
    {
        int open = m - 1;
        for (; open >= 0 && !t[open].isOp("("); --open)
            if (t[open].isOp(")") && m_match[open] >= 0) open = m_match[open];
        if (open < 0 || m_match[open] < m || open + 1 > m - 1) return;
        for (int k = open + 1; k < m; ++k) {
            if (t[k].isOp("(") && m_match[k] > k) k = m_match[k];
            else if (t[k].isWord("match")) return;   // not the fold's first step: read with it
        }
        const int close = m_match[open];
        // its operands, [from, to] each; nothing to do without a text among them
        QVector<std::pair<int, int>> operands{{open + 1, m - 1}};
        for (int k = m; k + 2 < close && t[k].isWord("match") && t[k + 1].isWord("dpx_steps") && t[k + 2].isOp("(");
             k = m_match[k + 2] + 1)
            operands += arguments(k + 2).mid(1);
        if (std::none_of(operands.begin(), operands.end(), [this](const std::pair<int, int>& o) {
                bool column = false;
                int mark = 0;
                return o.first <= o.second && kindOf(o.first, o.second, column, mark) == kText && column;
            }))
            return;
        bool text = false;
        char acc = operandKind(open + 1, m - 1, text);
        bool pending = text;   // the first operand, a text that takes the next value's type
        for (int j = 1; j < operands.size(); ++j) {
            const auto [a, b] = operands[j];
            if (a > b) return;
            bool isText = false;
            const char kind = operandKind(a, b, isText);
            if (pending) {
                if (isNumber(kind)) wraps.insert(open + 1, {m - 1, kind, 0});
                pending = false;
                acc = kind;
            } else if (isText && isNumber(acc)) {
                wraps.insert(a, {b, acc, 0});
            } else {
                acc = isNumber(acc) && isNumber(kind) ? wider(acc, kind) : 0;
            }
        }
    }

    // Whether nothing of an expression goes on before t[i] / after it.
    bool beginsAfter(int i) const
    {
        return i < 0 || t[i].isOp("(") || t[i].isOp(",")
               || (t[i].kind == SqlKind::Word && !t[i].isWord("collate") && !t[i].isWord("escape"));
    }
    bool endsBefore(int i) const
    {
        return i >= n || t[i].isOp(")") || t[i].isOp(",") || t[i].isOp(";")
               || (t[i].kind == SqlKind::Word && !t[i].isWord("collate") && !t[i].isWord("escape"));
    }

    // The first token of a literal, mark or column ending at t[e] (a sign before a number too); -1 for any other.
    int valueEndingAt(int e) const
    {
        int start = e;
        QVector<const NamedTable*> tables;
        if (t[e].kind == SqlKind::Number || t[e].kind == SqlKind::Parameter) {
            if (e >= 1 && (t[e - 1].isOp("-") || t[e - 1].isOp("+")) && beginsAfter(e - 2)) start = e - 1;
        } else if (t[e].kind != SqlKind::String && t[e].kind != SqlKind::Parameter && !m_st.columnEndingAt(e, start, tables)) {
            return -1;
        }
        return beginsAfter(start - 1) ? start : -1;
    }
    // The last token of a literal, mark or column beginning at t[s]; -1 for any other.
    int valueStartingAt(int s) const
    {
        if (s >= n) return -1;
        int end = s;
        QVector<const NamedTable*> tables;
        if ((t[s].isOp("-") || t[s].isOp("+")) && s + 1 < n && (t[s + 1].kind == SqlKind::Number || t[s + 1].kind == SqlKind::Parameter))
            end = s + 1;
        else if (t[s].kind != SqlKind::Number && t[s].kind != SqlKind::String && t[s].kind != SqlKind::Parameter
                 && !m_st.columnStartingAt(s, end, tables))
            return -1;
        return endsBefore(end + 1) ? end : -1;
    }

    // A call or a bracket ending at t[e] / beginning at t[s], alone in its expression: its
    // other end; -1 for any other.
    int computedEndingAt(int e) const
    {
        if (e < 0 || !t[e].isOp(")") || m_match[e] < 0) return -1;
        int start = m_match[e];
        if (start > 0 && t[start - 1].kind == SqlKind::Word && !t[start - 1].isWord("in")) --start;
        return beginsAfter(start - 1) ? start : -1;
    }
    int computedStartingAt(int s) const
    {
        if (s >= n) return -1;
        const int open = t[s].isOp("(") ? s : s + 1 < n && t[s].kind == SqlKind::Word && t[s + 1].isOp("(") ? s + 1 : -1;
        if (open < 0 || m_match[open] < 0 || t[s].isWord("exists")) return -1;
        return endsBefore(m_match[open] + 1) ? m_match[open] : -1;
    }

    void comparison(int i)
    {
        int left = valueEndingAt(i - 1), right = valueStartingAt(i + 1);
        if (left < 0) left = computedEndingAt(i - 1);
        if (right < 0) right = computedStartingAt(i + 1);
        if (left >= 0 && right >= 0) pair(left, i - 1, i + 1, right, true);
    }

    // The kind of the value t[a..b] where it is a number (a mark by the value bound there); 0 for any other.
    char numberKind(int a, int b) const
    {
        bool column = false;
        int mark = 0;
        const char k = kindOf(a, b, column, mark);
        if (k == kMark) return mark <= m_markKinds.size() && isNumber(m_markKinds[mark - 1]) ? m_markKinds[mark - 1] : 0;
        return isNumber(k) ? k : 0;
    }

    // A text column before IN with a list of values, or before BETWEEN (t[i]): compared with
    // each, converted to the numbers' type where they are all numbers (NULL among them too).
    void listed(int i)
    {
        const int last = t[i - 1].isWord("not") ? i - 2 : i - 1;
        const int first = last >= 0 ? valueEndingAt(last) : -1;
        bool column = false;
        int mark = 0;
        if (first < 0 || kindOf(first, last, column, mark) != kText || !column) return;
        char type = 0;
        if (t[i].isWord("in")) {
            if (i + 1 >= n || !t[i + 1].isOp("(")) return;
            for (const auto& [a, b] : arguments(i + 1)) {
                if (a > b) return;
                const char k = numberKind(a, b);
                if (k == 0 && !(a == b && t[a].isWord("null"))) return;
                type = wider(type, k);
            }
        } else {
            const int low = valueStartingAt(i + 1);
            if (low < 0 || low + 2 >= n || !t[low + 1].isWord("and")) return;
            const int high = valueStartingAt(low + 2);
            if (high < 0) return;
            const char a = numberKind(i + 1, low), b = numberKind(low + 2, high);
            if (a == 0 || b == 0) return;
            type = wider(a, b);
        }
        if (type != 0) wraps.insert(first, {last, type, 0});
    }

    // The values of the CASE at t[c]: after each THEN and the ELSE; end: its END (-1 where none).
    QVector<std::pair<int, int>> caseSpans(int c, int& end) const
    {
        QVector<std::pair<int, int>> spans;
        int depth = 0, from = -1;
        end = -1;
        for (int k = c + 1; k < n; ++k) {
            if (t[k].isOp("(") && m_match[k] > k) {
                k = m_match[k];
                continue;
            }
            if (t[k].isWord("case")) ++depth;
            const bool last = t[k].isWord("end");
            if (depth == 0 && (t[k].isWord("when") || t[k].isWord("else") || last) && from >= 0) {
                spans.push_back({from, k - 1});
                from = -1;
            }
            if (depth == 0 && (t[k].isWord("then") || t[k].isWord("else"))) from = k + 1;
            if (last && depth-- == 0) {
                end = k;
                break;
            }
        }
        return spans;
    }
    void caseValues(int c)
    {
        int end = 0;
        values(caseSpans(c, end));
    }

    // Whether t[a..b] is a CASE or COALESCE (a COLLATE after it too) whose values are texts alone
    // (text literals, text columns, such a CASE; NULL among them): a text, which T-SQL converts
    // beside a number as it converts a column's.
    bool textChoice(int a, int b) const
    {
        // (read a few levels deep: each level reads the ones inside it again)
        if (!(t[a].isWord("case") || t[a].isWord("coalesce")) || m_choiceDepth >= kChoiceDepth) return false;
        if (b - a >= 2 && t[b - 1].isWord("collate")) b -= 2;
        ++m_choiceDepth;
        const bool text = textValues(a, b);
        --m_choiceDepth;
        return text;
    }
    bool textValues(int a, int b) const
    {
        QVector<std::pair<int, int>> spans;
        if (t[a].isWord("case")) {
            int end = -1;
            spans = caseSpans(a, end);
            if (end != b) return false;
        } else if (t[a].isWord("coalesce") && a + 1 < b && t[a + 1].isOp("(") && m_match[a + 1] == b) {
            spans = arguments(a + 1);
        } else {
            return false;
        }
        bool text = false;
        for (const auto& [from, to] : spans) {
            bool column = false;
            int mark = 0;
            if (from > to) return false;
            char k = from == to && t[from].isWord("null") ? kNull : kindOf(from, to, column, mark);
            if (k == kMark && mark <= m_markKinds.size() && m_markKinds[mark - 1] == kText) k = kText;   // a text bound there
            if (k != kText && k != kNull) return false;
            text = text || k == kText;
        }
        return text;
    }

    // The declared type of a column ref ("c", "q.c") of the statement's tables; empty where it is
    // not known or the tables' columns of that name differ.
    QString refType(const QString& ref) const
    {
        const QString qualifier = ref.contains(u'.') ? ref.section(u'.', -2, -2) : QString();
        const QString column = ref.section(u'.', -1);
        QString found;
        for (const NamedTable& nt : m_st.tables()) {
            if (!qualifier.isEmpty() && qualifier.compare(nt.alias.isEmpty() ? QStringView(nt.table) : nt.alias, Qt::CaseInsensitive) != 0)
                continue;
            const QString type = m_declared(nt, column);
            if (type.isEmpty()) continue;
            if (!found.isEmpty() && found.compare(type, Qt::CaseInsensitive) != 0) return QString();
            found = type;
        }
        return found;
    }

    // The kind T-SQL gives a value t[a..b] computed of parts whose types the statement shows
    // (columns, literals, CASTs, SUM, ABS and the like joined by + - * / %: ShownTypes.h); 0
    // where it is not known.
    char computedKind(int a, int b) const
    {
        if (a > b || t[a].raw.data() == nullptr) return 0;
        // the value's text, each mark a value of the kind bound there, each float literal a
        // decimal one (a float among its parts makes it a float: the type of highest precedence)
        QString text;
        bool floats = false;
        const QChar* copied = t[a].raw.data();
        for (int k = a; k <= b; ++k) {
            const bool floatLiteral = t[k].kind == SqlKind::Number && (t[k].raw.contains(u'e') || t[k].raw.contains(u'E'));
            if (t[k].kind != SqlKind::Parameter && !floatLiteral) continue;
            const char kind = floatLiteral ? kFloat : numberKind(k, k);
            if (kind == 0) return 0;
            floats = floats || kind == kFloat;
            text += QStringView(copied, t[k].raw.data());
            text += u' ';
            text += kind == kInt ? QStringLiteral("1") : kind == kBigint ? QStringLiteral("cast(1 as bigint)") : QStringLiteral("1.0");
            copied = t[k].raw.data() + t[k].raw.size();
        }
        text += QStringView(copied, t[b].raw.data() + t[b].raw.size());
        QVector<Token> value;
        try {
            value = Tokenize(text);
        } catch (const Exception&) {
            return 0;
        }
        // a CAST to float (the embedded engine's dpx_cast(x, 'float') too), a function whose value
        // is a float
        const int size = int(value.size());
        if (size >= 5 && (value[0].isWord("cast") || value[0].isWord("dpx_cast")) && value[1].isOp("(") && value[size - 1].isOp(")")
            && (value[size - 2].isWord("float") || value[size - 2].isWord("real") || value[size - 2].isWord("precision")
                || (value[size - 2].kind == TokKind::String && value[size - 2].text == u"float")))
            return kFloat;
        if (size >= 3 && translation::isFloatFunction(value[0]) && value[1].isOp("(") && translation::matchParen(value, 1, -1) == size - 1)
            return kFloat;
        const QStringList typings = ValueTypings(value, {{0, size}});
        if (typings.isEmpty() || typings[0].isEmpty()) return 0;
        int precision = 0, scale = 0;
        bool integer = false;
        if (!floats && TypingType(typings[0], [this](const QString& ref) { return refType(ref); }, precision, scale, integer))
            return !integer ? kDecimal : precision == 19 ? kBigint : kInt;
        // a float column among its parts makes it a float too
        const auto floatAsDecimal = [&](const QString& ref) {
            const QString type = refType(ref);
            if (declaredKind(type) != kFloat) return type;
            floats = true;
            return QStringLiteral("numeric(38,10)");
        };
        return TypingType(typings[0], floatAsDecimal, precision, scale, integer) && floats ? kFloat : 0;
    }

    // The values of a CASE or COALESCE: a text column among numbers takes their type.
    void values(const QVector<std::pair<int, int>>& spans)
    {
        char type = 0;
        QVector<std::pair<int, int>> texts;
        QVector<std::pair<int, int>> computed;   // read only where there is a text to convert
        int onlyMark = 0;   // a mark, where it is the one value of no kind known here
        bool unknown = false;
        for (const auto& [a, b] : spans) {
            if (a > b) continue;
            bool column = false;
            int mark = 0;
            char k = kindOf(a, b, column, mark);
            if (k == kMark) {
                if (mark <= m_markKinds.size() && isNumber(m_markKinds[mark - 1])) {
                    k = m_markKinds[mark - 1];
                } else {
                    unknown = unknown || onlyMark != 0;
                    onlyMark = mark;
                }
            } else if (k == 0) {
                computed.push_back({a, b});
            }
            if (isNumber(k)) type = wider(type, k);
            else if (k == kText && column) texts.push_back({a, b});
        }
        if (texts.isEmpty()) return;
        for (const auto& [a, b] : computed) type = wider(type, computedKind(a, b));
        if (type == 0 && onlyMark > 0 && !unknown && !m_choicesOnly) {
            // of the value bound there, where it is a number
            for (const auto& [a, b] : texts) {
                int from = a, to = b;
                while (t[from].isOp("(") && m_match[from] == to) ++from, --to;
                wraps.insert(from, {to, kMark, onlyMark});
            }
            return;
        }
        if (type == 0) return;
        for (const auto& [a, b] : texts) {
            int from = a, to = b;
            while (t[from].isOp("(") && m_match[from] == to) ++from, --to;
            wraps.insert(from, {to, type, 0});
        }
    }

    const DeclaredType& m_declared;
    const StatementTables& m_st;
    const QVector<Tok>& t;
    const int n;
    QVector<int> m_match;
    QByteArrayView m_markKinds;
    bool m_choicesOnly;
    static constexpr int kChoiceDepth = 4;
    mutable int m_choiceDepth = 0;
};

} // namespace

bool IsTextTypeName(const QString& declared) { return declaredKind(declared) == kText; }

QMap<int, TextOperand> TextOperands(const StatementTables& st, const DeclaredType& declared, QByteArrayView markKinds, bool choicesOnly)
{
    Operands operands(declared, st, markKinds, choicesOnly);
    operands.read();
    return operands.wraps;
}

} // namespace tsql
