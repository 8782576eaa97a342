// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "core/lists/FolderFilter.h"
#include "core/lists/FolderWalk.h"
#include "core/lists/IgnoreRules.h"
#include "platform/FileAccess.h"
#include "platform/testing/ScriptedHost.h"
#include "tests/support/FileTree.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <git2.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using core::FilterRules;
using core::FolderFilter;
using core::NamePatterns;

namespace {

// Every file below root that the walk brings through the filter and the filter keeps, relative
// to root.
QList<QByteArray> filteredBelow(const QByteArray &root, const FilterRules &rules)
{
    // The walk below holds a pointer to this filter, so the filter is declared first and outlives
    // it.
    const FolderFilter filter(rules);
    const std::unique_ptr<host::FileAccess> access = host::localFiles();
    QList<QByteArray> files;
    // The callback that answers On lets the walk run to its end. The filter goes in by address and
    // is asked again for each file brought, because keepsFile also gets the file access with which
    // it can look at content.
    core::FolderWalk walk(
        [&](const QByteArray &folder, const QByteArray &name) {
            // The folder comes with its closing slash, so folder and name are joined as they are.
            // The root and one slash are then cut: with root "/tmp/x", six bytes, "/tmp/x/src/m.c"
            // loses seven and leaves "src/m.c".
            if (filter.keepsFile(*access, folder, name))
                files.append(QByteArray(folder + name).mid(root.size() + 1));
        },
        [] { return core::FolderWalk::Next::On; }, &filter);
    walk.walk(root);
    // The tests compare whole lists, so the order in which the walk meets the folders must not
    // count. Expected lists have to be written in byte order: a leading dot sorts before letters,
    // and "b.h" before "build/o.c".
    std::sort(files.begin(), files.end());
    return files;
}

// Creates the file or empties an old one, and tells false when it cannot be opened or takes fewer
// bytes than given. The folder must be there already, as QFile makes none.
bool write(const QByteArray &path, const QByteArray &content)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A Git work tree made by libgit2, as `git init` makes one.
bool initRepository(const QByteArray &top)
{
    // libgit2 counts its inits, so each one here is paired with a shutdown, and the repository is
    // freed before the library may close. When the init of the repository fails the pointer is
    // still null, which git_repository_free accepts.
    git_libgit2_init();
    git_repository *repository = nullptr;
    // The last argument, 0, asks for a repository that is not bare, with a ".git" folder inside
    // top. A missing top is made too: ignoreFiles names "repo" before anything has created it.
    const bool made = git_repository_init(&repository, top.constData(), 0) == 0;
    git_repository_free(repository);
    git_libgit2_shutdown();
    return made;
}

// The other rules stay at their defaults, so that what a test finds missing can be put down to the
// ignore rules.
FilterRules withIgnoreFiles()
{
    FilterRules rules;
    rules.ignoreFiles = true;
    return rules;
}

} // namespace

// What the folder filter lets a folder bring: name patterns, hidden names, the look of a file's
// content, the ignore rules of Git work trees, and how the rules are stored and told.
class tst_folderfilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test fills the table of a test from the slot of the same name with "_data" added, then
    // runs the test once for each row. Renaming one of a pair without the other leaves the test
    // without its rows.
    void faults_data();
    void faults();
    void matches_data();
    void matches();
    void brokenStoredPatternMatchesNothing();
    void everyPatternOfAManyMatches_data();
    void everyPatternOfAManyMatches();
    void nameRules_data();
    void nameRules();
    void looksBinary_data();
    void looksBinary();
    void ignoreFiles_data();
    void ignoreFiles();
    void dotIgnoreActsAsGitignoreOfItsFolder_data();
    void dotIgnoreActsAsGitignoreOfItsFolder();
    void ignoreFilesOffEntersEverything();
    void ignoreRulesAsGitDecides_data();
    void ignoreRulesAsGitDecides();
    void manyDoubleStarsAreMatchedInTime();
    void deepTreeKeepsItsRules();
    void askedFromManyThreads();
    void lookKeepsTheOrder_data();
    void lookKeepsTheOrder();
    void lookEndedEarly();
    void storedAndRead();
    void defaultsBringEverything();
    void message_data();
    void message();
};

