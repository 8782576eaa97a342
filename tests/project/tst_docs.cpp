// SPDX-License-Identifier: MIT
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString sourceFile(const QString &relative)
{
    QFile file(QStringLiteral(TRAWLIX_SOURCE_DIR) % u'/' % relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The packages of each set of scripts/setup, by name: a set is written "name=(" with one or
// more packages a line, and may take in another with "${other[@]}".
QHash<QString, QSet<QString>> setupSets(const QString &setup)
{
    QHash<QString, QSet<QString>> sets;
    const QRegularExpression set(u"^(\\w+)=\\(\\n((?:.*\\n)*?)\\)$"_s,
                                 QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &found : set.globalMatch(setup)) {
        QSet<QString> &packages = sets[found.captured(1)];
        for (const QString &word :
             found.captured(2).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch other
                = QRegularExpression(u"^\"\\$\\{(\\w+)\\[@\\]\\}\"$"_s).match(word);
            if (other.hasMatch())
                packages += sets.value(other.captured(1));
            else
                packages.insert(word);
        }
    }
    return sets;
}

// The packages the README names for a set: the names in backticks in the sentence that follows
// "(`scripts/setup SET`):", up to its full stop.
QSet<QString> readmeSet(const QString &readme, const QString &set)
{
    const QString opening = u"(`scripts/setup "_s % set % u"`):"_s;
    const qsizetype start = readme.indexOf(opening);
    if (start < 0)
        return {};
    const QRegularExpressionMatch end
        = QRegularExpression(u"\\.(\\s|$)"_s).match(readme, start + opening.size());
    const QString sentence = readme.mid(
        start + opening.size(), end.hasMatch() ? end.capturedStart() - start - opening.size() : -1);
    QSet<QString> packages;
    for (const QRegularExpressionMatch &name :
         QRegularExpression(u"`([^`]+)`"_s).globalMatch(sentence))
        packages.insert(name.captured(1));
    return packages;
}

QString listed(QSet<QString> packages)
{
    QStringList sorted(packages.begin(), packages.end());
    sorted.sort();
    return sorted.join(u", "_s);
}

// What the README says of the sets against what scripts/setup installs: the run set, and what
// the test set adds to it. Empty when they agree.
QString packageMismatch(const QString &readme, const QString &setup)
{
    const QHash<QString, QSet<QString>> sets = setupSets(setup);
    const QSet<QString> run = sets.value(u"run"_s);
    const QSet<QString> test = sets.value(u"test"_s) - run;
    if (run.isEmpty() || test.isEmpty())
        return u"scripts/setup has no run or test set"_s;
    QStringList faults;
    const std::pair<QString, QSet<QString>> wanted[] = { { u"run"_s, run }, { u"test"_s, test } };
    for (const auto &[name, installed] : wanted) {
        const QSet<QString> named = readmeSet(readme, name);
        if (const QSet<QString> missing = installed - named; !missing.isEmpty())
            faults.append(u"the README's "_s % name % u" list lacks "_s % listed(missing));
        if (const QSet<QString> extra = named - installed; !extra.isEmpty())
            faults.append(u"scripts/setup "_s % name % u" does not install "_s % listed(extra));
    }
    return faults.join(u"; "_s);
}

// The folders CONTRIBUTING's map has a row for, with the text of each row.
QHash<QString, QString> mapRows(const QString &contributing)
{
    QHash<QString, QString> rows;
    for (const QRegularExpressionMatch &row :
         QRegularExpression(u"^\\| `([^`]+)/` \\|(.*)$"_s, QRegularExpression::MultilineOption)
             .globalMatch(contributing))
        rows.insert(row.captured(1), row.captured(2));
    return rows;
}

// The folders of the tree that hold a source file of the project: code, scripts and CMake's
// modules (a folder's CMakeLists.txt alone makes no room); hidden folders and build folders
// left out.
QSet<QString> sourceFolders()
{
    const QDir root(QStringLiteral(TRAWLIX_SOURCE_DIR));
    const QStringList suffixes
        = { u"cpp"_s, u"h"_s, u"cmake"_s, u"in"_s, u"py"_s, u"sh"_s, u"xpm"_s, u"svg"_s };
    QSet<QString> folders;
    QDirIterator walk(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo file(walk.next());
        const QString folder = root.relativeFilePath(file.path());
        if (folder == u"."_s || folder.startsWith(u'.') || folder.contains(u"/."_s)
            || folder.startsWith(u"build"_s)
            || QFileInfo::exists(root.filePath(folder.section(u'/', 0, 0) + u"/CMakeCache.txt"_s)))
            continue;
        bool source = suffixes.contains(file.suffix());
        if (!source && file.suffix().isEmpty() && file.isExecutable()) {
            QFile script(file.filePath());
            source = script.open(QIODevice::ReadOnly) && script.read(2) == "#!";
        }
        if (source)
            folders.insert(folder);
    }
    return folders;
}

// A folder is in the map with a row of its own, or named (`name/`) in the row of the nearest
// folder above it that has one.
QString unmapped(const QSet<QString> &folders, const QHash<QString, QString> &rows)
{
    QStringList missing;
    for (const QString &folder : folders) {
        if (rows.contains(folder))
            continue;
        QString above = folder;
        while (above.contains(u'/') && !rows.contains(above))
            above = above.section(u'/', 0, -2);
        const QString rest = folder.mid(above.size() + 1);
        if (!rows.contains(above) || !rows.value(above).contains(u'`' % rest % u"/`"_s))
            missing.append(folder);
    }
    missing.sort();
    return missing.join(u", "_s);
}

} // namespace

// The README and CONTRIBUTING against what they describe.
class tst_docs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readmeNamesWhatSetupInstalls_data();
    void readmeNamesWhatSetupInstalls();
    void mapHasEverySourceFolder_data();
    void mapHasEverySourceFolder();
};

