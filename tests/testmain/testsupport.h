#pragma once
// Small helpers shared by the tests.
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

namespace dpxtest {

// Folder under the build tree where tests leave artefacts (screenshots, PDFs).
inline QString artifactsDir()
{
    QDir().mkpath(QStringLiteral(DPX_TEST_ARTIFACTS));
    return QStringLiteral(DPX_TEST_ARTIFACTS);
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