void tst_folderfilter::faults_data()
{
    // A fault's start and length are counted in the whole text, not within one pattern, so they
    // can mark the place in what was typed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start"); // -1: no fault
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("says");

    // A blank text is no fault, though a blank between semicolons is one: no patterns at all is a
    // valid answer.
    QTest::newRow("nothing: every file") << u""_s << -1 << 0 << QString();
    QTest::newRow("spaces only") << u"   "_s << -1 << 0 << QString();
    QTest::newRow("two, with spaces") << u" *.c ; *.h "_s << -1 << 0 << QString();
    // A "]" right after the opening bracket belongs to the set, so "[]x]" is closed by its last
    // character and not by its second.
    QTest::newRow("classes and ranges") << u"[[:digit:]]*;[!a-c]?;[]x]"_s << -1 << 0 << QString();
    // An empty pattern is marked by a place of length 0. In "*.c;;*.h" the first semicolon is at
    // 3, so the missing pattern is at 4, where the second one stands.
    QTest::newRow("two semicolons") << u"*.c;;*.h"_s << 4 << 0 << u"missing"_s;
    // The place may be the end of the text: "*.c;" is four characters long and the fault starts at
    // 4.
    QTest::newRow("a semicolon at the end") << u"*.c;"_s << 4 << 0 << u"missing"_s;
    // Spaces are skipped before the place is taken: the blank is at 4, so the fault is told at 5,
    // on the next semicolon.
    QTest::newRow("only spaces between") << u"*.c; ;*.h"_s << 5 << 0 << u"missing"_s;
    QTest::newRow("a path") << u"*.h; src/*.c"_s << 5 << 7 << u"\"src/*.c\" holds a \"/\""_s;
    QTest::newRow("a bracket left open")
        << u"*.c;[abc"_s << 4 << 4 << u"\"[abc\" is not a pattern"_s;
    QTest::newRow("a range backwards") << u"[z-a]*"_s << 0 << 6 << u"is not a pattern"_s;
    // Three patterns are wrong here, one unclosed, one missing and one with a slash. The leftmost
    // is told.
    QTest::newRow("the first fault of several") << u"[x;;a/b"_s << 0 << 2 << u"is not a pattern"_s;
    QTest::newRow("as long as a pattern may be") << QString(1024, u'?') << -1 << 0 << QString();
    QTest::newRow("sets, as long as a pattern may be")
        << QString(u"[a-z]"_s).repeated(204) + u"*???"_s << -1 << 0 << QString();
    QTest::newRow("a character longer")
        << QString(1025, u'?') << 0 << 1025 << u"is longer than 1024 characters"_s;
    // The message shortens the pattern to its two ends, but the marked length stays the full
    // 100,000.
    QTest::newRow("far longer, shown by its ends")
        << u"*.c;"_s + QString(100000, u'?') << 4 << 100000
        << u"\"????????????????????\u2026????????????????????\" is longer than"_s;
}

void tst_folderfilter::faults()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, says);

    const std::optional<NamePatterns::Fault> fault = NamePatterns::fault(text);
    // A start of -1 in the row stands for no fault. Such a row must leave below, before the empty
    // optional is read.
    QCOMPARE(fault.has_value(), start >= 0);
    if (!fault)
        return;
    QCOMPARE(fault->start, start);
    QCOMPARE(fault->length, length);
    // Rows give just a piece of the message, so its other words may change without touching the
    // table.
    QVERIFY2(fault->message.contains(says), qPrintable(fault->message));
}

void tst_folderfilter::matches_data()
{
    QTest::addColumn<QString>("patterns");
    // Names are bytes, as the file system gives them, while patterns are text as typed. Several
    // rows below rest on that difference.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("star") << u"*.c"_s << QByteArray("main.c") << true;
    QTest::newRow("a whole name, not a part") << u"*.c"_s << QByteArray("main.cc") << false;
    QTest::newRow("case exact, as on this file system")
        << u"*.c"_s << QByteArray("MAIN.C") << false;
    QTest::newRow("a plain name") << u"Makefile"_s << QByteArray("Makefile") << true;
    QTest::newRow("a plain name in another case")
        << u"Makefile"_s << QByteArray("makefile") << false;
    QTest::newRow("question mark, one character") << u"?.h"_s << QByteArray("a.h") << true;
    QTest::newRow("question mark, not two") << u"?.h"_s << QByteArray("ab.h") << false;
    // "é" takes two bytes in UTF-8, yet one question mark must take it whole. Matching byte by
    // byte would fail this row.
    QTest::newRow("question mark, one letter of two bytes")
        << u"?.h"_s << QByteArray("é.h") << true;
    QTest::newRow("set") << u"[ab].txt"_s << QByteArray("b.txt") << true;
    QTest::newRow("set, another letter") << u"[ab].txt"_s << QByteArray("c.txt") << false;
    QTest::newRow("negated set") << u"[!ab].txt"_s << QByteArray("c.txt") << true;
    QTest::newRow("negated set, a letter of it") << u"[!ab].txt"_s << QByteArray("a.txt") << false;
    QTest::newRow("range") << u"v[0-9]"_s << QByteArray("v7") << true;
    QTest::newRow("star takes a leading dot") << u"*"_s << QByteArray(".profile") << true;
    // The name ends in "c", so the match must fail. Tried star by star, the ways to share 200
    // letters among so many stars would grow beyond waiting, so the run has to count as one.
    QTest::newRow("a run of stars is one star")
        << u"a*********************b"_s << QByteArray("a" + QByteArray(200, 'x') + "c") << false;
    QTest::newRow("the second of two") << u"*.c;*.h"_s << QByteArray("x.h") << true;
    QTest::newRow("the second of two, spaces around")
        << u" *.c ; *.h "_s << QByteArray("x.h") << true;
    QTest::newRow("a star in a set is a star") << u"a[*]"_s << QByteArray("a*") << true;
    QTest::newRow("a star in a set, not any") << u"a[*]"_s << QByteArray("ab") << false;
    QTest::newRow("a dot is a dot") << u"a.c"_s << QByteArray("abc") << false;
    // Plus, parentheses and dollar have a meaning in regular expressions but none in name
    // patterns, so they must match themselves.
    QTest::newRow("signs of expressions are letters")
        << u"a+(b)$"_s << QByteArray("a+(b)$") << true;
    // The bytes FF and FE never occur in UTF-8. Such a name must still be matched by its ending
    // and not be refused for its encoding.
    QTest::newRow("a name that is not UTF-8") << u"*.c"_s << QByteArray("\xff\xfe.c") << true;
    // An empty list matches no name, while an empty include rule brings every file, as the first
    // row of nameRules_data shows. The filter therefore has to tell "no include patterns" from "no
    // match".
    QTest::newRow("nothing matches an empty list") << u""_s << QByteArray("x") << false;
}