void tst_docs::readmeNamesWhatSetupInstalls_data()
{
    QTest::addColumn<QString>("readmeFrom"); // the README's text here ...
    QTest::addColumn<QString>("readmeTo"); // ... becomes this
    QTest::addColumn<QString>("setupFrom");
    QTest::addColumn<QString>("setupTo");
    QTest::addColumn<QString>("fault"); // empty: they agree

    QTest::newRow("as they stand") << QString() << QString() << QString() << QString() << QString();
    QTest::newRow("setup installs one more to run")
        << QString() << QString() << u"run=(\n"_s << u"run=(\n  libfoo-dev\n"_s
        << u"the README's run list lacks libfoo-dev"_s;
    QTest::newRow("setup installs one more to test")
        << QString() << QString() << u"test=(\n"_s << u"test=(\n  gdb\n"_s
        << u"the README's test list lacks gdb"_s;
    QTest::newRow("the README names one more to run")
        << u"(`scripts/setup run`):"_s << u"(`scripts/setup run`): `libfoo-dev`,"_s << QString()
        << QString() << u"scripts/setup run does not install libfoo-dev"_s;
    QTest::newRow("the README names one more to test")
        << u"(`scripts/setup test`):"_s << u"(`scripts/setup test`): `gdb`,"_s << QString()
        << QString() << u"scripts/setup test does not install gdb"_s;
}

void tst_docs::readmeNamesWhatSetupInstalls()
{
    QFETCH(QString, readmeFrom);
    QFETCH(QString, readmeTo);
    QFETCH(QString, setupFrom);
    QFETCH(QString, setupTo);
    QFETCH(QString, fault);

    QString readme = sourceFile(u"README.md"_s);
    QString setup = sourceFile(u"scripts/setup"_s);
    if (!readmeFrom.isEmpty()) {
        QVERIFY(readme.contains(readmeFrom));
        readme.replace(readmeFrom, readmeTo);
    }
    if (!setupFrom.isEmpty()) {
        QVERIFY(setup.contains(setupFrom));
        setup.replace(setupFrom, setupTo);
    }
    QCOMPARE(packageMismatch(readme, setup), fault);
}

void tst_docs::mapHasEverySourceFolder_data()
{
    QTest::addColumn<QString>("row"); // a row of the map taken out, or none
    QTest::addColumn<QString>("fault");

    QTest::newRow("as it stands") << QString() << QString();
    QTest::newRow("a room left out") << u"core/lines"_s << u"core/lines"_s;
    QTest::newRow("a folder named only in its parent's row")
        << u"platform/desktop"_s
        << u"platform/desktop, platform/desktop/posix, "
           u"platform/desktop/windows"_s;
}

void tst_docs::mapHasEverySourceFolder()
{
    QFETCH(QString, row);
    QFETCH(QString, fault);

    QHash<QString, QString> rows = mapRows(sourceFile(u"CONTRIBUTING.md"_s));
    QVERIFY(rows.contains(u"core/match"_s));
    if (!row.isEmpty())
        QVERIFY(rows.remove(row));
    const QSet<QString> folders = sourceFolders();
    QVERIFY(folders.contains(u"core/check"_s) && folders.contains(u"scripts"_s));
    QCOMPARE(unmapped(folders, rows), fault);
}

QTEST_APPLESS_MAIN(tst_docs)
#include "tst_docs.moc"
