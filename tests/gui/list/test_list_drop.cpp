// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_fakes.h"
#include "tree_maker.h"

#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace tessaline;

namespace {

// What a file manager, a browser or an editor puts on a drag.
std::unique_ptr<QMimeData> dragData(const QString &kind, const QString &root)
{
    // Each kind fills one payload. A kind not listed here gives empty mime data.
    auto data = std::make_unique<QMimeData>();
    if (kind == "text")
        data->setText("/some/path/a.flac");
    else if (kind == "html")
        data->setHtml("<b>a.flac</b>");
    else if (kind == "web address")
        data->setUrls({QUrl("https://example.org/a.flac")});
    else if (kind == "no addresses")
        data->setUrls({});
    else if (kind == "local file")
        data->setUrls({QUrl::fromLocalFile(root + "/x.flac")});
    else if (kind == "local folder")
        data->setUrls({QUrl::fromLocalFile(root + "/F")});
    else if (kind == "web and local")
        data->setUrls({QUrl("https://example.org/a.flac"), QUrl::fromLocalFile(root + "/x.flac")});
    return data;
}

// Sends a drag-enter and then a drag-move, as a real drag does, and counts as accepted only if
// both accept. A mismatch is also warned about.
bool enterAndMove(FileListView &view, const QMimeData *data)
{
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(QPoint(30, 30), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data,
                        Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    if (enter.isAccepted() != move.isAccepted())
        qWarning("drag-enter and drag-move disagree");
    return enter.isAccepted() && move.isAccepted();
}

void drop(FileListView &view, const QMimeData *data)
{
    // The drop offers CopyAction only, while enter and move offered copy, move and link.
    QDropEvent event(QPointF(30, 30), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

} // namespace

class TestListDrop : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;

    QString fresh()
    {
        const QString path = m_dir.path() + "/drop_" + QString::number(++m_count);
        // Same scheme as the command tests, but with a drop_ prefix.
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // An ordinary user must reach the trees of the permission test.
        QCOMPARE(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    }

    void onlyLocalFilesAccepted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain text") << "text" << false;
        QTest::newRow("rich text") << "html" << false;
        QTest::newRow("web address") << "web address" << false;
        QTest::newRow("empty address list") << "no addresses" << false;
        QTest::newRow("local file") << "local file" << true;
        // A folder address is accepted just as a file address is.
        QTest::newRow("local folder") << "local folder" << true;
        // One local file among web addresses is enough for the whole drag to be accepted.
        QTest::newRow("web address and local file") << "web and local" << true;
    }
    void onlyLocalFilesAccepted()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        const QString root = fresh();
        QVERIFY(makeTree(root, {"x.flac", "F/a.flac"}));
        ListFixture f;
        f.view.show();
        const auto data = dragData(kind, root);
        QCOMPARE(enterAndMove(f.view, data.get()), accepted);
        // The drop is sent even when the drag was refused, which shows that a refused payload adds
        // no row.
        drop(f.view, data.get());
        QCOMPARE(f.list.count() > 0, accepted);
    }

    void dropAddsRows_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("said");
        const QStringList quiet;
        const QStringList oneLockFile{"1 file was left out because the name begins with \"~\" "
                                      "(the lock files of office programs and editors)."};

        // A single dropped file is added whatever its extension, unlike the folder scan of the
        // add-folder command.
        QTest::newRow("single file that is not FLAC")
            << QStringList{"notes.txt"} << QStringList{"notes.txt"} << QStringList{"notes.txt"}
            << quiet;
        // A tilde name dropped on its own is added without a message; only names found while
        // scanning a folder are filtered out.
        QTest::newRow("tilde file dropped by itself")
            << QStringList{"F/~lock.flac"} << QStringList{"F/~lock.flac"}
            << QStringList{"F/~lock.flac"} << quiet;
        // Unlike the add-folder command, a dropped folder keeps files that are not FLAC. Only
        // ~x.flac is left out, and that is reported.
        QTest::newRow("folder: all files of its tree but tilde names")
            << QStringList{"F/a.flac", "F/~x.flac", "F/cover.jpg", "F/sub/b.flac", "F/sub/readme"}
            << QStringList{"F"}
            << QStringList{"F/a.flac", "F/cover.jpg", "F/sub/b.flac", "F/sub/readme"}
            << oneLockFile;
        QTest::newRow("two folders in the order dropped")
            << QStringList{"F/a.flac", "G/b.flac"} << QStringList{"G", "F"}
            << QStringList{"G/b.flac", "F/a.flac"} << quiet;
        // b.flac comes from both drops, so it appears twice.
        QTest::newRow("folder and its own sub-folder")
            << QStringList{"F/a.flac", "F/sub/b.flac"} << QStringList{"F", "F/sub"}
            << QStringList{"F/a.flac", "F/sub/b.flac", "F/sub/b.flac"} << quiet;
        QTest::newRow("files and folders keep their places")
            << QStringList{"x.flac", "F/a.flac", "y.wav"} << QStringList{"y.wav", "F", "x.flac"}
            << QStringList{"y.wav", "F/a.flac", "x.flac"} << quiet;
        // Paths that do not exist are skipped without any message.
        QTest::newRow("vanished paths passed over")
            << QStringList{"x.flac", "F/a.flac"} << QStringList{"gone.flac", "x.flac", "Gone", "F"}
            << QStringList{"x.flac", "F/a.flac"} << quiet;
        // "E/" in the tree makes an empty folder, which gives no row.
        QTest::newRow("empty folder adds nothing")
            << QStringList{"E/", "x.flac"} << QStringList{"E", "x.flac"} << QStringList{"x.flac"}
            << quiet;
        QTest::newRow("folder dropped with a trailing slash")
            << QStringList{"F/a.flac", "F/s/b.flac"} << QStringList{"F/"}
            << QStringList{"F/a.flac", "F/s/b.flac"} << quiet;
    }
    void dropAddsRows()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, said);
        const QString root = fresh();
        QVERIFY(makeTree(root, tree));
        QMimeData data;
        QList<QUrl> urls;
        // under turns each dropped name into a path inside this case's tree.
        for (const QString &path : under(root, dropped))
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);

        ListFixture f;
        f.list.add("/earlier.flac");
        f.view.show();
        QVERIFY(enterAndMove(f.view, &data));
        drop(f.view, &data);
        QCOMPARE(f.rows(), QStringList{"/earlier.flac"} + under(root, expected));
        QCOMPARE(f.messages.informations, said);
        QVERIFY(f.messages.reports.isEmpty());
        QVERIFY(f.busy.changes.isEmpty()); // a drop shows no hourglass
    }

    // Folders with "?" and control characters are ordinary; only names that
    // are not valid UTF-8 are left out, and the drop says so once.
    void dropSaysWhatWasLeftOut()
    {
        const QString root = fresh();
        QVERIFY(makeTree(root, {"F/what?/a.flac", "F/t\tab/b.wav", "G/c.flac"}));
        const QByteArray base = QFile::encodeName(root);
        // The folder name is raw bytes given straight to mkdir, since it is not valid UTF-8.
        QCOMPARE(mkdir(QByteArray(base + "/F/x\xff").constData(), 0755), 0);
        QFile file(QFile::decodeName(base + "/G/ok"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The file is created under a valid name and then renamed, through raw byte paths, to a
        // name that is not valid UTF-8.
        QCOMPARE(::rename(QByteArray(base + "/G/ok").constData(),
                          QByteArray(base + "/G/y\xfe.txt").constData()),
                 0);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(root + "/F"), QUrl::fromLocalFile(root + "/G")});
        ListFixture f;
        f.view.show();
        QVERIFY(enterAndMove(f.view, &data));
        drop(f.view, &data);
        // The tree is deleted before the checks, so a failed comparison cannot leave the odd names
        // behind.
        QCOMPARE(QProcess::execute("rm", {"-rf", root}), 0);
        // Inside F, the subfolder whose name starts with a tab comes before "what?".
        QCOMPARE(f.rows(), under(root, {"F/t\tab/b.wav", "F/what?/a.flac", "G/c.flac"}));
        QCOMPARE(f.messages.informations,
                 QStringList{"1 file and 1 folder were left out: their names are not valid "
                             "UTF-8, so they cannot be shown or passed on as text. Rename them "
                             "to add them.\n" +
                             root + "/F/x\\xff/\n" + root + "/G/y\\xfe.txt"});
    }

    void unreadableFolderPassedOver()
    {
        const QString root = fresh();
        QVERIFY(makeTree(root, {"x.flac", "Closed/a.flac", "Open/b.flac"}));
        const QByteArray closed = QFile::encodeName(root + "/Closed");
        // Mode 0 makes Closed unreadable to any user who is not root.
        QCOMPARE(chmod(closed.constData(), 0), 0);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(root + "/Closed"), QUrl::fromLocalFile(root + "/Open"),
                      QUrl::fromLocalFile(root + "/x.flac")});
        ListFixture f;
        f.view.show();
        QVERIFY(enterAndMove(f.view, &data));
        {
            // Root reads every folder; permissions only bind an ordinary user.
            const bool dropped = geteuid() == 0 && seteuid(65534) == 0;
            drop(f.view, &data);
            if (dropped)
                QCOMPARE(seteuid(0), 0);
        }
        // Permissions are restored so the temporary directory can be removed.
        chmod(closed.constData(), 0755);
        // Closed gives no row and no report; the remaining paths keep their drop order.
        QCOMPARE(f.rows(), (QStringList{root + "/Open/b.flac", root + "/x.flac"}));
        QVERIFY(f.messages.reports.isEmpty());
    }

    void dropAcceptedDuringRun()
    {
        const QString root = fresh();
        QVERIFY(makeTree(root, {"F/a.flac"}));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(root + "/F")});
        ListFixture f;
        f.view.show();
        // A busy window still takes the drop.
        f.busy.busy = true;
        QVERIFY(enterAndMove(f.view, &data));
        drop(f.view, &data);
        QCOMPARE(f.rows(), QStringList{root + "/F/a.flac"});
        // The drop leaves the busy flag as it found it.
        QVERIFY(f.busy.busy);
    }
};

QTEST_MAIN(TestListDrop)
#include "test_list_drop.moc"