void tst_folderfilter::matches()
{
    QFETCH(QString, patterns);
    QFETCH(QByteArray, name);
    QFETCH(bool, matches);

    QCOMPARE(NamePatterns(patterns).matches(name), matches);
}

void tst_folderfilter::brokenStoredPatternMatchesNothing()
{
    // From a store edited by hand: the broken pattern counts for nothing, the others hold.
    const NamePatterns patterns(u"[abc;*.h"_s);
    // The list still counts as filled. As an include rule it narrows to the patterns that hold and
    // does not turn into "every file".
    QVERIFY(!patterns.isEmpty());
    QVERIFY(!patterns.matches("[abc"));
    QVERIFY(!patterns.matches("a"));
    QVERIFY(patterns.matches("x.h"));
}

void tst_folderfilter::everyPatternOfAManyMatches_data()
{
    QTest::addColumn<int>("count");
    // A pattern here is "n", its number, a dot, this many question marks and "txt". The longest,
    // "n39." with 1,000 marks and "txt", has 1,007 characters and stays below the limit of 1,024.
    QTest::addColumn<int>("length"); // of each pattern's wildcards
    QTest::newRow("3,000 names") << 3000 << 0;
    QTest::newRow("4,000 names") << 4000 << 0;
    QTest::newRow("20,000 names") << 20000 << 0;
    QTest::newRow("long patterns, a few") << 40 << 1000;
}

// What the dialog accepts, each pattern alone, works together.
void tst_folderfilter::everyPatternOfAManyMatches()
{
    QFETCH(int, count);
    QFETCH(int, length);
    QStringList patterns;
    for (int i = 0; i < count; ++i)
        patterns.append(u"n"_s % QString::number(i) % u"."_s % QString(length, u'?') % u"txt"_s);
    const QString text = patterns.join(u';');
    // The length limit holds for each pattern and not for the joined text, which is far longer
    // than 1,024 characters in these rows.
    QVERIFY(!NamePatterns::fault(text));
    const NamePatterns many(text);
    const QByteArray middle(length, 'x');
    // The first, the middle and the last pattern are asked, so a list that is cut off or split
    // wrongly on the way shows up.
    for (const int i : { 0, count / 2, count - 1 })
        QVERIFY2(many.matches(QByteArray("n" + QByteArray::number(i) + "." + middle + "txt")),
                 qPrintable(QString::number(i)));
    // The numbers run to count - 1, so with 3,000 patterns the name "n3000.txt" is the first that
    // none takes.
    QVERIFY(!many.matches(QByteArray("n" + QByteArray::number(count) + "." + middle + "txt")));
}

void tst_folderfilter::nameRules_data()
{
    QTest::addColumn<QString>("include");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<QString>("neverEnter");
    QTest::addColumn<bool>("skipHidden");
    QTest::addColumn<QList<QByteArray>>("expected");

    const QList<QByteArray> all { ".git/config", ".hidden.c", "a.c",
                                  "b.h",         "build/o.c", "notes.txt",
                                  "src/.x",      "src/m.c",   "src/node_modules/p.c" };
    QTest::newRow("the defaults: every file") << u""_s << u""_s << u""_s << false << all;
    // ".hidden.c" comes too, because a star takes a leading dot. Hidden names are held back by
    // skipHidden and not by the patterns.
    QTest::newRow("include") << u"*.c;*.h"_s << u""_s << u""_s
                             << false << QList<QByteArray> { ".hidden.c", "a.c",
                                                             "b.h",       "build/o.c",
                                                             "src/m.c",   "src/node_modules/p.c" };
    QTest::newRow("exclude") << u""_s << u"*.c"_s << u""_s << false
                             << QList<QByteArray> { ".git/config", "b.h", "notes.txt", "src/.x" };
    QTest::newRow("exclude beats include")
        << u"*.c;*.h"_s << u"b.*"_s << u""_s << false
        << QList<QByteArray> { ".hidden.c", "a.c", "build/o.c", "src/m.c", "src/node_modules/p.c" };
    // These patterns are held against the name of each folder: "node_modules" is found below src,
    // and "bui*" takes the folder "build" with its file.
    QTest::newRow("folders never entered, at any depth")
        << u""_s << u""_s << u".git;node_modules;bui*"_s << false
        << QList<QByteArray> { ".hidden.c", "a.c", "b.h", "notes.txt", "src/.x", "src/m.c" };
    // A name is hidden by its leading dot. ".hidden.c" and "src/.x" go by their own names,
    // ".git/config" by that of its folder.
    QTest::newRow("hidden files and folders")
        << u""_s << u""_s << u""_s << true
        << QList<QByteArray> { "a.c",       "b.h",     "build/o.c",
                               "notes.txt", "src/m.c", "src/node_modules/p.c" };
}

