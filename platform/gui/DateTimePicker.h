#pragma once
// TDateTimePicker: the date (and time) picker of the forms. Typed digits overwrite the current
// section and move on to the next one once it is full or no further digit could follow, as the
// Windows date picker does: Home then 20241130 gives 2024-11-30, and so does the whole field
// selected and 2024-11-30 typed (a separator moves on after digits, and is passed over right
// after a section filled itself). A year is taken when its four digits are in, or one or two
// digits when the clerk moves on (24 = 2024). The value is a valid date at every step: a day past
// the month's end is set to the month's last day. Up, Down, the wheel, the calendar and the other
// keys keep the widget's own handling.
#include <QDateTimeEdit>

class TDateTimePicker : public QDateTimeEdit {
public:
    explicit TDateTimePicker(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // The section a digit goes to: the first one while the whole text is selected.
    int TypingSection() const;
    void TypeDigit(int digit);
    // Writes the digits typed into the section; false when they make no value yet.
    bool ApplyTyped(bool finished);
    void MoveTo(int index);
    void ResetTyping() { m_typed.clear(); m_index = -1; }

    QString m_typed;     // digits typed into section m_index
    int m_index = -1;
};
