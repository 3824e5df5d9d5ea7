// No exception crosses the event loop: a raising handler shows the error
// display and the application goes on; the silent abort shows nothing.
#include "events_support.h"

#include "platform/db/EngineMessages.h"
#include "platform/rtl/Exceptions.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace {

// Four clicks, each taking a different path: a database error, a silent Abort, a run-time error,
// then a click that returns normally. The fourth click counting shows the loop survived the three
// before it.
TEST(EventsExceptions, ClickHandlerErrorIsShownAndTheApplicationGoesOn)
{
    TDialogScriptScope script;
    // The error display takes the application title as its caption. The title is application-wide,
    // so it is cleared again at the end.
    Application->SetTitle(QStringLiteral("Depotrix"));
    TForm form;
    auto* button = new TButton(QStringLiteral("保存"), &form);
    int clicks = 0;
    button->OnClick = [&](QObject*) {
        ++clicks;
        if (clicks == 1) throw EDatabaseError(QStringLiteral("数据保存失败！"));
        if (clicks == 2) Abort();
        if (clicks == 3) throw std::runtime_error("disk full");
    };
    showActive(&form);
    for (int i = 0; i < 4; ++i) QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 4);
    const auto& log = DialogScript::Log();
    // Only the two exceptions are logged: the Abort on the second click shows nothing.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].Kind, QStringLiteral("Error"));
    EXPECT_EQ(log[0].Caption, QStringLiteral("Depotrix"));
    // The display appends a full stop, so "数据保存失败！" becomes "数据保存失败！.".
    EXPECT_EQ(log[0].Text, QStringLiteral("数据保存失败！."));
    EXPECT_EQ(log[0].Icon, int(mtError));
    // A run-time error's own words are not shown bare but through ClerkErrorText, with the same
    // added full stop.
    EXPECT_EQ(log[1].Text, ClerkErrorText(QStringLiteral("disk full")) + u'.');
    Application->SetTitle(QString());
}

TEST(EventsExceptions, ControlHandlersAndOnExceptionAreGuarded)
{
    TDialogScriptScope script;
    TForm form;
    auto* c = new RecordingControl(&form);
    c->OnClick = [](QObject*) { throw EConvertError(QStringLiteral("数值不对.")); };
    c->OnKeyPress = [](QObject*, QChar&) { Abort(); };
    showActive(&form);
    QTest::mouseClick(c, Qt::LeftButton);
    QTest::keyClick(c, Qt::Key_A);
    // The click's conversion error is the single entry, because the key press's Abort logs
    // nothing.
    ASSERT_EQ(DialogScript::Log().size(), 1);
    // A text ending in a full stop keeps it as it is.
    EXPECT_EQ(DialogScript::Log()[0].Text, QStringLiteral("数值不对."));

    // OnException replaces the default display.
    QStringList seen;
    // While the hook is set, the exception reaches it instead of the display, so the log stays at
    // one entry.
    Application->OnException = [&](QObject*, const std::exception& e) { seen << QString::fromUtf8(e.what()); };
    QTest::mouseClick(c, Qt::LeftButton);
    Application->OnException = nullptr;
    EXPECT_EQ(seen, QStringList{QStringLiteral("数值不对.")});
    EXPECT_EQ(DialogScript::Log().size(), 1);

    // Guard reports whether the call went through.
    EXPECT_FALSE(Application->Guard([] { Abort(); }));
    EXPECT_TRUE(Application->Guard([] {}));
}

// What escapes a handler is shown in the clerk's words, as the data module tells a refusal: a
// Chinese sentence, an engine's or the system's own words only in （） after it.
TEST(EventsExceptions, WhatEscapesAHandlerIsShownInChinese)
{
    const struct {
        const char* name;
        std::function<void()> raise;
        // The expected text for each case: an engine's or run-time's words go through
        // ClerkErrorText, known machine states get a fixed EngineConditionText, and a Chinese
        // refusal stays as it is.
        QString shown;   // before the full stop the display adds
        const char* inParentheses;
    } cases[] = {
        {"an engine's error", [] { throw EOleException(QStringLiteral("Invalid object name 'x'.")); },
         ClerkErrorText(QStringLiteral("Invalid object name 'x'.")), "（Invalid object name 'x'.）"},
        {"a state of the machine", [] { throw EOleException(QStringLiteral("database or disk is full")); },
         EngineConditionText(EngineCondition::DiskFull), nullptr},
        {"the run-time's error", [] { throw std::runtime_error("vector::_M_range_check"); },
         ClerkErrorText(QStringLiteral("vector::_M_range_check")), "（vector::_M_range_check）"},
        {"memory short", [] { throw std::bad_alloc(); }, EngineConditionText(EngineCondition::OutOfMemory), nullptr},
        {"an error of no known kind", [] { throw 42; }, UnknownErrorText(), nullptr},
        {"a Chinese refusal", [] { throw EDatabaseError(QStringLiteral("字段“数量”必须有值")); }, QStringLiteral("字段“数量”必须有值"),
         nullptr},
    };
    // Matches three Latin words joined by spaces or punctuation, such as "Invalid object name".
    // Any match outside the parentheses counts as English shown to the clerk.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]+[ ,.:]+[A-Za-z]+[ ,.:]+[A-Za-z]+"));
    for (const auto& c : cases) {
        // Each case gets a fresh script scope and form, so the log holds only that case's single
        // display.
        TDialogScriptScope script;
        TForm form;
        auto* button = new TButton(QStringLiteral("保存"), &form);
        button->OnClick = [&](QObject*) { c.raise(); };
        showActive(&form);
        QTest::mouseClick(button, Qt::LeftButton);
        const auto& log = DialogScript::Log();
        ASSERT_EQ(log.size(), 1) << c.name;
        EXPECT_EQ(log[0].Kind, QStringLiteral("Error")) << c.name;
        const QString text = log[0].Text;
        EXPECT_EQ(text, c.shown + u'.') << c.name << ": " << text.toStdString();
        if (c.inParentheses) { EXPECT_TRUE(text.contains(QString::fromUtf8(c.inParentheses))) << c.name << ": " << text.toStdString(); }
        QString outside = text;
        // Full-width parenthesised parts may keep foreign words, so they are cut before the
        // English and Chinese checks.
        outside.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
        EXPECT_FALSE(english.match(outside).hasMatch()) << c.name << ": " << text.toStdString();
        // A text that is already Chinese must come back from ClerkErrorText unchanged, as the
        // Chinese refusal case does.
        EXPECT_EQ(ClerkErrorText(outside), outside) << c.name << ": not Chinese: " << text.toStdString();
    }
}

TEST(EventsExceptions, BusyCursorIsScoped)
{
    EXPECT_EQ(Screen->Cursor(), crDefault);
    {
        // While this object lives, both the Screen cursor and the application's override cursor
        // show busy.
        TBusyCursor busy;
        EXPECT_EQ(Screen->Cursor(), crHourGlass);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // Leaving the scope removes exactly the override it pushed, leaving none behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