void tst_folderfilter::nameRules()
{
    QFETCH(QString, include);
    QFETCH(QString, exclude);
    QFETCH(QString, neverEnter);
    QFETCH(bool, skipHidden);
    QFETCH(QList<QByteArray>, expected);

    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const Tree tree(root,
                    { ".git/", ".git/config", ".hidden.c", "a.c", "b.h", "build/", "build/o.c",
                      "notes.txt", "src/", "src/.x", "src/m.c", "src/node_modules/",
                      "src/node_modules/p.c" });
    QVERIFY(tree.ok());
    FilterRules rules;
    rules.include = include;
    rules.exclude = exclude;
    rules.neverEnter = neverEnter;
    rules.skipHidden = skipHidden;
    QCOMPARE(filteredBelow(root, rules), expected);
}

void tst_folderfilter::looksBinary_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("binary");

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("int main() {}\n") << false;
    // The length is given because a byte array made from a bare literal ends at the first NUL,
    // which would leave this one empty.
    QTest::newRow("a NUL first") << QByteArray("\0ELF", 4) << true;
    // The two rows around here fix the edge: with kSniffBytes - 1 letters before it the NUL is the
    // last byte inspected, with one letter more it lies just outside.
    QTest::newRow("a NUL as the last byte looked at")
        << QByteArray(core::kSniffBytes - 1, 'a') + '\0' << true;
    QTest::newRow("a NUL past what is looked at")
        << QByteArray(core::kSniffBytes, 'a') + '\0' << false;
    // UTF-16 text holds a NUL beside each plain letter, so the byte-order mark has to be looked at
    // before NULs are counted against a file. Without the mark the same letters are taken as
    // binary.
    QTest::newRow("UTF-16 LE with its mark") << QByteArray("\xFF\xFEh\0i\0", 6) << false;
    QTest::newRow("UTF-16 BE with its mark") << QByteArray("\xFE\xFF\0h\0i", 6) << false;
    QTest::newRow("UTF-16 without a mark") << QByteArray("h\0i\0", 4) << true;
}

void tst_folderfilter::looksBinary()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, binary);

    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"f"_s));
    QVERIFY(write(path, content));
    const std::unique_ptr<host::FileAccess> files = host::localFiles();
    QCOMPARE(core::looksBinary(*files, path), binary);
    // What cannot be read is the search's to tell.
    QVERIFY(!core::looksBinary(*files, QFile::encodeName(dir.path())));
    // Neither a folder nor a missing file is called binary, so a path that fails to open is not
    // silently dropped by the filter.
    QVERIFY(!core::looksBinary(*files, path + ".gone"));
}

void tst_folderfilter::ignoreFiles_data()
{
    QTest::addColumn<QByteArray>("start"); // the folder walked, below the fixture
    // Names are relative to the folder walked, so the second row tells "m.c" and not "src/m.c".
    QTest::addColumn<QList<QByteArray>>("expected");

    // The work tree "repo": a .gitignore at its top and one in src, a .ignore in src that
    // passes over logs and brings the build folder back, info/exclude, and a repository of its
    // own inside it. Beside it a folder outside any work tree with the same names.
    QTest::newRow("the whole work tree")
        << QByteArray("repo")
        << QList<QByteArray> { ".gitignore",        "keep.o",        "notes.txt", "src/.gitignore",
                               "src/.ignore",       "src/build/b.c", "src/m.c",   "src/sub/s.c",
                               "vendor/.gitignore", "vendor/v.o" };
    // "m.o" and "trace.log" are held back by the .gitignore of the repository's top, which lies
    // above the start. The rules must therefore be looked for upwards from where the walk begins.
    QTest::newRow("a folder inside it keeps the rules above")
        << QByteArray("repo/src")
        << QList<QByteArray> { ".gitignore", ".ignore", "build/b.c", "m.c", "sub/s.c" };
    // The folder has a .gitignore with "*.o" and "a.o" still comes: outside a work tree that file
    // has no force.
    QTest::newRow("outside any work tree nothing is ignored")
        << QByteArray("plain") << QList<QByteArray> { ".gitignore", "a.o", "b.c" };
}

