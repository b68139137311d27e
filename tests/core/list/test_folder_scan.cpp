// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/drop_rows.h"
#include "core/list/folder_listing.h"
#include "core/list/folder_scan.h"
#include "core/list/scan_control.h"
#include "core/services/message_sink.h"
#include "recording_sink.h"
#include "tree_maker.h"

#include <QCollator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaline;

namespace {

// Runs as "nobody" while alive when the test runs as root, for whom file
// permissions deny nothing.
class WithoutPrivileges
{
public:
    // Privileges are dropped only when the effective user is root. The && keeps seteuid from being
    // called for any other user, so m_dropped stays false and the destructor does nothing. If
    // seteuid fails, m_dropped is false and the block runs with root's rights.
    WithoutPrivileges() : m_dropped(geteuid() == 0 && seteuid(65534) == 0) {}
    ~WithoutPrivileges()
    {
        // Going back to root is attempted only when this object dropped it. A failure is fatal
        // because every later test would otherwise run as the unprivileged user and could not
        // restore permissions or remove its trees.
        if (m_dropped && seteuid(0) != 0)
            qFatal("cannot return to root");
    }

private:
    // Records whether the constructor changed the effective user, so the destructor knows whether
    // to restore it.
    bool m_dropped;
};

// QFile::link makes a symbolic link on Unix. The target need not exist, which the broken-link case
// relies on. It returns false if something is already at `path`.
bool link(const QString &target, const QString &path)
{
    return QFile::link(target, path);
}

// Takes every row it is offered, as a window does whose batch is due, and
// asks the scan to stop once it has taken `stopAfter` batches (never when -1).
class TakingControl : public ScanControl
{
public:
    // The default of -1 never asks for a stop. With 2, the second non-empty batch triggers
    // requestStop.
    explicit TakingControl(int stopAfter = -1) : m_stopAfter(stopAfter) {}
    // The rows arrive by reference and are cleared after being copied, so the scan does not return
    // them again. This is why the tests compare taken() plus the returned rows with a scan run
    // without a control. An empty offer is ignored and counts as no batch. The QVERIFY2 fails the
    // running test if the scan offers rows after asking whether to stop.
    void rowsFound(QStringList &rows) override
    {
        QVERIFY2(!stopRequested(), "rows offered after the stop");
        if (rows.isEmpty())
            return;
        batches.append(rows);
        rows.clear();
        // The check runs after the batch is stored, so exactly `stopAfter` batches are kept before
        // the stop is requested.
        if (m_stopAfter >= 0 && batches.size() >= m_stopAfter)
            requestStop();
    }
    // Concatenates the batches in the order they arrived, which is the order the scan found them.
    QStringList taken() const
    {
        QStringList all;
        for (const QStringList &batch : batches)
            all += batch;
        return all;
    }
    // Public so the tests can count batches as well as read rows.
    QList<QStringList> batches;

private:
    int m_stopAfter;
};

// The rows of `kind` ("tree": the add-folder scan of root/F; "drop": a drop
// of files and folders in a mixed order) scanned under `control`.
QStringList scanOf(const QString &kind, const QString &root, MessageSink &messages,
                   ScanControl *control)
{
    // The tree scan starts at F, so the top-level files and folder G of sampleTree are not part of
    // it.
    if (kind == "tree")
        return scanFolderTree(root + "/F", "*.flac", messages, nullptr, control);
    // The list mixes files and folders and gives x.flac twice, so the drop test checks that the
    // order is kept across both kinds of entry and that the control hands rows on in that order.
    const QList<QUrl> urls{QUrl::fromLocalFile(root + "/x.flac"), QUrl::fromLocalFile(root + "/F"),
                           QUrl::fromLocalFile(root + "/y.wav"), QUrl::fromLocalFile(root + "/G"),
                           QUrl::fromLocalFile(root + "/x.flac")};
    return droppedRows(urls, messages, control);
}

// F holds 12 Disc folders, each with 4 tracks and a deep/ folder of 4 more, for 96 files. That is
// 24 folders with files to batch. Two batches of 4 files therefore come to far fewer than half the
// rows. The deep files use upper-case .FLAC, and G holds a "~" file that the scan leaves out.
QStringList sampleTree()
{
    QStringList tree{"x.flac", "y.wav", "G/~lock.flac", "G/g.flac"};
    for (int folder = 1; folder <= 12; ++folder) {
        for (int file = 1; file <= 4; ++file) {
            tree << QStringLiteral("F/Disc %1/Track %2.flac").arg(folder).arg(file)
                 << QStringLiteral("F/Disc %1/deep/%2.FLAC").arg(folder).arg(file);
        }
    }
    return tree;
}

} // namespace

class TestFolderScan : public QObject
{
    Q_OBJECT

private:
    QString m_root;
    // Every tree lives below this one temporary folder. QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir m_dir;

