/*
 * Replaces QDateTimeEdit's digit typing with section-by-section overwriting. keyPressEvent sends
 * ASCII digits to TypeDigit and separators to ApplyTyped. TypeDigit collects digits in m_typed for
 * section m_index and writes them through ApplyTyped, which checks the section's range and the
 * widget's limits before setting the value. A full section moves on through MoveTo. Focus, mouse
 * presses, Home, End and every other key drop the collected digits, so typing restarts in whatever
 * section is then current.
 */
#include "DateTimePicker.h"

#include <QKeyEvent>
#include <algorithm>
#include <QLineEdit>

TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateTimeEdit(parent) {}

int TDateTimePicker::TypingSection() const
{
    const QLineEdit* edit = lineEdit();
    // When the whole text is selected, as after tabbing in, digits start in the first section
    // whatever section Qt reports as current.
    if (edit->hasSelectedText() && edit->selectedText() == edit->text()) return 0;
    return currentSectionIndex();
}

void TDateTimePicker::MoveTo(int index)
{
    // The digits collected for the old section are dropped even when index is out of range and the
    // selection does not move.
    ResetTyping();
    if (index < 0 || index >= sectionCount()) return;
    setCurrentSectionIndex(index);
    setSelectedSection(currentSection());
}

namespace {

// The digit count and value range of a section. A digit count of 0 marks a section, such as AM/PM,
// that typed digits leave alone.
struct SectionRange {
    int digits = 2;
    int low = 0;
    int high = 99;
};

SectionRange rangeOf(QDateTimeEdit::Section s)
{
    switch (s) {
    case QDateTimeEdit::YearSection: return {4, 1, 9999};
    case QDateTimeEdit::MonthSection: return {2, 1, 12};
    case QDateTimeEdit::DaySection: return {2, 1, 31};   // past the month's end: its last day
    case QDateTimeEdit::HourSection: return {2, 0, 23};
    case QDateTimeEdit::MinuteSection:
    case QDateTimeEdit::SecondSection: return {2, 0, 59};
    case QDateTimeEdit::MSecSection: return {3, 0, 999};
    default: return {0, 0, 0};
    }
}

// The date-time with one section set; a day past the month's end becomes the last day.
QDateTime withSection(const QDateTime& at, QDateTimeEdit::Section s, int v)
{
    QDate d = at.date();
    QTime t = at.time();
    // The day is clamped to the target month: 31 January 2023 with the month set to 2 gives
    // QDate(2023, 2, 28).
    auto date = [&](int y, int m, int day) { return QDate(y, m, std::min(day, QDate(y, m, 1).daysInMonth())); };
    switch (s) {
    case QDateTimeEdit::YearSection: d = date(v, d.month(), d.day()); break;
    case QDateTimeEdit::MonthSection: d = date(d.year(), v, d.day()); break;
    case QDateTimeEdit::DaySection: d = date(d.year(), d.month(), v); break;
    case QDateTimeEdit::HourSection: t = QTime(v, t.minute(), t.second(), t.msec()); break;
    case QDateTimeEdit::MinuteSection: t = QTime(t.hour(), v, t.second(), t.msec()); break;
    case QDateTimeEdit::SecondSection: t = QTime(t.hour(), t.minute(), v, t.msec()); break;
    case QDateTimeEdit::MSecSection: t = QTime(t.hour(), t.minute(), t.second(), v); break;
    default: break;
    }
    return QDateTime(d, t);
}

} // namespace

bool TDateTimePicker::ApplyTyped(bool finished)
{
    if (m_typed.isEmpty() || m_index < 0 || m_index >= sectionCount()) return false;
    const Section s = sectionAt(m_index);
    const SectionRange r = rangeOf(s);
    int v = m_typed.toInt();
    if (s == YearSection) {
        // A year is whole with four digits; one or two digits left behind are this century's.
        if (m_typed.size() < 4 && !finished) return false;
        // '24' finished gives 2024 and '7' gives 2007; three digits such as '202' are taken as
        // they stand.
        if (m_typed.size() <= 2) v += 2000;
    }
    if (v < r.low || v > r.high) return false;
    const QDateTime next = withSection(dateTime(), s, v);
    // A value past the widget's minimum or maximum is refused: the digits stay in m_typed but the
    // shown value does not change.
    if (!next.isValid() || next < minimumDateTime() || next > maximumDateTime()) return false;
    setDateTime(next);
    return true;
}

void TDateTimePicker::TypeDigit(int digit)
{
    const int index = TypingSection();
    // A digit in a section other than the last one typed into starts a fresh run of digits there.
    if (index != m_index) {
        m_typed.clear();
        m_index = index;
    }
    const Section s = sectionAt(index);
    const SectionRange r = rangeOf(s);
    if (r.digits == 0) return;
    m_typed += QChar(u'0' + digit);
    // Full when every digit is in, or when one more digit could only make too large a value.
    const bool full = m_typed.size() >= r.digits || m_typed.toInt() * 10 > r.high;
    // A section is written before it is full: month '1' is not full (1*10 = 10 ≤ 12) and shows
    // January at once, while '3' is full at once because 30 > 12. A year waits for its fourth
    // digit.
    ApplyTyped(full);
    if (full) {
        if (index + 1 < sectionCount()) {
            MoveTo(index + 1);
        } else {
            // In the last section the run ends there; the next digit sees m_index as -1 and starts
            // that section over.
            ResetTyping();
            setSelectedSection(currentSection());
        }
        return;
    }
    // The section stays selected for the next digit.
    setCurrentSectionIndex(index);
    setSelectedSection(s);
    m_index = index;
}

void TDateTimePicker::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && text.size() == 1 && !isReadOnly()) {
        const QChar c = text.at(0);
        // Only ASCII 0-9 are typed here; other Unicode digits fall through to the widget's own
        // handling.
        if (c.isDigit() && c.unicode() < 128) {
            TypeDigit(c.unicode() - '0');
            e->accept();
            return;
        }
        if (c == u'-' || c == u'/' || c == u'.' || c == u':' || c == u' ') {
            // After digits the separator ends the section; right after a section filled itself
            // it is the one the clerk would have typed there anyway.
            const bool typed = !m_typed.isEmpty() && m_index == currentSectionIndex();
            if (typed) {
                const int index = m_index;
                ApplyTyped(true);
                // In the last section the separator leaves the selection where it is.
                MoveTo(index + 1 < sectionCount() ? index + 1 : index);
            }
            e->accept();
            return;
        }
    }
    switch (e->key()) {
    case Qt::Key_Home:
        MoveTo(0);
        e->accept();
        return;
    case Qt::Key_End:
        MoveTo(sectionCount() - 1);
        e->accept();
        return;
    default:
        // Every other key ends the digit run before Qt handles it, so arrows and Up/Down never mix
        // with collected digits.
        ResetTyping();
        QDateTimeEdit::keyPressEvent(e);
    }
}

void TDateTimePicker::focusInEvent(QFocusEvent* e)
{
    ResetTyping();
    QDateTimeEdit::focusInEvent(e);
}

void TDateTimePicker::mousePressEvent(QMouseEvent* e)
{
    ResetTyping();
    QDateTimeEdit::mousePressEvent(e);
}