void tst_folderfilter::ignoreFiles()
{
    QFETCH(QByteArray, start);
    QFETCH(QList<QByteArray>, expected);

    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // The repositories come first because they also make the folders "repo" and "repo/vendor",
    // which the list of the tree below does not name.
    QVERIFY(initRepository(root + "/repo"));
    // A repository inside another starts afresh: "vendor/v.o" is kept although "*.o" stands in the
    // .gitignore of the outer one.
    QVERIFY(initRepository(root + "/repo/vendor"));
    const Tree tree(root,
                    { "repo/keep.o", "repo/x.o", "repo/notes.txt", "repo/debug.log", "repo/src/",
                      "repo/src/m.c", "repo/src/m.o", "repo/src/trace.log", "repo/src/build/",
                      "repo/src/build/b.c", "repo/src/sub/", "repo/src/sub/s.c",
                      "repo/src/sub/s.tmp", "repo/vendor/v.o", "repo/secret.key", "plain/",
                      "plain/a.o", "plain/b.c" });
    QVERIFY(tree.ok());
    // The last rule that matches decides. "keep.o" is taken by "*.o" and then given back by
    // "!keep.o", while "x.o" meets the first alone.
    QVERIFY(write(root + "/repo/.gitignore", "*.o\n!keep.o\n*.log\n"));
    QVERIFY(write(root + "/repo/.git/info/exclude", "secret.key\n"));
    QVERIFY(write(root + "/repo/src/.gitignore", "build/\n*.tmp\n"));
    // The .gitignore beside it holds "build/", so "build/b.c" comes through just because .ignore
    // ranks above .gitignore in the same folder.
    QVERIFY(write(root + "/repo/src/.ignore", "# a comment\n\n!build/\n"));
    QVERIFY(write(root + "/repo/vendor/.gitignore", "# its own rules: none\n"));
    QVERIFY(write(root + "/plain/.gitignore", "*.o\n"));

    QCOMPARE(filteredBelow(root + '/' + start, withIgnoreFiles()), expected);
}

void tst_folderfilter::dotIgnoreActsAsGitignoreOfItsFolder_data()
{
    QTest::addColumn<QByteArray>("rules");

    QTest::newRow("a name at any depth") << QByteArray("*.log\n");
    QTest::newRow("anchored to its folder") << QByteArray("/top.txt\n");
    QTest::newRow("a path below it") << QByteArray("deep/x.txt\n");
    QTest::newRow("folders only") << QByteArray("deep/\n");
    QTest::newRow("a negation with a wildcard") << QByteArray("*.txt\n!k*.txt\n");
    QTest::newRow("a double star") << QByteArray("**/x.*\n");
    QTest::newRow("a set") << QByteArray("[tk]*\n");
    QTest::newRow("CRLF and trailing spaces") << QByteArray("top.txt  \r\n*.log\r\n");
}

void tst_folderfilter::dotIgnoreActsAsGitignoreOfItsFolder()
{
    QFETCH(QByteArray, rules);

    // The same rules as a .gitignore and as a .ignore of the folder "s [1]", whose name holds
    // a space and a set, in two work trees: the same files come through.
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QList<QByteArray> answers[2];
    for (int i = 0; i < 2; ++i) {
        const QByteArray top = root + "/t" + QByteArray::number(i);
        QVERIFY(initRepository(top));
        // Read as a pattern, "[1]" is a set and the whole would match "s 1" instead of this
        // folder. Rules placed below the folder must take its name literally.
        const QByteArray folder = top + "/s [1]";
        const Tree tree(top,
                        { "s [1]/", "s [1]/top.txt", "s [1]/keep.txt", "s [1]/a.log", "s [1]/deep/",
                          "s [1]/deep/x.txt", "s [1]/deep/top.txt", "s [1]/deep/b.log", "other.log",
                          "top.txt" });
        QVERIFY(tree.ok());
        QVERIFY(write(folder + (i == 0 ? "/.gitignore" : "/.ignore"), rules));
        answers[i] = filteredBelow(top, withIgnoreFiles());
        // Each tree lists its own rule file, under a different name. Both are taken out so that
        // the two answers can be compared.
        answers[i].removeAll("s [1]/.gitignore");
        answers[i].removeAll("s [1]/.ignore");
    }
    QCOMPARE(answers[1], answers[0]);
    // For "*.log" the two logs inside the folder go and six files are left. For "/top.txt" just
    // one goes, since "deep/top.txt" is not at the anchor. A row that ignored nothing would prove
    // nothing by being equal.
    QVERIFY(answers[1].size() < 8); // every row's rules pass over some of the eight files
    QVERIFY(answers[0].contains("other.log")); // the rules hold below their folder only
}

