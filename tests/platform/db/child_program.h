#pragma once
// A second program for the tests of several processes on one file: this test program started
// again with one test of its own (a gtest filter) and a value in its environment, answering the
// lines it is sent.
#include "testmain/testsupport.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace childprogram {

// The program running test (a gtest filter) with env set to value; returned once it runs (one
// still starting has not ended).
inline std::unique_ptr<QProcess> Start(const QString& test, const char* env, const QString& value)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QLatin1String(env), value);
    p->setProcessEnvironment(e);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    EXPECT_TRUE(p->waitForStarted(-1)) << p->errorString().toStdString();
    return p;
}

// Sends a line to the program and waits for its answer (a line of its output that starts with
// "@"); the answer, or all it said when it ended or never answered.
inline QByteArray Ask(QProcess& p, const char* line)
{
    p.write(line);
    p.write("\n");
    QByteArray said;
    QByteArray answer;
    dpxtest::Eventually([&] {
        p.waitForReadyRead(10);
        while (p.canReadLine()) {
            const QByteArray l = p.readLine();
            said += l;
            if (l.startsWith('@')) answer = l.mid(1).trimmed();
        }
        return p.state() == QProcess::NotRunning || !answer.isNull();
    });
    return answer.isNull() ? said : answer;
}

} // namespace childprogram
