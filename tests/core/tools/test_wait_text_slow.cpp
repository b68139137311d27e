// SPDX-License-Identifier: GPL-3.0-or-later
// A tool run longer than five seconds: the bar text grows by "Please wait.. N"
// and is restored when the run ends. Slow by nature, so kept on its own.

#include "core/tools/encoder_tool.h"
#include "fake_tool.h"
#include "recording_sink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaline;

namespace {

// Lets the fake tool end once the bar has shown the counter twice, so that the
// test never depends on how fast the machine is.
class ReleasingBar : public RecordingBar
{
public:
    QString release;
    void setText(const QString &text) override
    {
        RecordingBar::setText(text);
        if (text.endsWith("Please wait.. 1")) {
            QFile file(release);
            file.open(QIODevice::WriteOnly);
        }
    }
};

} // namespace

class TestWaitTextSlow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void longRunShowsACounterAndRestoresTheText_data()
    {
        QTest::addColumn<QString>("barText");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("restored");
        QTest::newRow("with a text") << "Processing: a.flac"
                                     << "Processing: a.flac, Please wait.. 0"
                                     << "Processing: a.flac";
        QTest::newRow("empty text") << ""
                                    << "Please wait.. 0"
                                    << "Progress Bar";
    }

    void longRunShowsACounterAndRestoresTheText()
    {
        QFETCH(QString, barText);
        QFETCH(QString, first);
        QFETCH(QString, restored);
        const QString release = m_dir.filePath(QString("release-%1").arg(QTest::currentDataTag()));
        const QString tool = fixtures::writeFakeTool(
            m_dir.path(), m_dir.filePath("calls.log"),
            "while [ ! -e '" + release + "' ]; do sleep 0.05; done", "slowtool");
        ReleasingBar bar;
        bar.release = release;
        EncoderTool encoder;
        QCOMPARE(encoder.runAndWait(tool, {}, &bar, barText, 25, 4), 0);
        QVERIFY(bar.texts.size() >= 3);
        QCOMPARE(bar.texts.at(0), first);
        QCOMPARE(bar.texts.at(1), QString(first).replace("wait.. 0", "wait.. 1"));
        QCOMPARE(bar.texts.last(), restored);
        // The first counter pass shows the creeping value's start: the bar's own.
        QCOMPARE(bar.values.value(0), 25);
    }
};

QTEST_GUILESS_MAIN(TestWaitTextSlow)
#include "test_wait_text_slow.moc"