void tst_folderfilter::ignoreRulesAsGitDecides_data()
{
    // The files made; then the ignore files, as "path: rules".
    QTest::addColumn<QList<QByteArray>>("tree");
    QTest::addColumn<QList<QByteArray>>("rules");

    // The top ignores "*.o", and each nested file takes some of that back: s1 by name, s2 by a
    // wildcard. In s3 the slash anchors the negation, so "s3/keep.o" returns and "s3/deep/keep.o"
    // stays ignored.
    QTest::newRow("negations in nested files, with a wildcard and without")
        << QList<QByteArray> { "s1/",       "s1/keep.o", "s1/x.o",
                               "s2/",       "s2/keep.o", "s3/",
                               "s3/keep.o", "s3/deep/",  "s3/deep/keep.o",
                               "top.o" }
        << QList<QByteArray> { ".gitignore:*.o\n", "s1/.gitignore:!keep.o\n",
                               "s2/.gitignore:!kee?.o\n", "s3/.gitignore:!/keep.o\n" };
    QTest::newRow("double stars") << QList<QByteArray> {
        "a/",        "a/b",    "a/x/",    "a/x/y/", "a/x/y/b", "a/x/y/c",
        "c/",        "c/tmp/", "c/tmp/z", "logs/",  "logs/1",  "logs/in/",
        "logs/in/2", "alogs/", "alogs/3", "z**z",   "zoz"
    } << QList<QByteArray> { ".gitignore:a/**/b\n**/tmp\nlogs/**\nz**z\n" };
    QTest::newRow("folders only, and anchored to the file's folder")
        << QList<QByteArray> { "build/",      "build/x",  "sub/",         "sub/build/",
                               "sub/build/y", "top.txt",  "sub/top.txt",  "doc/",
                               "doc/a.md",    "doc/sub/", "doc/sub/b.md", "other/",
                               "other/build" }
        << QList<QByteArray> { ".gitignore:build/\n/top.txt\ndoc/*.md\n" };
    QTest::newRow("sets, escapes and spaces")
        << QList<QByteArray> { "a.txt", "d.txt", "#hash", "!bang", "trailing ", "tail",  "xy",
                               "zy",    "f.o",   "f.a",   "f.b",   "1st",       "-dash", "]x" }
        << QList<QByteArray> { ".gitignore:[abc].txt\n\\#hash\n\\!bang\ntrailing\\ \ntail   "
                               "\n[!x]y\n*.[oa]\n[[:digit:]]*\n[a-]dash\n[]]x\n" };
    QTest::newRow("a folder ignored is not entered, its contents are")
        << QList<QByteArray> { "dir/", "dir/keep", "dir/x", "dir2/", "dir2/keep", "dir2/x" }
        << QList<QByteArray> { ".gitignore:dir/\n!dir/keep\ndir2/*\n!dir2/keep\n" };
    QTest::newRow("the order of the files: info/exclude below the work tree's")
        << QList<QByteArray> { "a.log", "keep.log", "sub/", "sub/b.log", "sub/mine" }
        << QList<QByteArray> { ".git/info/exclude:*.log\nmine\n", ".gitignore:!keep.log\n",
                               "sub/.gitignore:!mine\n" };
    // The mark must not become part of the first rule, or "a.txt" would come through. It is a
    // literal of its own because the "a" that follows would otherwise be read as one more hex
    // digit of the escape.
    QTest::newRow("CR LF, a byte-order mark, comments and blank lines")
        << QList<QByteArray> { "a.txt", "b.txt", "#c", "d" }
        << QList<QByteArray> { ".gitignore:\xEF\xBB\xBF"
                               "a.txt\r\n\r\n# b.txt\r\n#c\r\n  \r\nd\r\n" };
}

// The files `git ls-files --others --exclude-standard` lists, where git is at hand (it is in
// the test set of the setup script).
void tst_folderfilter::ignoreRulesAsGitDecides()
{
    QFETCH(QList<QByteArray>, tree);
    QFETCH(QList<QByteArray>, rules);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer ends a process with threads that starts another.
    QSKIP("git cannot be started under ThreadSanitizer");
#endif
    const QString git = QStandardPaths::findExecutable(u"git"_s);
    if (git.isEmpty())
        QSKIP("git is not installed");

    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(initRepository(root));
    const Tree made(root, tree);
    QVERIFY(made.ok());
    for (const QByteArray &file : rules) {
        // The first colon divides, and the rest is kept whole: rules such as "[[:digit:]]*" hold
        // colons themselves.
        const qsizetype colon = file.indexOf(':');
        QVERIFY(write(root + '/' + file.left(colon), file.mid(colon + 1)));
    }

    QProcess listing;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps Git from reading the system-wide configuration, which could name further ignore files
    // and make the answer depend on the machine.
    environment.insert(u"GIT_CONFIG_NOSYSTEM"_s, u"1"_s);
    listing.setProcessEnvironment(environment);
    // Nothing was added to the index, so "--others" lists each file that is not ignored. With "-z"
    // names end in NUL and are not quoted, so one with a space at its end arrives as it is.
    listing.start(
        git,
        { u"-C"_s, dir.path(), u"ls-files"_s, u"--others"_s, u"--exclude-standard"_s, u"-z"_s });
    // Waiting this way needs no event loop, and there is none, as the test runs without an
    // application object.
    QVERIFY(listing.waitForFinished(30000));
    QCOMPARE(listing.exitCode(), 0);
    // The listing ends in a NUL, so the split leaves an empty last piece, which is removed before
    // comparing.
    QList<QByteArray> byGit = listing.readAllStandardOutput().split('\0');
    byGit.removeAll(QByteArray());
    std::sort(byGit.begin(), byGit.end());
    // An empty listing would also equal an empty answer of the filter, so a row where Git lists
    // nothing must not pass.
    QVERIFY(!byGit.isEmpty());
    QCOMPARE(filteredBelow(root, withIgnoreFiles()), byGit);
}

// A tree far deeper than any work tree has: its folders are placed from the one above, and the
// rules at its top and a negation deep inside still hold.
void tst_folderfilter::deepTreeKeepsItsRules()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(initRepository(root));
    QVERIFY(write(root + "/.gitignore", "*.o\n"));
    QByteArray folder = root;
    QList<QByteArray> expected { ".gitignore" };
    QByteArray relative;
    constexpr int kDepth = 1000;
    for (int depth = 0; depth < kDepth; ++depth) {
        folder += "/d";
        relative += "d/";
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        QVERIFY(write(folder + "/f.o", "x"));
        QVERIFY(write(folder + "/f.c", "x"));
        expected.append(relative + "f.c");
        // At depth 998 of 0 to 999 a negation is written, so the two deepest folders bring their
        // "f.o" and the 998 above do not.
        if (depth == kDepth - 2)
            QVERIFY(write(folder + "/.gitignore", "!f.o\n"));
        if (depth >= kDepth - 2) {
            expected.append(relative + "f.o");
            if (depth == kDepth - 2)
                expected.append(relative + ".gitignore");
        }
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(filteredBelow(root, withIgnoreFiles()), expected);
}

