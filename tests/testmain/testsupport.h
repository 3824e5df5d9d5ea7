#pragma once
// Small helpers shared by the tests.
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

namespace dpxtest {

// Folder under the build tree where tests leave artefacts (screenshots, PDFs). The server twin
// of a test program (DPX_TEST_ENGINE=postgres) runs the same tests at the same time as the
// embedded one and keeps its files in a folder of its own, so that neither reads back a
// printout the other is writing under the same name.
inline QString artifactsDir()
{
    QString dir = QStringLiteral(DPX_TEST_ARTIFACTS);
    if (qEnvironmentVariable("DPX_TEST_ENGINE") == QLatin1String("postgres"))
        dir += QStringLiteral("/postgres");
    QDir().mkpath(dir);
    return dir;
}

// Polls until done() holds; false when it does not within two minutes (the bound only keeps a
// broken run from hanging).
template <class Done>
bool Eventually(Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000) return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace dpxtest