    // The counter makes each call unique, so data rows of one test never share a tree. For
    // example, the third call of fresh("order") gives <tmp>/order_3, assuming no other call came
    // first.
    QString fresh(const char *name)
    {
        const QString path =
            m_dir.path() + u'/' + QLatin1String(name) + u'_' + QString::number(++m_count);
        QDir().mkpath(path);
        return path;
    }
    // Starts at 0, so the first folder made gets suffix _1.
    int m_count = 0;

private Q_SLOTS:
    void initTestCase()
    {
        // All trees are made below m_dir. A failure in initTestCase stops the run before any test
        // function.
        QVERIFY(m_dir.isValid());
        // "nobody" must reach the trees of the permission tests.
        QCOMPARE(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    }

    // Entries ending in "/" are folders. The expected order is breadth-first: every depth before
    // the next, children grouped by parent in the parent's order, and names sorted within a
    // parent. For example, {"B/y/","A/x/","A/w/","B/v/z/"} gives A, B, then A/w, A/x, B/v, B/y,
    // then B/v/z.
    void subFoldersBreadthFirst_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("expected"); // after the start folder S/

        QTest::newRow("no sub-folders") << QStringList{"x.flac"} << QStringList{};
        QTest::newRow("depth order, not depth-first")
            << QStringList{"A/C/", "B/"} << QStringList{"A/", "B/", "A/C/"};
        QTest::newRow("grouped by parent at each depth")
            << QStringList{"B/y/", "A/x/", "A/w/", "B/v/z/"}
            << QStringList{"A/", "B/", "A/w/", "A/x/", "B/v/", "B/y/", "B/v/z/"};
        // The names compare by numeric value and without case, so a10 follows a9, and B follows
        // every a name.
        QTest::newRow("numbers by value, case ignored")
            << QStringList{"a10/", "a9/", "B/", "a1/"} << QStringList{"a1/", "a9/", "a10/", "B/"};
        // Names beginning with "." are listed and entered like any other.
        QTest::newRow("hidden folders listed and entered")
            << QStringList{".hidden/inner/"} << QStringList{".hidden/", ".hidden/inner/"};
        // Legal in Linux names, so ordinary here: only undecodable bytes are odd.
        QTest::newRow("question marks, stars, colons and control characters entered")
            << QStringList{"ctl\x01name/deep/",
                           "Are You Experienced?/deep/",
                           "del\x7fname/",
                           QStringLiteral("c1\u0085name/"),
                           "a*b:c/",
                           "esc\x1b[2J/"}
            << QStringList{"a*b:c/",
                           "Are You Experienced?/",
                           QStringLiteral("c1\u0085name/"),
                           "ctl\x01name/",
                           "del\x7fname/",
                           "esc\x1b[2J/",
                           "Are You Experienced?/deep/",
                           "ctl\x01name/deep/"};
        QTest::newRow("ordinary letters of any script are not odd")
            << QStringList{QStringLiteral("Caf\u00e9/"), QStringLiteral("\u0416\u0443\u043a/"),
                           QStringLiteral("\u6f22\u5b57/")}
            << QStringList{QStringLiteral("Caf\u00e9/"), QStringLiteral("\u0416\u0443\u043a/"),
                           QStringLiteral("\u6f22\u5b57/")};
    }
    // listSubfolders appends to the list it is given. The start entry stays first, and the found
    // folders follow it with a trailing "/". The empty report list shows that none of these names
    // produced a message.
    void subFoldersBreadthFirst()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, expected);
        const QString root = fresh("order");
        QVERIFY(makeTree(root, tree));
        RecordingSink sink;
        QStringList list{root + u'/'};
        listSubfolders(list, true, sink);
        QCOMPARE(list, QStringList{root + u'/'} + under(root, expected));
        QVERIFY(sink.reports.isEmpty());
    }

    // The folder's name is not valid UTF-8, so it is made with raw mkdir calls. Neither it nor the
    // folder below it may appear in the list.
    void oddBytesInNameSkipped()
    {
        const QString root = fresh("bytes");
        // Built from encoded bytes because a QString cannot hold bytes that do not decode.
        const QByteArray bad = QFile::encodeName(root) + "/bad\xff\xfename";
        QCOMPARE(mkdir(bad.constData(), 0755), 0);
        QCOMPARE(mkdir(QByteArray(bad + "/below").constData(), 0755), 0);
        QVERIFY(makeTree(root, {"good/"}));
        RecordingSink sink;
        QStringList list{root + u'/'};
        listSubfolders(list, true, sink);
        // The temporary folder cannot remove a name it cannot decode.
        QCOMPARE(rmdir(QByteArray(bad + "/below").constData()), 0);
        QCOMPARE(rmdir(bad.constData()), 0);
        QCOMPARE(list, (QStringList{root + u'/', root + "/good/"}));
    }

    void startListKeptAsGiven()
    {
        const QString root = fresh("start");
        QVERIFY(makeTree(root, {"A/", "file.txt"}));
        RecordingSink sink;
        // A folder given twice is entered twice; a non-folder entry stays put.
        QStringList list{root + u'/', root + "/missing/", root + "/file.txt/", root + u'/'};
        // Missing and non-folder entries stay where they were given and add nothing. The start
        // folder given twice is listed twice, so A/ is appended twice after all the given entries.
        listSubfolders(list, true, sink);
        QCOMPARE(list, (QStringList{root + u'/', root + "/missing/", root + "/file.txt/",
                                    root + u'/', root + "/A/", root + "/A/"}));
    }

    void withoutRecursionOneDepth()
    {
        const QString root = fresh("flat");
        QVERIFY(makeTree(root, {"A/C/", "B/"}));
        RecordingSink sink;
        QStringList list{root + u'/'};
        // With the recursion flag false, only direct children are appended, so A/C is not listed.
        listSubfolders(list, false, sink);
        QCOMPARE(list, (QStringList{root + u'/', root + "/A/", root + "/B/"}));
    }

    void linkCyclesEnd_data()
    {
        QTest::addColumn<QStringList>("links"); // pairs: link path, target (relative to S)
        QTest::addColumn<QStringList>("expected");

        // The link back to the start folder is not entered. The link to sibling B is entered, and
        // so is its child x, as A/toB/x, listed one depth after A/toB.
        QTest::newRow("link to the start folder, link to a sibling")
            << QStringList{"A/up", ".", "A/toB", "B"}
            << QStringList{"A/", "B/", "P/", "Q/", "A/toB/", "B/x/", "A/toB/x/"};
        // Each link is entered once, as P/l1 and Q/l2. The link inside it that leads back to the
        // folder just left, such as P/l1/l2, is not followed.
        QTest::newRow("two links pointing at each other's folders")
            << QStringList{"P/l1", "Q", "Q/l2", "P"}
            << QStringList{"A/", "B/", "P/", "Q/", "B/x/", "P/l1/", "Q/l2/"};
        // A link to its own parent folder is not entered.
        QTest::newRow("link to the folder itself")
            << QStringList{"A/self", "A"} << QStringList{"A/", "B/", "P/", "Q/", "B/x/"};
        // The file system root contains the start folder, so the link is not entered and nothing
        // outside the tree is listed.
        QTest::newRow("link to the root of the file system")
            << QStringList{"A/root", "/"} << QStringList{"A/", "B/", "P/", "Q/", "B/x/"};
    }
    void linkCyclesEnd()
    {
        QFETCH(QStringList, links);
        QFETCH(QStringList, expected);
        const QString root = fresh("links");
        QVERIFY(makeTree(root, {"A/", "B/x/", "P/", "Q/"}));
        // Entries are read in pairs. The i + 1 bound ignores a trailing entry without a target.
        for (qsizetype i = 0; i + 1 < links.size(); i += 2) {
            // Absolute targets are used as given. Relative ones are joined to the tree's root.
            const QString target =
                links[i + 1].startsWith(u'/') ? links[i + 1] : root + u'/' + links[i + 1];
            QVERIFY(link(target, root + u'/' + links[i]));
        }
        RecordingSink sink;
        QStringList list{root + u'/'};
        listSubfolders(list, true, sink);
        QCOMPARE(list, QStringList{root + u'/'} + under(root, expected));
    }

    void deniedListingRemoved_data()
    {
        QTest::addColumn<QString>("denied"); // relative to S, "" for S itself
        QTest::addColumn<QStringList>("expected");

        // Only the unreadable folder goes; its siblings and their subfolders stay. Expected paths
        // include S/ because they are taken relative to the folder above S.
        QTest::newRow("sub-folder dropped, siblings stay")
            << QString("A") << QStringList{"S/", "S/B/", "S/B/x/", "S/B/x/inner/"};
        QTest::newRow("deeper folder dropped")
            << QString("B/x") << QStringList{"S/", "S/A/", "S/B/", "S/A/a/"};
        // When the start folder itself cannot be listed, its own entry is removed too, leaving an
        // empty list.
        QTest::newRow("start folder dropped") << QString("") << QStringList{};
    }
    void deniedListingRemoved()
    {
        QFETCH(QString, denied);
        QFETCH(QStringList, expected);
        const QString base = fresh("denied");
        const QString root = base + "/S";
        QVERIFY(makeTree(root, {"A/a/", "B/x/inner/"}));
        const QString closed = denied.isEmpty() ? root : root + u'/' + denied;
        const QByteArray closedPath = QFile::encodeName(closed);
        // Mode 0 denies listing the folder to any user but root, which is why the listing runs
        // without privileges.
        QCOMPARE(chmod(closedPath.constData(), 0), 0);
        RecordingSink sink;
        QStringList list{root + u'/'};
        {
            // The scope limits the unprivileged run to the listing, so the chmod that restores the
            // folder and the later removal run as the original user.
            WithoutPrivileges nobody;
            listSubfolders(list, true, sink);
        }
        // Permissions are restored before the comparison so the tree can still be removed if the
        // comparison fails.
        chmod(closedPath.constData(), 0755);
        QCOMPARE(list, under(base, expected));
        // Folders that cannot be listed are dropped without a report.
        QVERIFY(sink.reports.isEmpty());
    }

    // Names listed in a folder that may be read but not searched cannot be
    // opened, whatever the listing says about their type.
    void readableButNotSearchableFolder()
    {
        const QString root = fresh("search");
        QVERIFY(makeTree(root, {"Locked/a.flac", "Locked/Inner/b.flac", "Open/c.flac"}));
        const QByteArray locked = QFile::encodeName(root + "/Locked");
        // Mode 0644 allows reading the names but not searching the folder, so none of its entries
        // can be opened or examined.
        QCOMPARE(chmod(locked.constData(), 0644), 0);
        RecordingSink sink;
        QStringList files, rows;
        {
            WithoutPrivileges nobody;
            // filesInFolder returns nothing for Locked. The tree scan skips Locked and its Inner
            // folder, leaving only Open/c.flac.
            files = tessaline::filesInFolder(root + "/Locked", "*.*");
            rows = scanFolderTree(root, "*.flac", sink);
        }
        // Restored before the checks so the temporary folder can be removed whatever they find.
        chmod(locked.constData(), 0755);
        QVERIFY(files.isEmpty());
        QCOMPARE(rows, QStringList{root + "/Open/c.flac"});
    }

    void rootFolderJoinsWithOneSlash()
    {
        // The chooser gives "/" for the root; the scan list then starts with "//".
        RecordingSink sink;
        QStringList list{"//"};
        listSubfolders(list, false, sink);
        // The listing keeps the "//" prefix it was given. This assumes /tmp exists on the test
        // machine.
        QVERIFY(list.contains("//tmp/"));
        // scannedFilePath joins folder and name with a single "/" even when the folder ends with
        // or contains a doubled one.
        QCOMPARE(scannedFilePath("//", "x.flac"), QString("/x.flac"));
        QCOMPARE(scannedFilePath("//tmp/", "x.flac"), QString("/tmp/x.flac"));
        QCOMPARE(scannedFilePath("/music//deep/", "a.flac"), QString("/music/deep/a.flac"));
        QCOMPARE(scannedFilePath("/music/", "a.flac"), QString("/music/a.flac"));
    }

    void filesInFolder_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no match") << QStringList{"a.mp3", "b.wav"} << "*.flac" << QStringList{};
        QTest::newRow("empty folder") << QStringList{} << "*.*" << QStringList{};
        // The pattern must match the whole name and the dot is literal. So c.flac.txt and dflac
        // fail, and the match ignores case.
        QTest::newRow("case-insensitive match")
            << QStringList{"A.FLAC", "b.flac", "c.flac.txt", "dflac"} << "*.flac"
            << QStringList{"A.FLAC", "b.flac"};
        QTest::newRow("hidden files included") << QStringList{".hidden.flac", "x.flac"} << "*.flac"
                                               << QStringList{".hidden.flac", "x.flac"};
        // Only files of the folder itself are returned, never sub.d or what is inside it. "*.*"
        // also takes README, which has no dot.
        QTest::newRow("all files, with or without a dot")
            << QStringList{"README", "a.txt", ".profile", "sub.d/", "sub.d/inner.txt"} << "*.*"
            << QStringList{".profile", "a.txt", "README"};
        QTest::newRow("folders never returned")
            << QStringList{"album.flac/", "real.flac"} << "*.flac" << QStringList{"real.flac"};
        QTest::newRow("numbers by value")
            << QStringList{"track10.flac", "track2.flac", "Track1.flac"} << "*.flac"
            << QStringList{"Track1.flac", "track2.flac", "track10.flac"};
        // "?" stands for exactly one character, so a.flac and a12.flac do not match.
        QTest::newRow("question mark is one character")
            << QStringList{"a1.flac", "a12.flac", "a.flac"} << "a?.flac" << QStringList{"a1.flac"};
        QTest::newRow("star inside the pattern")
            << QStringList{"live-1.flac", "studio-1.flac", "live.txt"} << "live*.*"
            << QStringList{"live-1.flac", "live.txt"};
    }
    // The result holds bare names, not paths. A trailing "/" on the folder must not change it.
    void filesInFolder()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        const QString root = fresh("files");
        QVERIFY(makeTree(root, tree));
        QCOMPARE(tessaline::filesInFolder(root, pattern), expected);
        QCOMPARE(tessaline::filesInFolder(root + u'/', pattern), expected);
    }

    void fileIsOpenable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("openable");

        QTest::newRow("regular file") << "file" << true;
        // A file whose permissions deny reading still counts, so the test concerns the kind of
        // entry, not access to it.
        QTest::newRow("file without permissions") << "closed" << true;
        QTest::newRow("link to a file") << "filelink" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("link to a folder") << "folderlink" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("broken link") << "broken" << false;
        // A named pipe is not a regular file.
        QTest::newRow("named pipe") << "fifo" << false;
        QTest::newRow("empty path") << "" << false;
    }
    void fileIsOpenable()
    {
        QFETCH(QString, kind);
        QFETCH(bool, openable);
        const QString root = fresh("open");
        QVERIFY(makeTree(root, {"file", "closed", "folder/"}));
        QCOMPARE(chmod(QFile::encodeName(root + "/closed").constData(), 0), 0);
        QVERIFY(link(root + "/file", root + "/filelink"));
        QVERIFY(link(root + "/folder", root + "/folderlink"));
        QVERIFY(link(root + "/gone", root + "/broken"));
        // mkfifo makes the named pipe the "fifo" row checks.
        QCOMPARE(mkfifo(QFile::encodeName(root + "/fifo").constData(), 0644), 0);
        // The empty kind tests an empty path, not the folder itself.
        const QString path = kind.isEmpty() ? QString() : root + u'/' + kind;
        QCOMPARE(isOpenableFile(path), openable);
        // The listing applies the same test.
        if (!kind.isEmpty())
            QCOMPARE(tessaline::filesInFolder(root, "*.*").contains(kind), openable);
    }

    void oddCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("odd");

        QTest::newRow("plain") << "Album 01 (Live).flac" << false;
        QTest::newRow("letters of other scripts")
            << QStringLiteral("\u00e9\u00fc \u0416 \u6f22") << false;
        QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << false;
        QTest::newRow("question mark") << "what?" << false;
        QTest::newRow("star and colon") << "a*b:c" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("new line") << "a\nb" << false;
        QTest::newRow("delete") << "a\x7f" << false;
        QTest::newRow("C1 control") << QStringLiteral("a\u009fb") << false;
        // Valid UTF-8 (EF BF BD) that a name may hold like any other letter.
        QTest::newRow("replacement character") << QStringLiteral("a\ufffd") << false;
        // A lone surrogate has no UTF-8 form. That makes it the one odd case here, and it cannot
        // be checked as bytes.
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << true;
    }
    void oddCharacters()
    {
        QFETCH(QString, name);
        QFETCH(bool, odd);
        QCOMPARE(hasOddCharacters(name), odd);
        // Only strings valid in UTF-16 are encoded and checked through the byte overload too,
        // since encoding a lone surrogate cannot give its bytes.
        if (name.isValidUtf16())
            QCOMPARE(hasOddCharacters(QFile::encodeName(name)), odd);
    }

    void oddBytes()
    {
        // A byte that can never begin a UTF-8 sequence is odd.
        QVERIFY(hasOddCharacters(QByteArray("bad\xff")));
        // A lead byte whose continuation byte is missing is odd.
        QVERIFY(hasOddCharacters(QByteArray("\xc3")));
        // A complete two-byte sequence is valid UTF-8 and not odd.
        QVERIFY(!hasOddCharacters(QByteArray("caf\xc3\xa9")));
    }

    void wildcards_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");

        QTest::newRow("extension") << "a.flac"
                                   << "*.flac" << true;
        QTest::newRow("upper case name") << "A.FLAC"
                                         << "*.flac" << true;
        QTest::newRow("upper case pattern") << "a.flac"
                                            << "*.FLAC" << true;
        QTest::newRow("longer extension") << "a.flac2"
                                          << "*.flac" << false;
        // The star may match nothing, so the name made only of the extension matches.
        QTest::newRow("only the extension") << ".flac"
                                            << "*.flac" << true;
        // "*.*" is a special case that also matches names without a dot. Row 647 shows the dot is
        // needed in any other pattern.
        QTest::newRow("no dot under *.*") << "README"
                                          << "*.*" << true;
        QTest::newRow("dot needed otherwise") << "README"
                                              << "*.t*" << false;
        QTest::newRow("two stars") << "a.b.flac"
                                   << "*.*.flac" << true;
        QTest::newRow("question mark") << "ab"
                                       << "a?" << true;
        QTest::newRow("question mark needs one") << "a"
                                                 << "a?" << false;
        // The first star must give up its first match at the first b and move on to a later one
        // for the match to succeed.
        QTest::newRow("backtracking") << "aXbXc"
                                      << "a*b*c" << true;
        QTest::newRow("non-ASCII case")
            << QStringLiteral("\u00c9t\u00e9.FLAC") << QStringLiteral("\u00e9t\u00e9.*") << true;
        // The Kelvin sign folds to k and the long s folds to s under Unicode case folding, so they
        // match K and S.
        QTest::newRow("signs that fold to a letter")
            << QStringLiteral("\u212a\u017f.flac") << "KS.*" << true;
        // "@" and "`", and "[" and "{", differ only in the bit that separates upper- from
        // lower-case ASCII letters. Case folding must not be done by flipping that bit on
        // punctuation.
        QTest::newRow("punctuation one bit from another") << "@[.flac"
                                                          << "`{.flac" << false;
        // A star inside the name is an ordinary character, matched by the pattern's star.
        QTest::newRow("star in the name, extension pattern") << "*live.flac"
                                                             << "*.flac" << true;
        QTest::newRow("star in the name, star inside the pattern") << "*live*.flac"
                                                                   << "*e*.F?AC" << true;
        QTest::newRow("star in the name, no match") << "*live.flac"
                                                    << "*.wav" << false;
    }
    void wildcards()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QCOMPARE(matchesWildcard(name, pattern), match);
    }

    void flacFilesOfTree_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("expected");

        // The folder's own files come first, then those of each subfolder in breadth-first order.
        // The upper-case .FLAC matches, and notes.txt does not.
        QTest::newRow("three depths, own files first")
            << QStringList{"b/deep/3.flac", "b/2.flac", "1.flac", "a/4.FLAC", "a/notes.txt"}
            << QStringList{"1.flac", "a/4.FLAC", "b/2.flac", "b/deep/3.flac"};
        // Only a "~" at the start of a name leaves a file out, in subfolders as well, so a~.flac
        // stays.
        QTest::newRow("tilde names skipped")
            << QStringList{"~lock.flac", "a~.flac", "sub/~x.flac"} << QStringList{"a~.flac"};
        QTest::newRow("nothing to add") << QStringList{"cover.jpg", "empty/"} << QStringList{};
        QTest::newRow("hidden files and folders included")
            << QStringList{".h.flac", ".hid/x.flac"} << QStringList{".h.flac", ".hid/x.flac"};
        QTest::newRow("names in other scripts")
            << QStringList{QStringLiteral("\u00e9t\u00e9 2.flac"),
                           QStringLiteral("\u00c9t\u00e9 10.flac"),
                           QStringLiteral("\u00c9t\u00e9/\u00fcber.flac")}
            << QStringList{QStringLiteral("\u00e9t\u00e9 2.flac"),
                           QStringLiteral("\u00c9t\u00e9 10.flac"),
                           QStringLiteral("\u00c9t\u00e9/\u00fcber.flac")};
        // Folders with odd but valid names are entered. Their files follow the top-level file in
        // the sorted order of their folders, and the deeper what?/deep comes last.
        QTest::newRow("files below folders with \"?\" and control characters added")
            << QStringList{"ok.flac", "what?/x.flac", "what?/deep/y.flac", "t\tab/z?.flac",
                           "a:b*/\x1b]0;x\x07.flac"}
            << QStringList{"ok.flac", "a:b*/\x1b]0;x\x07.flac", "t\tab/z?.flac", "what?/x.flac",
                           "what?/deep/y.flac"};
    }
    void flacFilesOfTree()
    {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, expected);
        const QString root = fresh("tree");
        QVERIFY(makeTree(root, tree));
        RecordingSink sink;
        // This call takes no pattern and returns FLAC files only.
        QCOMPARE(flacFilesInFolder(root, sink), under(root, expected));
        // A trailing "/" on the folder argument gives the same rows.
        QCOMPARE(flacFilesInFolder(root + u'/', sink), under(root, expected));
        QVERIFY(sink.reports.isEmpty());
    }

    // Names that are not valid UTF-8 cannot be added, but never go unmentioned:
    // one message after the scan counts them with the "~" files.
    void leftOutNamesSaidOnce_data()
    {
        QTest::addColumn<QStringList>("tree");
        // These names are made with POSIX calls because QString cannot hold their bytes.
        QTest::addColumn<QList<QByteArray>>("raw"); // byte names; "/" at the end: a folder
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message"); // ROOT stands for the scanned folder

        // The folder counts once, and the file inside it is not counted because the folder is
        // never entered. The .txt name is not counted because it does not match. That leaves 1
        // file and 1 folder, with the bytes written as \x escapes.
        QTest::newRow("undecodable file and folder")
            << QStringList{"ok.flac"}
            << QList<QByteArray>{"bad\xff/", "bad\xff/in.flac", "caf\xe9.flac", "notes\xfe.txt"}
            << QStringList{"ok.flac"}
            << "1 file and 1 folder were left out: their names are not valid UTF-8, so they "
               "cannot be shown or passed on as text. Rename them to add them.\n"
               "ROOT/bad\\xff/\nROOT/caf\\xe9.flac";
        // The tab in the valid folder name is also written as an escape in the message, while that
        // folder is still entered.
        QTest::newRow("deeper, beside folders with odd but valid names")
            << QStringList{"what?/a.flac", "t\tab/"}
            << QList<QByteArray>{"t\tab/x\xc3(y/", "what?/\x80.flac"} << QStringList{"what?/a.flac"}
            << "1 file and 1 folder were left out: their names are not valid UTF-8, so they "
               "cannot be shown or passed on as text. Rename them to add them.\n"
               "ROOT/t\\x09ab/x\\xc3(y/\nROOT/what?/\\x80.flac";
        // Both .flac files beginning with "~" are counted, at the top level and in sub/.
        // ~notes.txt is not counted because it does not match.
        QTest::newRow("tilde files counted in the same message")
            << QStringList{"~lock.flac", "sub/~x.flac", "a.flac", "~notes.txt"}
            << QList<QByteArray>{"\xfflock.flac"} << QStringList{"a.flac"}
            << "1 file and 0 folders were left out: their names are not valid UTF-8, so they "
               "cannot be shown or passed on as text. Rename them to add them.\n"
               "ROOT/\\xfflock.flac\n\n"
               "2 files were left out because the name begins with \"~\" (the lock files of "
               "office programs and editors).";
        // Only the first five paths are listed; the two others are summed up in the last line.
        QTest::newRow("first few paths, then a count")
            << QStringList{}
            << QList<QByteArray>{"1\xff.flac", "2\xff.flac", "3\xff.flac", "4\xff.flac",
                                 "5\xff.flac", "6\xff.flac", "7\xff.flac"}
            << QStringList{}
            << "7 files and 0 folders were left out: their names are not valid UTF-8, so they "
               "cannot be shown or passed on as text. Rename them to add them.\n"
               "ROOT/1\\xff.flac\nROOT/2\\xff.flac\nROOT/3\\xff.flac\nROOT/4\\xff.flac\n"
               "ROOT/5\\xff.flac\n… and 2 more.";
        QTest::newRow("nothing left out, nothing said")
            << QStringList{"a.flac", "q?/b.flac"} << QList<QByteArray>{}
            << QStringList{"a.flac", "q?/b.flac"} << QString();
    }
    void leftOutNamesSaidOnce()
    {
        QFETCH(QStringList, tree);
        QFETCH(QList<QByteArray>, raw);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        const QString root = fresh("undecodable");
        QVERIFY(makeTree(root, tree));
        const QByteArray base = QFile::encodeName(root) + '/';
        for (const QByteArray &name : raw) {
            const QByteArray path = base + name;
            if (name.endsWith('/')) {
                QCOMPARE(mkdir(path.constData(), 0755), 0);
            } else {
                // O_EXCL makes the call fail if the name already exists, so a clash between tree
                // and raw names fails the test.
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                QVERIFY(fd >= 0);
                // Gives each raw file four bytes of content.
                QCOMPARE(::write(fd, "fLaC", 4), ssize_t(4));
                ::close(fd);
            }
        }
        RecordingSink sink;
        ScanOmissions omissions;
        const QStringList found = flacFilesInFolder(root, sink, &omissions);
        // The temporary folder cannot remove names it cannot decode.
        QCOMPARE(QProcess::execute("rm", {"-rf", root}), 0);
        QCOMPARE(found, under(root, rows));
        QCOMPARE(omissionsMessage(omissions), QString(message).replace("ROOT", root));
        // The omissions are empty exactly when no message is expected.
        QCOMPARE(omissions.isEmpty(), message.isEmpty());
        QVERIFY(sink.reports.isEmpty());
    }

    // Rows handed on during a scan, followed by the rows it returns, are the
    // rows of the same scan without a control, in the same order: also when a
    // drop mixes files with folders.
    void rowsHandedOnKeepTheScanOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("add-folder scan") << "tree";
        QTest::newRow("drop of files and folders") << "drop";
    }
    void rowsHandedOnKeepTheScanOrder()
    {
        QFETCH(QString, kind);
        const QString root = fresh("handed");
        QVERIFY(makeTree(root, sampleTree()));
        RecordingSink plain, controlled;
        // The run without a control gives the full list that the controlled run is measured
        // against.
        const QStringList whole = scanOf(kind, root, plain, nullptr);
        TakingControl control;
        const QStringList rest = scanOf(kind, root, controlled, &control);
        // Rows handed on, followed by the rows returned, must rebuild the whole list in order, so
        // nothing is lost or repeated.
        QCOMPARE(control.taken() + rest, whole);
        QVERIFY(control.batches.size() > 10); // a batch per folder
        // Handing rows on must not change the messages the scan sends.
        QCOMPARE(controlled.infos, plain.infos);
    }

    // A stop ends the scan in the middle: what it found before is a start of
    // the whole, and a drop says nothing of what it left out.
    void stopEndsTheScan_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("add-folder scan") << "tree";
        QTest::newRow("drop of files and folders") << "drop";
    }
    void stopEndsTheScan()
    {
        QFETCH(QString, kind);
        const QString root = fresh("stopped");
        QVERIFY(makeTree(root, sampleTree()));
        RecordingSink plain, stopped;
        const QStringList whole = scanOf(kind, root, plain, nullptr);
        // The control asks for a stop once it holds two batches.
        TakingControl control(2);
        const QStringList rest = scanOf(kind, root, stopped, &control);
        const QStringList found = control.taken() + rest;
        QCOMPARE(control.batches.size(), 2);
        // With four files to a batch, two batches are far below half of the whole.
        QVERIFY(found.size() < whole.size() / 2);
        // What was found must be the beginning of the whole list, in the same order.
        QCOMPARE(found, whole.mid(0, found.size()));
        QVERIFY(stopped.infos.isEmpty());
        QVERIFY(stopped.reports.isEmpty());
    }

    void stoppedScanEntersNothing()
    {
        const QString root = fresh("nolisting");
        QVERIFY(makeTree(root, {"a.flac", "A/B/", "C/"}));
        RecordingSink sink;
        TakingControl control;
        // The stop is requested before any call, so neither the listing nor the file search may do
        // any work.
        control.requestStop();
        QStringList list{root + u'/'};
        FolderCache cache;
        listSubfolders(list, true, sink, &cache, nullptr, &control);
        // The start entry stays, but no subfolder is added.
        QCOMPARE(list, QStringList{root + u'/'});
        QStringList rows;
        appendFolderFiles(root + u'/', "*.*", rows, &cache, nullptr, &control);
        QVERIFY(rows.isEmpty());
    }

    void relativeFolderArgument()
    {
        const QString root = fresh("relative");
        QVERIFY(makeTree(root, {"in/a.flac", "in/sub/b.flac"}));
        const QString saved = QDir::currentPath();
        // The current folder is changed so that "in" resolves below the tree. It is restored
        // before the checks, so a failure cannot leave later tests in the temporary folder.
        QVERIFY(QDir::setCurrent(root));
        RecordingSink sink;
        const QStringList rows = flacFilesInFolder("in", sink);
        QDir::setCurrent(saved);
        // Rows keep the relative form of the folder argument and are not made absolute.
        QCOMPARE(rows, (QStringList{"in/a.flac", "in/sub/b.flac"}));
    }

    void allFilesOfTree()
    {
        const QString root = fresh("all");
        QVERIFY(makeTree(root, {"cover.jpg", "a.flac", "sub/notes", "~tmp.txt"}));
        RecordingSink sink;
        // "*.*" takes the extensionless sub/notes and the .jpg file. ~tmp.txt is still left out
        // because of its leading "~", whatever the pattern.
        QCOMPARE(scanFolderTree(root, "*.*", sink),
                 under(root, {"a.flac", "cover.jpg", "sub/notes"}));
    }
    // Plain ASCII names are ordered without the collator's keys; the order
    // must still be the collator's, alone and next to names of other scripts.
    void listingOrderIsTheCollators_data()
    {
        QTest::addColumn<QString>("alphabet");
        QTest::addColumn<QString>("extra"); // joins every random folder

        QString printable;
        // All printable ASCII characters, from space up to "~".
        for (char16_t c = 0x20; c < 0x7f; ++c)
            printable.append(QChar(c));
        // A small alphabet makes ties, leading zeros and mixed case frequent in short random
        // names.
        const QString dense = QStringLiteral(" .-_'()~0019aAbBzZ");
        QTest::newRow("printable ASCII") << printable << QString();
        QTest::newRow("numbers, leading zeros, case, punctuation") << dense << QString();
        // The extra non-ASCII name is added to every random list.
        QTest::newRow("next to another script") << dense << QStringLiteral("\u00e9t\u00e9 2");
    }
    void listingOrderIsTheCollators()
    {
        QFETCH(QString, alphabet);
        QFETCH(QString, extra);
        const QLocale system;
        // Under the C locale the reference collator uses English (United States) instead. The test
        // expects sortNames to order names the same way under that locale.
        QCollator collator(system.language() == QLocale::C
                               ? QLocale(QLocale::English, QLocale::UnitedStates)
                               : system);
        // Numeric mode and ignored case match the listing order the other tests expect, such as a9
        // before a10.
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The fixed seed makes every run draw the same names, so a failure can be repeated.
        QRandomGenerator random(7);
        for (int round = 0; round < 3000; ++round) {
            QStringList names;
            if (!extra.isEmpty())
                names.append(extra);
            // bounded(20) gives 0 to 19, so each list has 2 to 21 random names of 1 to 10
            // characters, besides the extra name.
            for (int count = 2 + random.bounded(20); count > 0; --count) {
                QString name;
                for (int length = 1 + random.bounded(10); length > 0; --length)
                    name.append(alphabet.at(random.bounded(alphabet.size())));
                names.append(name);
            }
            QStringList expected = names;
            // Names the collator calls equal, such as "a" and "A", are ordered by QString's own
            // comparison, so sortNames must break ties the same way.
            std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
                const int order = collator.compare(a, b);
                return order != 0 ? order < 0 : a < b;
            });
            // sortNames sorts the list in place.
            sortNames(names);
            QCOMPARE(names, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "test_folder_scan.moc"