void tst_folderfilter::ignoreFilesOffEntersEverything()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(initRepository(root));
    // The star takes the .gitignore too, so with the rules on not even that file is left.
    QVERIFY(write(root + "/.gitignore", "*\n"));
    const QList<QByteArray> all = filteredBelow(root, FilterRules());
    QVERIFY(all.contains(".git/HEAD"));
    QVERIFY(all.contains(".gitignore"));
    // With the rules, the repository itself is never entered.
    QCOMPARE(filteredBelow(root, withIgnoreFiles()), QList<QByteArray>());
}

void tst_folderfilter::askedFromManyThreads()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QVERIFY(initRepository(root));
    QVERIFY(write(root + "/.gitignore", "*.o\n"));
    // Just the folders are made. The names asked for below do not exist on disk: the counting is
    // tested, not reading.
    const Tree tree(root, { "a/", "b/", "c/", "d/" });
    QVERIFY(tree.ok());

    FilterRules rules = withIgnoreFiles();
    rules.exclude = u"*.tmp"_s;
    const FolderFilter filter(rules);
    constexpr int kEach = 200;
    {
        // The threads join when this block ends, so the count below is read after the last of them
        // is done, and what they hold by reference is still there.
        std::vector<std::jthread> askers;
        for (const char *folder : { "a", "b", "c", "d" })
            askers.emplace_back([&, folder] {
                const QByteArray prefix = root + '/' + folder + '/';
                const std::unique_ptr<host::FileAccess> access = host::localFiles();
                for (int i = 0; i < kEach; ++i) {
                    // Of three names asked, the .gitignore takes the first, the exclude pattern
                    // the second, and the third is kept. Four threads with 200 rounds must count
                    // 1,600 files; a lost update would show as fewer.
                    filter.takesFile(prefix, QByteArray(QByteArray::number(i) + ".o"));
                    filter.takesFile(prefix, QByteArray(QByteArray::number(i) + ".tmp"));
                    filter.keepsFile(*access, prefix, QByteArray(QByteArray::number(i) + ".c"));
                }
            });
    }
    QCOMPARE(filter.filesPassedOver(), 4 * 2 * kEach);
}

// Each "**" may take any number of names: tried choice by choice, a dozen of them among single
// names over a path of forty would take longer than any test waits.
void tst_folderfilter::manyDoubleStarsAreMatchedInTime()
{
    QByteArray rule = "d";
    for (int i = 0; i < 12; ++i)
        rule += "/*/**";
    const core::IgnoreList rules(QByteArray(rule + "/y\n"));
    // After the first "d" and twelve single stars, 27 of the 40 names are left to share among
    // twelve double stars, about 1.2 billion ways. With "x" at the end each of them fails, so the
    // matcher must not try them one by one.
    const QByteArray deep = QByteArray("d/").repeated(40);
    QCOMPARE(rules.decide(QByteArray(deep + "x"), false, false), std::nullopt);
    QCOMPARE(rules.decide(QByteArray(deep + "y"), false, false), std::optional<bool>(true));
    // Each single star takes one name.
    QCOMPARE(rules.decide(QByteArray("d/" + QByteArray("a/").repeated(11) + "y"), false, false),
             std::nullopt);
    // With twelve names between "d" and "y" each single star has its own and the double stars take
    // none. With eleven, as above, one star goes without.
    QCOMPARE(rules.decide(QByteArray("d/" + QByteArray("a/").repeated(12) + "y"), false, false),
             std::optional<bool>(true));
}

void tst_folderfilter::lookKeepsTheOrder_data()
{
    QTest::addColumn<int>("workers");
    // With 0 the queue is emptied after each file added. With 50 files may wait, so that workers
    // run ahead and can finish out of order.
    QTest::addColumn<int>("keepAtMost"); // as the adding takes after each file

    QTest::newRow("one worker, taken as they come") << 1 << 0;
    QTest::newRow("many workers, taken as they come") << 6 << 0;
    QTest::newRow("many workers, far behind") << 6 << 50;
}

