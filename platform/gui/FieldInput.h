#pragma once
// Typed text that a field refuses. A grid cell or a data-aware editor writes the clerk's text
// through WriteTypedText: when the write (or a change handler it runs) raises, the field and
// whatever its handlers had already changed go back to the value before the write, and one
// EFieldInputError says in Chinese which value could not be stored where, why, and what the
// field allows. The editor then keeps the text selected for correcting and does not write it
// again by itself (TRejectedInput): only a new edit is written, and Esc shows the last good
// value.
#include "platform/rtl/Exceptions.h"

#include <functional>

class TField;

DPX_EXCEPTION(EFieldInputError, Exception)

// What the field takes, for the messages: "-32768 至 32767 的整数", "日期，如 2024-11-30".
// Empty where nothing is worth saying (text fields without a length, variants).
QString FieldAllowedText(const TField* field);

// The name a field is shown under (a grid column's title), for the messages.
using TFieldCaption = std::function<QString(const TField* field)>;

// The message for text that could not be stored in the field shown as `name` (a column's title,
// else the field's display name). An overflow of another field, one the typed field's change
// handlers computed (an amount from a quantity), names that field too, as captionOf shows it
// (else by its display name).
QString FieldInputErrorText(const QString& name, const TField* field, const QString& text, const std::exception& e,
                            const TFieldCaption& captionOf = {});

// Runs write, which stores text in field; on an exception other than EAbort restores the
// field's value from before and raises EFieldInputError with FieldInputErrorText.
void WriteTypedText(TField* field, const QString& name, const QString& text, const std::function<void()>& write,
                    const TFieldCaption& captionOf = {});

// The text an editor had refused, until the clerk changes it or the editor shows another value.
class TRejectedInput {
public:
    void Set(const QString& text) { m_text = text; m_active = true; }
    void Clear() { m_active = false; m_text.clear(); }
    // The editor still shows the refused text: writing it again would only fail again.
    bool Holds(const QString& shown) const { return m_active && shown == m_text; }
    bool Active() const { return m_active; }

private:
    QString m_text;
    bool m_active = false;
};
