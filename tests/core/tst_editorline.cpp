// SPDX-License-Identifier: MIT
// How the editors that take a line are given it: one argument vector each, no command line.
#include "core/lines/EditorLine.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_editorline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arguments_data();
    void arguments();
};

void tst_editorline::arguments_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<qlonglong>("line");
    QTest::addColumn<QList<QByteArray>>("expected"); // empty: none, the file alone

    // The space, the semicolon and $(x) would be split or run by a shell; here the path must
    // arrive whole as one argument. The test function repeats this literal, so the two must change
    // together.
    const QByteArray f = "/home/u/my notes;$(x).txt";
    QTest::newRow("vim") << u"/usr/bin/vim"_s << 12LL << QList<QByteArray> { "+12", f };
    QTest::newRow("vim.gtk3") << u"/usr/bin/vim.gtk3"_s << 12LL << QList<QByteArray> { "+12", f };
    QTest::newRow("vi by its name") << u"vi"_s << 1LL << QList<QByteArray> { "+1", f };
    QTest::newRow("nvim") << u"/usr/local/bin/nvim"_s << 7LL << QList<QByteArray> { "+7", f };
    QTest::newRow("nano") << u"/bin/nano"_s << 3LL << QList<QByteArray> { "+3", f };
    QTest::newRow("emacs-gtk") << u"/usr/bin/emacs-gtk"_s << 3LL << QList<QByteArray> { "+3", f };
    QTest::newRow("emacsclient") << u"emacsclient"_s << 3LL << QList<QByteArray> { "+3", f };
    QTest::newRow("gedit") << u"/usr/bin/gedit"_s << 40LL << QList<QByteArray> { "+40", f };
    QTest::newRow("geany") << u"/usr/bin/geany"_s << 40LL << QList<QByteArray> { "+40", f };
    QTest::newRow("kate") << u"/usr/bin/kate"_s << 5LL << QList<QByteArray> { "--line", "5", f };
    QTest::newRow("kwrite") << u"/usr/bin/kwrite"_s << 5LL
                            << QList<QByteArray> { "--line", "5", f };
    // The line is joined to the path here, so the number belongs to the file argument and not to
    // --goto.
    QTest::newRow("code") << u"/usr/bin/code"_s << 9LL << QList<QByteArray> { "--goto", f + ":9" };
    QTest::newRow("codium") << u"codium"_s << 9LL << QList<QByteArray> { "--goto", f + ":9" };
    QTest::newRow("subl") << u"/opt/sublime_text/sublime_text"_s << 2LL
                          << QList<QByteArray> { f + ":2" };
    // 3000000000 is above 2147483647, so a line narrowed to a 32-bit int on the way would come out
    // wrong.
    QTest::newRow("a line past 2^31")
        << u"vim"_s << 3000000000LL << QList<QByteArray> { "+3000000000", f };
    QTest::newRow("an editor that takes no line")
        << u"/usr/bin/mousepad"_s << 5LL << QList<QByteArray> {};
    QTest::newRow("a name that only starts like one")
        << u"/usr/bin/vimdiff"_s << 5LL << QList<QByteArray> {};
    QTest::newRow("the desktop's opener") << u"xdg-open"_s << 5LL << QList<QByteArray> {};
    QTest::newRow("no line") << u"/usr/bin/vim"_s << 0LL << QList<QByteArray> {};
}

void tst_editorline::arguments()
{
    QFETCH(QString, editor);
    QFETCH(qlonglong, line);
    QFETCH(QList<QByteArray>, expected);
    const std::optional<QList<QByteArray>> got
        = core::argumentsAtLine(editor, "/home/u/my notes;$(x).txt", line);
    // Presence is compared first: a vector that is present but empty fails here, as it is not the
    // same as no answer.
    QCOMPARE(got.has_value(), !expected.isEmpty());
    if (got)
        QCOMPARE(*got, expected);
}

QTEST_APPLESS_MAIN(tst_editorline)
#include "tst_editorline.moc"