void tst_folderfilter::lookKeepsTheOrder()
{
    QFETCH(int, workers);
    QFETCH(int, keepAtMost);

    // Every seventh file holds a NUL.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    constexpr int kFiles = 300;
    QList<QByteArray> expected;
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        // The numbers 3, 10, 17 and so on up to 297 are binary, 43 of the 300, which leaves 257
        // names expected.
        const bool binary = i % 7 == 3;
        QVERIFY(write(folder + name, binary ? QByteArray("x\0y", 3) : QByteArray("text")));
        if (!binary)
            expected.append(name);
    }

    host::ScriptedHost scripted;
    // Declared after the host it installs, the guard is destroyed before it.
    host::InstallGuard guard(&scripted);
    FilterRules rules;
    rules.skipBinary = true;
    const FolderFilter filter(rules);
    QList<QByteArray> taken;
    const core::FileLook::Take take = [&](const QByteArray &from, const QByteArray &name) {
        // A failed comparison here leaves the lambda and not the test. The name is then not
        // recorded, and the comparison of the lists fails as well.
        QCOMPARE(from, folder);
        taken.append(name);
    };
    {
        core::FileLook look(filter, workers);
        for (int i = 0; i < kFiles; ++i) {
            look.add(folder, "f" + QByteArray::number(i));
            // Take answers false while more is waiting than allowed, so it is called until it
            // answers true.
            while (!look.take(take, std::size_t(keepAtMost))) { }
        }
        // A last round with 0 brings what the loop above was allowed to leave waiting.
        while (!look.take(take, 0)) { }
    }
    QCOMPARE(taken, expected);
    // 300 / 7 is 42 whole sevens, and the rest of 6 reaches past the remainder 3, so one more is
    // added: 43.
    QCOMPARE(filter.filesPassedOver(), kFiles / 7 + (kFiles % 7 > 3 ? 1 : 0));
}

void tst_folderfilter::lookEndedEarly()
{
    // Stopped in the middle, as Esc stops an adding: what was not taken is dropped, at once.
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // One small text file, added a thousand times, is enough to fill the queue.
    QVERIFY(write(folder + "f", "text"));
    host::ScriptedHost scripted;
    host::InstallGuard guard(&scripted);
    FilterRules rules;
    rules.skipBinary = true;
    const FolderFilter filter(rules);
    int taken = 0;
    {
        core::FileLook look(filter, 4);
        for (int i = 0; i < 1000; ++i)
            look.add(folder, "f");
        look.take([&](const QByteArray &, const QByteArray &) { ++taken; }, 1000);
    }
    // How many are taken before the end depends on the workers, so just the upper bound is fixed.
    QVERIFY(taken <= 1000);
    // The file is text, so nothing is passed over, and the files dropped at the end must not be
    // counted as if the filter had refused them.
    QCOMPARE(filter.filesPassedOver(), 0);
}

void tst_folderfilter::storedAndRead()
{
    host::ScriptedHost scripted;
    host::InstallGuard guard(&scripted);
    FilterRules rules;
    // The space after the semicolon is kept in the store as typed. Trimming belongs to the reading
    // of the patterns.
    rules.include = u"*.c; *.h"_s;
    rules.exclude = u"*_test.c"_s;
    rules.neverEnter = u".git;node_modules"_s;
    rules.skipHidden = true;
    rules.skipBinary = false;
    rules.ignoreFiles = true;
    rules.store();

    const auto key = [](const char *name) {
        return host::ScriptedHost::settingKey(u"Trawlix"_s, u"Folder Filter"_s,
                                              QString::fromLatin1(name));
    };
    QCOMPARE(scripted.settings.value(key("Include")), u"*.c; *.h"_s);
    QCOMPARE(scripted.settings.value(key("Exclude")), u"*_test.c"_s);
    QCOMPARE(scripted.settings.value(key("Never Enter")), u".git;node_modules"_s);
    QCOMPARE(scripted.settings.value(key("Skip Hidden")), u"1"_s);
    QCOMPARE(scripted.settings.value(key("Skip Binary")), u"0"_s);
    QCOMPARE(scripted.settings.value(key("Ignore Files")), u"1"_s);
    // One write for each rule, so a new rule that is stored changes this number and needs its own
    // check above.
    QCOMPARE(scripted.writes.size(), 6);
    QVERIFY(FilterRules::stored() == rules);

    // A switch edited by hand into something else than a number is off.
    scripted.settings[key("Skip Hidden")] = u"yes"_s;
    QVERIFY(!FilterRules::stored().skipHidden);
}

void tst_folderfilter::defaultsBringEverything()
{
    host::ScriptedHost scripted;
    host::InstallGuard guard(&scripted);
    // The scripted host holds no settings here, so this reads what a first start would.
    QVERIFY(FilterRules::stored().bringsEverything());
    // Reading must not write the defaults back.
    QVERIFY(scripted.writes.isEmpty());
}

void tst_folderfilter::message_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("folders");
    QTest::addColumn<QString>("message");

    // A count of 0 leaves its part out of the sentence, and with both at 0 there is no sentence at
    // all.
    QTest::newRow("nothing passed over") << 0 << 0 << QString();
    QTest::newRow("one file") << 1 << 0 << u"1 file passed over by the folder filter."_s;
    QTest::newRow("thousands") << 1234 << 0 << u"1,234 files passed over by the folder filter."_s;
    QTest::newRow("one folder") << 0 << 1 << u"1 folder passed over by the folder filter."_s;
    QTest::newRow("files and folders")
        << 2 << 1005 << u"2 files and 1,005 folders passed over by the folder filter."_s;
}

void tst_folderfilter::message()
{
    QFETCH(int, files);
    QFETCH(int, folders);
    QFETCH(QString, message);

    QCOMPARE(core::passedOverMessage(files, folders), message);
}

// Makes a main without an application object. The moc file after it is needed because the class
// with Q_OBJECT is declared in a source file and not in a header.
QTEST_APPLESS_MAIN(tst_folderfilter)
#include "tst_folderfilter.moc"
