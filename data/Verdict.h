#pragma once
// What a rule of the data module, or a step of a unit of work, answers: passed, or not, and when a
// rule refused, its refusal as a value: the words the clerk is shown and the kind of box they are
// shown in. The unit of work that ran the step hands the refusal back in its outcome; the form
// shows it (UnitOutcome::tell). Nothing is shown while the unit runs.
#include "platform/rtl/MessageSink.h"
#include <QString>

struct Verdict {
    // A step's True or False; False without words of its own is a step that failed (a statement:
    // its reason is the engine's, which the unit of work keeps).
    Verdict(bool passed = true) : passed(passed) {}
    // A rule's refusal, in its own words.
    static Verdict refused(const QString& text, MsgKind kind = MsgKind::Information)
    {
        Verdict v(false);
        v.refusal = text;
        v.kind = kind;
        return v;
    }

    bool passed = true;
    QString refusal;                       // the rule's words, when a rule refused
    MsgKind kind = MsgKind::Information;   // and the box they are shown in

    explicit operator bool() const { return passed; }
    // For a form that asks a rule outside a unit of work: passed, the refusal shown when not.
    bool orsay() const
    {
        if (!passed && !refusal.isEmpty())
            MessageSink::Show(kind, refusal);
        return passed;
    }
};
